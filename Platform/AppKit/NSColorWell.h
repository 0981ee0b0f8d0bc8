#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSControl.h"

// A swatch of a colour; its value is the colour (an NSColor object), so that a binding can
// show a model's colour in it. The platform's shared colour panel has no stand-in here.
class NSColorWell : public NSControl {
public:
    explicit NSColorWell(QWidget* parent = nullptr);
    explicit NSColorWell(CGRect frame);

    std::string className() const override { return "NSColorWell"; }

    NSColorRef color() const;
    // A null colour is refused.
    void setColor(NSColorRef color);

    // Only colours are taken.
    void setObjectValue(const NSObjectValue& value) override;

    void drawRect(CGRect dirtyRect) override;
};
