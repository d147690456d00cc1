// The capture graph the program builds (a device's capture filter feeding a Sample Grabber
// for RGB24 video, no renderer), put together here so that tests can drive the framework
// underneath it: running, stopping, reconnecting and tearing down.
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
    IAMStreamConfig* config = nullptr;
    LONG width = 0;  // a size to set before connecting; 0 keeps the device's own
    LONG height = 0;
    DWORD connectedImageSize = 0;  // biSizeImage of the grabber's connection, 0 when unconnected
};

// Builds the graph over the first video-input device with callback as the grabber's
// BufferCB. S_OK, or the result of the first call that failed (S_FALSE for an empty device
// category); teardown releases whatever was made either way.
HRESULT buildGraph(CaptureGraph& g, ISampleGrabberCB* callback);
// Connects the capture filter's preview to the grabber and reads the connected format.
HRESULT connectGrabber(CaptureGraph& g);
// Releases everything the build stored; uninitialises COM when the build initialised it.
void teardown(CaptureGraph& g);
// Disconnects every filter downstream of filter, leaving them in the graph.
void disconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter);
// Removes every filter downstream of filter from the graph.
void removeDownstream(IGraphBuilder* graph, IBaseFilter* filter);
void deleteMediaType(AM_MEDIA_TYPE* mt);
