/*
 * Collects received bytes in one buffer and cuts finished packets off its front. feed() appends,
 * calls cutOne() until nothing more is complete, and only then applies the size cap, so a large
 * chunk of whole packets loses nothing to it.
 */
#include "platform/devices/PacketSplitter.h"

namespace devices {

void PacketSplitter::setDelimiters(std::string start, std::string stop) {
    start_ = std::move(start);
    stop_ = std::move(stop);
}

// Returns true with one packet moved out of the buffer, or false when more bytes are needed.
bool PacketSplitter::cutOne(std::string& packet) {
    constexpr auto npos = std::string::npos;
    auto take = [&](std::size_t n) {
        packet.assign(buffer_, 0, n);
        buffer_.erase(0, n);
        return true;
    };
    if (!start_.empty()) {
        std::size_t a = buffer_.find(start_);
        if (a == npos) {
            // keep a tail that may be the beginning of a start string cut in two
            std::size_t keep = std::min(buffer_.size(), start_.size() - 1);
            discarded_ += buffer_.size() - keep;
            buffer_.erase(0, buffer_.size() - keep);
            return false;
        }
        discarded_ += a;
        buffer_.erase(0, a);
        if (!stop_.empty()) {
            // The search begins behind the start string, so identical start and stop strings still
            // need two occurrences.
            std::size_t b = buffer_.find(stop_, start_.size());
            return b != npos && take(b + stop_.size());
        }
        // The last packet stays pending until another start string arrives.
        std::size_t next = buffer_.find(start_, start_.size());
        return next != npos && take(next);
    }
    if (!stop_.empty()) {
        std::size_t b = buffer_.find(stop_);
        return b != npos && take(b + stop_.size());
    }
    std::size_t e = buffer_.find_first_of("\r\n");
    return e != npos && take(e + 1);
}

std::vector<std::string> PacketSplitter::feed(std::string_view data) {
    std::vector<std::string> packets;
    buffer_.append(data);
    std::string packet;
    while (cutOne(packet)) {
        if (start_.empty() && stop_.empty() && packet.find_first_not_of("\r\n") == std::string::npos) continue;
        packets.push_back(std::move(packet));
    }
    if (buffer_.size() > max_) {
        discarded_ += buffer_.size() - max_;
        buffer_.erase(0, buffer_.size() - max_);
    }
    return packets;
}

} // namespace devices
