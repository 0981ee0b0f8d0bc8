/*
 * Picks the keyframe a picture is decoded from, and maps packets back to the pictures they gave.
 * startFor gives the first choice, and startBefore steps down from it towards index 0. The binary
 * searches need starts and picturesByPacket sorted in ascending order.
 */
#include "Platform/AVFoundation/Engine/PictureIndex.h"

#include <algorithm>

namespace MediaEngine {

namespace {

// Whether picture `picture` can be decoded from `start` alone: its keyframe is shown no later.
bool startServes(const PictureIndex::Start& start, std::int64_t picture)
{
    return start.picture >= 0 && start.picture <= picture;
}

} // namespace

std::size_t PictureIndex::startFor(std::int64_t picture) const
{
    if (starts.empty() || picture < 0 || picture >= pictureCount())
        return 0;
    // A picture whose packet the decoder did not tell follows the last one that told it.
    std::int64_t packet = -1;
    for (std::int64_t p = picture; p >= 0 && packet < 0; --p)
        packet = packetOfPicture[static_cast<std::size_t>(p)];
    if (packet < 0)
        return 0;
    // With starts at packets 0, 30 and 60, packet 30 gives index 2, so the loop's first step back
    // lands on the start at 30 itself.
    const auto after = std::upper_bound(starts.begin(), starts.end(), packet,
                                        [](std::int64_t p, const Start& s) { return p < s.packet; });
    for (auto it = after; it != starts.begin();) {
        --it;
        if (startServes(*it, picture))
            return static_cast<std::size_t>(it - starts.begin());
    }
    return 0;
}

std::size_t PictureIndex::startBefore(std::size_t start, std::int64_t picture) const
{
    while (start > 0) {
        --start;
        if (start == 0 || startServes(starts[start], picture))
            return start;
    }
    return 0;
}

std::int64_t PictureIndex::pictureOfPacket(std::int64_t packet, std::int64_t after) const
{
    // Pairs compare by packet, then picture: with (7, 3) and (7, 5) stored, packet 7 after 3 finds
    // 5, and after 5 gives -1.
    auto it = std::lower_bound(picturesByPacket.begin(), picturesByPacket.end(), std::pair{packet, after + 1});
    if (it != picturesByPacket.end() && it->first == packet)
        return it->second;
    return -1;
}

std::uint64_t packetPrint(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

} // namespace MediaEngine
