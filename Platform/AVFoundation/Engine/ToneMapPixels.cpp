#include "Platform/AVFoundation/Engine/ToneMapPixels.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace MediaEngine {

namespace {

constexpr int kTableSteps = 65535; // the tables hold kTableSteps + 1 entries over [0, 1]
// Rows are mapped in runs of this many pixels, each step over the whole run, so that the
// arithmetic steps vectorise between the table look-ups.
constexpr std::size_t kRun = 64;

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
    case AVCOL_TRC_SMPTE2084:
        return 100 * pqToLight(e); // 10000 nits over 100
    case AVCOL_TRC_ARIB_STD_B67:
        // A display of 1000 nits: the scene's light with the system gamma of 1.2, channel by channel.
        return 10 * std::pow(hlgToSceneLight(e), 1.2);
    case AVCOL_TRC_IEC61966_2_1:
        return srgbToLight(e);
    default:
        return e > 0 ? std::pow(e, 2.4) : 0; // the SDR curves as a display shows them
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
    case AVCOL_TRC_BT2020_12:
        return true;
    default:
        return false;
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
    case AVCOL_PRI_BT709:
        return Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    case AVCOL_PRI_BT2020:
        return Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
    case AVCOL_PRI_SMPTE432: // P3 with the D65 white
        return Primaries{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
    default:
        return std::nullopt; // DCI's own white needs an adaptation: the filters do it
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
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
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
    case AVCOL_SPC_BT709:
        return std::pair{0.2126, 0.0722};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return std::pair{0.299, 0.114};
    case AVCOL_SPC_BT2020_NCL:
        return std::pair{0.2627, 0.0593};
    default:
        return std::nullopt; // constant luminance and ICtCp: the filters
    }
}

} // namespace

bool ToneMapPixels::knows(const ColourDescription& d)
{
    return lumaWeights(d.matrix) && primariesOf(d.primaries) && knownTransfer(d.transfer);
}

std::optional<ToneMapPixels> ToneMapPixels::make(const ColourDescription& d)
{
    if (!knows(d))
        return std::nullopt;
    const auto weights = lumaWeights(d.matrix);
    const auto source = primariesOf(d.primaries);
    ToneMapPixels map;
    map.m_transfer = d.transfer;
    if (d.fullRange) {
        map.m_yOffset = 0;
        map.m_yScale = 1.0f / 65535;
        map.m_cOffset = 32768;
        map.m_cScale = 1.0f / 65535;
    } else {
        map.m_yOffset = 16 * 256;
        map.m_yScale = 1.0f / (219 * 256);
        map.m_cOffset = 128 * 256;
        map.m_cScale = 1.0f / (224 * 256);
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
            map.m_gamut[i][j] = d.primaries == AVCOL_PRI_BT709 ? (i == j ? 1.0f : 0.0f) : static_cast<float>(gamut[i][j]);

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
        (*linear)[static_cast<std::size_t>(i)] = static_cast<float>(curve(d.transfer, static_cast<double>(i) / kTableSteps));
    map.m_linear = std::move(linear);
    // Indexed by the fourth root of the light, whose 2.4 gamma encoding then has a bounded
    // slope: equal steps of the index never skip a level, even in the darkest shades.
    auto encode = std::make_shared<std::vector<std::uint8_t>>(kTableSteps + 1);
    for (int i = 0; i <= kTableSteps; ++i) {
        const double light = std::pow(static_cast<double>(i) / kTableSteps, 4.0);
        const double level = std::lround(255 * std::pow(light, 1 / 2.4));
        (*encode)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
    }
    map.m_encode = std::move(encode);
    return map;
}

float ToneMapPixels::toLinear(float encoded) const { return static_cast<float>(curve(m_transfer, encoded)); }

// The loops keep to plain comparisons (std::clamp asserts its bounds in checked builds, which
// the vectoriser cannot follow) and branch only outside them.
void ToneMapPixels::mapRow(const std::uint16_t* yPlane, const std::uint16_t* cbPlane, const std::uint16_t* crPlane,
                           std::size_t count, std::uint32_t* argb) const
{
    const float* __restrict linear = m_linear->data();
    const std::uint8_t* __restrict encode = m_encode->data();
    const float yOffset = m_yOffset, yScale = m_yScale, cOffset = m_cOffset, cScale = m_cScale;
    const float crToR = m_crToR, cbToG = m_cbToG, crToG = m_crToG, cbToB = m_cbToB;
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = m_gamut[i][j];
    const float knee = m_knee, mobiusA = m_mobiusA, mobiusB = m_mobiusB, mobiusScale = m_mobiusScale;
    const float steps = kTableSteps;
    alignas(32) float r[kRun], g[kRun], b[kRun];
    alignas(32) int ir[kRun], ig[kRun], ib[kRun];
    const auto tableIndex = [steps](float v) {
        const float inside = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<int>(inside * steps + 0.5f);
    };
    for (std::size_t start = 0; start < count; start += kRun) {
        const std::size_t n = std::min(kRun, count - start);
        const std::uint16_t* __restrict ys = yPlane + start;
        const std::uint16_t* __restrict cbs = cbPlane + start;
        const std::uint16_t* __restrict crs = crPlane + start;
        // Y'CbCr to R'G'B', and where each falls in the curve's table.
        int over = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float y = (static_cast<float>(ys[i]) - yOffset) * yScale;
            const float cb = (static_cast<float>(cbs[i]) - cOffset) * cScale;
            const float cr = (static_cast<float>(crs[i]) - cOffset) * cScale;
            r[i] = y + crToR * cr;
            g[i] = y + cbToG * cb + crToG * cr;
            b[i] = y + cbToB * cb;
            over |= (r[i] > 1.0f) | (g[i] > 1.0f) | (b[i] > 1.0f);
            ir[i] = tableIndex(r[i]);
            ig[i] = tableIndex(g[i]);
            ib[i] = tableIndex(b[i]);
        }
        // To light; values above the table (super-whites) by the curve itself.
        if (over) {
            for (std::size_t i = 0; i < n; ++i) {
                r[i] = r[i] > 1.0f ? toLinear(r[i]) : linear[ir[i]];
                g[i] = g[i] > 1.0f ? toLinear(g[i]) : linear[ig[i]];
                b[i] = b[i] > 1.0f ? toLinear(b[i]) : linear[ib[i]];
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                r[i] = linear[ir[i]];
                g[i] = linear[ig[i]];
                b[i] = linear[ib[i]];
            }
        }
        // Primaries to BT.709, the tone curve, and where each falls in the encoding's table.
        const auto encodeIndex = [steps](float light) {
            // Written so that a value that is not a number reads as black.
            const float inside = light > 0.0f ? (light < 1.0f ? light : 1.0f) : 0.0f;
            return static_cast<int>(std::sqrt(std::sqrt(inside)) * steps + 0.5f);
        };
        const auto toBT709 = [&](auto toneMaps) {
            for (std::size_t i = 0; i < n; ++i) {
                float lr = m[0][0] * r[i] + m[0][1] * g[i] + m[0][2] * b[i];
                float lg = m[1][0] * r[i] + m[1][1] * g[i] + m[1][2] * b[i];
                float lb = m[2][0] * r[i] + m[2][1] * g[i] + m[2][2] * b[i];
                if constexpr (decltype(toneMaps)::value) {
                    float signal = lr > lg ? lr : lg;
                    signal = signal > lb ? signal : lb;
                    signal = signal > 1e-6f ? signal : 1e-6f;
                    const float mapped = signal <= knee ? signal : mobiusScale * (signal + mobiusA) / (signal + mobiusB);
                    const float scale = mapped / signal;
                    lr *= scale;
                    lg *= scale;
                    lb *= scale;
                }
                ir[i] = encodeIndex(lr);
                ig[i] = encodeIndex(lg);
                ib[i] = encodeIndex(lb);
            }
        };
        if (m_toneMaps)
            toBT709(std::true_type{});
        else
            toBT709(std::false_type{});
        std::uint32_t* __restrict out = argb + start;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0xff000000u | (std::uint32_t{encode[ir[i]]} << 16) | (std::uint32_t{encode[ig[i]]} << 8) |
                     encode[ib[i]];
    }
}

} // namespace MediaEngine
