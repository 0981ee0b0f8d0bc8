// Every column and row of a converted picture keeps its colour, whatever the width, the height,
// the Y'CbCr layout and the bit depth: libswscale's fast paths work in blocks of pixels, so the
// edges of pictures whose width is not a multiple of the block are where conversions go wrong
// (columns left black, writes past the end of the picture).
#include "Platform/AVFoundation/Engine/FrameConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace MediaEngine;

namespace {

// One chroma over the whole picture; the luma marks the four corners, the rightmost column and
// the rest apart, one pixel each, so that a turned or cropped picture shows where each came from.
constexpr int kChromaBlue = 110;
constexpr int kChromaRed = 150;
constexpr int kLumaRest = 70;
constexpr int kLumaRightColumn = 200;
constexpr int kLumaCorners[2][2] = {{90, 120}, {150, 180}}; // [bottom][right]
constexpr int kLumaMargin = 16; // outside a crop: black

int lumaAt(int x, int y, int width, int height)
{
    const bool right = x == width - 1;
    const bool bottom = y == height - 1;
    if ((y == 0 || bottom) && (x == 0 || right))
        return kLumaCorners[bottom][right];
    return right ? kLumaRightColumn : kLumaRest;
}

struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A frame of `format` whose visible picture (inside `crop`, carried in the crop fields) is
// width × height; its code values are the 8-bit ones above scaled to the format's depth.
FramePtr markedFrame(AVPixelFormat format, int width, int height, Margins crop = {})
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    FramePtr frame = makeFrame();
    frame->format = format;
    frame->width = width + crop.left + crop.right;
    frame->height = height + crop.top + crop.bottom;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // libswscale's SIMD code reads the padding beyond the picture too (and throws what it makes
    // of it away): defined bytes there keep memcheck from following them into the picture.
    for (AVBufferRef* buffer : frame->buf)
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    // Component c (Y', Cb, Cr, alpha) of pixel (x, y) of its plane, planar or interleaved.
    const auto put = [&](int c, int x, int y, int value) {
        const AVComponentDescriptor& component = descriptor->comp[c];
        std::uint8_t* at = frame->data[component.plane]
            + static_cast<std::ptrdiff_t>(y) * frame->linesize[component.plane]
            + static_cast<std::ptrdiff_t>(x) * component.step + component.offset;
        if (component.depth > 8) {
            const auto word = static_cast<std::uint16_t>(value << (component.depth - 8));
            std::memcpy(at, &word, 2);
        } else {
            *at = static_cast<std::uint8_t>(value);
        }
    };
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            const int px = x - crop.left, py = y - crop.top;
            const bool inside = px >= 0 && py >= 0 && px < width && py < height;
            put(0, x, y, inside ? lumaAt(px, py, width, height) : kLumaMargin);
            if (descriptor->nb_components == 4)
                put(3, x, y, 255);
        }
    const int chromaWidth = AV_CEIL_RSHIFT(frame->width, descriptor->log2_chroma_w);
    const int chromaHeight = AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h);
    for (int y = 0; y < chromaHeight; ++y)
        for (int x = 0; x < chromaWidth; ++x) {
            put(1, x, y, kChromaBlue);
            put(2, x, y, kChromaRed);
        }
    frame->colorspace = AVCOL_SPC_SMPTE170M; // BT.601 at every size
    frame->crop_left = static_cast<std::size_t>(crop.left);
    frame->crop_top = static_cast<std::size_t>(crop.top);
    frame->crop_right = static_cast<std::size_t>(crop.right);
    frame->crop_bottom = static_cast<std::size_t>(crop.bottom);
    return frame;
}

// The BT.601 colour of an 8-bit luma with the chroma above, 0xRRGGBB.
std::uint32_t expectedColour(int luma, bool fullRange)
{
    const double y = fullRange ? luma : (luma - 16) * 255.0 / 219.0;
    const double scale = fullRange ? 1.0 : 255.0 / 224.0;
    const double cb = (kChromaBlue - 128) * scale, cr = (kChromaRed - 128) * scale;
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return channel(y + 1.402 * cr) << 16 | channel(y - 0.344136 * cb - 0.714136 * cr) << 8 | channel(y + 1.772 * cb);
}

struct Layout {
    const char* name;
    AVPixelFormat format;
    int clockwiseQuarterTurns;
    Margins crop;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

const Layout kLayouts[] = {
    {"yuv420p", AV_PIX_FMT_YUV420P, 0, {}},
    {"yuvj420p", AV_PIX_FMT_YUVJ420P, 0, {}},
    {"yuv422p", AV_PIX_FMT_YUV422P, 0, {}},
    {"yuv444p", AV_PIX_FMT_YUV444P, 0, {}},
    {"yuva420p", AV_PIX_FMT_YUVA420P, 0, {}},
    {"yuv420p10", AV_PIX_FMT_YUV420P10, 0, {}},
    {"yuv422p10", AV_PIX_FMT_YUV422P10, 0, {}},
    {"nv12", AV_PIX_FMT_NV12, 0, {}},
    {"yuv420pTurned", AV_PIX_FMT_YUV420P, 1, {}},
    {"yuv420pTurnedBack", AV_PIX_FMT_YUV420P, 3, {}},
    {"yuv420pCropped", AV_PIX_FMT_YUV420P, 0, {3, 2, 5, 4}},
    {"yuv420p10Cropped", AV_PIX_FMT_YUV420P10, 0, {1, 1, 2, 2}},
};

// Widths at and around libswscale's blocks and the sizes of real movies (SD and HD widths that
// are not multiples of 16, a phone's portrait), with even heights (which take the unscaled fast
// paths) and odd ones.
struct Size {
    int width, height;
};
const Size kSizes[] = {
    {1, 1},   {1, 2},   {2, 2},   {2, 3},     {3, 2},     {4, 4},      {5, 6},       {6, 5},       {7, 8},   {8, 7},
    {8, 8},   {24, 16}, {24, 17}, {33, 18},   {33, 19},   {40, 30},    {41, 30},     {47, 30},     {47, 31}, {49, 30},
    {49, 31}, {56, 32}, {56, 33}, {854, 480}, {854, 481}, {1366, 768}, {1080, 1920}, {1921, 1081},
};

// Which pixels of a converted picture differ from what the marked frame holds there: the whole
// border (the four corners, the rightmost column, the first and last rows and the first column).
std::string wrongEdgePixels(const CGImage& image, int width, int height, int turns, bool fullRange)
{
    const auto outWidth = static_cast<int>(image.width()), outHeight = static_cast<int>(image.height());
    std::ostringstream wrong;
    int count = 0;
    const auto check = [&](int ox, int oy) {
        // Back from the turned picture to the frame.
        int x = ox, y = oy;
        switch (turns) {
        case 1:
            x = oy;
            y = height - 1 - ox;
            break;
        case 2:
            x = width - 1 - ox;
            y = height - 1 - oy;
            break;
        case 3:
            x = width - 1 - oy;
            y = ox;
            break;
        default: break;
        }
        const std::uint32_t expected = 0xff000000u | expectedColour(lumaAt(x, y, width, height), fullRange);
        const std::uint32_t actual = image.pixel(static_cast<std::size_t>(ox), static_cast<std::size_t>(oy));
        bool close = (actual >> 24) == 0xff;
        for (int shift = 0; shift < 24; shift += 8)
            close = close
                && std::abs(static_cast<int>((actual >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff))
                    <= 3;
        if (!close && ++count <= 4)
            wrong << " (" << ox << ", " << oy << "): " << std::hex << actual << " for " << expected << std::dec << ";";
    };
    for (int ox = 0; ox < outWidth; ++ox) {
        check(ox, 0);
        check(ox, outHeight - 1);
    }
    for (int oy = 0; oy < outHeight; ++oy) {
        check(0, oy);
        check(outWidth - 1, oy);
    }
    if (count == 0)
        return {};
    return std::to_string(count) + " wrong, first:" + wrong.str();
}

class PictureEdges : public ::testing::TestWithParam<Layout> {};

} // namespace

TEST_P(PictureEdges, EveryEdgePixelKeepsItsColourAtEverySize)
{
    const Layout& layout = GetParam();
    const bool fullRange = layout.format == AV_PIX_FMT_YUVJ420P;
    FrameConverter converter; // one converter for all: the sizes change under it
    for (const Size& size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const FramePtr frame = markedFrame(layout.format, size.width, size.height, layout.crop);
        ASSERT_NE(frame, nullptr);
        PictureTurn turn;
        turn.clockwiseQuarterTurns = layout.clockwiseQuarterTurns;
        const CGImageRef image = converter.convert(frame.get(), turn);
        ASSERT_NE(image, nullptr);
        const bool sideways = turn.swapsSides();
        ASSERT_EQ(image->width(), static_cast<std::size_t>(sideways ? size.height : size.width));
        ASSERT_EQ(image->height(), static_cast<std::size_t>(sideways ? size.width : size.height));
        EXPECT_EQ(wrongEdgePixels(*image, size.width, size.height, layout.clockwiseQuarterTurns, fullRange), "");
        // The frame is left as it came.
        EXPECT_EQ(frame->crop_left, static_cast<std::size_t>(layout.crop.left));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureEdges, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(PictureEdges, EveryWidthUpTo4096KeepsItsRightmostColumn)
{
    // Two rows: the height that takes libswscale's unscaled path, at every width a movie may have.
    FrameConverter converter;
    std::string wrong;
    for (int width = 1; width <= 4096 && wrong.empty(); ++width) {
        const FramePtr frame = markedFrame(AV_PIX_FMT_YUV420P, width, 2);
        ASSERT_NE(frame, nullptr);
        const CGImageRef image = converter.convert(frame.get());
        ASSERT_NE(image, nullptr) << width;
        const std::string edges = wrongEdgePixels(*image, width, 2, 0, false);
        if (!edges.empty())
            wrong = "width " + std::to_string(width) + ": " + edges;
    }
    EXPECT_EQ(wrong, "");
}
