/*
 * Reads and writes the keys of a .zlk configuration file through an INI file. ConfigFileHeader
 * builds the [Main] header from the running program's file, the system locale and the platform's
 * computer and user names. PutConfig writes that header, one type code per line position and the
 * hex text of the extended parameters. TakeConfig checks Type first, reads everything into a local
 * copy and hands it over only when every check has passed. ExtParamsToHex and HexToExtParams are
 * the two directions of the ExtParam text.
 */
#include "app/main/config_file.h"

#include "app/main/config_state.h"
#include "app/main/maintexts.h"
#include "common/extfileutils.h"
#include "platform/system_info.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace {

// Section names of the file; kExtParam is a key inside Config, not a section of its own.
const QString kMain = QStringLiteral("Main");
const QString kConfig = QStringLiteral("Config");
const QString kRtu = QStringLiteral("KSM8_RtuParam");
const QString kExtParam = QStringLiteral("ExtParam");

// Caps the decoded ExtParam block: a text of 700 valid digits still yields only 300 bytes.
constexpr int kMaxExtBytes = 300;
constexpr int kMaxNameLength = 16;
constexpr int kMaxRtuAddr = 247;
// Only a stored speed of exactly 1200 sets a flag; 9600, or a missing key read as 38400, gives 0.
constexpr int kSlowBaud = 1200;

// The names are read into a buffer of 17 characters: a longer name cannot be read at all.
QString ShortName(const std::string& name)
{
    // The limit is counted after conversion from the local 8-bit code page, so a 17-character name
    // becomes an empty string rather than being cut.
    const QString text = QString::fromLocal8Bit(name.c_str());
    return text.size() > kMaxNameLength ? QString() : text;
}

QString DeviceKey(int position)
{
    // Gives Device0, Device1 and so on, up to kLinePositions - 1.
    return QStringLiteral("Device%1").arg(position);
}

int HexDigit(QChar c)
{
    // Both letter cases are accepted; -1 for any other character lets HexToExtParams reject the
    // whole text.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    return -1;
}

uint8_t BaudFlag(const common::TIniFile& ini, const QString& key)
{
    return ini.ReadInteger(kRtu, key, 38400) == kSlowBaud ? 1 : 0;
}

} // namespace

TConfigFileHeader ConfigFileHeader(const QDateTime& when)
{
    // Version comes from the executable's FileVersion entry, with an empty default.
    const QString self = QCoreApplication::applicationFilePath();
    const QLocale locale = QLocale::system();
    TConfigFileHeader header;
    header.Generator = QFileInfo(self).fileName();
    header.Version = common::GetVersionStr(self, QStringLiteral("FileVersion"), QString());
    // Every 't' is removed from the long time format and the result is trimmed, so a format such
    // as "hh:mm:ss t" becomes "hh:mm:ss".
    header.DateTime = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                      when.time().toString(locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
    header.ComputerName = ShortName(platform::computerName());
    header.UserName = ShortName(platform::userName());
    return header;
}

void PutConfig(common::TIniFile& ini, const TConfigFileHeader& header, const TConfigFileData& data)
{
    ini.WriteString(kMain, QStringLiteral("Generator"), header.Generator);
    ini.WriteString(kMain, QStringLiteral("Version"), header.Version);
    ini.WriteString(kMain, QStringLiteral("DateTime"), header.DateTime);
    ini.WriteString(kMain, QStringLiteral("ComputerName"), header.ComputerName);
    ini.WriteString(kMain, QStringLiteral("UserName"), header.UserName);
    ini.WriteString(kMain, QStringLiteral("Type"), MainTexts::ConfigType);
    for (int i = 0; i < kLinePositions; ++i)
        ini.WriteInteger(kConfig, DeviceKey(i), data.Device[size_t(i)]);
    if (!data.Ext.empty())
        ini.WriteString(kConfig, kExtParam, ExtParamsToHex(data.Ext.data(), int32_t(data.Ext.size())));
}

bool TakeConfig(const common::TIniFile& ini, TConfigFileData& data)
{
    // A wrong or missing Type returns false before anything is read, and data is left untouched.
    if (ini.ReadString(kMain, QStringLiteral("Type"), QString()) != MainTexts::ConfigType) return false;
    TConfigFileData read;
    for (int i = 0; i < kLinePositions; ++i)
        read.Device[size_t(i)] = ini.ReadInteger(kConfig, DeviceKey(i), 0);
    // A missing ExtParam reads as an empty text, which decodes to an empty Ext and is accepted.
    if (!HexToExtParams(ini.ReadString(kConfig, kExtParam, QString()), read.Ext)) return false;
    // Checked before its low 8 bits are taken: 257 must not become address 1.
    read.RtuAddr = ini.ReadInteger(kRtu, QStringLiteral("RtuAddr"), kKeepRtuParams);
    // 255 passes as "keep"; 0 and 248 both fail.
    if (read.RtuAddr != kKeepRtuParams && (read.RtuAddr < 1 || read.RtuAddr > kMaxRtuAddr)) return false;
    read.RS485Baud = BaudFlag(ini, QStringLiteral("RS485_Baudrate"));
    read.RS232Baud = BaudFlag(ini, QStringLiteral("RS232_Baudrate"));
    // This is the only write to the caller's data, so every false return leaves it as it was.
    data = std::move(read);
    return true;
}

QString ExtParamsToHex(const uint8_t* bytes, int32_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(size * 2);
    for (int32_t i = 0; i < size; ++i) {
        // High nibble first: byte 0x3C gives "3C"; a size of 0 gives an empty text.
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

bool HexToExtParams(const QString& text, std::vector<uint8_t>& bytes)
{
    for (QChar c : text)
        if (HexDigit(c) < 0) return false;
    // An odd length drops the last digit: "ABC" gives one byte, 0xAB, after 'C' has still been
    // checked as a digit.
    const int count = std::min<int>(int(text.size()) / 2, kMaxExtBytes);
    bytes.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        bytes[size_t(i)] = uint8_t(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    return true;
}
