#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kernel/ReplacementFile.h"
#include "kernel/WinKernel.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const uid_t Nobody = 65534;

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool replace(const std::string& path, const std::string& text, unsigned mode = 0644) {
    return kernel::replaceFileContent(path.c_str(), text.data(), text.size(), mode);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs check in a child process as an ordinary user (nobody, when the test runs as root, who
// may write any file) and returns its exit code; -1 when no such user can be had.
int runAsOrdinaryUser(const std::function<int()>& check) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

// A folder of the user that runAsOrdinaryUser runs as.
void giveToOrdinaryUser(const std::string& path) {
    if (::geteuid() != 0)
        return;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(::chown(path.c_str(), Nobody, Nobody), 0);
}

}  // namespace

// The link stays and the file it leads to gets the content, in its own folder; no temporary
// file stays in either folder.
TEST(ReplacementFile, FollowsSymbolicLinks) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // name in app/ -> link text
        const char* target;                                      // the file that gets the text
        bool targetExists;
    } cases[] = {
        {"relative link", {{"Tessaro.ini", "../real/Tessaro.ini"}}, "real/Tessaro.ini", true},
        {"chain of links",
         {{"Tessaro.ini", "step"}, {"step", "../real/Tessaro.ini"}},
         "real/Tessaro.ini",
         true},
        {"dangling link", {{"Tessaro.ini", "../real/new.ini"}}, "real/new.ini", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directory(dir.file("app"));
        fs::create_directory(dir.file("real"));
        if (c.targetExists)
            dir.write(c.target, "[s]\nk=old\n");
        for (const auto& [name, text] : c.links)
            fs::create_symlink(text, dir.file("app/") + name);
        std::string link = dir.file("app/Tessaro.ini");

        ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "new", link.c_str())) << c.what;
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        EXPECT_EQ(fs::read_symlink(link), c.links[0].second) << c.what;
        EXPECT_EQ(dir.read(c.target), "[s]\nk=new\n") << c.what;
        EXPECT_EQ(entries(dir.file("app")).size(), c.links.size()) << c.what;
        EXPECT_EQ(entries(dir.file("real")).size(), 1u) << c.what;
    }
}

// An existing file keeps its permissions (and, for root, its owner); a new one gets the
// asked mode less the umask.
TEST(ReplacementFile, KeepsTheOldFilesModeAndOwner) {
    TempDir dir;
    for (mode_t mode : {0600, 0640, 0604, 0664, 0755}) {
        std::string f = dir.file("m" + std::to_string(mode));
        writeTextFile(f, "old");
        ASSERT_EQ(::chmod(f.c_str(), mode), 0);
        ASSERT_TRUE(replace(f, "new", 0666));
        EXPECT_EQ(modeOf(f), mode) << std::oct << mode;
        EXPECT_EQ(readTextFile(f), "new");
    }
    mode_t oldMask = ::umask(027);
    EXPECT_TRUE(replace(dir.file("fresh"), "x", 0666));
    ::umask(oldMask);
    EXPECT_EQ(modeOf(dir.file("fresh")), 0640u);

    if (::geteuid() == 0) {  // only root may give a file away
        writeTextFile(dir.file("theirs"), "old");
        ASSERT_EQ(::chown(dir.file("theirs").c_str(), Nobody, Nobody), 0);
        ASSERT_TRUE(replace(dir.file("theirs"), "new"));
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("theirs").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, Nobody);
        EXPECT_EQ(st.st_gid, Nobody);
    }
}

// A read-only file of the user's own stays byte for byte, as the platform refuses a
// read-only file, even though the folder would let a new file take its place.
TEST(ReplacementFile, RefusesAFileTheUserMayNotWrite) {
    TempDir dir;
    const std::string text = "[SYSTEM]\nDeviceNo=2\n";
    dir.write("Tessaro.ini", text);
    dir.write("picture.bmp", "old picture");
    ::chmod(dir.file("Tessaro.ini").c_str(), 0444);
    ::chmod(dir.file("picture.bmp").c_str(), 0444);
    giveToOrdinaryUser(dir.path());

    int result = runAsOrdinaryUser([&] {
        if (WritePrivateProfileStringA("SYSTEM", "DeviceNo", "1", dir.file("Tessaro.ini").c_str()))
            return 1;
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return 2;
        if (replace(dir.file("picture.bmp"), "new picture"))
            return 3;
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return 4;
        return 0;
    });
    if (result < 0)
        GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read("Tessaro.ini"), text);
    EXPECT_EQ(dir.read("picture.bmp"), "old picture");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Tessaro.ini", "picture.bmp"}));
}

// Where no new file can take the target's place, or one would give it to this user, a writable
// target is written in place and keeps its owner and mode; a file without write permission
// stays as it is, for root too. The folder never keeps a temporary file.
TEST(ReplacementFile, WritesInPlaceWhereARenameCannotKeepTheFile) {
    enum class Who { Writer, Other };  // the user who writes, or another (root, then)
    struct Case {
        const char* what;
        bool byRoot;  // written by root itself, else by an ordinary user
        Who folderOwner;
        mode_t folderMode;
        Who fileOwner;
        mode_t fileMode;
        bool throughLink;  // written through a link in a folder of the writer's
        DWORD error;       // ERROR_SUCCESS: saved
    } cases[] = {
        {"closed folder, writable file", false, Who::Writer, 0555, Who::Writer, 0644, false,
         ERROR_SUCCESS},
        {"link into a closed folder", false, Who::Writer, 0555, Who::Writer, 0600, true,
         ERROR_SUCCESS},
        {"another owner's writable file", false, Who::Writer, 0755, Who::Other, 0666, false,
         ERROR_SUCCESS},
        {"sticky folder, another user's writable file", false, Who::Other, 01777, Who::Other, 0666,
         false, ERROR_SUCCESS},
        {"closed folder, read-only file", false, Who::Writer, 0555, Who::Writer, 0444, false,
         ERROR_ACCESS_DENIED},
        {"another owner's file, not writable by others", false, Who::Writer, 0755, Who::Other, 0644,
         false, ERROR_ACCESS_DENIED},
        {"mode 444 as root", true, Who::Writer, 0755, Who::Writer, 0444, false,
         ERROR_ACCESS_DENIED},
        {"mode 400 as root, through a link", true, Who::Writer, 0755, Who::Writer, 0400, true,
         ERROR_ACCESS_DENIED},
    };
    const bool root = ::geteuid() == 0;
    const std::string oldText = "[SYSTEM]\nDeviceNo=2\nAreaDisp=1\n", newText = "[SYSTEM]\n";
    for (const Case& c : cases) {
        const bool needsOther = c.folderOwner == Who::Other || c.fileOwner == Who::Other;
        if ((c.byRoot || needsOther) && !root) {
            std::printf("[  SKIPPED ] %s: needs root\n", c.what);
            continue;
        }
        const uid_t writer = c.byRoot ? 0 : root ? Nobody : ::geteuid();
        auto uidOf = [&](Who who) { return who == Who::Writer ? writer : uid_t(0); };
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string folder = dir.file("data"), file = folder + "/Tessaro.ini";
        fs::create_directory(folder);
        fs::create_directory(dir.file("app"));
        writeTextFile(file, oldText);
        if (c.throughLink)
            fs::create_symlink("../data/Tessaro.ini", dir.file("app/Tessaro.ini"));
        if (root) {
            if (c.throughLink) {
                ASSERT_EQ(::lchown(dir.file("app/Tessaro.ini").c_str(), writer, writer), 0);
            }
            ASSERT_EQ(::chown(dir.file("app").c_str(), writer, writer), 0);
            ASSERT_EQ(::chown(file.c_str(), uidOf(c.fileOwner), uidOf(c.fileOwner)), 0);
            ASSERT_EQ(::chown(folder.c_str(), uidOf(c.folderOwner), uidOf(c.folderOwner)), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

        const std::string written = c.throughLink ? dir.file("app/Tessaro.ini") : file;
        auto write = [&] {
            SetLastError(ERROR_SUCCESS);
            bool ok = replace(written, newText);
            DWORD error = ok ? DWORD(ERROR_SUCCESS) : GetLastError();
            return error == ERROR_SUCCESS ? 0 : error == ERROR_ACCESS_DENIED ? 1 : 2;
        };
        const int result = c.byRoot ? write() : runAsOrdinaryUser(write);
        ::chmod(folder.c_str(), 0755);  // so that the folder can be removed
        if (result < 0)
            GTEST_SKIP() << "no ordinary user to run as";
        EXPECT_EQ(result, c.error == ERROR_SUCCESS ? 0 : 1) << c.what;
        EXPECT_EQ(readTextFile(file), c.error == ERROR_SUCCESS ? newText : oldText) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uidOf(c.fileOwner)) << c.what << ": the owner stays";
        EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.what;
        EXPECT_EQ(entries(folder), std::vector<std::string>{"Tessaro.ini"}) << c.what;
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(dir.file("app/Tessaro.ini"))) << c.what;
        }
    }
}

// Written in place, the new length is reserved before any byte changes: on a full disk the
// write fails and the old content stays whole; content that fits is written.
TEST(ReplacementFile, InPlaceOnAFullDiskKeepsTheOldContent) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string disk = dir.file("disk"), file = disk + "/Tessaro.ini";
    fs::create_directory(disk);
    const std::string oldText(8192, 'o');
    pid_t child = ::fork();
    if (child == 0) {
        // A mount namespace of the child's own: the file system goes with it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            ::_exit(100);
        writeTextFile(file, oldText);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64; ++i) {  // fill the rest of the disk
            FILE* filler = std::fopen((disk + "/filler" + std::to_string(i)).c_str(), "wb");
            bool full =
                !filler || std::fwrite(block.data(), 1, block.size(), filler) != block.size();
            full = (filler && std::fclose(filler) != 0) || full;
            if (full)
                break;
        }
        if (::chown(file.c_str(), Nobody, Nobody) != 0 || ::chmod(disk.c_str(), 0555) != 0 ||
            ::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(100);
        if (replace(file, std::string(12288, 'n')))
            ::_exit(1);
        if (GetLastError() != ERROR_DISK_FULL)
            ::_exit(2);
        if (readTextFile(file) != oldText)
            ::_exit(3);
        if (!replace(file, std::string(4096, 's')) || readTextFile(file) != std::string(4096, 's'))
            ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "no small file system could be mounted";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a longer file was written; 2: not ERROR_DISK_FULL; 3: the old content changed; "
           "4: content that fits was not written";
}

// What is not a regular file is not replaced by one.
TEST(ReplacementFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    fs::create_directory(dir.file("folder"));
    for (const char* name : {"pipe", "folder"}) {
        SetLastError(0);
        EXPECT_FALSE(replace(dir.file(name), "x")) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "pipe"}));
}

// The temporary name fits wherever the target's name fits (255 bytes), keeps whole UTF-8
// characters, and tells apart long names that begin alike.
TEST(ReplacementFile, TemporaryNamesStayShort) {
    const std::string longA = std::string(246, 'a') + "1.bmp",
                      longB = std::string(246, 'a') + "2.bmp";
    std::string japanese;
    for (int i = 0; i < 80; ++i)
        japanese += "画";  // 3 bytes each: a cut falls inside one
    for (const std::string& base : {std::string("Tessaro.ini"), longA, japanese + ".png"}) {
        std::string temp = kernel::ReplacementFile::temporaryName(base);
        EXPECT_LE(temp.size(), 64u) << base;
        EXPECT_EQ(temp.front(), '.');
        for (size_t i = 1; i + 1 < temp.size(); ++i) {
            bool lead = (unsigned char)temp[i] >= 0xC0,
                 inside = ((unsigned char)temp[i + 1] & 0xC0) == 0x80;
            if (lead) {
                EXPECT_TRUE(inside) << "cut inside a character: " << temp;
            }
        }
        EXPECT_EQ(kernel::ReplacementFile::temporaryName(base), temp)
            << "the same for the same target";
    }
    EXPECT_NE(kernel::ReplacementFile::temporaryName(longA),
              kernel::ReplacementFile::temporaryName(longB));

    TempDir dir;
    const std::string longest = std::string(251, 'x') + ".bmp";
    ASSERT_TRUE(replace(dir.file(longest), "first"));
    ASSERT_TRUE(replace(dir.file(longest), "second"));
    EXPECT_EQ(dir.read(longest), "second");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{longest});
}

// A writer killed before its rename leaves its temporary file; the next write of the same
// file removes it.
TEST(ReplacementFile, NextWriteRemovesAKilledWritersFile) {
    TempDir dir;
    const std::string target = dir.file("Tessaro.ini");
    writeTextFile(target, "[s]\nk=1\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        kernel::ReplacementFile file(target.c_str(), 0644);
        bool ok = file.isOpen() && file.write("[s]\nk=half", 10);
        char byte = ok ? 'y' : 'n';
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(byte, 'y');
    ASSERT_EQ(entries(dir.path()).size(), 2u) << "the killed writer's file is there";

    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "2", target.c_str()));
    EXPECT_EQ(readTextFile(target), "[s]\nk=2\n");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Tessaro.ini"});
}

// A second writer of the same file waits for the first instead of taking its temporary file
// away: it is let go only once it waits on the first one's lock, and both writes succeed,
// whole, one after the other.
TEST(ReplacementFile, ConcurrentWritersOfOneFileTakeTurns) {
    TempDir dir;
    const std::string target = dir.file("picture.png");
    const std::string first(100000, '1'), second(100000, '2');
    kernel::ReplacementFile writer(target.c_str(), 0644);
    ASSERT_TRUE(writer.isOpen());
    ASSERT_TRUE(writer.write(first.data(), first.size()));

    std::promise<void> waiting;
    kernel::ReplacementFile::setHooks({[&] { waiting.set_value(); }, nullptr});
    bool secondOk = false;
    std::thread other([&] { secondOk = replace(target, second); });
    const bool met =
        waiting.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(met) << "the second writer never waited for the first";
    EXPECT_EQ(entries(dir.path()).size(), 1u) << "the first writer's file is there";
    EXPECT_TRUE(writer.commit());
    other.join();
    kernel::ReplacementFile::setHooks({});
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(readTextFile(target), second);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"picture.png"});
}

TEST(ReplacementFile, WithoutCommitTheTargetStays) {
    TempDir dir;
    dir.write("a.bmp", "old");
    {
        kernel::ReplacementFile file(dir.file("a.bmp").c_str(), 0644);
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(file.write("new", 3));
    }
    EXPECT_EQ(dir.read("a.bmp"), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"a.bmp"});
}

namespace {

// A POSIX access list as the kernel stores it in system.posix_acl_access: the owner rw, the
// user "nobody" rw, the group r, mask rw, others r.
std::string accessListGivingNobodyWrite() {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const uint32_t none = 0xFFFFFFFF;
    const Entry list[] = {
        {0x01, 6, none}, {0x02, 6, Nobody}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
    std::string bytes(4, '\0');
    bytes[0] = 2;  // version
    bytes.append(reinterpret_cast<const char*>(list), sizeof list);
    return bytes;
}

std::string attribute(const std::string& path, const char* name) {
    char value[512];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "" : std::string(value, size_t(n));
}

}  // namespace

// A save keeps what else the file is: its other hard links see the new settings, and its
// access list, extended attributes and mode stay exactly (the group gains nothing from the
// list's mask). A folder's default access list does not reach a file that had none.
TEST(ReplacementFile, KeepsHardLinksAccessListsAndAttributes) {
    struct Case {
        const char* what;
        bool hardLink, accessList, userAttribute, folderDefaultList;
    } cases[] = {
        {"second hard link", true, false, false, false},
        {"access list", false, true, false, false},
        {"extended attribute", false, false, true, false},
        {"hard link, access list and attribute", true, true, true, false},
        {"folder's default access list", false, false, false, true},
    };
    const std::string list = accessListGivingNobodyWrite();
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("Tessaro.ini"), other = dir.file("Tessaro-copy.ini");
        dir.write("Tessaro.ini", "[DFS]\nNormalize=5000\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        if (c.hardLink) {
            ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        }
        if (c.accessList &&
            ::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "no access lists here";
        if (c.userAttribute && ::setxattr(file.c_str(), "user.origin", "lab", 3, 0) != 0)
            GTEST_SKIP() << "no extended attributes here";
        if (c.folderDefaultList && ::setxattr(dir.path().c_str(), "system.posix_acl_default",
                                              list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "no access lists here";
        const mode_t mode = modeOf(file);
        const std::string listBefore = attribute(file, "system.posix_acl_access");

        ASSERT_TRUE(WritePrivateProfileStringA("DFS", "Normalize", "4000", file.c_str())) << c.what;
        EXPECT_EQ(readTextFile(file), "[DFS]\nNormalize=4000\n") << c.what;
        if (c.hardLink) {
            EXPECT_EQ(readTextFile(other), "[DFS]\nNormalize=4000\n") << c.what;
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u) << c.what;
        }
        EXPECT_EQ(modeOf(file), mode) << c.what << ": the group gains nothing";
        EXPECT_EQ(attribute(file, "system.posix_acl_access"), listBefore) << c.what;
        EXPECT_EQ(attribute(file, "user.origin"), c.userAttribute ? "lab" : "") << c.what;
        EXPECT_EQ(entries(dir.path()).size(), c.hardLink ? 2u : 1u) << c.what;
    }
}

// A process killed at any step of an in-place write leaves a file that reads as the old
// settings or the new ones: never a line of the new content joined to the old tail (a last
// line without an ending), never a torn line of a content written in pieces.
TEST(ReplacementFile, InPlaceKilledAtAnyStepReadsAsOldOrNew) {
    const std::string filler = "; " + std::string(70, '-') + "\n";
    std::string bigOld, bigNew;
    for (int i = 0; i < 1200; ++i)  // over 64 KiB before the keys
        bigOld += filler;
    bigNew = bigOld;
    bigOld += "[SYSTEM]\nDeviceNo=12\n[DFS]\nNormalize=5000000";
    bigNew += "[SYSTEM]\nDeviceNo=1\n[DFS]\nNormalize=5000";
    struct Case {
        const char* what;
        std::string oldText, newText;
        std::vector<std::string> steps;  // the steps that change the target, in order
    } cases[] = {
        {"shorter, old last line without ending",
         "[SYSTEM]\nDeviceNo=12\n[DFS]\nNormalize=5000000",
         "[SYSTEM]\nDeviceNo=1\n[DFS]\nNormalize=5000",
         {"written", "cut"}},
        {"longer, old last line without ending",
         "[SYSTEM]\nDeviceNo=1\n[DFS]\nNormalize=5",
         "[SYSTEM]\nDeviceNo=1\nAreaDisp=0\n[DFS]\nNormalize=5000\n",
         {"extended", "written"}},
        {"over 64 KiB, shorter", bigOld, bigNew, {"written", "cut"}},
        {"over 64 KiB, longer", bigNew, bigOld + "\n", {"extended", "written"}},
    };
    const std::pair<const char*, const char*> keys[] = {
        {"SYSTEM", "DeviceNo"}, {"SYSTEM", "AreaDisp"}, {"DFS", "Normalize"}};
    auto readings = [&](const std::string& path) {
        std::vector<std::string> values;
        for (const auto& [section, key] : keys) {
            char value[100];
            GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, path.c_str());
            values.push_back(value);
        }
        return values;
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("Tessaro.ini"), twin = dir.file("twin.ini");
        dir.write("twin.ini", c.oldText);
        const auto oldReadings = readings(twin);
        dir.write("twin.ini", c.newText);
        const auto newReadings = readings(twin);
        ASSERT_NE(oldReadings, newReadings) << c.what;
        // Every step, and the end (no kill): the child writes the file in place (it has a
        // second name) and ends itself right after the step.
        std::vector<std::string> stops = c.steps;
        stops.push_back("");
        for (const std::string& stop : stops) {
            dir.write("Tessaro.ini", c.oldText);
            ::unlink(twin.c_str());
            ASSERT_EQ(::link(file.c_str(), twin.c_str()), 0);
            int seen[2];
            ASSERT_EQ(::pipe(seen), 0);
            pid_t child = ::fork();
            if (child == 0) {
                ::close(seen[0]);
                kernel::ReplacementFile::setHooks(
                    {nullptr, [&](const char* step) {
                         std::string line = std::string(step) + "\n";
                         if (::write(seen[1], line.data(), line.size()) < 0 || stop == step)
                             ::_exit(0);
                     }});
                ::_exit(replace(file, c.newText) ? 0 : 1);
            }
            ::close(seen[1]);
            std::string steps;
            char buffer[256];
            for (ssize_t n; (n = ::read(seen[0], buffer, sizeof buffer)) > 0;)
                steps.append(buffer, size_t(n));
            ::close(seen[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
            std::string expectedSteps;
            for (const std::string& step : c.steps) {
                expectedSteps += step + "\n";
                if (step == stop)
                    break;
            }
            EXPECT_EQ(steps, expectedSteps) << c.what << ", stopped after " << stop;
            const auto now = readings(file);
            EXPECT_TRUE(now == oldReadings || now == newReadings)
                << c.what << ", stopped after " << stop << ": reads " << now[0] << ", " << now[1]
                << ", " << now[2];
            if (stop.empty()) {
                EXPECT_EQ(readTextFile(file), c.newText) << c.what;
                EXPECT_EQ(readTextFile(twin), c.newText) << c.what;
            }
        }
    }
}

// A temporary file that a killed writer left, whoever made it, is removed by the next writer
// that may remove it, and the save goes through the rename again; one whose lock another
// user holds is neither waited for nor taken away.
TEST(ReplacementFile, RemovesAnotherOwnersLeftOverWhoseLockCanBeHad) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another owner's file needs root";
    for (bool held : {false, true}) {
        TempDir dir;
        const std::string target = dir.file("Tessaro.ini");
        const std::string temp = dir.file(kernel::ReplacementFile::temporaryName("Tessaro.ini"));
        writeTextFile(target, "[s]\nk=1\n");
        writeTextFile(temp, "[s]\nk=ha");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(temp.c_str(), 0600), 0);
        ASSERT_EQ(::chown(temp.c_str(), Nobody, Nobody), 0);
        int hold[2], ready[2];
        ASSERT_EQ(::pipe(hold), 0);
        ASSERT_EQ(::pipe(ready), 0);
        pid_t holder = -1;
        if (held) {
            holder = ::fork();
            if (holder == 0) {
                ::close(hold[1]);
                int fd = -1;
                bool locked = ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 &&
                              (fd = ::open(temp.c_str(), O_RDONLY)) >= 0 &&
                              ::flock(fd, LOCK_EX) == 0;
                char byte = locked ? 'y' : 'n';
                if (::write(ready[1], &byte, 1) != 1)
                    ::_exit(1);
                ::read(hold[0], &byte, 1);
                ::_exit(0);
            }
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ASSERT_EQ(byte, 'y');
        }
        struct stat before {
        }, after{};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "2", target.c_str())) << held;
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(readTextFile(target), "[s]\nk=2\n") << held;
        EXPECT_EQ(fs::exists(temp), held) << held;
        EXPECT_EQ(before.st_ino != after.st_ino, !held) << (held ? "in place" : "renamed");
        ::close(hold[1]);
        if (holder > 0)
            ::waitpid(holder, nullptr, 0);
        for (int fd : {hold[0], ready[0], ready[1]})
            ::close(fd);
    }
}

// As the kernel's protected links: a link in a sticky folder that everyone may write is
// followed only when it is the writer's own or the folder owner's; else the save fails and
// the file it leads to stays.
TEST(ReplacementFile, FollowsALinkInASharedStickyFolderOnlyFromItsOwnerOrTheFolders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users need root";
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link", 01777, 0, Nobody, false},
        {"the writer's own link", 01777, 0, 0, true},
        {"the folder owner's link", 01777, Nobody, Nobody, true},
        {"a folder that is not sticky", 0777, 0, Nobody, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string shared = dir.file("shared"), secret = dir.file("secret.conf");
        fs::create_directory(shared);
        writeTextFile(secret, "root's own\n");
        const std::string link = shared + "/RovFcs.ini";
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        SetLastError(0);
        const bool saved = WritePrivateProfileStringA("FOCUS_PARAMETER", "DFS_NormalizeValue",
                                                      "3000", link.c_str());
        EXPECT_EQ(saved, c.followed) << c.what;
        if (!c.followed) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << c.what;
            EXPECT_EQ(readTextFile(secret), "root's own\n") << c.what;
        } else {
            EXPECT_EQ(readTextFile(secret),
                      "root's own\n[FOCUS_PARAMETER]\nDFS_NormalizeValue=3000\n")
                << c.what;
        }
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        EXPECT_EQ(entries(shared), std::vector<std::string>{"RovFcs.ini"}) << c.what;
    }
}
