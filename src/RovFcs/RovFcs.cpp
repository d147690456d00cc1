#include "RovFcs/RovFcs.h"

#include <cstdio>
#include <new>

#include "FcsCore.h"

namespace {

// Changed only by RovFcsInitialize and RovFcsTerminate, while no frame is evaluated.
bool fcsInitialized = false;
CFcsCore* fcsObject = nullptr;
// The outcome of the last RovFcsTerminate's write, and the file it went to.
DWORD fcsSaveError = ERROR_SUCCESS;
char fcsSavePath[MAX_PATH] = "";

}  // namespace

int RovFcsObjCreate(CFcsCore** out) {
    if (!out)
        return ROV_ERR_NULL_POINTER;
    CFcsCore* object = new (std::nothrow) CFcsCore;
    if (!object)
        return ROV_ERR_NO_MEMORY;
    if (!object->Initialize()) {
        object->Cleanup();
        delete object;
        return ROV_ERR_INIT;
    }
    *out = object;
    return ROV_OK;
}

void RovFcsObjDestroy(CFcsCore* object) {
    if (!object)
        return;
    object->Cleanup();
    delete object;
}

int RovFcsObjSetImage(CFcsCore* object, HDIB image) {
    return object ? object->SetImage(image) : ROV_ERR_NULL_POINTER;
}

void RovFcsObjSetMtfBlackArea(CFcsCore* object, const RECT* area) {
    if (object)
        object->SetMtfBlackArea(area);
}

void RovFcsObjSetMtfWhiteArea(CFcsCore* object, const RECT* area) {
    if (object)
        object->SetMtfWhiteArea(area);
}

void RovFcsObjSetMtfSearchArea(CFcsCore* object, const RECT* area) {
    if (object)
        object->SetMtfSearchArea(area);
}

void RovFcsObjSetDfsSearchArea(CFcsCore* object, const RECT* area) {
    if (object)
        object->SetDfsSearchArea(area);
}

void RovFcsObjSetDfsNormalizeValue(CFcsCore* object, int value) {
    if (object)
        object->SetDfsNormalizeValue(value);
}

void RovFcsObjSetMode(CFcsCore* object, int mode) {
    if (object)
        object->SetMode(mode);
}

int RovFcsObjCalcMtf(CFcsCore* object, double* out) {
    return object ? object->CalcMtf(out) : ROV_ERR_NULL_POINTER;
}

int RovFcsObjCalcDfs(CFcsCore* object, double* out) {
    return object ? object->CalcDfs(out) : ROV_ERR_NULL_POINTER;
}

void RovFcsObjGetResult(CFcsCore* object, double* out) {
    if (object)
        object->GetResult(out);
}

int RovFcsInitialize() {
    // A second call keeps the object it made (and the path it read) instead of losing it.
    if (fcsInitialized)
        return ROV_OK;
    const int result = RovFcsObjCreate(&fcsObject);
    if (result != ROV_OK)
        return result;
    fcsObject->ReadIni();
    fcsInitialized = true;
    return ROV_OK;
}

void RovFcsTerminate() {
    if (!fcsInitialized)
        return;
    fcsInitialized = false;
    fcsSaveError = fcsObject->WriteIni();
    std::snprintf(fcsSavePath, sizeof fcsSavePath, "%s",
                  fcsObject->iniPath[0] ? fcsObject->iniPath : "RovFcs.ini");
    RovFcsObjDestroy(fcsObject);
    fcsObject = nullptr;
}

DWORD RovFcsGetSaveError(char* path, DWORD size) {
    if (path && size > 0)
        std::snprintf(path, size, "%s", fcsSavePath);
    return fcsSaveError;
}

int RovFcsSetImage(HDIB image) {
    return RovFcsObjSetImage(fcsObject, image);
}

void RovFcsSetMtfBlackArea(const RECT* area) {
    RovFcsObjSetMtfBlackArea(fcsObject, area);
}

void RovFcsSetMtfWhiteArea(const RECT* area) {
    RovFcsObjSetMtfWhiteArea(fcsObject, area);
}

void RovFcsSetMtfSearchArea(const RECT* area) {
    RovFcsObjSetMtfSearchArea(fcsObject, area);
}

void RovFcsSetDfsSearchArea(const RECT* area) {
    RovFcsObjSetDfsSearchArea(fcsObject, area);
}

void RovFcsSetDfsNormalizeValue(int value) {
    RovFcsObjSetDfsNormalizeValue(fcsObject, value);
}

void RovFcsSetMode(int mode) {
    RovFcsObjSetMode(fcsObject, mode);
}

int RovFcsCalcMtf(double* out) {
    return RovFcsObjCalcMtf(fcsObject, out);
}

int RovFcsCalcDfs(double* out) {
    return RovFcsObjCalcDfs(fcsObject, out);
}

void RovFcsGetResult(double* out) {
    RovFcsObjGetResult(fcsObject, out);
}
