#pragma once

#include <memory>

class NSWindow;

// A small window made of the view layer's parts: views drawn y-up, a layer-backed view with a
// gradient and a text layer, Qt controls placed by frames, a tool tip. Looked at under Xvfb.
std::unique_ptr<NSWindow> makeShowcaseWindow();
