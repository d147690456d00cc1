// The property frame: the property pages of objects shown in one modal window, apart from
// the window manager as the platform keeps it.
#pragma once

#include "com/Com.h"

// Shows the property pages cPages of pPageClsID for the objects given, modally, and returns
// when the operator closes the frame: S_OK for OK and Cancel alike. E_INVALIDARG for missing
// objects or pages, E_FAIL when no page could be created (nothing is shown). A page's refused
// apply is shown in a message box with the page's own words for it (GetErrorText).
// User-interface thread.
HRESULT OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption,
                               ULONG cObjects, LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID,
                               LCID lcid, DWORD dwReserved, LPVOID pvReserved);
