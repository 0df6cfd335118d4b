/*
 * Tests the host and user names, the documents-folder lookup and the launch of the default
 * handler. ScopedEnv points HOME, XDG_CONFIG_HOME and PATH at temporary folders made by TempDir
 * and puts the old values back when the test ends, so the lookups see only what each test builds.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Whether the variable existed is kept apart from its value, since an empty value and an unset
    // variable differ.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        had_ = std::getenv(name) != nullptr;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Points at the caller's string, which has to outlive this object; literals here do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/zelk-sysinfo-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// A missing file gives an empty string, which the polling below relies on before the opener writes
// anything.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(SystemInfo, NamesTheComputerAndTheUser)
{
    char host[256] = {};
    // One byte is held back so the name stays zero-terminated even when truncated.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(computerName(), host);
    EXPECT_FALSE(userName().empty());
}

TEST(SystemInfo, DocumentsFolderFallsBackStepByStep)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path);
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.path + "/.config");
    ::unsetenv("XDG_DOCUMENTS_DIR");

    EXPECT_EQ(commonDocumentsDirectory(), home.path);
    fs::create_directory(home.path + "/Documents");
    EXPECT_EQ(commonDocumentsDirectory(), home.path + "/Documents");

    // The desktop's own name for the folder wins, when the folder is there.
    fs::create_directories(home.path + "/.config");
    std::ofstream(home.path + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // The named folder does not exist yet, so the lookup stays on Documents.
    EXPECT_EQ(commonDocumentsDirectory(), home.path + "/Documents");
    fs::create_directory(home.path + "/Dokumente");
    EXPECT_EQ(commonDocumentsDirectory(), home.path + "/Dokumente");
}

TEST(SystemInfo, OpensWithTheDefaultHandlerWithoutAShell)
{
    // A stand-in opener records the arguments it gets.
    TempDir bin;
    const std::string log = bin.path + "/args.txt";
    const std::string opener = bin.path + "/xdg-open";
    // The script appends each argument it gets to the log, one per line.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log << "'; done\n";
    fs::permissions(opener, fs::perms::owner_all);
    ScopedEnv path("PATH", bin.path + ":/usr/bin:/bin");

    // Shell syntax in a name stays part of the name; a leading '-' is not taken for an option.
    const std::string odd = "/tmp/report; touch " + bin.path + "/injected $(id).rep";
    ASSERT_TRUE(openWithDefaultHandler(odd));
    ASSERT_TRUE(openWithDefaultHandler("-help.txt"));
    auto bothSeen = [&] {
        const std::string args = readFile(log);
        return args.find("help") != std::string::npos && args.find("report") != std::string::npos;
    };
    // The opener runs on its own, so the log is polled for up to 300 × 10 ms = 3 s.
    for (int i = 0; i < 300 && !bothSeen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string args = readFile(log);
    EXPECT_NE(args.find(odd + "\n"), std::string::npos) << args;
    // The leading '-' arrives prefixed with "./".
    EXPECT_NE(args.find("./-help.txt\n"), std::string::npos) << args;
    EXPECT_FALSE(fs::exists(bin.path + "/injected"));

    int code = 0;
    // PATH names a missing folder, so no opener is found and the code is ENOENT.
    ScopedEnv emptyPath("PATH", bin.path + "/nothing-here");
    EXPECT_FALSE(openWithDefaultHandler("https://example.org/support", &code));
    EXPECT_EQ(code, ENOENT);
}
