/*
 * Exercises the COM layer the capture code is built on: apartment initialisation counted per
 * thread, class objects registered, matched by context and revoked by cookie, built-in in-process
 * classes, exact reference counts, BSTR, VARIANT and task memory. Widget and WidgetFactory are
 * minimal objects whose Kind tells which registration made an instance. Registration ties a
 * factory's registration to a scope, and createdKind turns CoCreateInstance into either that kind
 * or the failure code. Fixture tests use ComScope, which checks that every object created during
 * the test was freed.
 */
#include <gtest/gtest.h>

#include "com/ClassRegistry.h"
#include "com/ComObject.h"
#include "platform/com/ComScope.h"

using com::ComObject;
using com::liveObjectCount;

namespace {

// The class and interface identifiers differ only in their last byte, and kBuiltInClass below uses
// yet another value, so all three are distinct.
const CLSID kWidgetClass = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kWidgetIid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

struct IWidget : IUnknown {
    virtual int Kind() = 0;
};

class Widget final : public ComObject<IWidget> {
public:
    explicit Widget(int kind) : m_kind(kind) {}
    // The out pointer is cleared first, so a refused interface leaves null behind; the tests check
    // this after E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == kWidgetIid)
            return handOut<IWidget>(ppv);
        return E_NOINTERFACE;
    }
    int Kind() override { return m_kind; }

private:
    int m_kind;
};

class WidgetFactory final : public ComObject<IClassFactory> {
public:
    explicit WidgetFactory(int kind) : m_kind(kind) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
            return handOut<IClassFactory>(ppv);
        return E_NOINTERFACE;
    }
    // A new Widget starts with one reference. QueryInterface adds the caller's reference on
    // success, and Release drops the creation reference. So the caller ends up with the only
    // reference, or the object is freed when the interface is refused.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* w = new Widget(m_kind);
        HRESULT hr = w->QueryInterface(riid, ppv);
        w->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    int m_kind;
};

// Registers a factory making widgets of a kind; revoked and released at scope end.
struct Registration {
    // The factory is released right after registering, so from then on the registration holds the
    // only reference. Revoking it frees the factory, and ComScope finds no object left.
    Registration(REFCLSID clsid, int kind, DWORD context, DWORD flags = REGCLS_MULTIPLEUSE) {
        auto* factory = new WidgetFactory(kind);
        hr = CoRegisterClassObject(clsid, factory, context, flags, &cookie);
        factory->Release();
    }
    // The cookie only means something when registration succeeded, so a failed registration is
    // never revoked.
    ~Registration() {
        if (SUCCEEDED(hr))
            CoRevokeClassObject(cookie);
    }
    HRESULT hr;
    DWORD cookie = 0;
};

// The kind of widget CoCreateInstance makes for the context, or the failure code.
int createdKind(DWORD context, HRESULT* result = nullptr) {
    // Failures come back as the HRESULT cast to int, which is negative. They never equal the small
    // positive kinds the tests register, so callers compare against static_cast<int>(code).
    IWidget* w = nullptr;
    HRESULT hr =
        CoCreateInstance(kWidgetClass, nullptr, context, kWidgetIid, reinterpret_cast<void**>(&w));
    if (result)
        *result = hr;
    if (FAILED(hr))
        return static_cast<int>(hr);
    int kind = w->Kind();
    w->Release();
    return kind;
}

using ComTest = ComScope;

}  // namespace

// Trace: S_OK, then two S_FALSE, make three counted initialisations; the refused multithreaded
// call adds none. Two uninitialisations leave one, so the next call answers S_FALSE and makes two
// again. Two more close the apartment, after which a fresh S_OK is possible. Once that is closed
// as well, the multithreaded model is accepted too.
TEST(ComApartment, InitialisationIsCountedPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // Another model on the same thread is refused and not counted.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "one initialisation is still open";
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK) << "all initialisations were undone";
    CoUninitialize();
    CoUninitialize();  // an extra one is harmless
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

TEST(ComApartment, CreatingWithoutComFails) {
    // The out pointer starts non-null so the test can see it cleared on failure; this test does
    // not initialise COM.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_ALL, kWidgetIid, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ComTest, RegisteredClassesReplaceEachOtherAndHonourTheContext) {
    HRESULT hr;
    EXPECT_EQ(createdKind(CLSCTX_ALL, &hr), static_cast<int>(REGDB_E_CLASSNOTREG));
    {
        Registration first(kWidgetClass, 1, CLSCTX_INPROC_SERVER);
        ASSERT_EQ(first.hr, S_OK);
        EXPECT_EQ(createdKind(CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER), 1);
        // A registration made for in-process servers only is not found when a local server is
        // asked for.
        EXPECT_EQ(createdKind(CLSCTX_LOCAL_SERVER), static_cast<int>(REGDB_E_CLASSNOTREG));
        {
            // A second registration of the same class for every context gets its own cookie and
            // hides the first while it lives.
            Registration second(kWidgetClass, 2, CLSCTX_ALL);
            EXPECT_NE(second.cookie, first.cookie);
            EXPECT_EQ(createdKind(CLSCTX_INPROC_SERVER), 2) << "the newest registration wins";
            EXPECT_EQ(createdKind(CLSCTX_LOCAL_SERVER), 2);
        }
        EXPECT_EQ(createdKind(CLSCTX_INPROC_SERVER), 1) << "revoking uncovers the earlier class";
    }
    EXPECT_EQ(createdKind(CLSCTX_ALL), static_cast<int>(REGDB_E_CLASSNOTREG));
    // A cookie that was never handed out is refused with CO_E_OBJNOTREG.
    EXPECT_EQ(CoRevokeClassObject(12345), CO_E_OBJNOTREG);
}

TEST_F(ComTest, SingleUseRegistrationServesOnce) {
    // After one instance the single-use registration stops serving, though it stays registered
    // until the destructor revokes it.
    Registration once(kWidgetClass, 3, CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE);
    EXPECT_EQ(createdKind(CLSCTX_INPROC_SERVER), 3);
    EXPECT_EQ(createdKind(CLSCTX_INPROC_SERVER), static_cast<int>(REGDB_E_CLASSNOTREG));
}

namespace {
const CLSID kBuiltInClass = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 10}};
// Follows the same creation pattern as WidgetFactory::CreateInstance, with a fixed kind so
// built-in instances can be told apart.
HRESULT createBuiltInWidget(REFIID riid, void** ppv) {
    auto* w = new Widget(42);
    HRESULT hr = w->QueryInterface(riid, ppv);
    w->Release();
    return hr;
}
}  // namespace

TEST_F(ComTest, BuiltInClassesAreInProcessServersOnly) {
    // Only the in-process server context reaches a built-in class, and CLSCTX_ALL includes it; an
    // in-process handler or a local server alone gets REGDB_E_CLASSNOTREG. A non-null outer object
    // is refused, and an interface the Widget lacks gives E_NOINTERFACE.
    com::addBuiltInClass(kBuiltInClass, createBuiltInWidget);
    struct Case {
        DWORD context;
        IUnknown* outer;
        REFIID iid;
        HRESULT expected;
    } cases[] = {
        {CLSCTX_INPROC_SERVER, nullptr, kWidgetIid, S_OK},
        {CLSCTX_ALL, nullptr, IID_IUnknown, S_OK},
        {CLSCTX_INPROC_HANDLER, nullptr, kWidgetIid, REGDB_E_CLASSNOTREG},
        {CLSCTX_LOCAL_SERVER, nullptr, kWidgetIid, REGDB_E_CLASSNOTREG},
        {CLSCTX_INPROC_SERVER, reinterpret_cast<IUnknown*>(8), kWidgetIid, CLASS_E_NOAGGREGATION},
        {CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Each call starts with a non-null out pointer, and the check below requires it to be null
        // exactly when the call failed. Any object handed out is released so ComScope's count
        // balances.
        void* p = reinterpret_cast<void*>(1);
        HRESULT hr = CoCreateInstance(kBuiltInClass, c.outer, c.context, c.iid, &p);
        EXPECT_EQ(hr, c.expected) << "context " << c.context;
        EXPECT_EQ(p == nullptr, FAILED(hr));
        if (p)
            static_cast<IUnknown*>(p)->Release();
    }
    IClassFactory* factory = nullptr;
    // CoGetClassObject hands out a class factory for the built-in creator, and its instances carry
    // the kind that creator chose.
    ASSERT_EQ(CoGetClassObject(kBuiltInClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IWidget* w = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, kWidgetIid, reinterpret_cast<void**>(&w)), S_OK);
    EXPECT_EQ(w->Kind(), 42);
    w->Release();
    factory->Release();
}

TEST_F(ComTest, ReferenceCountsAreExact) {
    // Trace: new gives 1, AddRef gives 2, the successful QueryInterface gives 3 and its Release
    // brings it back to 2. The refused QueryInterface changes nothing. The last two Releases give
    // 1 and then 0, when the Widget is freed and the live count returns to m_live.
    auto* w = new Widget(1);
    EXPECT_EQ(liveObjectCount(), m_live + 1);
    EXPECT_EQ(w->AddRef(), 2u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(w->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 2u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(w->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(w->Release(), 1u);
    EXPECT_EQ(w->Release(), 0u);
    EXPECT_EQ(liveObjectCount(), m_live);
}

TEST(ComStrings, BstrKeepsItsLengthAndTerminator) {
    // Six ASCII letters plus one non-ASCII character held in a single UTF-16 unit give 7 units and
    // 14 bytes; the terminator at index 7 is not counted.
    BSTR s = SysAllocString(u"Camera\u30AB");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 7u);
    EXPECT_EQ(SysStringByteLen(s), 14u);
    EXPECT_EQ(s[7], 0);
    SysFreeString(s);

    const WCHAR embedded[] = {u'a', 0, u'b'};
    BSTR e = SysAllocStringLen(embedded, 3);
    EXPECT_EQ(SysStringLen(e), 3u) << "an embedded zero does not end a BSTR";
    EXPECT_EQ(e[2], u'b');
    SysFreeString(e);

    // With a null source, SysAllocStringLen still allocates the 2 characters plus a terminator;
    // the test reads index 0 and the terminator at index 2 as zero.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[2], 0);
    SysFreeString(blank);

    // Null is accepted throughout: nothing is allocated, its length is 0, and freeing it does
    // nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST_F(ComTest, VariantClearFreesWhatItOwns) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // VariantClear frees the BSTR the variant owns and resets the type to VT_EMPTY.
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"FriendlyName");
    EXPECT_EQ(VariantClear(&v), S_OK);  // the sanitizer reports the string if it leaked
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = VT_UNKNOWN;
    // The Widget's only reference moves into the variant, so clearing the variant releases it and
    // the live count returns to m_live.
    v.punkVal = new Widget(1);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(liveObjectCount(), m_live);
}

TEST(ComMemory, TaskMemoryRoundTrips) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(16));
    ASSERT_NE(p, nullptr);
    p[15] = 'x';
    // The reallocation keeps the first 16 bytes, including the marker at index 15.
    p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[15], 'x');
    CoTaskMemFree(p);
    // Freeing null is accepted.
    CoTaskMemFree(nullptr);
}
