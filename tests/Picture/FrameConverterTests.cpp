// The converter on frames made here: crops, pixel aspects, matrices chosen by size, damaged
// values.
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/SkipUnlessInstalled.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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
    paintLuma(frame.get(), 10, 6, 40, 30, 235); // a white window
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
        {720, 576, 64, 45, 1024}, {720, 576, 16, 15, 768},  {720, 480, 8, 9, 640},
        {720, 480, 32, 27, 853},  {1440, 1080, 4, 3, 1920}, {320, 240, 1, 1, 320},
        {320, 240, 0, 1, 320},    {320, 240, 0, 0, 320},    {320, 240, -4, 3, 320}, // damaged: square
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

// Large pictures are converted in bands of rows on several threads: the pixels must be those one
// thread makes, seams included, for every path (8-bit matrix, high bit depth through planar RGB,
// the tone mapper) and layout (planar, semi-planar, packed, with alpha), at full size and scaled.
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
        {"8-bit 4:2:0 odd size", AV_PIX_FMT_YUV420P, 1283, 727, 1283, 727, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"8-bit 4:2:0 odd size, scaled down", AV_PIX_FMT_YUV420P, 1283, 727, 901, 507, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"8-bit 4:2:0 with alpha", AV_PIX_FMT_YUVA420P, 800, 601, 800, 601, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"8-bit semi-planar 4:2:0", AV_PIX_FMT_NV12, 1280, 722, 1280, 722, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"8-bit packed 4:2:2", AV_PIX_FMT_YUYV422, 1280, 720, 1280, 720, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
        {"10-bit 4:2:0", AV_PIX_FMT_YUV420P10LE, 1920, 1080, 1920, 1080, AVCOL_TRC_BT709, AVCOL_PRI_BT709,
         AVCOL_SPC_BT709},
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
        // Gradients and grain in every plane (every byte, whatever the layout), so that a row
        // from the wrong band, or a seam filtered differently, shows.
        const int depth = descriptor->comp[0].depth;
        std::uint32_t seed = 12345;
        for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
            const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(c.height, descriptor->log2_chroma_h) : c.height;
            const int bytes = av_image_get_linesize(c.format, c.width, plane);
            for (int y = 0; y < rows; ++y) {
                std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
                for (int x = 0; x + (depth > 8 ? 1 : 0) < bytes; x += depth > 8 ? 2 : 1) {
                    seed = seed * 1664525u + 1013904223u;
                    const int base = 16 + ((x + 3 * y) * 200) / (bytes + 3 * rows);
                    const int value = std::clamp(base + static_cast<int>((seed >> 24) % 17) - 8, 16, 235);
                    if (depth > 8) {
                        const auto word = static_cast<std::uint16_t>(value << (depth - 8));
                        std::memcpy(row + x, &word, 2);
                    } else {
                        row[x] = static_cast<std::uint8_t>(value);
                    }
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

namespace {

// The light of a source signal (R', G' or B'), in units of the SDR white, by the description's
// transfer as a display shows it.
double sourceLight(int transfer, double signal)
{
    const double e = std::clamp(signal, 0.0, 1.0);
    switch (transfer) {
    case AVCOL_TRC_SMPTE2084: {
        const double p = std::pow(e, 1 / 78.84375);
        return 100 * std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 1 / 0.1593017578125);
    }
    case AVCOL_TRC_ARIB_STD_B67: {
        const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12;
        return 10 * std::pow(scene, 1.2);
    }
    case AVCOL_TRC_IEC61966_2_1: return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    default: return std::pow(e, 2.4);
    }
}

// The display light an 8-bit level of the final encoding (a 2.4 gamma) stands for, also between
// levels.
double displayLight(double level)
{
    return std::pow(std::max(level, 0.0) / 255, 2.4);
}

// libavfilter's zscale evaluates the transfer curves with approximations whose kernels zimg picks
// by processor (SSE2, AVX2, AVX-512): the filters' picture moves with the machine, in two ways.
// Their precision: a fraction of the light of the pixel's brightest source component (the
// gamut's matrix spreads the error over the three, tone mapping scales it down with them), a
// small part of a level in mid-tones but several levels in the darkest shades of bright pixels,
// where the display's encoding is steepest; this bound leaves room for kernels not seen here.
constexpr double kLightPrecision = 1e-3;
// Encoding the light, a fraction of the level.
constexpr double kEncodingPrecision = 3e-3;
// And the light of a signal below black: the one pass, as most kernels, takes it as none; the
// AVX-512 ones take the light above black mirrored, a negative light that the gamut's matrix
// carries into the other components, by at most its largest coefficient (BT.2020's red in
// BT.709 is 1.66 times it).
constexpr double kLargestGamutCoefficient = 1.7;

// How far apart two components are beyond what they may differ by, against what the filters'
// arithmetic allows (1: at the limit). Each level stands for the lights rounded to it, widened by
// the encoding's precision, so that neighbouring levels always agree; `brightest` is the light of
// the pixel's brightest source component, `belowBlack` that of the darkest one mirrored above
// black (0 when none is below black).
double beyondPrecision(int ours, int theirs, double brightest, double belowBlack)
{
    const int low = std::min(ours, theirs), high = std::max(ours, theirs);
    const double gap =
        displayLight(high - 0.5 - kEncodingPrecision * high) - displayLight(low + 0.5 + kEncodingPrecision * low);
    // The errors of the light scale with it up to the white, which tone mapping keeps the
    // brighter ones within.
    const double allowed = kLightPrecision * std::min(brightest, 1.0) + kLargestGamutCoefficient * belowBlack;
    return std::max(gap, 0.0) / (allowed + 1e-9);
}

} // namespace

// The tone mapper's one pass computes what libavfilter's filters compute: on pictures of every
// code value (super-whites and out-of-gamut chroma included), pixel by pixel, for each kind of
// colours it takes on itself. They are compared where the comparison holds on any processor: in
// display light, within the precision of the filters' own arithmetic.
TEST(ToneMapper, OnePassMatchesTheFilters)
{
    ORBEL_SKIP_UNLESS_INSTALLED(ToneMapper::isAvailable(), "libavfilter's zscale or tonemap filter");
    struct Case {
        const char* name;
        ColourDescription description;
    };
    const Case cases[] = {
        {"HDR10, 1000 nits", {AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 1000}},
        {"HDR10, 4000 nits, full range", {AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, true, 4000}},
        {"PQ in BT.709", {AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT709, AVCOL_SPC_BT709, false, 600}},
        {"HLG", {AVCOL_TRC_ARIB_STD_B67, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 1000}},
        {"SDR BT.2020", {AVCOL_TRC_BT2020_10, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 0}},
        {"SDR BT.601 matrix, BT.2020 primaries",
         {AVCOL_TRC_SMPTE170M, AVCOL_PRI_BT2020, AVCOL_SPC_SMPTE170M, false, 0}},
        {"sRGB in Display P3", {AVCOL_TRC_IEC61966_2_1, AVCOL_PRI_SMPTE432, AVCOL_SPC_BT709, true, 0}},
    };
    constexpr int kWidth = 256, kHeight = 96;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr picture = makeFrame();
        picture->format = AV_PIX_FMT_YUV444P16;
        picture->width = kWidth;
        picture->height = kHeight;
        ASSERT_GE(av_frame_get_buffer(picture.get(), 0), 0);
        // Every R'G'B' colour a camera or an encoder's small overshoot gives ([-0.02, 1.02] each):
        // swept on the left, random on the right; coded with the description's matrix and range.
        const bool full = c.description.fullRange;
        double kr = 0.2627, kb = 0.0593;
        if (c.description.matrix == AVCOL_SPC_BT709)
            kr = 0.2126, kb = 0.0722;
        else if (c.description.matrix == AVCOL_SPC_SMPTE170M)
            kr = 0.299, kb = 0.114;
        // Each pixel's brightest source light, and its darkest mirrored above black.
        std::vector<double> brightest(kWidth * kHeight), belowBlack(kWidth * kHeight);
        std::uint32_t seed = 99;
        const auto random = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777215.0;
        };
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                double rgb[3];
                if (x < kWidth / 2) {
                    rgb[0] = (x % 16) / 15.0;
                    rgb[1] = (x / 16) / 7.0;
                    rgb[2] = y / (kHeight - 1.0);
                } else {
                    for (double& v : rgb)
                        v = random();
                }
                for (double& v : rgb)
                    v = -0.02 + 1.04 * v;
                const auto pixel = static_cast<std::size_t>(y * kWidth + x);
                for (double v : rgb) {
                    brightest[pixel] = std::max(brightest[pixel], sourceLight(c.description.transfer, v));
                    belowBlack[pixel] = std::max(belowBlack[pixel], sourceLight(c.description.transfer, -v));
                }
                const double luma = kr * rgb[0] + (1 - kr - kb) * rgb[1] + kb * rgb[2];
                const double cb = (rgb[2] - luma) / (2 * (1 - kb)), cr = (rgb[0] - luma) / (2 * (1 - kr));
                const auto code = [full](double value, bool chroma) {
                    const double coded = full ? (chroma ? 32768 + value * 65535 : value * 65535)
                                              : (chroma ? 32768 + value * 224 * 256 : 4096 + value * 219 * 256);
                    return static_cast<std::uint16_t>(std::clamp(std::lround(coded), 0L, 65535L));
                };
                const auto at = [&](int plane) {
                    return reinterpret_cast<std::uint16_t*>(picture->data[plane] + y * picture->linesize[plane]) + x;
                };
                *at(0) = code(luma, false);
                *at(1) = code(cb, true);
                *at(2) = code(cr, true);
            }
        std::vector<std::uint32_t> quick(kWidth * kHeight), filtered(kWidth * kHeight);
        ToneMapper mapper;
        ASSERT_TRUE(mapper.convert(c.description, picture.get(), quick.data()));
        ASSERT_TRUE(mapper.convert(c.description, picture.get(), filtered.data(), ToneMapper::Method::Filters));
        double worst = 0;
        double total = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < quick.size(); ++i)
            for (int shift : {0, 8, 16}) {
                const int ours = static_cast<int>((quick[i] >> shift) & 0xff);
                const int theirs = static_cast<int>((filtered[i] >> shift) & 0xff);
                total += std::abs(ours - theirs);
                const double beyond = beyondPrecision(ours, theirs, brightest[i], belowBlack[i]);
                if (beyond > worst)
                    worst = beyond, worstAt = i;
            }
        EXPECT_LE(worst, 1.0) << "at (" << worstAt % kWidth << ", " << worstAt / kWidth << "): " << std::hex
                              << quick[worstAt] << " against " << filtered[worstAt] << std::dec << ", source light "
                              << brightest[worstAt] << ", below black " << belowBlack[worstAt];
        // Almost every component is the same level: the rounding falls alike.
        EXPECT_LE(total / (3.0 * quick.size()), 0.1);
    }
}

// Pictures as decoders give them (4:2:0, 4:2:2 and 4:4:4, 8 to 12 bits, odd sizes, both chroma
// sitings) tone-map to what their 4:4:4 16-bit copy does: colour gradients are sampled where each
// layout sites its samples, so that interpolating them gives back the gradient.
TEST(ToneMapper, DecodedPlanesMapAsTheirFullCopy)
{
    struct Case {
        const char* name;
        AVPixelFormat format;
        int width, height;
        AVChromaLocation siting;
        ColourDescription description;
    };
    const ColourDescription hdr10{AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 1000};
    const ColourDescription hdr10Full{AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, true, 1000};
    // Eight bits of PQ would step several levels at a time: SDR in BT.2020 for that depth.
    const ColourDescription sdr2020{AVCOL_TRC_BT2020_10, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 0};
    const Case cases[] = {
        {"4:2:0 10 bits", AV_PIX_FMT_YUV420P10LE, 256, 96, AVCHROMA_LOC_LEFT, hdr10},
        {"4:2:0 10 bits, odd size, centred chroma", AV_PIX_FMT_YUV420P10LE, 257, 131, AVCHROMA_LOC_CENTER, hdr10},
        {"4:2:0 10 bits, chroma on the first row", AV_PIX_FMT_YUV420P10LE, 130, 67, AVCHROMA_LOC_TOPLEFT, hdr10},
        {"4:2:2 10 bits", AV_PIX_FMT_YUV422P10LE, 201, 64, AVCHROMA_LOC_UNSPECIFIED, hdr10},
        {"4:4:4 12 bits, full range", AV_PIX_FMT_YUV444P12LE, 99, 33, AVCHROMA_LOC_LEFT, hdr10Full},
        {"4:2:0 8 bits", AV_PIX_FMT_YUV420P, 161, 91, AVCHROMA_LOC_LEFT, sdr2020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourDescription& description = c.description;
        const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(c.format);
        const int bits = layout->comp[0].depth;
        // Luma and chroma as functions of the place in the picture (in pixels), within [0, 1] and
        // [-0.5, 0.5]; coded at a depth with the case's range. Colours stay inside BT.709 and
        // away from black, where a code value's rounding would move a component by many levels.
        const auto luma = [&](double x, double y) { return 0.3 + 0.6 * x / c.width * (0.6 + 0.4 * y / c.height); };
        const auto blue = [&](double x, double) { return 0.03 * (x / c.width - 0.5); };
        const auto red = [&](double, double y) { return 0.03 * (y / c.height - 0.5); };
        const auto code = [&](double value, bool chroma, int depth) {
            const double top = (1 << depth) - 1, level = (1 << depth) / 256.0;
            const double coded = description.fullRange
                ? (chroma ? (1 << (depth - 1)) + value * top : value * top)
                : (chroma ? 128 * level + value * 224 * level : 16 * level + value * 219 * level);
            return static_cast<int>(std::lround(coded));
        };
        FramePtr decoded = makeFrame();
        decoded->format = c.format;
        decoded->width = c.width;
        decoded->height = c.height;
        decoded->chroma_location = c.siting;
        ASSERT_GE(av_frame_get_buffer(decoded.get(), 0), 0);
        FramePtr full = makeFrame();
        full->format = AV_PIX_FMT_YUV444P16;
        full->width = c.width;
        full->height = c.height;
        ASSERT_GE(av_frame_get_buffer(full.get(), 0), 0);
        const auto put = [&](AVFrame* frame, int plane, int x, int y, int value) {
            std::uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            if (frame->format == AV_PIX_FMT_YUV444P16 || bits > 8)
                reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value);
            else
                row[x] = static_cast<std::uint8_t>(value);
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                put(decoded.get(), 0, x, y, code(luma(x, y), false, bits));
                put(full.get(), 0, x, y, code(luma(x, y), false, 16));
                put(full.get(), 1, x, y, code(blue(x, y), true, 16));
                put(full.get(), 2, x, y, code(red(x, y), true, 16));
            }
        // Chroma samples at their sites: on the even columns (left) or between two; between two
        // rows, or on the even ones (top).
        const int sx = layout->log2_chroma_w, sy = layout->log2_chroma_h;
        const bool centredColumns = c.siting == AVCHROMA_LOC_CENTER;
        const bool firstRows = c.siting == AVCHROMA_LOC_TOPLEFT;
        for (int j = 0; j < (c.height + (1 << sy) - 1) >> sy; ++j)
            for (int i = 0; i < (c.width + (1 << sx) - 1) >> sx; ++i) {
                const double x = sx ? 2 * i + (centredColumns ? 0.5 : 0.0) : i;
                const double y = sy ? 2 * j + (firstRows ? 0.0 : 0.5) : j;
                put(decoded.get(), 1, i, j, code(blue(x, y), true, bits));
                put(decoded.get(), 2, i, j, code(red(x, y), true, bits));
            }
        ASSERT_TRUE(ToneMapper::takesAsDecoded(description, decoded.get()));
        const auto count = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        std::vector<std::uint32_t> fromDecoded(count), fromFull(count);
        ToneMapper mapper;
        ASSERT_TRUE(mapper.convert(description, decoded.get(), fromDecoded.data()));
        ASSERT_TRUE(mapper.convert(description, full.get(), fromFull.data()));
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < count; ++i)
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(static_cast<int>((fromDecoded[i] >> shift) & 0xff)
                                       - static_cast<int>((fromFull[i] >> shift) & 0xff));
                if (d > worst)
                    worst = d, worstAt = i;
            }
        // The depths round each value differently (one code value of 10-bit PQ is about 1 % of
        // the light), and at the edges the chroma is held rather than extended: a few levels.
        EXPECT_LE(worst, 3) << "at (" << worstAt % static_cast<std::size_t>(c.width) << ", "
                            << worstAt / static_cast<std::size_t>(c.width) << "): " << std::hex << fromDecoded[worstAt]
                            << " against " << fromFull[worstAt];
    }
}

// What the one-pass way does not read as decoded goes through a 4:4:4 copy: the filters' method,
// packed or big-endian layouts, depths beyond 12 bits.
TEST(ToneMapper, OtherLayoutsAreNotTakenAsDecoded)
{
    const ColourDescription hdr10{AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL, false, 1000};
    for (const AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV420P10BE,
                                       AV_PIX_FMT_YUV420P16LE, AV_PIX_FMT_YUV410P, AV_PIX_FMT_GBRP10LE}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FramePtr frame = makeFrame();
        frame->format = format;
        frame->width = 64;
        frame->height = 32;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        EXPECT_FALSE(ToneMapper::takesAsDecoded(hdr10, frame.get()));
        std::vector<std::uint32_t> pixels(64 * 32);
        ToneMapper mapper;
        EXPECT_FALSE(mapper.convert(hdr10, frame.get(), pixels.data()));
    }
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P10LE;
    frame->width = 64;
    frame->height = 32;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    std::vector<std::uint32_t> pixels(64 * 32);
    ToneMapper mapper;
    EXPECT_FALSE(mapper.convert(hdr10, frame.get(), pixels.data(), ToneMapper::Method::Filters));
}
