/*
 * Keeps the file names in entries_ and mirrors them as actions in a menu around the anchor item
 * MenuItem. Every list change goes through Changed, which calls rebuild and then fires OnChange.
 * rebuild deletes each action tagged with this object and creates fresh ones. Loading and saving
 * share one routine each, load and save, fed by a Store of lambdas over either a QSettings section
 * or the settings store. Setters that only alter the look call rebuild directly. Those that move
 * the items call rebuild(true) first, so the old items vanish from the menu they were in.
 */
#include "common/recentfilelist.h"

#include "common/extfileutils.h"
#include "platform/settings_store.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

// Dynamic property put on every action this list creates, holding a pointer to the list; rebuild
// uses it to find and delete its own actions, separators included.
const char* const kOwnerProperty = "zelkRecentFileList";
const QString kDefaultHint = QStringLiteral("%s|Opens file %0:s");

// The hint format takes exactly one text; nothing in it is ever read as a printf format.
QString formatHint(const QString& format, const QString& fileName)
{
    // Scans left to right, and each recognised sequence skips its extra characters by advancing i.
    // With "%s|Opens file %0:s" and "a.ini" the result is "a.ini|Opens file a.ini". A lone '%' or
    // any other sequence such as "%d" is copied unchanged.
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(u"%%")) {
            result.append(QLatin1Char('%'));
            ++i;
        } else if (rest.startsWith(u"%s")) {
            result.append(fileName);
            ++i;
        } else if (rest.startsWith(u"%0:s")) {
            result.append(fileName);
            i += 3;
        } else {
            result.append(format.at(i));
        }
    }
    return result;
}

bool isSeparator(const QAction* action)
{
    return action && action->isSeparator();
}

} // namespace

// Reads and writes of one section, over an INI file or the settings store.
struct TRecentFileList::Store {
    // load fills only the two read functions and save only the two write ones; the other pair
    // stays empty and is never called.
    std::function<int(const QString& name, int defaultValue)> readInteger;
    std::function<QString(const QString& name)> readString;
    std::function<void(const QString& name, int value)> writeInteger;
    std::function<void(const QString& name, const QString& value)> writeString;
};

TRecentFileList::TRecentFileList(QObject* owner) : QObject(owner), menuItemHint_(kDefaultHint) {}

TRecentFileList::~TRecentFileList()
{
    // With AutoSave the list is first written to FilesKey. rebuild(true) then takes this list's
    // actions out of the menu, and a sub-menu the list created, if any, is deleted.
    if (autoSave_)
        SaveToRegistry(filesKey_);
    rebuild(true);
    delete ownSubMenu_;
}

void TRecentFileList::Loaded()
{
    if (autoSave_)
        LoadFromRegistry(filesKey_);
}

void TRecentFileList::SetMaxFiles(int value)
{
    // Zero or negative values are ignored. Growing only raises the limit. Shrinking drops entries
    // from the end and reports the change: with 5 files and a new limit of 3, the first three
    // stay.
    if (value <= 0 || value == maxFiles_)
        return;
    const bool shrinks = value < maxFiles_;
    maxFiles_ = value;
    if (shrinks) {
        trimTo(value);
        Changed();
    }
}

void TRecentFileList::SetMaxFilePath(int value)
{
    if (value == maxFilePath_)
        return;
    maxFilePath_ = value;
    rebuild();
}

void TRecentFileList::SetMaxMenuItems(int value)
{
    if (value <= 0 || value == maxMenuItems_)
        return;
    maxMenuItems_ = value;
    rebuild();
}

void TRecentFileList::SetMenuItem(QAction* value)
{
    if (value == menuItem_)
        return;
    // The items are removed through the old anchor before it changes, since rebuild finds its menu
    // only through the current anchor.
    rebuild(true);
    menuItem_ = value;
    rebuild();
}

void TRecentFileList::SetMenuPosition(TRecentMenuPosition value)
{
    if (value == menuPosition_)
        return;
    rebuild(true);
    menuPosition_ = value;
    rebuild();
}

void TRecentFileList::SetMenuStyle(TRecentMenuStyle value)
{
    if (value == menuStyle_)
        return;
    menuStyle_ = value;
    rebuild();
}

void TRecentFileList::SetShowFullPath(bool value)
{
    if (value == showFullPath_)
        return;
    rebuild(true);
    showFullPath_ = value;
    rebuild();
}

QString TRecentFileList::Files(int index) const
{
    return entries_.value(index).fileName;
}

void TRecentFileList::SetFiles(int index, const QString& fileName)
{
    if (index < 0 || index >= FileCount())
        return;
    entries_[index].fileName = fileName;
    rebuild();
}

QAction* TRecentFileList::FileMenuItem(int index) const
{
    // Null for an index out of range, and for an entry beyond MaxMenuItems or whose action was
    // deleted, since the QPointer clears itself.
    return index >= 0 && index < FileCount() ? entries_.at(index).item.data() : nullptr;
}

void TRecentFileList::trimTo(int count)
{
    while (FileCount() > count)
        entries_.removeLast();
}

void TRecentFileList::Add(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // Every deletion is a change of its own.
    if (menuStyle_ == msFileList) {
        // Walks backwards so a deletion does not shift entries still to be checked. Names compare
        // without case, so adding "A.ini" removes "a.ini".
        for (int i = FileCount() - 1; i >= 0; --i)
            if (entries_.at(i).fileName.compare(fileName, Qt::CaseInsensitive) == 0)
                Delete(i);
    } else if (IndexOf(fileName) >= 0) {
        // In favourites style a name already present stays where it is and nothing changes.
        return;
    }
    // Makes room by deleting the last allowed slot: with 5 of 5 files the fifth goes, and the new
    // name brings the count back to 5. A file list puts the newest first; favourites append at the
    // end.
    while (FileCount() >= maxFiles_)
        Delete(maxFiles_ - 1);
    if (menuStyle_ == msFileList)
        entries_.prepend({fileName, nullptr});
    else
        entries_.append({fileName, nullptr});
    Changed();
}

void TRecentFileList::Delete(int index)
{
    if (index < 0 || index >= FileCount())
        return;
    entries_.removeAt(index);
    Changed();
}

void TRecentFileList::Remove(const QString& fileName)
{
    // An unknown name gives -1, which Delete ignores.
    Delete(IndexOf(fileName));
}

int TRecentFileList::IndexOf(const QString& fileName) const
{
    for (int i = 0; i < FileCount(); ++i)
        if (entries_.at(i).fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TRecentFileList::Assign(const TRecentFileList& source)
{
    QStringList names;
    for (const Entry& entry : source.entries_)
        names.append(entry.fileName);
    Assign(names);
}

void TRecentFileList::Assign(const QStringList& source)
{
    // Replaces the list with a single Changed. Names are taken as given, without the duplicate
    // check or MaxFiles limit that Add applies.
    entries_.clear();
    for (const QString& name : source)
        entries_.append({name, nullptr});
    Changed();
}

void TRecentFileList::load(const Store& store)
{
    entries_.clear();
    // Count is capped by MaxFiles and keys are numbered from 1. With Count 7 and MaxFiles 5, only
    // RecentFile1 to RecentFile5 are read under the default prefix. Empty names are skipped, so
    // the list may end shorter than Count.
    const int count = qMin(store.readInteger(filesPrefix_ + QStringLiteral("Count"), 0), maxFiles_);
    for (int k = 1; k <= count; ++k) {
        const QString name = store.readString(filesPrefix_ + QString::number(k));
        if (!name.isEmpty())
            entries_.append({name, nullptr});
    }
    Changed();
}

void TRecentFileList::save(const Store& store) const
{
    // Writes Count and then keys 1 to Count, the layout load reads back.
    store.writeInteger(filesPrefix_ + QStringLiteral("Count"), FileCount());
    for (int k = 1; k <= FileCount(); ++k)
        store.writeString(filesPrefix_ + QString::number(k), entries_.at(k - 1).fileName);
}

namespace {

QString iniKey(const QString& section, const QString& name)
{
    // An empty section makes the name a top-level key; otherwise the key is "section/name", which
    // QSettings reads as a key inside that group.
    return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

} // namespace

void TRecentFileList::LoadFromIniFile(const QString& section, QSettings& ini)
{
    load({[&](const QString& name, int defaultValue) {
              bool ok = false;
              // A missing or non-numeric value falls back to the default, which load passes as 0,
              // so then no names are read.
              const int value = ini.value(iniKey(section, name)).toInt(&ok);
              return ok ? value : defaultValue;
          },
          [&](const QString& name) { return ini.value(iniKey(section, name)).toString(); }, {}, {}});
}

void TRecentFileList::SaveToIniFile(const QString& section, QSettings& ini) const
{
    save({{}, {}, [&](const QString& name, int value) { ini.setValue(iniKey(section, name), value); },
          [&](const QString& name, const QString& value) { ini.setValue(iniKey(section, name), value); }});
}

void TRecentFileList::LoadFromRegistry(const QString& key)
{
    // An empty key falls back to FilesKey. If both are empty, or the section does not exist, the
    // current list stays as it is and Changed is not called.
    const QString section = key.isEmpty() ? filesKey_ : key;
    if (section.isEmpty())
        return;
    const platform::SettingsStore store;
    if (!store.sectionExists(section))
        return;
    load({[&](const QString& name, int defaultValue) { return store.readInteger(section, name, defaultValue); },
          [&](const QString& name) { return store.readString(section, name); }, {}, {}});
}

void TRecentFileList::SaveToRegistry(const QString& key) const
{
    const QString section = key.isEmpty() ? filesKey_ : key;
    if (section.isEmpty())
        return;
    platform::SettingsStore store;
    save({{}, {}, [&](const QString& name, int value) { store.writeInteger(section, name, value); },
          [&](const QString& name, const QString& value) { store.writeString(section, name, value); }});
    store.flush();
}

void TRecentFileList::Changed()
{
    // The menu is rebuilt before OnChange runs, so a handler already sees the new items.
    rebuild();
    if (OnChange)
        OnChange(this);
}

void TRecentFileList::SelectFile(const QString& fileName)
{
    if (OnSelectFile)
        OnSelectFile(this, fileName);
}

void TRecentFileList::Clear()
{
    entries_.clear();
    Changed();
}

QString TRecentFileList::GetFileCaption(int index) const
{
    QString caption = Files(index);
    // The path is cut to its file name when ShowFullPath is off, then shortened by
    // CompressFilePath only when MaxFilePath is positive.
    if (!showFullPath_)
        caption = common::ExtractFileNameEx(caption, true);
    if (maxFilePath_ > 0)
        caption = common::CompressFilePath(caption, maxFilePath_);
    return caption;
}

QString TRecentFileList::GetFileHint(int index) const
{
    return formatHint(menuItemHint_, Files(index));
}

QMenu* TRecentFileList::container(bool create)
{
    if (!menuItem_)
        return nullptr;
    // In sub-menu mode the anchor's own menu is used. One is created only when create is true, so
    // a removal never adds a sub-menu. A separator anchor falls through to the menu containing it,
    // as with mpAbove and mpBelow.
    if (menuPosition_ == mpSubMenu && !menuItem_->isSeparator()) {
        if (QMenu* menu = menuItem_->menu())
            return menu;
        if (!create)
            return nullptr;
        // The anchor becomes a sub-menu that this list owns.
        ownSubMenu_ = new QMenu;
        menuItem_->setMenu(ownSubMenu_);
        return ownSubMenu_;
    }
    // The first QMenu the anchor belongs to. An anchor in no menu gives null, and rebuild then
    // does nothing.
    for (QObject* object : menuItem_->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

QAction* TRecentFileList::makeItem(QMenu* menu)
{
    auto* item = new QAction(menu);
    item->setProperty(kOwnerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    return item;
}

void TRecentFileList::rebuild(bool removeOnly)
{
    QMenu* menu = container(!removeOnly);
    if (!menu)
        return;
    const QList<QAction*> existing = menu->actions();
    // Deletes backwards over a copy of the action list. Deleting an action also removes it from
    // the menu and clears the QPointer in its entry.
    for (qsizetype i = existing.size() - 1; i >= 0; --i)
        if (existing.at(i)->property(kOwnerProperty).value<QObject*>() == this)
            delete existing.at(i);
    if (removeOnly || entries_.isEmpty())
        return;

    QList<QAction*> actions = menu->actions();
    // Insertion point: at the anchor for mpAbove, just after it for mpBelow, and at the end when
    // the anchor is not in this menu, as in sub-menu mode. Each item goes in before the action
    // found there, so the items keep their order.
    qsizetype index = actions.indexOf(menuItem_.data());
    if (index < 0)
        index = actions.size();
    else if (menuPosition_ == mpBelow)
        ++index;
    // Only the first MaxMenuItems entries get an action; the rest stay in the list without one.
    const int shown = qMin(FileCount(), maxMenuItems_);
    QAction* before = actions.value(index, nullptr);
    QAction* after = index > 0 ? actions.at(index - 1) : nullptr;
    for (int i = 0; i < shown; ++i) {
        QAction* item = makeItem(menu);
        const QString hint = GetFileHint(i);
        // Text before the first '|' becomes the tool tip and the rest the status-bar text; with no
        // '|' both get the whole hint.
        const qsizetype bar = hint.indexOf(QLatin1Char('|'));
        item->setToolTip(bar < 0 ? hint : hint.left(bar));
        item->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
        QString caption = GetFileCaption(i);
        if (menuStyle_ == msFileList)
            caption.prepend(i < 9 ? QStringLiteral("&%1 ").arg(i + 1)
                                  : QStringLiteral("&%1 ").arg(QChar(char16_t(i + 1 + 55))));
        item->setText(caption);
        // Captures the action, not the index, so itemClicked looks up the entry current at click
        // time.
        connect(item, &QAction::triggered, this, [this, item] { itemClicked(item); });
        menu->insertAction(before, item);
        entries_[i].item = item;
    }
    auto separator = [this, menu] {
        QAction* item = makeItem(menu);
        item->setSeparator(true);
        item->setStatusTip(QStringLiteral(" "));
        return item;
    };
    // A separator goes after the last item and before the first one, unless one already sits there
    // or the items are at the menu's end or start. Both carry the owner tag, so the next rebuild
    // removes them too.
    if (before && !isSeparator(before))
        menu->insertAction(before, separator());
    if (after && !isSeparator(after))
        menu->insertAction(entries_.first().item, separator());
}

void TRecentFileList::itemClicked(QAction* item)
{
    // An action that matches no entry is ignored.
    for (const Entry& entry : entries_)
        if (entry.item == item) {
            SelectFile(entry.fileName);
            return;
        }
}
