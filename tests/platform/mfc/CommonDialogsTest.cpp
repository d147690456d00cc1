// The file and colour dialogs and the wait cursor. The native dialogs are stood in for by the
// driver's hooks; the class library's own steps around them run as they do for the operator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mfc/Afx.h"
#include "support/TempDir.h"
#include "testing/UserDrivers.h"
#include "mfc/CommonDialogHooks.h"

namespace {

namespace fs = std::filesystem;

// Tests the file and colour dialog classes and the wait cursor against driver hooks that take the
// place of the native dialogs. Before each DoModal, save installs a file-dialog hook that records
// every request in m_requests and answers from a list. A dialog that asks again after a refused
// overwrite therefore gets the next answer in turn, and m_asked marks where the current dialog's
// requests begin. TearDown removes the file and colour dialog hooks and any pending message-box
// hook, and it restores the starting directory, because both the dialogs and the tests move it.
// currentDirectory reads the working directory into a zeroed 4096-byte buffer.
std::string currentDirectory() {
    char buf[4096] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

class CommonDialogs : public ::testing::Test {
protected:
    void SetUp() override { m_start = currentDirectory(); }
    void TearDown() override {
        afxSetFileDialogHook(nullptr);
        afxSetColorDialogHook(nullptr);
        userHookNextMessageBox(nullptr);
        SetCurrentDirectoryA(m_start.c_str());
    }

    // The program's save dialog for an image, answered with the files in answers in turn
    // (an empty one cancels); the requests the dialog made are kept.
    INT_PTR save(CFileDialog& dialog, std::vector<std::string> answers) {
        // next is worked out before the push, so it is this request's index within the current
        // dialog. With answers {"old","new"}, the first request gets "old" and the reopened one
        // gets "new"; a missing or empty answer cancels.
        afxSetFileDialogHook([this, answers](const FileDialogRequest& request, std::string* path) {
            const size_t next = m_requests.size() - m_asked;
            m_requests.push_back(request);
            if (next >= answers.size() || answers[next].empty())
                return IDCANCEL;
            *path = answers[next];
            return IDOK;
        });
        // m_asked is taken after earlier dialogs have added their requests, so they do not shift
        // the answer index of this one.
        m_asked = m_requests.size();
        return dialog.DoModal();
    }

    TempDir m_dir;
    std::string m_start;
    std::vector<FileDialogRequest> m_requests;
    size_t m_asked = 0;  // requests made before the current dialog
};

// OFN_OVERWRITEPROMPT makes a save dialog ask before it replaces an existing file; the tests check
// that both flags reach the request unchanged.
constexpr DWORD SaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
// The trailing || ends the list of description and pattern pairs; the request the hook sees has
// that terminator removed.
const char* const BitmapFilter = "ビットマップ ファイル(*.bmp)|*.bmp||";

}  // namespace

TEST_F(CommonDialogs, FileDialogIsGivenWhatTheProgramAsksFor) {
    CFileDialog dialog(FALSE, "bmp", "Untitled", SaveFlags, BitmapFilter);
    ASSERT_EQ(save(dialog, {""}), IDCANCEL);
    ASSERT_EQ(m_requests.size(), 1u);
    const FileDialogRequest& r = m_requests[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.title, "名前を付けて保存");
    EXPECT_EQ(r.filter, "ビットマップ ファイル(*.bmp)|*.bmp") << "the toolkit's form";
    EXPECT_EQ(r.initialFolder, m_start) << "no initial folder: the current directory";
    EXPECT_EQ(r.initialName, "Untitled");
    EXPECT_EQ(r.defaultExtension, "bmp");
    EXPECT_EQ(r.flags & SaveFlags, SaveFlags);

    CFileDialog inFolder(FALSE, "bmp", "Untitled", SaveFlags, BitmapFilter);
    // Setting lpstrInitialDir after construction is enough, because the request is built when
    // DoModal runs.
    inFolder.m_ofn.lpstrInitialDir = m_dir.path().c_str();
    ASSERT_EQ(save(inFolder, {""}), IDCANCEL);
    EXPECT_EQ(m_requests.back().initialFolder, m_dir.path());
}

// The dialog opens in the folder asked for, else in the current directory, else in the home
// folder, whichever of them still exists: a deleted working folder is never handed on.
TEST_F(CommonDialogs, FileDialogOpensInAFolderThatExists) {
    // All three folders sit in the temp directory. Each case recreates asked and work and then
    // removes the ones it marks as gone, so every case starts from the same layout.
    const std::string home = m_dir.file("home"), asked = m_dir.file("asked"),
                      work = m_dir.file("work");
    struct Case {
        const char* what;
        bool askFolder, askedExists, workExists;
        std::string opened;
    } cases[] = {
        {"the folder asked for", true, true, true, asked},
        {"the folder asked for is gone", true, false, true, work},
        {"nothing asked, the working folder is gone", false, false, false, home},
        {"both gone", true, false, false, home},
    };
    // HOME points at a temp folder so that the last fallback is known; afterwards it is restored,
    // or unset again if it was absent.
    const char* oldHome = ::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    fs::create_directory(home);
    for (const Case& c : cases) {
        fs::create_directory(asked);
        fs::create_directory(work);
        // The working folder is entered before it may be removed, so the process can be left in a
        // deleted directory, which is the case the fallback has to catch.
        SetCurrentDirectoryA(work.c_str());
        if (!c.askedExists)
            fs::remove(asked);
        if (!c.workExists)
            fs::remove(work);
        CFileDialog dialog(FALSE, "bmp", "Untitled", SaveFlags, BitmapFilter);
        if (c.askFolder)
            dialog.m_ofn.lpstrInitialDir = asked.c_str();
        ASSERT_EQ(save(dialog, {""}), IDCANCEL);
        EXPECT_EQ(m_requests.back().initialFolder, c.opened) << c.what;
        // Leave the working folder before the next case recreates it.
        SetCurrentDirectoryA(m_start.c_str());
    }
    oldHome ? ::setenv("HOME", keptHome.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(CommonDialogs, FileDialogAddsTheDefaultExtensionToANameWithoutOne) {
    // "picture.png" keeps its own extension. "a.b/picture" gets .bmp because a dot in a folder
    // name does not count. ".picture" becomes ".picture.bmp" because a leading dot alone is not
    // taken as an extension. A null default adds nothing.
    struct Case {
        const char* defExt;
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"bmp", "picture", "picture.bmp"},         {"bmp", "picture.png", "picture.png"},
        {"bmp", "a.b/picture", "a.b/picture.bmp"}, {"bmp", ".picture", ".picture.bmp"},
        {nullptr, "picture", "picture"},
    };
    // a.b must exist for its case, because the chosen path has to lie in a real folder.
    fs::create_directory(m_dir.file("a.b"));
    for (const Case& c : cases) {
        CFileDialog dialog(FALSE, c.defExt, "Untitled", SaveFlags, BitmapFilter);
        ASSERT_EQ(save(dialog, {m_dir.file(c.chosen)}), IDOK) << c.chosen;
        EXPECT_EQ(std::string(dialog.GetPathName()), m_dir.file(c.saved)) << c.chosen;
    }
}

TEST_F(CommonDialogs, FileDialogMovesTheCurrentDirectoryOnlyForAChoice) {
    fs::create_directory(m_dir.file("shots"));
    const std::string chosen = m_dir.file("shots/frame.bmp");
    struct Case {
        const char* what;
        DWORD flags;
        std::string answer;
        INT_PTR result;
        std::string directory;
    } cases[] = {
        {"cancel", SaveFlags, "", IDCANCEL, m_start},
        {"OK", SaveFlags, chosen, IDOK, m_dir.file("shots")},
        {"OK with OFN_NOCHANGEDIR", SaveFlags | OFN_NOCHANGEDIR, chosen, IDOK, m_start},
    };
    // The directory moves to the chosen file's folder only on OK without OFN_NOCHANGEDIR; a cancel
    // leaves both the directory and GetPathName empty-handed.
    for (const Case& c : cases) {
        // Every case starts from the same directory, because the OK case moves it.
        SetCurrentDirectoryA(m_start.c_str());
        CFileDialog dialog(FALSE, "bmp", "Untitled", c.flags, BitmapFilter);
        EXPECT_EQ(save(dialog, {c.answer}), c.result) << c.what;
        EXPECT_EQ(currentDirectory(), c.directory) << c.what;
        EXPECT_EQ(std::string(dialog.GetPathName()), c.result == IDOK ? chosen : "") << c.what;
    }
}

TEST_F(CommonDialogs, OverwritingAFileIsAskedFirst) {
    m_dir.write("old.bmp", "x");
    const std::string existing = m_dir.file("old.bmp");
    std::vector<std::string> questions;
    // Each call hooks only the next message box. The hook records the question and checks that it
    // is a Yes/No box.
    auto answerWith = [&](int answer) {
        userHookNextMessageBox([&questions, answer](const char* text, const char*, UINT type) {
            questions.push_back(text);
            EXPECT_EQ(type & MB_YESNO, static_cast<UINT>(MB_YESNO));
            return answer;
        });
    };

    answerWith(IDNO);
    CFileDialog refused(FALSE, "bmp", "Untitled", SaveFlags, BitmapFilter);
    // "old" gets .bmp before the existence check, so the question is asked. No reopens the dialog
    // with old.bmp as its initial name, and "new" then becomes new.bmp without a question because
    // no such file exists.
    ASSERT_EQ(save(refused, {m_dir.file("old"), m_dir.file("new")}), IDOK);
    ASSERT_EQ(questions.size(), 1u) << "asked about the name with its extension added";
    EXPECT_NE(questions[0].find("old.bmp"), std::string::npos) << questions[0];
    ASSERT_EQ(m_requests.size(), 2u) << "\"No\" goes back to the dialog";
    EXPECT_EQ(m_requests[1].initialName, "old.bmp");
    EXPECT_EQ(std::string(refused.GetPathName()), m_dir.file("new.bmp"));

    answerWith(IDYES);
    CFileDialog accepted(FALSE, "bmp", "Untitled", SaveFlags, BitmapFilter);
    ASSERT_EQ(save(accepted, {existing}), IDOK);
    // One more question was asked, and Yes lets the existing path through as the result.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(std::string(accepted.GetPathName()), existing);

    // Without the flag, and for an open dialog, nothing is asked.
    userHookNextMessageBox([](const char* text, const char*, UINT) {
        // Fails the test if either of the next two dialogs puts up a box.
        ADD_FAILURE() << "asked: " << text;
        return IDNO;
    });
    CFileDialog unasked(FALSE, "bmp", "Untitled", OFN_HIDEREADONLY, BitmapFilter);
    EXPECT_EQ(save(unasked, {existing}), IDOK);
    // An open dialog carrying the same overwrite flag asks nothing.
    CFileDialog opening(TRUE, "bmp", nullptr, SaveFlags, BitmapFilter);
    EXPECT_EQ(save(opening, {existing}), IDOK);
    EXPECT_TRUE(m_requests.back().open);
    EXPECT_EQ(m_requests.back().title, "開く");
}

TEST_F(CommonDialogs, ColorDialogPreselectsOnlyAColourOtherThanBlack) {
    struct Case {
        COLORREF initial;
        DWORD flags;
    } cases[] = {{0, CC_ENABLEHOOK},
                 {RGB(1, 0, 0), CC_ENABLEHOOK | CC_RGBINIT},
                 {RGB(255, 255, 255), CC_ENABLEHOOK | CC_RGBINIT}};
    // CC_RGBINIT is set only for a nonzero initial colour. RGB(1,0,0) is 0x000001, so it gets the
    // flag, while black, which is 0, keeps just CC_ENABLEHOOK.
    for (const Case& c : cases) {
        CColorDialog dialog(c.initial);
        EXPECT_EQ(dialog.m_cc.Flags, c.flags) << std::hex << c.initial;
        afxSetColorDialogHook([&](const ColorDialogRequest& request, COLORREF*) {
            EXPECT_EQ(request.initial, c.initial);
            EXPECT_EQ(request.flags, c.flags);
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.GetColor(), c.initial) << "Cancel keeps the colour";
    }
}

TEST_F(CommonDialogs, ColorDialogGivesTheChosenColour) {
    CColorDialog dialog(RGB(10, 20, 30));
    afxSetColorDialogHook([](const ColorDialogRequest&, COLORREF* chosen) {
        *chosen = RGB(0x12, 0x34, 0x56);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // RGB puts red in the low byte, and rgbResult holds the same value that GetColor returns.
    EXPECT_EQ(dialog.GetColor(), 0x00563412u) << "0x00BBGGRR";
    EXPECT_EQ(dialog.m_cc.rgbResult, 0x00563412u);
}

TEST_F(CommonDialogs, CustomColoursAreSharedForTheProcess) {
    std::vector<COLORREF> seen;
    afxSetColorDialogHook([&](const ColorDialogRequest& request, COLORREF*) {
        // The array has 16 entries. The hook copies them and then changes entry 3, so the next
        // dialog can show whether the change was kept.
        seen.assign(request.customColors, request.customColors + 16);
        request.customColors[3] = RGB(1, 2, 3);
        return IDCANCEL;
    });
    CColorDialog first(RGB(9, 9, 9));
    first.DoModal();
    EXPECT_EQ(seen, std::vector<COLORREF>(16, RGB(255, 255, 255))) << "white at first";

    CColorDialog second(0);
    // Both dialogs point at one array, so the custom colours last for the whole process and start
    // out all white.
    EXPECT_EQ(second.m_cc.lpCustColors, first.m_cc.lpCustColors);
    second.DoModal();
    ASSERT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen[3], RGB(1, 2, 3)) << "kept from the first dialog";
    // Entry 3 goes back to white because the shared array outlives this test.
    second.m_cc.lpCustColors[3] = RGB(255, 255, 255);
}

TEST(WaitCursor, ShowsTheWaitCursorWhileItLives) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);
    {
        CWaitCursor busy;
        // SetCursor returns the previous cursor. Getting wait back here shows that CWaitCursor had
        // already set it, and getting arrow back after the scope shows that its end restored the
        // arrow.
        EXPECT_EQ(SetCursor(wait), wait);
    }
    EXPECT_EQ(SetCursor(arrow), arrow) << "the previous cursor is back";
}
