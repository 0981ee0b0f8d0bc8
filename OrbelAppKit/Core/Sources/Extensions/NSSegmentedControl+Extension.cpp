/*
 * Hands out a segmented control's cell under its segmented type.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSSegmentedControl+Extension.h"

NSSegmentedCell* segmentedCell(const NSSegmentedControl& control)
{
    return control.cell();
}
