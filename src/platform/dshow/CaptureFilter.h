// The capture filter over a CaptureSource, and the internal access its image-quality page
// uses to reach the source's controls.
#pragma once

#include <memory>

#include "dshow/CaptureSource.h"
#include "dshow/DShow.h"

namespace dshow {

struct ISourceAccess : IUnknown {
    // The device behind the filter; valid while the caller holds the filter.
    virtual CaptureSource* source() = 0;

protected:
    ~ISourceAccess() = default;
};
extern const IID IID_ISourceAccess;

// Fills pages with one page class (task memory); E_POINTER for NULL.
HRESULT fillPages(CAUUID* pages, const CLSID& page);

}  // namespace dshow
