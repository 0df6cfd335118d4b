// The start-up reading of the program's settings from a settings file of any content, and
// what the main window does with them: the link settings within their ranges, the window
// placement worked out against the monitors, and each grid's column layout taken.
#include "app/grid/ex_grid.h"
#include "app/main/mainsettings.h"
#include "platform/settings_store.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Fixture {
    QTemporaryDir dir;
    TGridView grid;
    int serial = 0;
    Fixture()
    {
        TGridUpdateBracket bracket(*grid.Columns());
        for (int i = 0; i < 4; ++i)
            grid.Columns()->Add()->SetWidth(50);
    }
};

Fixture& fixture()
{
    static Fixture* f = [] {
        fuzz::application();
        return new Fixture;
    }();
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    Fixture& f = fixture();
    std::vector<QRect> monitors;
    for (int k = in.below(3); k > 0; --k)
        monitors.emplace_back(int16_t(in.word()), int16_t(in.word()), 1 + in.word() % 4000, 1 + in.word() % 3000);

    // A folder of its own each time: QSettings keeps what it read of a file it has seen.
    const QString root = f.dir.filePath(QString::number(++f.serial));
    QDir().mkpath(root + QStringLiteral("/user/Morvane"));
    {
        QFile file(root + QStringLiteral("/user/Morvane/ZELKSetup.conf"));
        if (!file.open(QIODevice::WriteOnly))
            fuzz::fail("the settings file can be written");
        const std::string content = in.rest();
        file.write(content.data(), qint64(content.size()));
    }
    platform::setSettingsRoot(root);
    TMainSettings settings;
    {
        const platform::SettingsStore store;
        settings = ReadMainSettings(store);
    }
    platform::setSettingsRoot(QString());
    QDir(root).removeRecursively();

    const TLinkSettings& link = settings.Link;
    fuzz::check(QString::fromStdString(link.IpAddr).size() <= 19, "an address of at most 19 characters");
    fuzz::check(link.BaudCode >= 1 && link.BaudCode <= 9, "a baud-rate code from 1 to 9");
    fuzz::check(link.ComName.rfind("COM", 0) == 0 && link.ComName.size() <= 6, "a COM port name");
    (void)PlacementFromSettings(settings.Layout.Placement, monitors);
    for (const QString& layout : settings.Layout.GridLayouts)
        f.grid.Columns()->SetLayout(layout);
    return 0;
}
