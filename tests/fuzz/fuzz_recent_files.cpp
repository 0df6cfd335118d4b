// Loading the recent file list from an INI file of any content, with its menu items built
// from what was read (captions cut to the path length, hints from any hint format): no more
// entries than the list holds, no empty names, and the list saved and loaded again is the same.
#include "common/recentfilelist.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_qt.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QMenu menu;
    QAction* anchor;
    int serial = 0;
    Fixture() : anchor(menu.addAction(QStringLiteral("anchor"))) {}
    // A new file each time: QSettings keeps what it read of a file it has seen.
    QString nextFile() { return dir.filePath(QStringLiteral("recent%1.ini").arg(++serial)); }
};

Fixture& fixture()
{
    static Fixture* f = [] {
        fuzz::application();
        return new Fixture;
    }();
    return *f;
}

QStringList names(const TRecentFileList& list)
{
    QStringList all;
    for (int i = 0; i < list.FileCount(); ++i)
        all << list.Files(i);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    Fixture& f = fixture();
    TRecentFileList list;
    list.SetAutoSave(false);
    list.SetMaxFiles(1 + in.below(12));
    list.SetMaxFilePath(in.below(80) - 4);
    list.SetMenuItemHint(QString::fromUtf8(QByteArray::fromStdString(in.text(24))));
    list.SetShowFullPath(in.flag());
    list.SetMenuPosition(TRecentMenuPosition(in.below(3)));
    list.SetMenuStyle(in.flag() ? msFavorites : msFileList);
    list.SetMenuItem(f.anchor);
    const QString section = in.flag() ? QString() : QStringLiteral("Recent");

    const QString path = f.nextFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            fuzz::fail("the temporary INI file can be written");
        const std::string content = in.rest();
        file.write(content.data(), qint64(content.size()));
    }
    QSettings ini(path, QSettings::IniFormat);
    list.LoadFromIniFile(section, ini);
    fuzz::check(list.FileCount() <= list.MaxFiles(), "no more entries than the list holds");
    for (int i = 0; i < list.FileCount(); ++i) {
        fuzz::check(!list.Files(i).isEmpty(), "no empty names");
        (void)list.GetFileCaption(i);
        (void)list.GetFileHint(i);
    }

    const QString again = f.nextFile();
    {
        QSettings out(again, QSettings::IniFormat);
        list.SaveToIniFile(section, out);
    }
    TRecentFileList copy;
    copy.SetAutoSave(false);
    copy.SetMaxFiles(list.MaxFiles());
    QSettings back(again, QSettings::IniFormat);
    copy.LoadFromIniFile(section, back);
    fuzz::check(names(copy) == names(list), "a saved list loads back the same");
    list.SetMenuItem(nullptr);
    QFile::remove(path);
    QFile::remove(again);
    return 0;
}
