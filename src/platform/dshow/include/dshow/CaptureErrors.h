// Result codes of capture devices that carry the errno of the device call behind them, so
// that the cause reaches whoever reads the HRESULT: FACILITY_ITF, code 0x7000 + errno.
#pragma once

#include <string>

#include "com/Com.h"

// The result code for a device call that failed with error. Any thread.
constexpr HRESULT captureError(int error) {
    return static_cast<HRESULT>(0x80047000u | (static_cast<unsigned>(error) & 0xFFFu));
}
// The errno inside a captureError, or 0 for any other code. Any thread.
constexpr int captureErrno(HRESULT hr) {
    return (static_cast<unsigned>(hr) & 0xFFFFF000u) == 0x80047000u ? static_cast<int>(hr & 0xFFF)
                                                                    : 0;
}
// A stream that ended after a run of frames it could not use (damaged, cut short, not
// decodable): no device call failed, so it carries no errno. Any thread.
constexpr HRESULT CaptureDamagedFrames = static_cast<HRESULT>(0x80046000u);
// What a captureError means to an operator ("camera busy: another program is using it").
// Any thread.
std::string captureErrorText(HRESULT hr);
// What a refused control change (a captureError of setting a control) means to an operator:
// the camera did not accept the change, and why when the errno tells. Any thread.
std::string controlRefusalText(HRESULT hr);
