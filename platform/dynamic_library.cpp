/*
 * Loads shared libraries with dlopen and finds them in a directory. DynamicLibrary owns at most
 * one handle. It closes the handle on unload, on a new load, on move-assignment and on
 * destruction, and it looks up symbols in it. keepUntilExit stops the library from being unmapped
 * for the rest of the process. programDirectory, listLibraries and findLibrary locate candidates;
 * the last matches names without regard to case.
 */
#include "platform/dynamic_library.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F; only ASCII letters
    // change.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Calls visit(name) for every directory entry, in the order the file system returns them.
template <typename Visit>
void forEachEntry(const std::string& directory, Visit visit)
{
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        // A visitor returning false stops the walk early; the directory is still closed.
        if (!visit(std::string(entry->d_name)))
            break;
    }
    ::closedir(dir);
}

} // namespace

DynamicLibrary::~DynamicLibrary() { unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_))
{
    // The moved-from object is left empty, so its destructor does not close the handle.
    other.handle_ = nullptr;
    other.path_.clear();
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // On self-assignment, unload would otherwise close the very handle being kept.
    if (this != &other) {
        unload();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
        other.path_.clear();
    }
    return *this;
}

bool DynamicLibrary::load(const std::string& path, std::string* error)
{
    // Unloading first means a failed load leaves the object empty, not still holding the previous
    // library.
    unload();
    // Resolve everything now: a plug-in with a missing dependency fails here, not mid-call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // When dlerror has no message, the path is reported instead.
            const char* reason = ::dlerror();
            *error = reason ? reason : path;
        }
        return false;
    }
    handle_ = handle;
    path_ = path;
    return true;
}

void DynamicLibrary::unload()
{
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
        path_.clear();
    }
}

void DynamicLibrary::keepUntilExit()
{
    if (!handle_)
        return;
    // Marks the loaded library as never to be unmapped; the extra reference is dropped at once.
    if (void* pinned = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(pinned);
}

void* DynamicLibrary::symbol(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
    return ::dlsym(handle_, name);
}

std::string programDirectory()
{
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // If the link cannot be read, the current directory "." is used.
    if (n <= 0)
        return ".";
    buffer.resize(static_cast<size_t>(n));
    auto slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/opt/app/host" gives "/opt/app"; "/host" gives "/".
    return slash == 0 ? "/" : buffer.substr(0, slash);
}

std::vector<std::string> listLibraries(const std::string& directory)
{
    std::vector<std::string> libraries;
    forEachEntry(directory, [&](const std::string& name) {
        std::string path = directory + "/" + name;
        // The suffix test ignores case, so "A.SO" counts; directories ending in .so are excluded.
        // The order is whatever readdir returns.
        if (endsWith(lower(name), ".so") && isRegularFile(path))
            libraries.push_back(path);
        return true;
    });
    return libraries;
}

std::string findLibrary(const std::string& directory, const std::string& name)
{
    // Any directory part, with / or \, is dropped. "Dir\\Lib.DLL" becomes "lib.so", "lib" becomes
    // "lib.so", and "x.so" stays "x.so". When there is no separator, npos + 1 wraps to 0 and the
    // whole name is kept.
    std::string wanted = lower(name.substr(name.find_last_of("/\\") + 1));
    if (endsWith(wanted, ".dll"))
        wanted.replace(wanted.size() - 4, 4, ".so");
    else if (!endsWith(wanted, ".so"))
        wanted += ".so";
    std::string found;
    forEachEntry(directory, [&](const std::string& entry) {
        // The first matching entry in readdir order wins; an empty string means nothing matched.
        if (lower(entry) == wanted && isRegularFile(directory + "/" + entry)) {
            found = directory + "/" + entry;
            return false;
        }
        return true;
    });
    return found;
}

} // namespace platform
