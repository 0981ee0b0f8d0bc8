#pragma once

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGFont.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>
#include <span>
#include <string>

// A font: a name as the platform names fonts ("Arial", "HelveticaNeue", "Helvetica-Bold",
// "Arial-BoldMT") and a size in points, where a point is one unit of the context drawn into
// (72 per inch on paper, one pixel in a bitmap context).
//
// The face is found among the installed fonts: a style after the last hyphen ("Bold",
// "Italic", "BoldItalic", "Light"...) chooses weight and slant; Arial, Helvetica and Helvetica
// Neue are drawn with Liberation Sans (the same metrics as Arial), Times with Liberation Serif,
// Courier with Liberation Mono, and a name that matches no installed family with the system's
// sans-serif font. Looking faces up needs a running Qt GUI application: without one, metrics
// read 0 and nothing is drawn.
class CTFont {
public:
    CTFont(std::string name, CGFloat size, const CGAffineTransform& matrix)
        : m_name(std::move(name)), m_size(size), m_matrix(matrix)
    {
    }

    const std::string& name() const { return m_name; }
    CGFloat size() const { return m_size; }
    const CGAffineTransform& matrix() const { return m_matrix; }

private:
    std::string m_name;
    CGFloat m_size;
    CGAffineTransform m_matrix;
};

using CTFontRef = std::shared_ptr<const CTFont>;

// A size that is not positive and finite means 12 points.
CTFontRef CTFontCreateWithName(const std::string& name, CGFloat size, const CGAffineTransform* matrix);
CGFloat CTFontGetSize(const CTFontRef& font);
// The name the font was made with.
std::string CTFontCopyPostScriptName(const CTFontRef& font);
// The family that draws it ("Liberation Sans" for "Arial"); the name itself without a running
// GUI application.
std::string CTFontCopyFamilyName(const CTFontRef& font);
CGFloat CTFontGetAscent(const CTFontRef& font);
CGFloat CTFontGetDescent(const CTFontRef& font);
CGFloat CTFontGetLeading(const CTFontRef& font);
// The glyph of each UTF-16 character, for as many as the shorter array holds (0 for a
// character the face lacks). False when some character has no glyph or faces cannot be read.
bool CTFontGetGlyphsForCharacters(const CTFontRef& font, std::span<const char16_t> characters,
                                  std::span<CGGlyph> glyphs);
CGFontRef CTFontCopyGraphicsFont(const CTFontRef& font);
