// The profile functions over a settings file of 10 MB of blank lines, with the program's
// sections at its end. Start-up reads about 30 values and shut-down writes 12; both must
// stay well within a second each for such a file, so one get must take at most 30 ms and
// one write at most 80 ms (the write syncs the file and its folder).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "kernel/WinKernel.h"

namespace {

class BlankLineFile {
public:
    BlankLineFile() {
        char pattern[] = "/tmp/tessaro-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        m_path = m_folder + "/Tessaro.ini";
        std::ofstream(m_path, std::ios::binary)
            << std::string(10 << 20, '\n') << "[SYSTEM]\nDeviceNo=1\n[DFS]\nNormalize=5000\n";
    }
    ~BlankLineFile() {
        ::unlink(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_folder;
    std::string m_path;
};

void BM_ProfileGetFromBlankLines(benchmark::State& state) {
    BlankLineFile file;
    char value[100];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GetPrivateProfileStringA("DFS", "Normalize", "000", value, sizeof value, file.path()));
    }
}
BENCHMARK(BM_ProfileGetFromBlankLines)->Unit(benchmark::kMillisecond);

void BM_ProfileWriteToBlankLines(benchmark::State& state) {
    BlankLineFile file;
    int n = 0;
    for (auto _ : state) {
        std::string value = std::to_string(++n);  // a new value each time: the file is written
        benchmark::DoNotOptimize(WritePrivateProfileStringA("SYSTEM", "Xsize", value.c_str(), file.path()));
    }
}
BENCHMARK(BM_ProfileWriteToBlankLines)->Unit(benchmark::kMillisecond);

}  // namespace
