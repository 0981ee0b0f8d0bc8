/*
 * Builds a paragraph style from untyped settings and copies its alignment back into a caller's
 * buffer.
 */
#include "Platform/CoreText/CTParagraphStyle.h"

#include <cstring>

CTParagraphStyleRef CTParagraphStyleCreate(std::span<const CTParagraphStyleSetting> settings)
{
    auto style = std::make_shared<CTParagraphStyle>();
    // When several valid alignments are given, the last one wins.
    for (const auto& setting : settings) {
        if (setting.spec != kCTParagraphStyleSpecifierAlignment || setting.valueSize != sizeof(CTTextAlignment)
            || !setting.value)
            continue;
        // Read as a plain byte and checked before the cast, so that the style only takes on a
        // listed alignment: 4 is accepted, 5 leaves the earlier value.
        std::uint8_t value = 0;
        std::memcpy(&value, setting.value, sizeof value);
        if (value <= kCTTextAlignmentNatural)
            style->alignment = CTTextAlignment(value);
    }
    return style;
}

bool CTParagraphStyleGetValueForSpecifier(const CTParagraphStyleRef& style, CTParagraphStyleSpecifier spec,
                                          std::size_t valueBufferSize, void* valueBuffer)
{
    if (!style || !valueBuffer || spec != kCTParagraphStyleSpecifierAlignment
        || valueBufferSize != sizeof(CTTextAlignment))
        return false;
    std::memcpy(valueBuffer, &style->alignment, sizeof(CTTextAlignment));
    return true;
}
