#pragma once

#include <memory>

class NSWindow;

// A window holding one of each interface component, filled with sample content. Looked at
// under Xvfb, and painted offscreen by the tests.
struct ComponentsWindow {
    std::unique_ptr<NSWindow> window;
    std::shared_ptr<void> keepAlive;

    static ComponentsWindow make();
};
