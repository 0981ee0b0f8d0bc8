#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using CMMediaType = std::uint32_t;
inline constexpr CMMediaType kCMMediaType_Video = 0x76696465; // 'vide'
inline constexpr CMMediaType kCMMediaType_Audio = 0x736f756e; // 'soun'

struct CMVideoDimensions {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The part of the picture meant to be seen, as a movie file's clean aperture gives it: a size and
// the offset of its centre from the picture's centre (right and down are positive), in pixels.
struct CMCleanAperture {
    double width = 0;
    double height = 0;
    double horizontalOffset = 0;
    double verticalOffset = 0;
};

// What a track's samples are: their media type and, for pictures, their size and clean aperture.
// Immutable; shared between threads.
class CMFormatDescription {
public:
    CMFormatDescription(CMMediaType mediaType, CMVideoDimensions dimensions, std::optional<CMCleanAperture> aperture)
        : m_mediaType(mediaType), m_dimensions(dimensions), m_aperture(aperture)
    {
    }

    CMMediaType mediaType() const { return m_mediaType; }
    CMVideoDimensions dimensions() const { return m_dimensions; }
    // As the file gives it, when it does.
    const std::optional<CMCleanAperture>& cleanAperture() const { return m_aperture; }

private:
    CMMediaType m_mediaType;
    CMVideoDimensions m_dimensions;
    std::optional<CMCleanAperture> m_aperture;
};

using CMFormatDescriptionRef = std::shared_ptr<const CMFormatDescription>;

// nullptr for a size that is not positive.
CMFormatDescriptionRef CMVideoFormatDescriptionCreate(CMVideoDimensions dimensions,
                                                      std::optional<CMCleanAperture> aperture = std::nullopt);
CMMediaType CMFormatDescriptionGetMediaType(const CMFormatDescriptionRef& description);
CMVideoDimensions CMVideoFormatDescriptionGetDimensions(const CMFormatDescriptionRef& description);

// The clean aperture in pixels, its origin at the bottom left of the picture (at the top left
// when asked). A file's aperture is kept to the picture; one that is damaged (not a positive
// finite size, or nothing of it inside the picture) and a picture without one give the whole
// picture. CGRectZero for a description that is not a picture's.
CGRect CMVideoFormatDescriptionGetCleanAperture(const CMFormatDescriptionRef& description, bool originIsAtTopLeft);

// The description of the first video track of a movie file: the picture size as decoded (the
// coded size without the stream's own cropping) and, from an MP4 or QuickTime file, the track's
// clean aperture. nullptr for a file without pictures or that cannot be read.
CMFormatDescriptionRef CMVideoFormatDescriptionCreateForMovieFile(const NSURL& url);

// The clean aperture of the first picture track of an MP4 or QuickTime file (its first sample
// entry's clap box), when it has one, and how many box headers were read to find it: each box at
// most once on the way down, and never more than a fixed number in all, however many boxes the
// file holds.
struct CMMovieFileCleanAperture {
    std::optional<CMCleanAperture> aperture;
    std::size_t boxesRead = 0;
};
CMMovieFileCleanAperture CMCleanApertureOfMovieFile(const std::string& path);
