#pragma once

#include "Platform/AppKit/NSSegmentedControl.h"

// The control's cell, a segmented cell.
NSSegmentedCell* segmentedCell(const NSSegmentedControl& control);
