#include "Platform/AVFoundation/AVAssetImageGenerator.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FrameConverter.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/VideoFrameReader.h"
#include "Platform/Dispatch/DispatchGroup.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSProcessInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace MediaEngine;

namespace {

struct Settings {
    bool appliesTransform = false;
    CGSize maximumSize = CGSizeZero;
    CMTime toleranceBefore = kCMTimePositiveInfinity;
    CMTime toleranceAfter = kCMTimePositiveInfinity;
};

// The quarter turn (and mirror) of a preferred transform; none for anything else.
PictureTurn turnOf(const CGAffineTransform& t)
{
    const auto near = [](double v, double target) { return std::fabs(v - target) < 1e-3; };
    for (int turns = 0; turns < 4; ++turns) {
        for (bool mirrored : {false, true}) {
            // Clockwise quarter turns on screen (y down): (x, y) → (-y, x) each.
            double a = 1, b = 0, c = 0, d = 1;
            for (int i = 0; i < turns; ++i) {
                const double na = -b, nb = a, nc = -d, nd = c;
                a = na, b = nb, c = nc, d = nd;
            }
            if (mirrored)
                a = -a, c = -c;
            const double scale = std::hypot(t.a, t.b);
            if (scale > 0 && near(t.a / scale, a) && near(t.b / scale, b) && near(t.c / scale, c)
                && near(t.d / scale, d))
                return PictureTurn{turns, mirrored};
        }
    }
    return PictureTurn{};
}

struct VideoSource {
    int streamIndex = -1;
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int timeBaseNum = 1;
    int timeBaseDen = 1;
    CMTime origin = kCMTimeZero;
    PictureTurn turn;
    // A bare stream's asset, whose index of pictures its readers share; none for a container.
    AVAssetRef indexedAsset;
};

// One decoder and its converter, answering pictures at times.
class Grabber {
public:
    // `threads`: the decoder's (0: as many as it likes); `cores`: the share of the cores this
    // grabber's pictures are converted on; `readsAhead`: whether exact requests at increasing
    // times decode the next frame while their picture is converted (see readAheadWhileConverting).
    Grabber(std::string path, VideoSource source, int threads, int cores, bool readsAhead = false)
        : m_path(std::move(path)), m_source(source), m_threads(threads), m_readsAhead(readsAhead)
    {
        m_converter.setThreadCount(std::max(1, cores));
    }

    // `next`, when valid, is the time of the next request, no earlier than this one.
    CGImageRef imageAt(const CMTime& requested, const Settings& settings, CMTime* actual, NSError* error,
                       const CMTime& next = kCMTimeInvalid)
    {
        if (!CMTIME_IS_VALID(requested) || CMTIME_IS_INDEFINITE(requested)) {
            if (error)
                *error = AVErrorMake(AVErrorNoImageAtTime, "There is no picture at an invalid time.");
            return nullptr;
        }
        if (!m_reader) {
            NSError openError;
            VideoFrameReader::Options options{m_threads, nullptr};
            // Decoded once for the asset, on the first reader's thread; the others wait for it.
            if (m_source.indexedAsset)
                options.pictures = m_source.indexedAsset->pictureIndex();
            m_reader = VideoFrameReader::open(m_path, m_source.streamIndex, options, &openError);
            if (!m_reader) {
                if (error)
                    *error = openError;
                return nullptr;
            }
        }
        const auto ticksAt = [this](const CMTime& t) {
            return ticksFromTime(CMTimeAdd(t, m_source.origin), m_source.timeBaseNum, m_source.timeBaseDen);
        };
        const std::int64_t target = ticksAt(requested);
        const AVFrame* frame = nullptr;
        const bool exact = CMTimeCompare(settings.toleranceBefore, kCMTimeZero) <= 0
            && CMTimeCompare(settings.toleranceAfter, kCMTimeZero) <= 0;
        if (!exact) {
            const std::int64_t low = CMTIME_IS_NUMERIC(settings.toleranceBefore)
                ? ticksAt(CMTimeSubtract(requested, CMTimeAbsoluteValue(settings.toleranceBefore)))
                : std::numeric_limits<std::int64_t>::min() / 4;
            const std::int64_t high = CMTIME_IS_NUMERIC(settings.toleranceAfter)
                ? ticksAt(CMTimeAdd(requested, CMTimeAbsoluteValue(settings.toleranceAfter)))
                : std::numeric_limits<std::int64_t>::max() / 4;
            frame = m_reader->cheapFrameNear(target, low, high, error);
            if (!frame && error && !error->localizedDescription.empty())
                return nullptr;
        }
        m_reader->setExactPictures(exact);
        const bool increasing = CMTIME_IS_NUMERIC(m_lastRequested) && CMTimeCompare(requested, m_lastRequested) > 0;
        m_lastRequested = exact ? requested : kCMTimeInvalid;
        if (!frame && exact && m_heldEnd != INT64_MIN && target >= m_heldTicks && target < m_heldEnd) {
            // The reader has decoded on past the frame shown then, which is kept.
            frame = m_held.get();
        } else {
            releaseHeld();
        }
        if (!frame) {
            frame = m_reader->exactFrame(target, error, CMTIME_IS_NUMERIC(next) ? ticksAt(next) : INT64_MIN);
            // An exact request past what a cut-short file still holds has no picture: the last
            // one that could be read is an older one.
            if (frame && exact && m_reader->cutShortBefore(target)) {
                if (error)
                    *error =
                        AVErrorMake(AVErrorNoImageAtTime, "The movie's file ends before that time: it was cut short.");
                return nullptr;
            }
        }
        if (!frame)
            return nullptr;

        // Size: the picture as shown (clean aperture, pixel aspect), turned if asked, fitted into
        // the maximum size.
        const PictureTurn turn = settings.appliesTransform ? m_source.turn : PictureTurn{};
        const PictureSize shown = FrameConverter::displaySize(frame);
        double shownWidth = turn.swapsSides() ? shown.height : shown.width;
        double shownHeight = turn.swapsSides() ? shown.width : shown.height;
        double scale = 1;
        if (settings.maximumSize.width > 0)
            scale = std::min(scale, settings.maximumSize.width / shownWidth);
        if (settings.maximumSize.height > 0)
            scale = std::min(scale, settings.maximumSize.height / shownHeight);
        const int width = std::max(1, static_cast<int>(std::lround(shownWidth * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(shownHeight * scale)));
        // The frame's time, taken now: a frame kept while the reader read ahead may be let go.
        const std::int64_t answerTicks = m_reader->presentationTicks(frame);
        const auto convert = [&] {
            return turn.swapsSides() ? m_converter.convert(frame, height, width, turn)
                                     : m_converter.convert(frame, width, height, turn);
        };
        CGImageRef image;
        if (m_readsAhead && exact && increasing && frame != m_held.get())
            image = readAheadWhileConverting(frame, convert);
        else
            image = convert();
        if (!image) {
            if (error)
                *error = AVErrorMake(AVErrorDecodeFailed, "The picture cannot be converted.");
            return nullptr;
        }
        if (actual)
            *actual =
                CMTimeSubtract(timeFromTicks(answerTicks, m_source.timeBaseNum, m_source.timeBaseDen), m_source.origin);
        return image;
    }

    AVAssetImageGenerator::Statistics statistics() const
    {
        if (!m_reader)
            return {};
        return {m_reader->statistics().seeks, m_reader->statistics().framesDecoded,
                m_reader->statistics().framesSkipped};
    }

private:
    // Decoding and converting a picture take about as long as each other, each on part of the
    // cores: for pictures asked in order, the reader decodes the frame after this one while this
    // one is converted, and the next request finds it decoded. This one's frame is kept
    // meanwhile (a reference: the reader goes on to the next), and answers requests for times
    // it is still shown at. The next frame is the reader's own answer for the time after this
    // one, so that whatever comes next, every request is answered the frame the reader answers.
    template <typename Convert>
    CGImageRef readAheadWhileConverting(const AVFrame*& frame, const Convert& convert)
    {
        if (!m_held)
            m_held = makeFrame();
        if (!m_held || av_frame_ref(m_held.get(), frame) < 0)
            return convert();
        // The reader keeps a frame's time where a reference does not take it along.
        m_heldTicks = m_reader->presentationTicks(frame);
        m_held->best_effort_timestamp = m_heldTicks;
        frame = m_held.get();
        // The reading ahead runs on the global queue, unless it has not started by the time the
        // picture is converted: then here (no wait on a queue whose threads may all be busy).
        struct Work {
            std::function<void()> body;
            std::atomic<bool> claimed{false};
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
            bool claim() { return !claimed.exchange(true); }
        };
        auto work = std::make_shared<Work>();
        work->body = [this] {
            NSError ignored;
            const AVFrame* after = m_reader->frameAfter(m_heldTicks, &ignored);
            m_heldEnd = after ? m_reader->presentationTicks(after) : INT64_MIN;
            // A picture between them that cannot be decoded ends the held one's interval.
            if (m_heldEnd != INT64_MIN)
                m_heldEnd = std::min(m_heldEnd, m_reader->firstMissingAfter(m_heldTicks));
        };
        dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), [work] {
            if (!work->claim())
                return;
            work->body();
            std::lock_guard lock(work->mutex);
            work->done = true;
            work->finished.notify_all();
        });
        CGImageRef image = convert();
        if (work->claim()) {
            work->body();
        } else {
            std::unique_lock lock(work->mutex);
            work->finished.wait(lock, [&] { return work->done; });
        }
        work->body = nullptr;
        // Kept only while it stands for times the reader has gone past.
        if (m_heldEnd == INT64_MIN || m_heldEnd <= m_heldTicks)
            releaseHeld();
        return image;
    }

    void releaseHeld()
    {
        if (m_held)
            av_frame_unref(m_held.get());
        m_heldEnd = INT64_MIN;
    }

    std::string m_path;
    VideoSource m_source;
    int m_threads;
    bool m_readsAhead = false;
    std::unique_ptr<VideoFrameReader> m_reader;
    FrameConverter m_converter;
    CMTime m_lastRequested = kCMTimeInvalid; // the last exact request's time
    FramePtr m_held; // the frame answered last, while the reader is past it
    std::int64_t m_heldTicks = 0;
    std::int64_t m_heldEnd = INT64_MIN; // the next frame's time: the held frame is shown until then
};

int coreCount()
{
    return static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount());
}

// Bytes of one decoded 4:2:0 picture (two bytes a sample beyond 8 bits).
double pictureBytes(const VideoSource& source)
{
    return 1.5 * source.width * source.height * (source.bitsPerSample > 8 ? 2 : 1);
}

// Decoder threads for one generator. Frame threads each hold pictures in flight: beyond full
// HD they are few, so that a generator on a 4K movie keeps a handful of pictures, not dozens.
int decoderThreads(const VideoSource& source, int available)
{
    if (source.width * source.height > 1920 * 1088 * 2)
        return std::min(available, 2);
    return available >= coreCount() ? 0 : available; // 0: as many as the decoder likes
}

// Decoders a batch runs at once: no more than keep the cores busy (one per core; beyond full HD,
// where each decoder runs two threads, one per two cores, and one more for an odd core, which
// decodes on its own), as long as their pictures stay within about 1.5 GB (a decoder holds a dozen
// pictures at most). More would only hold more pictures.
int batchDecoders(const VideoSource& source, int maximum)
{
    const int byMemory = std::max(1, static_cast<int>(1.5e9 / (12 * std::max(1.0, pictureBytes(source)))));
    const int threadsEach = std::max(1, decoderThreads(source, coreCount()));
    const int byCores = std::max(1, (coreCount() + threadsEach - 1) / threadsEach);
    return std::max(1, std::min({maximum, byMemory, byCores}));
}

// Shares sorted times between at most `decoders` decoders, in runs of neighbouring times. Times
// after the same keyframe stay together, since every decoder of them would decode from that
// keyframe; the runs balance the frames each decoder goes through.
std::vector<std::pair<std::size_t, std::size_t>> planRuns(const std::string& path, const VideoSource& source,
                                                          const std::vector<CMTime>& times, int decoders)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    if (times.empty())
        return {{0, 0}};
    // Groups of times after one keyframe: [first, last], and the span decoded for them.
    struct Group {
        std::size_t first, last;
        double cost;
    };
    std::vector<Group> groups;
    NSError ignored;
    const auto planner = VideoFrameReader::open(path, source.streamIndex, {1}, &ignored);
    std::int64_t previousKeyframe = INT64_MIN;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::int64_t ticks =
            ticksFromTime(CMTimeAdd(times[i], source.origin), source.timeBaseNum, source.timeBaseDen);
        const std::int64_t keyframe = planner ? planner->keyframeAtOrBefore(ticks) : INT64_MIN;
        const double cost = keyframe == INT64_MIN ? 1.0 : static_cast<double>(ticks - keyframe) + 1;
        if (!groups.empty() && keyframe == previousKeyframe && keyframe != INT64_MIN) {
            groups.back().last = i;
            groups.back().cost = std::max(groups.back().cost, cost);
        } else {
            groups.push_back({i, i, cost});
        }
        previousKeyframe = keyframe;
    }
    if (static_cast<int>(groups.size()) <= decoders) {
        for (const Group& g : groups)
            runs.emplace_back(g.first, g.last + 1);
        return runs;
    }
    double total = 0;
    for (const Group& g : groups)
        total += g.cost;
    const double share = total / decoders;
    double load = 0;
    std::size_t begin = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        load += groups[g].cost;
        const std::size_t groupsLeft = groups.size() - g - 1;
        const std::size_t runsLeft = static_cast<std::size_t>(decoders) - runs.size() - 1;
        if ((load >= share && runsLeft > 0) || groupsLeft == runsLeft) {
            if (groupsLeft == 0 || runsLeft > 0) {
                runs.emplace_back(begin, groups[g].last + 1);
                begin = groups[g].last + 1;
                load = 0;
            }
        }
    }
    if (begin < times.size())
        runs.emplace_back(begin, times.size());
    return runs;
}

std::uint64_t nextBatchOwner()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// The generator whose batch block the calling thread is running, if any (0: none).
thread_local std::uint64_t t_runningBatchOf = 0;

} // namespace

struct AVAssetImageGenerator::Impl {
    AVAssetRef asset;
    std::mutex mutex; // one request at a time, and the settings
    Settings settings;
    std::unique_ptr<Grabber> grabber;
    int maximumConcurrentDecoders = coreCount();

    // The batches' decoders run as blocks on the global queue, counted by this group; they
    // share only `cancelGeneration` with the generator, never the generator itself.
    dispatch_group_t batches = dispatch_group_create();
    // Tells this generator's blocks from others' (an address could be used again).
    const std::uint64_t batchOwner = nextBatchOwner();
    std::shared_ptr<std::atomic<int>> cancelGeneration = std::make_shared<std::atomic<int>>(0);

    // The video to grab from, or an error that says why there is none.
    bool source(VideoSource* out, NSError* error) const
    {
        const ProbeResult& probe = asset->probe();
        if (!probe.opened) {
            if (error)
                *error = probe.error;
            return false;
        }
        if (probe.videoStream < 0) {
            if (error)
                *error = AVErrorMake(AVErrorOperationNotSupportedForAsset,
                                     "The file \"" + asset->filePath() + "\" has no pictures.");
            return false;
        }
        const StreamFacts& video = probe.streams[static_cast<std::size_t>(probe.videoStream)];
        if (!video.decodable) {
            if (error)
                *error = AVErrorMake(AVErrorDecoderNotFound,
                                     "The pictures of \"" + asset->filePath()
                                         + "\" are in a format that cannot be decoded.");
            return false;
        }
        out->streamIndex = video.index;
        out->width = video.width;
        out->bitsPerSample = video.bitsPerSample;
        out->height = video.height;
        out->timeBaseNum = video.timeBaseNum;
        out->timeBaseDen = video.timeBaseDen;
        out->origin = probe.origin;
        for (const AVAssetTrack& track : asset->tracks())
            if (track.trackID() == video.trackID && track.mediaType() == AVMediaTypeVideo)
                out->turn = turnOf(track.preferredTransform());
        if (probe.elementaryStream)
            out->indexedAsset = asset;
        return true;
    }
};

AVAssetImageGenerator::AVAssetImageGenerator(AVAssetRef asset) : d(std::make_unique<Impl>())
{
    d->asset = std::move(asset);
}

std::shared_ptr<AVAssetImageGenerator> AVAssetImageGenerator::assetImageGeneratorWithAsset(AVAssetRef asset)
{
    return std::make_shared<AVAssetImageGenerator>(std::move(asset));
}

AVAssetImageGenerator::~AVAssetImageGenerator()
{
    // The answers still due come Cancelled, before the generator is gone. A handler that lets
    // the generator go runs inside one of those blocks: it cannot wait for itself, and the
    // blocks need nothing of the generator.
    cancelAllCGImageGeneration();
    if (t_runningBatchOf != d->batchOwner)
        dispatch_group_wait(d->batches, DISPATCH_TIME_FOREVER);
}

const AVAssetRef& AVAssetImageGenerator::asset() const
{
    return d->asset;
}

bool AVAssetImageGenerator::appliesPreferredTrackTransform() const
{
    std::lock_guard lock(d->mutex);
    return d->settings.appliesTransform;
}

void AVAssetImageGenerator::setAppliesPreferredTrackTransform(bool applies)
{
    std::lock_guard lock(d->mutex);
    d->settings.appliesTransform = applies;
}

CGSize AVAssetImageGenerator::maximumSize() const
{
    std::lock_guard lock(d->mutex);
    return d->settings.maximumSize;
}

void AVAssetImageGenerator::setMaximumSize(CGSize size)
{
    std::lock_guard lock(d->mutex);
    // Negative or non-numeric sides mean no limit on that side.
    if (!(size.width > 0))
        size.width = 0;
    if (!(size.height > 0))
        size.height = 0;
    d->settings.maximumSize = size;
}

CMTime AVAssetImageGenerator::requestedTimeToleranceBefore() const
{
    std::lock_guard lock(d->mutex);
    return d->settings.toleranceBefore;
}

void AVAssetImageGenerator::setRequestedTimeToleranceBefore(const CMTime& tolerance)
{
    std::lock_guard lock(d->mutex);
    d->settings.toleranceBefore = CMTIME_IS_VALID(tolerance) ? tolerance : kCMTimePositiveInfinity;
}

CMTime AVAssetImageGenerator::requestedTimeToleranceAfter() const
{
    std::lock_guard lock(d->mutex);
    return d->settings.toleranceAfter;
}

void AVAssetImageGenerator::setRequestedTimeToleranceAfter(const CMTime& tolerance)
{
    std::lock_guard lock(d->mutex);
    d->settings.toleranceAfter = CMTIME_IS_VALID(tolerance) ? tolerance : kCMTimePositiveInfinity;
}

void AVAssetImageGenerator::setMaximumConcurrentDecoders(int count)
{
    std::lock_guard lock(d->mutex);
    d->maximumConcurrentDecoders = std::max(1, count);
}

CGImageRef AVAssetImageGenerator::copyCGImageAtTime(const CMTime& requestedTime, CMTime* actualTime, NSError* outError)
{
    std::lock_guard lock(d->mutex);
    NSError error;
    if (!d->grabber) {
        VideoSource source;
        if (!d->source(&source, &error)) {
            if (outError)
                *outError = error;
            return nullptr;
        }
        d->grabber = std::make_unique<Grabber>(d->asset->filePath(), source, decoderThreads(source, coreCount()),
                                               coreCount(), true);
    }
    CGImageRef image = d->grabber->imageAt(requestedTime, d->settings, actualTime, &error);
    if (!image && outError) {
        if (error.localizedDescription.empty())
            error = AVErrorMake(AVErrorNoImageAtTime, "There is no picture at the time asked for.");
        *outError = error;
    }
    return image;
}

AVAssetImageGenerator::Statistics AVAssetImageGenerator::statistics() const
{
    std::lock_guard lock(d->mutex);
    return d->grabber ? d->grabber->statistics() : Statistics{};
}

void AVAssetImageGenerator::cancelAllCGImageGeneration()
{
    d->cancelGeneration->fetch_add(1);
}

void AVAssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<CMTime> requestedTimes,
                                                                   CompletionHandler handler)
{
    Settings settings;
    int maximumDecoders = 1;
    {
        std::lock_guard lock(d->mutex);
        settings = d->settings;
        maximumDecoders = d->maximumConcurrentDecoders;
    }
    const std::shared_ptr<std::atomic<int>> cancelGeneration = d->cancelGeneration;
    const int generation = cancelGeneration->load();
    auto handlerMutex = std::make_shared<std::mutex>();
    auto report = [handler, handlerMutex](const CMTime& requested, const CGImageRef& image, const CMTime& actual,
                                          AVAssetImageGeneratorResult result, const NSError* error) {
        std::lock_guard lock(*handlerMutex);
        if (handler)
            handler(requested, image, actual, result, error);
    };

    NSError sourceError;
    VideoSource source;
    const bool hasSource = d->source(&source, &sourceError);

    // Sorted by time; contiguous runs go to separate decoders.
    std::vector<CMTime> sorted = std::move(requestedTimes);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CMTime& a, const CMTime& b) { return CMTimeCompare(a, b) < 0; });
    auto times = std::make_shared<const std::vector<CMTime>>(std::move(sorted));
    const std::string path = d->asset->filePath();
    const std::uint64_t batchOwner = d->batchOwner;
    const std::vector<std::pair<std::size_t, std::size_t>> runs = hasSource
        ? planRuns(path, source, *times, batchDecoders(source, maximumDecoders))
        : std::vector<std::pair<std::size_t, std::size_t>>{{0, times->size()}};
    const int decoders = static_cast<int>(runs.size());
    // The cores are shared out whole: with fewer runs than cores, those left over go to the
    // first runs' decoders as threads (2 runs on 3 cores: 2 and 1), none stays idle.
    const int cores = coreCount();
    const auto coresOfRun = [cores, decoders](std::size_t run) {
        const int share =
            cores / std::max(1, decoders) + (static_cast<int>(run) < cores % std::max(1, decoders) ? 1 : 0);
        return std::max(1, share);
    };

    // Each decoder is a long block of its own on the global queue: the pool gives the batch as
    // many threads as it has stretches, and more to other work when these keep theirs busy.
    const dispatch_queue_t queue = dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0);
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const auto [begin, end] = runs[run];
        const int coresEach = coresOfRun(run);
        const int threadsEach = decoderThreads(source, coresEach);
        dispatch_group_async(d->batches, queue, [=, begin = begin, end = end] {
            const std::uint64_t outer = t_runningBatchOf;
            t_runningBatchOf = batchOwner;
            struct Restore {
                std::uint64_t outer;
                ~Restore() { t_runningBatchOf = outer; }
            } restore{outer};
            std::unique_ptr<Grabber> grabber;
            if (hasSource)
                grabber = std::make_unique<Grabber>(path, source, threadsEach, coresEach);
            for (std::size_t i = begin; i < end; ++i) {
                const CMTime& requested = (*times)[i];
                if (cancelGeneration->load() != generation) {
                    report(requested, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Cancelled, nullptr);
                    continue;
                }
                if (!grabber) {
                    report(requested, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Failed, &sourceError);
                    continue;
                }
                NSError error;
                CMTime actual = kCMTimeInvalid;
                // The run's times are sorted: the next one is promised.
                const CMTime next = i + 1 < end ? (*times)[i + 1] : kCMTimeInvalid;
                CGImageRef image = grabber->imageAt(requested, settings, &actual, &error, next);
                if (image)
                    report(requested, image, actual, AVAssetImageGeneratorResult::Succeeded, nullptr);
                else
                    report(requested, nullptr, kCMTimeInvalid, AVAssetImageGeneratorResult::Failed, &error);
            }
        });
    }
}
