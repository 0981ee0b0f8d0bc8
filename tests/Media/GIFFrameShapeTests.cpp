// Frames of several shapes in one GIF (grabs of which some were turned a quarter): each keeps its
// proportions inside the file's picture, centred, never stretched to the first frame's shape.
#include "Platform/ImageIO/GIFFileWriter.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FfmpegTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using MediaTest::sandboxFile;

namespace {

constexpr std::uint32_t kRed = 0xffe02020u;
constexpr std::uint32_t kBlue = 0xff2040e0u;

// A picture whose outer ring of `border` pixels is red around a blue inside: where its edges
// land in the file shows how it was placed and scaled.
std::vector<std::uint32_t> framedPicture(std::size_t width, std::size_t height, std::size_t border)
{
    std::vector<std::uint32_t> pixels(width * height);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            pixels[y * width + x] = edge ? kRed : kBlue;
        }
    return pixels;
}

bool near(std::uint32_t shown, std::uint32_t expected)
{
    for (int shift : {0, 8, 16, 24}) {
        const int d = int((shown >> shift) & 0xff) - int((expected >> shift) & 0xff);
        if (d < -24 || d > 24)
            return false;
    }
    return true;
}

} // namespace

TEST(GIFFileWriter, FramesOfAnotherShapeAreFittedAndCentredNotStretched)
{
    // The file's picture is the first frame's, 160 × 90. The second frame is the same movie
    // turned a quarter (90 × 160): fitted, it is 51 × 90 (90 × 90 / 160 = 50.6), its columns 54
    // to 104. The third is of the file's shape at twice the size: it fills the picture.
    constexpr std::size_t kWidth = 160, kHeight = 90;
    struct Frame {
        std::size_t width, height;
    };
    const Frame frames[] = {{160, 90}, {90, 160}, {320, 180}};
    const auto path = sandboxFile("mixed-shapes.gif");
    {
        auto writer = GIFFileWriter::create(NSURL::fileURLWithPath(path.string()), 0, nullptr);
        ASSERT_TRUE(writer);
        for (const Frame& frame : frames) {
            const std::size_t border = frame.width == 90 ? 8 : frame.width / 40;
            ASSERT_TRUE(writer->addImage(
                CGImage::create(frame.width, frame.height, framedPicture(frame.width, frame.height, border)), 0.5));
        }
        ASSERT_TRUE(writer->finish(nullptr));
    }
    OrbelTest::DecodeRequest request;
    request.width = kWidth;
    request.height = kHeight;
    const auto decoded = OrbelTest::decodeFrames(path, request);
    ASSERT_EQ(decoded.frames.size(), 3u) << decoded.error;
    const auto at = [&](std::size_t frame, std::size_t x, std::size_t y) {
        return decoded.frames[frame][y * kWidth + x];
    };

    struct Probe {
        std::size_t frame, x, y;
        std::uint32_t expected; // 0: nothing drawn there (transparent)
        const char* what;
    };
    const Probe probes[] = {
        {0, 2, 45, kRed, "the first frame's left edge"},
        {0, 80, 45, kBlue, "the first frame's middle"},
        {0, 157, 45, kRed, "the first frame's right edge"},
        // The turned frame: margins left and right, its own edges where the fit puts them.
        {1, 10, 45, 0, "the left margin"},
        {1, 50, 45, 0, "just left of the picture"},
        {1, 56, 45, kRed, "the picture's left edge"},
        {1, 79, 45, kBlue, "the picture's middle"},
        {1, 79, 2, kRed, "the picture's top edge, at the file's top"},
        {1, 79, 87, kRed, "the picture's bottom edge, at the file's bottom"},
        {1, 102, 45, kRed, "the picture's right edge"},
        {1, 108, 45, 0, "just right of the picture"},
        {1, 150, 45, 0, "the right margin"},
        {2, 1, 45, kRed, "a frame of the file's shape fills it: left edge"},
        {2, 80, 45, kBlue, "its middle"},
        {2, 80, 88, kRed, "its bottom edge"},
    };
    for (const Probe& probe : probes) {
        const std::uint32_t shown = at(probe.frame, probe.x, probe.y);
        if (probe.expected == 0)
            EXPECT_EQ(shown >> 24, 0u) << probe.what << ": " << std::hex << shown;
        else
            EXPECT_TRUE(near(shown, probe.expected)) << probe.what << ": " << std::hex << shown;
    }

    // Row by row, the turned frame's red edge columns are where a 51-pixel-wide fit centred in
    // 160 puts them, on every row: the picture was scaled as a whole, not squashed.
    for (std::size_t y = 20; y < 70; y += 10) {
        std::size_t first = kWidth, last = 0;
        for (std::size_t x = 0; x < kWidth; ++x)
            if ((at(1, x, y) >> 24) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        EXPECT_EQ(first, 54u) << "row " << y;
        EXPECT_EQ(last, 104u) << "row " << y;
    }
}
