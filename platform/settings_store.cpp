/*
 * Maps a registry-style API onto one QSettings INI file per scope, whose path settingsFile takes
 * from the test root or the system locations. groupPath and keyPath turn each section and value
 * name into a slash-separated key below kRootGroup, so every method works on one key string. The
 * root is read at construction only. The LocalMachine scope is read-only: writes and deletes
 * return false. Doubles travel as 8 little-endian bytes through the binary methods.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace platform {
namespace {

// g_root is read and written only under this lock.
QMutex g_rootMutex;
QString g_root; // empty: the system's own places

// The product key is the root group of the file, so the file reads like the registry key.
const QString kRootGroup = QString::fromLatin1(kProductKey).replace(QLatin1Char('\\'), QLatin1Char('/'));
const QString kFileName = QStringLiteral("Morvane/ZELKSetup.conf");

QString settingsFile(SettingsScope scope)
{
    QString root;
    {
        QMutexLocker lock(&g_rootMutex);
        root = g_root;
    }
    const bool machine = scope == SettingsScope::LocalMachine;
    // Example: root /tmp/t gives /tmp/t/user/ and /tmp/t/machine/ followed by kFileName.
    if (!root.isEmpty())
        return root + (machine ? QStringLiteral("/machine/") : QStringLiteral("/user/")) + kFileName;
    if (machine)
        return QStringLiteral("/etc/xdg/") + kFileName;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + kFileName;
}

QString groupPath(const QString& section)
{
    QString path = section;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Example: the section "\Ports\Com1\" becomes kRootGroup/Ports/Com1; an empty or all-slash
    // section is kRootGroup itself.
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.isEmpty() ? kRootGroup : kRootGroup + QLatin1Char('/') + path;
}

QString keyPath(const QString& section, const QString& name)
{
    return groupPath(section) + QLatin1Char('/') + name;
}

} // namespace

SettingsStore::SettingsStore(SettingsScope scope)
    : scope_(scope), settings_(std::make_unique<QSettings>(settingsFile(scope), QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore()
{
    // Only the writable scope is synced; the machine scope never has changes of its own.
    if (!isReadOnly())
        settings_->sync();
}

bool SettingsStore::isReadOnly() const
{
    return scope_ == SettingsScope::LocalMachine;
}

bool SettingsStore::valueExists(const QString& section, const QString& name) const
{
    return settings_->contains(keyPath(section, name));
}

bool SettingsStore::sectionExists(const QString& section) const
{
    settings_->beginGroup(groupPath(section));
    // allKeys includes keys of subgroups, so a section holding only subsections still counts as
    // existing; one with no keys at all does not.
    const bool exists = !settings_->allKeys().isEmpty();
    settings_->endGroup();
    return exists;
}

QStringList SettingsStore::valueNames(const QString& section) const
{
    settings_->beginGroup(groupPath(section));
    // childKeys lists only values directly in the section; sectionNames uses childGroups for the
    // subsections.
    QStringList names = settings_->childKeys();
    settings_->endGroup();
    return names;
}

QStringList SettingsStore::sectionNames(const QString& section) const
{
    settings_->beginGroup(groupPath(section));
    QStringList names = settings_->childGroups();
    settings_->endGroup();
    return names;
}

int SettingsStore::readInteger(const QString& section, const QString& name, int defaultValue) const
{
    const QVariant value = settings_->value(keyPath(section, name));
    // Refusing byte arrays keeps a double stored by writeDouble from being read as an integer.
    if (value.typeId() == QMetaType::QByteArray)
        return defaultValue; // a binary value is not an integer
    bool ok = false;
    // Through the string form: a missing value gives an empty string, which fails toInt and yields
    // the default, as does "12x".
    const int number = value.toString().toInt(&ok);
    return ok ? number : defaultValue;
}

QString SettingsStore::readString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const QVariant value = settings_->value(keyPath(section, name));
    // An invalid variant is a missing value.
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return defaultValue;
    return value.toString();
}

double SettingsStore::readDouble(const QString& section, const QString& name, double defaultValue) const
{
    const QByteArray bytes = readBinary(section, name);
    // Anything but exactly 8 bytes, a missing value's empty array included, yields the default.
    if (bytes.size() != sizeof(double))
        return defaultValue;
    // Decoding the bytes as little-endian and copying the bits into a double gives the same value
    // on any host byte order.
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray SettingsStore::readBinary(const QString& section, const QString& name) const
{
    const QVariant value = settings_->value(keyPath(section, name));
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

bool SettingsStore::writeInteger(const QString& section, const QString& name, int value)
{
    if (isReadOnly())
        return false;
    settings_->setValue(keyPath(section, name), value);
    return true;
}

bool SettingsStore::writeString(const QString& section, const QString& name, const QString& value)
{
    if (isReadOnly())
        return false;
    settings_->setValue(keyPath(section, name), value);
    return true;
}

bool SettingsStore::writeDouble(const QString& section, const QString& name, double value)
{
    quint64 bits = 0;
    // The read-only check is left to writeBinary.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(sizeof bits, '\0');
    qToLittleEndian(bits, bytes.data());
    return writeBinary(section, name, bytes);
}

bool SettingsStore::writeBinary(const QString& section, const QString& name, const QByteArray& value)
{
    if (isReadOnly())
        return false;
    settings_->setValue(keyPath(section, name), value);
    return true;
}

bool SettingsStore::deleteValue(const QString& section, const QString& name)
{
    // Deleting what is absent returns false, so the result tells whether anything was removed.
    if (isReadOnly() || !valueExists(section, name))
        return false;
    settings_->remove(keyPath(section, name));
    return true;
}

bool SettingsStore::deleteSection(const QString& section)
{
    if (isReadOnly() || !sectionExists(section))
        return false;
    // Removing a group path drops every value and subgroup below it.
    settings_->remove(groupPath(section));
    return true;
}

bool SettingsStore::flush()
{
    if (isReadOnly())
        return false;
    // status is read after sync, so a file that cannot be written shows up as false here.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void setSettingsRoot(const QString& directory)
{
    QMutexLocker lock(&g_rootMutex);
    // Stores made before this call keep their file; only later ones use the new root.
    g_root = directory;
}

} // namespace platform
