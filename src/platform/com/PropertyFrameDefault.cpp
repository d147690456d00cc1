// Stands in until a dialog layer provides the property frame; its definition wins.
#include "com/Com.h"

__attribute__((weak)) HRESULT OleCreatePropertyFrame(HWND, UINT, UINT, LPCOLESTR, ULONG,
                                                     LPUNKNOWN*, ULONG, LPCLSID, LCID, DWORD,
                                                     LPVOID) {
    return E_NOTIMPL;
}
