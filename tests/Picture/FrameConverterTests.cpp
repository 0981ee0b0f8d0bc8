// The converter on frames made here: crops, pixel aspects, matrices chosen by size, damaged
// values.
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "tests/Picture/PictureTestSupport.h"

#include <gtest/gtest.h>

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
