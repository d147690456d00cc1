// Per-thread COM initialisation, counted as the platform counts it.
#include "Apartment.h"

namespace {
struct ThreadApartment {
    ULONG count = 0;  // successful initialisations not yet undone
    DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadApartment t_apartment;
}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved)
        return E_INVALIDARG;
    DWORD model =
        (dwCoInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
    ThreadApartment& a = t_apartment;
    if (a.count > 0) {
        if (a.model != model)
            return RPC_E_CHANGED_MODE;  // not counted: no CoUninitialize owed
        ++a.count;
        return S_FALSE;
    }
    a.model = model;
    a.count = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    if (t_apartment.count > 0)
        --t_apartment.count;
}

namespace com {
bool threadHasCom() {
    return t_apartment.count > 0;
}
}  // namespace com
