// The profile functions over a settings file of 10 MB of blank lines. Start-up reads about
// 30 values and shut-down writes 12 (each a whole new file, synced); each must stay well
// within 5 s for such a file: one get at most 30 ms, the 12 writes at most 1 s together.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "kernel/WinKernel.h"

namespace {

class BlankLineFile {
public:
    enum Content { Blank, WithSettings };
    explicit BlankLineFile(Content content = WithSettings) {
        char pattern[] = "/tmp/tessaro-bench-XXXXXX";
        m_folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        m_path = m_folder + "/Tessaro.ini";
        std::ofstream(m_path, std::ios::binary)
            << std::string(10 << 20, '\n')
            << (content == WithSettings ? "[SYSTEM]\nDeviceNo=1\n[DFS]\nNormalize=5000\n" : "");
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

// The writes of shut-down, each adding its key, into a fresh file each time.
void BM_ProfileShutdownWritesToBlankLines(benchmark::State& state) {
    static const char* const keys[] = {
        "DeviceNo", "Xsize",     "Ysize",          "Area",      "AreaColor",      "AdjustMode",
        "AreaDisp", "WhiteArea", "WhiteAreaColor", "BlackArea", "BlackAreaColor", "Normalize"};
    for (auto _ : state) {
        state.PauseTiming();
        BlankLineFile file(BlankLineFile::Blank);
        state.ResumeTiming();
        for (const char* key : keys) {
            benchmark::DoNotOptimize(WritePrivateProfileStringA("SYSTEM", key, "1", file.path()));
        }
    }
}
BENCHMARK(BM_ProfileShutdownWritesToBlankLines)->Unit(benchmark::kMillisecond);

}  // namespace
