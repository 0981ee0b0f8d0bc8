#pragma once

#include "Platform/Foundation/NSObject.h"

class NSView;

// The part of a control that tracks the mouse and holds settings; subclasses hook its steps.
// A cell belongs to one control at a time (its controlView), which installs it with setCell.
class NSCell : public NSObject {
public:
    std::string className() const override { return "NSCell"; }

    // The control the cell is installed in; nullptr when none (or once it has gone).
    NSView* controlView() const { return m_controlView; }
    void setControlView(NSView* view) { m_controlView = view; }

private:
    NSView* m_controlView = nullptr;
};
