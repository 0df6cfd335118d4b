#pragma once
// The program's settings key (Software\Morvane\ZELKSetup\2.0) on QSettings:
// per-user values that the program reads and writes, and a read-only machine-wide
// scope that administrators fill (SupportUrl).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace platform {

inline constexpr const char* kProductKey = "Software\\Morvane\\ZELKSetup\\2.0";

enum class SettingsScope { CurrentUser, LocalMachine };

// Sections are paths below the product key, with '\\' or '/' between levels;
// an empty section is the product key itself.
class SettingsStore {
public:
    explicit SettingsStore(SettingsScope scope = SettingsScope::CurrentUser);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool isReadOnly() const;
    bool valueExists(const QString& section, const QString& name) const;
    bool sectionExists(const QString& section) const;
    QStringList valueNames(const QString& section) const;
    QStringList sectionNames(const QString& section) const;

    // Reads give the default when the value is missing or has another type.
    int readInteger(const QString& section, const QString& name, int defaultValue) const;
    QString readString(const QString& section, const QString& name, const QString& defaultValue = {}) const;
    // Reals are kept as their 8 bytes (little-endian IEEE double), as the registry holds them.
    double readDouble(const QString& section, const QString& name, double defaultValue) const;
    QByteArray readBinary(const QString& section, const QString& name) const;

    // Writes are refused (false) in the read-only scope.
    bool writeInteger(const QString& section, const QString& name, int value);
    bool writeString(const QString& section, const QString& name, const QString& value);
    bool writeDouble(const QString& section, const QString& name, double value);
    bool writeBinary(const QString& section, const QString& name, const QByteArray& value);
    bool deleteValue(const QString& section, const QString& name);
    bool deleteSection(const QString& section);

    // Writes pending changes to disk; false when the store cannot be written.
    bool flush();

private:
    SettingsScope scope_;
    std::unique_ptr<QSettings> settings_;
};

// Tests point both scopes at a folder of their own (the user's file below <directory>/user,
// the machine-wide one below <directory>/machine); an empty folder restores the defaults
// (the user's configuration folder, and /etc/xdg for the machine-wide scope).
// Both hold Morvane/ZELKSetup.conf, an INI file whose root group is the product key.
void setSettingsRoot(const QString& directory);

} // namespace platform
