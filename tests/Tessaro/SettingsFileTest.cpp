/*
 * Checks how CImgAcqCtrl reads and writes the settings file named by ProgramIniPath. Keys sit in
 * [SYSTEM], [MTF] and [DFS], and areas are written as x y width height. Each key falls back to its
 * own default when it is missing or unreadable, and a failed write is reported through
 * m_dwSaveError rather than through the return value. SetDefaultAreas scales the 640 x 480 layout
 * of the three areas to a frame size and leaves the other adjust values alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "ProgramIniPath.h"
#include "support/TempDir.h"

// Found by argument lookup: AREA lives in the global namespace.
inline bool operator==(const AREA& a, const AREA& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Prints an AREA in failure messages in the same form the test cases use.
inline std::ostream& operator<<(std::ostream& os, const AREA& a) {
    return os << "{" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << "}";
}

namespace {

// Drops a trailing carriage return and every empty line, so neither line endings nor blank lines
// between sections affect the comparison.
std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::strcpy(ProgramIniPath, dir.file("Tessaro.ini").c_str());
        // Values that no default equals, so a key that is not read shows.
        ADJUST_VALUES junk{};
        junk.Area = junk.WhiteArea = junk.BlackArea = {-7, -7, -7, -7};
        junk.AreaColor = junk.WhiteAreaColor = junk.BlackAreaColor = 7;
        junk.AdjustMode = junk.AreaDisp = junk.Normalize = -7;
        AdjustSettings.Set(junk);
        ctrl.m_nDeviceNo = ctrl.m_nXsize = ctrl.m_nYsize = -7;
    }

    // Area and Xsize are checked by each caller, since one test reads Xsize from the file.
    void ExpectDefaultsExceptAreaAndXsize() {
        const ADJUST_VALUES v = AdjustSettings.Get();
        EXPECT_EQ(ctrl.m_nDeviceNo, 1);
        EXPECT_EQ(ctrl.m_nYsize, 480);
        EXPECT_EQ(v.AreaColor, 65280u);
        EXPECT_EQ(v.AdjustMode, 0);
        EXPECT_EQ(v.AreaDisp, 1);
        EXPECT_EQ(v.WhiteArea, (AREA{70, 340, 100, 100}));
        EXPECT_EQ(v.WhiteAreaColor, 14474460u);
        EXPECT_EQ(v.BlackArea, (AREA{470, 340, 100, 100}));
        EXPECT_EQ(v.BlackAreaColor, 1973790u);
        EXPECT_EQ(v.Normalize, 5000);
    }

    TempDir dir;
    CImgAcqCtrl ctrl;
};

// LoadSettings returns 1 even when there is no file.
TEST_F(SettingsFile, NoFileGivesEveryDefault) {
    EXPECT_EQ(ctrl.LoadSettings(), 1);
    ExpectDefaultsExceptAreaAndXsize();
    EXPECT_EQ(ctrl.m_nXsize, 640);
    EXPECT_EQ(AdjustSettings.Get().Area, (AREA{220, 140, 200, 200}));
    EXPECT_FALSE(std::filesystem::exists(ProgramIniPath)) << "loading never writes";
}

// Without a settings path that fits, nothing is read from or written to a cut name.
TEST_F(SettingsFile, NoPathKeepsDefaultsAndWritesNothing) {
    // With an empty path, loading falls back to the defaults, saving still returns 1, and the
    // directory stays empty.
    ProgramIniPath[0] = '\0';
    EXPECT_EQ(ctrl.LoadSettings(), 1);
    ExpectDefaultsExceptAreaAndXsize();
    EXPECT_EQ(ctrl.m_nXsize, 640);
    EXPECT_EQ(ctrl.SaveSettings(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Only Xsize is present. Area stays at the 640 x 480 default even though the width read is 800, so
// loading does not rescale a missing area.
TEST_F(SettingsFile, PartialFileKeepsWhatItHolds) {
    writeTextFile(ProgramIniPath, "[SYSTEM]\nXsize=800\n");
    EXPECT_EQ(ctrl.LoadSettings(), 1);
    EXPECT_EQ(ctrl.m_nXsize, 800);
    ExpectDefaultsExceptAreaAndXsize();
    EXPECT_EQ(AdjustSettings.Get().Area, (AREA{220, 140, 200, 200}));
}

// Each malformed key falls back on its own: three numbers or x leave an area at its default, and
// abc leaves Normalize at 5000. Meanwhile -1 is read as 0xFFFFFFFF, and DeviceNo 3 and AdjustMode
// 7 pass unchecked.
TEST_F(SettingsFile, BadValuesTakeTheirOwnDefaultOnly) {
    writeTextFile(
        ProgramIniPath,
        "[SYSTEM]\nDeviceNo=3\nXsize=1280\nYsize=720\nArea=1 2 3\nAreaColor=000\nAdjustMode=7\n"
        "AreaDisp=0\n[MTF]\nWhiteArea=5 6 7 8\nWhiteAreaColor=-1\nBlackArea=x\nBlackAreaColor=12\n"
        "[DFS]\nNormalize=abc\n");
    EXPECT_EQ(ctrl.LoadSettings(), 1);
    const ADJUST_VALUES v = AdjustSettings.Get();
    EXPECT_EQ(ctrl.m_nDeviceNo, 3);
    EXPECT_EQ(ctrl.m_nXsize, 1280);
    EXPECT_EQ(ctrl.m_nYsize, 720);
    EXPECT_EQ(v.Area, (AREA{220, 140, 200, 200})) << "three numbers are no area";
    EXPECT_EQ(v.AreaColor, 65280u) << "\"000\" marks the default";
    EXPECT_EQ(v.AdjustMode, 7) << "no range is imposed";
    EXPECT_EQ(v.AreaDisp, 0);
    EXPECT_EQ(v.WhiteArea, (AREA{5, 6, 7, 8}));
    EXPECT_EQ(v.WhiteAreaColor, 0xFFFFFFFFu);
    EXPECT_EQ(v.BlackArea, (AREA{470, 340, 100, 100}));
    EXPECT_EQ(v.BlackAreaColor, 12u);
    EXPECT_EQ(v.Normalize, 5000);
}

// The areas from SetDefaultAreas(1280, 720) are written as origin and size. A colour of 0xFFFFFFFF
// is written as the signed -1, which loading turns back into the same bits, and memcmp then
// compares the whole ADJUST_VALUES after a reload.
TEST_F(SettingsFile, SaveWritesSectionsKeysAndAreasAsSizes) {
    ctrl.m_nDeviceNo = 2;
    ctrl.m_nXsize = 1280;
    ctrl.m_nYsize = 720;
    AdjustSettings.Set(DefaultAdjustValues());
    SetDefaultAreas(1280, 720);
    AdjustSettings.Update([](ADJUST_VALUES& v) { v.WhiteAreaColor = 0xFFFFFFFF; });
    EXPECT_EQ(ctrl.SaveSettings(), 1);
    const std::vector<std::string> expected = {"[SYSTEM]",
                                               "DeviceNo=2",
                                               "Xsize=1280",
                                               "Ysize=720",
                                               "Area=440 210 400 300",
                                               "AreaColor=65280",
                                               "AdjustMode=0",
                                               "AreaDisp=1",
                                               "[MTF]",
                                               "WhiteArea=140 510 200 150",
                                               "WhiteAreaColor=-1",
                                               "BlackArea=940 510 200 150",
                                               "BlackAreaColor=1973790",
                                               "[DFS]",
                                               "Normalize=5000"};
    EXPECT_EQ(NonEmptyLines(readTextFile(ProgramIniPath)), expected);

    // And it reads back unchanged.
    const ADJUST_VALUES saved = AdjustSettings.Get();
    // SetUp refills every value with junk, so the reload must supply each one.
    SetUp();
    std::strcpy(ProgramIniPath, dir.file("Tessaro.ini").c_str());
    ctrl.LoadSettings();
    const ADJUST_VALUES loaded = AdjustSettings.Get();
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof saved), 0);
    EXPECT_EQ(ctrl.m_nXsize, 1280);
}

// A save that cannot be written still returns 1 but keeps the first write's error for the
// application to tell; the next save that works clears it.
TEST_F(SettingsFile, SaveKeepsTheErrorOfAWriteThatFailed) {
    // A folder that does not exist gives ERROR_PATH_NOT_FOUND. After a good save the error is
    // ERROR_SUCCESS and the file holds all 15 non-empty lines.
    std::strcpy(ProgramIniPath, dir.file("gone/Tessaro.ini").c_str());
    AdjustSettings.Set(DefaultAdjustValues());
    EXPECT_EQ(ctrl.SaveSettings(), 1);
    EXPECT_EQ(ctrl.m_dwSaveError, DWORD(ERROR_PATH_NOT_FOUND));
    std::strcpy(ProgramIniPath, dir.file("Tessaro.ini").c_str());
    EXPECT_EQ(ctrl.SaveSettings(), 1);
    EXPECT_EQ(ctrl.m_dwSaveError, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(NonEmptyLines(readTextFile(ProgramIniPath)).size(), 15u);
}

struct LayoutCase {
    int width, height;
    AREA area, white, black;
};

// Each x and width is scaled by width / 640, and each y and height by height / 480, rounded to
// nearest. For 1000 x 750, 220 x 1000 / 640 = 343.75 gives 344, and 200 x 750 / 480 = 312.5 gives
// 313. A 0 x 0 frame gives all zeros.
TEST(SetDefaultAreas, ScalesTheReferenceLayout) {
    const LayoutCase cases[] = {
        {640, 480, {220, 140, 200, 200}, {70, 340, 100, 100}, {470, 340, 100, 100}},
        {320, 240, {110, 70, 100, 100}, {35, 170, 50, 50}, {235, 170, 50, 50}},
        {800, 600, {275, 175, 250, 250}, {88, 425, 125, 125}, {588, 425, 125, 125}},
        {1000, 750, {344, 219, 313, 313}, {109, 531, 156, 156}, {734, 531, 156, 156}},
        {1280, 720, {440, 210, 400, 300}, {140, 510, 200, 150}, {940, 510, 200, 150}},
        {1920, 1080, {660, 315, 600, 450}, {210, 765, 300, 225}, {1410, 765, 300, 225}},
        // 184 / 640.0 * 200.0 falls just below 57.5; width * 200 / 640 would give 58.
        {184, 138, {64, 41, 57, 57}, {20, 98, 29, 29}, {135, 98, 29, 29}},
        {368, 276, {127, 81, 115, 115}, {40, 195, 57, 57}, {270, 195, 57, 57}},
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // Non-default values in the other fields show that only the three areas change.
    ADJUST_VALUES before = DefaultAdjustValues();
    before.AreaColor = 1;
    before.AdjustMode = ADJUST_MODE_MTF;
    before.AreaDisp = 0;
    before.Normalize = 42;
    for (const LayoutCase& c : cases) {
        AdjustSettings.Set(before);
        SetDefaultAreas(c.width, c.height);
        const ADJUST_VALUES v = AdjustSettings.Get();
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(v.Area, c.area);
        EXPECT_EQ(v.WhiteArea, c.white);
        EXPECT_EQ(v.BlackArea, c.black);
        EXPECT_EQ(v.AreaColor, 1u);
        EXPECT_EQ(v.AdjustMode, ADJUST_MODE_MTF);
        EXPECT_EQ(v.AreaDisp, 0);
        EXPECT_EQ(v.Normalize, 42);
    }
}

}  // namespace
