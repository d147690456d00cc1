/*
 * Exercises the profile functions. GetPrivateProfileStringA is checked for values, defaults and
 * NUL-separated lists of section or key names. WritePrivateProfileStringA is checked as it adds,
 * replaces and deletes entries while keeping every other byte, line ending and byte-order mark.
 * Every read goes through the get helper, which pre-fills its buffer so that a missing terminator
 * is caught. Failure tests check that a refused write leaves the file as it was, leaves no extra
 * files and sets the platform's error code; the cause test runs as root in forked processes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/WinKernel.h"
#include "support/TempDir.h"

namespace {

// Returns exactly the n bytes the call reports; size is passed apart from the 256-byte buffer so a
// test can ask for a smaller limit, and it must stay at or below 256.
std::string get(const std::string& file, const char* section, const char* key,
                const char* def = "dflt", DWORD size = 100) {
    char buf[256];
    // Filling with 'x' rather than zeros makes the check below fail when no terminator is written
    // at buf[n].
    std::memset(buf, 'x', sizeof buf);
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file.c_str());
    // For name lists n counts each name's own NUL, and buf[n] is the extra NUL that ends the list.
    EXPECT_EQ(buf[n], '\0') << "always terminated";
    return std::string(buf, n);
}

// Gathers what the reads and the byte-for-byte write test rely on: CR LF endings, blanks around
// names and values, quoted values, an empty value, a section name padded with blanks, and a later
// section whose name differs only in case.
const char kSample[] =
    "; leading comment\r\n"
    "[System]\r\n"
    "  DeviceNo = 2  \r\n"
    "Name=\"  quoted  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ mtf ]\r\n"
    "WhiteArea=1 2 3 4\r\n"
    "[SYSTEM]\r\n"
    "DeviceNo=9\r\n";

}  // namespace

TEST(ProfileRead, PlatformRules) {
    TempDir dir;
    dir.write("a.ini", kSample);
    std::string f = dir.file("a.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"SYSTEM", "deviceno", "2"},       // names without regard to case; first section wins
        {"system", " DeviceNo ", "2"},     // blanks around the key name
        {"System", "Name", "  quoted  "},  // quotes removed, inner blanks kept
        {"System", "Single", "x"},
        {"System", "Mixed", "\"x'"},  // quotes that do not match stay
        {"System", "Empty", ""},
        {"MTF", "WhiteArea", "1 2 3 4"},  // blanks around the section name
        {"System", "Missing", "dflt"},
        {"Nothing", "DeviceNo", "dflt"},
        {"System", "; leading comment", "dflt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get(f, c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    // A file that does not exist yields the default, as a missing key does.
    EXPECT_EQ(get(dir.file("none.ini"), "System", "DeviceNo", "000"), "000");
    // Blanks around the default are trimmed like those around a stored value.
    EXPECT_EQ(get(f, "System", "Missing", "  pad  "), "pad") << "default trimmed";
}

TEST(ProfileRead, ResultIsCutToTheBuffer) {
    TempDir dir;
    dir.write("a.ini", "[s]\nk=" + std::string(150, '7') + "\n");
    // The value holds 150 sevens but size is 100, so 99 fit before the terminator; with size 1
    // only the terminator fits and the result is empty.
    EXPECT_EQ(get(dir.file("a.ini"), "s", "k", "", 100), std::string(99, '7'));
    EXPECT_EQ(get(dir.file("a.ini"), "s", "k", "", 1), "");
}

TEST(ProfileRead, NullNamesListSectionsAndKeys) {
    TempDir dir;
    dir.write("a.ini", "[A]\nx=1\ny=2\n[B]\n");
    char buf[64];
    // With a null key the buffer holds each key of section a with its NUL, plus one more NUL; n =
    // 4 leaves that last NUL out, so n + 1 bytes are compared with the 5-byte literal "x\0y\0\0".
    DWORD n =
        GetPrivateProfileStringA("a", nullptr, "", buf, sizeof buf, dir.file("a.ini").c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("x\0y\0", 5));
    // With both names null, section names are listed instead, including the empty section B.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, dir.file("a.ini").c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("A\0B\0", 5));
}

// Line ends as the platform reads them (CR, LF and CR LF alike), a UTF-8 byte-order mark
// that is no part of the first section's name, and key lists that hold only lines with '='.
TEST(ProfileRead, LineEndsMarksAndLists) {
    struct Case {
        const char* what;
        std::string file;
        const char* section;
        const char* key;  // NULL: the list of the section's keys
        std::string expected;
    } cases[] = {
        {"CR only", "[s]\rk=v\rj=w\r", "s", "j", "w"},
        {"CR only, first key", "[s]\rk=v\rj=w", "s", "k", "v"},
        {"mixed ends", "[s]\r\nk=v\rj=w\n[t]\rx=1", "t", "x", "1"},
        {"CR CR LF is two ends", "[s]\r\r\nk=v\r\n", "s", "k", "v"},
        {"runs of blank lines",
         std::string(20, '\n') + "[s]\n\n \t\n\r\n\r\r" + std::string(9, '\n') + " k = v\n", "s",
         "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[SYSTEM]\nDeviceNo=2\n", "SYSTEM", "DeviceNo", "2"},
        {"list: CR only", "[s]\rk=1\rj=2\r[t]\rx=3\r", "s", nullptr, std::string("k\0j\0", 4)},
        {"list: lines without '='", "[s]\nk=1\nplain\n;note\nj=2\n", "s", nullptr,
         std::string("k\0j\0", 4)},
        {"list: NUL after the last line", std::string("[s]\nk=1\n\0", 9), "s", nullptr,
         std::string("k\0", 2)},
        {"list: no such section", "[s]\nk=1\n", "t", nullptr, ""},
    };
    // Each case gets its own TempDir, so one case's file cannot leak into the next.
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.ini", c.file);
        EXPECT_EQ(get(dir.file("a.ini"), c.section, c.key), c.expected) << c.what;
    }
    TempDir dir;
    // A mark followed directly by a header with CR-only endings: the first listed name must still
    // be exactly "A".
    dir.write("a.ini", "\xEF\xBB\xBF[A]\r[B]\r");
    EXPECT_EQ(get(dir.file("a.ini"), nullptr, nullptr), std::string("A\0B\0", 4));
}

// A write keeps the file's own line end and its byte-order mark, and a key added to a
// section whose last line is a stray NUL is listed after the keys there.
TEST(ProfileWrite, KeepsLineEndsAndMark) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        std::string after;
    } cases[] = {
        {"CR only, replace", "[s]\rk=1\rj=2\r", "s", "k", "[s]\rk=v\rj=2\r"},
        {"CR only, add key", "[s]\rk=1\r\r[t]\r", "s", "n", "[s]\rk=1\rn=v\r\r[t]\r"},
        {"CR only, add section", "[s]\rk=1", "t", "n", "[s]\rk=1\r[t]\rn=v\r"},
        {"blank lines stay before the next section", "[s]\nk=1\n" + std::string(17, '\n') + "[t]\n",
         "s", "n", "[s]\nk=1\nn=v\n" + std::string(17, '\n') + "[t]\n"},
        {"mark, replace", "\xEF\xBB\xBF[SYSTEM]\r\nDeviceNo=2\r\n", "SYSTEM", "DeviceNo",
         "\xEF\xBB\xBF[SYSTEM]\r\nDeviceNo=v\r\n"},
        {"mark, add key", "\xEF\xBB\xBF[SYSTEM]\nDeviceNo=2\n", "system", "Xsize",
         "\xEF\xBB\xBF[SYSTEM]\nDeviceNo=2\nXsize=v\n"},
        {"mark alone", "\xEF\xBB\xBF", "s", "k", "\xEF\xBB\xBF[s]\nk=v\n"},
    };
    // Each case writes "v" and compares the whole file, so any change outside the written line
    // fails it.
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("a.ini", c.before);
        ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, "v", dir.file("a.ini").c_str()))
            << c.what;
        EXPECT_EQ(dir.read("a.ini"), c.after) << c.what;
    }
    TempDir dir;
    // The file ends in a NUL byte after its last line; the new key must be listed after k and be
    // readable by name.
    dir.write("a.ini", std::string("[s]\nk=1\n\0", 9));
    ASSERT_TRUE(WritePrivateProfileStringA("s", "n", "2", dir.file("a.ini").c_str()));
    EXPECT_EQ(get(dir.file("a.ini"), "s", nullptr), std::string("k\0n\0", 4));
    EXPECT_EQ(get(dir.file("a.ini"), "s", "n"), "2");
}

TEST(ProfileWrite, NullArgumentsFailWithThePlatformsCodes) {
    TempDir dir;
    dir.write("a.ini", "[s]\nk=1\n");
    std::string f = dir.file("a.ini");
    // Clearing the error first ensures the code checked afterwards was set by this call.
    SetLastError(0);
    // A null section fails with ERROR_FILE_NOT_FOUND, whatever the key and value; only a null file
    // name gives ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", f.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, f.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // None of the refused calls touched the file.
    EXPECT_EQ(dir.read("a.ini"), "[s]\nk=1\n");
}

TEST(ProfileWrite, CreatesFileSectionAndKey) {
    TempDir dir;
    std::string f = dir.file("new.ini");
    // The file does not exist yet; the first write creates it with LF endings, later writes add
    // keys to their section and new sections at the end.
    ASSERT_TRUE(WritePrivateProfileStringA("SYSTEM", "DeviceNo", "1", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("SYSTEM", "Width", "640", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("MTF", "WhiteArea", "1 2 3 4", f.c_str()));
    EXPECT_EQ(dir.read("new.ini"), "[SYSTEM]\nDeviceNo=1\nWidth=640\n[MTF]\nWhiteArea=1 2 3 4\n");
    // Lookups in the written file ignore case.
    EXPECT_EQ(get(f, "mtf", "whitearea"), "1 2 3 4");
}

TEST(ProfileWrite, KeepsEveryOtherLineByteForByte) {
    TempDir dir;
    dir.write("a.ini", kSample);
    std::string f = dir.file("a.ini");
    // "system" and "DEVICENO" match the first [System] section, so the later [SYSTEM] keeps
    // DeviceNo=9.
    ASSERT_TRUE(WritePrivateProfileStringA("system", "DEVICENO", "5", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("System", "NewKey", "v", f.c_str()));
    // A section not in the file is appended at the end, with the file's CR LF ending.
    ASSERT_TRUE(WritePrivateProfileStringA("DFS", "Coefficient", "3", f.c_str()));
    EXPECT_EQ(dir.read("a.ini"),
              "; leading comment\r\n"
              "[System]\r\n"
              "DeviceNo=5\r\n"  // replaced in place, the stored key spelling kept
              "Name=\"  quoted  \"\r\n"
              "Single='x'\r\n"
              "Mixed=\"x'\r\n"
              "Empty=\r\n"
              "NewKey=v\r\n"  // at the end of its section, before the blank line
              "\r\n"
              "[ mtf ]\r\n"
              "WhiteArea=1 2 3 4\r\n"
              "[SYSTEM]\r\n"
              "DeviceNo=9\r\n"
              "[DFS]\r\n"
              "Coefficient=3\r\n");
}

TEST(ProfileWrite, AppendsAfterALastLineWithoutEnding) {
    TempDir dir;
    // The last line has no ending; the write adds one first, so j=2 is not joined onto k=1.
    dir.write("a.ini", "[s]\nk=1");
    ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "2", dir.file("a.ini").c_str()));
    EXPECT_EQ(dir.read("a.ini"), "[s]\nk=1\nj=2\n");
}

TEST(ProfileWrite, NullValueDeletesKeyAndNullKeyDeletesSection) {
    TempDir dir;
    dir.write("a.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
    std::string f = dir.file("a.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "x", nullptr, f.c_str()));
    // A null key with a null value removes section b, header and keys alike.
    ASSERT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, f.c_str()));
    EXPECT_EQ(dir.read("a.ini"), "[a]\ny=2\n");
}

TEST(ProfileWrite, FailureLeavesTheOldFileAndNoLitter) {
    TempDir dir;
    // A missing folder fails the write, and the folder is not created on the way.
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", dir.file("missing/a.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));

    // A line break in a value would add lines of its own: refused, file untouched.
    dir.write("a.ini", "[s]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "2\n[evil]", dir.file("a.ini").c_str()));
    EXPECT_EQ(dir.read("a.ini"), "[s]\nk=1\n");

    // Each write replaces the file; afterwards a.ini must be the only entry in the folder.
    for (int i = 0; i < 5; ++i) {
        WritePrivateProfileStringA("s", "k", std::to_string(i).c_str(), dir.file("a.ini").c_str());
    }
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "temporary files are renamed into place, never left behind";
}

// A write that fails says so with its cause; the read-only attribute tells a file made
// read-only by its mode from one the user may not write for another reason.
TEST(ProfileWrite, FailuresTellTheirCause) {
    // Mount namespaces, the immutable flag and switching user all need root; other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts, flags and another user need root";
    TempDir dir;
    // Mode 0755 lets the writer running as uid 65534 reach group.ini inside the folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string old = "[s]\nk=1\n";
    // Every mount and flag change happens in this forked child, which reports failed cases through
    // its exit status; the parent only reads that status.
    pid_t child = ::fork();
    if (child == 0) {
        // A mount namespace of the child's own: the read-only mount goes with it.
        const std::string ro = dir.file("ro");
        std::filesystem::create_directory(ro);
        writeTextFile(ro + "/a.ini", old);
        // Making / recursively private before the bind mount keeps the read-only mount inside the
        // child's namespace. Exit codes 100 and above mean the setup is impossible here.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(100);
        writeTextFile(dir.file("frozen.ini"), old);
        writeTextFile(dir.file("readonly.ini"), old);
        writeTextFile(dir.file("group.ini"), old);
        // The immutable flag refuses writes whatever the mode, so the attributes still read
        // FILE_ATTRIBUTE_NORMAL.
        int flags = FS_IMMUTABLE_FL, fd = ::open(dir.file("frozen.ini").c_str(), O_RDONLY);
        if (fd < 0 || ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            ::_exit(101);
        ::close(fd);
        ::chmod(dir.file("readonly.ini").c_str(), 0444);
        ::chmod(dir.file("group.ini").c_str(), 0664);
        // Each case gives the expected last error and the attributes to read afterwards;
        // INVALID_FILE_ATTRIBUTES marks the missing-folder case, where there is no file to
        // compare.
        struct Case {
            std::string file;
            bool asNobody;
            DWORD error, attributes;
        } cases[] = {
            {dir.file("gone/RovFcs.ini"), false, ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES},
            {ro + "/a.ini", false, ERROR_WRITE_PROTECT, FILE_ATTRIBUTE_NORMAL},
            {dir.file("frozen.ini"), false, ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_NORMAL},
            {dir.file("readonly.ini"), false, ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY},
            {dir.file("group.ini"), true, ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_NORMAL},
        };
        int failed = 0, number = 0;
        for (const Case& c : cases) {
            ++number;
            // Each writer runs in its own process, so dropping to uid 65534 for one case does not
            // affect the cases after it.
            pid_t writer = ::fork();
            if (writer == 0) {
                // Groups are dropped before setgid and setuid, because after setuid the process
                // can no longer change them.
                if (c.asNobody &&
                    (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(1);
                SetLastError(0);
                bool ok = WritePrivateProfileStringA("s", "k", "2", c.file.c_str());
                DWORD error = GetLastError();
                ::_exit(
                    !ok && error == c.error && GetFileAttributesA(c.file.c_str()) == c.attributes &&
                            (c.attributes == INVALID_FILE_ATTRIBUTES || readTextFile(c.file) == old)
                        ? 0
                        : 1);
            }
            int status = 0;
            // A failed case sets bit number 1 to 5; together they reach at most 62, which stays
            // below the 100 used for setup failures.
            if (::waitpid(writer, &status, 0) != writer || !WIFEXITED(status) ||
                WEXITSTATUS(status))
                failed |= 1 << number;
        }
        // Clearing the immutable flag lets the TempDir be deleted afterwards.
        flags = 0;
        fd = ::open(dir.file("frozen.ini").c_str(), O_RDONLY);
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Statuses of 100 and above come only from a setup that could not be made, so the test is
    // skipped rather than failed.
    if (WEXITSTATUS(status) >= 100)
        GTEST_SKIP() << "no read-only mount or immutable flag here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "bit 1: folder gone; 2: read-only mount; 3: immutable; 4: read-only by mode; 5: denied "
           "by the group";
}
