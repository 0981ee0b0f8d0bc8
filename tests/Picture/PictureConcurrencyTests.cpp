#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Picture/PictureTestSupport.h"
#include "tests/Support/FrameIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace OrbelTest;
using namespace PictureTest;

TEST(PictureConcurrency, TallHDRPicturesFromSeveralThreadsAtOnce)
{
    // Each picture is tone-mapped in bands on the global queue, while other generators do the
    // same: every one of them comes out whole and the same.
    const AVAssetRef asset = MediaTest::fixtureAsset(FixtureMovie::TallHDR10);
    const CGImageRef expected = imageAt(*exactGenerator(asset), kCMTimeZero);
    ASSERT_NE(expected, nullptr);
    std::atomic<int> different{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto generator = exactGenerator(asset);
            for (int i = 0; i < 3; ++i) {
                NSError error;
                const CGImageRef image = generator->copyCGImageAtTime(kCMTimeZero, nullptr, &error);
                if (!image || !DrawingTest::samePixels(*image, *expected))
                    ++different;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(different.load(), 0);
}

TEST(PictureConcurrency, AGeneratorLetGoByItsOwnHandlerAnswersTheRest)
{
    // The handler drops the last reference to the generator while the batch runs: the generator
    // goes away on one of its own blocks, which cannot wait for itself, and the answers still
    // due come, cancelled.
    std::mutex mutex;
    std::condition_variable done;
    int answered = 0;
    int cancelled = 0;
    auto generator = exactGenerator(MediaTest::fixtureAsset(FixtureMovie::VariableFrameRate));
    generator->setMaximumConcurrentDecoders(2);
    std::shared_ptr<AVAssetImageGenerator> keeper = generator;
    std::vector<CMTime> times;
    for (int k = 0; k < 60; ++k)
        times.push_back(CMTimeMake(k, 20));
    generator->generateCGImagesAsynchronouslyForTimes(
        times,
        [&](const CMTime&, const CGImageRef&, const CMTime&, AVAssetImageGeneratorResult result, const NSError*) {
            std::shared_ptr<AVAssetImageGenerator> last;
            {
                std::lock_guard lock(mutex);
                ++answered;
                if (result == AVAssetImageGeneratorResult::Cancelled)
                    ++cancelled;
                if (answered == 3)
                    last = std::move(keeper); // destroyed below, outside the lock
                done.notify_all();
            }
        });
    generator.reset();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [&] { return answered == 60; }));
    EXPECT_GT(cancelled, 0);
    EXPECT_EQ(keeper, nullptr);
}
