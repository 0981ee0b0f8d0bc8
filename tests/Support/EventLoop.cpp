#include "tests/Support/EventLoop.h"

#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

namespace OrbelTest {
namespace {

// Qt's events wait for this thread only when it is the application's (with the main queue
// integrated into Qt they are processed between drains anyway; twice does no harm).
void processQtEvents()
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    return dispatch_main_queue_run_until(
        [&] {
            processQtEvents();
            return condition();
        },
        seconds);
}

bool drainMainQueue()
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    dispatch_async(dispatch_get_main_queue(), [reached] { reached->store(true); });
    return waitUntil([&] { return reached->load(); });
}

void drainMainQueueUntilEmpty()
{
    std::size_t ran = 0;
    do {
        processQtEvents();
        ran = dispatch_main_queue_drain();
    } while (ran > 0);
}

void runFor(double seconds)
{
    waitUntil([] { return false; }, seconds);
}

bool runEventLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return waitUntil(condition, timeoutMilliseconds / 1000.0);
}

void runEventLoopFor(int milliseconds)
{
    runFor(milliseconds / 1000.0);
}

} // namespace OrbelTest
