// The simulator's frames byte for byte, as the parsers' parameters are written against them.
#include <gtest/gtest.h>

#include "platform/devices/IndicatorSimulator.h"

namespace IndicatorSimulatorTest {

namespace {

using namespace devices;

// Checks the exact bytes the simulator builds from a reading in three frame formats, then the
// lookup of a format by its text name. Each row fills an IndicatorReading and compares the whole
// frame, so a change of width, scaling or motion mark shows as a difference.
TEST(IndicatorSimulator, Frames) {
    struct Case {
        FrameFormat f;
        double weight, tare;
        int decimals;
        bool stable;
        // The 0x02 byte is a literal of its own before E, because \x swallows every hex digit
        // after it and E is one. Status rows drop the point, so 1250.5 with one decimal is 012505,
        // and 12345678 overflows six digits and becomes 999999.
        std::string frame;
    } cases[] = {
        {FrameFormat::Status, 1250, 30, 0, true,
         "\x02"
         "E001250000030\r"},
        {FrameFormat::Status, 1250.5, 0, 1, false, "\x02M012505000000\r"},
        {FrameFormat::Status, 12345678, 0, 0, true,
         "\x02"
         "E999999000000\r"},
        {FrameFormat::Lider, 1250, 0, 0, true,
         "\x02"
         "E0001250\x03"},
        {FrameFormat::Lider, 7.25, 0, 2, false, "\x02M0000725\x03"},
        {FrameFormat::Bracketed, 1250, 0, 0, true, "[01250]\r\n"},
        {FrameFormat::Bracketed, 1250, 0, 0, false, "[U01250]\r\n"},
        {FrameFormat::Bracketed, 1250.5, 0, 1, true, "[01250.5]\r\n"},
    };
    for (const Case& c : cases) {
        IndicatorReading r;
        r.weight = c.weight;
        r.tare = c.tare;
        r.decimals = c.decimals;
        r.stable = c.stable;
        EXPECT_EQ(indicatorFrame(c.f, r), c.frame) << frameFormatName(c.f) << " " << c.weight;
    }
    FrameFormat f;
    EXPECT_TRUE(frameFormatFromText("toledo", f));
    EXPECT_EQ(f, FrameFormat::Status);
    EXPECT_TRUE(frameFormatFromText("prt2", f));
    EXPECT_EQ(f, FrameFormat::Bracketed);
    EXPECT_FALSE(frameFormatFromText("x", f));
}

} // namespace

} // namespace IndicatorSimulatorTest
