#pragma once
// Helpers for tests that load built plug-ins: where they are and what they export.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/dynamic_library.h"

// Plug-ins are built beside the test programs, as the host finds them beside itself.
inline std::string pluginPath(const std::string& name)
{
    return platform::programDirectory() + "/" + name + ".so";
}

// The names a plug-in exports (defined dynamic symbols, as "nm -D --defined-only" lists them).
inline std::set<std::string> exportedSymbols(const std::string& name)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + pluginPath(name) + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, symbol;
        if (fields >> address >> kind >> symbol)
            names.insert(symbol);
    }
    pclose(pipe);
    return names;
}
