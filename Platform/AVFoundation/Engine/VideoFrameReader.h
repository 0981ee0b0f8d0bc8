#pragma once

// Private to the media engine: one demuxer and one decoder on one video stream, answering the
// frame shown at a time. Made for sequences of requests: a request ahead of the last one in
// the same group of pictures decodes on from where the last one stopped, without a seek.
// Not thread-safe: one reader is used by one thread at a time (the image generator and the
// player each own theirs).
//
// Frames come as the decoder gives them (cropped to their clean aperture, interlaced ones as
// stored, never deinterlaced), with their sample_aspect_ratio set to the pixel aspect players
// show: the container's when it has one, else the stream's own. Times are the frames' own
// presentation times, so variable frame rates need nothing more: the frame shown at a time is
// the one whose interval (from its time to the next frame's) holds it. A bare elementary stream
// has no times of its own: its frames are timed by their place in it (isElementaryStream); given
// the stream's index of pictures, each is decoded from the keyframe the index names for it by a
// fresh decoder, so that one time answers the same picture whatever was asked before.
//
// A picture the container holds that cannot be decoded is not stood in for while exact pictures
// are asked for (setExactPictures): a request in its interval answers an error, never the picture
// before or after it. Pictures are no larger than the stream declares, give or take
// (largestPicturePixels): a damaged header that claims a huge picture makes a damaged picture,
// not hundreds of megabytes of one.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/PictureIndex.h"
#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace MediaEngine {

class VideoFrameReader {
public:
    struct Options {
        // Implicit, so that {threads} reads as before.
        Options(int threads = 0, std::shared_ptr<const PictureIndex> index = nullptr)
            : threadCount(threads), pictures(std::move(index))
        {
        }
        int threadCount = 0; // decoder threads; 0 lets the decoder choose
        // A bare stream's pictures, from indexPictures (shared by every reader of the asset).
        // Without it such a stream's pictures are counted from its start at every seek.
        std::shared_ptr<const PictureIndex> pictures;
    };
    struct Statistics {
        int seeks = 0;
        int reopens = 0;
        std::int64_t framesDecoded = 0;
        std::int64_t framesSkipped = 0; // pictures left undecoded: they could not be the answer
    };

    // nullptr with `error` filled when the stream cannot be read or decoded.
    static std::unique_ptr<VideoFrameReader> open(const std::string& path, int streamIndex, const Options& options,
                                                  NSError* error);
    // Decodes a bare stream once from its start, holding no more than the decoder does, and
    // answers its index of pictures; nullptr with `error` filled when it cannot be read.
    static std::shared_ptr<const PictureIndex> indexPictures(const std::string& path, int streamIndex,
                                                             const Options& options, NSError* error);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // The frame shown at `ticks` (the stream's time base, container clock): the last frame whose
    // presentation time is at or before it; the first frame for earlier times and the last
    // frame for later ones. nullptr with `error` filled on failure. The frame stays valid until
    // the next request.
    // `nextTicks`, when given, promises that the next exact request will be for that time or
    // later (a batch knows its times): pictures after this answer that cannot be the next one
    // either are left undecoded. A later request that breaks the promise costs a seek, never a
    // wrong frame.
    const AVFrame* exactFrame(std::int64_t ticks, NSError* error, std::int64_t nextTicks = INT64_MIN);

    // The same frame, for the shortest wait when it takes a seek: only the pictures it depends on
    // are decoded, and the decoder is drained after it, so that neither reordering nor frame
    // threads keep it waiting for pictures after it. The reader is then no longer positioned:
    // reposition() decodes back to it, else the next request seeks. Streams this cannot serve
    // (codecs other than H.264 and HEVC, containers without a complete index) are answered as
    // exactFrame() answers them.
    const AVFrame* exactFrameAlone(std::int64_t ticks, NSError* error);

    // Whether a request in the interval of a picture the container holds that cannot be decoded
    // answers an error (the image generator's exact requests: never another picture), rather
    // than the frame before it (the default: the player shows on, a nearby picture will do).
    void setExactPictures(bool exact) { m_exactPictures = exact; }

    // Whether the last answer was given alone, so that stepping or playing on from it would need
    // a seek first.
    bool needsReposition() const { return m_repositionTicks != INT64_MIN; }

    // Decodes back to the frame last answered alone, so that the frames after it follow without
    // a seek. Stops early, positioned nowhere, once `interrupted` answers true (asked between
    // packets); it can be called again later. Answers whether the reader is positioned there.
    bool reposition(const std::function<bool()>& interrupted);

    // The frame that follows the one shown at `ticks`: the first frame whose presentation time
    // is after it, however far the next frame is (frame steps follow the real frames, whatever
    // the rate). The first frame for times before it. nullptr without an error after the last
    // frame; nullptr with `error` filled on failure. Valid until the next request.
    const AVFrame* frameAfter(std::int64_t ticks, NSError* error);

    // A frame in [low, high] that is cheap to reach: the frame already at hand, or the keyframe
    // nearest to `ticks`. nullptr without an error when none is known there (the caller then
    // asks for the exact frame); nullptr with an error on failure.
    const AVFrame* cheapFrameNear(std::int64_t ticks, std::int64_t low, std::int64_t high, NSError* error);

    // The presentation time of the keyframe at or before (after) a time, roughly: INT64_MIN
    // (INT64_MAX) when unknown.
    std::int64_t keyframeAtOrBefore(std::int64_t ticks) const;
    std::int64_t keyframeAfter(std::int64_t ticks) const;

    // Whether the frame last answered stands in for a later one that cannot be read: the file
    // ended before `ticks` although it promised more when opened (it was cut short, before or
    // while open). The frame answered is then only the last one that could be decoded.
    bool cutShortBefore(std::int64_t ticks) const;

    // The time of the earliest picture after `ticks`, among those read since the last seek, that
    // could not be decoded; INT64_MAX when none is known. The frame answered for a time before it
    // is shown until then at the latest.
    std::int64_t firstMissingAfter(std::int64_t ticks) const;

    // Presentation time of a frame this reader answered, in the stream's time base.
    std::int64_t presentationTicks(const AVFrame* frame) const;

    const AVStream* stream() const;
    const Statistics& statistics() const { return m_statistics; }

private:
    VideoFrameReader() = default;
    enum class Pull { Frame, End };
    // Unsuited: the stream turned out not to suit an answer alone; the caller seeks again and
    // answers the usual way.
    enum class Landing { Found, TooLate, Failed, Unsuited };
    // Whether a picture sent to the decoder cannot be decoded (missingPicture): Settled when
    // decoding began far enough before it (a keyframe before it, or the stream's start) for that
    // to be the picture's own damage, Unsettled when a seek further back may still decode it.
    enum class Missing { None, Settled, Unsettled };

    bool openInput(NSError* error);
    bool makeDecoder(NSError* error);
    bool seekTo(std::int64_t ticks, NSError* error);
    bool rewindToStart(NSError* error);
    void forgetPosition();
    Pull pull(AVFrame* into);
    Pull pullKeyframeAlone(AVFrame* into);
    void takeDecoded(AVFrame* frame);
    std::int64_t ticksOf(const AVFrame* frame);
    const AVFrame* findExact(std::int64_t ticks, NSError* error, std::int64_t nextTicks, bool alone);
    Landing decodeUntil(std::int64_t ticks, std::int64_t nextTicks, NSError* error);
    Landing decodeAlone(std::int64_t ticks);
    void receiveReady(int& errors, const std::function<void()>& take);
    bool canAnswerAlone() const;
    // The frame just decoded into the scratch frame, at `ticks`, becomes the frame ahead.
    void holdAhead(std::int64_t ticks);
    // The frame ahead becomes the current one; none is ahead then.
    void promoteAhead();
    bool isNeedless(std::int64_t pts) const;
    bool endedEarly() const;
    bool indexIsComplete() const;
    std::int64_t frameDurationTicks() const;
    bool isDisposable(const AVPacket* packet) const;
    std::uint8_t firstSliceHeader(const AVPacket* packet) const;
    std::int64_t secondsToTicks(double seconds) const;
    std::int64_t streamStartTicks() const;

    // Pictures sent and not yet come out, and what their absence means.
    void noteSent(const AVPacket* packet);
    void noteDecoded(const AVFrame* frame);
    Missing missingPicture(std::int64_t ticks) const;
    std::int64_t earliestMissing(std::int64_t after) const;
    std::int64_t firstPictureTicks() const;
    const AVFrame* missingPictureError(NSError* error) const;

    // Bare streams with an index of their pictures.
    std::shared_ptr<const PictureIndex> buildIndex(NSError* error);
    const AVFrame* indexedFrame(std::int64_t ticks, NSError* error);
    const AVFrame* indexedFrameAfter(std::int64_t ticks, NSError* error);
    bool restartAt(std::size_t start, NSError* error);
    Landing decodeToPicture(std::int64_t picture, NSError* error);
    bool identifyPicture(AVFrame* frame);
    bool readStreamPacket();
    void sendCounted(AVPacket* packet, int& consecutiveErrors);
    std::int64_t pictureAtTicks(std::int64_t ticks) const;
    std::int64_t ticksOfPicture(std::int64_t picture) const;

    std::string m_path;
    int m_streamIndex = -1;
    Options m_options;
    InputFormatPtr m_input;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;

    FramePtr m_current; // the last frame at or before the last target
    FramePtr m_ahead; // the first frame after it, already taken from the decoder
    FramePtr m_scratch;
    bool m_hasCurrent = false;
    bool m_hasAhead = false;
    std::int64_t m_currentTicks = 0;
    std::int64_t m_aheadTicks = 0;

    bool m_positioned = false; // the decoder continues from a known place (not after a drain)
    bool m_justSought = false; // nothing decoded since the last seek
    bool m_atStart = false; // the last seek went to the very start
    bool m_demuxEnded = false;
    bool m_flushSent = false;
    bool m_needKeyframe = true; // skip packets until a keyframe (after a seek)
    bool m_decoderDrained = false;
    std::int64_t m_firstTicks = INT64_MIN; // the first frame's time, once seen
    std::int64_t m_firstMissingTicks = INT64_MAX; // a picture before it that cannot be decoded
    bool m_exactPictures = false;
    std::int64_t m_lastTicks = INT64_MIN; // the last decoded frame's time, for frames without one
    std::int64_t m_decodeDelayTicks = 0; // presentation time minus decode time of keyframes
    int m_nalLengthSize = 0; // H.264 with length-prefixed units; 0 for start codes
    std::int64_t m_skipTarget = INT64_MIN; // the target while decoding towards one
    std::int64_t m_skipNext = INT64_MIN; // the promised next target meanwhile, if any
    std::set<std::int64_t> m_sentTimes; // pictures sent since the last seek, from the last answer on
    std::int64_t m_promisedNext = INT64_MIN; // pictures before it may have been left undecoded
    std::int64_t m_openedSize = -1; // the file's size when first opened
    std::int64_t m_lastReadTicks = INT64_MIN; // the latest time of a packet read since the last seek
    bool m_cutShort = false; // the data ended before what the file promised
    bool m_timedByPlace = false; // a bare stream: pictures timed by their place in it
    std::int64_t m_picturesFromStart = 0; // pictures given since the start, while timed by place
    std::int64_t m_repositionTicks = INT64_MIN; // the time last answered alone, until decoded back to
    const std::function<bool()>* m_interrupted = nullptr; // while repositioning
    bool m_wasInterrupted = false;
    Statistics m_statistics;

    // Pictures sent since the last seek that have not come out: time -> decoding failures counted
    // before it was sent.
    std::map<std::int64_t, std::int64_t> m_unanswered;
    std::int64_t m_decodeErrors = 0;
    std::int64_t m_runKeyTicks = INT64_MIN; // the first keyframe sent since the last seek
    // Pictures from this time on were decoded after a whole group of pictures (or from the start).
    std::int64_t m_settledTicks = INT64_MAX;

    // With an index of pictures (a bare stream):
    std::shared_ptr<const PictureIndex> m_index;
    bool m_pictureByPicture = false; // decoders give the same pixels for a picture every time
    std::size_t m_runStart = 0; // the start the decoder began at, fresh
    std::int64_t m_runPacket = 0; // the count of the next packet read
    std::int64_t m_runSendFrom = 0; // packets before it are read, not decoded
    std::int64_t m_runLastPicture = -1; // the latest picture the decoder gave since its start
    std::int64_t m_currentPicture = -1;
    std::int64_t m_aheadPicture = -1;
    std::int64_t m_pulledPicture = -1; // the picture pull() gave last
};

} // namespace MediaEngine
