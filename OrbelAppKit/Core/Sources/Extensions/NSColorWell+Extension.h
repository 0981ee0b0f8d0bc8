#pragma once

#include "Platform/AppKit/NSColorWell.h"

// The well's colour as a graphics colour; writing takes the colour made from it, and leaves the
// well as it was when no colour can be made (a null graphics colour).
CGColorRef cgcolor(const NSColorWell& well);
void setCgcolor(NSColorWell& well, const CGColorRef& color);
