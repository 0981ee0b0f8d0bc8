/*
 * Reads colours out of pictures for the picture tests and asks ffmpeg for the reference frames
 * they are compared with. Every pixel is unpacked as a 32-bit word with red in bits 16 to 23,
 * green in 8 to 15 and blue in the low byte; the top byte is ignored. The square means of a
 * CGImageRef go through the overload for plain pixel vectors, so both kinds of picture are sampled
 * alike.
 */
#include "tests/Picture/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace PictureTest {

Rgb Rgb::fromHex(std::uint32_t rgb)
{
    return Rgb{static_cast<double>((rgb >> 16) & 0xff), static_cast<double>((rgb >> 8) & 0xff),
               static_cast<double>(rgb & 0xff)};
}

double Rgb::luma() const
{
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double Rgb::largestDifference(const Rgb& other) const
{
    return std::max({std::fabs(r - other.r), std::fabs(g - other.g), std::fabs(b - other.b)});
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour)
{
    return out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

Rgb meanColour(const std::vector<std::uint32_t>& argb, std::size_t width, std::size_t height, double fx, double fy,
               int side)
{
    const auto centreX = static_cast<long>(fx * static_cast<double>(width));
    const auto centreY = static_cast<long>(fy * static_cast<double>(height));
    Rgb sum;
    int count = 0;
    // The range is half open: side 16 around column 80 covers 72 to 87. An odd side loses one
    // pixel, since side / 2 rounds down. Pixels beyond the picture are skipped and not counted, so
    // a square centred on an edge averages just its inner part.
    for (long y = centreY - side / 2; y < centreY + side / 2; ++y) {
        for (long x = centreX - side / 2; x < centreX + side / 2; ++x) {
            if (x < 0 || y < 0 || x >= static_cast<long>(width) || y >= static_cast<long>(height))
                continue;
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
            sum.r += (p >> 16) & 0xff;
            sum.g += (p >> 8) & 0xff;
            sum.b += p & 0xff;
            ++count;
        }
    }
    if (count == 0)
        return {};
    return Rgb{sum.r / count, sum.g / count, sum.b / count};
}

Rgb meanColour(const CGImageRef& image, double fx, double fy, int side)
{
    if (!image)
        return {};
    const std::vector<std::uint32_t> pixels(image->pixels(), image->pixels() + image->width() * image->height());
    return meanColour(pixels, image->width(), image->height(), fx, fy, side);
}

Rgb meanColour(const CGImageRef& image)
{
    if (!image)
        return {};
    Rgb sum;
    const std::size_t count = image->width() * image->height();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = image->pixels()[i];
        sum.r += (p >> 16) & 0xff;
        sum.g += (p >> 8) & 0xff;
        sum.b += p & 0xff;
    }
    const auto n = static_cast<double>(count);
    return Rgb{sum.r / n, sum.g / n, sum.b / n};
}

std::vector<std::uint32_t> ffmpegFrame(const std::filesystem::path& movie, int frame, const std::string& filter,
                                       std::size_t width, std::size_t height)
{
    OrbelTest::DecodeRequest request;
    request.onlyFrame = frame;
    request.filter = filter;
    request.width = width;
    request.height = height;
    OrbelTest::DecodedFrames decoded = OrbelTest::decodeFrames(movie, request);
    // EXPECT lets the function go on to return a value, so a failed decode gives a zero-filled
    // frame of the full size that callers can still index.
    EXPECT_EQ(decoded.frames.size(), 1u) << decoded.error;
    if (decoded.frames.empty())
        return std::vector<std::uint32_t>(width * height, 0);
    return std::move(decoded.frames.front());
}

std::string toneMapFilter(const std::string& transfer, int peakNits)
{
    // With npl=100 linear 1.0 stands for 100 nits, so the peak is given in that unit: 1000 nits
    // becomes 10.
    return "zscale=tin=" + transfer
        + ":min=bt2020nc:pin=bt2020:rin=tv:npl=100:t=linear:p=bt709,format=gbrpf32le,"
          "tonemap=tonemap=mobius:desat=0:peak="
        + std::to_string(peakNits / 100.0) + ",zscale=tin=linear:pin=bt709:t=bt709:p=bt709:r=pc:npl=100,format=gbrp";
}

} // namespace PictureTest
