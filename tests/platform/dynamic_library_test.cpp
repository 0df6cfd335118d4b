/*
 * Exercises the platform's dynamic-library wrapper against a test library built beside the tests.
 * It finds the library in a folder whatever letter case or extension the name is given in. It also
 * covers loading, symbol lookup, moving, unloading and failure messages. dlopen with RTLD_NOLOAD
 * serves as an independent probe of whether the library is still mapped after unload or
 * keepUntilExit.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

using namespace platform;

TEST(DynamicLibrary, ProgramDirectoryIsWhereTheExecutableLies)
{
    EXPECT_EQ(std::filesystem::canonical(programDirectory()), std::filesystem::canonical(ZELK_TEST_BIN_DIR));
}

TEST(DynamicLibrary, FindsALibraryWhateverTheLetterCase)
{
    const std::string dir = ZELK_TESTLIB_DIR;
    const std::string expected = dir + "/ZelkTestLibrary.so";
    // A ".DLL" ending, capitals, or no extension all resolve to the ".so" file actually on disk.
    EXPECT_EQ(findLibrary(dir, "zelktestlibrary.DLL"), expected);
    EXPECT_EQ(findLibrary(dir, "ZELKTESTLIBRARY.so"), expected);
    EXPECT_EQ(findLibrary(dir, "ZelkTestLibrary"), expected);
    EXPECT_EQ(findLibrary(dir, "NoSuchLibrary.dll"), "");
    // A missing folder gives an empty result rather than an error.
    EXPECT_EQ(findLibrary(dir + "/no-such-folder", "ZelkTestLibrary.so"), "");

    const auto all = listLibraries(dir);
    EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end());
    for (const auto& path : all)
        EXPECT_EQ(path.substr(path.size() - 3), ".so") << path;
}

TEST(DynamicLibrary, LoadsLooksUpAndUnloads)
{
    DynamicLibrary library;
    std::string error;
    ASSERT_TRUE(library.load(findLibrary(ZELK_TESTLIB_DIR, "ZELKTESTLIBRARY.DLL"), &error)) << error;
    // function<> returns the named symbol as the given pointer type.
    auto answer = library.function<int (*)()>("zelkTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("zelkNoSuchFunction"), nullptr);

    DynamicLibrary moved = std::move(library);
    // The moved-from object no longer counts as loaded, so only the moved-to object unloads the
    // library.
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(moved.isLoaded());
    EXPECT_NE(moved.symbol("zelkTestAnswer"), nullptr);
    moved.unload();
    EXPECT_FALSE(moved.isLoaded());
    // After unload, symbol lookup yields null instead of a stale address.
    EXPECT_EQ(moved.symbol("zelkTestAnswer"), nullptr);
}

TEST(DynamicLibrary, LoadFailureSaysWhy)
{
    DynamicLibrary library;
    std::string error;
    EXPECT_FALSE(library.load(programDirectory() + "/NoSuchLibrary.so", &error));
    // The error message names the path that failed.
    EXPECT_NE(error.find("NoSuchLibrary.so"), std::string::npos) << error;
    EXPECT_FALSE(library.isLoaded());
}

// Whether the library at the path is mapped in this process now.
static bool mapped(const std::string& path)
{
    // RTLD_NOLOAD never loads anything: it returns a handle only if the library is already mapped.
    // That handle adds a reference, so it is closed at once.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

// Runs last: the library stays mapped for the rest of the process.
TEST(DynamicLibrary, AKeptLibraryOutlivesItsUnload)
{
    const std::string path = findLibrary(ZELK_TESTLIB_DIR, "ZelkTestLibrary");
    DynamicLibrary library;
    ASSERT_TRUE(library.load(path));
    library.unload();
    // Unload dropped the last reference, so the library is gone from the process.
    EXPECT_FALSE(mapped(path));

    ASSERT_TRUE(library.load(path));
    library.keepUntilExit();
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(mapped(path));
}
