#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace platform;

TEST(DynamicLibrary, ProgramDirectoryIsWhereTheExecutableLies)
{
    EXPECT_EQ(std::filesystem::canonical(programDirectory()), std::filesystem::canonical(ZELK_TEST_BIN_DIR));
}

TEST(DynamicLibrary, FindsALibraryWhateverTheLetterCase)
{
    const std::string dir = programDirectory();
    const std::string expected = dir + "/ZelkTestLibrary.so";
    EXPECT_EQ(findLibrary(dir, "zelktestlibrary.DLL"), expected);
    EXPECT_EQ(findLibrary(dir, "ZELKTESTLIBRARY.so"), expected);
    EXPECT_EQ(findLibrary(dir, "ZelkTestLibrary"), expected);
    EXPECT_EQ(findLibrary(dir, "NoSuchLibrary.dll"), "");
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
    ASSERT_TRUE(library.load(findLibrary(programDirectory(), "ZELKTESTLIBRARY.DLL"), &error)) << error;
    auto answer = library.function<int (*)()>("zelkTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("zelkNoSuchFunction"), nullptr);

    DynamicLibrary moved = std::move(library);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(moved.isLoaded());
    EXPECT_NE(moved.symbol("zelkTestAnswer"), nullptr);
    moved.unload();
    EXPECT_FALSE(moved.isLoaded());
    EXPECT_EQ(moved.symbol("zelkTestAnswer"), nullptr);
}

TEST(DynamicLibrary, LoadFailureSaysWhy)
{
    DynamicLibrary library;
    std::string error;
    EXPECT_FALSE(library.load(programDirectory() + "/NoSuchLibrary.so", &error));
    EXPECT_NE(error.find("NoSuchLibrary.so"), std::string::npos) << error;
    EXPECT_FALSE(library.isLoaded());
}
