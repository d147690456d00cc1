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

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCaptureSize(640, 480);
        ImgAcqCtrl.m_nDeviceNo = 1;
        DeviceList.clear();
        AddDevice("Simulated lens camera");
        settings = DefaultAdjustValues();
        settings.Area = {220, 140, 200, 200};
    }
    void TearDown() override { DeviceList.clear(); }

    static void SetCaptureSize(int width, int height)
    {
        ImgAcqCtrl.m_nXsize = width;
        ImgAcqCtrl.m_nYsize = height;
        const double scale = width < 640 && height < 480 ? 1.0 : std::min(640.0 / width, 480.0 / height);
        ImgAcqCtrl.m_DisplayScale = {static_cast<int>(width * scale + 0.5), static_cast<int>(height * scale + 0.5), scale, scale};
    }

    static void AddDevice(const std::string& name)
    {
        DeviceEntry e{};
        e.index = static_cast<int>(DeviceList.size());
        std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
        DeviceList.push_back(e);
    }

    // Runs the main dialog on `settings`; act gets the dialog once shown and must end it.
    INT_PTR Run(const std::function<void(CTessaroDlg&, HWND)>& act,
                const std::function<void(HWND)>& nested = nullptr)
    {
        AdjustSettings.Set(settings);
        CTessaroDlg dlg;
        return RunModal(dlg, [&](HWND wnd) { act(dlg, wnd); }, nested);
    }

    static std::string ArtifactPath(const std::string& name)
    {
        std::filesystem::create_directories(TESSARO_ARTIFACT_DIR);
        return std::string(TESSARO_ARTIFACT_DIR) + "/" + name;
    }

    ADJUST_VALUES settings{};
};
