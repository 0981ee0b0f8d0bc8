#pragma once

#include "Platform/AppKit/NSColor.h"
#include "Platform/AppKit/NSView.h"

// A view filled with a two-colour gradient. The angle is in degrees: 0 runs from left to
// right, 90 from bottom to top. Without both colours it draws nothing.
class GradientView : public NSView {
public:
    explicit GradientView(QWidget* parent = nullptr) : NSView(parent) {}
    explicit GradientView(CGRect frame) : NSView(frame) {}

    std::string className() const override { return "GradientView"; }

    const NSColorRef& startingColor() const { return m_startingColor; }
    void setStartingColor(NSColorRef color);
    const NSColorRef& endingColor() const { return m_endingColor; }
    void setEndingColor(NSColorRef color);
    CGFloat angle() const { return m_angle; }
    void setAngle(CGFloat angle);

    void drawRect(CGRect dirtyRect) override;

    // "startingColor", "endingColor", "angle" by key, as an interface file sets them: a colour, or null for none, and a number for the angle.
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    NSColorRef m_startingColor;
    NSColorRef m_endingColor;
    CGFloat m_angle = 0.0;
};
