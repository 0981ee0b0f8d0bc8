/*
 * Converts RGBA colours to and from hex text, and formats them for description. Parsing scans one
 * integer, then cuts it into components by shifts chosen from the text's length. Writing turns
 * each component into a byte and joins the hex pairs in red, green, blue, alpha order.
 */
#include "OrbelGraphics/Colour/RGBAComponents.h"

#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSScanner.h"
#include "Platform/Foundation/UnicodeText.h"

#include <cstdint>
#include <cstdio>

namespace {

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
    // The scanner skips white space and line ends before the "#" and before the digits, and
    // takes an optional "0x" prefix.
    NSScanner scanner(text);
    unsigned long long value = 0;
    // The order matters: the "#" must be consumed before the scanner stands at the digits.
    if (!scanner.scanString("#", nullptr) || !scanner.scanHexLongLong(&value))
        return std::nullopt;
    const std::uint64_t v = value;
    const std::size_t total = UnicodeText::graphemeCount(text);
    const std::size_t afterHash = total > 0 ? total - 1 : 0;
    // Dividing by 15 matches doubling the digit: 8 gives 8/15, the same as 0x88/255. So "#F80"
    // reads as 1, 8/15, 0 with alpha 1.
    const auto nibble = [v](int shift) { return CGFloat((v >> shift) & 0xf) / 15.0; };
    const auto byte = [v](int shift) { return CGFloat((v >> shift) & 0xff) / 255.0; };
    switch (afterHash) {
    case 3: return RGBAComponents(nibble(8), nibble(4), nibble(0), 1);
    case 4: return RGBAComponents(nibble(12), nibble(8), nibble(4), nibble(0));
    case 6: return RGBAComponents(byte(16), byte(8), byte(0), 1);
    case 8: return RGBAComponents(byte(24), byte(16), byte(8), byte(0));
    default:
        consolePrintLine("Invalid hex string, number of chars after '#' should be either 3, 4, 6 or 8");
        return std::nullopt;
    }
}

std::string RGBAComponents::hexString() const
{
    std::string text = "#" + hexByte(OrbelFoundation::toByte(r)) + hexByte(OrbelFoundation::toByte(g))
        + hexByte(OrbelFoundation::toByte(b));
    // The comparison is exact, so components 1, 0.5, 0 with alpha 0.5 give "#FF7F007F".
    if (a != 1)
        text += hexByte(OrbelFoundation::toByte(a));
    return text;
}

std::string RGBAComponents::description() const
{
    return componentsDescription("RGBA", {r, g, b, a});
}
