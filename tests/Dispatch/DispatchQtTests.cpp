#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/DispatchQt.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs the application's event loop until `quit` is set (checked by a short timer), at most
// 30 seconds; answers whether it was set.
bool runEventLoopUntil(const std::function<bool()>& quit)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (quit())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return quit();
}

} // namespace

TEST(DispatchQt, MainQueueRunsOnTheGuiThreadThroughTheEventLoop)
{
    ASSERT_TRUE(dispatchInstallQtMainQueueIntegration()) << "installed again: harmless";
    std::atomic<int> ran{0};
    std::atomic<int> onGuiThread{0};
    const GCDQueue serialOnMain = GCDQueue::createSerial("ui", GCDQueue::Main());
    // Submitted from pool threads; only the event loop (no explicit drain) runs them.
    GCDBlock::async(GCDQueue::Utility(), [&] {
        for (int i = 0; i < 10; ++i) {
            const auto check = [&] {
                if (QThread::currentThread() == qApp->thread() && dispatch_is_main_thread())
                    ++onGuiThread;
                ++ran;
            };
            GCDBlock::async(GCDQueue::Main(), check);
            serialOnMain.async(check);
        }
    }).wait();
    EXPECT_TRUE(runEventLoopUntil([&] { return ran.load() == 20; }));
    EXPECT_EQ(onGuiThread.load(), 20);
}

TEST(DispatchQt, DelayedWorkAndNestedEventLoopsDrainTheMainQueue)
{
    bool ran = false;
    GCDBlock::after(GCDQueue::Main(), 0.05, [&] {
        // A modal loop inside a main-queue block still drains blocks submitted meanwhile.
        bool inner = false;
        GCDBlock::async(GCDQueue::Main(), [&] { inner = true; });
        ran = runEventLoopUntil([&] { return inner; });
    });
    EXPECT_TRUE(runEventLoopUntil([&] { return ran; }));
}

TEST(DispatchQt, RunUntilAlsoProcessesQtEvents)
{
    bool timerFired = false;
    bool blockRan = false;
    QTimer::singleShot(10, [&] { timerFired = true; });
    GCDBlock::after(GCDQueue::Main(), 0.01, [&] { blockRan = true; });
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return timerFired && blockRan; }, 30));
}
