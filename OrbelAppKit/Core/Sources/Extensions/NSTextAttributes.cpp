/*
 * Turns a font name, size, colour and alignment into text attributes. The dictionary is built
 * through the virtual font() and paragraphStyle(), so a subclass that overrides either one changes
 * the result without overriding dictionary() too.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSParagraphStyle+Alignment.h"

NSTextAttributes::NSTextAttributes(std::optional<std::string> fontName, CGFloat fontSize, NSColorRef foregroundColor,
                                   std::optional<NSTextAlignment> alignment)
    : m_fontName(std::move(fontName)), m_fontSize(fontSize), m_foregroundColor(std::move(foregroundColor)),
      m_alignment(alignment)
{
}

NSFontRef NSTextAttributes::font() const
{
    if (m_fontName) {
        // A name that finds no font falls through to the system font at the same size.
        if (NSFontRef named = NSFontWithName(*m_fontName, m_fontSize))
            return named;
    }
    return NSSystemFontOfSize(m_fontSize);
}

NSParagraphStyleRef NSTextAttributes::paragraphStyle() const
{
    // Null rather than a default style, so that dictionary() leaves the key out.
    if (!m_alignment)
        return nullptr;
    return NSParagraphStyleExtension::styleForAlignment(*m_alignment);
}

NSAttributeDictionary NSTextAttributes::dictionary() const
{
    NSAttributeDictionary result;
    if (NSFontRef value = font())
        result[NSFontAttributeName] = value;
    if (m_foregroundColor)
        result[NSForegroundColorAttributeName] = m_foregroundColor->CGColor();
    if (NSParagraphStyleRef value = paragraphStyle())
        result[NSParagraphStyleAttributeName] = value;
    return result;
}
