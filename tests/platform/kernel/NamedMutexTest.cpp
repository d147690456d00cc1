// Named mutexes: one per name for all the user's processes, out of every other user's reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "kernel/WinKernel.h"
#include "support/PrivateRuntimeFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

testing::Environment* const g_runtime = testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

const uid_t Nobody = 65534;

// Sets an environment variable (or removes it, for nullopt) for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = ::getenv(name))
            m_old = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The outcome of creating a mutex: ERROR_SUCCESS, ERROR_ALREADY_EXISTS, or the error of a
// creation that failed. The handle is kept open until closed.
struct Creation {
    explicit Creation(const std::string& name)
        : handle(CreateMutexA(nullptr, FALSE, name.c_str())) {
        result = GetLastError();
    }
    ~Creation() {
        if (handle)
            CloseHandle(handle);
    }
    HANDLE handle;
    DWORD result;
};

// A lock file that another user (nobody) made first at path and holds open with its lock
// taken, as someone who wanted to stop the program, or to let it start twice, would leave it.
class ForeignLockFile {
public:
    ForeignLockFile(const std::string& path, mode_t mode) : m_path(path) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_hold) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(m_hold[1]);
            ::umask(0);
            int fd = -1;
            bool made = ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 &&
                        ::setuid(Nobody) == 0 &&
                        (fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, mode)) >= 0 &&
                        ::flock(fd, LOCK_EX) == 0;
            char answer = made ? 'y' : 'n', byte;
            if (::write(ready[1], &answer, 1) == 1 && made)
                while (::read(m_hold[0], &byte, 1) > 0) {
                }
            ::_exit(0);
        }
        char answer = 'n';
        m_made = m_child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(m_hold[0]);
    }
    ~ForeignLockFile() {
        ::close(m_hold[1]);  // lets the holder go
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        ::unlink(m_path.c_str());
    }
    bool made() const { return m_made; }

private:
    std::string m_path;
    int m_hold[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_made = false;
};

}  // namespace

TEST(NamedMutex, SecondCreationSeesItExists) {
    std::string name = "TessaroTest-" + std::to_string(::getpid());
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(first);
    HANDLE third = CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "gone with its owner";
    CloseHandle(third);
    HANDLE odd = CreateMutexA(nullptr, TRUE, "../../etc/passwd");
    EXPECT_NE(odd, nullptr) << "a name with slashes stays a name";
    CloseHandle(odd);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(PrivateRuntimeFolder::path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2) << "both locks are in the runtime folder, the odd name's too";
}

// Without a runtime folder the lock is in a folder of the user's own: a lock file another
// user made first in /tmp, under the name it once had there, neither holds the mutex nor
// gives the user a second one.
TEST(NamedMutex, AnotherUsersLockFileInTmpNeitherHoldsNorSplitsIt) {
    TempDir home;
    ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt), homeVariable("HOME", home.path());
    for (mode_t mode : {0666, 0644}) {
        const std::string name = "TessaroTest-" + std::to_string(::getpid());
        std::optional<ForeignLockFile> foreign;
        if (::geteuid() == 0) {
            foreign.emplace("/tmp/mutex-0-" + name + ".lock", mode);
            ASSERT_TRUE(foreign->made()) << "nobody could not make the file";
        }
        Creation first(name);
        EXPECT_NE(first.handle, nullptr) << std::oct << mode;
        EXPECT_EQ(first.result, DWORD(ERROR_SUCCESS)) << std::oct << mode;
        Creation second(name);
        EXPECT_EQ(second.result, DWORD(ERROR_ALREADY_EXISTS)) << std::oct << mode;
        struct stat st {};
        ASSERT_EQ(::lstat(home.file(".local/state/mutexes").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// The folder is used only when it is the user's, is no link and no one else may write in it;
// otherwise the mutex is not made (and a program runs without its guard) rather than kept
// where another user could reach it. A runtime folder that is not the user's own is passed
// over for the home folder.
TEST(NamedMutex, LivesOnlyInAFolderOfTheUsersOwn) {
    enum class Setup { None, Link, OpenToOthers, OtherUsers, OpenRuntimeFolder };
    struct Case {
        const char* what;
        Setup setup;
        bool made;
    } cases[] = {
        {"no folder yet", Setup::None, true},
        {"a link to a folder of the user's", Setup::Link, false},
        {"a folder others may write", Setup::OpenToOthers, false},
        {"another user's folder", Setup::OtherUsers, false},
        {"a runtime folder others may write", Setup::OpenRuntimeFolder, true},
    };
    for (const Case& c : cases) {
        if (c.setup == Setup::OtherUsers && ::geteuid() != 0) {
            std::printf("[  SKIPPED ] %s: needs root\n", c.what);
            continue;
        }
        TempDir home;
        const std::string folder = home.file(".local/state/mutexes");
        std::optional<std::string> runtimeFolder;
        fs::create_directories(home.file(".local/state"));
        switch (c.setup) {
        case Setup::None: break;
        case Setup::Link:
            fs::create_directory(home.file("elsewhere"));
            ::chmod(home.file("elsewhere").c_str(), 0700);
            fs::create_directory_symlink(home.file("elsewhere"), folder);
            break;
        case Setup::OpenToOthers:
            fs::create_directory(folder);
            ::chmod(folder.c_str(), 0777);
            break;
        case Setup::OtherUsers:
            fs::create_directory(folder);
            ::chmod(folder.c_str(), 0700);
            ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0);
            break;
        case Setup::OpenRuntimeFolder:
            runtimeFolder = home.file("run");
            fs::create_directory(*runtimeFolder);
            ::chmod(runtimeFolder->c_str(), 0777);
            break;
        }
        ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeFolder), homeVariable("HOME", home.path());
        Creation mutex("TessaroTest");
        EXPECT_EQ(mutex.handle != nullptr, c.made) << c.what;
        EXPECT_EQ(mutex.result, c.made ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_ACCESS_DENIED))
            << c.what;
        bool inFolder =
            fs::exists(folder + "/mutex-" + std::to_string(::geteuid()) + "-TessaroTest.lock");
        EXPECT_EQ(inFolder, c.made) << c.what;
        if (runtimeFolder) {
            EXPECT_TRUE(fs::is_empty(*runtimeFolder)) << c.what;
        }
    }
}
