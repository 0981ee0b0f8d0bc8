#pragma once

#include "Platform/AppKit/NSWindow.h"

// A window that turns five plain keys, when no view before it took them, into the movie
// actions: the arrows step a frame, space plays or pauses, I and O set the clip's start and
// end. The actions go out without a target, so the responder chain decides who performs them:
// in a document window, the movie view controller that follows the window.
class MovieWindow : public NSWindow {
public:
    MovieWindow(CGRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing = NSBackingStoreType::Buffered,
                bool defer = false);

    std::string className() const override { return "MovieWindow"; }

    void keyDown(const NSEvent& event) override;
};
