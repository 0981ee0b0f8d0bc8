#include "tests/Support/WindowScreenshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

bool saveWindowScreenshot(QWidget& window, const std::filesystem::path& png)
{
    window.show();
    window.raise();
    window.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while ((!window.windowHandle() || !window.windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!window.windowHandle() || !window.windowHandle()->isExposed())
        return false;
    // The window manager may still move it, and the first paint may still be on its way.
    processEventsFor(300);
    QPixmap pixels;
    QScreen* screen = window.screen();
    if (QGuiApplication::platformName() != "offscreen" && screen)
        pixels = screen->grabWindow(window.winId());
    if (pixels.isNull())
        pixels = window.grab();
    if (pixels.isNull())
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(png.parent_path(), ignored);
    return pixels.toImage().save(QString::fromStdString(png.string()), "PNG");
}

} // namespace OrbelTest
