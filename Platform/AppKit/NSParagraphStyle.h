#pragma once

#include "Platform/AppKit/NSTextField.h" // NSTextAlignment
#include "Platform/CoreText/CTParagraphStyle.h"

// AppKit's paragraph styles are the drawing layer's; only the alignment is kept.
using NSParagraphStyle = CTParagraphStyle;
using NSParagraphStyleRef = CTParagraphStyleRef;
using NSMutableParagraphStyle = CTParagraphStyle;

// A new style with the default settings.
inline std::shared_ptr<NSMutableParagraphStyle> NSMutableParagraphStyleCreate()
{
    return std::make_shared<NSMutableParagraphStyle>();
}
