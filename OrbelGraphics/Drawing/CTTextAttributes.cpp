/*
 * Turns the stored text settings into a font, a paragraph style and an attribute dictionary. The
 * dictionary is built from the other two, and all three read the settings through the virtual
 * getters rather than the fields, so an overridden getter takes effect everywhere.
 */
#include "OrbelGraphics/Drawing/CTTextAttributes.h"

CTTextAttributes::CTTextAttributes(std::optional<std::string> fontName, CGFloat fontSize, CGColorRef foregroundColor,
                                   std::optional<CTTextAlignment> alignment)
    : m_fontName(std::move(fontName)), m_fontSize(fontSize), m_foregroundColor(std::move(foregroundColor)),
      m_alignment(alignment)
{
}

CTFontRef CTTextAttributes::font() const
{
    return CTFontCreateWithName(fontName().value_or("Arial"), fontSize(), nullptr);
}

CTParagraphStyleRef CTTextAttributes::paragraphStyle() const
{
    const auto value = alignment();
    if (!value)
        return nullptr;
    // One setting: the alignment, one byte.
    const std::uint8_t raw = static_cast<std::uint8_t>(*value);
    // The setting holds only the address of raw, so raw has to stay alive until the style is
    // created.
    const CTParagraphStyleSetting settings[] = {{kCTParagraphStyleSpecifierAlignment, sizeof raw, &raw}};
    return CTParagraphStyleCreate(settings);
}

CTAttributeDictionary CTTextAttributes::dictionary() const
{
    CTAttributeDictionary attributes;
    // An entry is added only for a non-null value, so a missing one leaves its key absent.
    if (CTFontRef value = font())
        attributes[kCTFontAttributeName] = value;
    if (CGColorRef value = foregroundColor())
        attributes[kCTForegroundColorAttributeName] = value;
    if (CTParagraphStyleRef value = paragraphStyle())
        attributes[kCTParagraphStyleAttributeName] = value;
    return attributes;
}
