// CFileDialog: the toolkit's native file chooser, with the steps the platform's dialog takes
// itself around it (default extension, overwrite question, current directory).
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "CommonDialogs.h"
#include "user/ModalWindows.h"
#include "mfc/CommonDialogHooks.h"

namespace {

namespace fs = std::filesystem;

FileDialogHook& fileHook() {
    static FileDialogHook hook;  // user-interface thread only
    return hook;
}

// The class library's "name|pattern|...||" ends with an empty pair; the toolkit takes the
// pairs alone, with the same separator.
std::string nativeFilter(std::string filter) {
    while (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    return filter;
}

// The platform adds the default extension to a name that has none of its own.
std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    if (hasExtension || extension.empty())
        return path;
    return path + (name.empty() || name.back() != '.' ? "." : "") + extension;
}

// The folder the dialog opens in: the one asked for, else the current directory, else the
// user's home folder, the first that still exists. The toolkit is always given one: left to
// find a current directory that was deleted, it would show an error box of its own.
std::string initialFolder(const char* asked) {
    std::error_code error;
    if (asked && *asked && fs::is_directory(asked, error))
        return asked;
    const fs::path cwd = fs::current_path(error);
    if (!error && fs::is_directory(cwd, error))
        return cwd.string();
    return wxGetHomeDir().utf8_string();
}

int runNative(HWND owner, const FileDialogRequest& request, std::string* path) {
    long style = request.open ? wxFD_OPEN : wxFD_SAVE;
    if (request.open && (request.flags & OFN_FILEMUSTEXIST))
        style |= wxFD_FILE_MUST_EXIST;
    const wxString filter = request.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                                   : wxString::FromUTF8(request.filter);
    ModalFocus keep(owner);
    wxFileDialog dialog(userNativeWindow(owner), wxString::FromUTF8(request.title),
                        wxString::FromUTF8(request.initialFolder),
                        wxString::FromUTF8(request.initialName), filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return IDCANCEL;
    *path = dialog.GetPath().utf8_string();
    return IDOK;
}

bool confirmOverwrite(HWND owner, const std::string& path, const std::string& title) {
    const std::string text =
        fs::path(path).filename().string() + " は既に存在します。\n上書きしますか?";
    return MessageBoxA(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace

void afxSetFileDialogHook(FileDialogHook answer) {
    fileHook() = std::move(answer);
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent, DWORD, BOOL)
    : m_bOpen(openFileDialog),
      m_defExt(defExt ? defExt : ""),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_pParent(parent) {
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrInitialDir = nullptr;
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
}

INT_PTR CFileDialog::DoModal() {
    const HWND owner = mfc::commonDialogOwner(m_pParent);
    FileDialogRequest request{};
    request.open = m_bOpen;
    request.title = m_bOpen ? "開く" : "名前を付けて保存";
    request.filter = nativeFilter(m_filter);
    request.initialFolder = initialFolder(m_ofn.lpstrInitialDir);
    request.initialName = m_fileName;
    request.defaultExtension = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
    request.flags = m_ofn.Flags;

    const FileDialogHook hook = fileHook();  // the hook may replace itself while it runs
    for (;;) {
        std::string chosen;
        const int result = hook ? hook(request, &chosen) : runNative(owner, request, &chosen);
        if (result != IDOK || chosen.empty())
            return IDCANCEL;
        std::error_code error;
        chosen =
            fs::absolute(withDefaultExtension(chosen, request.defaultExtension), error).string();
        if (error)
            return IDCANCEL;
        // "No" returns to the dialog, opened on the name just refused.
        if (!m_bOpen && (request.flags & OFN_OVERWRITEPROMPT) && fs::exists(chosen, error) &&
            !confirmOverwrite(owner, chosen, request.title)) {
            request.initialFolder = fs::path(chosen).parent_path().string();
            request.initialName = fs::path(chosen).filename().string();
            continue;
        }
        m_path = chosen;
        if (!(request.flags & OFN_NOCHANGEDIR))
            SetCurrentDirectoryA(fs::path(chosen).parent_path().string().c_str());
        return IDOK;
    }
}

CString CFileDialog::GetPathName() const {
    return CString(m_path.c_str());
}
