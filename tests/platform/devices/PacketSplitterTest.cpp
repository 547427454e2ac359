// Cutting a byte stream into packets: the four delimiter modes, the same packets whatever the
// boundaries at which the stream arrives, and the cap on bytes waiting for a packet's end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/devices/PacketSplitter.h"

namespace PacketSplitterTest {

namespace {

using devices::PacketSplitter;
using Packets = std::vector<std::string>;

// Feeds byte streams to a PacketSplitter and compares the packets that come out and the bytes left
// waiting. One table of streams serves both tests: the first cuts each stream in many ways and
// expects the same result, the second uses only the delimiters and floods a small buffer. A
// splitter takes its delimiters before the first feed and keeps the unfinished tail between feeds,
// which is why each run starts with a new one.
struct Case {
    const char* name;
    // An empty text means that side has no delimiter; both empty selects splitting by lines.
    std::string start, stop;
    std::string stream;
    Packets expected;
    std::string pending; // left waiting at the end
};

const Case cases[] = {
    {"start and stop: noise before a start is skipped, delimiters included",
     "\x02",
     "\r",
     "xx\x02"
     "E001250000000\rjunk\r\x02M001260000000\r\x02"
     "E0",
     {"\x02"
      "E001250000000\r",
      "\x02M001260000000\r"},
     "\x02"
     "E0"},
    {"start and stop: a second start before the stop stays inside the packet",
     "\x02",
     "\x03",
     "\x02"
     "a\x02"
     "b\x03",
     {"\x02"
      "a\x02"
      "b\x03"},
     ""},
    {"stop only: everything up to the stop",
     "",
     "\x03",
     "E0012\x03 x\x03"
     "abc",
     {"E0012\x03", " x\x03"},
     "abc"},
    {"start only: from one start to the next",
     "[",
     "",
     "zz[01250]\r\n[U01250]\r\n[0",
     {"[01250]\r\n", "[U01250]\r\n"},
     "[0"},
    {"no delimiters: lines, line ends alone dropped",
     "",
     "",
     "\x02"
     "E001250\r\n\r\nabc\ndef",
     {"\x02"
      "E001250\r",
      "abc\n"},
     "def"},
};

// Joins the packets of all feeds in order, so the result can be compared without regard to which
// piece completed which packet.
Packets feedAll(PacketSplitter& s, const std::vector<std::string>& pieces) {
    Packets out;
    for (const std::string& p : pieces)
        for (std::string& k : s.feed(p)) out.push_back(std::move(k));
    return out;
}

TEST(PacketSplitter, SamePacketsWhereverTheStreamIsCut) {
    // A fixed seed gives the same random cuts on each run, so a failure can be repeated.
    std::mt19937 rnd(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> ways;
        ways.push_back({c.stream});
        std::vector<std::string> bytes;
        for (char ch : c.stream) bytes.emplace_back(1, ch);
        ways.push_back(bytes);
        // Every two-piece cut is tried, which puts a boundary before and after each delimiter,
        // including between \r and \n.
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
            ways.push_back({c.stream.substr(0, cut), c.stream.substr(cut)});
        for (int r = 0; r < 50; ++r) {
            std::vector<std::string> pieces;
            std::size_t at = 0;
            while (at < c.stream.size()) {
                std::size_t n = std::uniform_int_distribution<std::size_t>(1, 5)(rnd);
                // substr stops at the end of the stream, so the last piece may be shorter than n
                // and the loop ends with at past the size.
                pieces.push_back(c.stream.substr(at, n));
                at += n;
            }
            ways.push_back(pieces);
        }
        for (const auto& pieces : ways) {
            PacketSplitter s;
            s.setDelimiters(c.start, c.stop);
            EXPECT_EQ(feedAll(s, pieces), c.expected);
            EXPECT_EQ(s.pending(), c.pending);
        }
    }
}

TEST(PacketSplitter, FloodWithoutDelimitersKeepsOnlyTheNewestBytes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketSplitter s;
        s.setDelimiters(c.start, c.stop);
        s.setMaxBufferSize(100);
        // a start character followed by a flood that never ends a packet
        std::string flood = c.start + std::string(1 << 20, 'w');
        std::size_t fed = 0;
        for (std::size_t at = 0; at < flood.size(); at += 4096) {
            std::string piece = flood.substr(at, 4096);
            EXPECT_TRUE(s.feed(piece).empty());
            fed += piece.size();
            // The cap must hold after each feed, although one piece of 4096 bytes is far larger
            // than the 100 allowed.
            ASSERT_LE(s.pending().size(), 100u);
        }
        // Every byte fed is either still waiting or counted as discarded, since no packet came
        // out.
        EXPECT_EQ(s.discarded(), fed - s.pending().size());
        // the line recovers with the next whole packet
        const std::string frame = c.start + "001250" + (c.stop.empty() && c.start.empty() ? "\r" : c.stop);
        // With a start delimiter alone a packet ends only where the next one starts, so another
        // start and an x follow the frame.
        Packets got = s.feed(frame + c.start + (c.start.empty() ? "" : "x"));
        ASSERT_EQ(got.size(), 1u);
        ASSERT_GE(got[0].size(), frame.size());
        // Only the tail is compared: without a start delimiter the w's still waiting belong to the
        // same packet and come before the frame.
        EXPECT_EQ(got[0].substr(got[0].size() - frame.size()), frame);
        if (!c.start.empty() && !c.stop.empty()) {
            // A second start would stay inside a packet, so an exact match shows that the flood's
            // own start was dropped with the overflow.
            EXPECT_EQ(got, Packets{frame});
        }
    }
}

} // namespace

} // namespace PacketSplitterTest
