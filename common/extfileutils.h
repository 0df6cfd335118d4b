#pragma once
// File names, paths, backups and version records. Paths are Linux paths: '/' separates
// folders and there are no drive letters.
#include <QString>
#include <cstdint>

namespace common {

// True when the name, trimmed of blanks, is not empty and holds none of
// \ / [ ] : | < > + = ; , ? * and the double quote.
bool ValidateFileName(const QString& name);
// The path shortened for display to maxLength characters by dropping folders nearest the
// file name first and putting ".../" in their place; "//server/" is never dropped.
QString CompressFilePath(const QString& path, int maxLength);
// The part after the last '/'; without keepExtension its last "." and what follows go too.
QString ExtractFileNameEx(const QString& fileName, bool keepExtension);
// "//server/path" and "server:path" name a server; an absolute path is local.
void SplitServerPath(const QString& path, QString& server, QString& localPath);
QString ExtractServerName(const QString& path, const QString& defaultName);
QString RemoveServerName(const QString& path);
// Program and parameters of a command line: a leading double quote runs to the next one,
// else the program ends at the first blank. Without that end the program is the command
// line as given (not trimmed) and there are no parameters.
QString SplitCmdLine(const QString& commandLine, QString& parameters);
QString SplitCmdLine(const QString& commandLine);
// report.txt -> report.~txt; report -> report.~
QString MakeBakName(const QString& fileName);
// Creates the folder with its missing parents; on failure errno tells why.
bool ForceDirectories2(const QString& folder);
// Size of a regular file, 0 when there is none of that name.
int64_t FileSize(const QString& fileName);
// Moves an existing file to its backup name (an older backup is deleted first); true also
// when there is no file to keep.
bool CreateBakFile(const QString& fileName);
// Copies source over destination; a missing source is not an error and leaves the
// destination alone.
bool CreateFileCopy(const QString& source, const QString& destination);
// Creates a new empty file "<folder>/<prefix>XXXXXX.tmp" atomically and returns its name;
// empty when none can be created. The first argument is not used.
QString GetTemporaryFileNameEx(const QString& unused, const QString& prefix, const QString& folder);

// The fixed part of a version record (52 bytes).
struct TVSFixedFileInfo {
    uint32_t dwSignature;
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(TVSFixedFileInfo) == 52);

// Only the program itself has a version record (built in from the build's project version);
// an empty file name stands for the program. Keys: FileVersion, ProductVersion,
// ProductName, InternalName, OriginalFilename, FileDescription, CompanyName,
// LegalCopyright, Comments. Any other file gives the default.
QString GetVersionStr(const QString& fileName, const QString& key, const QString& defaultValue);
bool GetVersionInfo(const QString& fileName, TVSFixedFileInfo& info);

} // namespace common
