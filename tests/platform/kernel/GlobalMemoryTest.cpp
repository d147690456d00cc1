/*
 * Tests the global memory handle calls: zero-filled allocation, size, a lock count that rises with
 * each lock and falls with each unlock, and refusal of handles that were freed or never allocated.
 * Also checks that the interlocked helpers return the right values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/WinKernel.h"

TEST(GlobalMemory, ZeroFilledBlockCountsItsLocks) {
    // GHND asks for a movable block that is filled with zeros.
    HGLOBAL mem = GlobalAlloc(GHND, 64);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 64u);
    EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 0u);

    auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(GlobalLock(mem), bytes) << "a block does not move while locked";
    // The block was locked twice, so the lock count is 2.
    EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 2u);

    EXPECT_TRUE(GlobalUnlock(mem)) << "still locked once";
    // The unlock that brings the count to zero returns FALSE, just like an unlock on a block that
    // was never locked.
    EXPECT_FALSE(GlobalUnlock(mem)) << "count reached zero";
    EXPECT_FALSE(GlobalUnlock(mem)) << "not locked at all";
    EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 0u);
    // A successful free returns null.
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalMemory, FreedOrUnknownHandlesAreRefused) {
    HGLOBAL mem = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(mem), nullptr);
    int local = 0;
    // Tests a handle that was freed and the address of a stack variable that no allocation
    // produced.
    for (HGLOBAL bad : {mem, static_cast<HGLOBAL>(&local)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFree(bad), bad) << "GlobalFree returns a handle it refused";
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(Interlocked, IncrementAndDecrementReturnTheNewValue) {
    volatile LONG count = 1;
    EXPECT_EQ(InterlockedIncrement(&count), 2);
    EXPECT_EQ(InterlockedDecrement(&count), 1);
    EXPECT_EQ(InterlockedDecrement(&count), 0);
    // Exchange returns the old value 0. Compare-exchange then finds 7, stores 9 and returns the 7
    // it found.
    EXPECT_EQ(InterlockedExchange(&count, 7), 0);
    EXPECT_EQ(InterlockedCompareExchange(&count, 9, 7), 7);
    EXPECT_EQ(count, 9);
}
