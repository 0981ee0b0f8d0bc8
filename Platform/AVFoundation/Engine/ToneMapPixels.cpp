#include "Platform/AVFoundation/Engine/ToneMapPixels.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace MediaEngine {

namespace {

constexpr int kTableSteps = 65535; // the curve's table holds kTableSteps + 1 entries over [0, 1]
// The encoding's table: the bits of a light in [2^-24, 1] as a float, less the lowest 13 of the
// mantissa (steps of 1/1024 of the light, a twentieth of a level at most); darker lights are
// black at 8 bits.
constexpr int kEncodeDropped = 13;
constexpr std::uint32_t kEncodeFirst = 0x33800000u >> kEncodeDropped; // 2^-24
constexpr std::uint32_t kEncodeLast = 0x3f800000u >> kEncodeDropped; // 1.0
constexpr std::uint32_t kEncodeEntries = kEncodeLast - kEncodeFirst + 1;

// PQ (SMPTE ST 2084): signal to light, 1.0 for 10000 nits.
double pqToLight(double e)
{
    if (!(e > 0))
        return 0;
    constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
    const double p = std::pow(e, 1 / m2);
    // Beyond the curve's 10000 nits (super-whites of limited range) it climbs steeply and, for
    // signals near 2, without end: held at a light no display shows, which the tone curve takes
    // to white.
    return std::min(std::pow(std::max(p - c1, 0.0) / std::max(c2 - c3 * p, 1e-30), 1 / m1), 1e4);
}

// HLG (ARIB STD-B67): signal to scene light in [0, 1].
double hlgToSceneLight(double e)
{
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    e = std::max(e, 0.0);
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double srgbToLight(double e)
{
    e = std::max(e, 0.0);
    constexpr double alpha = 1.055010718947587, beta = 0.003041282560128;
    return e < 12.92 * beta ? e / 12.92 : std::pow((e + alpha - 1) / alpha, 2.4);
}

// The description's curve: signal to light in units of the SDR white (100 nits).
double curve(int transfer, double e)
{
    switch (transfer) {
    case AVCOL_TRC_SMPTE2084: return 100 * pqToLight(e); // 10000 nits over 100
    case AVCOL_TRC_ARIB_STD_B67:
        // A display of 1000 nits: the scene's light with the system gamma of 1.2, channel by channel.
        return 10 * std::pow(hlgToSceneLight(e), 1.2);
    case AVCOL_TRC_IEC61966_2_1: return srgbToLight(e);
    default: return e > 0 ? std::pow(e, 2.4) : 0; // the SDR curves as a display shows them
    }
}

bool knownTransfer(int transfer)
{
    switch (transfer) {
    case AVCOL_TRC_SMPTE2084:
    case AVCOL_TRC_ARIB_STD_B67:
    case AVCOL_TRC_IEC61966_2_1:
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12: return true;
    default: return false;
    }
}

struct Chromaticity {
    double x, y;
};
struct Primaries {
    Chromaticity red, green, blue;
};
constexpr Chromaticity kD65{0.3127, 0.3290};

std::optional<Primaries> primariesOf(int primaries)
{
    switch (primaries) {
    case AVCOL_PRI_BT709: return Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    case AVCOL_PRI_BT2020: return Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
    case AVCOL_PRI_SMPTE432: // P3 with the D65 white
        return Primaries{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
    default: return std::nullopt; // DCI's own white needs an adaptation: the filters do it
    }
}

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

Matrix inverse(const Matrix& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Linear RGB of the primaries to CIE XYZ, white at Y = 1.
Matrix toXYZ(const Primaries& p)
{
    const auto column = [](Chromaticity c) { return std::array<double, 3>{c.x / c.y, 1.0, (1 - c.x - c.y) / c.y}; };
    const auto r = column(p.red), g = column(p.green), b = column(p.blue), w = column(kD65);
    const Matrix m{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
    const Matrix mi = inverse(m);
    std::array<double, 3> s{};
    for (int i = 0; i < 3; ++i)
        s[static_cast<std::size_t>(i)] = mi[i][0] * w[0] + mi[i][1] * w[1] + mi[i][2] * w[2];
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[i][j] * s[static_cast<std::size_t>(j)];
    return out;
}

// Luma weights of the matrices handled here (red, blue).
std::optional<std::pair<double, double>> lumaWeights(int matrix)
{
    switch (matrix) {
    case AVCOL_SPC_BT709: return std::pair{0.2126, 0.0722};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return std::pair{0.299, 0.114};
    case AVCOL_SPC_BT2020_NCL: return std::pair{0.2627, 0.0593};
    default: return std::nullopt; // constant luminance and ICtCp: the filters
    }
}

} // namespace

bool ToneMapPixels::knows(const ColourDescription& d)
{
    return lumaWeights(d.matrix) && primariesOf(d.primaries) && knownTransfer(d.transfer);
}

std::optional<ToneMapPixels> ToneMapPixels::make(const ColourDescription& d, int bits, int chromaFractionBits)
{
    if (!knows(d) || bits < 8 || bits > 16 || chromaFractionBits < 0 || bits + chromaFractionBits > 16)
        return std::nullopt;
    const auto weights = lumaWeights(d.matrix);
    const auto source = primariesOf(d.primaries);
    ToneMapPixels map;
    map.m_transfer = d.transfer;
    // The levels of 8-bit video, at the code values' depth; full range spans every code value.
    // Chroma's fractions scale its values.
    const float unit = static_cast<float>(1 << chromaFractionBits);
    if (d.fullRange) {
        const float top = static_cast<float>((1 << bits) - 1);
        map.m_yOffset = 0;
        map.m_yScale = 1.0f / top;
        map.m_cOffset = static_cast<float>(1 << (bits - 1)) * unit;
        map.m_cScale = 1.0f / (top * unit);
    } else {
        const float level = static_cast<float>(1 << (bits - 8));
        map.m_yOffset = 16 * level;
        map.m_yScale = 1.0f / (219 * level);
        map.m_cOffset = 128 * level * unit;
        map.m_cScale = 1.0f / (224 * level * unit);
    }
    const auto [kr, kb] = *weights;
    const double kg = 1 - kr - kb;
    map.m_crToR = static_cast<float>(2 * (1 - kr));
    map.m_cbToB = static_cast<float>(2 * (1 - kb));
    map.m_cbToG = static_cast<float>(-2 * (1 - kb) * kb / kg);
    map.m_crToG = static_cast<float>(-2 * (1 - kr) * kr / kg);

    const Matrix gamut = multiply(inverse(toXYZ(*primariesOf(AVCOL_PRI_BT709))), toXYZ(*source));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            map.m_gamut[i][j] =
                d.primaries == AVCOL_PRI_BT709 ? (i == j ? 1.0f : 0.0f) : static_cast<float>(gamut[i][j]);

    if (d.transfer == AVCOL_TRC_SMPTE2084 || d.transfer == AVCOL_TRC_ARIB_STD_B67) {
        // Möbius: the identity up to the knee, then a curve that reaches 1 at the peak.
        map.m_toneMaps = true;
        const double j = map.m_knee;
        const double peak = std::max(1.0, d.peakNits / 100.0);
        const double a = -j * j * (peak - 1) / (j * j - 2 * j + peak);
        const double b = (j * j - 2 * j * peak + peak) / std::max(peak - 1, 1e-6);
        map.m_mobiusA = static_cast<float>(a);
        map.m_mobiusB = static_cast<float>(b);
        map.m_mobiusScale = static_cast<float>((b * b + 2 * b * j + j * j) / (b - a));
    }

    auto linear = std::make_shared<std::vector<float>>(kTableSteps + 1);
    for (int i = 0; i <= kTableSteps; ++i)
        (*linear)[static_cast<std::size_t>(i)] =
            static_cast<float>(curve(d.transfer, static_cast<double>(i) / kTableSteps));
    map.m_linear = std::move(linear);
    // Indexed by the light's own bits, exponent and the top of the mantissa: steps of a
    // constant ratio, fine enough in the darkest shades and found without a root.
    auto encode = std::make_shared<std::vector<std::uint8_t>>(kEncodeEntries);
    for (std::uint32_t i = 0; i < kEncodeEntries; ++i) {
        const double light = std::bit_cast<float>((i + kEncodeFirst) << kEncodeDropped);
        const double level = std::lround(255 * std::pow(light, 1 / 2.4));
        (*encode)[i] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
    }
    map.m_encode = std::move(encode);
    return map;
}

float ToneMapPixels::toLinear(float encoded) const
{
    return static_cast<float>(curve(m_transfer, encoded));
}

// Eight pixels a step and gathered look-ups where the processor has them; the baseline x86-64
// elsewhere.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define TONE_MAP_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TONE_MAP_CLONES
#endif

namespace {

// Eight pixels at once in GCC's vector types: AVX registers in the AVX2 version, pairs of SSE
// registers in the baseline one.
using Floats = float __attribute__((vector_size(32)));
using Ints = std::int32_t __attribute__((vector_size(32)));
using Codes = std::uint16_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 8;
// Pixels mapped stage by stage at a time: the stages' values for them (a few kilobytes) stay in
// the first-level cache between the stages.
constexpr std::size_t kChunk = 512;

// A super-white lane: above the curve's table, its light is the curve's own.
struct Overshoot {
    std::uint32_t at; // the pixel in the chunk
    float r, g, b;
};

} // namespace

// In four stages over a chunk of the row, so that each stage's loop stays simple: the arithmetic
// on whole vectors (whose comparisons select without branches: a value that is not a number
// compares false, which the clamps turn into black), the table look-ups one value at a time from
// indexes the vectors leave in memory. Taking lanes out of vector registers one by one cost more
// than the look-ups themselves, and the gather instructions of most processors are no quicker.
TONE_MAP_CLONES void ToneMapPixels::mapRow(const std::uint16_t* yPlane, const std::uint16_t* cbPlane,
                                           const std::uint16_t* crPlane, std::size_t count, std::uint32_t* argb) const
{
    const float* __restrict linear = m_linear->data();
    const std::uint8_t* __restrict encode = m_encode->data();
    const float yOffset = m_yOffset, yScale = m_yScale, cOffset = m_cOffset, cScale = m_cScale;
    const float crToR = m_crToR, cbToG = m_cbToG, crToG = m_crToG, cbToB = m_cbToB;
    const float m00 = m_gamut[0][0], m01 = m_gamut[0][1], m02 = m_gamut[0][2];
    const float m10 = m_gamut[1][0], m11 = m_gamut[1][1], m12 = m_gamut[1][2];
    const float m20 = m_gamut[2][0], m21 = m_gamut[2][1], m22 = m_gamut[2][2];
    // Without tone mapping every signal is below the knee: the curve is the identity.
    const float knee = m_toneMaps ? m_knee : std::numeric_limits<float>::infinity();
    const float mobiusA = m_mobiusA, mobiusB = m_mobiusB, mobiusScale = m_mobiusScale;
    const Floats zero{}, one = zero + 1.0f;

    // Indexes (into the curve's table, then into the encoding's) and lights of the chunk's
    // pixels, channel after channel.
    alignas(32) std::int32_t index[3 * kChunk];
    alignas(32) float light[3 * kChunk];
    Overshoot overshoots[kChunk];
    std::int32_t* const indexR = index;
    std::int32_t* const indexG = index + kChunk;
    std::int32_t* const indexB = index + 2 * kChunk;
    float* const lightR = light;
    float* const lightG = light + kChunk;
    float* const lightB = light + 2 * kChunk;

    // Vectors pass by reference: by value they would change the calling convention between
    // the AVX2 version and the baseline. The lambdas are inlined so that each version has its own.
    const auto codesAt = [](const std::uint16_t* values, Floats& out) __attribute__((always_inline))
    {
        Codes codes;
        std::memcpy(&codes, values, sizeof codes);
        // Widened first: one instruction each way.
        out = __builtin_convertvector(__builtin_convertvector(codes, Ints), Floats);
    };
    // Clamped as integers, which is cheaper than as floats and gives the same: the signals are
    // far within the integers' range, and a value that is not a number converts to the lowest
    // integer, which the clamp turns into black.
    const Ints lowest{}, highest = lowest + kTableSteps;
    const auto storeTableIndex = [&](const Floats& v, std::int32_t* out) __attribute__((always_inline))
    {
        Ints i = __builtin_convertvector(v * static_cast<float>(kTableSteps) + 0.5f, Ints);
        i = i < lowest ? lowest : i;
        i = i > highest ? highest : i;
        std::memcpy(out, &i, sizeof i);
    };
    // A light's bits order as its value (negative ones below zero as integers): clamped to
    // [2^-24 less half a step, 1.0], rounded to the nearest step of the encoding's table.
    constexpr int kHalfStep = 1 << (kEncodeDropped - 1);
    const Ints encodeLow = lowest + static_cast<int>((kEncodeFirst << kEncodeDropped) - kHalfStep);
    const Ints encodeHigh = lowest + static_cast<int>(kEncodeLast << kEncodeDropped);
    const auto encodeAt = [encode](std::int32_t step) __attribute__((always_inline))
    {
        return encode[static_cast<std::size_t>(step) - kEncodeFirst];
    };
    const auto storeEncodeIndex = [&](const Floats& v, std::int32_t* out) __attribute__((always_inline))
    {
        Ints bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = bits < encodeLow ? encodeLow : bits;
        bits = bits > encodeHigh ? encodeHigh : bits;
        // Counted from zero, not from the table's first step: the look-up's address takes it.
        const Ints i = (bits + kHalfStep) >> kEncodeDropped;
        std::memcpy(out, &i, sizeof i);
    };
    // Y'CbCr to R'G'B', and where R'G'B' is found in the curve's table.
    const auto toTable = [&](const std::uint16_t* ys, const std::uint16_t* cbs, const std::uint16_t* crs,
                             std::size_t at, std::size_t& overshootCount) __attribute__((always_inline))
    {
        Floats y, cb, cr;
        codesAt(ys, y);
        codesAt(cbs, cb);
        codesAt(crs, cr);
        y = (y - yOffset) * yScale;
        cb = (cb - cOffset) * cScale;
        cr = (cr - cOffset) * cScale;
        const Floats r = y + crToR * cr, g = y + cbToG * cb + crToG * cr, b = y + cbToB * cb;
        storeTableIndex(r, indexR + at);
        storeTableIndex(g, indexG + at);
        storeTableIndex(b, indexB + at);
        Floats brightest = r > g ? r : g;
        brightest = brightest > b ? brightest : b;
        const Ints over = brightest > one;
        // Whether any lane is over, without taking the lanes out one by one.
        std::uint64_t words[sizeof over / sizeof(std::uint64_t)];
        std::memcpy(words, &over, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) != 0) {
            for (std::size_t k = 0; k < kLanes; ++k)
                if (over[k])
                    overshoots[overshootCount++] = {static_cast<std::uint32_t>(at + k), r[k], g[k], b[k]};
        }
    };

    for (std::size_t chunkStart = 0; chunkStart < count; chunkStart += kChunk) {
        const std::size_t n = std::min(kChunk, count - chunkStart);
        const std::size_t whole = n / kLanes * kLanes;
        const std::size_t lanes = (n + kLanes - 1) / kLanes * kLanes;
        const std::uint16_t* ys = yPlane + chunkStart;
        const std::uint16_t* cbs = cbPlane + chunkStart;
        const std::uint16_t* crs = crPlane + chunkStart;
        std::size_t overshootCount = 0;
        for (std::size_t at = 0; at < whole; at += kLanes)
            toTable(ys + at, cbs + at, crs + at, at, overshootCount);
        if (whole < n) {
            // The row's last few pixels, through a whole vector.
            std::uint16_t y[kLanes] = {}, cb[kLanes] = {}, cr[kLanes] = {};
            std::copy(ys + whole, ys + n, y);
            std::copy(cbs + whole, cbs + n, cb);
            std::copy(crs + whole, crs + n, cr);
            toTable(y, cb, cr, whole, overshootCount);
        }

        // To light; values above the table (super-whites) by the curve itself.
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < lanes; ++i)
                light[c * kChunk + i] = linear[index[c * kChunk + i]];
        for (std::size_t o = 0; o < overshootCount; ++o) {
            const Overshoot& s = overshoots[o];
            if (s.r > 1.0f)
                lightR[s.at] = toLinear(s.r);
            if (s.g > 1.0f)
                lightG[s.at] = toLinear(s.g);
            if (s.b > 1.0f)
                lightB[s.at] = toLinear(s.b);
        }

        // Primaries to BT.709, and the tone curve on the brightest component, all three scaled;
        // then where each component is found in the encoding's table.
        for (std::size_t at = 0; at < lanes; at += kLanes) {
            Floats lr, lg, lb;
            std::memcpy(&lr, lightR + at, sizeof lr);
            std::memcpy(&lg, lightG + at, sizeof lg);
            std::memcpy(&lb, lightB + at, sizeof lb);
            Floats tr = m00 * lr + m01 * lg + m02 * lb;
            Floats tg = m10 * lr + m11 * lg + m12 * lb;
            Floats tb = m20 * lr + m21 * lg + m22 * lb;
            Floats signal = tr > tg ? tr : tg;
            signal = signal > tb ? signal : tb;
            signal = signal > 1e-6f ? signal : zero + 1e-6f;
            // The curve's value over the signal, in one division.
            const Floats scale =
                signal <= knee ? one : mobiusScale * (signal + mobiusA) / ((signal + mobiusB) * signal);
            tr *= scale;
            tg *= scale;
            tb *= scale;
            storeEncodeIndex(tr, indexR + at);
            storeEncodeIndex(tg, indexG + at);
            storeEncodeIndex(tb, indexB + at);
        }

        std::uint32_t* out = argb + chunkStart;
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0xff000000u | (std::uint32_t{encodeAt(indexR[i])} << 16)
                | (std::uint32_t{encodeAt(indexG[i])} << 8) | encodeAt(indexB[i]);
    }
}

namespace {

template <typename Sample>
void interpolate(const Sample* __restrict a, const Sample* __restrict b, unsigned wa, std::size_t width, bool halfWidth,
                 bool besideFirstColumn, std::uint16_t* __restrict out, std::uint16_t* __restrict blended)
{
    const unsigned wb = 4 - wa;
    if (!halfWidth) {
        for (std::size_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint16_t>((wa * a[x] + wb * b[x]) << 2);
        return;
    }
    // Columns first in quarters of a sample (the vertical blend), then between them.
    const std::size_t chromaWidth = (width + 1) / 2;
    for (std::size_t x = 0; x < chromaWidth; ++x)
        blended[x] = static_cast<std::uint16_t>(wa * a[x] + wb * b[x]);
    blended[chromaWidth] = blended[chromaWidth - 1]; // the right edge repeats
    const std::uint16_t* __restrict v = blended;
    const std::size_t pairs = width / 2;
    if (besideFirstColumn) {
        for (std::size_t i = 0; i < pairs; ++i) {
            out[2 * i] = static_cast<std::uint16_t>(v[i] << 2);
            out[2 * i + 1] = static_cast<std::uint16_t>((v[i] + v[i + 1]) << 1);
        }
        if (width % 2)
            out[width - 1] = static_cast<std::uint16_t>(v[pairs] << 2);
    } else {
        out[0] = static_cast<std::uint16_t>(v[0] << 2);
        for (std::size_t i = 1; i < pairs; ++i)
            out[2 * i] = static_cast<std::uint16_t>(3 * v[i] + v[i - 1]);
        for (std::size_t i = 0; i < pairs; ++i)
            out[2 * i + 1] = static_cast<std::uint16_t>(3 * v[i] + v[i + 1]);
        if (width % 2)
            out[width - 1] = static_cast<std::uint16_t>(3 * v[pairs] + v[pairs > 0 ? pairs - 1 : 0]);
    }
}

} // namespace

TONE_MAP_CLONES void ToneMapPixels::interpolateChroma(const std::uint8_t* near, const std::uint8_t* far,
                                                      unsigned nearQuarters, std::size_t width, bool halfWidth,
                                                      bool besideFirstColumn, std::uint16_t* out,
                                                      std::uint16_t* blended)
{
    interpolate(near, far, nearQuarters, width, halfWidth, besideFirstColumn, out, blended);
}

TONE_MAP_CLONES void ToneMapPixels::interpolateChroma(const std::uint16_t* near, const std::uint16_t* far,
                                                      unsigned nearQuarters, std::size_t width, bool halfWidth,
                                                      bool besideFirstColumn, std::uint16_t* out,
                                                      std::uint16_t* blended)
{
    interpolate(near, far, nearQuarters, width, halfWidth, besideFirstColumn, out, blended);
}

} // namespace MediaEngine
