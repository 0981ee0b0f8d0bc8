#pragma once

#include "Platform/AppKit/NSAttributedString.h"
#include "Platform/AppKit/NSButtonCell.h"
#include "Platform/CoreGraphics/CGGeometry.h"

class NSView;

// The look of the drop window's button: a blue capsule, darker while pressed, with its title
// in white 10-point Arial capitals. No border, no shadow.
class DropButtonCell : public NSButtonCell {
public:
    std::string className() const override { return "DropButtonCell"; }

    // Whether the button is pressed; the button sets it while the mouse holds it down.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    // Both draw into the current graphics context, in the control view's coordinates.
    virtual void drawBezelWithFrame(CGRect frame, NSView* controlView);
    // Answers the rectangle the title was drawn in.
    virtual CGRect drawTitle(const NSAttributedString& title, CGRect frame, NSView* controlView);

    // The title as drawn: the plain text in capitals with the white Arial attributes.
    static NSAttributedString styledTitle(const NSAttributedString& title);

protected:
    // The platform's title drawing: the text centred vertically in the frame, each line laid
    // out with its own paragraph alignment.
    CGRect drawPlainTitle(const NSAttributedString& title, CGRect frame, NSView* controlView);

private:
    bool m_highlighted = false;
};
