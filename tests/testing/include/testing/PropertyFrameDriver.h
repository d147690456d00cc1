// The driver through which tests operate the open property frame as the operator would.
// Tests and benchmarks only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/WinTypes.h"

// One control of a property page as the frame shows it.
struct PropertyFrameControl {
    DWORD kind;  // PAGE_CONTROL_SLIDER, _CHECK or _CHOICE
    std::string name;
    LONG value;                        // the position, check state or choice shown
    std::string valueText;             // the number beside a slider, a choice's text
    BOOL enabled;                      // FALSE for a greyed control
    std::vector<std::string> choices;  // a drop-down's texts
};

// The open property frame, driven as the operator would; pages and controls count from 0.
// User-interface thread, from within the hook only.
class PropertyFrameDriver {
public:
    virtual std::string caption() const = 0;
    virtual POINT position() const = 0;  // the frame's top-left in screen coordinates
    virtual int pageCount() const = 0;
    virtual std::string pageTitle(int page) const = 0;
    virtual int currentPage() const = 0;
    virtual void selectPage(int page) = 0;  // clicks the page's tab
    virtual int controlCount(int page) const = 0;
    virtual PropertyFrameControl control(int page, int index) const = 0;
    // Moves a slider to value, checks (1) or clears (0) a check box, or picks choice value;
    // the change is handled as the real control's. Nothing happens for a greyed control.
    virtual void setControl(int page, int index, LONG value) = 0;
    virtual void pressDefault(int page) = 0;  // the page's default-values button
    virtual BOOL applyEnabled() const = 0;
    virtual void pressApply() = 0;
    virtual void pressOk() = 0;
    virtual void pressCancel() = 0;
    virtual void pressCloseBox() = 0;
    virtual BOOL isOpen() const = 0;  // FALSE once OK, Cancel or the close box ended it
    // What has the keyboard: "tabs", "control <index>" of the current page, or a button by its
    // caption ("既定値", "OK", "キャンセル", "適用"); empty for anything else.
    virtual std::string focus() const = 0;
    // Writes what the screen shows of the frame as PNG.
    virtual BOOL savePng(const char* path) const = 0;

protected:
    ~PropertyFrameDriver() = default;
};
// Called with a driver of each property frame inside its modal loop once the frame is shown
// (olepro/PropertyFrameHook.h). A frame still open when it returns is closed as by Cancel, so
// that no test can leave it waiting. NULL removes it.
using PropertyFrameDrive = std::function<void(PropertyFrameDriver& frame)>;
void setPropertyFrameDriver(PropertyFrameDrive drive);
