#include "SimulatedCamera.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FrameLayout.h"
#include "VectorClones.h"
#include "dshow/CaptureErrors.h"

namespace dshow::sources {

namespace {

using Clock = std::chrono::steady_clock;
using Ticks100ns = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>;

constexpr LONG FormatSizes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}};
constexpr int FocusRange = 1000;
// Box width gained per focus step away from best focus, at the 640 x 480 chart scale: the
// widest blur (three passes of 11 pixels) stays inside the margins the chart leaves around
// its patches and its star.
constexpr double BlurPerStep = 0.02;
constexpr size_t NoiseLength = 1 << 16;

SourceControl slider(const char* name, int minimum, int maximum, int defaultValue) {
    SourceControl c;
    c.name = name;
    c.kind = SourceControl::Kind::Slider;
    c.minimum = minimum;
    c.maximum = maximum;
    c.value = c.defaultValue = defaultValue;
    return c;
}

SourceControl checkBox(const char* name) {
    SourceControl c = slider(name, 0, 1, 0);
    c.kind = SourceControl::Kind::Check;
    return c;
}

// Output levels of one row: the blurred chart levels through contrast and brightness, plus noise.
TESSARO_VECTOR_CLONES void toneRow(const float* __restrict in, const int8_t* __restrict noise,
                                   float gain, float offset, int width,
                                   int32_t* __restrict levels) {
    for (int x = 0; x < width; ++x) {
        // Clamped as integers: the loop then has no branch and vectorises.
        const int32_t level =
            static_cast<int32_t>(in[x] * gain + offset + static_cast<float>(noise[x]) + 0.5f);
        levels[x] = std::min(std::max(level, 0), 255);
    }
}

// Spreads grey levels to B,G,R bytes, four pixels (three words) at a time.
static_assert(std::endian::native == std::endian::little,
              "the words below are laid out little-endian");
void writeGreyRow(const int32_t* __restrict levels, int width, BYTE* __restrict out) {
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
        const uint32_t a = levels[x], b = levels[x + 1], c = levels[x + 2], d = levels[x + 3];
        // Little-endian words: a a a b | b b c c | c d d d
        const uint32_t w0 = a * 0x010101u | b << 24;
        const uint32_t w1 = b * 0x0101u | c * 0x01010000u;
        const uint32_t w2 = c | d * 0x01010100u;
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
        std::memcpy(out + 8, &w2, 4);
    }
    for (; x < width; ++x, out += 3)
        out[0] = out[1] = out[2] = static_cast<BYTE>(levels[x]);
}

uint64_t xorshift64(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

}  // namespace

struct SimulatedCamera::RenderState {
    GreyPlane chart;
    LensBlur blur;
    int noiseLevel = -1;
    std::vector<int8_t> noise;    // NoiseLength + width values; each row starts at a random place
    std::vector<int32_t> levels;  // one output row in grey levels
    uint64_t random = 0x9E3779B97F4A7C15ull;
};

SimulatedCamera::SimulatedCamera(std::string name, std::chrono::milliseconds unplugAfter)
    : m_name(std::move(name)),
      m_unplugAfter(unplugAfter),
      m_format{640, 480, FrameInterval},
      m_controls{slider("Focus", 0, FocusRange, 300), checkBox("Focus sweep"),
                 slider("Brightness", -100, 100, 0), slider("Contrast", 0, 200, 100),
                 slider("Noise", 0, 100, 20)},
      m_render(std::make_unique<RenderState>()) {}

SimulatedCamera::~SimulatedCamera() {
    stop();
}

std::string SimulatedCamera::friendlyName() const {
    return m_name;
}

std::vector<CaptureFormat> SimulatedCamera::formats() const {
    std::vector<CaptureFormat> list;
    for (const auto& size : FormatSizes)
        list.push_back({size[0], size[1], FrameInterval});
    return list;
}

CaptureFormat SimulatedCamera::currentFormat() const {
    std::lock_guard lock(m_lock);
    return m_format;
}

bool SimulatedCamera::setFormat(const CaptureFormat& format) {
    // An interval of 0 leaves the rate to the device; any other must be the one offered.
    if (format.frameInterval != 0 && format.frameInterval != FrameInterval)
        return false;
    const bool offered = std::ranges::any_of(FormatSizes, [&](const auto& size) {
        return size[0] == format.width && size[1] == format.height;
    });
    if (!offered)
        return false;
    std::lock_guard run(m_runLock);
    if (m_stream.running())
        return false;
    std::lock_guard lock(m_lock);
    m_format = {format.width, format.height, FrameInterval};
    return true;
}

std::vector<SourceControl> SimulatedCamera::controls() const {
    std::lock_guard lock(m_lock);
    return {m_controls.begin(), m_controls.end()};
}

HRESULT SimulatedCamera::setControl(size_t index, int value) {
    if (index >= ControlCount)
        return E_FAIL;
    std::lock_guard lock(m_lock);
    SourceControl& c = m_controls[index];
    c.value = std::clamp(value, c.minimum, c.maximum);
    return S_OK;
}

SimulatedCamera::Settings SimulatedCamera::snapshot() const {
    std::lock_guard lock(m_lock);
    Settings s;
    s.format = m_format;
    for (size_t i = 0; i < ControlCount; ++i)
        s.values[i] = m_controls[i].value;
    return s;
}

// The sweep runs the focus back and forth across its whole range, a few steps per frame.
void SimulatedCamera::advanceSweep() {
    std::lock_guard lock(m_lock);
    if (!m_controls[FocusSweep].value)
        return;
    int position = m_controls[Focus].value + m_sweepStep;
    if (position > FocusRange || position < 0) {
        m_sweepStep = -m_sweepStep;
        position = std::clamp(position, 0, FocusRange);
    }
    m_controls[Focus].value = position;
}

bool SimulatedCamera::renderFrame(BYTE* bits, size_t bytes) {
    const Settings s = snapshot();
    const int width = s.format.width;
    const int height = s.format.height;
    if (!bits || bytes < frameBytes(width, height))
        return false;
    std::lock_guard lock(m_renderLock);
    RenderState& r = *m_render;

    if (r.chart.width != width || r.chart.height != height) {
        r.chart = renderFocusChart(width, height);
        r.blur.setSource(r.chart);
        r.noiseLevel = -1;
    }
    if (r.noiseLevel != s.values[Noise]) {
        // Uniform noise of up to a tenth of the control's value in output levels.
        const double amplitude = s.values[Noise] / 10.0;
        r.noise.resize(NoiseLength + static_cast<size_t>(width));
        for (int8_t& n : r.noise)
            n = static_cast<int8_t>(
                std::lround(((xorshift64(r.random) & 0xFF) - 127.5) / 127.5 * amplitude));
        r.noiseLevel = s.values[Noise];
    }
    // Output level = (chart level - 128) x contrast + 128 + brightness, chart levels in 1/16.
    const float gain = s.values[Contrast] / 100.0f / 16.0f;
    const float offset = 128.0f - 128.0f * (s.values[Contrast] / 100.0f) + s.values[Brightness];
    const bool noisy = s.values[Noise] > 0;
    const size_t stride = static_cast<size_t>(frameStride(width));
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel;
    const double boxWidth =
        1.0 + BlurPerStep * std::abs(s.values[Focus] - BestFocus) * chartScale(width, height);

    r.levels.resize(static_cast<size_t>(width));
    r.blur.apply(boxWidth, [&](int y, const float* in) {
        const int8_t* noise = r.noise.data() + (noisy ? xorshift64(r.random) % NoiseLength : 0);
        toneRow(in, noise, gain, offset, width, r.levels.data());
        writeGreyRow(r.levels.data(), width,
                     bits + static_cast<size_t>(height - 1 - y) * stride);  // bottom-up
        std::fill(bits + static_cast<size_t>(height - 1 - y) * stride + rowBytes,
                  bits + static_cast<size_t>(height - y) * stride, BYTE{0});
    });
    return true;
}

bool SimulatedCamera::lost() const {
    return m_lost.load();
}

HRESULT SimulatedCamera::start(FrameCallback callback, EndCallback ended) {
    if (!callback)
        return E_POINTER;
    std::lock_guard run(m_runLock);
    if (m_stream.running())
        return E_UNEXPECTED;
    m_lost = false;
    return m_stream.start([this, callback = std::move(callback), ended = std::move(ended),
                           lender = m_lender] { stream(callback, ended, lender); });
}

void SimulatedCamera::stop() {
    std::lock_guard run(m_runLock);
    m_stream.stop();
}

void SimulatedCamera::lendBuffers(BufferLender lender) {
    std::lock_guard run(m_runLock);
    m_lender = std::move(lender);
}

void SimulatedCamera::stream(const FrameCallback& callback, const EndCallback& ended,
                             const BufferLender& lender) {
    const CaptureFormat format = currentFormat();  // fixed while streaming
    const LONG bytes = static_cast<LONG>(frameBytes(format.width, format.height));
    std::vector<BYTE> own;  // only when no buffer is lent
    const auto interval = std::chrono::duration_cast<Clock::duration>(Ticks100ns(FrameInterval));
    const auto begin = Clock::now();
    const auto unplugged =
        m_unplugAfter.count() > 0 ? begin + m_unplugAfter : Clock::time_point::max();
    auto due = begin;
    for (;;) {
        if (Clock::now() >= unplugged) {
            m_lost = true;
            if (ended)
                ended(captureError(ENODEV));
            return;
        }
        advanceSweep();
        BYTE* frame = lender ? lender(bytes) : nullptr;
        if (!frame) {
            own.resize(static_cast<size_t>(bytes));
            frame = own.data();
        }
        renderFrame(frame, static_cast<size_t>(bytes));
        const LONGLONG timestamp = std::chrono::duration_cast<Ticks100ns>(due - begin).count();
        callback(frame, bytes, timestamp);

        due += interval;
        if (m_stream.waitUntil(due))
            return;
        // A frame that came out more than an interval late restarts the schedule instead of
        // being followed by a burst of catch-up frames.
        const auto now = Clock::now();
        if (now - due > interval)
            due = now;
    }
}

}  // namespace dshow::sources
