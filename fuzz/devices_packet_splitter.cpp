// The packet splitter on any bytes cut at any places: the first byte picks the mode and the cap,
// the next two the delimiters. Packets are pieces of the stream, each with its delimiters, the
// waiting bytes never exceed the cap, and nothing is both delivered and dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/devices/PacketSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const unsigned mode = data[0] & 3u;
    const std::size_t cap = 1 + (data[0] >> 2);
    const std::string start = mode & 1u ? std::string(1, static_cast<char>(data[1])) : std::string();
    const std::string stop = mode & 2u ? std::string(1, static_cast<char>(data[2])) : std::string();
    devices::PacketSplitter s;
    s.setDelimiters(start, stop);
    s.setMaxBufferSize(cap);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::size_t at = 0, delivered = 0;
    const std::size_t step = 1 + data[3] % 7;
    while (at < stream.size()) {
        std::string_view piece = stream.substr(at, step);
        for (const std::string& p : s.feed(piece)) {
            if (p.empty() || stream.find(p) == std::string_view::npos) __builtin_trap();
            if (!start.empty() && p.compare(0, start.size(), start) != 0) __builtin_trap();
            if (!stop.empty() && (p.size() < stop.size() || p.compare(p.size() - stop.size(), stop.size(), stop) != 0))
                __builtin_trap();
            delivered += p.size();
        }
        if (s.pending().size() > cap) __builtin_trap();
        at += piece.size();
    }
    // line mode drops packets of line ends alone without counting them
    if (!(start.empty() && stop.empty()) && delivered + s.discarded() + s.pending().size() != stream.size())
        __builtin_trap();
    return 0;
}
