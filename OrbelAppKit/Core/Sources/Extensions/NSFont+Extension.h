#pragma once

#include "Platform/AppKit/NSFont.h"

// The system font at the size of the platform's text for regular, small and mini controls.
NSFontRef NSFontSystemFontForRegularControlSize();
NSFontRef NSFontSystemFontForSmallControlSize();
NSFontRef NSFontSystemFontForMiniControlSize();
