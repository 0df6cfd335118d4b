/*
 * Checks TRecentFileList: the order of entries, the size limit and change notifications, menu
 * items built next to an anchor action or in a submenu, captions and hints, and loading and saving
 * through ini settings. The helpers files and texts flatten the list and a menu into string lists,
 * with "-" for a separator, so each check compares a whole state at once. name(n) gives distinct
 * paths whose numbers show where each entry ended up.
 */
#include "common/recentfilelist.h"

#include "platform/settings_store.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList files(const TRecentFileList& list)
{
    QStringList names;
    for (int i = 0; i < list.FileCount(); ++i)
        names.append(list.Files(i));
    return names;
}

QStringList texts(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

QString name(int number)
{
    return QStringLiteral("/data/line%1.zcf").arg(number);
}

} // namespace

TEST(RecentFileList, AddingKeepsOneEntryAtTheTopAndDropsTheOldest)
{
    TRecentFileList list;
    int changes = 0;
    // OnChange is counted once per notification, so additions and removals can be told apart by
    // the totals.
    list.OnChange = [&](TRecentFileList*) { ++changes; };
    list.Add(QStringLiteral("/a.zcf"));
    list.Add(QStringLiteral("/b.zcf"));
    list.Add(QStringLiteral("/A.ZCF")); // letter case ignored
    EXPECT_EQ(files(list), (QStringList{QStringLiteral("/A.ZCF"), QStringLiteral("/b.zcf")}));
    // An empty name is ignored and sends no change.
    list.Add(QString());
    EXPECT_EQ(changes, 4); // three additions and the deletion of the old spelling

    list.Clear();
    for (int i = 1; i <= 6; ++i)
        list.Add(name(i));
    // Six additions under the default limit of five keep the five newest, newest first.
    EXPECT_EQ(files(list), (QStringList{name(6), name(5), name(4), name(3), name(2)}));

    changes = 0;
    // Lowering the limit drops the oldest entries with a single change.
    list.SetMaxFiles(3);
    EXPECT_EQ(files(list), (QStringList{name(6), name(5), name(4)}));
    EXPECT_EQ(changes, 1);
    list.Add(name(7)); // a full list: the oldest goes, then the new one comes
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(files(list), (QStringList{name(7), name(6), name(5)}));
    list.SetMaxFiles(0); // ignored
    EXPECT_EQ(list.MaxFiles(), 3);
    list.Remove(name(5));
    // Remove takes a name; Delete takes an index, and 7 is past the end of the two entries left,
    // so nothing changes.
    list.Delete(7);
    EXPECT_EQ(files(list), (QStringList{name(7), name(6)}));
}

TEST(RecentFileList, FavouritesKeepTheirOrder)
{
    TRecentFileList list;
    list.SetMenuStyle(msFavorites);
    // In favourites style a repeated name keeps its first place, and new names go to the end.
    for (int i : {1, 2, 1, 3})
        list.Add(name(i));
    EXPECT_EQ(files(list), (QStringList{name(1), name(2), name(3)}));
}

TEST(RecentFileList, MenuItemsNextToTheAnchor)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QAction* exit = menu.addAction(QStringLiteral("Exit"));
    TRecentFileList list;
    list.SetMaxFiles(12);
    list.SetMaxMenuItems(12);
    list.SetMenuItem(exit);
    list.Add(name(1));
    list.Add(name(2));
    // With Exit as anchor the items go above it, between two separators, numbered with &
    // mnemonics, newest first.
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Open"), QStringLiteral("-"), QStringLiteral("&1 ") + name(2),
                                        QStringLiteral("&2 ") + name(1), QStringLiteral("-"), QStringLiteral("Exit")}));

    QString selected;
    list.OnSelectFile = [&](TRecentFileList*, const QString& fileName) { selected = fileName; };
    // Index 1 is the older file; triggering its action passes that name to OnSelectFile.
    list.FileMenuItem(1)->trigger();
    EXPECT_EQ(selected, name(1));

    for (int i = 3; i <= 11; ++i)
        list.Add(name(i));
    const QStringList shown = texts(menu);
    // Open and Exit, eleven items and two separators make 15 entries.
    ASSERT_EQ(shown.size(), 2 + 11 + 2);
    EXPECT_TRUE(shown.at(2 + 8).startsWith(QStringLiteral("&9 ")));
    // After 9 the mnemonics go on with letters, so the tenth and eleventh items get A and B.
    EXPECT_EQ(shown.at(2 + 9), QStringLiteral("&A ") + name(2)); // the tenth item
    EXPECT_EQ(shown.at(2 + 10), QStringLiteral("&B ") + name(1));

    // The menu is cut to two items while the list keeps all eleven files.
    list.SetMaxMenuItems(2);
    EXPECT_EQ(texts(menu).size(), 2 + 2 + 2);
    list.SetMenuPosition(mpBelow);
    // mpBelow puts the separator and the items after the anchor.
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("-"),
                                        QStringLiteral("&1 ") + name(11), QStringLiteral("&2 ") + name(10)}));
    list.Clear();
    // Clearing removes the items and their separators.
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Open"), QStringLiteral("Exit")}));

    // A destroyed anchor is forgotten.
    delete exit;
    EXPECT_EQ(list.MenuItem(), nullptr);
    // Adding after that must not touch the deleted action.
    list.Add(name(1));
}

TEST(RecentFileList, SubMenuCaptionsAndHints)
{
    QMenu menu;
    QAction* recent = menu.addAction(QStringLiteral("Recent"));
    TRecentFileList list;
    list.SetMenuPosition(mpSubMenu);
    list.SetMenuItem(recent);
    list.SetShowFullPath(false);
    list.Add(QStringLiteral("/very/long/folder/names/here/config.zcf"));
    ASSERT_NE(recent->menu(), nullptr);
    // Without the full path only the file name is shown.
    EXPECT_EQ(texts(*recent->menu()), QStringList{QStringLiteral("&1 config.zcf")});

    list.SetShowFullPath(true);
    list.SetMaxFilePath(24);
    // With a limit of 24, the middle folders give way to "...": the caption is 20 characters long.
    EXPECT_EQ(list.GetFileCaption(0), QStringLiteral("/very/.../config.zcf"));
    QAction* item = list.FileMenuItem(0);
    EXPECT_EQ(item->toolTip(), list.Files(0));
    // The tooltip is the full path, and the status tip puts "Opens file " before it.
    EXPECT_EQ(item->statusTip(), QStringLiteral("Opens file ") + list.Files(0));

    // The hint is a format with one text only: other printf conversions stay as they are.
    list.SetMenuItemHint(QStringLiteral("%n%d %s 100%%|%0:s %x"));
    // %s and %0:s both become the path and %% becomes %, while %n, %d and %x are left as written.
    EXPECT_EQ(list.GetFileHint(0), QStringLiteral("%n%d ") + list.Files(0) + QStringLiteral(" 100%|") +
                                       list.Files(0) + QStringLiteral(" %x"));
}

TEST(RecentFileList, IniFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings ini(dir.filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Files/RecentFileCount"), 10);
    for (int k = 1; k <= 10; ++k)
        ini.setValue(QStringLiteral("Files/RecentFile%1").arg(k), name(k));
    // Ten names are stored, and the second is then made empty.
    ini.setValue(QStringLiteral("Files/RecentFile2"), QString());

    TRecentFileList list;
    // Under the default limit of five only RecentFile1 to RecentFile5 are read, and the empty
    // second one is skipped, which leaves four entries.
    list.LoadFromIniFile(QStringLiteral("Files"), ini);
    // Only MaxFiles values are read; an empty one is skipped.
    EXPECT_EQ(files(list), (QStringList{name(1), name(3), name(4), name(5)}));

    list.Clear();
    list.Add(name(21));
    list.Add(name(20));
    // Saving writes the count and the entries from RecentFile1, newest first, and leaves
    // higher-numbered keys in place.
    list.SaveToIniFile(QStringLiteral("Files"), ini);
    EXPECT_EQ(ini.value(QStringLiteral("Files/RecentFileCount")).toInt(), 2);
    EXPECT_EQ(ini.value(QStringLiteral("Files/RecentFile1")).toString(), name(20));
    EXPECT_EQ(ini.value(QStringLiteral("Files/RecentFile3")).toString(), name(3)); // left from before
}

TEST(RecentFileList, AutoSaveThroughTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every list, the reloaded one too, saves on destruction: all of them end before the
    // store goes back to the user's own file.
    struct RootGuard {
        explicit RootGuard(const QString& root) { platform::setSettingsRoot(root); }
        ~RootGuard() { platform::setSettingsRoot(QString()); }
    } guard(dir.path());
    {
        TRecentFileList list;
        list.SetFilesKey(QStringLiteral("RecentFiles"));
        list.Add(name(1));
        list.Add(name(2));
    }
    TRecentFileList again;
    again.SetFilesKey(QStringLiteral("RecentFiles"));
    // Loaded reads the saved key back, newest first as it was stored.
    again.Loaded();
    EXPECT_EQ(files(again), (QStringList{name(2), name(1)}));

    TRecentFileList manual;
    manual.SetAutoSave(false);
    // With autosave off, LoadFromRegistry reads the same stored key when asked.
    manual.LoadFromRegistry(QStringLiteral("RecentFiles"));
    EXPECT_EQ(manual.FileCount(), 2);
}
