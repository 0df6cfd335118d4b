#pragma once
// A short list of recently used files (or favourites) shown as numbered items in a menu
// next to (or under) an anchor item, stored in an INI file or the program's settings.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QSettings;

enum TRecentMenuPosition { mpAbove, mpBelow, mpSubMenu };
enum TRecentMenuStyle { msFileList, msFavorites };

class TRecentFileList : public QObject {
    Q_OBJECT
public:
    explicit TRecentFileList(QObject* owner = nullptr);
    ~TRecentFileList() override;

    // Load from FilesKey now (the owner calls it once its properties are set); with
    // AutoSave the list is saved there again when the component is destroyed.
    virtual void Loaded();

    bool AutoSave() const { return autoSave_; }
    void SetAutoSave(bool value) { autoSave_ = value; }
    QString FilesKey() const { return filesKey_; }
    void SetFilesKey(const QString& value) { filesKey_ = value; }
    QString FilesPrefix() const { return filesPrefix_; }
    void SetFilesPrefix(const QString& value) { filesPrefix_ = value; }
    int MaxFiles() const { return maxFiles_; }
    void SetMaxFiles(int value);
    int MaxFilePath() const { return maxFilePath_; }
    void SetMaxFilePath(int value);
    int MaxMenuItems() const { return maxMenuItems_; }
    void SetMaxMenuItems(int value);
    QAction* MenuItem() const { return menuItem_; }
    void SetMenuItem(QAction* value);
    // A format with one text argument, the file name: "%s" and "%0:s" stand for it, "%%" for
    // "%"; short hint before "|", status-bar text after it.
    QString MenuItemHint() const { return menuItemHint_; }
    void SetMenuItemHint(const QString& value) { menuItemHint_ = value; }
    TRecentMenuPosition MenuPosition() const { return menuPosition_; }
    void SetMenuPosition(TRecentMenuPosition value);
    TRecentMenuStyle MenuStyle() const { return menuStyle_; }
    void SetMenuStyle(TRecentMenuStyle value);
    bool ShowFullPath() const { return showFullPath_; }
    void SetShowFullPath(bool value);

    std::function<void(TRecentFileList* sender)> OnChange;
    std::function<void(TRecentFileList* sender, const QString& fileName)> OnSelectFile;

    int FileCount() const { return static_cast<int>(entries_.size()); }
    QString Files(int index) const;
    // Replaces the entry and rebuilds the menu items without OnChange.
    void SetFiles(int index, const QString& fileName);
    // The menu item showing the entry, or none.
    QAction* FileMenuItem(int index) const;

    void Add(const QString& fileName);
    void Delete(int index);
    void Remove(const QString& fileName);
    int IndexOf(const QString& fileName) const;
    void Assign(const TRecentFileList& source);
    void Assign(const QStringList& source);

    void LoadFromIniFile(const QString& section, QSettings& ini);
    void SaveToIniFile(const QString& section, QSettings& ini) const;
    // Sections of the program's settings key of the current user; empty means FilesKey.
    void LoadFromRegistry(const QString& key);
    void SaveToRegistry(const QString& key) const;

    virtual void Changed();
    virtual void SelectFile(const QString& fileName);
    virtual void Clear();
    virtual QString GetFileCaption(int index) const;
    virtual QString GetFileHint(int index) const;

private:
    struct Entry {
        QString fileName;
        QPointer<QAction> item;
    };
    struct Store;

    void load(const Store& store);
    void save(const Store& store) const;
    void trimTo(int count);
    QMenu* container(bool create);
    void rebuild(bool removeOnly = false);
    void itemClicked(QAction* item);
    QAction* makeItem(QMenu* menu);

    QList<Entry> entries_;
    bool autoSave_ = true;
    QString filesKey_;
    QString filesPrefix_ = QStringLiteral("RecentFile");
    int maxFiles_ = 5;
    int maxFilePath_ = 48;
    int maxMenuItems_ = 5;
    QPointer<QAction> menuItem_;
    QString menuItemHint_;
    TRecentMenuPosition menuPosition_ = mpAbove;
    TRecentMenuStyle menuStyle_ = msFileList;
    bool showFullPath_ = true;
    QPointer<QMenu> ownSubMenu_;
};
