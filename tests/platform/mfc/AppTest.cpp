// The application object, and the library's entry point run as a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "TestSupport.h"
#include "user/Toolkit.h"

namespace {

// Tests the application object and the library's entry point. The Application tests reach the
// process-wide app through AfxGetApp, cast to TestApp, and drive its Run loop. With no main window
// Run returns m_exitCode at once; with one, it keeps running posted work until that window is
// destroyed. The Entry tests launch ENTRY_PROGRAM through a shell, with ENTRY_INIT in its
// environment, and compare its exit status and output, with stderr either discarded or merged in.
// A test that sets m_pMainWnd or m_exitCode puts them back to nullptr and 0, because every later
// test shares the same app object.
TestApp& app() {
    return *static_cast<TestApp*>(AfxGetApp());
}

TEST(Application, NameInstanceAndResources) {
    ASSERT_NE(AfxGetApp(), nullptr);
    EXPECT_STREQ(AfxGetApp()->m_pszAppName, "Tessaro");  // from AFX_IDS_APP_TITLE
    EXPECT_NE(AfxGetInstanceHandle(), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    EXPECT_NE(AfxGetApp()->LoadIcon(TestAppIcon), nullptr);
    // An id one past TestAppIcon has no icon resource, so LoadIcon reports the miss with null.
    EXPECT_EQ(AfxGetApp()->LoadIcon(TestAppIcon + 1), nullptr);
    AfxGetApp()->SetRegistryKey("Local programs");
    EXPECT_STREQ(AfxGetApp()->m_pszRegistryKey, "Local programs");
    EXPECT_FALSE(AfxGetApp()->OnCmdMsg(ID_HELP, 0));  // the program maps help itself
}

TEST(Application, RunLoopsUntilTheMainWindowIsGone) {
    app().m_exitCode = 5;
    EXPECT_EQ(app().Run(), 5);  // no main window: nothing to wait for

    CDialog main(IdExchangeDialog);
    ASSERT_TRUE(main.Create(IdExchangeDialog));
    app().m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    bool destroyedInLoop = false;
    // The posted callback can only run from inside Run's loop, so destroyedInLoop shows that Run
    // was still looping when the main window went away and returned only after that.
    userPost([&] {
        destroyedInLoop = true;
        main.DestroyWindow();
    });
    app().m_exitCode = 9;
    EXPECT_EQ(app().Run(), 9);
    EXPECT_TRUE(destroyedInLoop);
    // The app outlives this test, so it must not keep pointing at the local dialog.
    app().m_pMainWnd = nullptr;
    app().m_exitCode = 0;
}

// exitCode stays -1 when popen fails or the child did not exit normally, for example when a signal
// killed it.
struct ProgramRun {
    int exitCode;
    std::string output;
};

enum class Stderr { Discard, Capture };

// The environment text goes in front of the program in a shell command, so it may be VAR=value
// assignments or a whole env invocation; 2>&1 merges stderr into the same pipe as stdout.
ProgramRun runEntryProgram(const std::string& environment, Stderr stderrOutput) {
    std::string command = environment + " " + ENTRY_PROGRAM +
                          (stderrOutput == Stderr::Capture ? " 2>&1" : " 2>/dev/null");
    ProgramRun run{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    // fgets takes at most 255 characters per call, so a longer line arrives in pieces, and
    // appending them in order keeps the line whole.
    std::array<char, 256> buf;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr)
        run.output += buf.data();
    // pclose waits for the child and returns its wait status, which the WIFEXITED and WEXITSTATUS
    // macros decode.
    int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Entry, InitInstanceDecidesBetweenExitAndRun) {
    struct Case {
        const char* environment;
        int exitCode;
        const char* output;
    };
    // Both cases expect the same output, so only the exit code, 7 or 9, shows which way the entry
    // point went after InitInstance.
    const Case cases[] = {
        {"ENTRY_INIT=false", 7, "init\nexit\n"},
        {"ENTRY_INIT=true", 9, "init\nexit\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run = runEntryProgram(c.environment, Stderr::Discard);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.environment << "\n" << run.output;
        EXPECT_EQ(run.output, c.output) << c.environment;
    }
}

TEST(Entry, NoDisplayIsReportedAndFails) {
    ProgramRun run =
        runEntryProgram("env -u DISPLAY -u WAYLAND_DISPLAY ENTRY_INIT=true", Stderr::Capture);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
    // Exactly one newline means the report is printed once, and the missing "init" shows that the
    // program stopped before InitInstance ran.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "said once:\n"
                                                                         << run.output;
    EXPECT_EQ(run.output.find("init"), std::string::npos) << run.output;
}

}  // namespace
