/*
 * Works out the largest backing scale among the screens and keeps the last result in an atomic, so
 * that other threads get a value without looking at the screens. The main thread computes and
 * stores; the others only load.
 */
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"

#include "Platform/Dispatch/DispatchMainQueue.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<double> lastScale{1.0};
std::atomic<bool> observing{false};

CGFloat computeScale()
{
    CGFloat scale = 1.0;
    // Starting from 1.0, screens of 1.0 and 2.0 give 2.0.
    for (const auto& screen : NSScreen::screens())
        scale = std::max(scale, screen->backingScaleFactor());
    lastScale.store(scale);
    return scale;
}

void observeScreens()
{
    // exchange answers the former value, so only the first call registers the observer.
    if (observing.exchange(true))
        return;
    NSScreen::addScreensObserver([] { computeScale(); });
}

// Known before any task asks: computed once the application's event loop runs.
void refreshAtStart()
{
    QTimer::singleShot(0, qApp, [] {
        if (!dispatch_is_main_thread())
            return;
        observeScreens();
        computeScale();
    });
}
Q_COREAPP_STARTUP_FUNCTION(refreshAtStart)

} // namespace

CGFloat NSScreens::scale()
{
    if (!dispatch_is_main_thread())
        return lastScale.load();
    observeScreens();
    return computeScale();
}
