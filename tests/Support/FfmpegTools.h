#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The ffmpeg and ffprobe command-line tools as an outside witness of what a movie holds: the
// fixtures' own tests, and media tests that compare their pictures with what ffmpeg decodes.
namespace OrbelTest {

// `ffprobe -show_entries ENTRIES` for the streams chosen by `streams` ("v:0", "a"...), as key=value
// pairs ("width" -> "320", "DISPOSITION:attached_pic" -> "1", "rotation" -> "-90"); with
// `countFrames`, nb_read_frames is filled by decoding. nullopt when ffprobe fails.
std::optional<std::map<std::string, std::string>> probeStreams(const std::filesystem::path& movie,
                                                               const std::string& streams, const std::string& entries,
                                                               bool countFrames = false);

// How many streams of a kind ("v", "a") the file has; -1 when ffprobe cannot read it.
int countStreams(const std::filesystem::path& movie, const std::string& kind);

struct ProbedFrame {
    bool keyFrame;
    char pictureType; // 'I', 'P', 'B'
};

// The decoded video frames in presentation order (empty when ffprobe fails).
std::vector<ProbedFrame> probeFrames(const std::filesystem::path& movie);

struct DecodedFrames {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::vector<std::uint32_t>> frames; // native-endian 0xAARRGGBB, rows packed
    std::string error; // ffmpeg's complaint when frames is empty
};

struct DecodeRequest {
    std::optional<int> onlyFrame{}; // just this frame (by number from 0); all of them otherwise
    std::string filter{}; // applied after the selection (and after the turn, if any)
    bool honourRotation = true; // ffmpeg turns the picture as the display matrix says
    std::size_t width = 0; // the size the pictures come out at, to split ffmpeg's output
    std::size_t height = 0;
};

// Decodes the first video stream with the ffmpeg tool into raw BGRA (on a little-endian machine the
// same bytes as 0xAARRGGBB words), through a temporary file.
DecodedFrames decodeFrames(const std::filesystem::path& movie, const DecodeRequest& request);

} // namespace OrbelTest
