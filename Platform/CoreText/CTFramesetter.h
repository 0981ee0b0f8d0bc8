#pragma once

#include "Platform/CoreGraphics/CGPath.h"
#include "Platform/CoreText/CFAttributedString.h"

#include <memory>

class CGContext;

// A range of UTF-16 code units.
struct CFRange {
    long location = 0;
    long length = 0;
};

inline constexpr CFRange CFRangeMake(long location, long length)
{
    return {location, length};
}

class CTFramesetter {
public:
    explicit CTFramesetter(CFAttributedStringRef string) : m_string(std::move(string)) {}
    const CFAttributedStringRef& attributedString() const { return m_string; }

private:
    CFAttributedStringRef m_string;
};

using CTFramesetterRef = std::shared_ptr<const CTFramesetter>;

// Text laid out in lines inside a shape: the lines fill the width of the shape's bounding box
// (wrapping at word boundaries, or anywhere in a word wider than the box) from the top down;
// only lines that fit entirely are part of the frame. A shape other than a rectangle also
// clips the text. The font is the font attribute (Helvetica 12 when absent), the colour the
// foreground colour (black when absent), the alignment the paragraph style's (natural when
// absent).
class CTFrame;
using CTFrameRef = std::shared_ptr<const CTFrame>;

CTFramesetterRef CTFramesetterCreateWithAttributedString(const CFAttributedStringRef& string);
// The text of `range` (a length of 0 means to the end) in the path; nullptr without a path.
CTFrameRef CTFramesetterCreateFrame(const CTFramesetterRef& framesetter, CFRange range, const CGPathRef& path,
                                    const void* frameAttributes = nullptr);
CFRange CTFrameGetStringRange(const CTFrameRef& frame);
// The part of the string the lines that fit hold; empty without a running Qt GUI application.
CFRange CTFrameGetVisibleStringRange(const CTFrameRef& frame);
// Draws the lines, upright in the context's user space (with the text matrix's rotation and
// scale), the first line at the top of the shape.
void CTFrameDraw(const CTFrameRef& frame, CGContext& context);
