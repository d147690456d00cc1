/*
 * Tests how the simulated-camera environment values are read and named, then how presentSources
 * places simulated cameras after real ones. EnvironmentVariable sets a variable for one scope and
 * restores its earlier value afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "dshow/CaptureSource.h"
#include "dshow/sources/CaptureSources.h"

// Valid counts run from 0 to 16, and leading zeros are allowed. Signs, spaces, trailing text,
// overflowing numbers and null or empty input all give no count.
TEST(SimulatedCameraRequest, AcceptsOnlyPlainSmallCounts) {
    const struct {
        const char* value;
        std::optional<int> expected;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0", 0},
        {"3", 3},
        {"16", 16},
        {"007", 7},
        {"17", std::nullopt},
        {"99999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"2x", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dshow::sources::simulatedCameraRequest(c.value), c.expected)
            << '"' << (c.value ? c.value : "(null)") << '"';
}

// Values are in seconds and may be fractional, so 0.25 gives 250 ms. Zero, negatives, a unit
// suffix, text, nan and 1e9 all give 0 ms.
TEST(SimulatedCameraRequest, UnplugAfterTakesPositiveSeconds) {
    using std::chrono::milliseconds;
    const struct {
        const char* value;
        milliseconds expected;
    } cases[] = {
        {nullptr, milliseconds(0)},  {"", milliseconds(0)},    {"3", milliseconds(3000)},
        {"0.25", milliseconds(250)}, {"0", milliseconds(0)},   {"-2", milliseconds(0)},
        {"3s", milliseconds(0)},     {"abc", milliseconds(0)}, {"nan", milliseconds(0)},
        {"1e9", milliseconds(0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dshow::sources::simulatedUnplugAfter(c.value).count(), c.expected.count())
            << '"' << (c.value ? c.value : "(null)") << '"';
}

TEST(SimulatedCameraRequest, NamesNumberTheFurtherCameras) {
    // The first camera has no number; numbering starts at 2.
    EXPECT_EQ(dshow::sources::simulatedCameraName(1), "Simulated Lens Camera");
    EXPECT_EQ(dshow::sources::simulatedCameraName(2), "Simulated Lens Camera #2");
    EXPECT_EQ(dshow::sources::simulatedCameraName(10), "Simulated Lens Camera #10");
}

namespace {

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : m_name(name) {
        // The old value is copied, since the pointer from getenv may not survive setenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentVariable() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::vector<std::string> namesWith(const char* request) {
    EnvironmentVariable env("TESSARO_SIM_CAMERAS", request);
    std::vector<std::string> names;
    for (const auto& source : dshow::sources::presentSources())
        names.push_back(source->friendlyName());
    return names;
}

}  // namespace

TEST(EnumerateCaptureSources, SimulatedCamerasFollowTheRealOnes) {
    // A request of 0 adds no simulated cameras, so this lists only the real devices.
    const std::vector<std::string> real = namesWith("0");
    const std::string first = dshow::sources::simulatedCameraName(1);

    std::vector<std::string> expected = real;
    for (int i = 1; i <= 3; ++i)
        expected.push_back(dshow::sources::simulatedCameraName(i));
    EXPECT_EQ(namesWith("3"), expected);

    // Without a usable request one simulated camera stands in when no real one is present.
    std::vector<std::string> fallback = real;
    // With no usable request, one simulated camera is added only when no real camera is present.
    if (real.empty())
        fallback.push_back(first);
    EXPECT_EQ(namesWith(nullptr), fallback);
    EXPECT_EQ(namesWith("many"), fallback);
    EXPECT_EQ(namesWith("17"), fallback);
}
