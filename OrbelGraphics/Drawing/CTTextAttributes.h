#pragma once

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreText/CTFont.h"
#include "Platform/CoreText/CTParagraphStyle.h"
#include "Platform/CoreText/CTStringAttributes.h"

#include <optional>
#include <string>

// A font name, a size, an optional colour and an optional alignment, turned into the font,
// paragraph style and attribute dictionary that text is drawn with (CGContext's drawString).
// The font, paragraph style and dictionary are made anew on every read, through the
// overridable members, so that a subclass changes them by overriding what they read.
//
// The alignment raw values are those of the text alignments: left 0, right 1, center 2,
// justified 3, natural 4.
class CTTextAttributes {
public:
    CTTextAttributes(std::optional<std::string> fontName, CGFloat fontSize, CGColorRef foregroundColor,
                     std::optional<CTTextAlignment> alignment);
    virtual ~CTTextAttributes() = default;

    // None means "Arial".
    virtual std::optional<std::string> fontName() const { return m_fontName; }
    virtual void setFontName(std::optional<std::string> name) { m_fontName = std::move(name); }
    // In points.
    virtual CGFloat fontSize() const { return m_fontSize; }
    virtual void setFontSize(CGFloat size) { m_fontSize = size; }
    // None means no colour entry in the dictionary.
    virtual CGColorRef foregroundColor() const { return m_foregroundColor; }
    virtual void setForegroundColor(CGColorRef color) { m_foregroundColor = std::move(color); }
    // None means no paragraph style.
    virtual std::optional<CTTextAlignment> alignment() const { return m_alignment; }
    virtual void setAlignment(std::optional<CTTextAlignment> alignment) { m_alignment = alignment; }

    // The font of fontName (or "Arial") at fontSize.
    virtual CTFontRef font() const;
    // None without an alignment; otherwise a style with the one alignment setting.
    virtual CTParagraphStyleRef paragraphStyle() const;
    // The font, the colour and the paragraph style, each under its key when there is one.
    virtual CTAttributeDictionary dictionary() const;

private:
    std::optional<std::string> m_fontName;
    CGFloat m_fontSize;
    CGColorRef m_foregroundColor;
    std::optional<CTTextAlignment> m_alignment;
};
