// Named mutexes: one per name for all the user's processes, out of every other user's reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "kernel/WinKernel.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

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

const std::string Runtime = "/run/user/" + std::to_string(::geteuid());

std::string home() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Runs body in a child process with a mount namespace of its own, where /run/user and the
// user's home folder are empty file systems of its own, so that the locks it makes meet no
// real instance's and stay nowhere. body gives "" when all went as expected, else what did
// not. Returns that, or "skip" where no such namespace can be had (it needs root).
std::string inPrivateFolders(const std::function<std::string()>& body) {
    if (::geteuid() != 0)
        return "skip";
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string result = "skip";
        // A machine without /run/user gets one on an empty /run of the namespace's own.
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            (::access("/run/user", F_OK) == 0 ||
             (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 &&
              ::mkdir("/run/user", 0755) == 0)) &&
            ::mount("tmpfs", "/run/user", "tmpfs", 0, "mode=0755") == 0 && !home().empty() &&
            ::mount("tmpfs", home().c_str(), "tmpfs", 0, "mode=0700") == 0)
            result = body();
        if (::write(out[1], result.data(), result.size()) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return "the child did not end well";
    return result;
}

#define EXPECT_IN_PRIVATE_FOLDERS(...)                             \
    do {                                                           \
        const std::string failure = inPrivateFolders(__VA_ARGS__); \
        if (failure == "skip")                                     \
            GTEST_SKIP() << "a mount namespace needs root";        \
        EXPECT_EQ(failure, "");                                    \
    } while (0)

// Collects what did not go as expected, for inPrivateFolders.
class Findings {
public:
    void check(bool ok, const std::string& what) {
        if (!ok)
            m_text << what << "; ";
    }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

int filesIn(const std::string& folder) {
    int files = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        (void)entry;
        ++files;
    }
    return files;
}

}  // namespace

TEST(NamedMutex, SecondCreationSeesItExists) {
    EXPECT_IN_PRIVATE_FOLDERS([] {
        Findings f;
        f.check(::mkdir(Runtime.c_str(), 0700) == 0, "no runtime folder");
        const std::string name = "TessaroTest";
        HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
        f.check(first != nullptr && GetLastError() == ERROR_SUCCESS, "first");
        HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
        f.check(second != nullptr && GetLastError() == ERROR_ALREADY_EXISTS, "second");
        CloseHandle(second);
        f.check(ReleaseMutex(first), "release");
        CloseHandle(first);
        HANDLE third = CreateMutexA(nullptr, TRUE, name.c_str());
        f.check(GetLastError() == ERROR_SUCCESS, "not gone with its owner");
        CloseHandle(third);
        HANDLE odd = CreateMutexA(nullptr, TRUE, "../../etc/passwd");
        f.check(odd != nullptr, "a name with slashes is not kept a name");
        CloseHandle(odd);
        f.check(filesIn(Runtime) == 2, "the locks are not both in the runtime folder");
        return f.text();
    });
}

// Two starts of one user meet the same mutex whatever their environment: the folder comes
// from the user (the runtime folder /run/user/<uid>, else the home folder of the user
// database), never from $XDG_RUNTIME_DIR or $HOME.
TEST(NamedMutex, OneUserMeetsOneMutexWhateverTheEnvironment) {
    for (bool runtimeFolder : {true, false}) {
        EXPECT_IN_PRIVATE_FOLDERS([&] {
            Findings f;
            if (runtimeFolder)
                f.check(::mkdir(Runtime.c_str(), 0700) == 0, "no runtime folder");
            TempDir elsewhere;
            std::optional<ScopedVariable> runtime, homeVariable;
            runtime.emplace("XDG_RUNTIME_DIR", elsewhere.path());
            homeVariable.emplace("HOME", elsewhere.path());
            Creation first("Tessaro");
            f.check(first.handle && first.result == ERROR_SUCCESS, "first");
            runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
            homeVariable.emplace("HOME", "/nonexistent");
            Creation second("Tessaro");
            f.check(second.result == ERROR_ALREADY_EXISTS,
                    "the second start has a mutex of its own");
            f.check(fs::is_empty(elsewhere.path()), "a lock went where the environment said");
            const std::string folder = runtimeFolder ? Runtime : home() + "/.local/state/mutexes";
            f.check(fs::exists(folder + "/mutex-0-Tessaro.lock"), "no lock in " + folder);
            struct stat st {};
            f.check(::lstat(folder.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700,
                    folder + " is not private");
            return f.text().empty() ? "" : f.text() + (runtimeFolder ? "" : " (home folder)");
        });
    }
}

// The lock lives only in a folder of the user's own that no one else may write in: a runtime
// folder that is not (a link, open to others, another user's) is passed over for the home
// folder, and a home folder of locks that is not leaves the mutex unmade (the program then
// runs without its guard) rather than kept where another user could reach it.
TEST(NamedMutex, LivesOnlyInAFolderOfTheUsersOwn) {
    enum class Setup { None, Own, Link, OpenToOthers, OtherUsers };
    struct Case {
        const char* what;
        Setup runtime, homeLocks;
        const char* where;  // "runtime", "home", or "" for no mutex
    } cases[] = {
        {"the runtime folder", Setup::Own, Setup::None, "runtime"},
        {"no runtime folder: the home folder's, made", Setup::None, Setup::None, "home"},
        {"a runtime folder open to others", Setup::OpenToOthers, Setup::None, "home"},
        {"another user's runtime folder", Setup::OtherUsers, Setup::None, "home"},
        {"a runtime folder that is a link", Setup::Link, Setup::None, "home"},
        {"home: a link to a folder of the user's", Setup::None, Setup::Link, ""},
        {"home: a folder others may write", Setup::None, Setup::OpenToOthers, ""},
        {"home: another user's folder", Setup::None, Setup::OtherUsers, ""},
    };
    for (const Case& c : cases) {
        EXPECT_IN_PRIVATE_FOLDERS([&] {
            const std::string locks = home() + "/.local/state/mutexes";
            auto make = [](Setup setup, const std::string& folder) {
                switch (setup) {
                case Setup::None: return true;
                case Setup::Own: return ::mkdir(folder.c_str(), 0700) == 0;
                case Setup::Link:
                    return ::mkdir((folder + "-real").c_str(), 0700) == 0 &&
                           ::symlink((folder + "-real").c_str(), folder.c_str()) == 0;
                case Setup::OpenToOthers:
                    return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0777) == 0;
                case Setup::OtherUsers:
                    return ::mkdir(folder.c_str(), 0700) == 0 &&
                           ::chown(folder.c_str(), Nobody, Nobody) == 0;
                }
                return false;
            };
            Findings f;
            fs::create_directories(home() + "/.local/state");
            f.check(make(c.runtime, Runtime) && make(c.homeLocks, locks), "set-up");
            Creation mutex("TessaroTest");
            const std::string where = c.where;
            f.check((mutex.handle != nullptr) == !where.empty(), "made or not");
            f.check(
                mutex.result == (where.empty() ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_SUCCESS)),
                "result " + std::to_string(mutex.result));
            const std::string lock = "/mutex-0-TessaroTest.lock";
            f.check(fs::exists(Runtime + lock) == (where == "runtime"), "runtime folder");
            f.check(fs::exists(locks + lock) == (where == "home"), "home folder");
            f.check(!fs::exists(Runtime + "-real" + lock) && !fs::exists(locks + "-real" + lock),
                    "a link was followed");
            return f.text().empty() ? "" : c.what + std::string(": ") + f.text();
        });
    }
}

// A lock file that another user made first in /tmp, under the name it once had there,
// neither holds the mutex nor gives the user a second one.
TEST(NamedMutex, AnotherUsersLockFileInTmpNeitherHoldsNorSplitsIt) {
    for (mode_t mode : {0666, 0644}) {
        EXPECT_IN_PRIVATE_FOLDERS([&] {
            ForeignLockFile foreign("/tmp/mutex-0-TessaroTest.lock", mode);
            Findings f;
            f.check(foreign.made(), "nobody could not make the file");
            Creation first("TessaroTest");
            f.check(first.handle && first.result == ERROR_SUCCESS, "first");
            Creation second("TessaroTest");
            f.check(second.result == ERROR_ALREADY_EXISTS, "second");
            return f.text();
        });
    }
}
