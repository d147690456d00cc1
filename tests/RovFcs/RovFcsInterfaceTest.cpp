// The flat interface: NULL objects, the global object's life, and the parameter file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FcsTestImage.h"

namespace fs = std::filesystem;
using fcstest::sameBits;
using fcstest::TestImage;

namespace {

// Each entry point is called with a null object. Those that return a code give
// ROV_ERR_NULL_POINTER. The void ones, RovFcsObjDestroy included, must simply return: `value`
// still holding 7.0 after RovFcsObjGetResult shows nothing was written through it.
TEST(RovFcsObj, NullObjectsAndPlaces) {
    EXPECT_EQ(RovFcsObjCreate(nullptr), ROV_ERR_NULL_POINTER);
    RovFcsObjDestroy(nullptr);
    const RECT area = {0, 0, 1, 1};
    double value = 7.0;
    EXPECT_EQ(RovFcsObjSetImage(nullptr, nullptr), ROV_ERR_NULL_POINTER);
    EXPECT_EQ(RovFcsObjCalcMtf(nullptr, &value), ROV_ERR_NULL_POINTER);
    EXPECT_EQ(RovFcsObjCalcDfs(nullptr, &value), ROV_ERR_NULL_POINTER);
    RovFcsObjSetMtfBlackArea(nullptr, &area);
    RovFcsObjSetMtfWhiteArea(nullptr, &area);
    RovFcsObjSetMtfSearchArea(nullptr, &area);
    RovFcsObjSetDfsSearchArea(nullptr, &area);
    RovFcsObjSetDfsNormalizeValue(nullptr, 1);
    RovFcsObjSetMode(nullptr, ROV_FCS_MODE_DFS);
    RovFcsObjGetResult(nullptr, &value);
    EXPECT_EQ(value, 7.0);
}

// The 3 x 2 image is all zeros apart from grey 200 at (0, 0) and grey 30 at (1, 1), so row 1 reads
// 0, 30, 0. The test checks that each wrapper passes its call on to the object it created.
TEST(RovFcsObj, ForwardsToItsObject) {
    CFcsCore* object = nullptr;
    ASSERT_EQ(RovFcsObjCreate(&object), ROV_OK);
    ASSERT_NE(object, nullptr);
    TestImage image(3, 2, 8);
    image.fill(0);
    image.setGrey(1, 1, 30);
    image.setGrey(0, 0, 200);
    // The object exists here, so a null image is refused with ROV_ERR_NO_IMAGE rather than the
    // null-pointer code.
    EXPECT_EQ(RovFcsObjSetImage(object, nullptr), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(RovFcsObjSetImage(object, image.handle()), ROV_OK);
    const RECT row1 = {0, 1, 2, 2}, black = {0, 1, 0, 2}, white = {0, 0, 0, 1};
    RovFcsObjSetDfsSearchArea(object, &row1);
    RovFcsObjSetDfsNormalizeValue(object, 2);
    RovFcsObjSetMode(object, ROV_FCS_MODE_DFS);
    double value = 0.0;
    EXPECT_EQ(RovFcsObjCalcDfs(object, &value), ROV_OK);
    // The expectation is written as 60 / 2 / 100, with 2 the normalize value set above. sameBits
    // compares it bit for bit, so any change in the order of the division shows up.
    EXPECT_TRUE(sameBits(60.0 / 2.0 / 100.0, value));

    // The black area starts at the grey-0 pixel of row 1 and the white area at the grey-200 pixel
    // of row 0.
    RovFcsObjSetMtfBlackArea(object, &black);
    RovFcsObjSetMtfWhiteArea(object, &white);
    RovFcsObjSetMtfSearchArea(object, &row1);  // 0, 30, 0: mean 10, contrast 30
    EXPECT_EQ(RovFcsObjCalcMtf(object, &value), ROV_OK);
    // Contrast 30 of the search row, taken over the span of 200 between the white and black
    // levels.
    EXPECT_TRUE(sameBits(30.0 / 200.0, value));
    double last = 0.0;
    RovFcsObjGetResult(object, &last);
    // GetResult gives the most recent calculation, here the MTF one, not the DFS value computed
    // before it.
    EXPECT_TRUE(sameBits(value, last));
    RovFcsObjDestroy(object);
}

// Runs each test in a fresh temporary directory and restores the current directory after.
class RovFcsParameterFile : public ::testing::Test {
protected:
    // The folder name joins gtest's random seed and the test's name, so tests and runs don't share
    // one. A leftover from an earlier run is removed first, and "other" is made for the test that
    // changes directory.
    void SetUp() override {
        m_previous = fs::current_path();
        m_root = fs::temp_directory_path() /
                 ("rovfcs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "other");
        // The parameter file is read from the current directory at initialisation, so each test
        // starts inside its fresh root.
        fs::current_path(m_root);
    }
    void TearDown() override {
        // Terminate comes first so that the global object writes its file while the root still
        // exists, and no object is carried into the next test.
        RovFcsTerminate();
        fs::current_path(m_previous);
        fs::remove_all(m_root);
    }

    fs::path iniFile() const { return m_root / "RovFcs.ini"; }

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // RovFcsInitialize reads it.
    void writeFile(const std::string& text) const { std::ofstream(iniFile()) << text; }

    // Reads one key of the FOCUS_PARAMETER section. "(missing)" comes back when the key or the
    // file is absent, so that case reads plainly in a failed assertion.
    static std::string stored(const fs::path& file, const char* key) {
        char buffer[100];
        GetPrivateProfileStringA("FOCUS_PARAMETER", key, "(missing)", buffer, sizeof buffer,
                                 file.c_str());
        return buffer;
    }

    fs::path m_previous;
    fs::path m_root;
};

// Without RovFcsInitialize there is no global object. Calls with a code give ROV_ERR_NULL_POINTER,
// the others leave `value` at 5.0, and Terminate writes no file.
TEST_F(RovFcsParameterFile, GlobalFunctionsBeforeInitialiseAndTerminateWithoutIt) {
    TestImage image(4, 4, 24);
    const RECT area = {0, 0, 1, 1};
    double value = 5.0;
    EXPECT_EQ(RovFcsSetImage(image.handle()), ROV_ERR_NULL_POINTER);
    EXPECT_EQ(RovFcsCalcMtf(&value), ROV_ERR_NULL_POINTER);
    EXPECT_EQ(RovFcsCalcDfs(&value), ROV_ERR_NULL_POINTER);
    RovFcsSetMtfBlackArea(&area);
    RovFcsSetMtfWhiteArea(&area);
    RovFcsSetMtfSearchArea(&area);
    RovFcsSetDfsSearchArea(&area);
    RovFcsSetDfsNormalizeValue(1);
    RovFcsSetMode(ROV_FCS_MODE_DFS);
    RovFcsGetResult(&value);
    EXPECT_EQ(value, 5.0);
    RovFcsTerminate();
    EXPECT_FALSE(fs::exists(iniFile()));
}

// With no file, initialisation uses defaults: result 0.0, every area "0 0 100 100" and normalize
// value 3000.
TEST_F(RovFcsParameterFile, MissingFileGivesDefaultsAndTerminateWritesAllKeysInOrder) {
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    double value = 5.0;
    RovFcsGetResult(&value);
    EXPECT_EQ(value, 0.0);
    RovFcsTerminate();

    std::stringstream text;
    text << std::ifstream(iniFile()).rdbuf();
    const std::string file = text.str();
    // Each key is searched for from where the previous one was found, so keys out of order, or
    // found before the section header, fail the loop.
    size_t position = file.find("[FOCUS_PARAMETER]");
    ASSERT_NE(position, std::string::npos) << file;
    for (const char* key :
         {"MTF_Area_Black", "MTF_Area_White", "MTF_Area_Search", "DFS_Area_Search"}) {
        const size_t next = file.find(std::string(key) + "=0 0 100 100", position);
        ASSERT_NE(next, std::string::npos) << key << " in order in\n" << file;
        position = next;
    }
    EXPECT_NE(file.find("DFS_NormalizeValue=3000", position), std::string::npos) << file;
    // Terminated: the global functions are inert again.
    EXPECT_EQ(RovFcsCalcDfs(&value), ROV_ERR_NULL_POINTER);
}

// Three numbers, "000" and "abc" are unreadable and fall back to defaults. "-5 0 10 20" is kept
// with its negative coordinate, and "1-2-3-4" reads as the four numbers 1, -2, -3, -4.
TEST_F(RovFcsParameterFile, StoredValuesAreReadAndUnreadableOnesDefault) {
    writeFile(
        "[FOCUS_PARAMETER]\n"
        "MTF_Area_Black=1 2 3\n"
        "MTF_Area_White=-5 0 10 20\n"
        "MTF_Area_Search=000\n"
        "DFS_Area_Search=1-2-3-4\n"
        "DFS_NormalizeValue=abc\n");
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    RovFcsTerminate();
    EXPECT_EQ(stored(iniFile(), "MTF_Area_Black"), "0 0 100 100");
    EXPECT_EQ(stored(iniFile(), "MTF_Area_White"), "-5 0 10 20");
    EXPECT_EQ(stored(iniFile(), "MTF_Area_Search"), "0 0 100 100");
    EXPECT_EQ(stored(iniFile(), "DFS_Area_Search"), "1 -2 -3 -4");
    EXPECT_EQ(stored(iniFile(), "DFS_NormalizeValue"), "3000");

    // A normalize value that parses as zero is replaced by 3000, just like one that is not a
    // number.
    writeFile("[FOCUS_PARAMETER]\nDFS_NormalizeValue=000\n");
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    RovFcsTerminate();
    EXPECT_EQ(stored(iniFile(), "DFS_NormalizeValue"), "3000");
}

// The file of the directory current at initialisation is written, even after a change; a
// run that evaluated only DFS writes back the MTF areas as read.
TEST_F(RovFcsParameterFile, TerminateWritesWhereInitialiseRead) {
    // The file has no DFS_Area_Search key; the DFS values come only from the calls below.
    writeFile(
        "[FOCUS_PARAMETER]\n"
        "MTF_Area_Black=1 1 2 2\n"
        "MTF_Area_White=3 3 4 4\n"
        "MTF_Area_Search=5 5 6 6\n"
        "DFS_NormalizeValue=77\n");
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    fs::current_path(m_root / "other");
    // The second call, made in "other", must not replace the object or the path it recorded in the
    // root.
    EXPECT_EQ(RovFcsInitialize(), ROV_OK);  // again, elsewhere: keeps the object and its path

    TestImage image(8, 8, 24);
    image.fill(0);
    const RECT area = {1, 2, 6, 7};
    ASSERT_EQ(RovFcsSetImage(image.handle()), ROV_OK);
    RovFcsSetMode(ROV_FCS_MODE_DFS);
    RovFcsSetDfsSearchArea(&area);
    RovFcsSetDfsNormalizeValue(1500);
    double value = -1.0;
    ASSERT_EQ(RovFcsCalcDfs(&value), ROV_OK);
    // An all-black image gives DFS 0.0.
    EXPECT_EQ(value, 0.0);
    RovFcsTerminate();

    // Terminate writes to the root, where initialisation first read, and nothing is written in the
    // current directory.
    EXPECT_FALSE(fs::exists(m_root / "other" / "RovFcs.ini"));
    EXPECT_EQ(stored(iniFile(), "MTF_Area_Black"), "1 1 2 2");
    EXPECT_EQ(stored(iniFile(), "MTF_Area_White"), "3 3 4 4");
    EXPECT_EQ(stored(iniFile(), "MTF_Area_Search"), "5 5 6 6");
    EXPECT_EQ(stored(iniFile(), "DFS_Area_Search"), "1 2 6 7");
    EXPECT_EQ(stored(iniFile(), "DFS_NormalizeValue"), "1500");
}

// Termination keeps how the parameter file's write went, for the application to tell: the
// file's path and the error of a write that failed (its folder gone), or success.
TEST_F(RovFcsParameterFile, TerminateKeepsHowTheWriteWent) {
    // Receives the path that RovFcsGetSaveError reports after each Terminate.
    char path[MAX_PATH] = "";
    // The first pass deletes the folder so the write fails. The second recreates "work" and the
    // write succeeds.
    for (bool folderGone : {true, false}) {
        fs::create_directories(m_root / "work");
        fs::current_path(m_root / "work");
        ASSERT_EQ(RovFcsInitialize(), ROV_OK);
        // Leaving "work" means the write can only reach it through the path kept at
        // initialisation.
        fs::current_path(m_root);
        if (folderGone)
            fs::remove_all(m_root / "work");
        RovFcsTerminate();
        EXPECT_EQ(RovFcsGetSaveError(path, sizeof path),
                  folderGone ? DWORD(ERROR_PATH_NOT_FOUND) : DWORD(ERROR_SUCCESS));
        EXPECT_EQ(std::string(path), (m_root / "work" / "RovFcs.ini").string());
        EXPECT_EQ(fs::exists(m_root / "work" / "RovFcs.ini"), !folderGone);
    }
}

}  // namespace
