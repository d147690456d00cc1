// A test fixture with COM initialised on the test thread and a check that every object
// created during the test was freed.
#pragma once

#include <gtest/gtest.h>

#include "com/ComObject.h"

class ComScope : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_live = com::liveObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(com::liveObjectCount(), m_live) << "an object was not freed";
        CoUninitialize();
    }
    LONG m_live = 0;
};
