#pragma once

#include <cstdint>
#include <memory>
#include <string>

using CGGlyph = std::uint16_t;

// A typeface without a size, named as the platform names fonts ("Arial", "Helvetica-Bold").
// The face that draws it is found when drawing (see CTFont for the fallbacks).
class CGFont {
public:
    explicit CGFont(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

using CGFontRef = std::shared_ptr<const CGFont>;

// nullptr for an empty name.
CGFontRef CGFontCreateWithFontName(const std::string& name);
std::string CGFontCopyPostScriptName(const CGFontRef& font);
