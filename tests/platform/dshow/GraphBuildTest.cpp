// The framework under the capture graph: the grabber connected through a Smart Tee,
// reconnection and teardown with every object freed, the grabber's media type, the capture
// graph builder's rendering and the graph's filter names.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "FakeSource.h"
#include "GraphSteps.h"
#include "TestCallback.h"
#include "TestClasses.h"

using com::ComPtr;
using com::liveObjectCount;

namespace {

// Walks the graph's filter enumerator and collects each filter's name in the order the graph
// returns them; callers that care only about membership compare as sets.
std::vector<std::u16string> filterNames(IGraphBuilder* graph) {
    std::vector<std::u16string> names;
    ComPtr<IEnumFilters> filters;
    EXPECT_EQ(graph->EnumFilters(filters.put()), S_OK);
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == S_OK) {
        FILTER_INFO info{};
        filter->QueryFilterInfo(&info);
        // QueryFilterInfo hands back the graph with a reference added, and TearDown's live-object
        // count would catch it if it were not released here.
        if (info.pGraph)
            info.pGraph->Release();
        names.push_back(info.achName);
    }
    return names;
}

// A missing pin is recorded as a non-fatal failure, and the returned pointer is then empty.
ComPtr<IPin> pinOf(IBaseFilter* filter, const char16_t* name) {
    ComPtr<IPin> pin;
    EXPECT_EQ(filter->FindPin(name, pin.put()), S_OK) << "pin missing";
    return pin;
}

// A pin counts as connected only when ConnectedTo answers S_OK; the peer is held just long enough
// to ask.
bool connected(IPin* pin) {
    ComPtr<IPin> peer;
    return pin->ConnectedTo(peer.put()) == S_OK;
}

// Objects alive before a test must be all that is alive after it.
class GraphBuild : public ::testing::Test {
protected:
    // The count is taken before the callback exists, so the callback must be gone again by
    // TearDown for the counts to match.
    void SetUp() override {
        m_live = liveObjectCount();
        m_callback = new TestCallback;
    }
    void TearDown() override {
        // Release returning 0 means the fixture held the last reference, so the grabber and graph
        // let go of the callback.
        EXPECT_EQ(m_callback->Release(), 0u) << "the grabber kept the callback";
        EXPECT_EQ(liveObjectCount(), m_live) << "an object was not freed";
        // CoInitialize answers S_FALSE when COM is still initialised on this thread, so S_OK here
        // shows the test balanced its own initialisation; CoUninitialize then undoes this probe.
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "COM left initialised";
        CoUninitialize();
    }
    TestCallback* m_callback = nullptr;
    LONG m_live = 0;
};

}  // namespace

TEST_F(GraphBuild, BuildsTheCaptureGraphAndTearsItDown) {
    auto source = std::make_shared<FakeSource>();
    ClassOverride devices(CLSID_SystemDeviceEnum, devicesOf({source}));
    CaptureGraph g;
    g.width = 33;
    g.height = 20;
    ASSERT_EQ(buildGraph(g, m_callback), S_OK);
    EXPECT_EQ(source->currentFormat().width, 33) << "the size request reached the device";
    // FakeSource's stride is (33 * 3 + 3) & ~3 = 100 bytes a row, and 100 x 20 rows gives 2000
    // bytes.
    EXPECT_EQ(g.connectedImageSize, 100u * 20u) << "33 pixels need 99 bytes, padded to 100";
    // The count is above 1 because SetCallback added the grabber's reference to the fixture's own.
    EXPECT_GT(m_callback->references(), 1u) << "the grabber holds the callback";

    // The preview of a capture-only device comes through a Smart Tee to the grabber.
    std::vector<std::u16string> names = filterNames(g.graph);
    // A set is used because only membership is checked here, not enumeration order.
    EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()),
              (std::set<std::u16string>{u"Video Capture", u"SamGra", u"Smart Tee"}));
    EXPECT_TRUE(connected(pinOf(g.capture, u"Capture").get()));
    EXPECT_TRUE(connected(pinOf(g.grabberFilter, u"Input").get()));
    // buildGraph names the grabber as the sink of RenderStream, so nothing is added after it.
    EXPECT_FALSE(connected(pinOf(g.grabberFilter, u"Output").get())) << "no renderer";
    // State_Stopped is 0, so starting from -1 keeps a GetState that writes nothing from passing.
    OAFilterState state = -1;
    EXPECT_EQ(g.control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);

    // teardown clears the grabber's callback before releasing it, which drops the count back to
    // the fixture's single reference.
    teardown(g);
    EXPECT_EQ(m_callback->references(), 1u);
}

TEST_F(GraphBuild, DownstreamWalksDisconnectOrRemove) {
    auto source = std::make_shared<FakeSource>();
    ClassOverride devices(CLSID_SystemDeviceEnum, devicesOf({source}));
    CaptureGraph g;
    ASSERT_EQ(buildGraph(g, m_callback), S_OK);

    // The walk follows the Capture pin through the Smart Tee to the grabber and cuts each link,
    // but removes nothing, so all three filters stay.
    disconnectDownstream(g.graph, g.capture);
    EXPECT_EQ(filterNames(g.graph).size(), 3u) << "disconnected filters stay in the graph";
    EXPECT_FALSE(connected(pinOf(g.capture, u"Capture").get()));
    EXPECT_FALSE(connected(pinOf(g.grabberFilter, u"Input").get()));
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(g.grabber->GetConnectedMediaType(&mt), VFW_E_NOT_CONNECTED);

    // Reconnecting uses the tee left in the graph instead of adding another.
    ASSERT_EQ(connectGrabber(g), S_OK);
    // With width left at 0 the device keeps its first format, 64 x 48; 64 * 3 = 192 is already a
    // multiple of 4, so 192 x 48 bytes.
    EXPECT_EQ(g.connectedImageSize, 192u * 48u);
    EXPECT_EQ(filterNames(g.graph).size(), 3u);

    // Removal takes out the tee and the grabber; g still holds its grabber pointers, so teardown
    // releases them as usual.
    removeDownstream(g.graph, g.capture);
    EXPECT_EQ(filterNames(g.graph), std::vector<std::u16string>{u"Video Capture"});
    // A second walk finds no connected pins, which is why teardown's own removeDownstream is
    // harmless after this.
    removeDownstream(g.graph, g.capture);  // nothing left to remove
    EXPECT_EQ(filterNames(g.graph).size(), 1u);
    teardown(g);
}

TEST_F(GraphBuild, GrabberAcceptsOnlyItsMediaType) {
    // This test builds its graphs by hand without buildGraph, so it initialises and uninitialises
    // COM itself to satisfy TearDown's check.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    struct Case {
        GUID subtype;
        GUID formattype;
        bool connects;
    } cases[] = {
        {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, true},
        {GUID_NULL, GUID_NULL, true},  // unset fields match anything
        {MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, false},
        {MEDIASUBTYPE_RGB24, FORMAT_VideoInfo2, false},
    };
    // Each case gets a fresh capture filter, grabber and graph, so a refused connection cannot
    // carry over into the next case.
    for (const Case& c : cases) {
        ComPtr<IBaseFilter> capture, grabberFilter;
        ASSERT_EQ(dshow::createCaptureFilter(std::make_shared<FakeSource>(), capture.put()), S_OK);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.putVoid()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, grabberFilter.putVoid()),
                  S_OK);
        ComPtr<ISampleGrabber> grabber;
        ASSERT_EQ(grabberFilter->QueryInterface(IID_ISampleGrabber, grabber.putVoid()), S_OK);
        AM_MEDIA_TYPE mt{};
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = c.subtype;
        mt.formattype = c.formattype;
        ASSERT_EQ(grabber->SetMediaType(&mt), S_OK);
        graph->AddFilter(capture.get(), u"Video Capture");
        graph->AddFilter(grabberFilter.get(), u"SamGra");
        ComPtr<ICaptureGraphBuilder2> builder;
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICaptureGraphBuilder2, builder.putVoid()),
                  S_OK);
        builder->SetFiltergraph(graph.get());
        // The capture category is rendered straight to the grabber here, so only the grabber's
        // media type decides whether the pins connect.
        HRESULT hr = builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture.get(),
                                           nullptr, grabberFilter.get());
        EXPECT_EQ(SUCCEEDED(hr), c.connects);
        EXPECT_EQ(connected(pinOf(grabberFilter.get(), u"Input").get()), c.connects);
        if (!c.connects) {
            EXPECT_EQ(hr, VFW_E_CANNOT_CONNECT);
        } else {
            // mt is overwritten with the connected type, whose format block belongs to the caller
            // and is freed below.
            ASSERT_EQ(grabber->GetConnectedMediaType(&mt), S_OK);
            EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
            EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
            CoTaskMemFree(mt.pbFormat);
        }
    }
    CoUninitialize();
}

// The inner block lets every ComPtr release before CoUninitialize, which TearDown's live-object
// count depends on.
TEST_F(GraphBuild, RenderStreamWithoutSinkAddsARenderer) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        ComPtr<IBaseFilter> capture;
        ASSERT_EQ(dshow::createCaptureFilter(std::make_shared<FakeSource>(), capture.put()), S_OK);
        ComPtr<ICaptureGraphBuilder2> builder;
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICaptureGraphBuilder2, builder.putVoid()),
                  S_OK);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.putVoid()),
                  S_OK);
        ASSERT_EQ(builder->SetFiltergraph(graph.get()), S_OK);
        EXPECT_EQ(builder->SetFiltergraph(graph.get()), E_UNEXPECTED) << "the graph is set once";
        // RenderStream is refused while the source filter is not yet a member of the graph.
        EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture.get(),
                                        nullptr, nullptr),
                  VFW_E_NOT_IN_GRAPH)
            << "the source must be in the graph";
        ASSERT_EQ(graph->AddFilter(capture.get(), u"Video Capture"), S_OK);
        EXPECT_EQ(graph->AddFilter(capture.get(), u"Again"), E_INVALIDARG);
        // With no sink given, the builder adds a Null Renderer and connects the capture pin to it.
        EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture.get(),
                                        nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(filterNames(graph.get()),
                  (std::vector<std::u16string>{u"Video Capture", u"Null Renderer"}));
        EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, capture.get(),
                                        nullptr, nullptr),
                  E_FAIL)
            << "the capture pin is taken";
        // Preview is refused too, because for this source it would also have to come from the
        // capture pin, which is now connected.
        EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, capture.get(),
                                        nullptr, nullptr),
                  E_FAIL);
    }
    CoUninitialize();
}

TEST_F(GraphBuild, GraphNamesAndMembership) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.putVoid()),
                  S_OK);
        ComPtr<IBaseFilter> a, b, outside;
        for (auto* f : {&a, &b, &outside})
            ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IBaseFilter, f->putVoid()),
                      S_OK);
        // A clashing name still succeeds, with the success code VFW_S_DUPLICATE_NAME, and the
        // second filter is renamed with the suffix " 0001".
        EXPECT_EQ(graph->AddFilter(a.get(), u"Sink"), S_OK);
        EXPECT_EQ(graph->AddFilter(b.get(), u"Sink"), VFW_S_DUPLICATE_NAME);
        EXPECT_EQ(filterNames(graph.get()), (std::vector<std::u16string>{u"Sink", u"Sink 0001"}));
        ComPtr<IBaseFilter> found;
        EXPECT_EQ(graph->FindFilterByName(u"Sink 0001", found.put()), S_OK);
        EXPECT_EQ(found.get(), b.get());
        // Removing a filter that was never added fails with VFW_E_NOT_FOUND and leaves the graph
        // as it was.
        EXPECT_EQ(graph->RemoveFilter(outside.get()), VFW_E_NOT_FOUND);
        EXPECT_EQ(graph->Disconnect(pinOf(a.get(), u"In").get()), S_FALSE) << "not connected";
        EXPECT_EQ(graph->RemoveFilter(a.get()), S_OK);
        FILTER_INFO info{};
        ASSERT_EQ(a->QueryFilterInfo(&info), S_OK);
        EXPECT_EQ(info.pGraph, nullptr) << "a removed filter has left the graph";
    }
    CoUninitialize();
}
