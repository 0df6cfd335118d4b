#pragma once
// Run-time loading of shared libraries (the plug-ins and the calibration library).
#include <string>
#include <vector>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool load(const std::string& path, std::string* error = nullptr);
    void unload();
    // The library stays mapped until the process ends, whatever unload() is called later:
    // for libraries that others may still hold pointers into.
    void keepUntilExit();
    bool isLoaded() const { return handle_ != nullptr; }
    // Null when the library does not export the name.
    void* symbol(const char* name) const;
    template <typename F> F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    const std::string& path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::string path_;
};

// The folder of the running executable (no trailing slash).
std::string programDirectory();
// Full paths of the shared libraries (*.so) of a folder, in the order the file system returns them.
std::vector<std::string> listLibraries(const std::string& directory);
// Full path of the library of that name in the folder, matched without regard to case;
// a Windows name ("Calibrate.dll") stands for its shared-object form ("Calibrate.so").
// Empty when there is none.
std::string findLibrary(const std::string& directory, const std::string& name);

} // namespace platform
