/*
 * Starts batches, single requests and asynchronous loads, then checks what their callbacks and
 * threads report through state shared on the test's stack. Where a test has to wait, the callback
 * updates that state under a mutex and signals a condition variable, while the test thread waits
 * on a predicate with a time limit, so a missing answer fails the test instead of hanging it.
 * Where the work is known to have ended, by a join or by the generator's destruction, atomic
 * counters suffice and are read afterwards.
 */
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// The generator and the asset used from several threads: built and run under ThreadSanitizer too.

using namespace OrbelTest;
using MediaTest::assetAt;
using MediaTest::exactGenerator;
using MediaTest::fixtureAsset;
using MediaTest::frameTime;

TEST(ImageGenerator, BatchOnSeveralDecodersAnswersEveryTimeOnce)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index2997);
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index2997));
    generator->setMaximumConcurrentDecoders(4);
    std::vector<CMTime> times;
    // Steps of four from the last frame keep the times distinct: 10 frames would give 9, 5, 1. The
    // wait below needs that, because a repeated time would add no key to the map and its size
    // would never reach the number of times.
    for (int k = facts.frameCount - 1; k >= 0; k -= 4) // unsorted on purpose
        times.push_back(frameTime(facts, k));
    std::mutex mutex;
    std::condition_variable done;
    std::map<std::int64_t, int> answers; // requested frame → index read
    std::atomic<int> concurrent{0};
    bool overlapped = false;
    generator->generateCGImagesAsynchronouslyForTimes(
        times,
        [&](const CMTime& requested, const CGImageRef& image, const CMTime& actual, AVAssetImageGeneratorResult result,
            const NSError* error) {
            // The previous value is non-zero only if another call is between here and the
            // decrement. This runs before the mutex is taken, since the lock would itself keep the
            // calls apart and hide an overlap.
            if (concurrent.fetch_add(1) != 0)
                overlapped = true;
            EXPECT_EQ(result, AVAssetImageGeneratorResult::Succeeded) << (error ? error->localizedDescription : "");
            EXPECT_EQ(CMTimeCompare(actual, requested), 0);
            // Relies on the time's value being the frame number times fpsDen: with 1001, a value
            // of 4004 is frame 4.
            const std::int64_t k = requested.value / facts.fpsDen;
            const int index = frameIndexFromPixels(image);
            concurrent.fetch_sub(1);
            std::lock_guard lock(mutex);
            ++answers[k];
            EXPECT_EQ(index, k);
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [&] { return answers.size() == times.size(); }));
    // The map's size shows that no time was left out; the counts show that none was answered
    // twice.
    for (const auto& [k, count] : answers)
        EXPECT_EQ(count, 1) << k;
    EXPECT_FALSE(overlapped) << "the handler never runs twice at once";
}

TEST(ImageGenerator, BatchOnAFileWithoutPicturesFailsEachTime)
{
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::AudioOnly));
    std::mutex mutex;
    std::condition_variable done;
    int failures = 0;
    generator->generateCGImagesAsynchronouslyForTimes({kCMTimeZero, CMTimeMake(1, 1)},
                                                      [&](const CMTime&, const CGImageRef& image, const CMTime&,
                                                          AVAssetImageGeneratorResult result, const NSError* error) {
                                                          std::lock_guard lock(mutex);
                                                          EXPECT_EQ(image, nullptr);
                                                          EXPECT_EQ(result, AVAssetImageGeneratorResult::Failed);
                                                          EXPECT_TRUE(error && !error->localizedDescription.empty());
                                                          // Counts every call whatever its result, so an
                                                          // unexpected success fails the checks above rather
                                                          // than running into the time limit.
                                                          ++failures;
                                                          done.notify_all();
                                                      });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&] { return failures == 2; }));
}

TEST(ImageGenerator, CancelledBatchAnswersTheRestCancelledAndDestructionWaits)
{
    std::atomic<int> answered{0};
    std::atomic<int> cancelled{0};
    {
        auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index25));
        generator->setMaximumConcurrentDecoders(1);
        std::vector<CMTime> times;
        // One decoder and 125 times, 0 to 4.96 s, leave plenty unanswered when the cancel follows
        // at once.
        for (int k = 0; k < 125; ++k)
            times.push_back(CMTimeMake(k, 25));
        generator->generateCGImagesAsynchronouslyForTimes(
            times,
            [&](const CMTime&, const CGImageRef&, const CMTime&, AVAssetImageGeneratorResult result, const NSError*) {
                if (result == AVAssetImageGeneratorResult::Cancelled)
                    ++cancelled;
                ++answered;
            });
        generator->cancelAllCGImageGeneration();
    } // the generator waits for its threads
    // Cancelled times get their call too, so the total is fixed. How many were cancelled depends
    // on timing, hence only more than zero.
    EXPECT_EQ(answered.load(), 125);
    EXPECT_GT(cancelled.load(), 0);
}

TEST(ImageGenerator, OneGeneratorUsedFromSeveralThreadsStaysExact)
{
    const FixtureFacts facts = fixtureFacts(FixtureMovie::Index25);
    auto generator = exactGenerator(fixtureAsset(FixtureMovie::Index25));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread 0 asks for 0, 7, 14, thread 1 for 1, 8, 15: no frame is requested twice, but
            // neighbouring ones come from different threads.
            for (int k = t; k < facts.frameCount; k += 7) {
                NSError error;
                if (frameIndexFromPixels(generator->copyCGImageAtTime(frameTime(facts, k), nullptr, &error)) != k)
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Asset, LoadsAsynchronouslyOnce)
{
    const AVAssetRef asset = fixtureAsset(FixtureMovie::Index25);
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    // Each request must get its own completion call, even when the asset is already loading or
    // loaded; the number of loads is not measured.
    for (int i = 0; i < 3; ++i)
        asset->loadValuesAsynchronouslyForKeys({"duration", "tracks"}, [&] {
            std::lock_guard lock(mutex);
            ++calls;
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return calls == 3; }));
    EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatus::Loaded);
    NSError error;
    EXPECT_EQ(assetAt(fixturePath(FixtureMovie::TextAsMov))->statusOfValueForKey("duration", &error),
              AVKeyValueStatus::Failed);
    EXPECT_FALSE(error.localizedDescription.empty());
}
