#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreText/CFAttributedString.h"
#include "Platform/CoreText/CTStringAttributes.h"
#include "Platform/Foundation/NSRange.h"

#include <memory>
#include <string>
#include <vector>

// AppKit's text attribute keys. They share the drawing layer's keys and value types, so an
// attribute dictionary made for AppKit text is drawn as it stands by a text layer or a context.
inline constexpr const char* NSFontAttributeName = kCTFontAttributeName;
inline constexpr const char* NSForegroundColorAttributeName = kCTForegroundColorAttributeName;
inline constexpr const char* NSParagraphStyleAttributeName = kCTParagraphStyleAttributeName;
using NSAttributeDictionary = CTAttributeDictionary;

// A text with attribute runs. Lengths and ranges count UTF-16 code units, as the platform's
// strings do; the text itself is handed in and out as UTF-8.
class NSAttributedString {
public:
    NSAttributedString() = default;
    NSAttributedString(const std::string& string, const NSAttributeDictionary& attributes = {});
    virtual ~NSAttributedString() = default;

    std::string string() const;
    NSInteger length() const;
    // The attributes at a UTF-16 index; empty outside the text.
    NSAttributeDictionary attributesAtIndex(NSInteger index) const;
    // How many runs of distinct attributes the text has.
    std::size_t runCount() const { return m_runs.size(); }

    // The size of the text drawn on one line with its own attributes (text without a font
    // attribute is measured in Helvetica 12, the platform's default). Needs a Qt GUI
    // application for the font metrics; without one the width reads 0.
    CGSize size() const;

    // The whole text with the attributes of its first character, for the drawing layer.
    CFAttributedStringRef flattened() const;

protected:
    struct Run {
        std::u16string text;
        NSAttributeDictionary attributes;
    };
    std::vector<Run> m_runs;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

    // Appends text with attributes of its own.
    void appendString(const std::string& string, const NSAttributeDictionary& attributes);
    // Replaces the characters of the range (clamped to the text); the new characters take the
    // attributes of the first replaced character, or of the character before an empty range.
    void replaceCharactersInRange(NSRange range, const std::string& string);
};
