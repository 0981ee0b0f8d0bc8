#pragma once

// Private to the media engine: pictures whose colours a matrix alone cannot show on an SDR
// display, HDR ones (PQ and HLG transfers) and wide-gamut ones (BT.2020 and P3 primaries),
// brought to display R'G'B' with BT.709 primaries, 8 bits a component.
//
// The usual pictures (see ToneMapPixels) go through in one pass per pixel, in slices of rows on
// the cores the process may use. The others are libavfilter's: zscale takes the picture to
// linear light and converts its
// primaries to BT.709; for HDR, tonemap (Möbius curve, no desaturation) brings the highlights
// into range while it keeps the colours and contrast of what an SDR picture covers, with the
// peak the stream states (else 1000 nits); zscale then encodes the light for a BT.709 display.
// The picture goes through in bands of a few rows, several graphs at once on the global queue:
// every step works pixel by pixel, so the bands join without seams, and each graph's float
// buffers stay the size of a band whatever the picture's size.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace MediaEngine {

struct ColourDescription {
    int transfer = 0; // AVColorTransferCharacteristic
    int primaries = 0; // AVColorPrimaries
    int matrix = 0; // AVColorSpace
    bool fullRange = false;
    int peakNits = 0; // the brightest light of the picture (HDR); 0 for SDR
    bool operator==(const ColourDescription&) const = default;
};

// The description of a frame that needs the tone mapper: a YUV picture with a PQ or HLG
// transfer, or with BT.2020 or P3 primaries. Nothing for the others, which a matrix shows
// faithfully. Missing tags are completed as HDR sources are made: BT.2020 primaries and matrix,
// limited range; the peak is the content's light level (MaxCLL), else the mastering display's,
// else 1000 nits; HLG is made for a display of 1000 nits.
std::optional<ColourDescription> describeWideColour(const AVFrame* frame);

class ToneMapPixels;

class ToneMapper {
public:
    // How convert() works: the quickest way for the description, or libavfilter's filters
    // whatever it is (to compare the two).
    enum class Method { Quickest, Filters };

    ToneMapper();
    ~ToneMapper();
    ToneMapper(const ToneMapper&) = delete;
    ToneMapper& operator=(const ToneMapper&) = delete;

    // Whether this libavfilter has the filters the work needs (zscale and tonemap), looked up
    // once.
    static bool isAvailable();
    // Whether convert() can do a picture of the description: by itself, or with the filters.
    static bool canConvert(const ColourDescription& description);

    // Whether convert() takes `frame` as decoded, at its own size: a planar Y'CbCr picture of 8
    // to 12 bits, 4:2:0, 4:2:2 or 4:4:4, of colours the quickest way knows. It reads the planes
    // and interpolates the chroma in the same pass, with no picture in between.
    static bool takesAsDecoded(const ColourDescription& description, const AVFrame* frame);

    // `picture`: a reference-counted AV_PIX_FMT_YUV444P16 frame of the described colours (its
    // code values those of the source scaled to 16 bits), or, with Method::Quickest, a frame
    // takesAsDecoded() takes. Writes width × height opaque 0xAARRGGBB words to `argb`, rows
    // packed. False when libavfilter cannot do it (see isAvailable()).
    bool convert(const ColourDescription& description, const AVFrame* picture, std::uint32_t* argb,
                 Method method = Method::Quickest);

private:
    struct BandGraph;
    bool prepare(const ColourDescription& description, int width, int height, int bits, Method method);
    bool convertWithFilters(const AVFrame* picture, std::uint32_t* argb);
    void convertWithPixels(const AVFrame* picture, std::uint32_t* argb);
    void convertAsDecoded(const AVFrame* frame, std::uint32_t* argb);

    std::optional<ColourDescription> m_description;
    std::optional<Method> m_method;
    std::unique_ptr<ToneMapPixels> m_pixels; // the one-pass way, when it knows the colours
    int m_width = 0;
    int m_height = 0;
    int m_bits = 16; // the code values' depth the one-pass way was made for
    std::vector<std::unique_ptr<BandGraph>> m_graphs; // one graph each, all for bands of the same rows
};

} // namespace MediaEngine
