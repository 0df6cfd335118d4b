#pragma once
// Folders of plug-in copies for the host's tests, and the test program's side of the
// stand-in plug-ins (their setups and the events they report).
#include <string>
#include <vector>

#include "tests/host/fake_plugin.h"

// A temporary folder that a test fills with copies of built plug-ins; removed with it, and
// the setups of its stand-ins with it. Copies are separate files, so each is a library of
// its own to the loader. The stand-ins' events are counted afresh from the making of a folder.
class PluginFolder {
public:
    PluginFolder();
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::string& path() const { return path_; }
    // Copies the file under the name; the copy's path.
    std::string add(const std::string& source, const std::string& name);
    // A copy of the stand-in plug-in (or of the one lacking a required export of each kind).
    std::string addFake(const std::string& name, const FakePluginSetup& setup, bool partial = false);
    // The folder's libraries sorted by name, for tests that need a known load order.
    std::vector<std::string> byName() const;

private:
    std::string path_;
    std::vector<std::string> fakes_;
};

// A library built for the tests only.
std::string testLibrary(const std::string& name);
// Whether the library at the path is in memory now.
bool mapped(const std::string& path);
// The events the stand-ins reported since the last call, each "<file name> <event>".
std::vector<std::string> takeFakeEvents();

// Setups of the three kinds.
FakePluginSetup fakeCard(uint16_t type, const char* name = "");
FakePluginSetup fakeOS(const uint16_t* types, int32_t typeCount, int32_t mbType = kMbTypeBase);
FakePluginSetup fakeUploader(int32_t id);
