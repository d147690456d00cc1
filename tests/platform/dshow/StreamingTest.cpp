// Running the graph: frames arrive bottom-up on the device's thread with their length, Stop
// returns only after the last callback, a format change reconnects at the new size, a
// stream that ends by itself is reported through the graph's events, and every object is
// freed after teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "dshow/CaptureDevices.h"

#include "FakeSource.h"
#include "GraphSteps.h"
#include "TestCallback.h"
#include "TestClasses.h"

using com::ComPtr;
using com::liveObjectCount;

namespace {

// Fixture for the streaming tests. Each test starts with a graph built for a 33 x 20 frame over
// one FakeSource, and ends by checking that teardown freed everything the test made.
class Streaming : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is taken before anything is created, so TearDown compares against it and
        // objects left alive by earlier tests don't count.
        m_live = liveObjectCount();
        // The fixture owns the callback's creating reference. TearDown releases it and expects the
        // count to reach zero, which shows the grabber gave back its own reference.
        m_callback = new TestCallback;
        m_source = std::make_shared<FakeSource>();
        // The system device enumerator class is replaced for the fixture's life, so buildGraph
        // finds m_source as the only device.
        m_devices = std::make_unique<ClassOverride>(CLSID_SystemDeviceEnum, devicesOf({m_source}));
        // An odd width makes each row need padding. The first test checks the padded stride.
        m_graph.width = 33;
        m_graph.height = 20;
        ASSERT_EQ(buildGraph(m_graph, m_callback), S_OK);
    }
    void TearDown() override {
        // The graph is torn down before the enumerator override is revoked. The callback and the
        // live-object count are checked only after both, once nothing else should hold a
        // reference.
        teardown(m_graph);
        m_devices.reset();
        // Release returns the count that remains, so zero means no other holder is left.
        EXPECT_EQ(m_callback->Release(), 0u) << "the grabber kept the callback";
        EXPECT_EQ(liveObjectCount(), m_live) << "an object was not freed";
    }

    // Stops and checks that no callback runs any more.
    void stopAndCheckQuiet() {
        // Stop must be synchronous. Right after it returns, no BufferCB may be mid-call and the
        // source must no longer run.
        ASSERT_EQ(m_graph.control->Stop(), S_OK);
        EXPECT_FALSE(m_callback->inside) << "Stop returned while a callback ran";
        EXPECT_FALSE(m_source->running());
        // Only bufferCalls is sampled. If it is unchanged after 30 ms, no frame was delivered
        // late.
        int calls = m_callback->bufferCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(m_callback->bufferCalls, calls) << "a callback ran after Stop";
    }

    LONG m_live = 0;
    // Raw pointer holding the one reference made by new; it is released in TearDown.
    TestCallback* m_callback = nullptr;
    std::shared_ptr<FakeSource> m_source;
    std::unique_ptr<ClassOverride> m_devices;
    // Filled in by buildGraph, which sets control, graph, capture, config, grabber, grabberFilter
    // and connectedImageSize.
    CaptureGraph m_graph;
};

}  // namespace

TEST_F(Streaming, FramesArriveBottomUpOnTheDevicesThread) {
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    OAFilterState state = -1;
    // A timeout of 0 reads the state without waiting.
    m_graph.control->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    ASSERT_TRUE(m_callback->waitForCalls(3));
    stopAndCheckQuiet();

    // BufferCB records its thread. It must differ from the test thread, so frames are delivered
    // from the device's streaming thread.
    EXPECT_NE(m_callback->thread.load(), std::this_thread::get_id());
    std::vector<BYTE> frame = m_callback->lastFrame();
    const size_t stride = 100, height = 20;  // 33 x 3 = 99 bytes, padded to 100
    ASSERT_EQ(frame.size(), stride * height) << "BufferLen is the whole padded frame";
    // The last row in memory is the picture's top row; the first is its bottom row.
    EXPECT_EQ(frame[(height - 1) * stride], FakeSource::kTopRowMark);
    EXPECT_EQ(frame[(height - 1) * stride + 98], FakeSource::kTopRowMark);
    // Memory row 0 must hold 19 and memory row 1 must hold 18. Row values count down as memory
    // goes up, which is bottom-up order.
    EXPECT_EQ(frame[0], height - 1);
    EXPECT_EQ(frame[stride], height - 2);
}

TEST_F(Streaming, StopWaitsForTheCallbackInProgress) {
    // With a 40 ms linger each BufferCB stays inside long enough for Stop to arrive during a call.
    m_callback->linger = std::chrono::milliseconds(40);
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    // Polls for up to 500 x 1 ms until a callback is in progress, so Stop is issued while one
    // runs.
    for (int i = 0; i < 500 && !m_callback->inside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_callback->inside);
    stopAndCheckQuiet();
}

// A streaming thread on its way out may still call into the graph (to report an event, or
// to ask its state): Stop waits for that thread without holding the graph's lock.
TEST_F(Streaming, StopLetsTheStreamingThreadCallTheGraph) {
    m_callback->linger = std::chrono::milliseconds(40);
    std::atomic<int> graphCalls{0};
    IMediaControl* control = m_graph.control;
    // Runs on the streaming thread once the linger ends, while Stop is already waiting. It calls
    // GetState and EnumFilters, which go back into the graph.
    m_callback->afterLinger = [&] {
        OAFilterState state;
        control->GetState(0, &state);
        IEnumFilters* filters = nullptr;
        if (m_graph.graph->EnumFilters(&filters) == S_OK)
            filters->Release();
        ++graphCalls;
    };
    ASSERT_EQ(control->Run(), S_OK);
    for (int i = 0; i < 500 && !m_callback->inside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_callback->inside);
    std::atomic<bool> stopped{false};
    // After 1000 x 10 ms (10 s) without Stop returning, the watchdog ends the whole process with
    // _Exit. A deadlock then fails the run instead of hanging it, and no destructors run.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !stopped; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stopped) {
            std::fprintf(stderr, "Stop deadlocked with the streaming thread\n");
            std::_Exit(1);
        }
    });
    stopAndCheckQuiet();
    stopped = true;
    watchdog.join();
    EXPECT_GE(graphCalls, 1);
    // Cleared so the callback, which outlives this test, holds no lambda referring to this test's
    // locals.
    m_callback->afterLinger = nullptr;
}

TEST_F(Streaming, RunAndStopRepeat) {
    for (int round = 0; round < 3; ++round) {
        int before = m_callback->bufferCalls;
        ASSERT_EQ(m_graph.control->Run(), S_OK);
        // Each round waits for two calls more than the previous total, so every round must deliver
        // fresh frames.
        ASSERT_TRUE(m_callback->waitForCalls(before + 2));
        stopAndCheckQuiet();
    }
    // One start per Run, so after three rounds starts is 3.
    EXPECT_EQ(m_source->starts, 3);
}

TEST_F(Streaming, FormatChangeReconnectsAtTheNewSize) {
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(1));
    stopAndCheckQuiet();

    // SetFormat is refused while the capture pin is connected (see GraphChangesOnlyWhileStopped),
    // so the downstream link is cut first.
    disconnectDownstream(m_graph.graph, m_graph.capture);
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    ASSERT_EQ(m_graph.config->GetStreamCaps(2, &mt, reinterpret_cast<BYTE*>(&caps)),
              S_OK);  // 160 x 120
    EXPECT_EQ(m_graph.config->SetFormat(mt), S_OK);
    deleteMediaType(mt);
    ASSERT_EQ(connectGrabber(m_graph), S_OK);
    // 160 x 3 = 480 bytes per row, already a multiple of 4, so there is no padding: 480 x 120 =
    // 57600 bytes.
    EXPECT_EQ(m_graph.connectedImageSize, 480u * 120u);

    int before = m_callback->bufferCalls;
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(before + 2));
    stopAndCheckQuiet();
    std::vector<BYTE> frame = m_callback->lastFrame();
    ASSERT_EQ(frame.size(), 480u * 120u);
    // Row 119 starts at 119 x 480 = 57120. As the last row in memory, it carries the top-row mark.
    EXPECT_EQ(frame[119 * 480], FakeSource::kTopRowMark);
}

TEST_F(Streaming, GraphChangesOnlyWhileStopped) {
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(m_graph.config->GetFormat(&mt), S_OK);
    // While stopped but still connected, the refusal is VFW_E_ALREADY_CONNECTED. While running,
    // VFW_E_NOT_STOPPED is returned instead.
    EXPECT_EQ(m_graph.config->SetFormat(mt), VFW_E_ALREADY_CONNECTED);
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    EXPECT_EQ(m_graph.config->SetFormat(mt), VFW_E_NOT_STOPPED);
    IPin* pin = nullptr;
    ASSERT_EQ(m_graph.capture->FindPin(u"Capture", &pin), S_OK);
    EXPECT_EQ(m_graph.graph->Disconnect(pin), VFW_E_NOT_STOPPED)
        << "connections change only while stopped";
    EXPECT_EQ(m_graph.graph->RemoveFilter(m_graph.grabberFilter), VFW_E_NOT_STOPPED);
    pin->Release();
    stopAndCheckQuiet();
    // The media type from GetFormat is freed only after its last use in the SetFormat calls.
    deleteMediaType(mt);
}

TEST_F(Streaming, GrabberBuffersTheLatestSampleOnRequest) {
    LONG size = 0;
    // Before any sample has passed through, a size query fails with VFW_E_WRONG_STATE.
    EXPECT_EQ(m_graph.grabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE)
        << "nothing buffered yet";
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(2));
    stopAndCheckQuiet();
    ASSERT_EQ(m_graph.grabber->GetCurrentBuffer(&size, nullptr), S_OK);
    // 100-byte stride x 20 rows = 2000 bytes.
    EXPECT_EQ(size, 2000);
    // A LONG vector (500 elements) gives the copy a 4-byte-aligned buffer of exactly size bytes.
    std::vector<LONG> copy(size / sizeof(LONG));
    LONG small = size - 4;
    // A stated size of 1996, 4 bytes short, makes the copy fail with E_OUTOFMEMORY.
    EXPECT_EQ(m_graph.grabber->GetCurrentBuffer(&small, copy.data()), E_OUTOFMEMORY);
    ASSERT_EQ(m_graph.grabber->GetCurrentBuffer(&size, copy.data()), S_OK);
    // Byte 1900 = 19 x 100 is the start of the last row in memory, which holds the top-row mark.
    EXPECT_EQ(reinterpret_cast<BYTE*>(copy.data())[19 * 100], FakeSource::kTopRowMark);
    m_graph.grabber->SetBufferSamples(FALSE);
    // Once buffering is off, even the size query fails, with E_INVALIDARG.
    EXPECT_EQ(m_graph.grabber->GetCurrentBuffer(&size, nullptr), E_INVALIDARG);
}

TEST_F(Streaming, FramesTravelInTheSourcesBufferAndTheGrabberKeepsTheLatestByReference) {
    // The source sends frames in its own buffers, so the pointers seen by the callback can be
    // matched against framesSentIn.
    m_source->useLentBuffers = true;
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(6));
    stopAndCheckQuiet();
    std::vector<BYTE*> sent = m_source->framesSentIn();
    ASSERT_GE(sent.size(), 6u);
    BYTE* last = m_callback->lastBuffer;
    // The callback's pointer must be one of the last two buffers the source sent, so the frame
    // reached BufferCB without being copied.
    EXPECT_NE(std::find(sent.end() - 2, sent.end(), last), sent.end())
        << "the callback got the frame without a copy";
    // No two consecutive frames may share a buffer. The grabber still holds the previous sample
    // for GetCurrentBuffer, so the source must write the next frame elsewhere.
    for (size_t i = 1; i < sent.size(); ++i)
        ASSERT_NE(sent[i], sent[i - 1])
            << "frame " << i << " was written into the sample the grabber kept";
    LONG size = 0;
    ASSERT_EQ(m_graph.grabber->GetCurrentBuffer(&size, nullptr), S_OK);
    std::vector<LONG> copy(size / sizeof(LONG));
    ASSERT_EQ(m_graph.grabber->GetCurrentBuffer(&size, copy.data()), S_OK);
    // The buffered copy matches the bytes still at the callback's pointer, so the kept sample
    // stayed valid after Stop.
    EXPECT_EQ(std::memcmp(copy.data(), last, size), 0);

    // Without buffering nothing keeps a sample, so one serves every frame.
    m_graph.grabber->SetBufferSamples(FALSE);
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(m_callback->bufferCalls + 4));
    stopAndCheckQuiet();
    std::vector<BYTE*> unbuffered = m_source->framesSentIn();
    // Drops the entries from the first run, leaving only the buffers sent while buffering was off.
    unbuffered.erase(unbuffered.begin(), unbuffered.begin() + static_cast<long>(sent.size()));
    ASSERT_GE(unbuffered.size(), 4u);
    for (BYTE* buffer : unbuffered)
        EXPECT_EQ(buffer, unbuffered.front());
}

TEST_F(Streaming, FramesAreDroppedWhileDownstreamHoldsEverySample) {
    m_source->useLentBuffers = true;
    // SampleCB now holds a reference to every sample. Mode 0 in SetCallback selects SampleCB over
    // BufferCB.
    m_callback->keepSamples = true;
    m_graph.grabber->SetCallback(m_callback, 0);
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    // Counts frames the source delivered, whether or not they reached the callback.
    while (m_source->framesDelivered < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopAndCheckQuiet();
    std::vector<IMediaSample*> kept = m_callback->keptSamples();
    ASSERT_FALSE(kept.empty());
    // Fewer than 20 samples kept means the frames beyond the held samples were dropped instead of
    // waiting for more samples.
    EXPECT_LT(kept.size(), 20u) << "the samples in use are bounded";
    std::sort(kept.begin(), kept.end());
    // After sorting, equal neighbours would mean one sample was handed out twice while still held.
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end())
        << "a sample still held was sent again";

    // Releasing the held samples returns them to the source. The next run must then produce
    // callbacks again.
    m_callback->releaseKept();
    const int before = m_callback->sampleCalls;
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    EXPECT_TRUE(m_callback->waitForCalls(before + 2))
        << "frames flow again once the samples are back";
    stopAndCheckQuiet();
}

TEST_F(Streaming, OneShotAndSampleCallbacks) {
    m_graph.grabber->SetCallback(m_callback, 0);
    m_graph.grabber->SetOneShot(TRUE);
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    ASSERT_TRUE(m_callback->waitForCalls(1));
    // At least three frames must reach the grabber so the one-shot limit is really exercised.
    while (m_source->framesDelivered < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopAndCheckQuiet();
    EXPECT_EQ(m_callback->sampleCalls, 1) << "one shot";
    EXPECT_EQ(m_callback->bufferCalls, 0);
    // The single sample is the whole padded 100 x 20 frame.
    EXPECT_EQ(m_callback->lastFrame().size(), 2000u);
}

TEST_F(Streaming, DeviceThatCannotStartFailsRunWithItsReason) {
    // Run must return the device's own error unchanged, leave the graph stopped, and not count the
    // refused start.
    m_source->refuseStart = captureError(EBUSY);
    EXPECT_EQ(m_graph.control->Run(), captureError(EBUSY));
    OAFilterState state = -1;
    m_graph.control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(m_source->starts, 0);
}

// A stream that ends by itself reaches the graph's owner as an event from the streaming
// thread: a device gone as EC_DEVICE_LOST naming the capture filter, any other end as
// EC_ERRORABORT with its reason. No frame follows, and the graph still stops.
TEST_F(Streaming, StreamEndingByItselfGivesTheGraphsEventAndStopsDelivering) {
    struct Case {
        const char* what;
        std::function<void(FakeSource&)> end;
        LONG code;
        LONG_PTR param1;
    } cases[] = {
        {"device pulled out", [](FakeSource& s) { s.unplug(); }, EC_DEVICE_LOST,
         reinterpret_cast<LONG_PTR>(m_graph.capture)},
        {"damaged frames", [](FakeSource& s) { s.endStream(captureError(EIO)); }, EC_ERRORABORT,
         captureError(EIO)},
    };
    ComPtr<IMediaEvent> events;
    ASSERT_EQ(m_graph.graph->QueryInterface(IID_IMediaEvent, events.putVoid()), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // With a timeout of 0, an empty event queue returns E_ABORT.
        EXPECT_EQ(events->GetEvent(&code, &param1, &param2, 0), E_ABORT) << "no event yet";
        ASSERT_EQ(m_graph.control->Run(), S_OK);
        ASSERT_TRUE(m_callback->waitForCalls(m_callback->bufferCalls + 2));
        EXPECT_FALSE(m_source->lost());
        c.end(*m_source);
        // Waits up to 5000 ms for the event posted from the streaming thread.
        ASSERT_EQ(events->GetEvent(&code, &param1, &param2, 5000), S_OK) << "no event";
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(param1, c.param1);
        EXPECT_TRUE(m_source->lost());
        const int calls = m_callback->bufferCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(m_callback->bufferCalls, calls) << "a frame came after the end";
        EXPECT_EQ(events->GetEvent(&code, &param1, &param2, 0), E_ABORT) << "reported once";
        stopAndCheckQuiet();
        // Restores the device so the next case starts from a working source.
        m_source->plugBack();
    }
}

TEST_F(Streaming, DevicePulledOutCannotRunUntilItIsBack) {
    m_source->unplug();
    // While unplugged, Run fails with ENODEV. After plugBack the same graph runs normally.
    EXPECT_EQ(m_graph.control->Run(), captureError(ENODEV));
    m_source->plugBack();
    ASSERT_EQ(m_graph.control->Run(), S_OK);
    EXPECT_TRUE(m_callback->waitForCalls(2));
    stopAndCheckQuiet();
}

TEST(SimulatedCamera, PlatformEnumeratorListsTheSourcesAndStreamsTheSimulatedCamera) {
    // The variable is set only while the sources are enumerated, then removed so later tests don't
    // see it.
    setenv("TESSARO_SIM_CAMERAS", "2", 1);
    dshow::CaptureSources sources = enumerateCaptureSources();
    unsetenv("TESSARO_SIM_CAMERAS");
    if (sources.size() < 2)
        GTEST_SKIP() << "no simulated cameras in this build";
    LONG live = liveObjectCount();
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // Set again for the platform enumerator and removed after CreateClassEnumerator, so the
        // list is fixed when the enumerator is made.
        setenv("TESSARO_SIM_CAMERAS", "2", 1);
        ComPtr<ICreateDevEnum> devices;
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, devices.putVoid()),
                  S_OK);
        ComPtr<IEnumMoniker> monikers;
        ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.put(), 0),
                  S_OK);
        unsetenv("TESSARO_SIM_CAMERAS");
        // One slot more than expected, so listing too many devices would show as a larger fetched
        // count.
        std::vector<IMoniker*> listed(sources.size() + 1);
        ULONG fetched = 0;
        monikers->Next(static_cast<ULONG>(listed.size()), listed.data(), &fetched);
        EXPECT_EQ(fetched, sources.size());
        for (ULONG i = 0; i < fetched; ++i)
            listed[i]->Release();
        CoUninitialize();
    }

    // The last source is simulated (they follow any real camera); stream it end to end.
    ClassOverride simulated(CLSID_SystemDeviceEnum, devicesOf({sources.back()}));
    auto* callback = new TestCallback;
    CaptureGraph g;
    g.width = 640;
    g.height = 480;
    ASSERT_EQ(buildGraph(g, callback), S_OK);
    // 640 x 3 = 1920 bytes per row, a multiple of 4, so the frame is 1920 x 480 = 921600 bytes
    // with no padding.
    EXPECT_EQ(g.connectedImageSize, 640u * 3u * 480u);
    ASSERT_EQ(g.control->Run(), S_OK);
    EXPECT_TRUE(callback->waitForCalls(2));
    g.control->Stop();
    EXPECT_EQ(callback->lastFrame().size(), 640u * 3u * 480u);
    teardown(g);
    EXPECT_EQ(callback->Release(), 0u);
    EXPECT_EQ(liveObjectCount(), live + 1) << "only the registered enumerator's class object";
}
