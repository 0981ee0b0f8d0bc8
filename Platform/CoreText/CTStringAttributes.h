#pragma once

#include "Platform/CoreGraphics/CGColor.h"
#include "Platform/CoreText/CTFont.h"
#include "Platform/CoreText/CTParagraphStyle.h"

#include <map>
#include <string>
#include <variant>

// The attribute keys text is drawn with, and the dictionary that holds them.
inline constexpr const char* kCTFontAttributeName = "NSFont";
inline constexpr const char* kCTForegroundColorAttributeName = "CTForegroundColor";
inline constexpr const char* kCTParagraphStyleAttributeName = "NSParagraphStyle";

using CTAttributeValue = std::variant<CTFontRef, CGColorRef, CTParagraphStyleRef>;
using CTAttributeDictionary = std::map<std::string, CTAttributeValue>;
