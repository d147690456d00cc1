// The focus evaluation object: one image, four areas and the DFS divisor, and the two
// measures DFS and MTF over the image's luminance.
#pragma once

#include <atomic>

#include "RovUtil/RovUtil.h"

namespace rovfcs {
struct LumaKernels;
enum class KernelPath;
}  // namespace rovfcs

class CFcsCore {
public:
    // Mode 0 (MTF), divisor 3000, no image, every area {0, 0, 100, 100}, no buffer,
    // last result 0.0.
    CFcsCore();
    ~CFcsCore();
    CFcsCore(const CFcsCore&) = delete;
    CFcsCore& operator=(const CFcsCore&) = delete;

    // Always succeeds; kept as the object's initialisation step.
    BOOL Initialize();

    // ROV_OK; ROV_ERR_NO_IMAGE for NULL (the previous image stays); ROV_ERR_NO_MEMORY when
    // the luminance buffer for a new size cannot be allocated.
    int SetImage(HDIB image);
    // A NULL pointer changes nothing. Areas cover columns left..right and rows top..bottom-1.
    void SetMtfBlackArea(const RECT* area);
    void SetMtfWhiteArea(const RECT* area);
    void SetMtfSearchArea(const RECT* area);
    void SetDfsSearchArea(const RECT* area);
    void SetDfsNormalizeValue(int value);
    void SetMode(int mode);

    // ROV_OK also when no value results (equal reference means, a uniform search area);
    // then neither *out nor the last result is written. ROV_ERR_NO_IMAGE without an image
    // or pixels. A NULL out still updates the last result.
    int CalcMtf(double* out);
    // ROV_OK with a value; ROV_ERR_NO_IMAGE without an image or pixels; ROV_ERR_NO_MEMORY
    // without a luminance buffer. Images of neither 8 nor 24 bits give 0 differences.
    int CalcDfs(double* out);
    // Any thread. A NULL out is ignored.
    void GetResult(double* out) const;
    void Cleanup();

    // The parameter file "RovFcs.ini" in the current directory: read once, written back to
    // the same path. WriteIni gives ERROR_SUCCESS, or the platform's error of the first write
    // that failed (of the path itself when it could not be had at ReadIni).
    void ReadIni();
    DWORD WriteIni();

    // Runs the measures on the given kernels; nullptr when the processor lacks them.
    const rovfcs::LumaKernels* UseKernels(rovfcs::KernelPath path);

    int mode;
    int normalizeValue;
    HDIB image;
    RECT blackArea;
    RECT whiteArea;
    RECT searchArea;
    RECT dfsArea;
    // Luminance bytes, row-major, bufferWidth per row, bufferHeight rows: MTF keeps a 24-bit
    // search area's luminance here for its second visit; the other sums pass at most one row
    // through the first row.
    BYTE* luminance;
    // Written by the computing thread, read by any thread, whole: a relaxed atomic suffices,
    // as the value itself is all that is shared. 0.0 until a computation produces one.
    std::atomic<double> lastResult;
    char iniPath[MAX_PATH];
    DWORD iniPathError;  // why iniPath is empty
    int bufferWidth;
    int bufferHeight;

private:
    bool SizeBuffer(int width, int height);

    const rovfcs::LumaKernels* m_kernels;
};
