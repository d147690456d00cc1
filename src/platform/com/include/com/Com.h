// The component object model subset of the stand-in platform: IUnknown, result codes,
// apartments, a class registry behind CoCreateInstance, task memory, BSTR, VARIANT,
// property bags, monikers and property pages. Interfaces are pure virtual structs with the
// platform's method names, parameter order and results.
#pragma once

#include "kernel/WinTypes.h"

// ---- Result codes ---------------------------------------------------------------------

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)

#define S_OK                      ((HRESULT)0x00000000L)
#define S_FALSE                   ((HRESULT)0x00000001L)
#define E_NOTIMPL                 ((HRESULT)0x80004001L)
#define E_NOINTERFACE             ((HRESULT)0x80004002L)
#define E_POINTER                 ((HRESULT)0x80004003L)
#define E_ABORT                   ((HRESULT)0x80004004L)
#define E_FAIL                    ((HRESULT)0x80004005L)
#define E_UNEXPECTED              ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED            ((HRESULT)0x80070005L)
#define E_OUTOFMEMORY             ((HRESULT)0x8007000EL)
#define E_INVALIDARG              ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION     ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG       ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED       ((HRESULT)0x800401F0L)
#define CO_E_OBJNOTREG            ((HRESULT)0x800401FBL)
#define RPC_E_CHANGED_MODE        ((HRESULT)0x80010106L)
#define DISP_E_TYPEMISMATCH       ((HRESULT)0x80020005L)
#define MK_E_NOOBJECT             ((HRESULT)0x800401E5L)
#define STG_E_FILENOTFOUND        ((HRESULT)0x80030002L)

// ---- Basic types ------------------------------------------------------------------------

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;
typedef DWORD LCID;
typedef unsigned short VARTYPE;
typedef SHORT VARIANT_BOOL;
#define VARIANT_TRUE  ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

extern const GUID GUID_NULL;
#define CLSID_NULL GUID_NULL
#define IID_NULL   GUID_NULL

inline BOOL IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b ? TRUE : FALSE;
}
inline BOOL IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}

// ---- IUnknown and class objects ---------------------------------------------------------

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IPersist;
extern const IID IID_IBindCtx;
extern const IID IID_IErrorLog;
extern const IID IID_IPropertyBag;
extern const IID IID_IMoniker;
extern const IID IID_IEnumMoniker;
extern const IID IID_ISpecifyPropertyPages;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // objects are destroyed by their last Release
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

// Bind contexts and error logs are accepted as arguments but never needed: callers pass NULL.
struct IBindCtx : IUnknown {
protected:
    ~IBindCtx() = default;
};
struct IErrorLog : IUnknown {
protected:
    ~IErrorLog() = default;
};

// ---- Apartments and the class registry --------------------------------------------------

#define COINIT_MULTITHREADED     0x0
#define COINIT_APARTMENTTHREADED 0x2

#define CLSCTX_INPROC_SERVER  0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER   0x4
#define CLSCTX_REMOTE_SERVER  0x10
#define CLSCTX_INPROC         (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER         (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define REGCLS_SINGLEUSE      0
#define REGCLS_MULTIPLEUSE    1
#define REGCLS_MULTI_SEPARATE 2

// Initialises COM on the calling thread as a single-threaded apartment. S_OK the first time
// on a thread, S_FALSE when the thread already has COM (each success needs a CoUninitialize).
HRESULT CoInitialize(LPVOID pvReserved);
// As CoInitialize with the apartment model given; RPC_E_CHANGED_MODE when the thread already
// has COM in the other model.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Drops one initialisation of the calling thread.
void CoUninitialize();

// Creates an object of the class registered under rclsid in one of the contexts of
// dwClsContext: classes registered with CoRegisterClassObject (the latest first), then the
// platform's own classes (in-process servers). REGDB_E_CLASSNOTREG when no class fits,
// CLASS_E_NOAGGREGATION for an outer object, CO_E_NOTINITIALIZED on a thread without COM.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);
// The class object (an IClassFactory) of rclsid, by the same rules; pvReserved must be NULL.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv);
// Registers pUnk (an IClassFactory, one reference taken) as the class object of rclsid for the
// contexts given, ahead of any earlier registration, for the whole process (any thread,
// with or without COM); *lpdwRegister gets the cookie.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
// Removes a registration and releases its class object; CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD dwRegister);

// ---- Task memory and strings ------------------------------------------------------------

// Memory that crosses interfaces: allocated by one side, freed by the other. Any thread.
LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

// Length-prefixed wide strings. NULL input gives NULL; SysFreeString(NULL) does nothing.
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);  // characters, without the terminator; 0 for NULL
UINT SysStringByteLen(BSTR bstr);

// ---- VARIANT ----------------------------------------------------------------------------

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        SHORT iVal;
        USHORT uiVal;
        BYTE bVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        void* byref;
        void* record[2];  // a record and its type: the widest member, as on the platform
    };
};
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 24, "VARIANT is 24 bytes on 64-bit");

// vt = VT_EMPTY; the value is not touched.
void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (a BSTR, a reference) and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANTARG* pvarg);

// ---- Property bags and monikers ---------------------------------------------------------

struct IPropertyBag : IUnknown {
    // Reads a property into pVar. When pVar->vt is not VT_EMPTY the value is given in that
    // type (DISP_E_TYPEMISMATCH when it cannot be); E_INVALIDARG for a missing property.
    virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IMoniker : IUnknown {
    // The object the moniker names, as riidResult (a capture device: its filter).
    virtual HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                 void** ppvResult) = 0;
    // The object's storage, as riid (a capture device: IPropertyBag with "FriendlyName").
    virtual HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid,
                                  void** ppvObj) = 0;

protected:
    ~IMoniker() = default;
};

struct IEnumMoniker : IUnknown {
    // S_OK when celt monikers were returned, S_FALSE when fewer (the end was reached).
    virtual HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** ppenum) = 0;

protected:
    ~IEnumMoniker() = default;
};

// ---- Property pages ---------------------------------------------------------------------

// A counted array of GUIDs; pElems is task memory that the receiver frees (CoTaskMemFree).
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
    // Fills pPages with the class identifiers of the object's property pages.
    virtual HRESULT GetPages(CAUUID* pPages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

// The model behind one property page: a COM class created by its page class identifier
// (CoCreateInstance with IID_IPropertyPageModel), given the objects it edits, and listing
// its controls so that the property frame can show them. Values set are kept pending until
// Apply. Strings are UTF-8.
extern const IID IID_IPropertyPageModel;

enum PAGE_CONTROL_KIND {
    PAGE_CONTROL_SLIDER = 0,  // minimum..maximum in steps of step
    PAGE_CONTROL_CHECK = 1,   // value 0 or 1
    PAGE_CONTROL_CHOICE = 2,  // value 0..choiceCount - 1, texts from GetChoiceText
};

#define PAGE_CONTROL_NAME_MAX 128
struct PAGE_CONTROL {
    DWORD kind;  // PAGE_CONTROL_KIND
    LONG minimum;
    LONG maximum;
    LONG step;
    LONG value;  // current value, including a pending change
    LONG defaultValue;
    ULONG choiceCount;                 // PAGE_CONTROL_CHOICE only, else 0
    CHAR name[PAGE_CONTROL_NAME_MAX];  // zero-terminated UTF-8 label
    DWORD flags;                       // PAGE_CONTROL_FLAG_*; 0 for an ordinary control
};
#define PAGE_CONTROL_FLAG_DISABLED 0x1  // the device ignores the control now: shown greyed
#define PAGE_CONTROL_FLAG_READONLY 0x2  // shown, not editable
#define PAGE_CONTROL_FLAG_NOVALUE  0x4  // the device did not give its value: shown without one

struct IPropertyPageModel : IUnknown {
    // The objects the page edits (the first one is used); cObjects 0 lets them go.
    virtual HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) = 0;
    // The page's tab title, zero-terminated UTF-8, cut to cb bytes.
    virtual HRESULT GetTitle(LPSTR pszTitle, ULONG cb) = 0;
    virtual HRESULT GetControlCount(ULONG* pcControls) = 0;
    virtual HRESULT GetControl(ULONG iControl, PAGE_CONTROL* pControl) = 0;
    virtual HRESULT GetChoiceText(ULONG iControl, ULONG iChoice, LPSTR pszText, ULONG cb) = 0;
    // Records a new value (clamped to the control's range) without applying it.
    virtual HRESULT SetValue(ULONG iControl, LONG value) = 0;
    // S_OK when a value is pending, S_FALSE otherwise.
    virtual HRESULT IsPageDirty() = 0;
    // Applies the pending values to the object; the device's refusal is a failure code.
    virtual HRESULT Apply() = 0;
    // The operator's words for hrError, a failure of Apply ("camera busy: ..."), as
    // zero-terminated UTF-8 cut to cb bytes; S_FALSE and an empty text when the page has none.
    virtual HRESULT GetErrorText(HRESULT hrError, LPSTR pszText, ULONG cb) = 0;

protected:
    ~IPropertyPageModel() = default;
};
