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

    // A stand-in that "converts" by copying the source to the output folder under the name
    // the office application would give it.
    QString ConvertingOffice()
    {
        return FakeOffice("while [ $# -gt 0 ]; do case \"$1\" in --outdir) out=\"$2\"; shift;; --convert-to) fmt=\"$2\"; shift;;"
                          " -*) ;; *) src=\"$1\";; esac; shift; done\n"
                          "mkdir -p \"$out\" && b=$(basename \"$src\") && cp \"$src\" \"$out/${b%.*}.${fmt%%:*}\"\n");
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
