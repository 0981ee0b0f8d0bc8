// Movies of tiny, odd and real-world widths in each common layout, grabbed exactly: the picture
// comes back whole, every edge pixel in the movie's one colour (the widths where libswscale's
// blocks do not fit used to crash the program or leave a black band on the right).
#include "tests/Picture/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace PictureTest;

namespace {

struct EdgeMovie {
    const char* name;
    int width, height;
    const char* codec; // ffmpeg's encoder
    const char* pixelFormat; // what is stored
    const char* container;
};

void PrintTo(const EdgeMovie& movie, std::ostream* out)
{
    *out << movie.name;
}

const EdgeMovie kEdgeMovies[] = {
    {"h264_2x2", 2, 2, "libx264", "yuv420p", "mp4"},
    {"h264_4x4", 4, 4, "libx264", "yuv420p", "mp4"},
    {"h264_24x16", 24, 16, "libx264", "yuv420p", "mp4"},
    {"h264_854x480", 854, 480, "libx264", "yuv420p", "mp4"},
    {"h264_1366x768", 1366, 768, "libx264", "yuv420p", "mp4"},
    {"h264_full_range_1080x1920", 1080, 1920, "libx264", "yuvj420p", "mp4"},
    {"h264_422_56x32", 56, 32, "libx264", "yuv422p", "mp4"},
    {"ffv1_49x31", 49, 31, "ffv1", "yuv420p", "mkv"},
    {"ffv1_alpha_47x30", 47, 30, "ffv1", "yuva420p", "mkv"},
    {"mjpeg_41x30", 41, 30, "mjpeg", "yuvj420p", "mov"},
    {"hevc10_40x30", 40, 30, "libx265", "yuv420p10le", "mp4"},
};

class MovieEdges : public ::testing::TestWithParam<EdgeMovie> {};

} // namespace

TEST_P(MovieEdges, TheExactGrabKeepsEveryEdgePixel)
{
    const EdgeMovie& m = GetParam();
    const std::filesystem::path movie = MediaTest::sandboxFile(std::string(m.name) + "." + m.container);
    // Drawn straight in Y'CbCr (BT.601 limited range for 0xC85028) at the movie's own size and
    // chroma layout: a conversion to 4:2:0 at an odd size would grey the last chroma sample
    // before the movie is even written. Only the range or the depth changes on the way.
    const bool alpha = std::string(m.pixelFormat) == "yuva420p";
    const std::string drawn = std::string(m.pixelFormat) == "yuv422p" || alpha ? m.pixelFormat : "yuv420p";
    const std::string source = "nullsrc=r=25:s=" + std::to_string(m.width) + "x" + std::to_string(m.height)
        + ",format=" + drawn + ",geq=lum=112:cb=93:cr=184" + (alpha ? ":a=255" : "");
    std::vector<std::string> arguments = {"-f", "lavfi", "-i",    source,     "-frames:v",
                                          "3",  "-c:v",  m.codec, "-pix_fmt", m.pixelFormat};
    if (std::string(m.codec) == "libx265")
        arguments.insert(arguments.end(), {"-x265-params", "log-level=error"});
    arguments.push_back(movie.string());
    MediaTest::runFFmpeg(arguments);
    ASSERT_TRUE(std::filesystem::exists(movie));

    const AVAssetRef asset = MediaTest::assetAt(movie);
    ASSERT_NE(asset, nullptr);
    const auto generator = exactGenerator(asset);
    const CGImageRef image = imageAt(*generator, kCMTimeZero);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), static_cast<std::size_t>(m.width));
    ASSERT_EQ(image->height(), static_cast<std::size_t>(m.height));
    const Rgb expected = Rgb::fromHex(0xC85028);
    const std::size_t right = image->width() - 1, bottom = image->height() - 1;
    int wrong = 0;
    std::string first;
    const auto check = [&](std::size_t x, std::size_t y) {
        const std::uint32_t p = image->pixel(x, y);
        const Rgb seen = Rgb::fromHex(p & 0xffffff);
        if (seen.largestDifference(expected) > 12 || (p >> 24) != 0xff) {
            if (wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    };
    for (std::size_t y = 0; y <= bottom; ++y) {
        check(0, y);
        check(right, y);
    }
    for (std::size_t x = 0; x <= right; ++x) {
        check(x, 0);
        check(x, bottom);
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieEdges, ::testing::ValuesIn(kEdgeMovies),
                         [](const ::testing::TestParamInfo<EdgeMovie>& info) { return std::string(info.param.name); });
