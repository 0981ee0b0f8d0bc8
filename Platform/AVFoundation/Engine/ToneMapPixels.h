#pragma once

// Private to the media engine: ToneMapper's work done in one pass over each pixel, for the
// colours it knows (the usual HDR10, HLG and wide-gamut SDR pictures). It computes what
// libavfilter's zscale and tonemap filters compute, in the same steps, within a level of 8
// bits: Y'CbCr to R'G'B' with the picture's matrix and range; to light with the transfer
// (display-referred, as zscale's defaults: PQ in units of 100 nits, HLG with its 1.2 system gamma
// channel by channel for a display of 1000 nits, the SDR curves as a 2.4 gamma, sRGB as itself);
// primaries to BT.709; for HDR, the Möbius curve on the brightest component, all three scaled
// alike; encoded for the display with the 2.4 gamma and rounded to 8 bits.
//
// The transfer curves and the final encoding are lookup tables made once per description, and
// the rest is arithmetic the compiler vectorises (in a second version for processors with AVX2,
// chosen when the program loads).

#include "Platform/AVFoundation/Engine/ToneMapper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace MediaEngine {

class ToneMapPixels {
public:
    // Nothing for the colours left to the filters (constant-luminance and ICtCp matrices, DCI
    // primaries, transfers beyond the usual ones).
    // Code values of `bits` bits (8 to 16), the chroma's carrying `chromaFractionBits` more
    // below them (what interpolated chroma keeps): its rows hold value << chromaFractionBits.
    static std::optional<ToneMapPixels> make(const ColourDescription& description, int bits = 16,
                                             int chromaFractionBits = 0);
    // Whether make() gives one for the description (without making its tables).
    static bool knows(const ColourDescription& description);

    // `count` pixels of 4:4:4 Y'CbCr rows of the code values make() was told of (by default the
    // code values of the source scaled to 16 bits) to opaque 0xAARRGGBB words.
    void mapRow(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr, std::size_t count,
                std::uint32_t* argb) const;

    // Interpolated chroma is a sum of four samples in each direction: sixteen times a code value.
    static constexpr int kChromaFractionBits = 4;
    // A chroma row at full width, each value shifted by kChromaFractionBits, from the decoded
    // chroma rows `near` and `far` weighed in quarters (`nearQuarters` of 4), then, for chroma
    // of half the width, between columns as the samples are sited (on the even columns, else
    // between them). `blended` holds (width + 1) / 2 + 1 values.
    static void interpolateChroma(const std::uint8_t* near, const std::uint8_t* far, unsigned nearQuarters,
                                  std::size_t width, bool halfWidth, bool besideFirstColumn, std::uint16_t* out,
                                  std::uint16_t* blended);
    static void interpolateChroma(const std::uint16_t* near, const std::uint16_t* far, unsigned nearQuarters,
                                  std::size_t width, bool halfWidth, bool besideFirstColumn, std::uint16_t* out,
                                  std::uint16_t* blended);

private:
    ToneMapPixels() = default;
    float toLinear(float encoded) const; // the transfer curve, for values outside the table

    int m_transfer = 0;
    float m_lightScale = 1; // the curve's light in units of the SDR white
    float m_yOffset = 0, m_yScale = 1; // code value to Y' in [0, 1]
    float m_cOffset = 0, m_cScale = 1; // code value to Cb, Cr in [-0.5, 0.5]
    float m_crToR = 0, m_cbToG = 0, m_crToG = 0, m_cbToB = 0;
    float m_gamut[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool m_toneMaps = false;
    float m_knee = 0.3f, m_mobiusA = 0, m_mobiusB = 0, m_mobiusScale = 1;
    // Shared: a description's tables are made once and copied with it.
    std::shared_ptr<const std::vector<float>> m_linear; // R'G'B' in [0, 1], 65536 steps, to light
    std::shared_ptr<const std::vector<std::uint8_t>> m_encode; // light in [2^-24, 1], by its bits, to 8 bits
};

} // namespace MediaEngine
