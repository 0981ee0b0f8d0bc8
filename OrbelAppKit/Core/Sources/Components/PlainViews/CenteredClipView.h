#pragma once

#include "Platform/AppKit/NSClipView.h"

// A clip view that keeps a document smaller than itself centred, in each dimension apart; a
// document at least as large scrolls as in any clip view.
class CenteredClipView : public NSClipView {
public:
    explicit CenteredClipView(QWidget* parent = nullptr) : NSClipView(parent) {}
    explicit CenteredClipView(CGRect frame) : NSClipView(frame) {}
    std::string className() const override { return "CenteredClipView"; }
    CGRect constrainBoundsRect(CGRect proposed) const override;
};
