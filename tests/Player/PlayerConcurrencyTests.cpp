// The player under threads: requests from several threads at once, players destroyed in the
// middle of their work, several players at once. No Qt application: the tests drain the main
// queue themselves (and also run under ThreadSanitizer).

#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "tests/Player/PlayerTestSupport.h"

#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

using namespace OrbelTest;
using namespace PlayerTest;

TEST(PlayerThreads, SeeksFromSeveralThreadsEachCompleteOnceAndTheLastOneShows)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    constexpr int perThread = 40;
    // The handlers share ownership of the counters, so one that runs after a failed ASSERT has
    // left the test still has something to count in.
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto cancelled = std::make_shared<std::atomic<int>>(0);
    auto group = dispatch_group_create();
    for (int t = 0; t < 3; ++t) {
        dispatch_group_async(group, dispatch_get_global_queue(QOS_CLASS_USER_INTERACTIVE, 0), [=] {
            // Seeding with the thread's number gives each thread its own sequence of frames, the
            // same in every run; just the interleaving varies.
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < perThread; ++i) {
                const int frame = static_cast<int>(random() % 125);
                player->seekToTime(frameTime(FixtureMovie::Index25, frame), kCMTimeZero, kCMTimeZero,
                                   [=](bool done) { ++*(done ? finished : cancelled); });
                if (i % 7 == 0)
                    player->currentItem()->stepByCount(1);
                if (i % 5 == 0)
                    (void)player->currentTime();
            }
        });
    }
    // The group covers the issuing of the requests, not their completion, which the next line
    // awaits separately: 3 × 40 = 120 answers, each either finished or cancelled.
    dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
    ASSERT_TRUE(waitUntil([&] { return finished->load() + cancelled->load() == 3 * perThread; }));
    // A condition that is never true simply lets 0.3 s pass, time for a handler called twice to
    // push the sum above 120.
    waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(finished->load() + cancelled->load(), 3 * perThread);
    EXPECT_GE(finished->load(), 1);
    // Settled: one more exact seek lands where it should.
    ASSERT_EQ(seekAndWait(*player, frameTime(FixtureMovie::Index25, 64)), true);
    EXPECT_EQ(shownFrameIndex(*player), 64);
}

TEST(PlayerThreads, PlayersDestroyedInTheMiddleOfTheirWorkTellNothingAfterwards)
{
    // Counts every callback of every round. The callbacks hold it by shared pointer, so a late one
    // would still be counted rather than touch a dead local.
    auto told = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 12; ++round) {
        auto player = makePlayer(round % 2 ? FixtureMovie::Index2997 : FixtureMovie::Index25);
        auto token =
            player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 100), nullptr, [told](const CMTime&) { ++*told; });
        // Twelve rounds go through each case three times. Even cases use Index25 and odd ones
        // Index2997, because both choices follow from the round number.
        switch (round % 4) {
        case 0: // still loading
            break;
        case 1: // seeking
            // There is no wait for readiness here, so the seek may be asked for while the movie
            // still loads.
            player->seekToTime(CMTimeMake(4, 1), kCMTimeZero, kCMTimeZero, [told](bool) { ++*told; });
            break;
        case 2: // playing
            ASSERT_TRUE(waitUntilReady(*player));
            player->play();
            waitUntil([&] { return player->currentTime() > CMTimeMake(1, 5); });
            break;
        default: // stepping backward, which decodes whole groups of pictures
            ASSERT_TRUE(waitUntilReady(*player));
            player->seekToTime(CMTimeMake(3, 1), kCMTimeZero, kCMTimeZero);
            for (int i = 0; i < 5; ++i)
                player->currentItem()->stepByCount(-3);
            break;
        }
        // The count is taken right before the player goes. Draining afterwards runs whatever was
        // already queued for the main queue at that moment, and the short wait leaves room for
        // work still ending on other threads; neither may raise the count.
        const int before = told->load();
        player.reset();
        drainMainQueue();
        waitUntil([] { return false; }, 0.05);
        EXPECT_EQ(told->load(), before) << "round " << round;
    }
}

TEST(PlayerThreads, SeveralPlayersPlayAtOnceWithADevice)
{
    // Declared before the players, so it is destroyed after them and outlives their use of it.
    FakeAudioDevice device(FakeDeviceScript::playing());
    std::vector<AVPlayerRef> players;
    std::vector<std::unique_ptr<EventLog>> logs;
    for (int i = 0; i < 4; ++i) {
        players.push_back(makePlayer(i % 2 ? FixtureMovie::Index2997 : FixtureMovie::AudioOnly));
        ASSERT_TRUE(waitUntilReady(*players.back()));
        ASSERT_EQ(seekAndWait(*players.back(), CMTimeMake(2, 1)), true);
        logs.push_back(std::make_unique<EventLog>());
        logs.back()->observeNotification(AVPlayerItemDidPlayToEndTimeNotification, players.back()->currentItem().get());
    }
    // Playing starts when all four are ready and stand at 2 s, so that they really overlap. The
    // differing rates make them reach their ends at different moments.
    for (std::size_t i = 0; i < players.size(); ++i)
        players[i]->setRate(i == 0 ? 1.0f : 2.0f);
    // Each log must hold exactly one end: a player that ends twice, or hears of another's end,
    // would not satisfy it.
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(logs.begin(), logs.end(), [](const auto& log) { return log->count(kEnd) == 1; }); }));
    for (const auto& player : players)
        EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_GT(device.record().bytesPlayed.load(), 0u);
}

TEST(PlayerThreads, PlayPauseAndSeeksInQuickSuccessionEndInAConsistentState)
{
    auto player = makePlayer(FixtureMovie::Index25);
    ASSERT_TRUE(waitUntilReady(*player));
    EventLog log;
    log.observe(player.get(), "rate");
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get());
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The block holds the player and the flag by value, so both stay alive if the test leaves
    // early.
    dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), [player, done] {
        for (int i = 0; i < 200; ++i) {
            if (i % 2)
                player->pause();
            else
                player->setRate(i % 3 ? 1.0f : -1.0f);
            if (i % 10 == 0)
                player->seekToTime(CMTimeMake(48 + i / 10, 10));
        }
        // The last request is a pause, which is why the rate has to be 0 once everything has
        // settled.
        player->pause();
        done->store(true);
    });
    ASSERT_TRUE(waitUntil([&] { return done->load(); }));
    // Drained on both sides of the wait: first what the loop has queued, then what other threads
    // added meanwhile.
    drainMainQueue();
    waitUntil([] { return false; }, 0.3);
    drainMainQueue();
    EXPECT_EQ(player->rate(), 0.0f);
    // A zero rate alone would not show a clock that still runs, so the time is read twice, 0.2 s
    // apart.
    const CMTime paused = player->currentTime();
    waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(player->currentTime(), paused);
    // Whether the end is reached at all depends on timing, so none or one is accepted.
    EXPECT_LE(log.count(kEnd), 1u);
}

TEST(PlayerThreads, NothingWaitsForAFileThatDoesNotAnswer)
{
    // A named pipe nobody writes to: opening it blocks the decode thread until a writer comes.
    const std::filesystem::path path = sandboxDirectory() / "silent.mov";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto player = makePlayer(path);
    std::optional<bool> told;
    // Every request returns although the decode thread is stuck in the file system.
    player->seekToTime(CMTimeMake(1, 1), kCMTimeZero, kCMTimeZero, [&](bool finished) { told = finished; });
    player->currentItem()->stepByCount(1);
    player->play();
    player->setVolume(0.5f);
    auto observer = player->addPeriodicTimeObserverForInterval(CMTimeMake(1, 25), nullptr, [](const CMTime&) {});
    // The time answers with the target of the waiting seek, although nothing has been loaded yet.
    EXPECT_EQ(player->currentTime(), CMTimeMake(1, 1));
    player->pause();
    EXPECT_EQ(player->currentItem()->status(), AVPlayerItemStatus::Unknown);
    // So does destroying a player stuck there.
    makePlayer(path).reset();
    // Writers come and go at once, for every reader that opens the pipe: the readers see an
    // empty file, and the player fails.
    EXPECT_TRUE(waitUntil([&] {
        // Without O_NONBLOCK this open would itself hang while no reader is there; with it the
        // call fails at once and the next poll tries again. Closing the only writer gives the
        // reader an end of file. One success may not do, as the destroyed player's thread can be
        // the reader that was served.
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
        return player->currentItem()->status() != AVPlayerItemStatus::Unknown;
    }));
    EXPECT_EQ(player->currentItem()->status(), AVPlayerItemStatus::Failed);
    ASSERT_TRUE(waitUntil([&] { return told.has_value(); }));
    // The seek asked for at the start is not forgotten when loading fails: its handler is called,
    // with false.
    EXPECT_EQ(told, false);
    player->removeTimeObserver(observer);
}
