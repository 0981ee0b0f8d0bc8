#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSView.h"

// A view filled with one colour. The colour replaces what lies below rather than blending
// over it, so a translucent colour leaves translucent pixels.
class ColoredView : public NSView {
public:
    explicit ColoredView(QWidget* parent = nullptr) : NSView(parent) {}
    explicit ColoredView(CGRect frame) : NSView(frame) {}

    std::string className() const override { return "ColoredView"; }

    const NSColorRef& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(NSColorRef color);

    void drawRect(CGRect dirtyRect) override;

    // "backgroundColor" by key, as an interface file sets them: a colour, or null for none.
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    NSColorRef m_backgroundColor;
};
