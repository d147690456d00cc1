// Enumerators over a snapshot of interface pointers (pins, filters, monikers): each holds
// one reference per item and hands out new references.
#pragma once

#include <vector>

#include "com/ComObject.h"

namespace dshow {

// Each item gets one reference here, matched by the Release in the destructor. Next adds one more
// reference for each item it hands out, and the caller owns that reference.
template <class IEnum, class Item>
class SnapshotEnum final : public com::ComObject<IEnum> {
public:
    // Takes a reference to each item.
    SnapshotEnum(const IID& iid, const std::vector<Item*>& items, size_t position = 0)
        : m_iid(iid), m_items(items), m_position(position) {
        for (Item* item : m_items)
            item->AddRef();
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return this->template queryOnly<IEnum>(riid, ppv, m_iid);
    }

    HRESULT Next(ULONG count, Item** items, ULONG* fetched) override {
        // A null fetched is accepted only when exactly one item is asked for, because the S_OK or
        // S_FALSE result then tells the caller the count.
        if (!items || (!fetched && count != 1))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_position < m_items.size()) {
            items[n] = m_items[m_position++];
            items[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        // S_FALSE means the snapshot ran out. For example, with 3 items, position 2 and count 2,
        // one item is fetched.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        size_t left = m_items.size() - m_position;
        // The step is clamped so the position never passes the end. For example, with 5 items at
        // position 3, Skip(4) moves to 5 and returns S_FALSE.
        m_position += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnum** clone) override {
        // The clone starts at this enumerator's current position and takes its own references
        // through the constructor.
        if (!clone)
            return E_POINTER;
        *clone = new SnapshotEnum(m_iid, m_items, m_position);
        return S_OK;
    }

private:
    ~SnapshotEnum() override {
        for (Item* item : m_items)
            item->Release();
    }

    const IID& m_iid;
    std::vector<Item*> m_items;
    size_t m_position;
};

}  // namespace dshow
