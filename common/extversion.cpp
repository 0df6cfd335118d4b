/*
 * Answers version queries only for the running program, since Linux executables carry no version
 * record: the path is compared with /proc/self/exe, and an empty one means the program itself.
 * Strings come from a table built from build-time macros, and the fixed record from the major,
 * minor and patch numbers. For any other file the string query gives the default and the record
 * query false.
 */
#include "common/extfileutils.h"

#include <QFileInfo>
#include <QMap>
#include <cstring>
#include <unistd.h>

namespace common {
namespace {

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
constexpr uint32_t kFixedFileInfoVersion = 0x00010000u;
constexpr uint32_t kFileFlagsMask = 0x3Fu;
constexpr uint32_t kFileTypeApplication = 1u;

QString ownExecutable()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the returned length builds the byte array; a failure
    // gives an empty name, which matches no file.
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return size > 0 ? QFile::decodeName(QByteArray(buffer, static_cast<int>(size))) : QString();
}

// Linux executables carry no version record; the program's own one is built in.
bool isOwnExecutable(const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString own = ownExecutable();
    // Canonical paths let links and relative paths to the program compare equal.
    return !own.isEmpty() && QFileInfo(fileName).canonicalFilePath() == QFileInfo(own).canonicalFilePath();
}

const QMap<QString, QString>& ownVersionStrings()
{
    // Built on the first call only, then shared by every later one.
    static const QMap<QString, QString> strings = [] {
        const QString program = QFileInfo(ownExecutable()).fileName();
        return QMap<QString, QString>{
            {QStringLiteral("FileVersion"), QStringLiteral(ZELK_FILE_VERSION)},
            {QStringLiteral("ProductVersion"), QStringLiteral(ZELK_FILE_VERSION)},
            {QStringLiteral("ProductName"), QStringLiteral(ZELK_PRODUCT_NAME)},
            {QStringLiteral("FileDescription"), QStringLiteral(ZELK_PRODUCT_NAME)},
            {QStringLiteral("CompanyName"), QStringLiteral(ZELK_COMPANY_NAME)},
            {QStringLiteral("LegalCopyright"), QStringLiteral(ZELK_LEGAL_COPYRIGHT)},
            {QStringLiteral("Comments"), QStringLiteral(ZELK_COMMENTS)},
            {QStringLiteral("InternalName"), program},
            {QStringLiteral("OriginalFilename"), program},
        };
    }();
    return strings;
}

} // namespace

QString GetVersionStr(const QString& fileName, const QString& key, const QString& defaultValue)
{
    if (!isOwnExecutable(fileName))
        return defaultValue;
    const QString value = ownVersionStrings().value(key);
    return value.isEmpty() ? defaultValue : value;
}

bool GetVersionInfo(const QString& fileName, TVSFixedFileInfo& info)
{
    if (!isOwnExecutable(fileName))
        return false;
    std::memset(&info, 0, sizeof info);
    info.dwSignature = kFixedFileInfoSignature;
    info.dwStrucVersion = kFixedFileInfoVersion;
    // Version 2.5.7 gives 0x00020005 here and 0x00070000 below.
    info.dwFileVersionMS = (uint32_t{ZELK_VERSION_MAJOR} << 16) | uint32_t{ZELK_VERSION_MINOR};
    info.dwFileVersionLS = uint32_t{ZELK_VERSION_PATCH} << 16;
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    info.dwFileFlagsMask = kFileFlagsMask;
    info.dwFileType = kFileTypeApplication;
    return true;
}

} // namespace common
