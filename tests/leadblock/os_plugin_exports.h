/*
 * Holds one function pointer for each of the ten exports a leading-block plug-in must have, each
 * looked up by its exported name in a library that is already loaded. bind must run after loading
 * and before any call. bound() is true only when all ten lookups found something, so tests assert
 * it before calling any pointer.
 */
#pragma once
// Every export of a loaded leading-block plug-in, bound by name as the host binds them.
#include "leadblock/ovkos.h"
#include "platform/dynamic_library.h"

struct OsPluginExports {
    // Each pointer starts null, so bound() is false for any export that bind never filled.
    TOvkLibId libId = nullptr;
    TOvkOSGetParams getParams = nullptr;
    TOvkOSFreeParams freeParams = nullptr;
    TOvkOSGetMBType getMBType = nullptr;
    TOvkOSMakeConfigDump makeConfigDump = nullptr;
    TOvkOSFreeConfigDump freeConfigDump = nullptr;
    TOvkOSSetupExtParams setupExtParams = nullptr;
    TOvkOSExtDataToMBData extDataToMBData = nullptr;
    TOvkOSMBDataToExtData mbDataToExtData = nullptr;
    TOvkOSExtParamsToStr extParamsToStr = nullptr;

    // The caller keeps the library loaded; the pointers are only good while it stays loaded.
    void bind(const platform::DynamicLibrary& library)
    {
        libId = library.function<TOvkLibId>("ovkLibId");
        getParams = library.function<TOvkOSGetParams>("ovkOS_GetParams");
        freeParams = library.function<TOvkOSFreeParams>("ovkOS_FreeParams");
        getMBType = library.function<TOvkOSGetMBType>("ovkOS_GetMBType");
        makeConfigDump = library.function<TOvkOSMakeConfigDump>("ovkOS_MakeConfigDump");
        freeConfigDump = library.function<TOvkOSFreeConfigDump>("ovkOS_FreeConfigDump");
        setupExtParams = library.function<TOvkOSSetupExtParams>("ovkOS_SetupExtParams");
        extDataToMBData = library.function<TOvkOSExtDataToMBData>("ovkOS_ExtDataToMBData");
        mbDataToExtData = library.function<TOvkOSMBDataToExtData>("ovkOS_MBDataToExtData");
        extParamsToStr = library.function<TOvkOSExtParamsToStr>("ovkOS_ExtParamsToStr");
    }
    bool bound() const
    {
        return libId && getParams && freeParams && getMBType && makeConfigDump && freeConfigDump && setupExtParams
               && extDataToMBData && mbDataToExtData && extParamsToStr;
    }
};
