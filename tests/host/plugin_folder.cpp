/*
 * Keeps the test program's side of the fake plug-in library: a table of setups keyed by file name,
 * which the library reads through fakePluginSetup, and a list of the events it reports through
 * fakePluginEvent. PluginFolder makes a unique temporary folder with mkdtemp and clears the
 * events. add and addFake copy libraries into the folder. The destructor forgets the setups
 * registered through the folder and removes the folder.
 */
#include "tests/host/plugin_folder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/cp1251.h"
#include "platform/dynamic_library.h"
#include "uploader/ovkupload.h"

namespace fs = std::filesystem;

namespace {

// Function-local statics are made on first use, so they exist whenever a library calls in.
std::map<std::string, FakePluginSetup>& setups()
{
    static std::map<std::string, FakePluginSetup> table;
    return table;
}

std::vector<std::string>& events()
{
    static std::vector<std::string> list;
    return list;
}

} // namespace

// extern "C" keeps the names unmangled. The key is the bare file name, and a name without a setup
// gives nullptr.
extern "C" const FakePluginSetup* fakePluginSetup(const char* fileName)
{
    const auto found = setups().find(fileName);
    return found != setups().end() ? &found->second : nullptr;
}

extern "C" void fakePluginEvent(const char* fileName, const char* event)
{
    events().push_back(std::string(fileName) + " " + event);
}

PluginFolder::PluginFolder()
{
    std::string pattern = (fs::temp_directory_path() / "zelk-plugins-XXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the XXXXXX in the string itself.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for plug-ins");
    path_ = pattern;
    events().clear();
}

PluginFolder::~PluginFolder()
{
    for (const std::string& name : fakes_)
        setups().erase(name);
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string PluginFolder::add(const std::string& source, const std::string& name)
{
    const std::string copy = path_ + "/" + name;
    // copy_file with default options throws if a file of that name is already there.
    fs::copy_file(source, copy);
    return copy;
}

std::string PluginFolder::addFake(const std::string& name, const FakePluginSetup& setup, bool partial)
{
    setups()[name] = setup;
    fakes_.push_back(name);
    return add(testLibrary(partial ? "fake_plugin_partial" : "fake_plugin"), name);
}

std::vector<std::string> PluginFolder::byName() const
{
    std::vector<std::string> files = platform::listLibraries(path_);
    std::sort(files.begin(), files.end());
    return files;
}

std::string testLibrary(const std::string& name)
{
    return std::string(ZELK_TESTLIB_DIR) + "/" + name + ".so";
}

bool mapped(const std::string& path)
{
    // RTLD_NOLOAD never loads anything. It returns a handle only for a library already in memory,
    // and dlclose gives back the reference that handle added.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

std::vector<std::string> takeFakeEvents()
{
    return std::exchange(events(), {});
}

FakePluginSetup fakeCard(uint16_t type, const char* name)
{
    FakePluginSetup setup;
    setup.Kind = kOvkLibIdCard;
    setup.Card.Type = type;
    setup.Card.Role = kRoleIo;
    platform::copyCp1251(setup.Card.Name, sizeof setup.Card.Name, name);
    return setup;
}

FakePluginSetup fakeOS(const uint16_t* types, int32_t typeCount, int32_t mbType)
{
    FakePluginSetup setup;
    setup.Kind = kOvkLibIdLeadBlock;
    // Only the pointer is stored, so the types array must outlive every use of the setup.
    setup.OS.Types = const_cast<uint16_t*>(types);
    setup.OS.TypeCount = typeCount;
    setup.MBType = mbType;
    return setup;
}

FakePluginSetup fakeUploader(int32_t id)
{
    FakePluginSetup setup;
    setup.Kind = kOvkLibIdUploader;
    setup.UploadId = id;
    return setup;
}
