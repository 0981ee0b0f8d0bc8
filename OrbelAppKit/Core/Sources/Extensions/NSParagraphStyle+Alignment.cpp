/*
 * Converts a text alignment into the forms that paragraph styles and text layers take.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSParagraphStyle+Alignment.h"

#include "Platform/QuartzCore/CATextLayer.h"

NSParagraphStyleRef NSParagraphStyleExtension::styleForAlignment(NSTextAlignment alignment)
{
    auto style = NSMutableParagraphStyleCreate();
    // The cast keeps the number, so it relies on both enumerations numbering alignments alike.
    style->alignment = static_cast<CTTextAlignment>(alignment);
    return style;
}

std::string caalignment(NSTextAlignment alignment)
{
    switch (alignment) {
    case NSTextAlignment::Right: return kCAAlignmentRight;
    case NSTextAlignment::Center: return kCAAlignmentCenter;
    case NSTextAlignment::Justified: return kCAAlignmentJustified;
    case NSTextAlignment::Natural: return kCAAlignmentNatural;
    // Left shares the final return with values outside the enumeration.
    case NSTextAlignment::Left: break;
    }
    return kCAAlignmentLeft;
}
