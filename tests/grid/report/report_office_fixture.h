#pragma once
// A report whose office exports run a stand-in for the office application.
#include "report_fixture.h"

#include "app/grid/report/vx_office.h"

// Restores the office application's finder and time limit after a test that changes them.
struct OfficeFixture : ReportFixture {
    ~OfficeFixture() override
    {
        TvxOfficeApplication::Locator = nullptr;
        TvxOfficeApplication::TimeLimitMs = 120000;
    }

    // A stand-in for the office application: records its arguments, then runs body. The
    // arguments end with "--outdir" folder source ($7 to $9).
    QString FakeOffice(const QByteArray& body)
    {
        const QString script = path(QStringLiteral("fake-office"));
        WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path(QStringLiteral("args")).toUtf8() + "'\n" + body);
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TvxOfficeApplication::Locator = [script] { return script; };
        return script;
    }
};

// Gone, or a zombie no one has reaped yet.
inline bool ProcessEnded(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}
