#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <filesystem>
#include <string>

class QWidget;

namespace OrbelTest {

// Shows the window, lets it paint, and writes what it shows as a PNG: the display's own pixels
// of the window on a real display (Xvfb), the window's rendering on the offscreen platform.
// False when the window never appeared or the file could not be written.
bool saveWindowScreenshot(QWidget& window, const std::filesystem::path& png);

// The same, giving the picture written for a test to look into; null when the window never
// appeared or the file could not be written.
QImage takeWindowScreenshot(QWidget& window, const std::filesystem::path& png);

// The colour that a picture of `shown` (its screenshot or grab) has at a point of `part`, a
// widget inside `shown` or `shown` itself, given in the widget's own coordinates (y down, as
// NSView::qtPointFromBounds gives them). The picture may have more pixels than `shown` has
// points (a high-density screen); an invalid colour outside the picture.
QColor colourAt(const QImage& picture, const QWidget& shown, const QWidget& part, QPointF point);

// The pixels of the same picture that show a rectangle of `part`, in its own coordinates, cut
// to what the picture holds.
QImage partOfPicture(const QImage& picture, const QWidget& shown, const QWidget& part, QRectF rect);

// The largest difference between the red, green or blue components of two colours, 0 to 255;
// 256 when either is invalid.
int colourDistance(const QColor& a, const QColor& b);

// "#rrggbb" (or "invalid"), for the messages of failed checks.
std::string colourName(const QColor& colour);

} // namespace OrbelTest
