// The capture graph as the acquisition code builds, reconnects and tears it down, step by
// step with the same calls, arguments and failure codes, so that tests drive the framework
// the way the program does.
#pragma once

#include "com/ComObject.h"
#include "dshow/DShow.h"

struct CaptureGraph {
    bool comInitialised = false;
    ICreateDevEnum* devEnum = nullptr;
    IBaseFilter* capture = nullptr;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IBaseFilter* grabberFilter = nullptr;
    ISampleGrabber* grabber = nullptr;
    ICaptureGraphBuilder2* builder = nullptr;
    com::ComPtr<ICaptureGraphBuilder2> pageBuilder;
    IAMStreamConfig* config = nullptr;
    LONG width = 0;  // requested capture size, then the size in use
    LONG height = 0;
    bool sizeRefused = false;
    DWORD connectedImageSize = 0;  // biSizeImage of the grabber's connection, 0 when unconnected
};

// 0, or -1 .. -17 for the step that failed (-4 when the device number names no device).
int buildGraph(CaptureGraph& g, int deviceNumber, ISampleGrabberCB* callback);
// Connects the capture filter's preview to the grabber and reads the connected format.
void connectGrabber(CaptureGraph& g);
// Releases everything the build stored; uninitialises COM when the build initialised it.
void teardown(CaptureGraph& g);
// Removes (or only disconnects) every filter downstream of filter.
void removeDownstream(IGraphBuilder* graph, IBaseFilter* filter);
void disconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter);
void deleteMediaType(AM_MEDIA_TYPE* mt);
