#pragma once
// Cuts a byte stream into packets, the way a serial line's packet component does.
//
//   start and stop set   a packet runs from the start string to the stop string, both
//                        included; bytes before a start string are skipped
//   stop only            everything up to and including the stop string
//   start only           from one start string to the byte before the next one
//   neither              lines: a packet ends at each CR or LF (included); packets made of
//                        line ends alone are dropped, so "...\r\n" gives one packet "...\r"
//
// The bytes waiting for the end of a packet are capped (1000 by default): a stream that never
// completes a packet keeps only its newest bytes. Dropped bytes are counted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace devices {

class PacketSplitter {
public:
    static constexpr std::size_t DefaultMaxBufferSize = 1000;

    void setDelimiters(std::string start, std::string stop);
    const std::string& start() const { return start_; }
    const std::string& stop() const { return stop_; }
    void setMaxBufferSize(std::size_t n) { max_ = n > 0 ? n : 1; }
    std::size_t maxBufferSize() const { return max_; }

    // Adds received bytes; returns the packets they completed, oldest first.
    std::vector<std::string> feed(std::string_view data);
    // Bytes received and not yet part of a packet.
    const std::string& pending() const { return buffer_; }
    // Bytes dropped without being part of a packet since the splitter was made: those before
    // a start string and those the cap pushed out.
    std::size_t discarded() const { return discarded_; }
    void clear() { buffer_.clear(); }

private:
    bool cutOne(std::string& packet);

    std::string start_;
    std::string stop_;
    std::string buffer_;
    std::size_t max_ = DefaultMaxBufferSize;
    std::size_t discarded_ = 0;
};

} // namespace devices
