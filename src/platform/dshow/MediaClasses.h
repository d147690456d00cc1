// Creators of the platform's media classes, registered behind CoCreateInstance.
#pragma once

#include "dshow/DShow.h"

namespace dshow {

HRESULT createSystemDeviceEnum(REFIID riid, void** ppv);
HRESULT createFilterGraph(REFIID riid, void** ppv);
HRESULT createCaptureGraphBuilder(REFIID riid, void** ppv);
HRESULT createSampleGrabber(REFIID riid, void** ppv);
HRESULT createNullRenderer(REFIID riid, void** ppv);
HRESULT createSmartTee(REFIID riid, void** ppv);
HRESULT createStreamFormatPage(REFIID riid, void** ppv);
HRESULT createImageQualityPage(REFIID riid, void** ppv);

// Adds every class above to the class registry; done once when the library is loaded.
bool registerMediaClasses();

}  // namespace dshow
