#pragma once

#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FfmpegTools.h"
#include "tests/Support/Fixtures.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// Helpers of the picture tests: colours read from pictures, and what ffmpeg's own conversion
// makes of the same frames.
namespace PictureTest {

// A colour as 8-bit components (averages may be fractional).
struct Rgb {
    double r = 0, g = 0, b = 0;
    static Rgb fromHex(std::uint32_t rgb);
    double luma() const; // BT.709 weights, on the 0..255 scale
    double largestDifference(const Rgb& other) const;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// The mean colour of the square of side `side` pixels centred at the fraction (fx, fy) of a
// picture (0,0 top left, 1,1 bottom right).
Rgb meanColour(const CGImageRef& image, double fx, double fy, int side = 16);
Rgb meanColour(const std::vector<std::uint32_t>& argb, std::size_t width, std::size_t height, double fx, double fy,
               int side = 16);
// The mean of a whole picture.
Rgb meanColour(const CGImageRef& image);

// The middles of the four quarters, in the order of kPatchColours.
struct Point {
    double x, y;
};
inline constexpr Point kQuarterMiddles[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

using MediaTest::exactGenerator;
using MediaTest::imageAt;
using MediaTest::indexAt;

// Frame `frame` of the movie decoded by the ffmpeg tool, through `filter` (after the decoder),
// at `width` × `height`. Fails the test when ffmpeg fails.
std::vector<std::uint32_t> ffmpegFrame(const std::filesystem::path& movie, int frame, const std::string& filter,
                                       std::size_t width, std::size_t height);

// ffmpeg's tone mapping of an HDR picture to SDR BT.709, from the filters our converter is made
// of (zscale and tonemap with the Möbius curve), at a peak of `peakNits`.
std::string toneMapFilter(const std::string& transfer, int peakNits);

} // namespace PictureTest
