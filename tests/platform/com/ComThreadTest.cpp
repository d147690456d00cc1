/*
 * Checks that COM initialisation belongs to each thread and that AddRef and Release stay exact
 * while eight threads hammer one object. The live object count shows the object is freed once, and
 * only by the last Release.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "com/ComObject.h"

using com::ComObject;
using com::liveObjectCount;

namespace {
class Counted final : public ComObject<IUnknown> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        return riid == IID_IUnknown ? handOut<IUnknown>(ppv) : E_NOINTERFACE;
    }
};
}  // namespace

TEST(ComThreads, ApartmentsBelongToTheirThread) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    HRESULT other = E_FAIL;
    std::thread([&] {
        other = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK) << "another thread starts without COM";
    CoUninitialize();
}

TEST(ComThreads, ConcurrentReferencesFreeTheObjectExactlyOnce) {
    LONG before = liveObjectCount();
    auto* object = new Counted;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread's reference is taken before the thread starts, so the count can't reach zero
        // while any loop runs; after the joins only the creation reference remains.
        object->AddRef();
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
            object->Release();
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(liveObjectCount(), before + 1);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(liveObjectCount(), before);
}
