/*
 * Checks how device names become list entries and how CImgAcqCtrl::EnumDevices fills the global
 * DeviceList from the scripted device enumerator. Names are converted from UTF-16 to UTF-8 and cut
 * to at most 99 bytes without splitting a character, and a malformed name is not listed. The
 * enumeration tests share a fixture whose World and Classes stand in for the system device
 * enumerator; TearDown checks that every fake object was released and COM left uninitialised, then
 * clears DeviceList for the next test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "FakeMedia.h"

namespace {

using fake::Device;

struct NameCase {
    const char* what;
    std::u16string name;
    bool listed;
    std::string expected;
};

TEST(DeviceEntryName, IsCutAtACharacterBoundary) {
    // 40 katakana make 120 UTF-8 bytes; 33 of them fill 99 bytes and a 34th would need 102, so the
    // name stops after 33.
    const std::u16string kana(40, u'カ');  // three bytes each in UTF-8
    std::string kana33;
    for (int i = 0; i < 33; ++i)
        kana33 += "\xE3\x82\xAB";
    const NameCase cases[] = {
        {"ascii", u"USB Camera", true, "USB Camera"},
        {"exactly 99 bytes", std::u16string(99, u'a'), true, std::string(99, 'a')},
        {"100 bytes", std::u16string(100, u'a'), true, std::string(99, 'a')},
        {"japanese, cut after 33 characters", kana, true, kana33},
        {"two-byte character across the limit", std::u16string(98, u'a') + u"é", true,
         std::string(98, 'a')},
        {"surrogate pair across the limit", std::u16string(97, u'a') + u"\U0001F600", true,
         std::string(97, 'a')},
        {"lone surrogate", u"Cam\xD800", false, ""},
        {"empty", u"", true, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceEntry entry;
        // Filling the entry with 0x55 first makes a missing terminator or leftover bytes show up
        // in the string comparison.
        std::memset(&entry, 0x55, sizeof entry);
        const BOOL listed = DeviceEntrySetName(&entry, c.name.c_str());
        ASSERT_EQ(listed != FALSE, c.listed);
        if (listed) {
            EXPECT_EQ(std::string(entry.name), c.expected);
        }
    }
}

class EnumDevicesTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(world.live, 0);
        // S_OK here proves EnumDevices left COM uninitialised; the CoUninitialize balances this
        // check's own call.
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "COM uninitialised on every path";
        CoUninitialize();
        DeviceList.clear();
    }
    fake::World world;
    fake::Classes classes{world};
    CImgAcqCtrl ctrl;
};

TEST_F(EnumDevicesTest, ListsNamedDevicesInOrderAndCountsEveryDevice) {
    world.devices = {Device{true, u"First"}, Device{true, u"Second"}, Device{true, u"Third"}};
    EXPECT_EQ(ctrl.EnumDevices(), 3);
    ASSERT_EQ(DeviceList.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DeviceList[i].index, i);
    EXPECT_STREQ(DeviceList[2].name, "Third");

    EXPECT_EQ(ctrl.EnumDevices(), 3) << "a second call starts afresh";
    EXPECT_EQ(DeviceList.size(), 3u);
}

TEST_F(EnumDevicesTest, UnreadableNamesAreCountedButNotListed) {
    // Device 0 has no name, device 2 ends in a lone surrogate and device 3 cannot open its
    // storage, so only 1 and 4 are listed, each keeping its enumeration position as index.
    world.devices = {Device{false, u""}, Device{true, u"Named"}, Device{true, u"Bad\xDC00"},
                     Device{true, u"NoStorage", true}, Device{true, u"Last"}};
    EXPECT_EQ(ctrl.EnumDevices(), 5);
    ASSERT_EQ(DeviceList.size(), 2u);
    EXPECT_EQ(DeviceList[0].index, 1);
    EXPECT_STREQ(DeviceList[0].name, "Named");
    EXPECT_EQ(DeviceList[1].index, 4);
}

TEST_F(EnumDevicesTest, NothingListedWhenTheEnumerationCannotStart) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty category", [&] { world.devices.clear(); }},
        {"class enumerator refused", [&] { world.classEnumResult = E_FAIL; }},
        {"no device enumerator", [&] { classes.failDevEnum = classes.devEnums + 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stale entry shows the list is emptied even when enumeration stops early.
        DeviceList.push_back(DeviceEntry{7, "stale"});
        c.arrange();
        EXPECT_EQ(ctrl.EnumDevices(), 0);
        EXPECT_TRUE(DeviceList.empty());
    }
}

TEST_F(EnumDevicesTest, ComAlreadyInitialisedListsNothing) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    DeviceList.push_back(DeviceEntry{7, "stale"});
    EXPECT_EQ(ctrl.EnumDevices(), 0);
    EXPECT_TRUE(DeviceList.empty());
    // S_FALSE shows COM is still initialised from the test's own call; the two CoUninitialize
    // calls balance both CoInitialize calls.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "the caller's COM is left alone";
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
