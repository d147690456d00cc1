// The program's resources: templates, strings, the icon and the logo, registered once at
// start-up instead of being read from a resource script.
#include <cstdint>
#include <mutex>
#include <vector>

#include "DialogTemplates.h"
#include "ResourceArt.h"
#include "resource.h"
#include "user/ResourceStore.h"

namespace {

#define AFX_IDS_APP_TITLE_ID 0xE000

void registerAll() {
    userRegisterDialog(&MainDialogTemplate);
    userRegisterDialog(&DeviceSelectTemplate);
    userRegisterDialog(&AboutTemplate);
    userRegisterString(IDS_ABOUTBOX, "バージョン情報 Tessaro(&A)...");
    userRegisterString(AFX_IDS_APP_TITLE_ID, "Tessaro");
    for (int size : {16, 32, 48}) {
        const std::vector<uint32_t> icon = drawIcon(size);
        userRegisterIcon(IDR_MAINFRAME, size, size, icon.data());
    }
    // The logo static is 117 x 19 dialog units (205 x 29 pixels) with a 2-pixel client edge.
    constexpr int kLogoWidth = 201, kLogoHeight = 25;
    const std::vector<uint32_t> logo = drawLogo(kLogoWidth, kLogoHeight);
    userRegisterBitmap(IDB_LOGO, kLogoWidth, kLogoHeight, logo.data());
}

}  // namespace

void TessaroRegisterResources() {
    static std::once_flag once;
    std::call_once(once, registerAll);
}
