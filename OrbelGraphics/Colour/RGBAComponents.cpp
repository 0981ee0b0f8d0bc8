#include "OrbelGraphics/Colour/RGBAComponents.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// The characters a scanner skips by default: white space and line ends (Unicode Z*
// categories, U+0009 to U+000D and U+0085).
bool isSkipped(char32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000;
}

int hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// Scans like the platform scanner over the text's code points: skip white space, take the
// literal "#", skip white space again, then a hexadecimal number with an optional "0x"
// prefix, saturating at the largest unsigned 64-bit value.
std::optional<std::uint64_t> scanHash(const std::u32string& text)
{
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < text.size() && isSkipped(text[i]))
            ++i;
    };
    skip();
    if (i >= text.size() || text[i] != U'#')
        return std::nullopt;
    ++i;
    skip();
    if (i + 2 < text.size() && text[i] == U'0' && (text[i + 1] == U'x' || text[i + 1] == U'X')
        && hexDigit(text[i + 2]) >= 0)
        i += 2;
    if (i >= text.size() || hexDigit(text[i]) < 0)
        return std::nullopt;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | std::uint64_t(hexDigit(text[i]));
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::size_t count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The component times 255, truncated toward zero. A NaN gives 0 and values beyond the
// 64-bit range saturate, so that no conversion is undefined.
std::int64_t componentByte(CGFloat component)
{
    const CGFloat scaled = component * 255;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

// "%02x" of the byte as the platform's formatter reads an integer argument: its low 32 bits,
// unsigned.
std::string hexByte(std::int64_t byte)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(static_cast<std::uint32_t>(byte)));
    return buffer;
}

} // namespace

std::optional<RGBAComponents> RGBAComponents::fromHexString(const std::string& text)
{
    const QString qtext = QString::fromStdString(text);
    const auto value = scanHash(qtext.toStdU32String());
    if (!value)
        return std::nullopt;
    const std::uint64_t v = *value;
    const std::size_t total = characterCount(qtext);
    const std::size_t afterHash = total > 0 ? total - 1 : 0;
    const auto nibble = [v](int shift) { return CGFloat((v >> shift) & 0xf) / 15.0; };
    const auto byte = [v](int shift) { return CGFloat((v >> shift) & 0xff) / 255.0; };
    switch (afterHash) {
    case 3: return RGBAComponents(nibble(8), nibble(4), nibble(0), 1);
    case 4: return RGBAComponents(nibble(12), nibble(8), nibble(4), nibble(0));
    case 6: return RGBAComponents(byte(16), byte(8), byte(0), 1);
    case 8: return RGBAComponents(byte(24), byte(16), byte(8), byte(0));
    default:
        std::fputs("Invalid hex string, number of chars after '#' should be either 3, 4, 6 or 8\n", stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
}

std::string RGBAComponents::hexString() const
{
    std::string text = "#" + hexByte(componentByte(r)) + hexByte(componentByte(g)) + hexByte(componentByte(b));
    if (a != 1)
        text += hexByte(componentByte(a));
    return text;
}

std::string RGBAComponents::description() const
{
    using ColorComponentsText::component;
    return "RGBA(" + component(r) + ", " + component(g) + ", " + component(b) + ", " + component(a) + ")";
}
