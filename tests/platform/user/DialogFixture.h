// Test dialogs: templates built in place, a dialog procedure that records every message and
// lets a test answer some of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "user/ResourceStore.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"
#include "user/User.h"

struct Message {
    HWND wnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The messages of every dialog made through the fixture, and an optional handler; what the
// handler does not answer goes to DefDlgProcA.
class WindowTest : public testing::Test {
public:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    static INT_PTR proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void SetUp() override;
    void TearDown() override;

    // A dialog of the given controls, 9-point font unless pointSize says otherwise; shown.
    HWND create(std::vector<DialogItemTemplate> items, short cx = 200, short cy = 120,
                DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                int pointSize = 9);
    const DialogTemplate& makeTemplate(std::vector<DialogItemTemplate> items, short cx, short cy,
                                       DWORD style, int pointSize);

    // WM_COMMAND notifications (id, code) received so far.
    std::vector<std::pair<int, int>> commands() const;
    std::vector<Message> messagesOf(UINT msg) const;
    void clearLog() { m_log.clear(); }

    Handler m_handler;
    std::vector<Message> m_log;

private:
    std::vector<HWND> m_dialogs;
    std::vector<std::unique_ptr<std::vector<DialogItemTemplate>>> m_items;
    std::vector<std::unique_ptr<DialogTemplate>> m_templates;
};

// Template items: DialogItemTemplate fields in order, WS_VISIBLE added.
DialogItemTemplate item(int id, const char* cls, const char* text, short x, short y, short cx,
                        short cy, DWORD style = 0, DWORD exStyle = 0, int imageId = 0);

// The pixel of the dialog's surface at (x, y), 0x00RRGGBB.
uint32_t surfacePixel(HWND dlg, int x, int y);
