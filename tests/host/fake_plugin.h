#pragma once
// A stand-in plug-in for the host's tests. Every copy of it in a test folder asks the test
// program, by its own file name, what to be, and tells it what the host did with it.
#include <cstdint>

#include "leadblock/ovkos.h"

struct FakePluginSetup {
    int32_t Kind = 0;         // the ovkLibId answer
    int32_t Result = 0;       // the parameter call's result; non-zero hands back no record
    bool NullRecord = false;  // the parameter call succeeds without a record
    TCardParams Card{};       // copied into each block description record handed out
    TOSParams OS{};           // copied into each leading-block record handed out
    int32_t MBType = 0;       // ovkOS_GetMBType
    int32_t UploadId = 0;     // ovkUpload_Id
};

// Exported by the test program; the fakes find them at run time.
extern "C" {
// The setup of the copy with that file name (a copy the test did not set up answers kind 0).
const FakePluginSetup* fakePluginSetup(const char* fileName);
// What happened to the copy: "get" (a record handed out), "free" (its own record handed back),
// "free-foreign" (another record handed back), "unload" (the library left memory).
void fakePluginEvent(const char* fileName, const char* event);
}
