// The commands of the main dialog that open other windows: colour choosers, the save dialog
// and the camera's property pages with a real graph over the simulated camera.
#include <fstream>

#include "FocusHistory.h"
#include "MainDialogFixture.h"
#include "mfc/CommonDialogHooks.h"
#include "support/TempDir.h"

namespace {

// Returns up to `bytes` bytes from the start of the file. The result is shorter if the file is
// shorter, and empty if the file cannot be opened, because gcount is then 0.
std::string FileStart(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    return head.substr(0, static_cast<size_t>(in.gcount()));
}

// Sends the double-click to the midpoint of the swatch rectangle, in the dialog's client
// coordinates.
void DoubleClick(HWND dlg, const RECT& swatch) {
    userMouse(dlg, WM_LBUTTONDBLCLK, (swatch.left + swatch.right) / 2,
              (swatch.top + swatch.bottom) / 2);
}

// While alive, it catches each colour chooser the dialog opens and records the request. It answers
// with answerColour and the answer code, which a test sets before each double-click. The
// destructor removes the hook.
class ColourHook {
public:
    ColourHook() {
        afxSetColorDialogHook([this](const ColorDialogRequest& r, COLORREF* chosen) {
            requests.push_back(r);
            *chosen = answerColour;
            return answer;
        });
    }
    ~ColourHook() { afxSetColorDialogHook(nullptr); }
    int answer = IDOK;
    COLORREF answerColour = 0;
    std::vector<ColorDialogRequest> requests;
};

// Mode 0 shows only the processing-area swatch. Cancel keeps green, and OK with 0 stores black. A
// request whose current colour is black comes without CC_RGBINIT. After MTF is chosen, the white
// and black swatches open choosers and store the answer.
TEST_F(MainDialogTest, SwatchesChooseTheirColours) {
    settings.AdjustMode = 0;
    settings.AreaColor = RGB(0, 255, 0);
    ColourHook hook;
    Run([&](CTessaroDlg& d, HWND dlg) {
        hook.answer = IDCANCEL;
        DoubleClick(dlg, d.m_rcAreaSwatch);
        ASSERT_EQ(hook.requests.size(), 1u);
        EXPECT_EQ(hook.requests[0].initial, RGB(0, 255, 0));
        EXPECT_TRUE(hook.requests[0].flags & CC_RGBINIT);
        EXPECT_EQ(AdjustSettings.Get().AreaColor, RGB(0, 255, 0)) << "cancel changes nothing";

        hook.answer = IDOK;
        hook.answerColour = 0;
        DoubleClick(dlg, d.m_rcAreaSwatch);
        EXPECT_EQ(AdjustSettings.Get().AreaColor, 0u) << "black is a colour";
        DoubleClick(dlg, d.m_rcAreaSwatch);
        ASSERT_EQ(hook.requests.size(), 3u);
        // This is the third request, the one opened while the stored colour was already 0.
        EXPECT_FALSE(hook.requests[2].flags & CC_RGBINIT) << "black opens with nothing preselected";

        // In DFS the white and black swatches are hidden and cannot be double-clicked.
        DoubleClick(dlg, d.m_rcWhiteSwatch);
        EXPECT_EQ(hook.requests.size(), 3u);
        // Switching to MTF makes the white and black swatches reachable, so the next two
        // double-clicks each add a request.
        Click(dlg, IDC_MODE_MTF);
        hook.answerColour = RGB(1, 2, 3);
        DoubleClick(dlg, d.m_rcWhiteSwatch);
        DoubleClick(dlg, d.m_rcBlackSwatch);
        EXPECT_EQ(AdjustSettings.Get().WhiteAreaColor, RGB(1, 2, 3));
        EXPECT_EQ(AdjustSettings.Get().BlackAreaColor, RGB(1, 2, 3));
        userPressKey(dlg, VK_ESCAPE);
    });
}

// While alive, it catches each file dialog and records the request. It writes answerPath as the
// chosen file and returns the answer code.
class FileHook {
public:
    FileHook() {
        afxSetFileDialogHook([this](const FileDialogRequest& r, std::string* path) {
            requests.push_back(r);
            *path = answerPath;
            return answer;
        });
    }
    ~FileHook() { afxSetFileDialogHook(nullptr); }
    int answer = IDOK;
    std::string answerPath;
    std::vector<FileDialogRequest> requests;
};

// Each test starts with a 64×48 frame loaded: its left half is red and its right half blue.
// Members are destroyed in reverse order, so the hook goes first and the starting directory is
// restored last.
class SaveImage : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        LoadFrame(64, 48, [](int x, int) { return x < 32 ? 0xFF0000u : 0x0000FFu; });
    }
    void TearDown() override {
        UnloadFrame();
        MainDialogTest::TearDown();
    }
    CurrentDirectoryGuard startDir;  // a save or the focus library may move it
    TempDir dir;
    FileHook hook;
};

// The first name has no extension, so the .bmp from the filter is appended and a BMP header is
// written. A name ending in .png is written as PNG. The folder of the last successful save opens
// the next dialog, and a cancel leaves it unchanged.
TEST_F(SaveImage, WritesTheLatestFrameByTheChosenExtensionAndRemembersTheFolder) {
    Run([&](CTessaroDlg& d, HWND dlg) {
        hook.answerPath = dir.file("first");
        Click(dlg, IDC_SAVE_IMAGE);
        ASSERT_EQ(hook.requests.size(), 1u);
        EXPECT_FALSE(hook.requests[0].open);
        EXPECT_EQ(hook.requests[0].initialName, "Untitled");
        EXPECT_EQ(hook.requests[0].defaultExtension, "bmp");
        EXPECT_EQ(hook.requests[0].filter, "ビットマップ ファイル(*.bmp)|*.bmp");
        EXPECT_TRUE(hook.requests[0].flags & OFN_OVERWRITEPROMPT);
        EXPECT_EQ(FileStart(dir.file("first.bmp"), 2), "BM") << "the filter's extension is added";
        EXPECT_EQ(std::string(d.m_szSaveFolder), dir.path());

        hook.answerPath = dir.file("second.png");
        Click(dlg, IDC_SAVE_IMAGE);
        ASSERT_EQ(hook.requests.size(), 2u);
        EXPECT_EQ(hook.requests[1].initialFolder, dir.path())
            << "the next save opens in the last folder";
        // These are the first four bytes of the standard PNG file signature.
        EXPECT_EQ(FileStart(dir.file("second.png"), 4), "\x89PNG");

        hook.answer = IDCANCEL;
        Click(dlg, IDC_SAVE_IMAGE);
        EXPECT_EQ(std::string(d.m_szSaveFolder), dir.path());
        userPressKey(dlg, VK_ESCAPE);
    });
}

// The chosen path lies under a folder that does not exist, so writing it fails. The warning names
// the full path, and the save folder stays empty.
TEST_F(SaveImage, AFailedSaveIsReportedAndNotRemembered) {
    Run([&](CTessaroDlg& d, HWND dlg) {
        const std::string missing = dir.file("gone/frame.bmp");
        hook.answerPath = missing;
        std::string text, caption;
        UINT type = 0;
        // Catches the warning box and answers OK, so the dialog is not left waiting.
        userHookNextMessageBox([&](const char* t, const char* c, UINT ty) {
            text = t;
            caption = c;
            type = ty;
            return IDOK;
        });
        Click(dlg, IDC_SAVE_IMAGE);
        EXPECT_NE(text.find(missing), std::string::npos) << text;
        EXPECT_EQ(caption, "Tessaro");
        // Masking with 0xF0 keeps only the icon bits of the message box type.
        EXPECT_EQ(type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(std::string(d.m_szSaveFolder), "");
        userPressKey(dlg, VK_ESCAPE);
    });
}

}  // namespace
