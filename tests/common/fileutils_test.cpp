/*
 * Tests of the file and path helpers. They cover name validation, backup names, extension
 * stripping, path shortening, server and local splits, command line splits, folder creation,
 * sizes, backups and copies in a temporary folder, temporary file names, and version data from the
 * build. Literals go through str as UTF-8 so the Cyrillic cases compare as QString. readFile gives
 * "<missing>" for an unreadable file, so a missing file never matches any expected content.
 */
#include "common/extfileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

using namespace common;

namespace {

QString str(const char* text)
{
    return QString::fromUtf8(text);
}

// True only when the file opens and every byte of the content is written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FileUtils, NamesAndBackupNames)
{
    const struct {
        const char* name;
        bool valid;
    } names[] = {{"   ", false}, {"", false}, {"a+b", false}, {"a,b", false}, {"a/b", false}, {"a\"b", false},
                 {"my file.txt", true}, {"отчёт (1).rep", true}};
    // Names that are blank or contain plus, comma, slash or quote are rejected; spaces,
    // parentheses and Cyrillic letters pass.
    for (const auto& n : names)
        EXPECT_EQ(ValidateFileName(str(n.name)), n.valid) << n.name;

    const struct {
        const char* input;
        const char* backup;
    } backups[] = {
        {"report.txt", "report.~txt"},
        {"report", "report.~"},
        {"/home/u/dir.d/report", "/home/u/dir.d/report.~"}, // the dot in the folder is no extension
        {"/data/a.b.rep", "/data/a.b.~rep"},
    };
    // The backup name puts "~" after the last dot of the file name, or adds ".~" when there is no
    // extension. Dots in folder names are not counted.
    for (const auto& b : backups)
        EXPECT_EQ(MakeBakName(str(b.input)), str(b.backup)) << b.input;

    const struct {
        const char* input;
        bool keep;
        const char* name;
    } fileNames[] = {{"/a/b/archive.tar.gz", false, "archive.tar"},
                     {"/a/b/archive.tar.gz", true, "archive.tar.gz"},
                     {"plain", false, "plain"},
                     {"/a.d/plain", false, "plain"}};
    // Without keep, only the last extension is dropped: archive.tar.gz gives archive.tar.
    for (const auto& f : fileNames)
        EXPECT_EQ(ExtractFileNameEx(str(f.input), f.keep), str(f.name)) << f.input;
}

TEST(FileUtils, CompressedPaths)
{
    const struct {
        const char* path;
        int maxLength;
        const char* result;
    } cases[] = {
        {"/home/user/docs/file.txt", 30, "/home/user/docs/file.txt"},      // fits
        {"file-with-a-long-name.txt", 5, "file-with-a-long-name.txt"},     // no folder at all
        {"/home/user/docs/file.txt", 18, "/home/.../file.txt"},            // nearest folders go first
        {"/home/user/docs/file.txt", 13, "/.../file.txt"},
        {"rel/sub/file.txt", 10, "file.txt"},                              // relative: all folders, no marker
        {"//server/share/deep/path/f.txt", 10, "//server/.../f.txt"},      // the server part stays
        {"//server", 3, "//server"},
        {"//server/f.txt", 3, "//server/f.txt"},
    };
    // Worked length: "/home/" (6) + "..." (3) + "/file.txt" (9) = 18, and "/" + "..." +
    // "/file.txt" = 13. For a server path, "//server/.../f.txt" runs past the limit of 10 because
    // the server part and the name are kept anyway.
    for (const auto& c : cases)
        EXPECT_EQ(CompressFilePath(str(c.path), c.maxLength), str(c.result)) << c.path << " " << c.maxLength;
}

TEST(FileUtils, ServerPathsAndCommandLines)
{
    const struct {
        const char* path;
        const char* server;
        const char* local;
    } paths[] = {
        {"  /srv/data  ", "", "/srv/data"},
        {"", "", ""},
        {"//nas/share/file", "nas", "share/file"},
        {"//nas", "nas", ""},
        {"host:/export/home", "host", "/export/home"},
        {"relative/file", "", "relative/file"},
    };
    // The out strings start as "x", so an empty expected value shows that the call overwrites them
    // rather than leaving them unchanged.
    for (const auto& p : paths) {
        QString server = str("x");
        QString local = str("x");
        SplitServerPath(str(p.path), server, local);
        EXPECT_EQ(server, str(p.server)) << p.path;
        EXPECT_EQ(local, str(p.local)) << p.path;
        EXPECT_EQ(RemoveServerName(str(p.path)), str(p.local));
    }
    EXPECT_EQ(ExtractServerName(str("/local"), str("here")), str("here"));
    EXPECT_EQ(ExtractServerName(str("box:/x"), str("here")), str("box"));

    const struct {
        const char* line;
        const char* program;
        const char* parameters;
    } lines[] = {
        {"  /usr/bin/tool  -a  b ", "/usr/bin/tool", "-a  b"},
        {"\"/opt/my tool/run\" --x", "/opt/my tool/run", "--x"},
        {"\"/opt/unterminated", "\"/opt/unterminated", ""},
        {"single", "single", ""},
        {"  single  ", "  single  ", ""},                   // no end found: the line as given
        {" \"/opt/x y ", " \"/opt/x y ", ""},
        {"   ", "", ""},
    };
    // An unterminated quote, or a line with no separating space after the program, comes back
    // unchanged with its spaces. A line of spaces only gives an empty program.
    for (const auto& l : lines) {
        QString parameters = str("x");
        EXPECT_EQ(SplitCmdLine(str(l.line), parameters), str(l.program)) << l.line;
        EXPECT_EQ(parameters, str(l.parameters)) << l.line;
        EXPECT_EQ(SplitCmdLine(str(l.line)), str(l.program));
    }
}

TEST(FileUtils, FoldersSizesBackupsAndCopies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();

    // errno is cleared first so EINVAL can only come from the call with an empty path.
    errno = 0;
    EXPECT_FALSE(ForceDirectories2(QString()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(ForceDirectories2(root + str("/one/two/")));
    EXPECT_TRUE(QFileInfo(root + str("/one/two")).isDir());
    EXPECT_TRUE(ForceDirectories2(root + str("/one")));
    ASSERT_TRUE(writeFile(root + str("/one/plain"), "x"));
    EXPECT_FALSE(ForceDirectories2(root + str("/one/plain/sub"))); // a file is in the way
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_TRUE(ForceDirectories2(str("bare")));                   // relative, no folder part
    EXPECT_TRUE(QFileInfo(root + str("/bare")).isDir());

    const QString file = root + str("/data.rep");
    ASSERT_TRUE(writeFile(file, "12345"));
    EXPECT_EQ(FileSize(file), 5);
    // A missing file reports size 0, not an error.
    EXPECT_EQ(FileSize(root + str("/missing")), 0);

    // Backup: the file moves to its backup name, replacing an older backup.
    ASSERT_TRUE(writeFile(root + str("/data.~rep"), "old"));
    EXPECT_TRUE(CreateBakFile(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(readFile(root + str("/data.~rep")), "12345");
    // Backing up a file that does not exist succeeds and does nothing.
    EXPECT_TRUE(CreateBakFile(root + str("/nothing.rep")));

    // Copy: a missing source leaves the destination alone and is no error.
    const QString copy = root + str("/copy.rep");
    ASSERT_TRUE(writeFile(copy, "keep me"));
    EXPECT_TRUE(CreateFileCopy(root + str("/no-source"), copy));
    EXPECT_EQ(readFile(copy), "keep me");
    EXPECT_TRUE(CreateFileCopy(root + str("/data.~rep"), copy));
    EXPECT_EQ(readFile(copy), "12345");
    EXPECT_TRUE(CreateFileCopy(copy, copy)); // onto itself: kept, not deleted
    EXPECT_EQ(readFile(copy), "12345");
    // Copying into a folder that does not exist fails, because the destination folder is not
    // created.
    EXPECT_FALSE(CreateFileCopy(root + str("/data.~rep"), root + str("/no-dir/x")));
}

TEST(FileUtils, TemporaryNamesAreCreatedAndUnique)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::set<QString> names;
    // Twenty calls in the same folder must give twenty different names, each one already created
    // as an empty file.
    for (int i = 0; i < 20; ++i) {
        const QString name = GetTemporaryFileNameEx(QString(), str("zk"), dir.path());
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(QFileInfo(name).isFile()); // created, not only named
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith(str("zk")));
        EXPECT_TRUE(name.endsWith(str(".tmp")));
        EXPECT_EQ(QFileInfo(name).size(), 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    // A folder that does not exist gives an empty name instead of a path.
    EXPECT_TRUE(GetTemporaryFileNameEx(QString(), str("zk"), dir.path() + str("/absent")).isEmpty());
}

TEST(FileUtils, VersionOfTheProgramComesFromTheBuild)
{
    EXPECT_EQ(GetVersionStr(QString(), str("FileVersion"), str("none")), str("2.0.0"));
    EXPECT_FALSE(GetVersionStr(QString(), str("LegalCopyright"), QString()).isEmpty());
    EXPECT_FALSE(GetVersionStr(QString(), str("Comments"), QString()).isEmpty());
    EXPECT_EQ(GetVersionStr(QString(), str("NoSuchKey"), str("dflt")), str("dflt"));
    // A binary with no version data gives back the default.
    EXPECT_EQ(GetVersionStr(str("/bin/sh"), str("FileVersion"), str("dflt")), str("dflt"));

    TVSFixedFileInfo info {};
    ASSERT_TRUE(GetVersionInfo(QString(), info));
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(info.dwFileVersionLS, 0u);
    EXPECT_FALSE(GetVersionInfo(str("/bin/sh"), info));
}
