/*
 * Checks the kernel layer's path, file and tick functions against platform behaviour on a POSIX
 * host. It covers full-path resolution against the current directory, the running executable's
 * name, splitting a path into its parts, handle-based file create, write, move and delete, and a
 * tick count that advances. Tests that need another current directory change it through a scoped
 * helper that restores the previous one. File tests work only inside a TempDir.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel/WinKernel.h"
#include "support/TempDir.h"

namespace {

// Runs a test body in another current directory and restores the old one.
class CurrentDirectory {
public:
    // The previous working directory is saved before the change; if getcwd fails, for example
    // because the path is longer than the buffer, the destructor falls back to the root directory.
    explicit CurrentDirectory(const std::string& path) {
        char buf[4096];
        m_old = ::getcwd(buf, sizeof buf) ? buf : "/";
        // A failed change is recorded as a test failure but does not stop the test body.
        EXPECT_TRUE(SetCurrentDirectoryA(path.c_str()));
    }
    // Restoring here keeps later tests from running inside a folder that is about to be removed.
    ~CurrentDirectory() { SetCurrentDirectoryA(m_old.c_str()); }

private:
    std::string m_old;
};

}  // namespace

TEST(Paths, FullPathNameResolvesAgainstTheCurrentDirectory) {
    TempDir dir;
    // Declared after dir so it is destroyed first: the old directory is restored before the
    // TempDir is deleted.
    CurrentDirectory cd(dir.path());
    char real[4096];
    // Expected paths are built from getcwd after the change, which gives the directory as the
    // system resolved it, rather than from dir.path().
    ASSERT_NE(::getcwd(real, sizeof real), nullptr);
    std::string cwd = real;

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {".", cwd},
        {"RovFcs.ini", cwd + "/RovFcs.ini"},
        {"./a/../b//c.ini", cwd + "/b/c.ini"},
        {"/x/./y/../z", "/x/z"},
        {"/..", "/"},
    };
    // Each case checks both the text and the return value, which on success is the length without
    // the terminator; for "RovFcs.ini" it is cwd.size() + 11.
    for (const Case& c : cases) {
        char buf[MAX_PATH];
        DWORD n = GetFullPathNameA(c.name, sizeof buf, buf, nullptr);
        EXPECT_EQ(std::string(buf), c.expected) << c.name;
        EXPECT_EQ(n, c.expected.size()) << c.name;
    }
    // "/abcdef" needs 7 characters plus a terminator, so a 4-byte buffer makes the call return 8,
    // the size to allocate, instead of a length.
    char small[4];
    EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof small, small, nullptr), 8u)
        << "too small: the size needed, terminator included";

    char buf[MAX_PATH];
    char* filePart = nullptr;
    // The last argument receives a pointer into buf at the start of the final path component.
    GetFullPathNameA("dir/name.ini", sizeof buf, buf, &filePart);
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "name.ini");

    // The same directory comes back through GetCurrentDirectoryA, again with its length excluding
    // the terminator.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), cwd.size());
    EXPECT_EQ(std::string(buf), cwd);
}

TEST(Paths, ModuleFileNameIsTheRunningExecutable) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[0], '/');
    // Depends on the test executable's file name containing "KernelTests".
    EXPECT_NE(std::string(buf).find("KernelTests"), std::string::npos) << buf;
    char small[5];
    // With a 5-byte buffer the name is cut to 4 characters plus a terminator, and the return value
    // is the buffer size, 5, not the full length.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(small[4], '\0') << "cut and still terminated";
}

TEST(Paths, SplitPathTakesTheLastDotOfTheFileName) {
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"/home/op/shot.BMP", "/home/op/", "shot", ".BMP"},
        {"/home/op.d/shot", "/home/op.d/", "shot", ""},  // a dot in a folder is no extension
        {"a.tar.gz", "", "a.tar", ".gz"},
        {"/dir/", "/dir/", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // Every case expects an empty drive, since these paths carry no drive part.
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        ASSERT_EQ(_splitpath_s(c.path, drive, sizeof drive, dir, sizeof dir, fname, sizeof fname,
                               ext, sizeof ext),
                  0)
            << c.path;
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char ext[256];
    // A null pointer with size 0 skips a part; only the extension is asked for here.
    EXPECT_EQ(_splitpath_s("x.png", nullptr, 0, nullptr, 0, nullptr, 0, ext, sizeof ext), 0);
    EXPECT_STREQ(ext, ".png");
    char tiny[3] = "zz";
    // ".png" plus its terminator needs 5 bytes but tiny has 3, so the call fails with ERANGE; tiny
    // held "zz" beforehand so that its clearing is visible.
    EXPECT_EQ(_splitpath_s("x.png", nullptr, 0, nullptr, 0, nullptr, 0, tiny, sizeof tiny), ERANGE);
    EXPECT_STREQ(tiny, "") << "outputs emptied on error";
    // A null path is rejected as invalid rather than treated as an empty one.
    EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, ext, sizeof ext), EINVAL);
}

TEST(Files, WriteReadAndReplace) {
    TempDir dir;
    std::string a = dir.file("a.bin"), b = dir.file("b.bin");
    HANDLE f = CreateFileA(a.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(f, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(FlushFileBuffers(f));
    EXPECT_TRUE(CloseHandle(f));
    // After the close, the handle value must be refused by both CloseHandle and WriteFile.
    EXPECT_FALSE(CloseHandle(f)) << "a closed handle is refused";
    EXPECT_FALSE(WriteFile(f, "x", 1, &written, nullptr));

    dir.write("b.bin", "old");
    // Without MOVEFILE_REPLACE_EXISTING the move fails because b.bin exists; with it, b.bin takes
    // a.bin's content.
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(dir.read("b.bin"), "hello");

    HANDLE r =
        CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char buf[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "hello");
    CloseHandle(r);
    EXPECT_TRUE(DeleteFileA(b.c_str()));
    EXPECT_EQ(CreateFileA(b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // CREATE_ALWAYS still fails when the parent folder does not exist.
    EXPECT_EQ(CreateFileA(dir.file("no/such").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
}

TEST(Ticks, TickCountAdvances) {
    DWORD a = GetTickCount();
    Sleep(20);
    DWORD b = GetTickCount();
    // Unsigned subtraction keeps the difference right even if the count wraps between the reads;
    // 15 ms leaves slack below the 20 ms sleep for a coarse tick.
    EXPECT_GE(b - a, 15u);
}
