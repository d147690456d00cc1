/*
 * Tests the Windows-style code page calls, covering UTF-16 to UTF-8 round trips under each
 * accepted code page id, and checks that failures return zero and set a last-error code.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/WinKernel.h"

TEST(CodePage, Utf16AndUtf8RoundTrip) {
    // The camera character lies outside the 16-bit range, so it takes a surrogate pair in UTF-16
    // and four bytes in UTF-8.
    const WCHAR wide[] = u"調整開始 camera \U0001F4F7";
    const std::string utf8 = "調整開始 camera \U0001F4F7";
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_UTF8}) {
        int needed = WideCharToMultiByte(cp, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        // Passing -1 as the length makes the call read up to the terminator and count it, so the
        // size is one more than the string's bytes.
        EXPECT_EQ(needed, static_cast<int>(utf8.size() + 1)) << "terminator counted with -1";
        char buf[64];
        ASSERT_EQ(WideCharToMultiByte(cp, 0, wide, -1, buf, sizeof buf, nullptr, nullptr), needed);
        EXPECT_EQ(std::string(buf), utf8);

        WCHAR back[64];
        int n = MultiByteToWideChar(cp, MB_PRECOMPOSED, buf, -1, back, 64);
        // The count also includes the terminator, so a surrogate pair counts as two units.
        EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(wide) + 1));
        EXPECT_EQ(std::u16string(back), std::u16string(wide));
    }
}

TEST(CodePage, FailuresReturnZero) {
    char small[4];
    // The seven bytes the string needs (six letters and the terminator) do not fit in four, so the
    // call returns zero instead of a truncated string.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abcdef", -1, small, sizeof small, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // 0xD800 is a high surrogate with no low surrogate after it, which has no UTF-8 form.
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    char buf[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, buf, sizeof buf, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"a", -1, buf, sizeof buf, nullptr, nullptr), 0)
        << "only the ANSI code page (UTF-8) is known";

    WCHAR wide[8];
    const char bad[] =
        "a\xff"
        "b";
    // Without flags, the invalid byte becomes U+FFFD, and 4 counts a, U+FFFD, b and the
    // terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bad, -1, wide, 8), 4);
    EXPECT_EQ(wide[1], 0xFFFD);
    // MB_ERR_INVALID_CHARS turns that same replacement into a failure.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bad, -1, wide, 8), 0);
}
