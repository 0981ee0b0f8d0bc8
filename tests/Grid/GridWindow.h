#pragma once

#include <memory>

class GridView;
class NSWindow;
class ScrollingTextField;

// A window with a grid of generated thumbnails (three selected, one hovered) above a scrolling
// title. Looked at under Xvfb, and painted offscreen by the tests.
struct GridWindow {
    std::unique_ptr<NSWindow> window;
    GridView* grid = nullptr;
    ScrollingTextField* title = nullptr;
    std::shared_ptr<void> keepAlive;

    static GridWindow make();
};
