/*
 * Encodes an image as PNG, JPEG or TIFF through an image destination, either into memory or to a
 * URL. The public functions choose a type and its properties and hand them to one of two helpers:
 * encode answers the bytes, write answers whether the file was finished. Both helpers create a
 * destination for a single image, add the image with its properties and then finalize; the order
 * matters, because the output is complete only after the finalize.
 */
#include "OrbelGraphics/Drawing/CGImage+Writing.h"

#include "OrbelGraphics/Drawing/BorrowedReference.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/CGImageDestination.h"

#include <memory>
#include <string>

namespace {

// TIFF 6.0's number for LZW compression.
constexpr std::uint32_t kTIFFCompressionLZW = 5;

// Both failures answer nullopt, but only a destination that cannot be created prints a message; a
// failed finalize is silent.
std::optional<std::vector<std::uint8_t>> encode(const CGImage& image, const char* type,
                                                const CGImageDestinationProperties& properties)
{
    // Shared with the destination, which writes the encoded bytes into this same vector.
    auto data = std::make_shared<std::vector<std::uint8_t>>();
    const CGImageDestinationRef destination = CGImageDestinationCreateWithData(data, type, 1);
    if (!destination) {
        consolePrintLine("CGImageDestinationCreateWithData fails");
        return std::nullopt;
    }
    // The destination encodes the image by the finish, which the caller's image outlives.
    CGImageDestinationAddImage(destination, borrowed(image), &properties);
    if (!CGImageDestinationFinalize(destination))
        return std::nullopt;
    // Reached only after a successful finalize, so the vector holds the whole file. The bytes are
    // moved out, which spares a copy of what may be a large buffer.
    return std::move(*data);
}

bool write(const CGImage& image, const NSURL& url, const char* type, const CGImageDestinationProperties& properties)
{
    // Nothing is removed first: the destination writes beside the location and replaces what
    // stands there only once the new file is whole.
    const CGImageDestinationRef destination = CGImageDestinationCreateWithURL(url, type, 1);
    if (!destination) {
        consolePrintLine("CGImageDestinationCreateWithURL cannot create dest at URL " + url.absoluteString());
        return false;
    }
    // As in encode, the image is only borrowed, so it has to last until the finalize on the next
    // line.
    CGImageDestinationAddImage(destination, borrowed(image), &properties);
    return CGImageDestinationFinalize(destination);
}

// Sets the quality alone; the other properties keep their defaults.
CGImageDestinationProperties jpegProperties(CGFloat quality)
{
    CGImageDestinationProperties properties;
    properties.lossyCompressionQuality = quality;
    return properties;
}

CGImageDestinationProperties tiffProperties()
{
    CGImageDestinationProperties properties;
    properties.tiffCompression = kTIFFCompressionLZW;
    return properties;
}

} // namespace

std::optional<std::vector<std::uint8_t>> PNGData(const CGImage& image)
{
    return encode(image, kUTTypePNG, {});
}

std::optional<std::vector<std::uint8_t>> JPEGData(const CGImage& image)
{
    return JPEGDataWithCompression(image, 1.0);
}

std::optional<std::vector<std::uint8_t>> JPEGDataWithCompression(const CGImage& image, CGFloat quality)
{
    return encode(image, kUTTypeJPEG, jpegProperties(quality));
}

std::optional<std::vector<std::uint8_t>> TIFFData(const CGImage& image)
{
    return encode(image, kUTTypeTIFF, tiffProperties());
}

std::optional<std::vector<std::uint8_t>> dataForFormat(const CGImage& image, ImageFormat format)
{
    // There is no default case, so a compiler can warn when a format is added without a branch
    // here. A value cast from outside the three formats falls through to the nullopt below.
    switch (format) {
    case ImageFormat::PNG: return PNGData(image);
    case ImageFormat::JPG: return JPEGData(image);
    case ImageFormat::TIFF: return TIFFData(image);
    }
    return std::nullopt;
}

bool writeAsFormat(const CGImage& image, ImageFormat format, const NSURL& url)
{
    switch (format) {
    case ImageFormat::PNG: return writeAsPNGToFileURL(image, url);
    // The quality is spelled out as 1.0 so that the file is encoded with the same setting as the
    // bytes from dataForFormat.
    case ImageFormat::JPG: return writeAsJPEGToFileURL(image, url, 1.0);
    case ImageFormat::TIFF: return writeAsTIFFToFileURL(image, url);
    }
    return false;
}

bool writeAsPNGToFileURL(const CGImage& image, const NSURL& url)
{
    return write(image, url, kUTTypePNG, {});
}

bool writeAsJPEGToFileURL(const CGImage& image, const NSURL& url, CGFloat compression)
{
    return write(image, url, kUTTypeJPEG, jpegProperties(compression));
}

bool writeAsTIFFToFileURL(const CGImage& image, const NSURL& url)
{
    return write(image, url, kUTTypeTIFF, tiffProperties());
}
