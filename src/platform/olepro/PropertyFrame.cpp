// OleCreatePropertyFrame: the page models are created and given the objects, then shown in a
// modal frame beside the owner.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "PropertyFrame.h"
#include "kernel/WinKernel.h"
#include "olepro/OlePro.h"
#include "user/ModalWindows.h"
#include "user/Toolkit.h"
#include "user/User.h"

namespace olepro {
namespace {

PropertyFrameHook& frameHook() {
    static PropertyFrameHook hook;  // user-interface thread only
    return hook;
}

std::string utf8(LPCOLESTR text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

// The pages that could be created and accept the objects, in the order given.
std::vector<PropertyFrameWindow::Page> createPages(ULONG cObjects, LPUNKNOWN* objects, ULONG cPages,
                                                   const CLSID* classes) {
    std::vector<PropertyFrameWindow::Page> pages;
    for (ULONG i = 0; i < cPages; ++i) {
        com::ComPtr<IPropertyPageModel> model;
        if (FAILED(CoCreateInstance(classes[i], nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IPropertyPageModel, model.putVoid())))
            continue;
        if (FAILED(model->SetObjects(cObjects, objects))) {
            model->SetObjects(0, nullptr);
            continue;
        }
        char title[PAGE_CONTROL_NAME_MAX] = {};
        if (FAILED(model->GetTitle(title, sizeof title)))
            title[0] = '\0';
        pages.push_back({std::move(model), title});
    }
    return pages;
}

struct Meaning {
    HRESULT hr;
    const char* text;
};
constexpr Meaning Meanings[] = {
    {E_INVALIDARG, "値が正しくありません"},         {E_ACCESSDENIED, "アクセスが拒否されました"},
    {E_OUTOFMEMORY, "メモリが足りません"},          {E_NOTIMPL, "この変更には対応していません"},
    {E_UNEXPECTED, "デバイスが予期しない状態です"},
};

}  // namespace

std::string propertyFrameCaption(LPCOLESTR caption, const std::string& firstPageTitle) {
    std::string name = caption ? utf8(caption) : std::string();
    if (name.empty())
        name = firstPageTitle;
    return name.empty() ? std::string("プロパティ") : name + " のプロパティ";
}

std::string refusalText(const std::string& pageTitle, HRESULT hr, const std::string& cause) {
    // A device's refusal carries its cause ("camera busy: ..."), which only its page knows.
    std::string meaning = cause.empty() ? "デバイスが変更を受け付けませんでした" : cause;
    for (const Meaning& m : Meanings) {
        if (m.hr == hr)
            meaning = m.text;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return "「" + pageTitle + "」の変更を適用できませんでした。\n" + meaning + " (" + code + ")";
}

}  // namespace olepro

void oleproSetPropertyFrameHook(PropertyFrameHook hook) {
    olepro::frameHook() = std::move(hook);
}

HRESULT OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption,
                               ULONG cObjects, LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID,
                               LCID, DWORD, LPVOID) {
    using namespace olepro;
    if (!userIsUiThread())
        return E_UNEXPECTED;  // windows belong to the user-interface thread
    if (cObjects == 0 || !ppUnk || cPages == 0 || !pPageClsID ||
        (hwndOwner && !IsWindow(hwndOwner)))
        return E_INVALIDARG;
    for (ULONG i = 0; i < cObjects; ++i) {
        if (!ppUnk[i])
            return E_INVALIDARG;
    }
    std::vector<PropertyFrameWindow::Page> pages = createPages(cObjects, ppUnk, cPages, pPageClsID);
    if (pages.empty())
        return E_FAIL;

    const HWND ownerHandle = hwndOwner ? hwndOwner : userDefaultOwner();
    wxWindow* owner = userNativeWindow(ownerHandle);
    // x and y count from the owner's client area, as the platform places the frame.
    const wxPoint at(static_cast<int>(x), static_cast<int>(y));
    const wxPoint position = owner ? owner->ClientToScreen(at) : at;
    const std::string caption = propertyFrameCaption(lpszCaption, pages.front().title);
    const PropertyFrameHook hook = frameHook();  // the hook may replace itself while it runs
    ModalFocus keep(ownerHandle);
    PropertyFrameWindow frame(owner, ownerHandle, caption, std::move(pages));
    // Modal to its owner, as a dialog box is: the owner takes no input until the frame closes.
    const bool disabledOwner = ownerHandle && !EnableWindow(ownerHandle, FALSE);
    frame.run(position, hook);
    if (disabledOwner)
        EnableWindow(ownerHandle, TRUE);
    return S_OK;
}
