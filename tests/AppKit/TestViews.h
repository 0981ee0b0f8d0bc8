#pragma once

// Views, responders and delegates that record what they are told, for the tests of the view
// layer (and promoted in the test form).

#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWindow.h"

#include <string>
#include <vector>

// Fills its whole bounds with its colour, and a 10 x 10 square at its bounds' origin in black.
class ColourView : public NSView {
public:
    explicit ColourView(QWidget* parent = nullptr) : NSView(parent) {}
    explicit ColourView(CGRect frame, bool flipped = false) : NSView(frame), m_flipped(flipped) {}

    std::string className() const override { return "ColourView"; }
    bool isFlipped() const override { return m_flipped; }
    void drawRect(CGRect dirtyRect) override;

    int awakeCount = 0;
    void awakeFromNib() override { ++awakeCount; }

private:
    bool m_flipped = false;
};

// Records the events it is sent and handles those it is told to (the others go up the chain).
class RecordingView : public NSView {
public:
    explicit RecordingView(QWidget* parent = nullptr) : NSView(parent) {}
    explicit RecordingView(CGRect frame, bool acceptsFirst = false) : NSView(frame), accepts(acceptsFirst) {}

    std::string className() const override { return "RecordingView"; }
    bool acceptsFirstResponder() override { return accepts; }
    void mouseDown(const NSEvent& event) override { record("mouseDown", event); }
    void mouseDragged(const NSEvent& event) override { record("mouseDragged", event); }
    void mouseUp(const NSEvent& event) override { record("mouseUp", event); }
    void rightMouseDown(const NSEvent& event) override { record("rightMouseDown", event); }
    void mouseEntered(const NSEvent& event) override { record("mouseEntered", event); }
    void mouseExited(const NSEvent& event) override { record("mouseExited", event); }
    void mouseMoved(const NSEvent& event) override { record("mouseMoved", event); }
    void scrollWheel(const NSEvent& event) override { record("scrollWheel", event); }
    void keyDown(const NSEvent& event) override
    {
        if (handlesKeys)
            record("keyDown", event);
        else
            NSView::keyDown(event);
    }

    bool accepts = false;
    bool handlesKeys = true;
    std::vector<std::string> calls;
    std::vector<NSEvent> events;

private:
    void record(const char* call, const NSEvent& event)
    {
        calls.emplace_back(call);
        events.push_back(event);
    }
};

// A delegate that may refuse to close and counts what it hears.
class RecordingWindowDelegate : public NSWindowDelegate {
public:
    bool windowShouldClose(NSWindow*) override
    {
        ++shouldCloseCount;
        return allowClose;
    }
    void windowWillClose(NSWindow*) override { ++willCloseCount; }

    bool allowClose = true;
    int shouldCloseCount = 0;
    int willCloseCount = 0;
};
