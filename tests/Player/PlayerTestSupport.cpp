#include "tests/Player/PlayerTestSupport.h"

#include "Platform/AVFoundation/Player/PlaybackEngine.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "tests/Support/FrameIndex.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace OrbelTest;

namespace PlayerTest {

AVPlayerRef makePlayer(FixtureMovie movie)
{
    return makePlayer(fixturePath(movie));
}

AVPlayerRef makePlayer(const std::filesystem::path& path)
{
    return AVPlayer::playerWithPlayerItem(AVPlayerItem::playerItemWithURL(NSURL::fileURLWithPath(path.string())));
}

bool waitUntilReady(const AVPlayer& player)
{
    const auto item = player.currentItem();
    if (!item)
        return false;
    // The wait's own result is ignored and the status read again, so a failed item and a wait that
    // ran out both give false.
    waitUntil([&] { return item->status() != AVPlayerItemStatus::Unknown; });
    return item->status() == AVPlayerItemStatus::ReadyToPlay;
}

int shownFrameIndex(const AVPlayer& player)
{
    const AVPlayerPicture picture = player.pictureFeed()->currentPicture();
    return picture.image ? frameIndexFromPixels(picture.image) : -1;
}

CMTime frameTime(FixtureMovie movie, std::int64_t k)
{
    const FixtureFacts facts = fixtureFacts(movie);
    // An exact fraction, with no rounding to a common timescale: at 25 frames a second, frame 40
    // is 40/25, or 1.6 s.
    const CMTime time = CMTimeMake(k * facts.fpsDen, facts.fpsNum);
    return movie == FixtureMovie::DelayedVideo ? CMTimeAdd(time, CMTimeMake(kDelayedVideoMilliseconds, 1000)) : time;
}

int frameShownAt(FixtureMovie movie, const CMTime& time)
{
    const FixtureFacts facts = fixtureFacts(movie);
    // The small addition keeps a frame's own time on that frame: 1.16 s times 25 can come out as
    // 28.999999999999996, which would floor to 28 instead of 29.
    const auto frame = static_cast<int>(std::floor(CMTimeGetSeconds(time) * facts.fpsNum / facts.fpsDen + 1e-9));
    // The end of the movie counts as its last frame: 5 s at 25 frames a second gives 125, clamped
    // to 124.
    return std::clamp(frame, 0, facts.frameCount - 1);
}

CMTime seconds(double s)
{
    return CMTimeMakeWithSeconds(s, 600);
}

std::optional<bool> seekAndWait(AVPlayer& player, const CMTime& time, const CMTime& before, const CMTime& after)
{
    // The completion shares ownership of the result, so one that arrives after the wait has given
    // up still writes to live memory. An empty result means the seek never completed, which
    // differs from false, a seek that did not finish.
    auto result = std::make_shared<std::optional<bool>>();
    player.seekToTime(time, before, after, [result](bool finished) { *result = finished; });
    waitUntil([&] { return result->has_value(); });
    drainMainQueue(); // the picture of the seek, published before the completion, is delivered
    return *result;
}

bool stepAndWait(AVPlayer& player, NSInteger count)
{
    // Read before the step is asked for, or a step carried out at once would be taken for the
    // starting count and waited for in vain.
    const auto before = player.playbackStatistics().stepsCarriedOut;
    player.currentItem()->stepByCount(count);
    const bool stepped = waitUntil([&] { return player.playbackStatistics().stepsCarriedOut > before; });
    drainMainQueue(); // the step's picture was published before the step was counted
    return stepped;
}

// --- SlowDecoding

SlowDecoding::SlowDecoding(std::chrono::milliseconds perPicture)
{
    m_state->perPicture = perPicture;
    // The hook holds the state itself and not this object: a decoder thread may still be inside it
    // when the destructor has run.
    PlayerEngine::PlaybackEngine::setDecodeHookForTesting([state = m_state] {
        std::unique_lock lock(state->mutex);
        ++state->asked;
        ++state->waiting;
        // The pause stands for decoding work: the thread is busy for that long, whatever the
        // player asks of it meanwhile.
        state->released.wait_for(lock, state->perPicture, [&] { return false; });
        // The gate is looked at after the pause, so a hold() that comes during the pause still
        // catches this picture. Both waits give up the mutex, which lets other threads enter the
        // hook and the test read the counts.
        state->released.wait(lock, [&] { return !state->held; });
        --state->waiting;
    });
}

SlowDecoding::~SlowDecoding()
{
    // Released first: a decoder left at the gate would otherwise sleep for good, since nothing
    // else clears the hold.
    release();
    PlayerEngine::PlaybackEngine::setDecodeHookForTesting(nullptr);
}

void SlowDecoding::hold()
{
    std::lock_guard lock(m_state->mutex);
    m_state->held = true;
}

void SlowDecoding::release()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->held = false;
    }
    m_state->released.notify_all();
}

int SlowDecoding::picturesAsked() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->asked;
}

bool SlowDecoding::holdsADecoder() const
{
    std::lock_guard lock(m_state->mutex);
    // Also true while the thread is still in its pause: with the hold set, it goes on to stop at
    // the gate.
    return m_state->held && m_state->waiting > 0;
}

// --- EventLog

EventLog::~EventLog()
{
    for (const auto& [object, key] : m_observed)
        object->removeObserver(this, key);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void EventLog::observe(NSObject* object, const std::string& key)
{
    object->addObserver(this, key, NSKeyValueObservingOptions::New, nullptr);
    m_observed.emplace_back(object, key);
}

void EventLog::observeNotification(const std::string& name, NSObject* sender)
{
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const NSNotification& n) { record("notification:" + n.name); }, name, sender);
}

void EventLog::observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSDictionary& change, void*)
{
    // A change without a new value, or with one that is not a number, is logged as the key path
    // followed by "=?".
    std::string value = "?";
    if (const auto it = change.find(NSKeyValueChangeNewKey); it != change.end()) {
        if (const NSNumber* number = it->second.number())
            value = number->stringValue();
    }
    record(keyPath + "=" + value);
}

void EventLog::record(const std::string& event)
{
    // One lock covers both lists, so entry i of onMainThread() belongs to entry i of events() even
    // when threads record at once.
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
    m_onMain.push_back(dispatch_is_main_thread());
}

std::vector<std::string> EventLog::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<bool> EventLog::onMainThread() const
{
    std::lock_guard lock(m_mutex);
    return m_onMain;
}

std::size_t EventLog::count(const std::string& event) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event));
}

bool playUntilEnd(AVPlayer& player, EventLog& log, float rate)
{
    // Observed before the rate is set, so that an end reached quickly is not missed. The log must
    // not hold an end already: the wait looks for a count of exactly one.
    log.observeNotification(AVPlayerItemDidPlayToEndTimeNotification, player.currentItem().get());
    player.setRate(rate);
    return waitUntil([&] { return log.count(kEnd) == 1; });
}

bool playToEnd(AVPlayer& player, float rate)
{
    EventLog log;
    return playUntilEnd(player, log, rate);
}

bool playToEnd(AVPlayer& player, const CMTime& from, float rate)
{
    // An interrupted seek (false) and one that never completed (empty) both compare unequal to
    // true, and playback is then not started.
    return seekAndWait(player, from) == true && playToEnd(player, rate);
}

// --- Fake sound device

namespace {

using PlayerEngine::AudioOutput;
using PlayerEngine::AudioRing;

// Plays on a worker thread of its own. The state is atomic and the position has a mutex, as the
// player reads them meanwhile, but the thread handle has no guard: start(), stop() and destruction
// must not overlap.
class FakeOutput final : public AudioOutput {
public:
    FakeOutput(FakeDeviceScript script, std::shared_ptr<FakeDeviceRecord> record)
        : m_script(script), m_record(std::move(record))
    {
    }
    ~FakeOutput() override { halt(); }

    void start(std::shared_ptr<AudioRing> ring) override
    {
        // The former worker is joined before anything is reset: it could still write a position,
        // and assigning over a running std::thread ends the program.
        halt();
        ++m_record->starts;
        {
            std::lock_guard lock(m_mutex);
            m_position.reset();
        }
        if (m_script.unavailable) {
            m_state.store(State::Unavailable);
            return;
        }
        // Set before the worker exists, so that a Failed it stores is not overwritten. The stop
        // flag, left true by halt(), must be cleared by then too, or the worker would leave at
        // once.
        m_state.store(State::Playing);
        m_stop.store(false);
        m_worker = std::thread([this, ring = std::move(ring)] { play(*ring); });
    }

    void stop() override
    {
        halt();
        // Unavailable outlasts a stop, while Failed becomes Stopped.
        if (m_state.load() != State::Unavailable)
            m_state.store(State::Stopped);
    }

    State state() const override { return m_state.load(); }

    std::optional<Position> position() const override
    {
        std::lock_guard lock(m_mutex);
        // After a failure the last position is still stored but no longer told.
        return m_state.load() == State::Playing ? m_position : std::nullopt;
    }

private:
    void halt()
    {
        m_stop.store(true);
        // Waits for at most about one round of the worker's loop; without a worker, as on a second
        // call, there is nothing to join.
        if (m_worker.joinable())
            m_worker.join();
    }

    void play(AudioRing& ring)
    {
        const auto bytesAfter = [](std::optional<double> seconds) -> std::uint64_t {
            // A limit the script leaves out becomes the largest count, which playing does not
            // reach.
            return seconds ? static_cast<std::uint64_t>(*seconds * AudioRing::kBytesPerSecond) : UINT64_MAX;
        };
        const std::uint64_t stallAt = bytesAfter(m_script.stallAfterSeconds);
        const std::uint64_t failAt = bytesAfter(m_script.failAfterSeconds);
        const auto started = PlayerEngine::SteadyClock::now();
        std::uint64_t played = 0;
        std::uint64_t due = 0; // what the device's clock has asked for so far, played or not
        std::vector<std::uint8_t> buffer;
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Looked at one round after the last sound was taken, so the final position is
            // published before the device fails.
            if (played >= failAt) {
                m_state.store(State::Failed);
                return;
            }
            // The device's clock runs on however busy the machine is: a late wake takes all the
            // sound of the time it missed, and sound missing from the ring is lost (an underrun).
            const double elapsed = std::chrono::duration<double>(PlayerEngine::SteadyClock::now() - started).count();
            // Worked out from the whole time elapsed, not added up round by round, so rounding
            // does not build up. At speed 0.4, one second asks for 0.4 s of sound; a part of a
            // frame cut off below is asked for in a later round.
            auto dueNow = static_cast<std::uint64_t>(m_script.speed * elapsed * AudioRing::kBytesPerSecond);
            dueNow -= dueNow % AudioRing::kBytesPerFrame;
            // Past the stall point nothing more is read, but the loop goes on publishing the same
            // offset with a fresh time, as a stuck device would.
            if (played < stallAt && dueNow > due) {
                // Capped so that the limit is not overrun: with a stall at 0.3 s, 0.295 s played
                // and 0.01 s due, 0.005 s is taken.
                const auto want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(dueNow - due, std::min(stallAt, failAt) - played));
                due = dueNow;
                buffer.resize(want);
                // Taken before the read moves it on, as it marks the portion's first frame. Times
                // are compared from the first frame to the last, so three frames read span the
                // length of two.
                const std::uint64_t offset = ring.bytesRead();
                const std::size_t got = ring.read(buffer.data(), want);
                played += got;
                m_record->bytesPlayed += got;
                // Skipped sound in between would move the offset on: such a portion is not told.
                if (got >= 2 * AudioRing::kBytesPerFrame && ring.bytesRead() == offset + got)
                    m_record->hear(ring.mediaNanosecondsAtByte(offset),
                                   ring.mediaNanosecondsAtByte(offset + got - AudioRing::kBytesPerFrame),
                                   got - AudioRing::kBytesPerFrame);
            }
            // Like a real output: the ring offset it has got to (sound the player skipped counts).
            std::lock_guard lock(m_mutex);
            m_position = Position{ring.bytesRead(), PlayerEngine::SteadyClock::now()};
        }
    }

    FakeDeviceScript m_script;
    std::shared_ptr<FakeDeviceRecord> m_record;
    std::atomic<State> m_state{State::Stopped};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::optional<Position> m_position;
};

} // namespace

void FakeDeviceRecord::hear(std::optional<std::int64_t> firstNanoseconds, std::optional<std::int64_t> lastNanoseconds,
                            std::uint64_t bytesBetween)
{
    // A portion whose media time is unknown at either end is left out of both sums, which keeps
    // their ratio true.
    if (!firstNanoseconds || !lastNanoseconds)
        return;
    std::lock_guard lock(m_mutex);
    // Both sums at zero mark the first portion: it sets the bounds, which min and max then widen.
    if (!m_heard.mediaSecondsSpanned && !m_heard.soundSecondsSpanned) {
        m_heard.firstMediaSeconds = static_cast<double>(*firstNanoseconds) / 1e9;
        m_heard.lastMediaSeconds = m_heard.firstMediaSeconds;
    }
    m_heard.firstMediaSeconds = std::min(m_heard.firstMediaSeconds, static_cast<double>(*firstNanoseconds) / 1e9);
    m_heard.lastMediaSeconds = std::max(m_heard.lastMediaSeconds, static_cast<double>(*lastNanoseconds) / 1e9);
    // Summed portion by portion, so gaps between portions do not count: at rate 2, 0.01 s of sound
    // adds 0.02 s of media.
    m_heard.mediaSecondsSpanned += static_cast<double>(*lastNanoseconds - *firstNanoseconds) / 1e9;
    m_heard.soundSecondsSpanned += static_cast<double>(bytesBetween) / AudioRing::kBytesPerSecond;
}

HeardSound FakeDeviceRecord::heard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

FakeAudioDevice::FakeAudioDevice(FakeDeviceScript script)
{
    // The outputs made here share one record, so starts and bytes add up across them, and it lives
    // on while an output holds it.
    AudioOutput::setFactoryForTesting(
        [script, record = m_record] { return std::make_unique<FakeOutput>(script, record); });
}

FakeAudioDevice::~FakeAudioDevice()
{
    // The factory is set for the whole program; left in place, it would give this device to the
    // players of later tests.
    AudioOutput::setFactoryForTesting(nullptr);
}

} // namespace PlayerTest

// FFmpeg's decoders hand pictures between frame threads of their own, synchronised inside the
// library, which is not built for ThreadSanitizer: those hand-overs look like races to it. The
// player never shares an FFmpeg object between its own threads.
extern "C" const char* __tsan_default_suppressions()
{
    // ThreadSanitizer's runtime looks this function up by name, hence the C linkage, and reads one
    // suppression from each line.
    return "race:libavcodec.so\nrace:libavutil.so\n";
}
