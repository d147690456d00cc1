#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramIniPath.h"
#include "TessaroApp.h"
#include "kernel/WinKernel.h"
#include "support/TempDir.h"
#include "testing/UserDrivers.h"

namespace {

// Runs body with dir as the current directory, then returns to the one before.
template <typename Body>
void InDirectory(const std::string& dir, Body body) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(before);
}

TEST(ProgramIniPath, LiesBesideTheExecutable) {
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
TEST(ProgramIniPath, TooLongFallsBackToTheCurrentDirectoryOrToNone) {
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

// The message boxes shown while hooked: how many, and the last one's text, caption and type.
struct ShownBoxes {
    int shown = 0;
    std::string text, caption;
    UINT type = 0;
    auto hook() {
        return [this](const char* t, const char* c, UINT ty) {
            ++shown;
            text = t;
            caption = c;
            type = ty;
            return IDOK;
        };
    }
};

// Cameras that exist but cannot be opened are named once, each with its cause, in one
// warning; without any, nothing is shown.
TEST(StartupMessages, UnavailableCamerasAreNamedWithTheirCause) {
    ShownBoxes boxes;
    auto& [shown, text, caption, type] = boxes;
    userHookNextMessageBox(boxes.hook());
    ShowUnavailableCameras({});
    EXPECT_EQ(shown, 0);

    ShowUnavailableCameras({{"HD Webcam (/dev/video0)", EACCES}, {"/dev/video2", EBUSY}});
    userHookNextMessageBox(nullptr);
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(caption, "Tessaro");
    EXPECT_EQ(type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(
        text,
        "Some cameras could not be opened:\n"
        "HD Webcam (/dev/video0): permission denied (this user needs access to the video devices: "
        "membership of the \"video\" group, then a new login)\n"
        "/dev/video2: camera busy: another program is using it");
}

// Settings files that could not be saved are named once, each with its cause, in one box;
// a file made read-only is left out, as keeping it was the user's choice.
TEST(ShutdownMessages, SaveFailuresAreNamedWithTheirCauseInOneBox) {
    TempDir dir;
    dir.write("frozen.ini", "[SYSTEM]\n");
    ::chmod(dir.file("frozen.ini").c_str(), 0444);
    dir.write("denied.ini", "[SYSTEM]\n");
    ShownBoxes boxes;
    auto& [shown, text, caption, type] = boxes;
    // Each box unhooks itself, so that a second box in one call is not recorded.
    auto hook = [&boxes](const char* t, const char* c, UINT ty) {
        userHookNextMessageBox(nullptr);
        return boxes.hook()(t, c, ty);
    };
    userHookNextMessageBox(hook);
    ShowSaveFailures({});
    ShowSaveFailures({{dir.file("frozen.ini"), ERROR_ACCESS_DENIED}});
    EXPECT_EQ(shown, 0);

    userHookNextMessageBox(hook);
    ShowSaveFailures({{dir.file("denied.ini"), ERROR_ACCESS_DENIED},
                      {dir.file("frozen.ini"), ERROR_ACCESS_DENIED},
                      {"/work/RovFcs.ini", ERROR_PATH_NOT_FOUND}});
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(caption, "Tessaro");
    EXPECT_EQ(type & 0xF0u, static_cast<UINT>(MB_ICONHAND));
    EXPECT_EQ(text, "Some settings could not be saved:\n" + dir.file("denied.ini") +
                        ": access is denied\n/work/RovFcs.ini: its folder no longer exists");

    userHookNextMessageBox(hook);
    ShowSaveFailures({{"/media/ro/Tessaro.ini", ERROR_WRITE_PROTECT},
                      {dir.file("frozen.ini"), ERROR_DISK_FULL}});
    ASSERT_EQ(shown, 2);
    EXPECT_EQ(text,
              "Some settings could not be saved:\n/media/ro/Tessaro.ini: the file system is "
              "read-only\n" +
                  dir.file("frozen.ini") + ": the disk is full");
    userHookNextMessageBox(nullptr);
}

}  // namespace
