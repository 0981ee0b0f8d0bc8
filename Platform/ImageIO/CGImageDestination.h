#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Options of a destination as a whole; none are used yet.
struct CGImageDestinationOptions {};

// Properties of one added image.
struct CGImageDestinationProperties {
    // JPEG: 0 (smallest) to 1 (best). Absent means 1.
    std::optional<double> lossyCompressionQuality;
    // TIFF: the compression tag in the TIFF 6.0 numbering (1 none, 5 LZW). Absent means none.
    std::optional<std::uint32_t> tiffCompression;
};

class CGImageDestination;
using CGImageDestinationRef = std::shared_ptr<CGImageDestination>;

// A file or data object that receives one encoded image of type "public.png", "public.jpeg" or
// "public.tiff".
//
// A file destination never touches what stands at its location before it is finalized: it
// writes a hidden temporary file in the same folder when it is made, and finalizing renames
// that file over the location once the whole image is written. A failed write leaves the
// previous file as it was, and a folder at the location is never replaced.
class CGImageDestination {
public:
    ~CGImageDestination();
    CGImageDestination(const CGImageDestination&) = delete;
    CGImageDestination& operator=(const CGImageDestination&) = delete;

    struct Private;

private:
    explicit CGImageDestination(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;

    friend CGImageDestinationRef CGImageDestinationCreateWithURL(const NSURL&, const std::string&, std::size_t,
                                                                 const CGImageDestinationOptions*);
    friend CGImageDestinationRef CGImageDestinationCreateWithData(std::shared_ptr<std::vector<std::uint8_t>>,
                                                                  const std::string&, std::size_t,
                                                                  const CGImageDestinationOptions*);
    friend void CGImageDestinationAddImage(const CGImageDestinationRef&, const CGImageRef&,
                                           const CGImageDestinationProperties*);
    friend bool CGImageDestinationFinalize(const CGImageDestinationRef&);
};

// nullptr for an unknown type, a count other than 1, a location that is not a file location,
// a folder at the location, or a temporary file that cannot be created beside it (missing or
// unwritable folder).
CGImageDestinationRef CGImageDestinationCreateWithURL(const NSURL& url, const std::string& type, std::size_t count,
                                                      const CGImageDestinationOptions* options = nullptr);
// Finalizing replaces the contents of `data` with the encoded file.
CGImageDestinationRef CGImageDestinationCreateWithData(std::shared_ptr<std::vector<std::uint8_t>> data,
                                                       const std::string& type, std::size_t count,
                                                       const CGImageDestinationOptions* options = nullptr);
// Images beyond the destination's count are ignored.
void CGImageDestinationAddImage(const CGImageDestinationRef& destination, const CGImageRef& image,
                                const CGImageDestinationProperties* properties = nullptr);
// Encodes and writes; true when the whole file stands at the location (or in the data).
// A destination is finalized once; later calls answer false.
bool CGImageDestinationFinalize(const CGImageDestinationRef& destination);
