// A runtime folder of the test program's own ($XDG_RUNTIME_DIR, mode 700), so that the named
// mutexes its tests make meet no real instance's and stay nowhere: the folder goes, with
// what it holds, when the program ends. Register it once per program with
// testing::AddGlobalTestEnvironment.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

class PrivateRuntimeFolder : public testing::Environment {
public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessaro-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);  // made with mode 700
        m_path = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    static std::string path() {
        const char* folder = ::getenv("XDG_RUNTIME_DIR");
        return folder ? folder : "";
    }

private:
    std::string m_path;
};
