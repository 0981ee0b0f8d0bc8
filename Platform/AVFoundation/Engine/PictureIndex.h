#pragma once

// Private to the media engine: the pictures of a bare elementary stream (no container, no times
// of its own), found by decoding it once from its start (VideoFrameReader::indexPictures) and
// kept with its asset for every reader of it.
//
// Picture n is the n-th picture the decoder gives, the stream decoded from its first keyframe on
// by a fresh decoder; it is shown at the stream's start plus n frame durations. Packets are
// counted from the stream's first one (the parser's order), and each picture is known by the
// packet that gave it, which a decoder started anywhere else tells too: the packet's count goes
// to the decoder as its time and comes back as the picture's.
//
// A picture is decoded from a start: a keyframe packet whose place in the file is known, at or
// before the picture's packet. The same picture is always decoded from the same start by a fresh
// decoder, so that one time answers the same pixels whatever was asked before.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MediaEngine {

struct PictureIndex {
    struct Start {
        std::int64_t packet = 0; // its count, from the stream's first packet
        std::int64_t offset = 0; // its first byte in the file
        std::int64_t size = 0; // its size and a print of its bytes, which recognise it after a seek
        std::uint64_t print = 0;
        std::int64_t picture = -1; // the picture it gives itself, decoded from the start (-1: none)
    };
    std::vector<Start> starts; // in the stream's order; the first is its first keyframe
    // The packet that gave each picture, in the order shown (-1 when the decoder did not tell).
    std::vector<std::int64_t> packetOfPicture;

    std::int64_t pictureCount() const { return static_cast<std::int64_t>(packetOfPicture.size()); }

    // The start picture n is decoded from when nothing is known against it: the latest one at or
    // before its packet that gave its own picture no later than n (a picture shown before its
    // keyframe needs the pictures before that keyframe). The first start when none is.
    std::size_t startFor(std::int64_t picture) const;
    // The start to try when `start` did not give the picture: the one before it that gave its own
    // picture no later than this one; `start` itself when it is the first.
    std::size_t startBefore(std::size_t start, std::int64_t picture) const;

    // The picture given by the packet counted `packet`, the first after `after` when it gave more
    // than one; -1 when it gave none.
    std::int64_t pictureOfPacket(std::int64_t packet, std::int64_t after) const;

    // Packets counted from the start, with the pictures they gave, by packet: for pictureOfPacket.
    std::vector<std::pair<std::int64_t, std::int64_t>> picturesByPacket;
};

// A print of a packet's bytes (FNV-1a, 64 bits).
std::uint64_t packetPrint(const std::uint8_t* data, std::size_t size);

} // namespace MediaEngine
