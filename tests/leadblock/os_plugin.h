#pragma once
// One leading-block plug-in loaded the way the host loads it, with every export bound.
#include <string>

#include "tests/leadblock/os_plugin_exports.h"
#include "tests/plugin_exports.h"

struct OsPluginLib : OsPluginExports {
    platform::DynamicLibrary library;

    explicit OsPluginLib(const std::string& name)
    {
        loadPlugin(library, name);
        bind(library);
    }
};
