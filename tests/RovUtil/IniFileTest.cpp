/*
 * Exercises CIniFile, which reads and writes keys of one section in one INI file, and the flat
 * RovUtilIni functions over a single shared instance. The fixture points a CIniFile at t.ini in a
 * temporary directory and at section SYSTEM, and store rewrites the file with one Key before each
 * case. The tests pin how integers and four-number records are parsed, what a failed read returns,
 * the 99-character read limit, and the exact text written. They also check that long section and
 * path names are cut to 259 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "IniFile.h"
#include "RovUtil/RovUtil.h"
#include "support/TempDir.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini.SetFile(dir.file("t.ini").c_str());
        ini.SetSection("SYSTEM");
    }
    void store(const std::string& value) { dir.write("t.ini", "[SYSTEM]\nKey=" + value + "\n"); }

    TempDir dir;
    CIniFile ini;
};

}  // namespace

// Leading blanks and a sign are accepted, and trailing text is ignored (12abc -> 12). Hex reads
// only its leading 0. Out-of-range values clamp to INT_MAX or INT_MIN. The text 000 counts as
// missing while 0, 00 and 0000 read as 0. On failure the default goes to the output and the result
// is 0.
TEST_F(IniFileTest, IntegerParseRules) {
    struct Case {
        const char* stored;
        int result;
        int value;
    } cases[] = {
        {"000", 0, -99},  // the default marker counts as missing
        {"0", 1, 0},
        {"00", 1, 0},
        {"0000", 1, 0},
        {"12abc", 1, 12},
        {"abc", 0, -99},
        {" -7", 1, -7},
        {"+5", 1, 5},
        {"0x1F", 1, 0},
        {"", 0, -99},
        {"-", 0, -99},
        {"99999999999", 1, 2147483647},
        {"-99999999999", 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        store(c.stored);
        int out = 12345;
        EXPECT_EQ(ini.GetInt("Key", &out, -99), c.result) << "'" << c.stored << "'";
        EXPECT_EQ(out, c.value) << "'" << c.stored << "'";
    }
    int out = 1;
    EXPECT_EQ(ini.GetInt("Missing", &out, 42), 0);
    EXPECT_EQ(out, 42);
}

// A record needs four integers separated by whitespace; extra numbers are ignored and commas stop
// the parse. A minus sign can itself separate numbers (1-2-3-4 -> 1, -2, -3, -4). On failure
// GetRect copies the default, while TryGetRect leaves its output as it was.
TEST_F(IniFileTest, RecordParseRules) {
    const RECT def{9, 9, 9, 9};
    struct Case {
        const char* stored;
        int result;
        RECT value;
    } cases[] = {
        {"1 2 3 4", 1, {1, 2, 3, 4}},
        {"1 2 3 4 5", 1, {1, 2, 3, 4}},
        {"1 2 3", 0, def},
        {"1,2,3,4", 0, def},
        {"1-2-3-4", 1, {1, -2, -3, -4}},
        {"000", 0, def},
        {"0 0 0 0", 1, {0, 0, 0, 0}},
        {"", 0, def},
    };
    for (const Case& c : cases) {
        store(c.stored);
        RECT out{7, 7, 7, 7};
        EXPECT_EQ(ini.GetRect("Key", &out, &def), c.result) << "'" << c.stored << "'";
        EXPECT_TRUE(out.left == c.value.left && out.top == c.value.top &&
                    out.right == c.value.right && out.bottom == c.value.bottom)
            << "'" << c.stored << "' gave " << out.left << " " << out.top << " " << out.right << " "
            << out.bottom;
        RECT untouched{7, 7, 7, 7};
        if (!c.result) {
            EXPECT_EQ(ini.TryGetRect("Key", &untouched), 0);
            EXPECT_EQ(untouched.left, 7) << "a failed read leaves the record alone";
        }
    }
}

TEST_F(IniFileTest, OnlyTheFirst99CharactersAreParsed) {
    // "1 2 3", blanks, then the fourth number as the 99th character, or the 100th.
    RECT out{};
    // The prefix "1 2 3" is 5 characters, so 93 blanks put the 4 at position 99, and 94 blanks
    // push it to position 100.
    store("1 2 3" + std::string(93, ' ') + "4");
    EXPECT_EQ(ini.TryGetRect("Key", &out), 1);
    EXPECT_EQ(out.bottom, 4);
    store("1 2 3" + std::string(94, ' ') + "4");
    EXPECT_EQ(ini.TryGetRect("Key", &out), 0) << "the value arrives cut to 99 characters";
}

// Writing creates the section header and adds keys in the order written, and a record is written
// as four numbers separated by single spaces. Writing to a path whose directory does not exist
// returns 0.
TEST_F(IniFileTest, WrittenValuesReadBackUnchanged) {
    ASSERT_EQ(ini.WriteInt("Int", -1), 1);
    RECT r{-5, 0, 10, 20};
    ASSERT_EQ(ini.WriteRect("Rect", &r), 1);
    EXPECT_EQ(dir.read("t.ini"), "[SYSTEM]\nInt=-1\nRect=-5 0 10 20\n");
    int out = 0;
    EXPECT_EQ(ini.GetInt("Int", &out, 0), 1);
    EXPECT_EQ(out, -1);
    RECT back{};
    EXPECT_EQ(ini.TryGetRect("Rect", &back), 1);
    EXPECT_EQ(back.left, -5);
    EXPECT_EQ(back.bottom, 20);

    CIniFile bad;
    bad.SetFile(dir.file("no/such/dir/t.ini").c_str());
    bad.SetSection("S");
    EXPECT_EQ(bad.WriteInt("k", 1), 0);
}

// Both the section name and the file path are cut to 259 characters.
TEST_F(IniFileTest, LongPathsAndSectionsAreCut) {
    std::string longName(400, 'a');
    ini.SetSection(longName.c_str());
    EXPECT_EQ(std::string(ini.section).size(), 259u);
    ini.SetFile(longName.c_str());
    EXPECT_EQ(std::string(ini.filePath).size(), 259u);
}

// The file and section are set once and used by every later flat call. A key written under MTF is
// not found after switching to SYSTEM, and is found again only once the section is set back.
TEST(RovUtilIni, FlatInterfaceUsesOneInstance) {
    TempDir dir;
    RovUtilIniSetFile(dir.file("Tessaro.ini").c_str());
    RovUtilIniSetSection("MTF");
    RECT area{10, 20, 30, 40};
    EXPECT_EQ(RovUtilIniWriteRect("WhiteArea", &area), 1);
    RovUtilIniSetSection("SYSTEM");
    EXPECT_EQ(RovUtilIniWriteInt("DeviceNo", 2), 1);
    int device = 0;
    EXPECT_EQ(RovUtilIniGetInt("DeviceNo", &device, 1), 1);
    EXPECT_EQ(device, 2);
    RECT out{}, def{0, 0, 1, 1};
    EXPECT_EQ(RovUtilIniGetRect("WhiteArea", &out, &def), 0) << "section SYSTEM has no such key";
    RovUtilIniSetSection("MTF");
    EXPECT_EQ(RovUtilIniGetRect("WhiteArea", &out, &def), 1);
    EXPECT_EQ(out.right, 30);
}
