#include "Platform/AVFoundation/Player/PlaybackEngine.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/AVFoundation/Player/AudioDecoder.h"
#include "Platform/AVFoundation/Player/AudioOutput.h"
#include "Platform/AVFoundation/Player/AudioRing.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/CoreMedia/CMTimeMath.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSProcessInfo.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace MediaEngine;

namespace PlayerEngine {

namespace {

// The sound kept decoded ahead of the device, in seconds of device time.
constexpr double kAudioAheadSeconds = 0.5;
// Forward steps up to this many frames go frame by frame; longer ones aim by the frame rate.
constexpr std::int64_t kStepsFrameByFrame = 64;
// How often the decode thread looks after the sound while it plays.
constexpr auto kAudioServiceInterval = std::chrono::milliseconds(20);
// A device found missing is not looked for again before this long.
constexpr auto kUnavailableRetryDelay = std::chrono::seconds(2);
// A device that has taken no sound for this long no longer leads the clock.
constexpr auto kStalledDevice = std::chrono::milliseconds(200);
// Pictures later than this (real time) behind the clock are given up on: decoding cannot keep
// up, and playback leaves pictures out to catch up. Anything less is shown late, not dropped.
constexpr auto kMaximumLateness = std::chrono::milliseconds(200);
// A stopped engine lets its converter's scratch pictures go after this long without a new
// picture: at 4K they weigh as much as two pictures, and come back in a few milliseconds.
constexpr auto kIdleConverterRelease = std::chrono::seconds(2);
// Decoder threads above full HD: each frame thread keeps a picture of its own in flight (12 MB at
// 4K), and four decode 4K at several times real time.
constexpr int kLargePictureDecoderThreads = 4;
// Sound far behind the clock is skipped ahead at most this often (the device's own buffer takes
// a moment to play out after a skip).
constexpr auto kSkipInterval = std::chrono::milliseconds(500);

bool isPlayingRate(double rate) { return std::isfinite(rate) && rate != 0; }

// Decode threads that outlive their engine (destroyed in the middle of long work) end on their
// own. The process waits for them at exit, a few seconds at most, so that none runs on into the
// destruction of the libraries' globals.
struct OrphanedThreadsWaiter {
    const dispatch_group_t& group;
    ~OrphanedThreadsWaiter()
    {
        dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 5 * static_cast<std::int64_t>(NSEC_PER_SEC)));
    }
};

// The group that counts them until they have ended.
const dispatch_group_t& orphanedThreads()
{
    // Never destroyed: joiners may outlive exit.
    static const auto* const group = new dispatch_group_t(dispatch_group_create());
    // Made on first use, after the globals the threads use: destroyed, and so waiting, before them.
    static const OrphanedThreadsWaiter waiter{*group};
    return *group;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t saturatedTicks(CMTimeMath::Int128 value)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 4;
    return static_cast<std::int64_t>(std::clamp<CMTimeMath::Int128>(value, -limit, limit));
}

// Another reference to the decoder's picture (its buffers are shared, not copied).
FramePtr referenceTo(const AVFrame* frame)
{
    FramePtr reference = makeFrame();
    if (!reference || av_frame_ref(reference.get(), frame) < 0)
        return nullptr;
    return reference;
}

// One decoder thread a core. FFmpeg's own choice, one more than the cores, keeps up no better
// while playing and makes an exact seek wait longer: the thread more is one more picture in
// flight behind the one asked for, decoding on cores the chain of references to it needs.
int decoderThreadsFor(const StreamFacts& facts)
{
    const int cores = static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount());
    if (static_cast<std::int64_t>(facts.width) * facts.height <= 1920 * 1088 * 2)
        return std::max(cores, 1);
    return std::clamp(cores, 1, kLargePictureDecoderThreads);
}

bool isZeroTolerance(const CMTime& tolerance)
{
    return CMTIME_IS_NUMERIC(tolerance) && CMTimeCompare(tolerance, kCMTimeZero) <= 0;
}

} // namespace

struct PlaybackEngine::Core {
    struct Command {
        enum class Kind { Seek, Step } kind = Kind::Seek;
        std::uint64_t seekID = 0;
        CMTime time = kCMTimeZero;
        CMTime toleranceBefore = kCMTimeZero;
        CMTime toleranceAfter = kCMTimeZero;
        std::int64_t count = 0;
        std::uint64_t epoch = 0;
    };

    // --- Shared with the requesting threads
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> busy{true}; // in work that may take long (opening, seeking, stepping)
    std::deque<Command> commands;
    std::atomic<std::uint64_t> seekGeneration{0};  // counts seek requests
    std::atomic<std::uint64_t> requestCounter{0};  // counts every request
    double requestedRate = 0;
    std::uint64_t rateEpoch = 0;
    bool rateChanged = false;
    std::vector<std::int64_t> requestedIntervals;
    bool intervalsChanged = false;
    std::atomic<float> volume{1.0f};

    std::mutex delegateMutex;
    Delegate* delegate = nullptr;

    PlaybackClock clock;

    mutable std::mutex statisticsMutex;
    Statistics stats;

    // The picture last presented and the movie times it is known to be shown at:
    // [stillFrom, stillThrough], and up to stillBefore (excluded) when that is numeric.
    mutable std::mutex stillMutex;
    std::shared_ptr<const StillFrame> still;
    std::int64_t stillTicks = 0;
    CMTime stillFrom = kCMTimeInvalid;
    CMTime stillThrough = kCMTimeInvalid;
    CMTime stillBefore = kCMTimeInvalid;

    std::thread thread;

    // --- Decode thread only
    AVAssetRef asset;
    bool loaded = false;
    bool failed = false;
    CMTime origin = kCMTimeZero;
    CMTime durationTime = kCMTimeIndefinite;
    std::int64_t durationNs = kFarNanoseconds;

    std::unique_ptr<VideoFrameReader> reader;
    std::unique_ptr<FrameConverter> converter; // made on demand, let go while stopped
    SteadyTime lastConversionAt{};
    int timeBaseNum = 1;
    int timeBaseDen = 1;
    std::int64_t frameTicks = 1;
    bool hasShown = false;
    std::int64_t shownTicks = 0;
    bool hasNext = false;
    CGImageRef nextImage;
    FramePtr nextFrame;            // the decoded picture of nextImage
    bool nextFollowsShown = false; // nextImage is the very picture after the one on screen
    std::int64_t nextTicks = 0;
    std::int64_t retryNs = std::numeric_limits<std::int64_t>::min(); // no new picture before then
    bool videoExhausted = false;
    bool countDrops = false;

    std::unique_ptr<AudioDecoder> audioDecoder;
    std::unique_ptr<AudioOutput> output;
    std::shared_ptr<AudioRing> ring;
    AudioChunk pendingChunk;
    std::size_t pendingOffset = 0;
    bool audioRunning = false;
    bool audioDecoderEnded = false;
    SteadyTime unavailableSince{};
    bool unavailableSeen = false;
    std::uint64_t lastBytesPlayed = 0;
    SteadyTime lastProgressAt{};
    SteadyTime lastSkipAt{};

    double rate = 0;
    std::uint64_t epoch = 0;
    std::uint64_t reportedEndEpoch = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::int64_t> intervals;
    std::int64_t lastObserverNs = 0;

    std::uint64_t generationAtBatch = 0;
    std::uint64_t requestsAtBatch = 0;

    // --- Helpers

    template <class F>
    void tell(F&& f)
    {
        std::lock_guard lock(delegateMutex);
        if (delegate)
            f(*delegate);
    }

    template <class F>
    void count(F&& f)
    {
        std::lock_guard lock(statisticsMutex);
        f(stats);
    }

    bool seekOvertaken() const { return seekGeneration.load() != generationAtBatch; }
    bool newRequests() const { return requestCounter.load() != requestsAtBatch || stopRequested.load(); }

    // Marks the thread busy with long work; false when the engine is being destroyed (the work
    // is then not begun).
    bool beginLongWork()
    {
        busy.store(true);
        if (stopRequested.load()) {
            busy.store(false);
            return false;
        }
        return true;
    }
    void endLongWork() { busy.store(false); }

    CMTime timeOfTicks(std::int64_t ticks) const
    {
        return CMTimeSubtract(timeFromTicks(ticks, timeBaseNum, timeBaseDen), origin);
    }
    std::int64_t nanosecondsOfTicks(std::int64_t ticks) const { return nanosecondsOf(timeOfTicks(ticks)); }
    std::int64_t ticksOfTime(const CMTime& time) const
    {
        return ticksFromTime(CMTimeAdd(time, origin), timeBaseNum, timeBaseDen);
    }
    std::int64_t ticksOfNanoseconds(std::int64_t ns) const { return ticksOfTime(timeOfNanoseconds(ns)); }

    CMTime clampToMovie(const CMTime& time) const
    {
        CMTime t = CMTimeMaximum(time, kCMTimeZero);
        if (CMTIME_IS_NUMERIC(durationTime))
            t = CMTimeMinimum(t, durationTime);
        return t;
    }

    // --- Opening

    void fail(const NSError& error)
    {
        failed = true;
        tell([&](Delegate& d) { d.engineDidFail(error); });
    }

    void open()
    {
        const ProbeResult& probe = asset->probe();
        if (!probe.opened || !probe.playable) {
            NSError error = asset->loadError().value_or(probe.error);
            if (error.localizedDescription.empty())
                error = AVErrorMake(AVErrorFileFormatNotRecognized, "The movie cannot be played.");
            fail(error);
            return;
        }
        origin = probe.origin;
        if (CMTIME_IS_NUMERIC(probe.duration)) {
            durationTime = probe.duration;
            durationNs = nanosecondsOf(probe.duration);
        }
        LoadedMovie movie;
        movie.duration = durationTime;
        NSError videoError;
        if (probe.videoStream >= 0) {
            const StreamFacts& facts = probe.streams[static_cast<std::size_t>(probe.videoStream)];
            if (facts.decodable)
                reader = VideoFrameReader::open(asset->filePath(), probe.videoStream, {decoderThreadsFor(facts)},
                                                &videoError);
            if (reader) {
                const AVStream* stream = reader->stream();
                timeBaseNum = stream->time_base.num;
                timeBaseDen = stream->time_base.den;
                AVRational frameRate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                                           ? stream->avg_frame_rate
                                           : stream->r_frame_rate;
                if (frameRate.num <= 0 || frameRate.den <= 0)
                    frameRate = AVRational{25, 1};
                frameTicks = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(frameRate), stream->time_base));
                const AVFrame* first = reader->exactFrame(ticksOfTime(kCMTimeZero), &videoError);
                CGImageRef picture = first ? convert(first) : nullptr;
                if (picture) {
                    present(picture, reader->presentationTicks(first), referenceTo(first));
                    if (!reader->cutShortBefore(ticksOfTime(kCMTimeZero)))
                        restOn(kCMTimeZero);
                    movie.hasVideo = true;
                    movie.presentationSize = CGSizeMake(facts.displayWidth, facts.height);
                } else {
                    reader.reset();
                    if (videoError.localizedDescription.empty())
                        videoError = AVErrorMake(AVErrorDecodeFailed, "The movie's first picture cannot be decoded.");
                }
            }
        }
        NSError audioError;
        if (probe.audioStream >= 0 && probe.streams[static_cast<std::size_t>(probe.audioStream)].decodable)
            audioDecoder = AudioDecoder::open(asset->filePath(), probe.audioStream, origin, &audioError);
        movie.hasAudio = audioDecoder != nullptr;
        if (movie.hasAudio)
            AudioOutput::prepareDefault();
        if (!movie.hasVideo && !movie.hasAudio) {
            if (!videoError.localizedDescription.empty())
                fail(videoError);
            else if (!audioError.localizedDescription.empty())
                fail(audioError);
            else
                fail(AVErrorMake(AVErrorDecoderNotFound, "The movie holds no picture or sound that can be played."));
            return;
        }
        loaded = true;
        clock.setPosition(kCMTimeZero);
        tell([&](Delegate& d) { d.engineDidLoad(movie); });
    }

    // --- Pictures

    CGImageRef convert(const AVFrame* frame)
    {
        if (!converter)
            converter = std::make_unique<FrameConverter>();
        lastConversionAt = SteadyClock::now();
        return converter->convert(frame);
    }

    // `decoded` is the picture's decoded frame, kept for stillFrameAt (none: not kept).
    void present(const CGImageRef& picture, std::int64_t ticks, FramePtr decoded)
    {
        shownTicks = ticks;
        hasShown = true;
        const CMTime time = timeOfTicks(ticks);
        {
            std::lock_guard lock(stillMutex);
            still = decoded ? std::make_shared<const StillFrame>(StillFrame{std::move(decoded), time}) : nullptr;
            stillTicks = ticks;
            stillFrom = time;
            stillThrough = time;
            stillBefore = kCMTimeInvalid;
        }
        tell([&](Delegate& d) { d.engineDidPresentPicture(picture, time); });
    }

    // The picture on screen is known to be the frame shown at `time` too.
    void restOn(const CMTime& time)
    {
        std::lock_guard lock(stillMutex);
        if (!still || !hasShown || stillTicks != shownTicks || !CMTIME_IS_NUMERIC(time))
            return;
        stillFrom = CMTimeMinimum(stillFrom, time);
        stillThrough = CMTimeMaximum(stillThrough, time);
    }

    // Playback stops: the picture on screen is shown up to the next one's time when that one is
    // the very next picture.
    void boundStillByNext()
    {
        if (!hasNext || !nextFollowsShown)
            return;
        std::lock_guard lock(stillMutex);
        if (still && hasShown && stillTicks == shownTicks)
            stillBefore = timeOfTicks(nextTicks);
    }

    void dropNext()
    {
        hasNext = false;
        nextImage.reset();
        nextFrame.reset();
    }

    // Whether the pictures have fallen so far behind the clock that decoding cannot keep up: the
    // picture on screen was due more than kMaximumLateness of real time ago.
    bool fallenBehind(std::int64_t nowNs) const
    {
        const double behindNs = static_cast<double>(nowNs - nanosecondsOfTicks(shownTicks));
        const double lateness = behindNs / std::max(std::abs(clock.rate()), 1e-9);
        return lateness > std::chrono::duration<double, std::nano>(kMaximumLateness).count();
    }

    // Decodes and converts the picture to show after the one on screen; a late one is shown late
    // (a busy machine delays the decode thread now and then, and it catches up at once). Only
    // when the pictures have fallen far behind does it aim at the one due now, leaving out those
    // between (undecoded where nothing refers to them).
    void prepareNext(std::int64_t nowNs)
    {
        NSError error;
        const AVFrame* frame = nullptr;
        const std::int64_t nowTicks = ticksOfNanoseconds(nowNs);
        bool follows = false;
        if (!hasShown) {
            frame = reader->exactFrame(nowTicks, &error);
        } else if (nowTicks > saturatedTicks(CMTimeMath::Int128(shownTicks) + frameTicks + frameTicks / 2) &&
                   fallenBehind(nowNs)) {
            frame = reader->exactFrame(nowTicks, &error);
            if (frame && reader->presentationTicks(frame) <= shownTicks) {
                frame = reader->frameAfter(shownTicks, &error); // a gap in the stream: the next comes later
                follows = true;
            }
        } else {
            frame = reader->frameAfter(shownTicks, &error);
            follows = true;
        }
        if (!frame) {
            videoExhausted = true; // the last picture, or one that cannot be decoded, ends them
            return;
        }
        const std::int64_t ticks = reader->presentationTicks(frame);
        if (hasShown && ticks <= shownTicks) {
            retryNs = nowNs + nanosecondsOfTicks(frameTicks) - nanosecondsOfTicks(0);
            return;
        }
        CGImageRef picture = convert(frame);
        if (!picture) {
            shownTicks = ticks; // an unconvertible picture is passed over
            hasShown = true;
            return;
        }
        nextImage = std::move(picture);
        nextFrame = referenceTo(frame);
        nextFollowsShown = follows;
        nextTicks = ticks;
        hasNext = true;
    }

    void presentNext()
    {
        if (countDrops && hasShown) {
            const double gap = static_cast<double>(nextTicks - shownTicks) / static_cast<double>(frameTicks);
            const auto dropped = static_cast<std::int64_t>(std::llround(gap)) - 1;
            if (dropped > 0)
                count([&](Statistics& s) { s.picturesDropped += dropped; });
        }
        count([](Statistics& s) { ++s.picturesPresented; });
        countDrops = true;
        CGImageRef picture = std::move(nextImage);
        FramePtr decoded = std::move(nextFrame);
        dropNext();
        present(picture, nextTicks, std::move(decoded));
    }

    // --- Sound

    void stopAudio()
    {
        if (audioRunning && output)
            output->stop();
        audioRunning = false;
        ring.reset();
        pendingChunk.bytes.clear();
        pendingOffset = 0;
    }

    void startAudio(std::int64_t positionNs, double playRate)
    {
        stopAudio();
        if (!audioDecoder || playRate <= 0 || !AudioDecoder::canPlayAtRate(playRate))
            return;
        if (unavailableSeen && SteadyClock::now() - unavailableSince < kUnavailableRetryDelay)
            return;
        if (!output)
            output = AudioOutput::makeDefault();
        if (!output)
            return;
        if (!audioDecoder->start(positionNs, playRate))
            return;
        // A fresh ring for every start: a sink still draining the previous one never takes
        // sound meant for the new start, and byte counts start from zero on both sides.
        ring = std::make_shared<AudioRing>(AudioRing::kBytesPerSecond);
        ring->setVolume(volume.load());
        audioDecoderEnded = false;
        lastBytesPlayed = 0;
        lastProgressAt = SteadyClock::now();
        topUpAudio();
        output->start(ring);
        audioRunning = true;
        count([](Statistics& s) { ++s.audioStarts; });
    }

    void topUpAudio()
    {
        const auto target = static_cast<std::size_t>(kAudioAheadSeconds * AudioRing::kBytesPerSecond);
        while (!audioDecoderEnded && ring->availableBytes() < target) {
            if (pendingOffset >= pendingChunk.bytes.size()) {
                pendingOffset = 0;
                if (!audioDecoder->next(pendingChunk)) {
                    ring->markEnd();
                    audioDecoderEnded = true;
                    break;
                }
            }
            const std::size_t written =
                ring->write(pendingChunk.bytes.data() + pendingOffset, pendingChunk.bytes.size() - pendingOffset,
                            pendingChunk.mediaNanoseconds +
                                static_cast<std::int64_t>(static_cast<double>(pendingOffset) *
                                                          pendingChunk.mediaNanosecondsPerByte),
                            pendingChunk.mediaNanosecondsPerByte);
            if (written == 0)
                break;
            pendingOffset += written;
        }
    }

    void serviceAudio()
    {
        if (!audioRunning)
            return;
        const AudioOutput::State state = output->state();
        if (state == AudioOutput::State::Unavailable || state == AudioOutput::State::Failed) {
            // No device, or it went away: the clock runs on by itself.
            if (state == AudioOutput::State::Unavailable) {
                unavailableSeen = true;
                unavailableSince = SteadyClock::now();
            }
            count([&](Statistics& s) {
                s.audioDeviceUnavailable = state == AudioOutput::State::Unavailable;
                s.audioDeviceFailed = state == AudioOutput::State::Failed;
            });
            stopAudio();
            return;
        }
        if (state == AudioOutput::State::Playing) {
            unavailableSeen = false;
            count([](Statistics& s) {
                s.audioDeviceUnavailable = false;
                s.audioDeviceFailed = false;
            });
        }
        ring->setVolume(volume.load());
        topUpAudio();
        if (state != AudioOutput::State::Playing)
            return;
        const auto position = output->position();
        if (!position)
            return;
        // Once the last sound has been played the clock runs on alone to the end.
        if (ring->ended() && position->bytesPlayed >= ring->bytesWritten())
            return;
        // Only a device that plays leads the clock: one that has not started yet, or has stopped
        // taking sound for a while, is not waited for.
        if (position->bytesPlayed != lastBytesPlayed) {
            lastBytesPlayed = position->bytesPlayed;
            lastProgressAt = position->measuredAt;
        }
        if (position->bytesPlayed == 0 || position->measuredAt - lastProgressAt > kStalledDevice)
            return;
        const auto heard = ring->mediaNanosecondsAtByte(position->bytesPlayed);
        if (!heard)
            return;
        if (clock.driftOf(*heard, position->measuredAt) <= -PlaybackClock::kJumpThresholdNanoseconds) {
            // Far behind (it started late, or stalled and came back): the sound skips ahead to the
            // clock rather than hold the pictures back.
            const SteadyTime now = SteadyClock::now();
            if (now - lastSkipAt > kSkipInterval) {
                lastSkipAt = now;
                ring->skipToMedia(clock.nanosecondsAt(now));
                count([](Statistics& s) { ++s.audioSkips; });
            }
            return;
        }
        if (clock.follow(*heard, position->measuredAt))
            count([](Statistics& s) { ++s.clockCorrections; });
    }

    // --- Playback

    void reportEnd(bool forward)
    {
        if (reportedEndEpoch == epoch)
            return;
        reportedEndEpoch = epoch;
        const std::uint64_t e = epoch;
        tell([&](Delegate& d) { d.engineDidReachEnd(e, forward); });
    }

    // The picture a seek to `ticks` would show, unless it is already on screen. Answers whether
    // it presented one. The clock may pass an end of the movie in one step (a late wake, a jump
    // onto the sound): the end shows this picture. `restingAt`, when given, is the time of
    // `ticks`, where the clock stays.
    bool showPictureAt(std::int64_t ticks, const CMTime* restingAt = nullptr)
    {
        if (!reader || !beginLongWork())
            return false;
        bool presented = false;
        NSError error;
        if (const AVFrame* frame = reader->exactFrame(ticks, &error)) {
            const std::int64_t shown = reader->presentationTicks(frame);
            if (!hasShown || shown != shownTicks) {
                if (CGImageRef picture = convert(frame)) {
                    present(picture, shown, referenceTo(frame));
                    presented = true;
                }
            }
            if (restingAt && hasShown && shown == shownTicks && !reader->cutShortBefore(ticks))
                restOn(*restingAt);
        }
        endLongWork();
        return presented;
    }

    void reachEnd()
    {
        stopAudio();
        dropNext();
        if (CMTIME_IS_NUMERIC(durationTime)) {
            showPictureAt(ticksOfTime(durationTime), &durationTime);
            clock.setPosition(durationTime);
        } else {
            clock.stop(SteadyClock::now());
        }
        reportEnd(true);
    }

    void reachStart()
    {
        stopAudio();
        dropNext();
        showPictureAt(ticksOfTime(kCMTimeZero), &kCMTimeZero);
        clock.setPosition(kCMTimeZero);
        reportEnd(false);
    }

    void stopPlayback()
    {
        clock.stop(SteadyClock::now());
        stopAudio();
        boundStillByNext();
        dropNext();
    }

    // Starts or stops the clock as the requested rate says.
    void ensurePlayback()
    {
        if (!loaded || failed || !isPlayingRate(rate)) {
            // A pause stops the clock when it is asked for: the picture prepared ahead still
            // has to go (and says until when the one on screen is shown).
            if (clock.isRunning() || audioRunning || hasNext)
                stopPlayback();
            return;
        }
        const SteadyTime now = SteadyClock::now();
        if (clock.isRunning()) {
            const double running = clock.rate();
            if (running == rate)
                return;
            if ((running > 0) == (rate > 0)) {
                clock.setRate(rate, now);
                if (rate > 0)
                    startAudio(clock.nanosecondsAt(SteadyClock::now()), rate);
                else
                    stopAudio();
                return;
            }
            stopPlayback(); // the direction changes: start again below
        }
        const std::int64_t positionNs = clock.nanosecondsAt(now);
        if (rate > 0 && positionNs >= durationNs) {
            reachEnd();
            return;
        }
        if (rate < 0 && positionNs <= 0) {
            reachStart();
            return;
        }
        {
            // Under the request lock: a pause asked for meanwhile stops the clock after this.
            std::lock_guard lock(mutex);
            if (rateChanged)
                return;
            clock.start(rate, now);
        }
        dropNext();
        retryNs = std::numeric_limits<std::int64_t>::min();
        videoExhausted = false;
        countDrops = false;
        lastObserverNs = positionNs;
        if (rate > 0)
            startAudio(positionNs, rate);
    }

    void advanceForward()
    {
        serviceAudio();
        if (clock.nanosecondsAt(SteadyClock::now()) >= durationNs) {
            reachEnd();
            return;
        }
        if (reader) {
            for (int presented = 0; presented < 4 && !newRequests();) {
                const std::int64_t nowNs = clock.nanosecondsAt(SteadyClock::now());
                if (hasNext) {
                    if (nanosecondsOfTicks(nextTicks) > nowNs)
                        break;
                    presentNext();
                    ++presented;
                    continue;
                }
                if (videoExhausted || nowNs < retryNs || !beginLongWork())
                    break;
                prepareNext(nowNs);
                endLongWork();
                if (!hasNext)
                    break;
            }
        }
        tellObserverBoundaries();
    }

    void advanceBackward()
    {
        const std::int64_t nowNs = clock.nanosecondsAt(SteadyClock::now());
        if (nowNs <= 0) {
            reachStart();
            return;
        }
        if ((!hasShown || nanosecondsOfTicks(shownTicks) > nowNs) && showPictureAt(ticksOfNanoseconds(nowNs)))
            count([](Statistics& s) { ++s.picturesPresented; });
        tellObserverBoundaries();
    }

    void tellObserverBoundaries()
    {
        if (intervals.empty() || !clock.isRunning())
            return;
        const std::int64_t nowNs = clock.nanosecondsAt(SteadyClock::now());
        bool crossed = false;
        for (std::int64_t interval : intervals)
            crossed = crossed || floorDivide(nowNs, interval) != floorDivide(lastObserverNs, interval);
        if (!crossed)
            return;
        lastObserverNs = nowNs;
        const CMTime time = timeOfNanoseconds(nowNs);
        tell([&](Delegate& d) { d.engineDidCrossObserverBoundary(time); });
    }

    // When the decode thread has to act next without being asked: max() to wait for requests.
    SteadyTime nextDeadline()
    {
        if (!loaded || failed || !clock.isRunning())
            return SteadyTime::max();
        const SteadyTime now = SteadyClock::now();
        const std::int64_t nowNs = clock.nanosecondsAt(now);
        SteadyTime deadline = SteadyTime::max();
        const auto consider = [&deadline](SteadyTime t) { deadline = std::min(deadline, t); };
        const bool forward = clock.rate() > 0;
        if (forward) {
            if (reader) {
                if (hasNext)
                    consider(clock.wallTimeAt(nanosecondsOfTicks(nextTicks)));
                else if (!videoExhausted)
                    consider(retryNs > nowNs ? clock.wallTimeAt(retryNs) : now);
            }
            if (durationNs < kFarNanoseconds)
                consider(clock.wallTimeAt(durationNs));
            if (audioRunning)
                consider(now + kAudioServiceInterval);
        } else {
            if (reader && hasShown)
                consider(clock.wallTimeAt(nanosecondsOfTicks(shownTicks) - 1));
            consider(clock.wallTimeAt(0));
        }
        for (std::int64_t interval : intervals) {
            const std::int64_t index = floorDivide(nowNs, interval);
            // Forward: the next boundary; backward: a moment below the boundary of this interval.
            const std::int64_t boundary = forward ? (index + 1) * interval : index * interval - 1;
            consider(clock.wallTimeAt(boundary));
        }
        return deadline;
    }

    // --- Seeks and steps

    void seek(const Command& command)
    {
        epoch = std::max(epoch, command.epoch);
        if (!loaded || failed) {
            const CMTime here = clock.timeAt(SteadyClock::now());
            tell([&](Delegate& d) { d.engineDidFinishSeek(command.seekID, false, here); });
            return;
        }
        stopPlayback();
        CMTime target = command.time;
        if (CMTIME_IS_POSITIVE_INFINITY(target))
            target = CMTIME_IS_NUMERIC(durationTime) ? durationTime : clock.timeAt(SteadyClock::now());
        else if (!CMTIME_IS_NUMERIC(target))
            target = kCMTimeZero;
        target = clampToMovie(target);
        CMTime landed = target;
        if (reader) {
            const std::int64_t ticks = ticksOfTime(target);
            NSError error;
            const AVFrame* frame = nullptr;
            const bool exact = isZeroTolerance(command.toleranceBefore) && isZeroTolerance(command.toleranceAfter);
            if (!exact) {
                const auto low = CMTIME_IS_NUMERIC(command.toleranceBefore)
                                     ? ticksOfTime(CMTimeSubtract(target, CMTimeAbsoluteValue(command.toleranceBefore)))
                                     : std::numeric_limits<std::int64_t>::min() / 4;
                const auto high = CMTIME_IS_NUMERIC(command.toleranceAfter)
                                      ? ticksOfTime(CMTimeAdd(target, CMTimeAbsoluteValue(command.toleranceAfter)))
                                      : std::numeric_limits<std::int64_t>::max() / 4;
                frame = reader->cheapFrameNear(ticks, low, high, &error);
            }
            const bool cheap = frame != nullptr;
            if (!frame) {
                // Seeks come in runs (a slider dragged, a time typed): the picture first, the
                // decoder's position for stepping and playing on from it afterwards, when idle.
                frame = reader->exactFrameAlone(ticks, &error);
                if (reader->needsReposition())
                    count([](Statistics& s) { ++s.seeksAnsweredAlone; });
            }
            if (seekOvertaken()) {
                count([](Statistics& s) { ++s.seeksAbandoned; });
                return;
            }
            if (frame) {
                const std::int64_t pts = reader->presentationTicks(frame);
                if (!hasShown || pts != shownTicks) {
                    if (CGImageRef picture = convert(frame))
                        present(picture, pts, referenceTo(frame));
                }
                if (cheap)
                    landed = clampToMovie(timeOfTicks(pts));
                // The frame at `landed` is the one found: the exact frame at the target, or the
                // cheap one at its own time (unless the movie's span moved it).
                const bool frameOfLanding = cheap ? CMTimeCompare(landed, timeOfTicks(pts)) == 0
                                                  : !reader->cutShortBefore(ticks);
                if (frameOfLanding && hasShown && pts == shownTicks)
                    restOn(landed);
            }
        }
        clock.setPosition(landed);
        retryNs = std::numeric_limits<std::int64_t>::min();
        videoExhausted = false;
        lastObserverNs = nanosecondsOf(landed);
        count([](Statistics& s) { ++s.seeksCarriedOut; });
        tell([&](Delegate& d) { d.engineDidFinishSeek(command.seekID, true, landed); });
    }

    // The time of the frame `count` frames before the one at `from`, found by decoding forward
    // from a little before it (pictures cannot be decoded backward); the first frame when there
    // are not that many.
    std::int64_t frameBefore(std::int64_t from, std::int64_t count)
    {
        std::int64_t span = saturatedTicks(CMTimeMath::Int128(count + 1) * frameTicks);
        for (int attempt = 0; attempt < 24; ++attempt) {
            NSError error;
            const AVFrame* frame = reader->exactFrame(saturatedTicks(CMTimeMath::Int128(from) - span), &error);
            if (!frame)
                return from;
            std::vector<std::int64_t> times;
            std::int64_t at = reader->presentationTicks(frame);
            const bool fromTheFirst = at > from - span; // the start of the movie was reached
            while (at < from) {
                times.push_back(at);
                const AVFrame* next = reader->frameAfter(at, &error);
                if (!next)
                    break;
                at = reader->presentationTicks(next);
            }
            if (static_cast<std::int64_t>(times.size()) >= count)
                return times[times.size() - static_cast<std::size_t>(count)];
            if (fromTheFirst || span >= std::numeric_limits<std::int64_t>::max() / 8)
                return times.empty() ? from : times.front();
            span *= 2;
        }
        return from;
    }

    void step(const Command& command)
    {
        epoch = std::max(epoch, command.epoch);
        if (!loaded || failed || !reader || !hasShown || command.count == 0)
            return;
        stopPlayback();
        const std::int64_t from = shownTicks;
        NSError error;
        const AVFrame* frame = nullptr;
        if (command.count == -1) {
            frame = reader->exactFrame(from - 1, &error);
        } else if (command.count < 0 && command.count >= -kStepsFrameByFrame) {
            frame = reader->exactFrame(frameBefore(from, -command.count), &error);
        } else if (command.count > 0 && command.count <= kStepsFrameByFrame) {
            // Frame by frame: the real frames, whatever the gaps between them; after the last
            // one there is nothing more, and the step stays there.
            std::int64_t at = from;
            for (std::int64_t i = 0; i < command.count && !seekOvertaken(); ++i) {
                const AVFrame* next = reader->frameAfter(at, &error);
                if (!next)
                    break;
                at = reader->presentationTicks(next);
            }
            frame = reader->exactFrame(at, &error); // the frame reached, at hand: no decoding
        } else {
            // Far: aimed at by the nominal frame duration.
            const std::int64_t target =
                saturatedTicks(CMTimeMath::Int128(from) + CMTimeMath::Int128(command.count) * frameTicks + frameTicks / 2);
            frame = reader->exactFrame(command.count < 0 ? std::min(target, from - 1) : target, &error);
            if (frame && command.count > 0 && reader->presentationTicks(frame) <= from) {
                if (const AVFrame* next = reader->frameAfter(from, &error))
                    frame = next;
            }
        }
        if (seekOvertaken())
            return;
        CMTime landed = clock.timeAt(SteadyClock::now());
        if (frame) {
            const std::int64_t pts = reader->presentationTicks(frame);
            if (pts != shownTicks) {
                if (CGImageRef picture = convert(frame))
                    present(picture, pts, referenceTo(frame));
            }
            landed = clampToMovie(timeOfTicks(pts));
            if (pts == shownTicks && CMTimeCompare(landed, timeOfTicks(pts)) == 0)
                restOn(landed);
        }
        clock.setPosition(landed);
        retryNs = std::numeric_limits<std::int64_t>::min();
        videoExhausted = false;
        lastObserverNs = nanosecondsOf(landed);
        count([](Statistics& s) { ++s.stepsCarriedOut; });
        tell([&](Delegate& d) { d.engineDidFinishStep(landed); });
    }

    // A seek answered alone left the decoder drained: decode back to its picture while nothing
    // else is asked, so that a step or playing on from it needs no seek. Any request stops it.
    void repositionWhileIdle()
    {
        if (!reader || !reader->needsReposition() || newRequests() || !beginLongWork())
            return;
        if (reader->reposition([this] { return newRequests(); }) || !reader->needsReposition())
            count([](Statistics& s) { ++s.repositionsCarriedOut; });
        endLongWork();
    }

    // --- The thread

    void run()
    {
        open();
        endLongWork();
        for (;;) {
            SteadyTime deadline = nextDeadline();
            // Stopped, the converter's scratch pictures go after a while.
            const bool mayRelease = converter && !clock.isRunning();
            if (mayRelease)
                deadline = std::min(deadline, lastConversionAt + kIdleConverterRelease);
            std::deque<Command> batch;
            bool haveRate = false;
            double newRate = 0;
            std::uint64_t newRateEpoch = 0;
            {
                std::unique_lock lock(mutex);
                const auto asked = [this] {
                    return stopRequested.load() || !commands.empty() || rateChanged || intervalsChanged;
                };
                if (deadline == SteadyTime::max())
                    wake.wait(lock, asked);
                else
                    wake.wait_until(lock, deadline, asked);
                if (stopRequested.load())
                    break;
                if (mayRelease && !clock.isRunning() && SteadyClock::now() >= lastConversionAt + kIdleConverterRelease) {
                    converter.reset();
                    // Playback's pictures were allocated and freed on several threads: their
                    // arenas keep the memory until it is trimmed.
                    malloc_trim(0);
                }
                batch.swap(commands);
                if (rateChanged) {
                    haveRate = true;
                    newRate = requestedRate;
                    newRateEpoch = rateEpoch;
                    rateChanged = false;
                }
                if (intervalsChanged) {
                    intervals = requestedIntervals;
                    intervalsChanged = false;
                }
                generationAtBatch = seekGeneration.load();
                requestsAtBatch = requestCounter.load();
            }
            for (std::size_t i = 0; i < batch.size() && !seekOvertaken(); ++i) {
                const Command& command = batch[i];
                if (!beginLongWork())
                    break;
                if (command.kind == Command::Kind::Seek) {
                    const bool laterSeek = std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1, batch.end(),
                                                       [](const Command& c) { return c.kind == Command::Kind::Seek; });
                    if (laterSeek)
                        count([](Statistics& s) { ++s.seeksAbandoned; });
                    else
                        seek(command);
                } else {
                    step(command);
                }
                endLongWork();
            }
            if (stopRequested.load())
                break;
            if (haveRate) {
                rate = newRate;
                epoch = std::max(epoch, newRateEpoch);
            }
            ensurePlayback();
            if (clock.isRunning()) {
                if (clock.rate() > 0)
                    advanceForward();
                else
                    advanceBackward();
            } else {
                repositionWhileIdle();
            }
        }
        stopAudio();
        output.reset();
    }
};

PlaybackEngine::PlaybackEngine(AVAssetRef asset, Delegate* delegate) : m_core(std::make_shared<Core>())
{
    m_core->asset = std::move(asset);
    m_core->delegate = delegate;
    // A thread of its own rather than the dispatch pool: it lives as long as the player and
    // spends its life waiting for the next picture's time, which would hold a pool thread that
    // the pool counts as busy.
    m_core->thread = std::thread([core = m_core.get()] { core->run(); });
}

PlaybackEngine::~PlaybackEngine()
{
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stopRequested.store(true);
    }
    m_core->wake.notify_all();
    {
        std::lock_guard lock(m_core->delegateMutex);
        m_core->delegate = nullptr;
    }
    if (!m_core->busy.load()) {
        // Waiting for or between pictures: the thread ends at once.
        m_core->thread.join();
        return;
    }
    // Opening, seeking or stepping may take a while: the thread ends on its own, and a
    // background block waits for it, so that the caller (usually the main thread) never does.
    std::shared_ptr<Core> core = m_core;
    dispatch_group_async(orphanedThreads(), dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [core]() mutable {
        core->thread.join();
        core.reset(); // the decoders and the asset go before the group counts the thread ended
    });
}

void PlaybackEngine::seek(std::uint64_t seekID, const CMTime& time, const CMTime& toleranceBefore,
                          const CMTime& toleranceAfter, std::uint64_t epoch)
{
    {
        std::lock_guard lock(m_core->mutex);
        // The seeks and steps not begun yet are overtaken by this one.
        m_core->commands.clear();
        Core::Command command;
        command.kind = Core::Command::Kind::Seek;
        command.seekID = seekID;
        command.time = time;
        command.toleranceBefore = toleranceBefore;
        command.toleranceAfter = toleranceAfter;
        command.epoch = epoch;
        m_core->commands.push_back(command);
        ++m_core->seekGeneration;
        ++m_core->requestCounter;
    }
    m_core->wake.notify_all();
}

void PlaybackEngine::step(std::int64_t count, std::uint64_t epoch)
{
    {
        std::lock_guard lock(m_core->mutex);
        Core::Command command;
        command.kind = Core::Command::Kind::Step;
        command.count = count;
        command.epoch = epoch;
        m_core->commands.push_back(command);
        ++m_core->requestCounter;
    }
    m_core->wake.notify_all();
}

void PlaybackEngine::setRate(double rate, std::uint64_t epoch)
{
    {
        std::lock_guard lock(m_core->mutex);
        m_core->requestedRate = rate;
        m_core->rateEpoch = epoch;
        m_core->rateChanged = true;
        ++m_core->requestCounter;
        // A pause holds the time at once, not when the decode thread gets to it.
        if (!isPlayingRate(rate))
            m_core->clock.stop(SteadyClock::now());
    }
    m_core->wake.notify_all();
}

void PlaybackEngine::setVolume(float volume)
{
    m_core->volume.store(std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f));
}

void PlaybackEngine::setObserverIntervals(std::vector<std::int64_t> intervals)
{
    std::erase_if(intervals, [](std::int64_t i) { return i <= 0; });
    {
        std::lock_guard lock(m_core->mutex);
        m_core->requestedIntervals = std::move(intervals);
        m_core->intervalsChanged = true;
        ++m_core->requestCounter;
    }
    m_core->wake.notify_all();
}

CMTime PlaybackEngine::currentTime() const { return m_core->clock.timeAt(SteadyClock::now()); }

std::shared_ptr<const StillFrame> PlaybackEngine::stillFrameAt(const CMTime& time) const
{
    const Core& core = *m_core;
    std::lock_guard lock(core.stillMutex);
    if (!core.still || !CMTIME_IS_NUMERIC(time) || CMTimeCompare(time, core.stillFrom) < 0)
        return nullptr;
    const bool within = CMTimeCompare(time, core.stillThrough) <= 0 ||
                        (CMTIME_IS_NUMERIC(core.stillBefore) && CMTimeCompare(time, core.stillBefore) < 0);
    return within ? core.still : nullptr;
}

PlaybackEngine::Statistics PlaybackEngine::statistics() const
{
    std::lock_guard lock(m_core->statisticsMutex);
    return m_core->stats;
}

} // namespace PlayerEngine
