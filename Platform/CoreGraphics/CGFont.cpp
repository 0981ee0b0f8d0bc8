/*
 * Creates shared fonts from non-empty names and reads a name back, empty for null.
 */
#include "Platform/CoreGraphics/CGFont.h"

CGFontRef CGFontCreateWithFontName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    return std::make_shared<const CGFont>(name);
}

std::string CGFontCopyPostScriptName(const CGFontRef& font)
{
    return font ? font->name() : std::string();
}
