// The converter on frames made here: crops, pixel aspects, matrices chosen by size, damaged
// values.
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "tests/Picture/PictureTestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace MediaEngine;
using PictureTest::meanColour;
using PictureTest::Rgb;

namespace {

// A yuv420p frame of one Y'CbCr colour, with a block of another at (x, y, w, h).
FramePtr frameOf(int width, int height, std::uint8_t y, std::uint8_t cb, std::uint8_t cr)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int row = 0; row < height; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], y, static_cast<std::size_t>(width));
    for (int row = 0; row < (height + 1) / 2; ++row) {
        std::memset(frame->data[1] + row * frame->linesize[1], cb, static_cast<std::size_t>((width + 1) / 2));
        std::memset(frame->data[2] + row * frame->linesize[2], cr, static_cast<std::size_t>((width + 1) / 2));
    }
    return frame;
}

void paintLuma(AVFrame* frame, int x0, int y0, int w, int h, std::uint8_t y)
{
    for (int row = y0; row < y0 + h; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0] + x0, y, static_cast<std::size_t>(w));
}

} // namespace

TEST(FrameConverter, CropFieldsTheFrameStillCarriesAreApplied)
{
    // A decoder told not to crop leaves the crop in the fields: only the clean aperture shows.
    FramePtr frame = frameOf(64, 48, 16, 128, 128); // black
    paintLuma(frame.get(), 10, 6, 40, 30, 235);      // a white window
    frame->crop_left = 10;
    frame->crop_top = 6;
    frame->crop_right = 64 - 50;
    frame->crop_bottom = 48 - 36;
    const PictureSize size = FrameConverter::displaySize(frame.get());
    EXPECT_EQ(size.width, 40);
    EXPECT_EQ(size.height, 30);
    FrameConverter converter;
    const CGImageRef image = converter.convert(frame.get());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 40u);
    ASSERT_EQ(image->height(), 30u);
    for (double fx : {0.0, 0.5, 1.0})
        for (double fy : {0.0, 0.5, 1.0})
            EXPECT_GE(meanColour(image, fx, fy, 2).luma(), 250) << fx << ", " << fy;
    // The frame itself is left as it was.
    EXPECT_EQ(frame->crop_left, 10u);
    EXPECT_EQ(frame->width, 64);

    // A crop larger than the picture is a damaged value: the whole picture shows.
    frame->crop_left = 40;
    frame->crop_right = 40;
    EXPECT_EQ(FrameConverter::displaySize(frame.get()).width, 64);
    const CGImageRef whole = converter.convert(frame.get());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width(), 64u);
}

TEST(FrameConverter, PixelAspectsWidenOrNarrowTheWidth)
{
    struct Case {
        int width, height, num, den;
        int shownWidth;
    };
    const Case cases[] = {
        {720, 576, 64, 45, 1024}, {720, 576, 16, 15, 768}, {720, 480, 8, 9, 640}, {720, 480, 32, 27, 853},
        {1440, 1080, 4, 3, 1920}, {320, 240, 1, 1, 320},  {320, 240, 0, 1, 320},  {320, 240, 0, 0, 320},
        {320, 240, -4, 3, 320},                           // damaged: square
        {320, 240, 1000, 1, 320}, {320, 240, 1, 1000, 320}, // beyond 16:1 either way: square
        {320, 240, 16, 1, 5120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + ":" + std::to_string(c.den));
        FramePtr frame = frameOf(c.width, c.height, 128, 128, 128);
        frame->sample_aspect_ratio = AVRational{c.num, c.den};
        const PictureSize size = FrameConverter::displaySize(frame.get());
        EXPECT_EQ(size.width, c.shownWidth);
        EXPECT_EQ(size.height, c.height);
    }
    EXPECT_EQ(FrameConverter::displaySize(nullptr).width, 0);
}

TEST(FrameConverter, UnlabelledFramesTakeTheirMatrixFromTheirHeight)
{
    // The same code values read as BT.601 below 720 lines and as BT.709 from 720 lines up.
    const auto colourAt = [](int height) {
        FramePtr frame = frameOf(64, height, 110, 100, 190);
        FrameConverter converter;
        return meanColour(converter.convert(frame.get(), 16, 16, {}), 0.5, 0.5, 4);
    };
    const Rgb below = colourAt(718);
    const Rgb at = colourAt(720);
    // Y' 110, Cb 100, Cr 190 in limited range: BT.601 gives (208.4, 70.0, 53.0), BT.709
    // (220.6, 82.4, 50.3).
    EXPECT_LE(below.largestDifference(Rgb{208.4, 70.0, 53.0}), 2.0) << below;
    EXPECT_LE(at.largestDifference(Rgb{220.6, 82.4, 50.3}), 2.0) << at;

    // A label wins over the size.
    FramePtr labelled = frameOf(64, 718, 110, 100, 190);
    labelled->colorspace = AVCOL_SPC_BT709;
    FrameConverter converter;
    EXPECT_LE(meanColour(converter.convert(labelled.get(), 16, 16, {}), 0.5, 0.5, 4).largestDifference(at), 1.0);
}

// Large pictures are converted in slices of rows on several threads: the pixels must be those
// one thread makes, seams included, for every path (8-bit matrix, high bit depth through planar
// RGB, the tone mapper), at full size and scaled.
TEST(FrameConverter, SlicesOnThreadsGiveTheSamePixelsAsOneThread)
{
    struct Case {
        const char* name;
        AVPixelFormat format;
        int width, height;
        int outWidth, outHeight;
        AVColorTransferCharacteristic transfer;
        AVColorPrimaries primaries;
        AVColorSpace matrix;
    };
    const Case cases[] = {
        {"8-bit 4:2:0 BT.709", AV_PIX_FMT_YUV420P, 1280, 720, 1280, 720, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"8-bit 4:2:0 odd size, scaled down", AV_PIX_FMT_YUV420P, 1283, 727, 901, 507, AVCOL_TRC_BT709,
         AVCOL_PRI_BT709, AVCOL_SPC_BT709},
        {"10-bit 4:2:2", AV_PIX_FMT_YUV422P10LE, 1280, 720, 1280, 720, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"10-bit PQ BT.2020 (tone mapped)", AV_PIX_FMT_YUV420P10LE, 1280, 720, 1280, 720, AVCOL_TRC_SMPTE2084,
         AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL},
        {"10-bit HLG, scaled down", AV_PIX_FMT_YUV420P10LE, 1280, 720, 960, 540, AVCOL_TRC_ARIB_STD_B67,
         AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr frame = makeFrame();
        frame->format = c.format;
        frame->width = c.width;
        frame->height = c.height;
        frame->color_trc = c.transfer;
        frame->color_primaries = c.primaries;
        frame->colorspace = c.matrix;
        frame->color_range = AVCOL_RANGE_MPEG;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(c.format);
        const int depth = descriptor->comp[0].depth;
        // Gradients and grain in every plane, so that a row from the wrong slice, or a seam
        // filtered differently, shows.
        std::uint32_t seed = 12345;
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? AV_CEIL_RSHIFT(c.width, descriptor->log2_chroma_w) : c.width;
            const int h = plane ? AV_CEIL_RSHIFT(c.height, descriptor->log2_chroma_h) : c.height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const int base = plane ? 64 + (x * 128) / w : 16 + ((x + y) * 219) / (w + h);
                    const int value = std::clamp(base + static_cast<int>((seed >> 24) % 17) - 8, 16, 235);
                    std::uint8_t* at = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
                    if (depth > 8) {
                        const auto word = static_cast<std::uint16_t>(value << (depth - 8));
                        std::memcpy(at + 2 * x, &word, 2);
                    } else {
                        at[x] = static_cast<std::uint8_t>(value);
                    }
                }
        }
        FrameConverter one;
        one.setThreadCount(1);
        FrameConverter several;
        several.setThreadCount(5);
        const CGImageRef expected = one.convert(frame.get(), c.outWidth, c.outHeight, {});
        const CGImageRef sliced = several.convert(frame.get(), c.outWidth, c.outHeight, {});
        ASSERT_TRUE(expected && sliced);
        ASSERT_EQ(sliced->width(), expected->width());
        ASSERT_EQ(sliced->height(), expected->height());
        std::size_t differing = 0;
        std::size_t firstRow = 0;
        for (std::size_t y = 0; y < expected->height(); ++y)
            for (std::size_t x = 0; x < expected->width(); ++x)
                if (sliced->pixel(x, y) != expected->pixel(x, y) && differing++ == 0)
                    firstRow = y;
        EXPECT_EQ(differing, 0u) << "first in row " << firstRow;
    }
}
