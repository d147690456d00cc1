// Task memory, length-prefixed strings and variants.
#include <cstdlib>
#include <cstring>

#include "com/Com.h"

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    // A zero-byte request gets one byte, so a success is always a distinct non-null block.
    return std::malloc(cb ? cb : 1);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    if (!pv)
        return CoTaskMemAlloc(cb);
    // Size 0 frees the block and returns NULL rather than leaving that case to realloc.
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

// A BSTR points just past a 32-bit byte count and is followed by a 16-bit terminator.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    // Caps ui so the byte count plus prefix and terminator cannot overflow a DWORD.
    if (ui > 0x7FFFFFF0u / sizeof(OLECHAR))
        return nullptr;
    DWORD bytes = ui * sizeof(OLECHAR);
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<OLECHAR*>(block + sizeof(DWORD));
    if (strIn)
        std::memcpy(text, strIn, bytes);
    else
        std::memset(text, 0, bytes);
    // The terminator lies outside the counted bytes, so SysStringLen leaves it out.
    text[ui] = 0;
    return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz)
        return nullptr;
    UINT n = 0;
    while (psz[n])
        ++n;
    return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstrString) {
    if (bstrString)
        std::free(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof bytes);
    return bytes;
}

UINT SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg)
        pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg)
        return E_INVALIDARG;
    switch (pvarg->vt) {
    case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
    case VT_UNKNOWN:
        if (pvarg->punkVal)
            pvarg->punkVal->Release();
        break;
    default: break;
    }
    pvarg->vt = VT_EMPTY;
    // Zeroing the value as well leaves no stale BSTR or interface pointer in a cleared variant.
    pvarg->llVal = 0;
    return S_OK;
}
