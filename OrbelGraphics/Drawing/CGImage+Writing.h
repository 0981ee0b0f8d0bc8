#pragma once

// Encoding an image as PNG, JPEG or TIFF, in memory or into a file. Every exported grab and
// every frame the background tasks write goes through here.
//
// A file is written as every file of ours: into a temporary file beside the location, renamed
// over it once complete. What stood at the location stays until then, and stays for good when
// the write fails; a folder at the location is never replaced (the write fails).

#include "OrbelFoundation/Core/Sources/Text/ImageFormat.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <optional>
#include <vector>

// The whole encoded file; none when it cannot be made ("CGImageDestinationCreateWithData
// fails" is printed when not even the destination can be).
std::optional<std::vector<std::uint8_t>> PNGData(const CGImage& image);
// Quality 1.0, the best.
std::optional<std::vector<std::uint8_t>> JPEGData(const CGImage& image);
// Quality from 0 (smallest) to 1 (best), handed on unchanged; the encoder holds values
// outside 0...1 to that range and reads NaN as 1.
std::optional<std::vector<std::uint8_t>> JPEGDataWithCompression(const CGImage& image, CGFloat quality);
// LZW compression.
std::optional<std::vector<std::uint8_t>> TIFFData(const CGImage& image);
// PNG, JPEG at 1.0 or TIFF with LZW.
std::optional<std::vector<std::uint8_t>> dataForFormat(const CGImage& image, ImageFormat format);

// True when the whole file stands at the location. When no file can be made beside the
// location (a missing or unwritable folder, a folder at the location), prints
// "CGImageDestinationCreateWithURL cannot create dest at URL " and the location, and answers
// false.
bool writeAsFormat(const CGImage& image, ImageFormat format, const NSURL& url);
bool writeAsPNGToFileURL(const CGImage& image, const NSURL& url);
bool writeAsJPEGToFileURL(const CGImage& image, const NSURL& url, CGFloat compression = 1.0);
bool writeAsTIFFToFileURL(const CGImage& image, const NSURL& url);
