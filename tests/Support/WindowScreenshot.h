#pragma once

#include <filesystem>

class QWidget;

namespace OrbelTest {

// Shows the window, lets it paint, and writes what it shows as a PNG: the display's own pixels
// of the window on a real display (Xvfb), the window's rendering on the offscreen platform.
// False when the window never appeared or the file could not be written.
bool saveWindowScreenshot(QWidget& window, const std::filesystem::path& png);

} // namespace OrbelTest
