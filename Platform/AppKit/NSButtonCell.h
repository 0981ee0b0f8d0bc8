#pragma once

#include "Platform/AppKit/NSCell.h"
#include "Platform/Foundation/NSObjCRuntime.h"

enum class NSImageScaling : NSUInteger {
    ProportionallyDown = 0,
    AxesIndependently = 1,
    None = 2,
    ProportionallyUpOrDown = 3,
};

// The settings of a button that the platform keeps in its cell.
class NSButtonCell : public NSCell {
public:
    std::string className() const override { return "NSButtonCell"; }

    NSImageScaling imageScaling() const { return m_imageScaling; }
    void setImageScaling(NSImageScaling scaling);

private:
    NSImageScaling m_imageScaling = NSImageScaling::ProportionallyDown;
};
