/*
 * Records every message sent to the dialog procedure while a test runs, then lets the test answer
 * through m_handler; what it leaves goes to DefDlgProcA. SetUp publishes the fixture in a
 * file-scope pointer that the static proc reads, and TearDown destroys the remaining dialogs and
 * resets the hooks. Templates and their items live in fixture-owned heap storage, so the pointers
 * inside them stay valid during the test.
 */
#include "DialogFixture.h"

namespace {
// With no test current, proc only defers to DefDlgProcA.
WindowTest* g_current = nullptr;
}

INT_PTR WindowTest::proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_current) {
        // Each message is logged before the handler runs, so the log also holds the messages the
        // handler answers.
        g_current->m_log.push_back({wnd, msg, wParam, lParam});
        if (g_current->m_handler)
            if (std::optional<LRESULT> r = g_current->m_handler(wnd, msg, wParam, lParam))
                return *r;
    }
    return DefDlgProcA(wnd, msg, wParam, lParam);
}

void WindowTest::SetUp() {
    g_current = this;
}

void WindowTest::TearDown() {
    // IsWindow skips dialogs the test already destroyed.
    for (HWND d : m_dialogs)
        if (IsWindow(d))
            DestroyWindow(d);
    userProcessPending();
    userSetModalDialogHook(nullptr);
    userHookNextMessageBox(nullptr);
    g_current = nullptr;
}

const DialogTemplate& WindowTest::makeTemplate(std::vector<DialogItemTemplate> items, short cx,
                                               short cy, DWORD style, int pointSize) {
    // Each item list gets its own heap vector, so the pointer stored in the template survives
    // growth of m_items.
    m_items.push_back(std::make_unique<std::vector<DialogItemTemplate>>(std::move(items)));
    auto t = std::make_unique<DialogTemplate>();
    *t = {100,
          "テスト",
          0,
          0,
          cx,
          cy,
          style,
          0,
          "MS UI Gothic",
          pointSize,
          m_items.back()->data(),
          int(m_items.back()->size())};
    m_templates.push_back(std::move(t));
    return *m_templates.back();
}

HWND WindowTest::create(std::vector<DialogItemTemplate> items, short cx, short cy, DWORD style,
                        int pointSize) {
    HWND d = CreateDialogIndirectParamA(
        nullptr, &makeTemplate(std::move(items), cx, cy, style, pointSize), nullptr, proc, 0);
    m_dialogs.push_back(d);
    userProcessPending();
    return d;
}

std::vector<std::pair<int, int>> WindowTest::commands() const {
    std::vector<std::pair<int, int>> out;
    for (const Message& m : m_log)
        if (m.msg == WM_COMMAND)
            out.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
    return out;
}

std::vector<Message> WindowTest::messagesOf(UINT msg) const {
    std::vector<Message> out;
    for (const Message& m : m_log)
        if (m.msg == msg)
            out.push_back(m);
    return out;
}

DialogItemTemplate item(int id, const char* cls, const char* text, short x, short y, short cx,
                        short cy, DWORD style, DWORD exStyle, int imageId) {
    // WS_VISIBLE is always ORed in; a hidden item is written as a brace initialiser instead.
    return {id, cls, text, x, y, cx, cy, DWORD(style | WS_VISIBLE), exStyle, imageId};
}

uint32_t surfacePixel(HWND dlg, int x, int y) {
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0, stride = 0;
    // 0xFFFFFFFF means no surface or a point outside it; a 0x00RRGGBB pixel never has its top byte
    // set.
    if (!userGetSurface(dlg, &pixels, &w, &h, &stride) || x < 0 || y < 0 || x >= w || y >= h)
        return 0xFFFFFFFFu;
    // stride is in bytes, so dividing by 4 gives pixels per row. With stride 800, y 2 and x 3 the
    // index is 2*200+3 = 403.
    return pixels[size_t(y) * size_t(stride / 4) + size_t(x)];
}
