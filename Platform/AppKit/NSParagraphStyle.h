#pragma once

#include "Platform/CoreText/CTParagraphStyle.h"

// AppKit's text alignments, with the platform's raw values.
enum class NSTextAlignment : long { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// AppKit's paragraph styles are the drawing layer's; only the alignment is kept.
using NSParagraphStyle = CTParagraphStyle;
using NSParagraphStyleRef = CTParagraphStyleRef;
using NSMutableParagraphStyle = CTParagraphStyle;

// A new style with the default settings.
inline std::shared_ptr<NSMutableParagraphStyle> NSMutableParagraphStyleCreate()
{
    return std::make_shared<NSMutableParagraphStyle>();
}
