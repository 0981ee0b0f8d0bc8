#pragma once

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/Player/AudioOutput.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/Fixtures.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Helpers of the player tests: players on the fixture movies, waits that drain the main queue,
// the frame index on screen, a recorder of observed changes and notifications, and sound
// outputs that stand in for a device.
//
// Waits are generous (a loaded machine with two cores may be slow); no test measures time.
namespace PlayerTest {

inline constexpr double kTimeout = OrbelTest::patienceSeconds;

AVPlayerRef makePlayer(OrbelTest::FixtureMovie movie);
AVPlayerRef makePlayer(const std::filesystem::path& path);

// Drains the main queue until the predicate holds; false on time-out.
using OrbelTest::waitUntil;
// Until the item is ready (true) or failed (false); false on time-out too.
bool waitUntilReady(const AVPlayer& player);
// Runs the main queue until everything queued on it before this call has run.
using OrbelTest::drainMainQueue;

// The frame index drawn in the picture on screen; -1 without a picture or index.
int shownFrameIndex(const AVPlayer& player);

// The time of frame k of a fixture (k × fpsDen / fpsNum s, exact; DelayedVideo's after its delay).
CMTime frameTime(OrbelTest::FixtureMovie movie, std::int64_t k);
// The frame a fixture of constant frame rate shows at `time`: its last one from the end on (frames
// counted from 0; not for DelayedVideo).
int frameShownAt(OrbelTest::FixtureMovie movie, const CMTime& time);
// A time of `s` seconds, in a time scale of 600.
CMTime seconds(double s);

// Seeks with the tolerances and waits for the completion handler; answers what it was told
// (nothing on time-out).
std::optional<bool> seekAndWait(AVPlayer& player, const CMTime& time, const CMTime& before = kCMTimeZero,
                                const CMTime& after = kCMTimeZero);
// Steps and waits until the step has been carried out and its picture delivered.
bool stepAndWait(AVPlayer& player, NSInteger count);

// Observes keys of objects and names of notifications, and records them in order as
// "rate=1", "volume=0.5", "status=1", "notification:<name>".
class EventLog : public NSObject {
public:
    ~EventLog() override;
    void observe(NSObject* object, const std::string& key);
    void observeNotification(const std::string& name, NSObject* sender);
    std::vector<std::string> events() const;
    std::size_t count(const std::string& event) const;
    // The thread each event came on: true for the main thread.
    std::vector<bool> onMainThread() const;

    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const NSDictionary& change,
                                void* context) override;

private:
    void record(const std::string& event);
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<bool> m_onMain;
    std::vector<std::pair<NSObject*, std::string>> m_observed;
};

// The end of the item, as an EventLog records the notification.
inline const std::string kEnd = std::string("notification:") + AVPlayerItemDidPlayToEndTimeNotification;

// Has `log` record the end of the player's item, plays at `rate` and waits until the end has
// come once; false on time-out.
bool playUntilEnd(AVPlayer& player, EventLog& log, float rate = 1.0f);
// The same with a log of its own.
bool playToEnd(AVPlayer& player, float rate = 1.0f);
// Seeks exactly to `from` first; false when the seek does not complete or the end does not come.
bool playToEnd(AVPlayer& player, const CMTime& from, float rate = 1.0f);

// A sound device for tests: a thread that takes sound from the ring at `speed` times real
// time, in 10 ms portions, and reports what it played. It may stop taking sound after some
// seconds (a stalled device), fail after some seconds (a device that goes away), or be absent.
struct FakeDeviceScript {
    bool unavailable = false;
    double speed = 1.0;
    std::optional<double> stallAfterSeconds; // of sound played since the output started
    std::optional<double> failAfterSeconds;

    static FakeDeviceScript playing() { return {}; }
    static FakeDeviceScript absent()
    {
        FakeDeviceScript s;
        s.unavailable = true;
        return s;
    }
    static FakeDeviceScript stallingAfter(double seconds)
    {
        FakeDeviceScript s;
        s.stallAfterSeconds = seconds;
        return s;
    }
    static FakeDeviceScript failingAfter(double seconds)
    {
        FakeDeviceScript s;
        s.failAfterSeconds = seconds;
        return s;
    }
};

// The moments of the movie a device played, from the media times the ring gives its bytes.
struct HeardSound {
    double firstMediaSeconds = 0; // the earliest
    double lastMediaSeconds = 0; // the latest
    // Over the portions taken whole: the media time they stand for, and how long they sound;
    // the ratio is the rate the sound was stretched for.
    double mediaSecondsSpanned = 0;
    double soundSecondsSpanned = 0;
};

struct FakeDeviceRecord {
    std::atomic<int> starts{0};
    std::atomic<std::uint64_t> bytesPlayed{0}; // by all outputs, every start

    // A portion played whose first and last sample frames stand for these media times.
    void hear(std::optional<std::int64_t> firstNanoseconds, std::optional<std::int64_t> lastNanoseconds,
              std::uint64_t bytesBetween);
    HeardSound heard() const;

private:
    mutable std::mutex m_mutex;
    HeardSound m_heard;
};

// Installs outputs following the script for the players made from now on, and removes them
// when destroyed.
class FakeAudioDevice {
public:
    explicit FakeAudioDevice(FakeDeviceScript script);
    ~FakeAudioDevice();
    const FakeDeviceRecord& record() const { return *m_record; }

private:
    std::shared_ptr<FakeDeviceRecord> m_record = std::make_shared<FakeDeviceRecord>();
};

// Slows down the decoding of the players made while it lives, through the engine's decode hook:
// each picture their decode threads look for once the movie is open waits `perPicture` first, so
// that playback falls behind its clock as a heavy movie does on a loaded machine. hold() stops
// that decoding altogether until release(). Destroyed, it releases and removes the hook (players
// made meanwhile keep an inert one).
class SlowDecoding {
public:
    explicit SlowDecoding(std::chrono::milliseconds perPicture = std::chrono::milliseconds(0));
    ~SlowDecoding();
    SlowDecoding(const SlowDecoding&) = delete;
    SlowDecoding& operator=(const SlowDecoding&) = delete;

    void hold();
    void release();
    // How many pictures decode threads have begun to look for (each passes the hook once).
    int picturesAsked() const;
    // Whether a decode thread is held in the hook now.
    bool holdsADecoder() const;

private:
    struct State {
        std::chrono::milliseconds perPicture{0};
        mutable std::mutex mutex;
        std::condition_variable released;
        bool held = false;
        int waiting = 0;
        int asked = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace PlayerTest
