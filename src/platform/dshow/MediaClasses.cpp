/*
 * Registers each media class's creator in the built-in class registry under its CLSID, so that
 * creating one of those CLSIDs reaches the matching creator.
 */
#include "MediaClasses.h"

#include "com/ClassRegistry.h"

namespace dshow {

bool registerMediaClasses() {
    using com::addBuiltInClass;
    addBuiltInClass(CLSID_SystemDeviceEnum, createSystemDeviceEnum);
    addBuiltInClass(CLSID_FilterGraph, createFilterGraph);
    addBuiltInClass(CLSID_CaptureGraphBuilder2, createCaptureGraphBuilder);
    addBuiltInClass(CLSID_SampleGrabber, createSampleGrabber);
    addBuiltInClass(CLSID_NullRenderer, createNullRenderer);
    addBuiltInClass(CLSID_SmartTee, createSmartTee);
    addBuiltInClass(CLSID_StreamFormatPropertyPage, createStreamFormatPage);
    addBuiltInClass(CLSID_ImageQualityPropertyPage, createImageQualityPage);
    return true;
}

}  // namespace dshow
