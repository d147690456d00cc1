// The capture graph over the platform's own device monikers, filter graph, capture graph
// builder, sample grabber and smart tee, with a fake capture source; proxies over the real
// classes make one chosen call fail as it fails in the field.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "CImgAcqCtrl.h"
#include "FakeMedia.h"
#include "FakeSource.h"

namespace {

using com::ComPtr;
using com::liveObjectCount;
using Sources = std::vector<std::shared_ptr<CaptureSource>>;
using Log = std::vector<std::string>;

// QueryFilterInfo returns a reference to the graph in pGraph; releasing it keeps the live-object
// count used by tearDownClean balanced.
std::set<std::u16string> filterNames(IGraphBuilder* graph) {
    std::set<std::u16string> names;
    ComPtr<IEnumFilters> filters;
    EXPECT_EQ(graph->EnumFilters(filters.put()), S_OK);
    ComPtr<IBaseFilter> filter;
    while (filters && filters->Next(1, filter.put(), nullptr) == S_OK) {
        FILTER_INFO info{};
        EXPECT_EQ(filter->QueryFilterInfo(&info), S_OK);
        if (info.pGraph)
            info.pGraph->Release();
        names.insert(info.achName);
    }
    return names;
}

// True only when the named pin exists and ConnectedTo reports a peer; a missing pin records a test
// failure and gives false.
bool connected(IBaseFilter* filter, const char16_t* pinName) {
    ComPtr<IPin> pin, peer;
    EXPECT_EQ(filter->FindPin(pinName, pin.put()), S_OK) << "no pin";
    return pin && pin->ConnectedTo(peer.put()) == S_OK;
}

// Faults of type F with one field set, the others as they come.
template <class F, class T, class V>
F faults(T F::*field, V value) {
    F f;
    f.*field = value;
    return f;
}

// AddRef then Release leaves the count as it was, and Release returns it: the references held by
// others at that moment.
ULONG references(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The classes one build runs over: the platform's own, with the replacements a test makes.
// Each object the build made is gone once the controller has torn down and the classes are
// revoked.
class Classes {
public:
    // log shares the faults' log before the faults are moved into the device proxy, so the test
    // can still read the device walk.
    explicit Classes(Sources sources = {std::make_shared<FakeSource>()},
                     proxy::DeviceFaults faults = {})
        : log(faults.log) {
        replace(CLSID_SystemDeviceEnum, proxy::devices(std::move(sources), std::move(faults)));
    }
    void replace(REFCLSID clsid, Creator creator) {
        // Each replacement lives as long as this object; destroying Classes revokes them all.
        m_overrides.push_back(std::make_unique<ClassOverride>(clsid, std::move(creator)));
    }

    proxy::Log log;  // the device walk

private:
    std::vector<std::unique_ptr<ClassOverride>> m_overrides;
};

// Tears down and checks that nothing is left: no object, COM as found, the callback held by
// the controller alone, no ring.
void tearDownClean(CImgAcqCtrl& ctrl, std::unique_ptr<Classes>& classes, LONG live) {
    ctrl.Teardown();
    EXPECT_EQ(ctrl.m_FrameRing.images[0], nullptr) << "ring left after teardown";
    EXPECT_EQ(ctrl.m_pGraph, nullptr);
    EXPECT_FALSE(ctrl.m_pFormatBuilder);
    // A count of 1 means only the controller still holds its callback.
    EXPECT_EQ(references(ctrl.m_pCallback), 1u) << "the grabber kept the callback";
    // The classes go before the count, so objects held by the overrides are counted as gone.
    classes.reset();
    EXPECT_EQ(liveObjectCount(), live) << "an object is still referenced after teardown";
    // CoInitialize returns S_OK only when COM is not initialised on this thread; the
    // CoUninitialize balances this probe.
    EXPECT_EQ(CoInitialize(nullptr), S_OK) << "COM still initialised on the thread";
    CoUninitialize();
}

class CaptureGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Adjust settings go back to their defaults so tests checking the areas start from known
        // values.
        AdjustSettings.Set(DefaultAdjustValues());
        // Baseline taken before any class is replaced, so everything made from here on must be
        // gone at TearDown.
        m_live = liveObjectCount();
        classes = std::make_unique<Classes>(Sources{source});
        // Devices count from 1: this is the fixture's single source.
        ctrl.m_nDeviceNo = 1;
        ctrl.m_nXsize = 160;  // the source's third format
        ctrl.m_nYsize = 120;
    }
    void TearDown() override { tearDownClean(ctrl, classes, m_live); }
    void useClasses(Sources sources, proxy::DeviceFaults faults = {}) {
        // The old overrides are revoked before the new ones for the same classes are made.
        classes.reset();
        classes = std::make_unique<Classes>(std::move(sources), std::move(faults));
    }

    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::unique_ptr<Classes> classes;
    CImgAcqCtrl ctrl;

private:
    LONG m_live = 0;
};

TEST_F(CaptureGraphTest, EachFailingStepReturnsItsCode) {
    // The second capture graph builder (the format page's) fails; the first is real.
    auto secondBuilderFails = [] {
        // The counter is shared by every copy of the Creator, so the second creation made through
        // any copy fails: the build's first builder is real, the format page's is not.
        auto made = std::make_shared<int>(0);
        return Creator([made](REFIID riid, void** ppv) {
            return ++*made == 2 ? failWith(E_OUTOFMEMORY)(riid, ppv)
                                : platformClass(CLSID_CaptureGraphBuilder2)(riid, ppv);
        });
    };
    auto device = [] { return Sources{std::make_shared<FakeSource>()}; };
    using Make = std::function<std::unique_ptr<Classes>()>;
    auto with = [&](REFCLSID clsid, Creator creator) {
        // REFCLSID is a reference; the copy keeps the class id alive inside the Make lambda, which
        // runs after with has returned.
        CLSID id = clsid;
        return Make([=] {
            auto c = std::make_unique<Classes>(device());
            c->replace(id, creator);
            return c;
        });
    };
    // Replacements that fault inside the device walk rather than replacing a whole class.
    auto devices = [&](Sources sources, proxy::DeviceFaults faults) {
        return Make([=] { return std::make_unique<Classes>(sources, faults); });
    };
    // Each case names the build step, the negative code BuildGraph must return and how to make the
    // classes; both ways a device walk can find no category give -3, and both ways to end up
    // without a stream configuration give -16.
    const struct {
        const char* what;
        int code;
        Make classes;
    } cases[] = {
        {"device enumerator not created", -2,
         with(CLSID_SystemDeviceEnum, failWith(E_OUTOFMEMORY))},
        {"empty category", -3, devices({}, {})},
        {"class enumerator refused", -3,
         devices(device(), faults(&proxy::DeviceFaults::classEnumerator, E_OUTOFMEMORY))},
        {"device not bound", -5, devices(device(), faults(&proxy::DeviceFaults::refuseBind, 0))},
        {"graph not created", -6, with(CLSID_FilterGraph, failWith(E_OUTOFMEMORY))},
        {"graph without media control", -7,
         with(CLSID_FilterGraph, graphProxy(faults(&GraphFaults::hideMediaControl, true)))},
        {"capture filter not added", -8,
         with(CLSID_FilterGraph, graphProxy(faults(&GraphFaults::refuseName, u"Video Capture")))},
        {"grabber not created", -9, with(CLSID_SampleGrabber, failWith(REGDB_E_CLASSNOTREG))},
        {"grabber without its interface", -10,
         with(CLSID_SampleGrabber, platformClass(CLSID_NullRenderer))},
        {"media type refused", -11,
         with(CLSID_SampleGrabber, proxy::grabberRefusingTypes(E_OUTOFMEMORY))},
        {"grabber not added", -12,
         with(CLSID_FilterGraph, graphProxy(faults(&GraphFaults::refuseName, u"SamGra")))},
        {"capture builder not created", -13,
         with(CLSID_CaptureGraphBuilder2, failWith(E_OUTOFMEMORY))},
        {"graph not attached", -14,
         with(CLSID_CaptureGraphBuilder2, builderProxy(faults(&BuilderFaults::refuseGraph, true)))},
        {"format-page builder not created", -15,
         with(CLSID_CaptureGraphBuilder2, secondBuilderFails())},
        {"no stream configuration through either type", -16,
         with(CLSID_CaptureGraphBuilder2,
              builderProxy(faults(&BuilderFaults::noVideoConfig, true)))},
        {"device without a capture pin", -16,
         devices(device(),
                 faults(&proxy::DeviceFaults::bindInstead, platformClass(CLSID_NullRenderer)))},
        {"no capability count", -17,
         with(CLSID_CaptureGraphBuilder2,
              builderProxy(faults(
                  &BuilderFaults::wrapConfig,
                  proxy::config(faults(&proxy::ConfigFaults::capabilityCount, E_OUTOFMEMORY)))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG live = liveObjectCount();
        // Classes are made only when the case runs, after its baseline count, so tearDownClean
        // checks that this case's objects are all gone.
        std::unique_ptr<Classes> local = c.classes();
        CImgAcqCtrl built;
        built.m_nXsize = 160;
        built.m_nYsize = 120;
        EXPECT_EQ(built.BuildGraph(), c.code);
        EXPECT_EQ(built.m_FrameRing.images[0], nullptr) << "no buffers after a failed build";
        tearDownClean(built, local, live);
    }
}

TEST_F(CaptureGraphTest, ComAlreadyInitialisedFailsWithoutUninitialisingIt) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // COM is already initialised here, so BuildGraph's own CoInitialize gives S_FALSE; the build
    // fails with -1 before walking any device.
    EXPECT_EQ(ctrl.BuildGraph(), -1);
    EXPECT_EQ(*classes->log, Log{}) << "no device taken";
    ctrl.Teardown();
    // S_FALSE means the test's earlier CoInitialize is still in force; the two CoUninitialize
    // calls balance it and this one.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "the caller's COM is still there";
    CoUninitialize();
    CoUninitialize();
}

// The preview of a capture-only device reaches the grabber through a Smart Tee; the grabber's
// output stays open, the callback and buffering are registered, and the graph is stopped.
TEST_F(CaptureGraphTest, SuccessfulBuildConnectsTheGrabberAndSetsUpTheRing) {
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    ASSERT_NE(ctrl.m_pGraph, nullptr);
    EXPECT_EQ(filterNames(ctrl.m_pGraph),
              (std::set<std::u16string>{u"Video Capture", u"SamGra", u"Smart Tee"}));
    EXPECT_TRUE(connected(ctrl.m_pCapture, u"Capture"));
    EXPECT_TRUE(connected(ctrl.m_pGrabberFilter, u"Input"));
    EXPECT_FALSE(connected(ctrl.m_pGrabberFilter, u"Output")) << "no renderer";
    OAFilterState state = -1;
    ASSERT_EQ(ctrl.m_pMediaControl->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_TRUE(ctrl.m_pStreamConfig && ctrl.m_pFormatBuilder);
    // The fake source now uses the requested 160-pixel width.
    EXPECT_EQ(source->currentFormat().width, 160) << "the size request reached the device";
    for (HDIB img : ctrl.m_FrameRing.images) {
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(DibGetWidth(img), 160);
        EXPECT_EQ(DibGetHeight(img), 120);
    }
    EXPECT_GT(references(ctrl.m_pCallback), 1u) << "the grabber holds the callback";
    LONG size = 0;
    // With buffering switched on and no frame through yet, GetCurrentBuffer gives
    // VFW_E_WRONG_STATE.
    EXPECT_EQ(ctrl.m_pGrabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE)
        << "buffering on, nothing buffered yet";

    ASSERT_EQ(ctrl.m_pMediaControl->Run(), S_OK);
    // Polls for up to 5000 one-millisecond sleeps, about five seconds, for the first buffered
    // frame.
    for (int i = 0; i < 5000 && ctrl.m_pGrabber->GetCurrentBuffer(&size, nullptr) != S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(ctrl.m_pMediaControl->Stop(), S_OK);
    EXPECT_EQ(ctrl.m_pGrabber->GetCurrentBuffer(&size, nullptr), S_OK) << "no frame buffered";
    // 160 pixels of 3 bytes give 480 bytes a row; 120 rows give 57600 bytes.
    EXPECT_EQ(size, 480 * 120) << "160 RGB pixels a row, 120 rows";

    // The extra reference keeps the grabber alive past Teardown, so its state can still be queried
    // and then released.
    ISampleGrabber* grabber = ctrl.m_pGrabber;
    grabber->AddRef();
    ctrl.Teardown();
    EXPECT_EQ(grabber->GetCurrentBuffer(&size, nullptr), E_INVALIDARG)
        << "buffering switched off at teardown";
    grabber->Release();
}

// The callback hands each frame to the process's controller, whose ring shows it upright.
TEST_F(CaptureGraphTest, FramesReachTheProcessControllerThroughBufferCB) {
    // The global controller is the one the callback delivers frames to.
    CImgAcqCtrl& process = ImgAcqCtrl;
    struct TornDown {
        ~TornDown() { ImgAcqCtrl.Teardown(); }
    } tornDown;  // also when a check below ends the test
    process.m_nDeviceNo = 1;
    process.m_nXsize = 160;
    process.m_nYsize = 120;
    ASSERT_EQ(process.BuildGraph(), 0);
    ASSERT_EQ(process.m_pMediaControl->Run(), S_OK);
    LONG size = 0;
    for (int i = 0; i < 5000 && process.m_pGrabber->GetCurrentBuffer(&size, nullptr) != S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(process.m_pMediaControl->Stop(), S_OK);
    // Slots start zeroed: the top-row mark shows a frame copied in, top row first.
    HDIB latest = process.m_FrameRing.images[process.m_FrameRing.latestIndex.load()];
    ASSERT_NE(latest, nullptr);
    const auto* bits = static_cast<const BYTE*>(DibGetBits(latest));
    const int stride = DibGetRowStride(latest);
    EXPECT_EQ(bits[0], FakeSource::kTopRowMark) << "no frame reached the controller upright";
    // Row y of the copied frame starts with byte y, and row 0 with the top-row mark; rows copied
    // bottom-up would put row 119 at offset 0.
    EXPECT_EQ(bits[stride], 1);
    EXPECT_EQ(bits[119 * stride], 119);
    process.Teardown();
    EXPECT_EQ(references(process.m_pCallback), 1u) << "the grabber kept the callback";
}

// Devices count from 1 in the enumeration's order, a nameless one included; the walk takes
// no moniker past the chosen one, binds only that one and lets each go once.
TEST_F(CaptureGraphTest, DeviceWalkTakesMonikersUpToTheChosenOne) {
    auto sized = [](const char* name, LONG width) {
        // A source offering a single format of the given width and 8 rows.
        return std::make_shared<FakeSource>(name, std::vector<CaptureFormat>{{width, 8, 333333}});
    };
    // The nameless first source still counts as device 1, so device 2 is "B".
    useClasses({sized("", 16), sized("B", 24), sized("C", 32)});
    ctrl.m_nDeviceNo = 2;
    // No source offers 999, so the size falls back to the 24 of the second source.
    ctrl.m_nXsize = 999;  // refused: the size becomes the bound device's own
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(ctrl.m_nXsize, 24) << "the second device was bound";
    // Moniker 0 is taken and released unbound, moniker 1 is bound and released once, and moniker 2
    // is never taken.
    EXPECT_EQ(*classes->log, (Log{"take 0", "release 0", "take 1", "bind 1", "release 1"}));
}

TEST_F(CaptureGraphTest, DeviceNumberOutsideTheEnumerationFailsWithMinus4) {
    // 0 and -1 fail before any moniker is taken; 4 and 100 walk all three monikers before failing.
    for (int deviceNo : {0, -1, 4, 100}) {
        SCOPED_TRACE(deviceNo);
        // Fresh classes each round, so each log starts empty.
        useClasses({source, std::make_shared<FakeSource>(), std::make_shared<FakeSource>()});
        ctrl.m_nDeviceNo = deviceNo;
        EXPECT_EQ(ctrl.BuildGraph(), -4);
        ctrl.Teardown();
        const Log all =
            deviceNo > 3 ? Log{"take 0", "release 0", "take 1", "release 1", "take 2", "release 2"}
                         : Log{};
        EXPECT_EQ(*classes->log, all) << "nothing bound, each moniker let go once";
    }
}

TEST_F(CaptureGraphTest, StreamConfigurationFoundThroughVideoWhenNotInterleaved) {
    // The real builder finds no interleaved stream on a video pin.
    ComPtr<ICaptureGraphBuilder2> builder;
    // The builder is tried by hand; all of it is released and COM uninitialised before BuildGraph,
    // whose own CoInitialize must give S_OK or the build fails with -1.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<IBaseFilter> capture;
    ASSERT_EQ(dshow::createCaptureFilter(source, capture.put()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICaptureGraphBuilder2, builder.putVoid()),
              S_OK);
    ComPtr<IAMStreamConfig> config;
    EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, capture.get(),
                                     IID_IAMStreamConfig, config.putVoid()),
              E_NOINTERFACE);
    capture.reset();
    builder.reset();
    CoUninitialize();

    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_NE(ctrl.m_pStreamConfig, nullptr);
}

TEST_F(CaptureGraphTest, AcceptedSizeKeepsTheSettings) {
    // Default faults: the configuration proxy passes every call through and only records the size
    // requests.
    const proxy::ConfigFaults config;
    classes->replace(CLSID_CaptureGraphBuilder2,
                     builderProxy(faults(&BuilderFaults::wrapConfig, proxy::config(config))));
    const ADJUST_VALUES before = AdjustSettings.Get();
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(*config.requests, (Log{"160x120 ok", "160x120 ok", "160x120 ok"}))
        << "asked through every capability";
    EXPECT_EQ(ctrl.m_nXsize, 160);
    EXPECT_EQ(ctrl.m_nYsize, 120);
    EXPECT_EQ(DibGetWidth(ctrl.m_FrameRing.images[2]), 160);
    const ADJUST_VALUES after = AdjustSettings.Get();
    // An accepted size leaves the loaded areas untouched.
    EXPECT_EQ(after.Area.x, before.Area.x) << "the areas stay as loaded";
    EXPECT_EQ(after.Area.width, before.Area.width);
}

TEST_F(CaptureGraphTest, RefusedSizeTakesTheDriversAndLaysTheAreasOut) {
    source = std::make_shared<FakeSource>(
        "HD", std::vector<CaptureFormat>{{1280, 720, 333333}, {640, 480, 333333}});
    useClasses({source});
    const auto config =
        faults(&proxy::ConfigFaults::currentTopDown, true);  // biHeight -720 counts as 720
    classes->replace(CLSID_CaptureGraphBuilder2,
                     builderProxy(faults(&BuilderFaults::wrapConfig, proxy::config(config))));
    // 1000x750 is not among the source's formats, so the request is refused and the driver's
    // current 1280x720 is asked for next.
    ctrl.m_nXsize = 1000;
    ctrl.m_nYsize = 750;
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(*config.requests, (Log{"1000x750 refused", "1280x720 ok"}))
        << "after a refusal the driver's own size is asked for";
    EXPECT_EQ(ctrl.m_nXsize, 1280);
    EXPECT_EQ(ctrl.m_nYsize, 720);
    const AREA area = AdjustSettings.Get().Area;
    // 440 equals (1280 - 400) / 2, which places the 400-wide area centred across the 1280-pixel
    // frame.
    EXPECT_EQ(area.x, 440);
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 300);
    EXPECT_EQ(DibGetHeight(ctrl.m_FrameRing.images[0]), 720);
    // 640x360 is half of 1280x720 on each axis.
    EXPECT_EQ(ctrl.m_DisplayScale.width, 640);
    EXPECT_EQ(ctrl.m_DisplayScale.height, 360);
}

TEST_F(CaptureGraphTest, CapabilitiesThatCannotCarryTheRequestAreSkipped) {
    const struct {
        const char* what;
        proxy::ConfigFaults faults;
    } cases[] = {
        {"capability structure of another size", faults(&proxy::ConfigFaults::capsSize, 64)},
        {"no capabilities", faults(&proxy::ConfigFaults::capsCount, 0)},
        {"capability not given", faults(&proxy::ConfigFaults::streamCaps, E_OUTOFMEMORY)},
        {"format type not VideoInfo", faults(&proxy::ConfigFaults::formatType, FORMAT_VideoInfo2)},
        {"format block too short", faults(&proxy::ConfigFaults::formatBytes, 40)},
        {"format block missing", faults(&proxy::ConfigFaults::formatBytes, 0)},
        {"current format not given", faults(&proxy::ConfigFaults::currentFormat, E_OUTOFMEMORY)},
    };
    // Each fault makes the capabilities unusable, so no size is ever asked for and the build goes
    // on with the loaded size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG live = liveObjectCount();
        auto local = std::make_unique<Classes>();
        local->replace(CLSID_CaptureGraphBuilder2,
                       builderProxy(faults(&BuilderFaults::wrapConfig, proxy::config(c.faults))));
        CImgAcqCtrl built;
        built.m_nXsize = 160;
        built.m_nYsize = 120;
        EXPECT_EQ(built.BuildGraph(), 0) << "the size request never fails the build";
        // No size request was recorded in any case.
        EXPECT_EQ(*c.faults.requests, Log{});
        EXPECT_EQ(built.m_nXsize, 160) << "the size stays as loaded";
        EXPECT_EQ(DibGetWidth(built.m_FrameRing.images[0]), 160) << "the ring for that size";
        tearDownClean(built, local, live);
    }
}

// Depth first: the filters behind a filter go before it; the filter walked from stays.
TEST_F(CaptureGraphTest, DownstreamWalksRemoveOrDisconnectWhatFollowsTheFilter) {
    // The log is shared with the graph proxy, which appends each disconnect and remove it is asked
    // for.
    auto walk = std::make_shared<Log>();
    classes->replace(CLSID_FilterGraph, graphProxy(faults(&GraphFaults::log, walk)));
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    // The entries the build itself wrote are dropped, so only the walks below are checked.
    walk->clear();

    // The grabber's own output is unconnected: nothing behind it.
    ctrl.RemoveDownstream(ctrl.m_pGraph, ctrl.m_pGrabberFilter);
    EXPECT_EQ(*walk, Log{});

    ctrl.DisconnectDownstream(ctrl.m_pGraph, ctrl.m_pCapture);
    // Each connection is undone at both its pins, the downstream pin first: grabber input, tee
    // output, then tee input, capture output.
    EXPECT_EQ(*walk, (Log{"disconnect SamGra", "disconnect Smart Tee", "disconnect Smart Tee",
                          "disconnect Video Capture"}));
    EXPECT_FALSE(connected(ctrl.m_pCapture, u"Capture"));
    EXPECT_FALSE(connected(ctrl.m_pGrabberFilter, u"Input"));
    EXPECT_EQ(filterNames(ctrl.m_pGraph).size(), 3u) << "disconnected filters stay in the graph";

    // Reconnected for a new format through the tee left in the graph, then removed.
    ctrl.SetupBuffers(64, 48);
    EXPECT_TRUE(connected(ctrl.m_pGrabberFilter, u"Input"));
    EXPECT_EQ(filterNames(ctrl.m_pGraph).size(), 3u);
    walk->clear();
    ctrl.RemoveDownstream(ctrl.m_pGraph, ctrl.m_pCapture);
    // Removing disconnects a filter's pins first and then removes it, depth first; the capture
    // filter walked from stays in the graph.
    EXPECT_EQ(*walk, (Log{"disconnect SamGra", "disconnect Smart Tee", "remove SamGra",
                          "disconnect Smart Tee", "disconnect Video Capture", "remove Smart Tee"}));
    EXPECT_EQ(filterNames(ctrl.m_pGraph), std::set<std::u16string>{u"Video Capture"});
}

TEST(DeleteMediaTypeTest, FreesFormatBlockReferenceAndType) {
    // A null media type is accepted and does nothing.
    DeleteMediaType(nullptr);
    const LONG live = liveObjectCount();
    // AddressSanitizer reports any block left over or freed twice.
    auto* full = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *full = AM_MEDIA_TYPE{};
    full->cbFormat = sizeof(VIDEOINFOHEADER);
    // The format block is allocated separately from the type, with cbFormat giving its size.
    full->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(full->cbFormat));
    DeleteMediaType(full);
    auto* bare = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *bare = AM_MEDIA_TYPE{};
    // COM must be initialised for CoCreateInstance to make the null renderer.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IBaseFilter* holder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&holder)),
              S_OK);
    // pUnk now holds the only reference to the filter.
    bare->pUnk = holder;
    DeleteMediaType(bare);  // releases the one reference: the filter is gone
    // Back to the baseline count: no object made here is still alive.
    EXPECT_EQ(liveObjectCount(), live);
    CoUninitialize();
}

}  // namespace
