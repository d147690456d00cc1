#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramIniPath.h"
#include "TessaroApp.h"
#include "kernel/WinKernel.h"
#include "support/TempDir.h"

namespace {

// Runs body with dir as the current directory, then returns to the one before.
template <typename Body>
void InDirectory(const std::string& dir, Body body)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(before);
}

TEST(ProgramIniPath, LiesBesideTheExecutable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/cam/tessaro", "/opt/cam/Tessaro.ini"},
        {"/tessaro", "/Tessaro.ini"},
        {"/a b/c/tessaro.bin", "/a b/c/Tessaro.ini"},
    };
    for (const auto& [exe, ini] : cases) {
        BuildProgramIniPath(exe);
        EXPECT_STREQ(ProgramIniPath, ini) << exe;
    }
}

// A settings path cut to 260 bytes would name another file: the current directory stands
// in, and when it does not fit either there is no settings file at all.
TEST(ProgramIniPath, TooLongFallsBackToTheCurrentDirectoryOrToNone)
{
    TempDir dir;
    const std::string longExe = "/" + std::string(250, 'x') + "/tessaro";
    InDirectory(dir.path(), [&] {
        BuildProgramIniPath(longExe.c_str());
        EXPECT_EQ(std::string(ProgramIniPath), dir.path() + "/Tessaro.ini");
    });

    std::string deep = dir.path();
    while (deep.size() < MAX_PATH)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    InDirectory(deep, [&] {
        BuildProgramIniPath(longExe.c_str());
        EXPECT_STREQ(ProgramIniPath, "");
    });
}

}  // namespace
