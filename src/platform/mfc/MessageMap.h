// Walking message maps: the class's own map first, then each base map, so a derived
// entry hides its base's.
#pragma once

#include "mfc/Afx.h"

namespace mfc {

template <typename Match>
const AFX_MSGMAP_ENTRY* findEntry(const AFX_MSGMAP* map, Match match) {
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (match(*e))
                return e;
        }
    }
    return nullptr;
}

}  // namespace mfc
