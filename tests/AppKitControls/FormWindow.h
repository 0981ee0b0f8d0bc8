#pragma once

#include <memory>

class NSPopover;
class NSWindow;

// A small form of the interface layer's controls: a layer-backed picture, a tracking slider
// with its time field, a segmented control, a grab button, a table of grabs and a popover
// shown above the slider. Looked at under Xvfb.
struct FormWindow {
    std::unique_ptr<NSWindow> window;
    std::unique_ptr<NSPopover> popover;
    std::shared_ptr<void> keepAlive;

    static FormWindow make();
    // Shows the popover over its anchor (the window must be shown).
    void showPopover();
};
