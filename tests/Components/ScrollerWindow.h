#pragma once

#include <memory>

class NSScrollView;
class NSWindow;

// A window with two scroll views over the same striped list: legacy scrollers on the left, the
// overlay visual scrollers on the right, shown as they look right after a scroll.
struct ScrollerWindow {
    std::unique_ptr<NSWindow> window;
    NSScrollView* legacy = nullptr;
    NSScrollView* overlay = nullptr;

    static ScrollerWindow make();
};
