#pragma once

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSFont.h"
#include "Platform/AppKit/NSParagraphStyle.h"

#include <optional>
#include <string>

// A font, a colour and an alignment as one value that turns into the attributes of a text.
// Nothing is cached: each read builds new objects from the fields as they are now.
class NSTextAttributes {
public:
    NSTextAttributes(std::optional<std::string> fontName, CGFloat fontSize, NSColorRef foregroundColor,
                     std::optional<NSTextAlignment> alignment);
    virtual ~NSTextAttributes() = default;

    const std::optional<std::string>& fontName() const { return m_fontName; }
    void setFontName(std::optional<std::string> name) { m_fontName = std::move(name); }
    CGFloat fontSize() const { return m_fontSize; }
    void setFontSize(CGFloat size) { m_fontSize = size; }
    const NSColorRef& foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(NSColorRef color) { m_foregroundColor = std::move(color); }
    const std::optional<NSTextAlignment>& alignment() const { return m_alignment; }
    void setAlignment(std::optional<NSTextAlignment> alignment) { m_alignment = alignment; }

    // The named font, or the system font of the size when there is no name or no such font.
    virtual NSFontRef font() const;
    virtual NSParagraphStyleRef paragraphStyle() const;
    // Font always; colour and paragraph style when present.
    virtual NSAttributeDictionary dictionary() const;

private:
    std::optional<std::string> m_fontName;
    CGFloat m_fontSize;
    NSColorRef m_foregroundColor;
    std::optional<NSTextAlignment> m_alignment;
};
