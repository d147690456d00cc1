// Capture devices in the media framework: the device enumerator, device monikers and the
// capture filter over a CaptureSource. The platform's system device enumerator lists
// enumerateCaptureSources(); a test registers an enumerator over sources of its own with
// CoRegisterClassObject(CLSID_SystemDeviceEnum, ...). Call on a thread that has COM.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dshow/CaptureSource.h"
#include "dshow/DShow.h"

namespace dshow {

using CaptureSources = std::vector<std::shared_ptr<CaptureSource>>;
// Called once for every CreateClassEnumerator of the video-input category.
using SourceLister = std::function<CaptureSources()>;

// A system device enumerator whose video-input category holds the sources lister returns.
HRESULT createDeviceEnumerator(SourceLister lister, ICreateDevEnum** ppEnum);
// A class object creating such enumerators, to register under CLSID_SystemDeviceEnum.
HRESULT createDeviceEnumeratorFactory(SourceLister lister, IClassFactory** ppFactory);
// A device's moniker: BindToStorage gives its property bag ("FriendlyName" as a BSTR, absent
// for a source with an empty name), BindToObject its capture filter.
HRESULT createDeviceMoniker(std::shared_ptr<CaptureSource> source, IMoniker** ppMoniker);
// The capture filter over source: one output pin "Capture" of PIN_CATEGORY_CAPTURE with
// IAMStreamConfig; the filter and the pin's stream configuration offer property pages.
HRESULT createCaptureFilter(std::shared_ptr<CaptureSource> source, IBaseFilter** ppFilter);

}  // namespace dshow
