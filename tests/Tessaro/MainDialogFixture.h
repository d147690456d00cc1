// The main dialog over settings and a capture size of the test's choosing, without a graph.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "DialogDriver.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "resource.h"

// Puts the current directory back as it was when the object was made.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : m_saved(std::filesystem::current_path()) {}
    ~CurrentDirectoryGuard() { std::filesystem::current_path(m_saved); }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    std::filesystem::path m_saved;
};

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCaptureSize(640, 480);
        ImgAcqCtrl.m_nDeviceNo = 1;
        DeviceList.clear();
        AddDevice("Simulated lens camera");
        settings = DefaultAdjustValues();
        settings.Area = {220, 140, 200, 200};
    }
    void TearDown() override { DeviceList.clear(); }

public:
    static void SetCaptureSize(int width, int height) {
        ImgAcqCtrl.m_nXsize = width;
        ImgAcqCtrl.m_nYsize = height;
        const double scale =
            width < 640 && height < 480 ? 1.0 : std::min(640.0 / width, 480.0 / height);
        ImgAcqCtrl.m_DisplayScale = {static_cast<int>(width * scale + 0.5),
                                     static_cast<int>(height * scale + 0.5), scale, scale};
    }

    static void AddDevice(const std::string& name) {
        DeviceEntry e{};
        e.index = static_cast<int>(DeviceList.size());
        std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
        DeviceList.push_back(e);
    }

protected:
    // Runs the main dialog on `settings`; act gets the dialog once shown and must end it.
    INT_PTR Run(const std::function<void(CTessaroDlg&, HWND)>& act,
                const std::function<void(HWND)>& nested = nullptr) {
        AdjustSettings.Set(settings);
        CTessaroDlg dlg;
        return RunModal(
            dlg, [&](HWND wnd) { act(dlg, wnd); }, nested);
    }

    static std::string ArtifactPath(const std::string& name) {
        std::filesystem::create_directories(TESSARO_ARTIFACT_DIR);
        return std::string(TESSARO_ARTIFACT_DIR) + "/" + name;
    }

    ADJUST_VALUES settings{};
};

#include <cmath>
#include <functional>
#include <vector>

#include "FrameHelpers.h"
#include "FrameRing.h"
#include "RovUtil/RovUtil.h"

// A frame of width x height whose top-down pixel (x, y) is colour(x, y) (0x00RRGGBB) made
// the ring's latest image, with the display scale the pipeline would set for that size.
inline void LoadFrame(int width, int height, const std::function<uint32_t(int, int)>& colour) {
    MainDialogTest::SetCaptureSize(width, height);
    const double s = ImgAcqCtrl.m_DisplayScale.scaleX;
    RovUtilSetDrawScale(s, s, nullptr, nullptr);
    const size_t stride = FrameStride(width);
    ImgAcqCtrl.m_FrameRing.Allocate(
        width, height, Rgb24Header(width, height, static_cast<DWORD>(stride * height)));
    std::vector<BYTE> frame(stride * height);
    for (int y = 0; y < height; ++y) {
        BYTE* row = &frame[static_cast<size_t>(height - 1 - y) * stride];  // bottom-up
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            row[3 * x] = static_cast<BYTE>(c);
            row[3 * x + 1] = static_cast<BYTE>(c >> 8);
            row[3 * x + 2] = static_cast<BYTE>(c >> 16);
        }
    }
    ImgAcqCtrl.m_FrameRing.Store(frame.data(), frame.size());
}

inline void UnloadFrame() {
    ImgAcqCtrl.m_FrameRing.Free();
    RovUtilSetDrawScale(1.0, 1.0, nullptr, nullptr);
}

// 0x00BBGGRR as the surface's 0x00RRGGBB.
inline uint32_t SurfaceColour(COLORREF c) {
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// What the dialog's surface holds at client pixel (x, y), 0x00RRGGBB.
inline uint32_t Pixel(HWND dlg, int x, int y) {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    if (!userGetSurface(dlg, &pixels, &width, &height, &stride) || x < 0 || y < 0 || x >= width ||
        y >= height)
        return 0xFFFFFFFF;
    return pixels[static_cast<size_t>(y) * (stride / 4) + x] & 0xFFFFFF;
}

inline void Repaint(HWND dlg) {
    InvalidateRect(dlg, nullptr, TRUE);
    UpdateWindow(dlg);
    userProcessPending();
}
