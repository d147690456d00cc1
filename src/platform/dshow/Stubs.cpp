/*
 * Placeholder factories: each one nulls its out pointer when given one and returns E_NOTIMPL, so
 * no enumerator, moniker or filter is ever produced.
 */
#include "dshow/CaptureDevices.h"

namespace tessaro::dshow {
HRESULT createDeviceEnumerator(SourceLister, ICreateDevEnum** p) { if (p) *p = nullptr; return E_NOTIMPL; }
HRESULT createDeviceEnumeratorFactory(SourceLister, IClassFactory** p) { if (p) *p = nullptr; return E_NOTIMPL; }
HRESULT createDeviceMoniker(std::shared_ptr<CaptureSource>, IMoniker** p) { if (p) *p = nullptr; return E_NOTIMPL; }
HRESULT createCaptureFilter(std::shared_ptr<CaptureSource>, IBaseFilter** p) { if (p) *p = nullptr; return E_NOTIMPL; }
}
