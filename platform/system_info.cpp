/*
 * Reports the host and user names and finds the user's documents folder from the environment, the
 * password database and the XDG user-dirs file, and it launches xdg-open on a file or URL. The
 * documents lookup resolves the home folder first, because both the path of the user-dirs file and
 * the $HOME prefix in its entry are built from it. It then falls back to ~/Documents and then to
 * the home folder, checking each candidate with stat. Opening spawns the opener without a shell
 * and reaps it on a detached thread, so the caller does not wait for the viewer.
 */
#include "platform/system_info.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to an empty value both come back as "", so callers cannot tell
    // them apart.
    return value ? value : "";
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string homeDirectory()
{
    std::string home = environment("HOME");
    // When HOME is empty, the password entry of the effective user is used; if that is missing
    // too, the result stays empty.
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::geteuid()))
            home = user->pw_dir ? user->pw_dir : "";
    }
    return home;
}

// The documents folder the desktop names in user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents").
std::string xdgDocumentsDirectory(const std::string& home)
{
    std::string value = environment("XDG_DOCUMENTS_DIR");
    if (value.empty()) {
        std::string configHome = environment("XDG_CONFIG_HOME");
        if (configHome.empty())
            configHome = home + "/.config";
        std::ifstream file(configHome + "/user-dirs.dirs");
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // The loop does not stop at a match, so the last entry wins; when the file cannot be
        // opened, the first getline fails and value stays empty.
        for (std::string line; std::getline(file, line);) {
            if (line.compare(0, key.size(), key) == 0) {
                value = line.substr(key.size());
                // For XDG_DOCUMENTS_DIR="$HOME/Docs" this leaves $HOME/Docs; a value made of one
                // lone quote is kept as it is.
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
            }
        }
    }
    // Only a leading $HOME is expanded: with home /home/u, "$HOME/Docs" becomes "/home/u/Docs".
    if (value.compare(0, 5, "$HOME") == 0)
        value = home + value.substr(5);
    return value;
}

} // namespace

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is held back and the buffer is zero-filled, so the name stays terminated even if
    // gethostname truncates it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string userName()
{
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name)
        return user->pw_name;
    return environment("USER");
}

std::string commonDocumentsDirectory()
{
    const std::string home = homeDirectory();
    if (std::string xdg = xdgDocumentsDirectory(home); isDirectory(xdg))
        return xdg;
    if (isDirectory(home + "/Documents"))
        return home + "/Documents";
    return isDirectory(home) ? home : std::string();
}

bool openWithDefaultHandler(const std::string& fileOrUrl)
{
    return openWithDefaultHandler(fileOrUrl, nullptr);
}

bool openWithDefaultHandler(const std::string& fileOrUrl, int* errorCode)
{
    if (fileOrUrl.empty()) {
        if (errorCode)
            *errorCode = ENOENT;
        return false;
    }
    // A name starting with '-' would be read as an option of the opener.
    std::string target = fileOrUrl.front() == '-' ? "./" + fileOrUrl : fileOrUrl;
    std::string program = "xdg-open";
    // The argv pointers point into program and target, which must stay alive through the spawn
    // call.
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH and returns its error number instead of setting errno, which is
    // why r itself is reported.
    int r = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (r != 0) {
        if (errorCode)
            *errorCode = r;
        return false;
    }
    // The opener may run as long as the viewer it starts; reap it in the background.
    std::thread([child] {
        int status = 0;
        // The wait is retried only after EINTR, and the opener's exit status is dropped, so true
        // below means only that the opener started.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (errorCode)
        *errorCode = 0;
    return true;
}

} // namespace platform
