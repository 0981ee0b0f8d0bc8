#pragma once

#include "Platform/AppKit/NSClipView.h"
#include "Platform/AppKit/NSView.h"

// A view whose content is laid out from the top left, y growing downwards.
class FlippedView : public NSView {
public:
    explicit FlippedView(QWidget* parent = nullptr) : NSView(parent) {}
    explicit FlippedView(CGRect frame) : NSView(frame) {}
    std::string className() const override { return "FlippedView"; }
    bool isFlipped() const override { return true; }
};

// A clip view whose document is laid out from the top left, y growing downwards.
class FlippedClipView : public NSClipView {
public:
    explicit FlippedClipView(QWidget* parent = nullptr) : NSClipView(parent) {}
    explicit FlippedClipView(CGRect frame) : NSClipView(frame) {}
    std::string className() const override { return "FlippedClipView"; }
    bool isFlipped() const override { return true; }
};
