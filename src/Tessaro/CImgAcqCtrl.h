// The acquisition controller: capture settings of the device, the capture graph, the ring of
// frame images and the display scale; and the callback object through which the media
// framework delivers frames.
#pragma once

#include "AdjustSettings.h"
#include "FrameRing.h"
#include "com/ComObject.h"
#include "dshow/DShow.h"

// The media framework calls BufferCB on its streaming thread for every frame; the object
// hands the frame to the process-wide controller.
class CSampleGrabberCB : public ISampleGrabberCB {
public:
    CSampleGrabberCB() = default;
    virtual ~CSampleGrabberCB() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SampleCB(double SampleTime, IMediaSample* pSample) override;
    HRESULT BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) override;

private:
    LONG m_cRef = 1;  // changed only by InterlockedIncrement / InterlockedDecrement
};

// The live view's size and the display pixels per image pixel (equal on both axes).
struct DisplayScale {
    int width = 0;
    int height = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

// Frees a media type handed out by the stream configuration: its format block, its pUnk and
// the block itself. NULL does nothing.
void DeleteMediaType(AM_MEDIA_TYPE* pmt);

class CImgAcqCtrl {
public:
    CImgAcqCtrl();
    CImgAcqCtrl(const CImgAcqCtrl&) = delete;
    CImgAcqCtrl& operator=(const CImgAcqCtrl&) = delete;
    virtual ~CImgAcqCtrl();

    // ---- Settings file (user-interface thread) ----
    int LoadSettings();  // always 1
    int SaveSettings();  // always 1; m_dwSaveError tells how the writes went

    // ---- Device list (user-interface thread, once, before the graph is built) ----
    // The number of video-input devices, named or not; DeviceList gets the named ones.
    int EnumDevices();

    // ---- Capture graph (user-interface thread) ----
    // 0, or the negative code of the step that failed; the graph is left stopped.
    int BuildGraph();
    // Releases whatever the build stored; the graph must be stopped.
    void Teardown();
    // Removes every filter downstream of filter, leaving filter in the graph.
    void RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter);
    // Disconnects every filter downstream of filter, leaving them in the graph.
    void DisconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter);

    // ---- Frame buffers (user-interface thread, while no frame can arrive) ----
    // Connects the capture filter to the grabber, rebuilds the ring for the connected format,
    // stores the capture size and sets the display scale. Always 0.
    int SetupBuffers(int width, int height);
    void FreeBuffers();

    // ---- Per frame (streaming thread) ----
    // Copies a bottom-up frame of length bytes into the ring, evaluates it by the chosen
    // method, extends FocusHistory and invalidates the dialog's panels. A frame shorter than
    // the ring's image is dropped.
    void ProcessFrame(const BYTE* frame, LONG length);

    // ERROR_SUCCESS, or the platform's error code of the last SaveSettings' first write that
    // failed.
    DWORD m_dwSaveError = ERROR_SUCCESS;
    int m_nDeviceNo = 1;  // 1-based position in the video-input enumeration
    int m_nXsize = 0;     // capture width
    int m_nYsize = 0;     // capture height
    DisplayScale m_DisplayScale;
    int m_nRunning = 0;  // set and cleared by the dialog
    FrameRing m_FrameRing;

    bool m_bComInitialized = false;
    ICreateDevEnum* m_pDevEnum = nullptr;
    IBaseFilter* m_pCapture = nullptr;
    IGraphBuilder* m_pGraph = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IBaseFilter* m_pGrabberFilter = nullptr;
    ISampleGrabber* m_pGrabber = nullptr;
    ICaptureGraphBuilder2* m_pBuilder = nullptr;
    IAMStreamConfig* m_pStreamConfig = nullptr;
    com::ComPtr<ICaptureGraphBuilder2> m_pFormatBuilder;
    CSampleGrabberCB* m_pCallback;

private:
    int FindDevice(IEnumMoniker* monikers, IMoniker** chosen);
    void RequestCaptureSize(int count, int capsSize);
};

// The one process-wide controller.
extern CImgAcqCtrl ImgAcqCtrl;
