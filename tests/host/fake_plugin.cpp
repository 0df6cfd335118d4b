// The stand-in plug-in (see fake_plugin.h). Built twice: complete, and without one required
// export of each kind (ZELK_FAKE_PARTIAL).
#include "tests/host/fake_plugin.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "uploader/ovkupload.h"

// C linkage keeps the names unmangled so the host can find them by name. Default visibility
// exports them even when the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Looked up each time: the unload report runs while the library's statics are going.
std::string ownName()
{
    // dladdr on one of this library's own functions gives the path of this loaded copy. Only the
    // part after the last slash is kept, and an unknown path gives an empty name.
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&ownName), &info);
    const std::string path = info.dli_fname != nullptr ? info.dli_fname : "";
    return path.substr(path.find_last_of('/') + 1);
}

// RTLD_DEFAULT searches the global symbols, where the test program's exports live. The result is
// null when the program does not export the name.
template <typename F>
F testProgram(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

FakePluginSetup setup()
{
    const auto ask = testProgram<decltype(&fakePluginSetup)>("fakePluginSetup");
    // With no lookup function or no answer, the default setup applies: kind 0, success, and a
    // zeroed record.
    const FakePluginSetup* answer = ask != nullptr ? ask(ownName().c_str()) : nullptr;
    return answer != nullptr ? *answer : FakePluginSetup{};
}

void report(const char* event)
{
    if (const auto tell = testProgram<decltype(&fakePluginEvent)>("fakePluginEvent"))
        tell(ownName().c_str(), event);
}

// The last record handed out, to tell its own record from another handed back.
void* handedOut = nullptr;

// A non-zero Result is returned with *params left null. NullRecord gives success without a record
// and without a "get" event.
template <typename Record>
int32_t getParams(Record** params, const Record& model)
{
    const FakePluginSetup s = setup();
    *params = nullptr;
    if (s.Result != 0)
        return s.Result;
    if (!s.NullRecord) {
        *params = new Record(model);
        // Only the latest record is remembered. After a second "get", handing back the first
        // record counts as foreign, and that record is not deleted.
        handedOut = *params;
        report("get");
    }
    return 0;
}

template <typename Record>
int32_t freeParams(Record** params)
{
    report(*params == handedOut ? "free" : "free-foreign");
    if (*params == handedOut) {
        delete *params;
        handedOut = nullptr;
    }
    *params = nullptr;
    return 0;
}

// This runs when the library leaves memory, at unload or at program exit.
__attribute__((destructor)) void unloaded()
{
    report("unload");
}

} // namespace

FAKE_EXPORT int32_t ovkLibId()
{
    return setup().Kind;
}

FAKE_EXPORT int32_t ovkCard_GetParams(TCardParams** params)
{
    return getParams(params, setup().Card);
}

FAKE_EXPORT int32_t ovkOS_GetParams(TOSParams** params)
{
    return getParams(params, setup().OS);
}

FAKE_EXPORT int32_t ovkOS_GetMBType()
{
    return setup().MBType;
}

FAKE_EXPORT int32_t ovkOS_MakeConfigDump(const TLineConfig*, TConfigDump**)
{
    // -2 is the answer of every export these tests do not exercise.
    return -2;
}

FAKE_EXPORT int32_t ovkOS_FreeConfigDump(TConfigDump**)
{
    return -2;
}

FAKE_EXPORT int32_t ovkOS_SetupExtParams(int32_t, uint8_t*, void*)
{
    return -2;
}

FAKE_EXPORT int32_t ovkOS_ExtDataToMBData(const uint8_t*, int32_t, TMBData*)
{
    return -2;
}

FAKE_EXPORT int32_t ovkUpload_Id()
{
    return setup().UploadId;
}

FAKE_EXPORT QWidget* ovkUpload_GetForm(const TConfigDump*, QWidget*, QWidget**, uint16_t, int32_t, int32_t, int32_t,
                                       const char*, uint8_t, uint8_t, uint8_t)
{
    return nullptr;
}

#ifndef ZELK_FAKE_PARTIAL
// The partial build omits the four exports below.
FAKE_EXPORT int32_t ovkCard_FreeParams(TCardParams** params)
{
    return freeParams(params);
}

FAKE_EXPORT int32_t ovkOS_FreeParams(TOSParams** params)
{
    return freeParams(params);
}

FAKE_EXPORT int32_t ovkOS_MBDataToExtData(uint8_t*, int32_t, const TMBData*)
{
    return -2;
}

FAKE_EXPORT void ovkUpload_FreeForm() {}
#endif
