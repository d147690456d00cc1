/*
 * Runtime type checks walk a chain of CRuntimeClass records linked by base pointers, and CString
 * loads resource strings into a buffer that grows until the text fits.
 */
#include <vector>

#include "mfc/Afx.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Compares records by address from this class up through its bases; a NULL base never matches,
    // so it gives FALSE.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == base)
            return TRUE;
    }
    return FALSE;
}

BOOL CString::LoadString(UINT id) {
    // LoadStringA cuts the text to the buffer; a result that fills it may have been cut.
    constexpr int MaxSize = 1 << 20;
    // The buffer doubles from 256 up to 1 << 20 bytes. For example, a 300-character string gives n
    // = 255 at size 256, which may be cut, so it is read again at size 512 and gives 300, which is
    // kept.
    for (int size = 256; size <= MaxSize; size *= 2) {
        std::vector<char> buf(size);
        int n = ::LoadStringA(AfxGetResourceHandle(), id, buf.data(), size);
        if (n <= 0)
            return FALSE;
        if (n < size - 1 || size == MaxSize) {
            m_s.assign(buf.data(), n);
            return TRUE;
        }
    }
    return FALSE;
}
