#pragma once

#include "Platform/AppKit/NSScreen.h"

struct NSScreens {
    // The largest of 1.0 and the backing scale factor of every screen; 1.0 without a screen.
    // On the main thread it is computed anew at each call. Background tasks cannot look at the
    // screens: they read the value the main thread keeps, refreshed at each main-thread call and
    // whenever screens are added, removed or change (1.0 until the main thread has computed it).
    static CGFloat scale();
};
