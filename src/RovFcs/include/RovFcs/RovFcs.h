// Focus evaluation library: DFS and MTF focus measures over an image's luminance, on one
// process-wide evaluation object or on objects of the caller's own. A flat interface; no
// function throws. Results are ROV_OK or a negative ROV_ERR_ code (see RovUtil.h).
#pragma once

#include "RovUtil/RovUtil.h"

#define ROV_FCS_MODE_MTF 0
#define ROV_FCS_MODE_DFS 1

class CFcsCore;

// ---- Per-object layer: a NULL object gives ROV_ERR_NULL_POINTER or does nothing ----------

// ROV_ERR_NULL_POINTER for a NULL out, ROV_ERR_NO_MEMORY when no object can be allocated.
int RovFcsObjCreate(CFcsCore** out);
void RovFcsObjDestroy(CFcsCore* object);
int RovFcsObjSetImage(CFcsCore* object, HDIB image);
void RovFcsObjSetMtfBlackArea(CFcsCore* object, const RECT* area);
void RovFcsObjSetMtfWhiteArea(CFcsCore* object, const RECT* area);
void RovFcsObjSetMtfSearchArea(CFcsCore* object, const RECT* area);
void RovFcsObjSetDfsSearchArea(CFcsCore* object, const RECT* area);
void RovFcsObjSetDfsNormalizeValue(CFcsCore* object, int value);
void RovFcsObjSetMode(CFcsCore* object, int mode);
int RovFcsObjCalcMtf(CFcsCore* object, double* out);
int RovFcsObjCalcDfs(CFcsCore* object, double* out);
void RovFcsObjGetResult(CFcsCore* object, double* out);

// ---- Global layer on the process-wide object -----------------------------------------------

// Creates the object and reads "RovFcs.ini" from the current directory; while initialised,
// a further call changes nothing. User-interface thread, while no frame is evaluated.
int RovFcsInitialize();
// Writes the parameters back to the file read at initialisation and destroys the object;
// nothing without a successful RovFcsInitialize. User-interface thread.
void RovFcsTerminate();
// How the parameter file's write at the last RovFcsTerminate went: ERROR_SUCCESS (also when
// there was none), or the platform's error code of the first write that failed. path (size
// bytes, may be NULL) gets the file's path. User-interface thread.
DWORD RovFcsGetSaveError(char* path, DWORD size);

// The image and areas stay the caller's; areas are {left, top, right, bottom} with right
// included and bottom excluded, clipped to the image. Streaming thread.
int RovFcsSetImage(HDIB image);
void RovFcsSetMtfBlackArea(const RECT* area);
void RovFcsSetMtfWhiteArea(const RECT* area);
void RovFcsSetMtfSearchArea(const RECT* area);
void RovFcsSetDfsSearchArea(const RECT* area);
void RovFcsSetDfsNormalizeValue(int value);
// ROV_FCS_MODE_MTF or ROV_FCS_MODE_DFS; stored only.
void RovFcsSetMode(int mode);
// ROV_OK also when no value results; *out is then left as it was.
int RovFcsCalcMtf(double* out);
// Sum of the horizontal luminance differences / normalize value / 100.
int RovFcsCalcDfs(double* out);
// The last value computed (0.0 before the first). Any thread.
void RovFcsGetResult(double* out);
