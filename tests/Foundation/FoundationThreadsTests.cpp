/*
 * Runs eight threads at once against the shared shortcuts, user defaults, notifications and
 * key-value observing. onThreads starts the work on all threads together and joins them before it
 * returns, so the checks after it read settled values. Most checks compare exact totals, which
 * makes a lost or repeated call visible. Observers that come and go during the run test removal
 * while other threads are still announcing.
 */
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/KVO/KVODispatcher.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "tests/Foundation/FoundationTestSupport.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

using namespace FoundationTest;
using namespace OrbelTest;

namespace {

constexpr int threadCount = 8;

template <class F>
void onThreads(F&& work)
{
    // Holds each thread until all eight have arrived; without it, the first could finish before
    // the last starts, and nothing would overlap. The barrier's count must equal the number of
    // threads, or they would wait forever.
    std::barrier start(threadCount);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it, while `work` can be
    // captured by reference since every thread is joined below.
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            work(t);
        });
    for (auto& thread : threads)
        thread.join();
}

class Counter : public NSObject {
public:
    void bump()
    {
        // The increment is passed in as the change itself, so that it is announced to observers of
        // "count". The counter is atomic because bumps overlap.
        changeValueForKey("count", [&] { m_count.fetch_add(1); });
    }
    NSObjectValue valueForKey(const std::string& key) const override
    {
        return key == "count" ? NSObjectValue(m_count.load()) : NSObject::valueForKey(key);
    }

private:
    std::atomic<int> m_count{0};
};

class Watcher : public NSObject {
public:
    // Atomic because the threads that make the changes may call this at the same time.
    std::atomic<int> told{0};
    void observeValueForKeyPath(const std::string&, NSObject*, const NSDictionary&, void*) override { ++told; }
};

} // namespace

TEST(FoundationThreads, TheShortcutsAreMadeOnceWhenThreadsRace)
{
    std::vector<NSUserDefaults*> defaults(threadCount);
    std::vector<NSNotificationCenter*> centers(threadCount);
    std::vector<KVODispatcher*> dispatchers(threadCount);
    // Each thread writes only its own slot, so the vectors need no lock.
    onThreads([&](int t) {
        defaults[t] = &*Defaults;
        centers[t] = &*NC;
        dispatchers[t] = &*KVO;
    });
    for (int t = 1; t < threadCount; ++t) {
        EXPECT_EQ(defaults[t], defaults[0]);
        EXPECT_EQ(centers[t], centers[0]);
        EXPECT_EQ(dispatchers[t], dispatchers[0]);
    }
}

TEST(FoundationThreads, UserDefaultsWrittenFromEveryThreadAreAllSaved)
{
    const auto file = freshFolder("threads") / "UserDefaults.plist";
    {
        // The inner scope releases the store before the file is reopened, so the values below come
        // from the disk.
        const auto store = std::make_shared<NSUserDefaults>(file);
        onThreads([&](int t) {
            for (int i = 0; i < 20; ++i) {
                NSUserDefaultsProxy(store, "key" + std::to_string(t)) = i;
                NSUserDefaultsProxy(store, "shared").intValue();
                store->setInteger(i, "shared");
            }
        });
    }
    NSUserDefaults reopened(file);
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(reopened.integerForKey("key" + std::to_string(t)), 19);
    // Each thread writes 0 to 19 in order, so whichever thread writes last leaves 19.
    EXPECT_EQ(reopened.integerForKey("shared"), 19);
    // No other file may remain beside the saved one.
    EXPECT_EQ(fileNames(file.parent_path()), std::vector<std::string>{"UserDefaults.plist"});
}

TEST(FoundationThreads, NotificationsPostedWhileObserversComeAndGo)
{
    NSNotificationCenter center;
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    Watcher stable;
    std::atomic<int> stableCalls{0};
    center.addObserver(
        &stable, [&](const NSNotification&) { ++stableCalls; }, "Tick", nullptr);
    Watcher leaving;
    center.addObserver(
        &leaving,
        [&](const NSNotification&) {
            if (removed.load())
                ++lateCalls; // told after its removal returned
        },
        "Tick", nullptr);

    onThreads([&](int t) {
        if (t == 0) {
            center.removeObserver(&leaving);
            // Set only after removeObserver has returned, so a callback that sees it true was
            // running after the removal.
            removed = true;
            return;
        }
        for (int i = 0; i < 200; ++i) {
            center.postNotificationName("Tick", nullptr);
            Watcher passing;
            center.addObserver(
                &passing, [](const NSNotification&) {}, "Tick", nullptr);
            // The observer is about to go out of scope and must be removed first, as other threads
            // keep posting.
            center.removeObserver(&passing);
        }
    });
    EXPECT_EQ(lateCalls.load(), 0);
    // Thread 0 only removes, so seven threads post 200 times each: 1400 calls.
    EXPECT_EQ(stableCalls.load(), (threadCount - 1) * 200);
}

TEST(FoundationThreads, ChangesAnnouncedOnManyThreads)
{
    Counter counter;
    Watcher watcher;
    int context = 0;
    counter.addObserver(&watcher, "count", NSKeyValueObservingOptions::Old | NSKeyValueObservingOptions::New, &context);
    onThreads([&](int t) {
        for (int i = 0; i < 200; ++i) {
            counter.bump();
            // One thread adds and removes a passing observer 20 times while the others keep
            // announcing changes.
            if (t == 0 && i % 10 == 0) {
                Watcher passing;
                counter.addObserver(&passing, "count", NSKeyValueObservingOptions::New, nullptr);
                counter.removeObserver(&passing, "count");
            }
        }
    });
    // One call for each bump, 8 * 200 = 1600; only the lasting observer is still registered
    // afterwards.
    EXPECT_EQ(watcher.told.load(), threadCount * 200);
    EXPECT_EQ(counter.observationCountForKey("count"), 1u);
}
