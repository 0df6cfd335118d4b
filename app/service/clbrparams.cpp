/*
 * Keeps calibration parameters behind one TClbrParamStore interface: in the program's settings
 * store when the file name is empty, otherwise in an INI-style .cfg file. Floats go into the
 * settings store as 8-byte binary values and into the file as locale text. TClbrCommonParams reads
 * and writes MaxDelta and MaxScanTime under a section, with per-section defaults, and passes its
 * Read and Write to LoadClbrParams and SaveClbrParams.
 */
#include "app/service/clbrparams.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace service {
namespace {

const QString kKeyMaxDelta = QStringLiteral("MaxDelta");
const QString kKeyMaxScanTime = QStringLiteral("MaxScanTime");
const QString kFileFilter = QStringLiteral("Файлы конфигурации (*.cfg)|*.cfg|Все файлы (*.*)|*.*");
const QString kFileExt = QStringLiteral("cfg");
const QString kCannotOpen = QStringLiteral("Не удается открыть файл ");

QLocale numberLocale()
{
    QLocale locale;
    // Group separators are left out on output and refused on input: FloatToStr(1234.5) gives
    // "1234.5", and "1,234.5" is refused in an English locale, where the comma is the group mark.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

platform::FileDialogOptions paramFileOptions(platform::FileDialogKind kind)
{
    platform::FileDialogOptions options;
    options.kind = kind;
    options.filter = kFileFilter;
    options.defaultExt = kFileExt;
    // Opening needs an existing file; saving asks before replacing one.
    options.pathMustExist = kind == platform::FileDialogKind::Open;
    options.fileMustExist = kind == platform::FileDialogKind::Open;
    options.overwritePrompt = kind == platform::FileDialogKind::Save;
    return options;
}

} // namespace

TClbrParamStore::TClbrParamStore(const QString& fileName)
    : fileName_(fileName)
{
    if (fileName.isEmpty()) {
        settings_ = std::make_unique<platform::SettingsStore>();
        return;
    }
    // Only an existing file is read; a missing one starts the store empty.
    if (QFileInfo::exists(fileName))
        fileReadable_ = common::ReadIniFile(fileName, ini_);
    loadOk_ = fileReadable_;
}

TClbrParamStore::~TClbrParamStore() = default;

int TClbrParamStore::ReadInteger(const QString& section, const QString& key, int defaultValue)
{
    if (settings_)
        return settings_->readInteger(section, key, defaultValue);
    return ini_.ReadInteger(section, key, defaultValue);
}

double TClbrParamStore::ReadFloat(const QString& section, const QString& key, double defaultValue)
{
    if (!settings_)
        return StrToFloat(ini_.ReadString(section, key, QString())).value_or(defaultValue);
    if (!settings_->valueExists(section, key))
        return defaultValue;
    // A stored value that is not exactly 8 bytes is refused: loadOk_ is cleared and the default
    // returned. A missing key only returns the default.
    if (settings_->readBinary(section, key).size() != sizeof(double)) {
        loadOk_ = false;
        return defaultValue;
    }
    return settings_->readDouble(section, key, defaultValue);
}

void TClbrParamStore::WriteInteger(const QString& section, const QString& key, int value)
{
    if (settings_)
        settings_->writeInteger(section, key, value);
    else
        ini_.WriteInteger(section, key, value);
}

void TClbrParamStore::WriteFloat(const QString& section, const QString& key, double value)
{
    if (settings_)
        settings_->writeDouble(section, key, value);
    else
        ini_.WriteString(section, key, FloatToStr(value));
}

bool TClbrParamStore::Save()
{
    if (settings_)
        return settings_->flush();
    // A file that exists but could not be read is not written over: its other keys would be lost.
    return fileReadable_ && common::WriteIniFile(fileName_, ini_);
}

QString FloatToStr(double value)
{
    // Gives the shortest text that reads back to the same double: 0.1 gives "0.1", or "0,1" where
    // the default locale uses a comma.
    return numberLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> StrToFloat(const QString& text)
{
    bool ok = false;
    // Trimmed first, so " 0.5 " reads as 0.5.
    const double value = numberLocale().toDouble(text.trimmed(), &ok);
    // Qt would also read "nan" and "inf", which no user means as a parameter.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

TClbrCommonParams TClbrCommonParams::Defaults(const QString& section)
{
    // Only the KAN-3 section has its own defaults; any other name gets 0.1 and 15000.
    if (section == QLatin1String("KAN-3"))
        return {0.15, 5000};
    return {0.1, 15000};
}

void TClbrCommonParams::Read(TClbrParamStore& store, const QString& section)
{
    const TClbrCommonParams defaults = Defaults(section);
    // Each key falls back on its own, so a file with only MaxDelta still gets the default
    // MaxScanTime.
    MaxDelta = store.ReadFloat(section, kKeyMaxDelta, defaults.MaxDelta);
    MaxScanTime = store.ReadInteger(section, kKeyMaxScanTime, defaults.MaxScanTime);
}

void TClbrCommonParams::Write(TClbrParamStore& store, const QString& section) const
{
    store.WriteFloat(section, kKeyMaxDelta, MaxDelta);
    store.WriteInteger(section, kKeyMaxScanTime, MaxScanTime);
}

TClbrCommonParams TClbrCommonParams::Load(const QString& fileName, const QString& section)
{
    return LoadClbrParams(fileName, Defaults(section),
                          [&](TClbrParamStore& store, TClbrCommonParams& params) { params.Read(store, section); });
}

bool TClbrCommonParams::Save(const QString& fileName, const QString& section) const
{
    return SaveClbrParams(fileName, [&](TClbrParamStore& store) { Write(store, section); });
}

QString OpenClbrParamFile(QWidget* parent)
{
    return platform::fileDialog(parent, paramFileOptions(platform::FileDialogKind::Open));
}

QString SaveClbrParamFile(QWidget* parent)
{
    return platform::fileDialog(parent, paramFileOptions(platform::FileDialogKind::Save));
}

void ShowParamFileNotWritten(QWidget* parent, const QString& fileName)
{
    // The cannot-open message is also used for a file that was not written.
    platform::messageBox(parent, QApplication::applicationName(), kCannotOpen + fileName + QLatin1Char('.'),
                         platform::MsgIcon::Error);
}

} // namespace service
