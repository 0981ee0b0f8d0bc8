#include "tests/Support/WindowScreenshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OrbelTest {

namespace {

void processEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

QImage takeWindowScreenshot(QWidget& window, const std::filesystem::path& png)
{
    window.show();
    window.raise();
    window.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while ((!window.windowHandle() || !window.windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!window.windowHandle() || !window.windowHandle()->isExposed())
        return {};
    // The window manager may still move it, and the first paint may still be on its way.
    processEventsFor(300);
    QPixmap pixels;
    QScreen* screen = window.screen();
    if (QGuiApplication::platformName() != "offscreen" && screen) {
        // Painted now and sent to the display before the display is asked for its pixels.
        window.repaint();
        pixels = screen->grabWindow(window.winId());
    }
    if (pixels.isNull())
        pixels = window.grab();
    if (pixels.isNull())
        return {};
    QImage picture = pixels.toImage();
    std::error_code ignored;
    std::filesystem::create_directories(png.parent_path(), ignored);
    if (!picture.save(QString::fromStdString(png.string()), "PNG"))
        return {};
    return picture;
}

bool saveWindowScreenshot(QWidget& window, const std::filesystem::path& png)
{
    return !takeWindowScreenshot(window, png).isNull();
}

QColor colourAt(const QImage& picture, const QWidget& shown, const QWidget& part, QPointF point)
{
    const QPointF inShown = &part == &shown ? point : part.mapTo(&shown, point);
    // From the picture's own size rather than its device pixel ratio, which a PNG read back from
    // the disk no longer carries.
    if (shown.width() <= 0)
        return {};
    const qreal ratio = picture.width() / qreal(shown.width());
    const QPoint pixel(int(std::floor(inShown.x() * ratio)), int(std::floor(inShown.y() * ratio)));
    if (!picture.rect().contains(pixel))
        return {};
    return picture.pixelColor(pixel);
}

QImage partOfPicture(const QImage& picture, const QWidget& shown, const QWidget& part, QRectF rect)
{
    if (shown.width() <= 0)
        return {};
    const QPointF topLeft = &part == &shown ? rect.topLeft() : part.mapTo(&shown, rect.topLeft());
    const qreal ratio = picture.width() / qreal(shown.width());
    const QRect pixels = QRectF(topLeft * ratio, rect.size() * ratio).toAlignedRect();
    return picture.copy(pixels.intersected(picture.rect()));
}

int colourDistance(const QColor& a, const QColor& b)
{
    // A point outside the picture matches nothing.
    if (!a.isValid() || !b.isValid())
        return 256;
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::string colourName(const QColor& colour)
{
    return colour.isValid() ? colour.name().toStdString() : "invalid";
}

} // namespace OrbelTest
