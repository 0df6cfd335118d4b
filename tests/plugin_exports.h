#pragma once
// Helpers for tests that load built plug-ins: where they are, loading them and what they export.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"

// Plug-ins are built beside the test programs, as the host finds them beside itself.
inline std::string pluginPath(const std::string& name)
{
    return platform::programDirectory() + "/" + name + ".so";
}

// Loads a built plug-in as the host does; one that does not load fails the test.
inline void loadPlugin(platform::DynamicLibrary& library, const std::string& name)
{
    std::string error;
    const std::string path = pluginPath(name);
    if (!library.load(path, &error))
        ADD_FAILURE() << path << ": " << error;
}

// The lines a command prints.
inline std::vector<std::string> commandLines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr)
        lines.emplace_back(line);
    pclose(pipe);
    return lines;
}

// The names a plug-in exports (defined dynamic symbols, as "nm -D --defined-only" lists
// them), without the section markers the linker adds to every library with data and the
// markers the address sanitizer adds beside exported data.
inline std::set<std::string> exportedSymbols(const std::string& name)
{
    const std::set<std::string> linkerMarkers = {"__bss_start", "_edata", "_end"};
    std::set<std::string> names;
    for (const std::string& line : commandLines("nm -D --defined-only '" + pluginPath(name) + "'")) {
        std::istringstream fields(line);
        std::string address, kind, symbol;
        if (fields >> address >> kind >> symbol && !linkerMarkers.contains(symbol)
            && !symbol.starts_with("__odr_asan"))
            names.insert(symbol);
    }
    return names;
}

// The shared libraries a plug-in needs (its NEEDED entries).
inline std::vector<std::string> neededLibraries(const std::string& name)
{
    std::vector<std::string> needed;
    for (const std::string& line : commandLines("objdump -p '" + pluginPath(name) + "'")) {
        std::istringstream fields(line);
        std::string tag, library;
        if (fields >> tag >> library && tag == "NEEDED")
            needed.push_back(library);
    }
    return needed;
}
