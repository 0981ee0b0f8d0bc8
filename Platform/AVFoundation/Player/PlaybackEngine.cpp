#include "Platform/AVFoundation/Player/PlaybackEngine.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/AVFoundation/Player/MovieTimeline.h"
#include "Platform/AVFoundation/Player/PicturePresenter.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"
#include "Platform/AVFoundation/Player/PlaybackReports.h"
#include "Platform/AVFoundation/Player/PlaybackRequests.h"
#include "Platform/AVFoundation/Player/PlaybackSound.h"
#include "Platform/AVFoundation/Player/PresentedStill.h"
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

// Forward steps up to this many frames go frame by frame; longer ones aim by the frame rate.
constexpr std::int64_t kStepsFrameByFrame = 64;
// How often the decode thread looks after the sound while it plays.
constexpr auto kAudioServiceInterval = std::chrono::milliseconds(20);
// A stopped engine lets its converter's scratch pictures go after this long without a new
// picture: at 4K they weigh as much as two pictures, and come back in a few milliseconds.
constexpr auto kIdleConverterRelease = std::chrono::seconds(2);
// Decoder threads above full HD: each frame thread keeps a picture of its own in flight (12 MB at
// 4K), and four decode 4K at several times real time.
constexpr int kLargePictureDecoderThreads = 4;

bool isPlayingRate(double rate)
{
    return std::isfinite(rate) && rate != 0;
}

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

std::mutex& decodeHookMutex()
{
    static std::mutex mutex;
    return mutex;
}

PlaybackEngine::DecodeHook& installedDecodeHook()
{
    static PlaybackEngine::DecodeHook hook;
    return hook;
}

} // namespace

struct PlaybackEngine::Core {
    using Command = PlaybackRequests::Command;

    Core() : pictures(timeline, clock, still, reports), sound(clock, requests.volume, reports) {}

    // --- Any thread
    PlaybackRequests requests;
    PlaybackReports reports;
    PlaybackClock clock;
    PresentedStill still;

    std::thread thread;

    // --- Decode thread only
    AVAssetRef asset;
    bool loaded = false;
    bool failed = false;
    MovieTimeline timeline;
    PicturePresenter pictures;
    PlaybackSound sound;

    double rate = 0;
    bool playbackRan = false; // the clock was started, and the picture has not settled since
    std::uint64_t epoch = 0;
    std::uint64_t reportedEndEpoch = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::int64_t> intervals;
    std::int64_t lastObserverNs = 0;

    std::uint64_t generationAtBatch = 0;
    std::uint64_t requestsAtBatch = 0;

    // --- Helpers

    bool seekOvertaken() const { return requests.seekGeneration.load() != generationAtBatch; }
    bool newRequests() const
    {
        return requests.requestCounter.load() != requestsAtBatch || requests.stopRequested.load();
    }

    // Marks the thread busy with long work; false when the engine is being destroyed (the work
    // is then not begun).
    bool beginLongWork()
    {
        requests.busy.store(true);
        if (requests.stopRequested.load()) {
            requests.busy.store(false);
            return false;
        }
        return true;
    }
    void endLongWork() { requests.busy.store(false); }

    // --- Opening

    void fail(const NSError& error)
    {
        failed = true;
        requests.opened.store(false);
        reports.tell([&](Delegate& d) { d.engineDidFail(error); });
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
        timeline.origin = probe.origin;
        if (CMTIME_IS_NUMERIC(probe.duration)) {
            timeline.durationTime = probe.duration;
            timeline.durationNs = nanosecondsOf(probe.duration);
            clock.setEnd(probe.duration);
        }
        LoadedMovie movie;
        movie.duration = timeline.durationTime;
        NSError videoError;
        if (probe.videoStream >= 0) {
            const StreamFacts& facts = probe.streams[static_cast<std::size_t>(probe.videoStream)];
            if (facts.decodable)
                pictures.reader = VideoFrameReader::open(asset->filePath(), probe.videoStream,
                                                         {decoderThreadsFor(facts)}, &videoError);
            if (pictures.reader) {
                const AVStream* stream = pictures.reader->stream();
                timeline.timeBaseNum = stream->time_base.num;
                timeline.timeBaseDen = stream->time_base.den;
                AVRational frameRate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                    ? stream->avg_frame_rate
                    : stream->r_frame_rate;
                if (frameRate.num <= 0 || frameRate.den <= 0)
                    frameRate = AVRational{25, 1};
                timeline.frameTicks =
                    std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(frameRate), stream->time_base));
                const AVFrame* first = pictures.reader->exactFrame(timeline.ticksOfTime(kCMTimeZero), &videoError);
                CGImageRef picture = first ? pictures.convert(first) : nullptr;
                if (picture) {
                    pictures.present(picture, pictures.reader->presentationTicks(first), referenceTo(first));
                    if (!pictures.reader->cutShortBefore(timeline.ticksOfTime(kCMTimeZero)))
                        pictures.restOn(kCMTimeZero);
                    movie.hasVideo = true;
                    movie.presentationSize = CGSizeMake(facts.displayWidth, facts.height);
                } else {
                    pictures.reader.reset();
                    if (videoError.localizedDescription.empty())
                        videoError = AVErrorMake(AVErrorDecodeFailed, "The movie's first picture cannot be decoded.");
                }
            }
        }
        NSError audioError;
        if (probe.audioStream >= 0 && probe.streams[static_cast<std::size_t>(probe.audioStream)].decodable)
            sound.audioDecoder = AudioDecoder::open(asset->filePath(), probe.audioStream, timeline.origin, &audioError);
        movie.hasAudio = sound.audioDecoder != nullptr;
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
        requests.opened.store(true);
        clock.setPosition(kCMTimeZero);
        reports.tell([&](Delegate& d) { d.engineDidLoad(movie); });
    }

    // --- Playback

    void reportEnd(bool forward)
    {
        if (reportedEndEpoch == epoch)
            return;
        reportedEndEpoch = epoch;
        const std::uint64_t e = epoch;
        reports.tell([&](Delegate& d) { d.engineDidReachEnd(e, forward); });
    }

    // The picture a seek to `ticks` would show, unless it is already on screen. Answers whether
    // it presented one. The clock may pass an end of the movie in one step (a late wake, a jump
    // onto the sound): the end shows this picture. `restingAt`, when given, is the time of
    // `ticks`, where the clock stays.
    bool showPictureAt(std::int64_t ticks, const CMTime* restingAt = nullptr)
    {
        // Within a seek or a step the thread is marked busy already, until their end.
        const bool withinLongWork = requests.busy.load();
        if (!pictures.reader || (!withinLongWork && !beginLongWork()))
            return false;
        bool presented = false;
        NSError error;
        pictures.aboutToDecode();
        if (const AVFrame* frame = pictures.reader->exactFrame(ticks, &error)) {
            const std::int64_t shown = pictures.reader->presentationTicks(frame);
            if (!pictures.hasShown || shown != pictures.shownTicks) {
                if (CGImageRef picture = pictures.convert(frame)) {
                    pictures.present(picture, shown, referenceTo(frame));
                    presented = true;
                }
            }
            if (restingAt && pictures.hasShown && shown == pictures.shownTicks
                && !pictures.reader->cutShortBefore(ticks))
                pictures.restOn(*restingAt);
        }
        if (!withinLongWork)
            endLongWork();
        return presented;
    }

    void reachEnd()
    {
        playbackRan = false;
        sound.stopAudio();
        pictures.dropNext();
        if (CMTIME_IS_NUMERIC(timeline.durationTime)) {
            showPictureAt(timeline.ticksOfTime(timeline.durationTime), &timeline.durationTime);
            clock.setPosition(timeline.durationTime);
        } else {
            clock.stop(SteadyClock::now());
        }
        reportEnd(true);
    }

    void reachStart()
    {
        playbackRan = false;
        sound.stopAudio();
        pictures.dropNext();
        showPictureAt(timeline.ticksOfTime(kCMTimeZero), &kCMTimeZero);
        clock.setPosition(kCMTimeZero);
        reportEnd(false);
    }

    void stopPlayback()
    {
        clock.stop(SteadyClock::now());
        playbackRan = false;
        sound.stopAudio();
        pictures.boundStillByNext();
        pictures.dropNext();
    }

    // Stops playback and, when it ran, shows the frame of the time the clock stopped at: while
    // playing, the pictures may lag behind the clock (a heavy movie, a busy machine), and a
    // paused player shows, says and grabs one frame, that of its time. Pausing at the time of
    // the picture on screen instead would move the time back under the user, by as much as the
    // pictures lag.
    void stopAndSettle()
    {
        const bool ran = playbackRan;
        stopPlayback();
        if (!ran || !pictures.reader || seekOvertaken())
            return; // a seek asked meanwhile shows a picture of its own
        const CMTime stoppedAt = clock.timeAt(SteadyClock::now());
        if (!still.frameAt(stoppedAt))
            showPictureAt(timeline.ticksOfTime(stoppedAt), &stoppedAt);
    }

    // Starts or stops the clock as the requested rate says.
    void ensurePlayback()
    {
        if (!loaded || failed || !isPlayingRate(rate)) {
            // A pause stops the clock when it is asked for: the picture prepared ahead still
            // has to go (and says until when the one on screen is shown), and the picture has
            // to catch up with the clock.
            if (clock.isRunning() || sound.audioRunning || pictures.hasNext || playbackRan)
                stopAndSettle();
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
                    sound.startAudio(clock.nanosecondsAt(SteadyClock::now()), rate);
                else
                    sound.stopAudio();
                return;
            }
            stopPlayback(); // the direction changes: start again below
        }
        const std::int64_t positionNs = clock.nanosecondsAt(now);
        if (rate > 0 && positionNs >= timeline.durationNs) {
            reachEnd();
            return;
        }
        if (rate < 0 && positionNs <= 0) {
            reachStart();
            return;
        }
        {
            // Under the request lock: a pause asked for meanwhile stops the clock after this.
            std::lock_guard lock(requests.mutex);
            if (requests.rateChanged)
                return;
            clock.start(rate, now);
        }
        playbackRan = true;
        pictures.dropNext();
        pictures.retryNs = std::numeric_limits<std::int64_t>::min();
        pictures.videoExhausted = false;
        pictures.countDrops = false;
        lastObserverNs = positionNs;
        if (rate > 0)
            sound.startAudio(positionNs, rate);
    }

    void advanceForward()
    {
        sound.serviceAudio();
        if (clock.nanosecondsAt(SteadyClock::now()) >= timeline.durationNs) {
            reachEnd();
            return;
        }
        if (pictures.reader) {
            for (int presented = 0; presented < 4 && !newRequests();) {
                const std::int64_t nowNs = clock.nanosecondsAt(SteadyClock::now());
                if (pictures.hasNext) {
                    if (timeline.nanosecondsOfTicks(pictures.nextTicks) > nowNs)
                        break;
                    pictures.presentNext();
                    ++presented;
                    continue;
                }
                if (pictures.videoExhausted || nowNs < pictures.retryNs || !beginLongWork())
                    break;
                pictures.prepareNext(nowNs);
                endLongWork();
                if (!pictures.hasNext)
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
        if ((!pictures.hasShown || timeline.nanosecondsOfTicks(pictures.shownTicks) > nowNs)
            && showPictureAt(timeline.ticksOfNanoseconds(nowNs)))
            reports.count([](Statistics& s) { ++s.picturesPresented; });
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
        reports.tell([&](Delegate& d) { d.engineDidCrossObserverBoundary(time); });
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
            if (pictures.reader) {
                if (pictures.hasNext)
                    consider(clock.wallTimeAt(timeline.nanosecondsOfTicks(pictures.nextTicks)));
                else if (!pictures.videoExhausted)
                    consider(pictures.retryNs > nowNs ? clock.wallTimeAt(pictures.retryNs) : now);
            }
            if (timeline.durationNs < kFarNanoseconds)
                consider(clock.wallTimeAt(timeline.durationNs));
            if (sound.audioRunning)
                consider(now + kAudioServiceInterval);
        } else {
            if (pictures.reader && pictures.hasShown)
                consider(clock.wallTimeAt(timeline.nanosecondsOfTicks(pictures.shownTicks) - 1));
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
            reports.tell([&](Delegate& d) { d.engineDidFinishSeek(command.seekID, false, here); });
            return;
        }
        stopPlayback();
        CMTime target = command.time;
        if (CMTIME_IS_POSITIVE_INFINITY(target))
            target =
                CMTIME_IS_NUMERIC(timeline.durationTime) ? timeline.durationTime : clock.timeAt(SteadyClock::now());
        else if (!CMTIME_IS_NUMERIC(target))
            target = kCMTimeZero;
        target = timeline.clampToMovie(target);
        CMTime landed = target;
        if (pictures.reader) {
            pictures.aboutToDecode();
            const std::int64_t ticks = timeline.ticksOfTime(target);
            NSError error;
            const AVFrame* frame = nullptr;
            const bool exact = isZeroTolerance(command.toleranceBefore) && isZeroTolerance(command.toleranceAfter);
            if (!exact) {
                const auto low = CMTIME_IS_NUMERIC(command.toleranceBefore)
                    ? timeline.ticksOfTime(CMTimeSubtract(target, CMTimeAbsoluteValue(command.toleranceBefore)))
                    : std::numeric_limits<std::int64_t>::min() / 4;
                const auto high = CMTIME_IS_NUMERIC(command.toleranceAfter)
                    ? timeline.ticksOfTime(CMTimeAdd(target, CMTimeAbsoluteValue(command.toleranceAfter)))
                    : std::numeric_limits<std::int64_t>::max() / 4;
                frame = pictures.reader->cheapFrameNear(ticks, low, high, &error);
            }
            const bool cheap = frame != nullptr;
            if (!frame) {
                // Seeks come in runs (a slider dragged, a time typed): the picture first, the
                // decoder's position for stepping and playing on from it afterwards, when idle.
                frame = pictures.reader->exactFrameAlone(ticks, &error);
                if (pictures.reader->needsReposition())
                    reports.count([](Statistics& s) { ++s.seeksAnsweredAlone; });
            }
            if (seekOvertaken()) {
                reports.count([](Statistics& s) { ++s.seeksAbandoned; });
                return;
            }
            if (frame) {
                const std::int64_t pts = pictures.reader->presentationTicks(frame);
                if (!pictures.hasShown || pts != pictures.shownTicks) {
                    if (CGImageRef picture = pictures.convert(frame))
                        pictures.present(picture, pts, referenceTo(frame));
                }
                if (cheap)
                    landed = timeline.clampToMovie(timeline.timeOfTicks(pts));
                // The frame at `landed` is the one found: the exact frame at the target, or the
                // cheap one at its own time (unless the movie's span moved it).
                const bool frameOfLanding = cheap ? CMTimeCompare(landed, timeline.timeOfTicks(pts)) == 0
                                                  : !pictures.reader->cutShortBefore(ticks);
                if (frameOfLanding && pictures.hasShown && pts == pictures.shownTicks)
                    pictures.restOn(landed);
            }
        }
        clock.setPosition(landed);
        pictures.retryNs = std::numeric_limits<std::int64_t>::min();
        pictures.videoExhausted = false;
        lastObserverNs = nanosecondsOf(landed);
        reports.count([](Statistics& s) { ++s.seeksCarriedOut; });
        reports.tell([&](Delegate& d) { d.engineDidFinishSeek(command.seekID, true, landed); });
    }

    // The time of the frame `count` frames before the one at `from`, found by decoding forward
    // from a little before it (pictures cannot be decoded backward); the first frame when there
    // are not that many.
    std::int64_t frameBefore(std::int64_t from, std::int64_t count)
    {
        std::int64_t span = saturatedTicks(CMTimeMath::Int128(count + 1) * timeline.frameTicks);
        for (int attempt = 0; attempt < 24; ++attempt) {
            NSError error;
            const AVFrame* frame = pictures.reader->exactFrame(saturatedTicks(CMTimeMath::Int128(from) - span), &error);
            if (!frame)
                return from;
            std::vector<std::int64_t> times;
            std::int64_t at = pictures.reader->presentationTicks(frame);
            const bool fromTheFirst = at > from - span; // the start of the movie was reached
            while (at < from) {
                times.push_back(at);
                const AVFrame* next = pictures.reader->frameAfter(at, &error);
                if (!next)
                    break;
                at = pictures.reader->presentationTicks(next);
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
        if (!loaded || failed || !pictures.reader || !pictures.hasShown || command.count == 0)
            return;
        stopAndSettle();
        pictures.aboutToDecode();
        const std::int64_t from = pictures.shownTicks;
        NSError error;
        const AVFrame* frame = nullptr;
        if (command.count == -1) {
            frame = pictures.reader->exactFrame(from - 1, &error);
        } else if (command.count < 0 && command.count >= -kStepsFrameByFrame) {
            frame = pictures.reader->exactFrame(frameBefore(from, -command.count), &error);
        } else if (command.count > 0 && command.count <= kStepsFrameByFrame) {
            // Frame by frame: the real frames, whatever the gaps between them; after the last
            // one there is nothing more, and the step stays there.
            std::int64_t at = from;
            for (std::int64_t i = 0; i < command.count && !seekOvertaken(); ++i) {
                const AVFrame* next = pictures.reader->frameAfter(at, &error);
                if (!next)
                    break;
                at = pictures.reader->presentationTicks(next);
            }
            frame = pictures.reader->exactFrame(at, &error); // the frame reached, at hand: no decoding
        } else {
            // Far: aimed at by the nominal frame duration.
            const std::int64_t target =
                saturatedTicks(CMTimeMath::Int128(from) + CMTimeMath::Int128(command.count) * timeline.frameTicks
                               + timeline.frameTicks / 2);
            frame = pictures.reader->exactFrame(command.count < 0 ? std::min(target, from - 1) : target, &error);
            if (frame && command.count > 0 && pictures.reader->presentationTicks(frame) <= from) {
                if (const AVFrame* next = pictures.reader->frameAfter(from, &error))
                    frame = next;
            }
        }
        if (seekOvertaken())
            return;
        CMTime landed = clock.timeAt(SteadyClock::now());
        if (frame) {
            const std::int64_t pts = pictures.reader->presentationTicks(frame);
            if (pts != pictures.shownTicks) {
                if (CGImageRef picture = pictures.convert(frame))
                    pictures.present(picture, pts, referenceTo(frame));
            }
            landed = timeline.clampToMovie(timeline.timeOfTicks(pts));
            if (pts == pictures.shownTicks && CMTimeCompare(landed, timeline.timeOfTicks(pts)) == 0)
                pictures.restOn(landed);
        }
        clock.setPosition(landed);
        pictures.retryNs = std::numeric_limits<std::int64_t>::min();
        pictures.videoExhausted = false;
        lastObserverNs = nanosecondsOf(landed);
        reports.count([&](Statistics& s) {
            s.stepsCarriedOut += command.stepRequests;
            s.stepsTakenTogether += command.stepRequests - 1;
        });
        reports.tell([&](Delegate& d) { d.engineDidFinishStep(landed); });
    }

    // Steps asked while the thread was busy go together when they go the same way, as far as
    // steps go frame by frame: one decoding finds where ten steps back end, where one step at a
    // time would decode from the keyframe ten times (a movie with few keyframes, stepped back
    // with a key held down, would fall further and further behind).
    static void joinSteps(std::deque<Command>& batch)
    {
        std::deque<Command> joined;
        for (const Command& command : batch) {
            if (command.kind == Command::Kind::Step && !joined.empty()) {
                Command& last = joined.back();
                const bool sameWay = (last.count > 0) == (command.count > 0);
                const auto frameByFrame = [](std::int64_t count) {
                    return count >= -kStepsFrameByFrame && count <= kStepsFrameByFrame;
                };
                if (last.kind == Command::Kind::Step && sameWay && frameByFrame(last.count)
                    && frameByFrame(command.count) && frameByFrame(last.count + command.count)) {
                    last.count += command.count;
                    last.stepNumber = command.stepNumber;
                    last.stepRequests += command.stepRequests;
                    last.epoch = std::max(last.epoch, command.epoch);
                    continue;
                }
            }
            joined.push_back(command);
        }
        batch.swap(joined);
    }

    // Those who wait for the steps up to `stepNumber` may read the clock now.
    void settleSteps(std::uint64_t stepNumber)
    {
        {
            std::lock_guard lock(requests.mutex);
            requests.settleStepsThrough(stepNumber);
        }
        requests.stepsSettled.notify_all();
    }

    // A seek answered alone left the decoder drained: decode back to its picture while nothing
    // else is asked, so that a step or playing on from it needs no seek. Any request stops it.
    void repositionWhileIdle()
    {
        if (!pictures.reader || !pictures.reader->needsReposition() || newRequests() || !beginLongWork())
            return;
        if (pictures.reader->reposition([this] { return newRequests(); }) || !pictures.reader->needsReposition())
            reports.count([](Statistics& s) { ++s.repositionsCarriedOut; });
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
            const bool mayRelease = pictures.converter && !clock.isRunning();
            if (mayRelease)
                deadline = std::min(deadline, pictures.lastConversionAt + kIdleConverterRelease);
            std::deque<Command> batch;
            bool haveRate = false;
            double newRate = 0;
            std::uint64_t newRateEpoch = 0;
            {
                std::unique_lock lock(requests.mutex);
                const auto asked = [this] {
                    return requests.stopRequested.load() || !requests.commands.empty() || requests.rateChanged
                        || requests.intervalsChanged;
                };
                if (deadline == SteadyTime::max())
                    requests.wake.wait(lock, asked);
                else
                    requests.wake.wait_until(lock, deadline, asked);
                if (requests.stopRequested.load())
                    break;
                if (mayRelease && !clock.isRunning()
                    && SteadyClock::now() >= pictures.lastConversionAt + kIdleConverterRelease) {
                    pictures.converter.reset();
                    // Playback's pictures were allocated and freed on several threads: their
                    // arenas keep the memory until it is trimmed.
                    malloc_trim(0);
                }
                batch.swap(requests.commands);
                if (requests.rateChanged) {
                    haveRate = true;
                    newRate = requests.requestedRate;
                    newRateEpoch = requests.rateEpoch;
                    requests.rateChanged = false;
                }
                if (requests.intervalsChanged) {
                    intervals = requests.requestedIntervals;
                    requests.intervalsChanged = false;
                }
                generationAtBatch = requests.seekGeneration.load();
                requestsAtBatch = requests.requestCounter.load();
            }
            joinSteps(batch);
            for (std::size_t i = 0; i < batch.size() && !seekOvertaken(); ++i) {
                const Command& command = batch[i];
                if (!beginLongWork())
                    break;
                if (command.kind == Command::Kind::Seek) {
                    const bool laterSeek = std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1, batch.end(),
                                                       [](const Command& c) { return c.kind == Command::Kind::Seek; });
                    if (laterSeek)
                        reports.count([](Statistics& s) { ++s.seeksAbandoned; });
                    else
                        seek(command);
                } else {
                    step(command);
                    settleSteps(command.stepNumber);
                }
                endLongWork();
            }
            // Steps overtaken by a seek are dropped.
            std::uint64_t lastStep = 0;
            for (const Command& command : batch)
                lastStep = std::max(lastStep, command.stepNumber);
            if (lastStep != 0)
                settleSteps(lastStep);
            if (requests.stopRequested.load())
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
        sound.stopAudio();
        sound.output.reset();
    }
};

PlaybackEngine::PlaybackEngine(AVAssetRef asset, Delegate* delegate) : m_core(std::make_shared<Core>())
{
    m_core->asset = std::move(asset);
    m_core->reports.delegate = delegate;
    {
        std::lock_guard lock(decodeHookMutex());
        m_core->pictures.decodeHook = installedDecodeHook();
    }
    // A thread of its own rather than the dispatch pool: it lives as long as the player and
    // spends its life waiting for the next picture's time, which would hold a pool thread that
    // the pool counts as busy.
    m_core->thread = std::thread([core = m_core.get()] { core->run(); });
}

PlaybackEngine::~PlaybackEngine()
{
    {
        std::lock_guard lock(m_core->requests.mutex);
        m_core->requests.stopRequested.store(true);
    }
    m_core->requests.wake.notify_all();
    m_core->requests.stepsSettled.notify_all();
    {
        std::lock_guard lock(m_core->reports.delegateMutex);
        m_core->reports.delegate = nullptr;
    }
    if (!m_core->requests.busy.load()) {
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
        std::lock_guard lock(m_core->requests.mutex);
        // The seeks and steps not begun yet are overtaken by this one.
        for (const PlaybackRequests::Command& dropped : m_core->requests.commands)
            m_core->requests.settleStepsThrough(dropped.stepNumber);
        m_core->requests.commands.clear();
        PlaybackRequests::Command command;
        command.kind = PlaybackRequests::Command::Kind::Seek;
        command.seekID = seekID;
        command.time = time;
        command.toleranceBefore = toleranceBefore;
        command.toleranceAfter = toleranceAfter;
        command.epoch = epoch;
        m_core->requests.commands.push_back(command);
        ++m_core->requests.seekGeneration;
        ++m_core->requests.requestCounter;
    }
    m_core->requests.wake.notify_all();
    m_core->requests.stepsSettled.notify_all();
}

std::uint64_t PlaybackEngine::step(std::int64_t count, std::uint64_t epoch)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lock(m_core->requests.mutex);
        PlaybackRequests::Command command;
        command.kind = PlaybackRequests::Command::Kind::Step;
        command.count = count;
        command.stepNumber = number = ++m_core->requests.stepsAsked;
        command.epoch = epoch;
        m_core->requests.commands.push_back(command);
        ++m_core->requests.requestCounter;
    }
    m_core->requests.wake.notify_all();
    return number;
}

void PlaybackEngine::setRate(double rate, std::uint64_t epoch)
{
    {
        std::lock_guard lock(m_core->requests.mutex);
        m_core->requests.requestedRate = rate;
        m_core->requests.rateEpoch = epoch;
        m_core->requests.rateChanged = true;
        ++m_core->requests.requestCounter;
        // A pause holds the time at once, not when the decode thread gets to it.
        if (!isPlayingRate(rate))
            m_core->clock.stop(SteadyClock::now());
    }
    m_core->requests.wake.notify_all();
}

void PlaybackEngine::setVolume(float volume)
{
    m_core->requests.volume.store(std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f));
}

void PlaybackEngine::setObserverIntervals(std::vector<std::int64_t> intervals)
{
    std::erase_if(intervals, [](std::int64_t i) { return i <= 0; });
    {
        std::lock_guard lock(m_core->requests.mutex);
        m_core->requests.requestedIntervals = std::move(intervals);
        m_core->requests.intervalsChanged = true;
        ++m_core->requests.requestCounter;
    }
    m_core->requests.wake.notify_all();
}

CMTime PlaybackEngine::currentTime() const
{
    return m_core->clock.timeAt(SteadyClock::now());
}

std::optional<CMTime> PlaybackEngine::timeAfterStep(std::uint64_t stepNumber) const
{
    PlaybackRequests& requests = m_core->requests;
    std::unique_lock lock(requests.mutex);
    requests.stepsSettled.wait(lock, [&] {
        return requests.stepsDone >= stepNumber || !requests.opened.load() || requests.stopRequested.load();
    });
    if (requests.stepsDone < stepNumber || !requests.opened.load())
        return std::nullopt;
    lock.unlock();
    return currentTime();
}

std::shared_ptr<const StillFrame> PlaybackEngine::stillFrameAt(const CMTime& time) const
{
    return m_core->still.frameAt(time);
}

void PlaybackEngine::setDecodeHookForTesting(DecodeHook hook)
{
    std::lock_guard lock(decodeHookMutex());
    installedDecodeHook() = std::move(hook);
}

PlaybackEngine::Statistics PlaybackEngine::statistics() const
{
    std::lock_guard lock(m_core->reports.statisticsMutex);
    return m_core->reports.stats;
}

} // namespace PlayerEngine
