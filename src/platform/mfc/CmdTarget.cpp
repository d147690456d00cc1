#include "MessageMap.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// The root of every message map: no entries and no base.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
    // ON_COMMAND entries have code 0, BN_CLICKED: a button click and a menu or accelerator
    // command reach the same handler.
    const AFX_MSGMAP_ENTRY* e = mfc::findEntry(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& x) {
        return x.nMessage == WM_COMMAND && x.nCode == static_cast<UINT>(nCode) && nID >= x.nID &&
               nID <= x.nLastID;
    });
    if (e == nullptr)
        return FALSE;
    (this->*e->pfn)();
    return TRUE;
}
