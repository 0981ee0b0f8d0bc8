#include "Platform/AVFoundation/Engine/VideoFrameReader.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FrameColour.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace MediaEngine {

namespace {
constexpr int kMaxLateSeeks = 16;

int blankBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    const int made = avcodec_default_get_buffer2(context, frame, flags);
    if (made < 0)
        return made;
    for (AVBufferRef* buffer : frame->buf)
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    return 0;
}
constexpr int kMaxConsecutiveDecodeErrors = 1000;
// The most pictures H.264 and HEVC let a decoder hold for reordering: a picture shown at or
// before a time follows at most this many pictures shown after it, in decoding order.
constexpr int kMaxReorderedPictures = 16;
// Pictures held back while an answer alone is settled, beyond which a stream whose times go
// back and forth is answered the usual way.
constexpr std::size_t kMaxHeldPackets = 256;
// Pictures sent and not come out that are remembered: older ones lie far before any picture
// still to be answered (playing on, the decoder is never sought, and nothing else forgets them).
constexpr std::size_t kMaxUnanswered = 256;

} // namespace

std::unique_ptr<VideoFrameReader> VideoFrameReader::open(const std::string& path, int streamIndex,
                                                         const Options& options, NSError* error)
{
    std::unique_ptr<VideoFrameReader> reader(new VideoFrameReader());
    reader->m_path = path;
    reader->m_streamIndex = streamIndex;
    reader->m_options = options;
    reader->m_packet = makePacket();
    reader->m_current = makeFrame();
    reader->m_ahead = makeFrame();
    reader->m_scratch = makeFrame();
    if (!reader->m_packet || !reader->m_current || !reader->m_ahead || !reader->m_scratch) {
        if (error)
            *error = AVErrorMake(AVErrorOutOfMemory, "There is not enough memory to decode the movie.");
        return nullptr;
    }
    if (!reader->openInput(error))
        return nullptr;
    reader->m_timedByPlace = isElementaryStream(reader->m_input.get());
    if (reader->m_timedByPlace) {
        reader->m_index = options.pictures;
        reader->m_pictureByPicture = reader->m_index != nullptr;
    }
    if (!reader->makeDecoder(error))
        return nullptr;
    const AVCodecParameters* parameters = reader->m_input->streams[streamIndex]->codecpar;
    // H.264 in MP4 and Matroska: units prefixed by their length (avcC gives its size).
    if (parameters->codec_id == AV_CODEC_ID_H264 && parameters->extradata_size >= 5 && parameters->extradata[0] == 1)
        reader->m_nalLengthSize = (parameters->extradata[4] & 3) + 1;
    // Indexes hold decode times, which run behind presentation times by up to the decoder's
    // reordering delay: keyframe times read from an index are moved by that delay (at least
    // one frame when it is not known), which errs on the late side, where a seek still lands on
    // the keyframe. Codecs of keyframes only never reorder: their index holds presentation times.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    const bool intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    reader->m_decodeDelayTicks = intraOnly ? 0 : std::max(1, parameters->video_delay) * reader->frameDurationTicks();
    reader->m_positioned = true;
    reader->m_justSought = true;
    reader->m_atStart = true;
    reader->m_settledTicks = INT64_MIN;
    // An indexed stream's pictures are decoded from the starts of its index only.
    if (reader->m_index)
        reader->m_positioned = false;
    return reader;
}

VideoFrameReader::~VideoFrameReader() = default;

// A decoder of the stream, fresh: nothing of what it decoded before (headers it read, pictures
// it refers to) can change what it decodes next.
bool VideoFrameReader::makeDecoder(NSError* error)
{
    const AVStream* stream = m_input->streams[m_streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        if (error)
            *error =
                AVErrorMake(AVErrorDecoderNotFound, "The movie's pictures are in a format that cannot be decoded.");
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), stream->codecpar) < 0) {
        m_decoder.reset();
        if (error)
            *error = AVErrorMake(AVErrorDecodeFailed, "The movie's pictures cannot be decoded.");
        return false;
    }
    m_decoder->pkt_timebase = stream->time_base;
    m_decoder->max_pixels = largestPicturePixels(stream->codecpar->width, stream->codecpar->height);
#if defined(__SANITIZE_THREAD__)
    // FFmpeg's frame threads hand pictures over through atomics compiled outside the sanitizer,
    // which it cannot see: under ThreadSanitizer each decoder works on the calling thread.
    m_decoder->thread_count = 1;
#else
    m_decoder->thread_count = m_options.threadCount;
#endif
    m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // MPEG-4 part 2 frame threads hand a picture size read from a header on to one another past
    // the decoder's bound: a damaged header's huge picture would be made after all (and MPEG-4
    // part 2 pictures decode quickly on one thread).
    if (stream->codecpar->codec_id == AV_CODEC_ID_MPEG4)
        m_decoder->thread_type = FF_THREAD_SLICE;
    if (m_pictureByPicture) {
        // Decoding a damaged stream twice gives the same pixels only when nothing of a decoder's
        // history shows through: pictures whose references are damaged leave parts undecoded,
        // which show what the buffer last held unless it starts blank, and frame threads may
        // hand such parts over in either order. A decoder is made at every start: one thread
        // each, ready at once.
        m_decoder->thread_count = 1;
        m_decoder->get_buffer2 = blankBuffer;
    }
    const int opened = avcodec_open2(m_decoder.get(), codec, nullptr);
    if (opened < 0) {
        m_decoder.reset();
        if (error)
            *error =
                AVErrorMake(AVErrorDecodeFailed, "The movie's pictures cannot be decoded: " + errorText(opened) + ".");
        return false;
    }
    return true;
}

bool VideoFrameReader::openInput(NSError* error)
{
    m_input.reset(openInputFile(m_path, error));
    if (!m_input)
        return false;
    // Containers whose header describes the streams need no probing (which decodes pictures
    // and costs time and memory); those that find their streams as they go do.
    const auto described = [this] {
        if ((m_input->ctx_flags & AVFMTCTX_NOHEADER) || m_streamIndex < 0
            || static_cast<unsigned>(m_streamIndex) >= m_input->nb_streams)
            return false;
        const AVCodecParameters* p = m_input->streams[m_streamIndex]->codecpar;
        return p->codec_id != AV_CODEC_ID_NONE && p->width > 0 && p->height > 0 && p->format != AV_PIX_FMT_NONE;
    };
    const int found = described() ? 0 : avformat_find_stream_info(m_input.get(), nullptr);
    if (found < 0 || m_streamIndex < 0 || static_cast<unsigned>(m_streamIndex) >= m_input->nb_streams
        || m_input->streams[m_streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        if (error)
            *error =
                AVErrorMake(AVErrorFileFailedToParse, "The movie's pictures cannot be found in \"" + m_path + "\".");
        m_input.reset();
        return false;
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        m_input->streams[i]->discard = static_cast<int>(i) == m_streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_demuxEnded = false;
    // The size when first opened: a file found shorter later was cut while open.
    if (m_openedSize < 0)
        m_openedSize = avio_size(m_input->pb);
    return true;
}

const AVStream* VideoFrameReader::stream() const
{
    return m_input ? m_input->streams[m_streamIndex] : nullptr;
}

std::int64_t VideoFrameReader::secondsToTicks(double seconds) const
{
    const AVRational base = stream()->time_base;
    return static_cast<std::int64_t>(seconds * base.den / std::max(1, base.num));
}

std::int64_t VideoFrameReader::frameDurationTicks() const
{
    return MediaEngine::frameDurationTicks(stream());
}

void VideoFrameReader::forgetPosition()
{
    av_frame_unref(m_current.get());
    av_frame_unref(m_ahead.get());
    m_hasCurrent = false;
    m_hasAhead = false;
    m_flushSent = false;
    m_decoderDrained = false;
    m_lastTicks = INT64_MIN;
    m_needKeyframe = true;
    m_sentTimes.clear();
    m_promisedNext = INT64_MIN;
    m_lastReadTicks = INT64_MIN;
    m_cutShort = false;
    m_repositionTicks = INT64_MIN;
    m_unanswered.clear();
    m_runKeyTicks = INT64_MIN;
    m_settledTicks = INT64_MAX;
    avcodec_flush_buffers(m_decoder.get());
}

bool VideoFrameReader::rewindToStart(NSError* error)
{
    ++m_statistics.seeks;
    forgetPosition();
    m_picturesFromStart = 0;
    // Containers that seek by decode time (MPEG-TS and the like) do not reliably land on the
    // first keyframe: open the file again instead. A bare stream starts at its first byte.
    const bool seeksByDecodeTime = (m_input->iformat->flags & AVFMT_TS_DISCONT) != 0;
    const AVStream* s = stream();
    const std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    const bool rewound = m_timedByPlace
        ? av_seek_frame(m_input.get(), m_streamIndex, 0, AVSEEK_FLAG_BYTE) >= 0
        : !seeksByDecodeTime && av_seek_frame(m_input.get(), m_streamIndex, start, AVSEEK_FLAG_BACKWARD) >= 0;
    if (!rewound) {
        ++m_statistics.reopens;
        if (!openInput(error))
            return false;
    }
    m_demuxEnded = false;
    m_positioned = true;
    m_justSought = true;
    m_atStart = true;
    // From the start, every picture that does not come out is the stream's own damage.
    m_settledTicks = INT64_MIN;
    return true;
}

// MP4, MOV and Matroska seek by presentation time (landing on the keyframe at or before it);
// MPEG-TS by decode time, which may land late: exactFrame() then seeks further back.
bool VideoFrameReader::seekTo(std::int64_t ticks, NSError* error)
{
    const AVStream* s = stream();
    const std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    // A picture of a bare stream has its time from the pictures before it: it is reached from
    // the start only.
    if (ticks <= start || m_timedByPlace)
        return rewindToStart(error);
    ++m_statistics.seeks;
    forgetPosition();
    if (av_seek_frame(m_input.get(), m_streamIndex, ticks, AVSEEK_FLAG_BACKWARD) < 0)
        return rewindToStart(error);
    m_demuxEnded = false;
    m_positioned = true;
    m_justSought = true;
    m_atStart = false;
    return true;
}

void VideoFrameReader::takeDecoded(AVFrame* frame)
{
    ++m_statistics.framesDecoded;
    // Colour labels outside FFmpeg's enumerations (unchecked by some decoders) become
    // unspecified before anything reads them.
    clearUnknownColour(frame);
    // The pixel aspect players show: the container's when it gives one (MP4's pasp or track
    // size, Matroska's display size), else the stream's own.
    frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(m_input.get(), m_input->streams[m_streamIndex], frame);
}

// The keyframe the reader was just sought to, decoded alone: its packet, then the decoder
// drained, so that neither frame threads nor the reordering delay hold it back until the
// pictures after it are decoded too (which a cheap picture never needs). The drained decoder
// cannot decode on: the reader is no longer positioned, and the next request seeks.
VideoFrameReader::Pull VideoFrameReader::pullKeyframeAlone(AVFrame* into)
{
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return Pull::End;
        if (m_packet->stream_index != m_streamIndex || !(m_packet->flags & AV_PKT_FLAG_KEY)) {
            av_packet_unref(m_packet.get());
            continue;
        }
        for (const std::int64_t t : {m_packet->pts, m_packet->dts})
            if (t != AV_NOPTS_VALUE)
                m_lastReadTicks = std::max(m_lastReadTicks, t);
        m_positioned = false;
        const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        if (sent < 0)
            return Pull::End;
        break;
    }
    avcodec_send_packet(m_decoder.get(), nullptr);
    m_flushSent = true;
    if (avcodec_receive_frame(m_decoder.get(), into) != 0)
        return Pull::End;
    takeDecoded(into);
    return Pull::Frame;
}

VideoFrameReader::Pull VideoFrameReader::pull(AVFrame* into)
{
    int consecutiveErrors = 0;
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), into);
        if (received == 0) {
            takeDecoded(into);
            noteDecoded(into);
            if (m_index && !identifyPicture(into)) {
                av_frame_unref(into);
                continue;
            }
            return Pull::Frame;
        }
        if (received == AVERROR_EOF) {
            m_decoderDrained = true;
            return Pull::End;
        }
        if (received != AVERROR(EAGAIN)) {
            // A damaged picture: skip it and go on with the next packets.
            ++m_decodeErrors;
            if (++consecutiveErrors > kMaxConsecutiveDecodeErrors) {
                m_decoderDrained = true;
                return Pull::End;
            }
        }
        if (m_demuxEnded) {
            if (m_flushSent) {
                // The decoder wants input after the flush packet: it has nothing more to give.
                if (received == AVERROR(EAGAIN)) {
                    m_decoderDrained = true;
                    return Pull::End;
                }
                continue;
            }
            avcodec_send_packet(m_decoder.get(), nullptr);
            m_flushSent = true;
            continue;
        }
        if (m_interrupted && (*m_interrupted)()) {
            m_wasInterrupted = true;
            return Pull::End;
        }
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read < 0) {
            if (read == AVERROR(EAGAIN))
                continue;
            m_demuxEnded = true; // end of file, or a file cut short: drain what was read
            m_cutShort = endedEarly();
            continue;
        }
        if (m_index) {
            sendCounted(m_packet.get(), consecutiveErrors);
            if (consecutiveErrors > kMaxConsecutiveDecodeErrors) {
                m_decoderDrained = true;
                return Pull::End;
            }
            continue;
        }
        if (m_packet->stream_index == m_streamIndex) {
            for (const std::int64_t t : {m_packet->pts, m_packet->dts})
                if (t != AV_NOPTS_VALUE)
                    m_lastReadTicks = std::max(m_lastReadTicks, t);
        }
        // After a seek, decoding starts at a keyframe: containers that seek by byte position
        // or decode time may land in the middle of a group of pictures.
        if (m_packet->stream_index == m_streamIndex && m_needKeyframe && !(m_packet->flags & AV_PKT_FLAG_KEY)) {
            av_packet_unref(m_packet.get());
            continue;
        }
        // A picture timed by its place is counted when decoded: none is left out.
        if (m_packet->stream_index == m_streamIndex && m_skipTarget != INT64_MIN && m_packet->pts != AV_NOPTS_VALUE
            && !m_timedByPlace) {
            if (isNeedless(m_packet->pts) && isDisposable(m_packet.get())) {
                ++m_statistics.framesSkipped;
                av_packet_unref(m_packet.get());
                continue;
            }
            m_sentTimes.insert(m_packet->pts);
        }
        if (m_packet->stream_index == m_streamIndex) {
            m_needKeyframe = false;
            noteSent(m_packet.get());
            const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ++m_decodeErrors;
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++consecutiveErrors > kMaxConsecutiveDecodeErrors) {
                av_packet_unref(m_packet.get());
                m_decoderDrained = true;
                return Pull::End;
            }
        }
        av_packet_unref(m_packet.get());
    }
}

std::int64_t VideoFrameReader::ticksOf(const AVFrame* frame)
{
    if (m_timedByPlace) {
        // Called once for every picture the decoder gives, in its order from the start.
        const AVStream* s = stream();
        const std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        const std::int64_t ticks = start + m_picturesFromStart++ * frameDurationTicks();
        m_lastTicks = ticks;
        const_cast<AVFrame*>(frame)->best_effort_timestamp = ticks;
        return ticks;
    }
    std::int64_t ticks = frame->best_effort_timestamp;
    if (ticks == AV_NOPTS_VALUE)
        ticks = frame->pts;
    if (ticks == AV_NOPTS_VALUE) {
        // No time at all: one frame after the previous one.
        const std::int64_t step = frame->pkt_duration > 0 ? frame->pkt_duration : frameDurationTicks();
        const AVStream* s = stream();
        ticks = m_lastTicks != INT64_MIN ? m_lastTicks + step : (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0);
    }
    m_lastTicks = ticks;
    // Keep the time where presentationTicks() finds it.
    const_cast<AVFrame*>(frame)->best_effort_timestamp = ticks;
    return ticks;
}

// Whether a picture shown at `pts`, decoded now, could never be answered: one sent picture is
// shown after it and still at or before the target, or, when the next target is promised, it
// lies after the target with a sent picture between them (so it is not the one that follows the
// answer) and a sent picture after it at or before the next target. Pictures that no other
// picture refers to are then left undecoded.
bool VideoFrameReader::isNeedless(std::int64_t pts) const
{
    const auto sentIn = [this](std::int64_t low, std::int64_t high) { // a sent time in (low, high]
        const auto it = m_sentTimes.upper_bound(low);
        return it != m_sentTimes.end() && *it <= high;
    };
    if (pts <= m_skipTarget)
        return sentIn(pts, m_skipTarget);
    return m_skipNext != INT64_MIN && pts < m_skipNext && sentIn(m_skipTarget, pts - 1) && sentIn(pts, m_skipNext);
}

// Whether an H.264 access unit holds a picture that no other picture refers to (nal_ref_idc 0).
// Other codecs: never.
bool VideoFrameReader::isDisposable(const AVPacket* packet) const
{
    if (packet->flags & AV_PKT_FLAG_KEY)
        return false;
    if (packet->flags & AV_PKT_FLAG_DISPOSABLE)
        return true;
    if (m_decoder->codec_id != AV_CODEC_ID_H264)
        return false;
    const std::uint8_t header = firstSliceHeader(packet);
    return (header & 0x1f) == 1 && (header & 0x60) == 0;
}

// The header byte of the first slice (NAL unit type 1 or 5) of an H.264 access unit; 0 when
// none is found.
std::uint8_t VideoFrameReader::firstSliceHeader(const AVPacket* packet) const
{
    const std::uint8_t* data = packet->data;
    const std::size_t size = static_cast<std::size_t>(std::max(0, packet->size));
    const auto isSlice = [](std::uint8_t header) {
        const int type = header & 0x1f;
        return type == 1 || type == 5;
    };
    if (m_nalLengthSize > 0) {
        // Length-prefixed units (MP4, MOV, Matroska).
        std::size_t at = 0;
        while (at + static_cast<std::size_t>(m_nalLengthSize) < size) {
            std::size_t length = 0;
            for (int i = 0; i < m_nalLengthSize; ++i)
                length = (length << 8) | data[at + static_cast<std::size_t>(i)];
            at += static_cast<std::size_t>(m_nalLengthSize);
            if (length == 0 || at + length > size)
                return 0;
            if (isSlice(data[at]))
                return data[at];
            at += length;
        }
        return 0;
    }
    // Start codes (MPEG-TS and raw streams).
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (isSlice(data[i + 3]))
                return data[i + 3];
            i += 2;
        }
    }
    return 0;
}

std::int64_t VideoFrameReader::presentationTicks(const AVFrame* frame) const
{
    return frame->best_effort_timestamp;
}

// Whether the data ran out before what the file promised when it was opened: it is shorter now,
// or its index lists pictures after the last one read.
bool VideoFrameReader::endedEarly() const
{
    const std::int64_t size = avio_size(m_input->pb);
    if (m_openedSize > 0 && size >= 0 && size < m_openedSize)
        return true;
    if (m_timedByPlace)
        return false; // the times its index holds are the stream's own, not the pictures'
    AVStream* s = m_input->streams[m_streamIndex];
    for (int i = avformat_index_get_entries_count(s) - 1; i >= 0; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(s, i);
        if (!entry || (entry->flags & AVINDEX_DISCARD_FRAME))
            continue;
        return entry->timestamp > m_lastReadTicks;
    }
    return false;
}

bool VideoFrameReader::cutShortBefore(std::int64_t ticks) const
{
    // An indexed stream's pictures are those of its index: a picture that cannot be read any
    // more answers an error, never the last one read.
    if (m_index || !m_cutShort || !m_demuxEnded || !m_decoderDrained || !m_hasCurrent || m_hasAhead)
        return false;
    const std::int64_t length = m_current->pkt_duration > 0 ? m_current->pkt_duration : frameDurationTicks();
    return ticks >= m_currentTicks + length;
}

void VideoFrameReader::holdAhead(std::int64_t ticks)
{
    std::swap(m_ahead, m_scratch);
    m_aheadTicks = ticks;
    m_hasAhead = true;
    av_frame_unref(m_scratch.get());
}

void VideoFrameReader::promoteAhead()
{
    std::swap(m_current, m_ahead);
    m_currentTicks = m_aheadTicks;
    m_hasCurrent = true;
    m_hasAhead = false;
    av_frame_unref(m_ahead.get());
}

// A container's picture: its packet's time. Pictures a seek landed among that are shown before
// the keyframe decoding began at (leading ones, which need what came before it) and packets the
// container marks to be decoded but not shown are no pictures of this decoding.
void VideoFrameReader::noteSent(const AVPacket* packet)
{
    if (m_timedByPlace || packet->pts == AV_NOPTS_VALUE || (packet->flags & AV_PKT_FLAG_DISCARD))
        return;
    if (packet->flags & AV_PKT_FLAG_KEY) {
        if (m_runKeyTicks == INT64_MIN)
            m_runKeyTicks = packet->pts;
        else
            m_settledTicks = std::min(m_settledTicks, packet->pts);
    }
    m_unanswered[packet->pts] = m_decodeErrors;
    if (m_unanswered.size() > kMaxUnanswered)
        m_unanswered.erase(m_unanswered.begin());
}

void VideoFrameReader::noteDecoded(const AVFrame* frame)
{
    if (m_timedByPlace)
        return;
    // The packet's time comes back as the frame's own (best_effort_timestamp may be a guess).
    m_unanswered.erase(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
}

// A picture sent at or before `ticks`, after the frame at hand, that did not come out: the
// picture shown at `ticks` cannot be decoded. After a frame, a picture a decoder leaves out by
// design (a "not coded" picture that repeats the one before, the second field of a pair) comes
// without a failure and is passed over; before any frame there is nothing it could repeat.
VideoFrameReader::Missing VideoFrameReader::missingPicture(std::int64_t ticks) const
{
    if (m_timedByPlace || !m_exactPictures)
        return Missing::None;
    const std::int64_t missing = earliestMissing(m_hasCurrent ? m_currentTicks : INT64_MIN);
    if (missing > ticks)
        return Missing::None;
    return missing >= m_settledTicks ? Missing::Settled : Missing::Unsettled;
}

std::int64_t VideoFrameReader::firstMissingAfter(std::int64_t ticks) const
{
    return m_exactPictures ? earliestMissing(ticks) : INT64_MAX;
}

// The earliest picture after `after` (INT64_MIN: before any frame came out) that was sent and did
// not come out, as missingPicture() counts them; INT64_MAX when none.
std::int64_t VideoFrameReader::earliestMissing(std::int64_t after) const
{
    for (auto it = m_unanswered.upper_bound(after); it != m_unanswered.end(); ++it)
        if (it->first >= m_runKeyTicks && (after == INT64_MIN || m_decodeErrors > it->second))
            return it->first;
    return INT64_MAX;
}

// The stream's first picture: the first that comes out, or, for exact pictures, an earlier one
// that could not be decoded.
std::int64_t VideoFrameReader::firstPictureTicks() const
{
    return m_exactPictures && m_firstTicks != INT64_MIN ? std::min(m_firstTicks, m_firstMissingTicks) : m_firstTicks;
}

const AVFrame* VideoFrameReader::missingPictureError(NSError* error) const
{
    if (error)
        *error =
            AVErrorMake(AVErrorDecodeFailed, "The picture at this time cannot be decoded: the movie is damaged there.");
    return nullptr;
}

VideoFrameReader::Landing VideoFrameReader::decodeUntil(std::int64_t ticks, std::int64_t nextTicks, NSError* error)
{
    m_skipTarget = ticks;
    m_skipNext = nextTicks > ticks ? nextTicks : INT64_MIN;
    if (m_skipNext != INT64_MIN)
        m_promisedNext = m_skipNext;
    // Times before the frame at hand can no longer tell anything.
    if (m_hasCurrent) {
        m_sentTimes.erase(m_sentTimes.begin(), m_sentTimes.lower_bound(m_currentTicks));
        m_unanswered.erase(m_unanswered.begin(), m_unanswered.lower_bound(m_currentTicks));
    }
    struct StopSkipping {
        std::int64_t& target;
        std::int64_t& next;
        ~StopSkipping() { target = next = INT64_MIN; }
    } stopSkipping{m_skipTarget, m_skipNext};
    // The frame at hand is the answer unless the picture shown at `ticks` came after it and
    // could not be decoded; when decoding began too late to tell, a seek further back does.
    const auto settle = [&] {
        switch (missingPicture(ticks)) {
        case Missing::None: return Landing::Found;
        case Missing::Unsettled: return Landing::TooLate;
        case Missing::Settled: break;
        }
        missingPictureError(error);
        return Landing::Failed;
    };
    for (;;) {
        if (pull(m_scratch.get()) == Pull::End) {
            if (m_wasInterrupted)
                return Landing::Failed;
            const bool afterSeek = m_justSought;
            m_justSought = false;
            if (m_hasCurrent)
                return settle(); // the last frame of the movie
            if (afterSeek && !m_atStart)
                return Landing::TooLate; // landed past the last keyframe: seek further back
            if (error)
                *error = AVErrorMake(AVErrorDecodeFailed, "No picture of the movie can be decoded.");
            return Landing::Failed;
        }
        const std::int64_t t = ticksOf(m_scratch.get());
        if (m_justSought) {
            m_justSought = false;
            if (m_atStart) {
                if (m_firstTicks == INT64_MIN || t < m_firstTicks)
                    m_firstTicks = t;
                m_firstMissingTicks = std::min(m_firstMissingTicks, earliestMissing(INT64_MIN));
            }
            if (t > ticks && !m_hasCurrent) {
                // Already past the target: right at the start, this is the first frame, shown
                // for every earlier time; elsewhere the seek landed too late.
                if (!m_atStart && (firstPictureTicks() == INT64_MIN || t > firstPictureTicks()))
                    return Landing::TooLate;
                if (missingPicture(ticks) != Missing::None) {
                    holdAhead(t);
                    return settle();
                }
                std::swap(m_current, m_scratch);
                m_currentTicks = t;
                m_hasCurrent = true;
                return Landing::Found;
            }
        }
        if (t <= ticks) {
            std::swap(m_current, m_scratch);
            m_currentTicks = t;
            m_hasCurrent = true;
            av_frame_unref(m_scratch.get());
            continue;
        }
        holdAhead(t);
        return settle();
    }
}

// Hands every picture the decoder has ready, in the scratch frame, to `take`, then lets it go;
// damaged pictures are passed over, up to kMaxConsecutiveDecodeErrors in a row (`errors`).
void VideoFrameReader::receiveReady(int& errors, const std::function<void()>& take)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_scratch.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0) {
            if (++errors > kMaxConsecutiveDecodeErrors)
                return;
            continue;
        }
        errors = 0;
        take();
        av_frame_unref(m_scratch.get());
    }
}

// Reads on from the keyframe just sought to and sends the decoder only what the frame shown at
// `ticks` depends on, then drains it. A picture nothing refers to matters only as the answer, so
// what is read is held back until a later picture shown at or before `ticks` settles it;
// reading stops kMaxReorderedPictures pictures shown after `ticks` past the last such one.
VideoFrameReader::Landing VideoFrameReader::decodeAlone(std::int64_t ticks)
{
    int errors = 0;
    const auto collect = [&] {
        receiveReady(errors, [&] {
            takeDecoded(m_scratch.get());
            const std::int64_t t = ticksOf(m_scratch.get());
            if (t <= ticks && (!m_hasCurrent || t >= m_currentTicks)) {
                std::swap(m_current, m_scratch);
                m_currentTicks = t;
                m_hasCurrent = true;
            }
        });
    };
    // Every picture the decoder has is taken after each packet, so that it always takes the
    // next one: FFmpeg 5.1 would drop a packet left waiting in front of it when the drain is
    // asked for.
    const auto send = [&](const AVPacket* packet) {
        avcodec_send_packet(m_decoder.get(), packet);
        collect();
    };

    std::vector<PacketPtr> held; // read, not sent: the latest candidate first, then what followed it
    std::int64_t best = INT64_MIN; // the latest time at or before `ticks` read so far
    int laterSinceBest = 0;
    bool readPast = false; // a picture shown after `ticks` was read
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0) {
            m_demuxEnded = true;
            m_cutShort = endedEarly();
            break;
        }
        if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet.get());
            continue;
        }
        for (const std::int64_t t : {m_packet->pts, m_packet->dts})
            if (t != AV_NOPTS_VALUE)
                m_lastReadTicks = std::max(m_lastReadTicks, t);
        if (m_needKeyframe && !(m_packet->flags & AV_PKT_FLAG_KEY)) {
            av_packet_unref(m_packet.get());
            continue;
        }
        // FFmpeg 5.1's H.264 decoder, drained, gives none of the pictures decoded before a
        // keyframe that is a recovery point rather than an IDR picture has left it (it counts
        // them recovered only as they leave through the reordering): such groups of pictures
        // are decoded the usual way.
        const bool openGroup =
            m_needKeyframe && m_decoder->codec_id == AV_CODEC_ID_H264 && (firstSliceHeader(m_packet.get()) & 0x1f) != 5;
        PacketPtr packet = makePacket();
        if (openGroup || m_packet->pts == AV_NOPTS_VALUE || !packet || held.size() >= kMaxHeldPackets) {
            av_packet_unref(m_packet.get());
            return Landing::Unsuited;
        }
        m_needKeyframe = false;
        av_packet_move_ref(packet.get(), m_packet.get());
        const std::int64_t pts = packet->pts;
        if (pts <= ticks && pts > best) {
            // Everything before it is settled: what others refer to goes to the decoder; the
            // rest is shown after `ticks` or before this one.
            for (const PacketPtr& earlier : held) {
                if (isDisposable(earlier.get()))
                    ++m_statistics.framesSkipped;
                else
                    send(earlier.get());
            }
            held.clear();
            best = pts;
            laterSinceBest = 0;
        } else if (pts > ticks) {
            readPast = true;
            if (++laterSinceBest > kMaxReorderedPictures)
                break;
        }
        held.push_back(std::move(packet));
    }
    // Nothing read is shown at or before the target: past the last keyframe, or before the
    // first frame (which the usual way answers).
    if (best == INT64_MIN)
        return m_atStart ? Landing::Unsuited : Landing::TooLate;
    send(held.front().get());
    held.clear();
    send(nullptr);
    m_flushSent = true;
    m_decoderDrained = true;
    m_positioned = false;
    m_justSought = false;
    if (!m_hasCurrent) // it did not decode alone: a damaged picture, or one that leads its keyframe
        return m_atStart ? Landing::Unsuited : Landing::TooLate;
    if (readPast)
        m_cutShort = false; // the answer is the frame at `ticks`, not one standing in for it
    m_repositionTicks = ticks;
    return Landing::Found;
}

std::int64_t VideoFrameReader::keyframeAtOrBefore(std::int64_t ticks) const
{
    if (m_index && m_index->pictureCount() > 0) {
        const std::int64_t picture = m_index->starts[m_index->startFor(pictureAtTicks(ticks))].picture;
        return picture >= 0 ? ticksOfPicture(picture) : INT64_MIN;
    }
    if (m_timedByPlace)
        return INT64_MIN;
    AVStream* s = m_input->streams[m_streamIndex];
    const AVIndexEntry* entry =
        avformat_index_get_entry_from_timestamp(s, ticks - m_decodeDelayTicks, AVSEEK_FLAG_BACKWARD);
    return entry ? entry->timestamp + m_decodeDelayTicks : INT64_MIN;
}

bool VideoFrameReader::indexIsComplete() const
{
    return !(m_input->iformat->flags & AVFMT_TS_DISCONT)
        && avformat_index_get_entries_count(m_input->streams[m_streamIndex]) > 0;
}

std::int64_t VideoFrameReader::keyframeAfter(std::int64_t ticks) const
{
    if (m_timedByPlace)
        return INT64_MAX;
    AVStream* s = m_input->streams[m_streamIndex];
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(s, ticks - m_decodeDelayTicks + 1, 0);
    return entry ? entry->timestamp + m_decodeDelayTicks : INT64_MAX;
}

const AVFrame* VideoFrameReader::exactFrame(std::int64_t ticks, NSError* error, std::int64_t nextTicks)
{
    return findExact(ticks, error, nextTicks, false);
}

const AVFrame* VideoFrameReader::exactFrameAlone(std::int64_t ticks, NSError* error)
{
    return findExact(ticks, error, INT64_MIN, m_input && canAnswerAlone());
}

bool VideoFrameReader::reposition(const std::function<bool()>& interrupted)
{
    if (m_repositionTicks == INT64_MIN)
        return m_positioned;
    const std::int64_t ticks = m_repositionTicks;
    m_repositionTicks = INT64_MIN;
    // The frame answered stays the one at hand should this stop part of the way.
    FramePtr answered = makeFrame();
    const bool keep = answered && m_hasCurrent && av_frame_ref(answered.get(), m_current.get()) >= 0;
    const std::int64_t answeredTicks = m_currentTicks;
    m_interrupted = &interrupted;
    NSError ignored;
    const AVFrame* frame = exactFrame(ticks, &ignored);
    m_interrupted = nullptr;
    if (m_wasInterrupted) {
        // The next request seeks, or this is tried again.
        m_wasInterrupted = false;
        m_positioned = false;
        m_justSought = false;
        av_frame_unref(m_ahead.get());
        m_hasAhead = false;
        av_frame_unref(m_current.get());
        m_hasCurrent = keep;
        if (keep) {
            av_frame_move_ref(m_current.get(), answered.get());
            m_currentTicks = answeredTicks;
        }
        m_repositionTicks = ticks;
        return false;
    }
    return frame != nullptr;
}

// Pictures that are all one packet each, in a container that indexes every one of them; other
// codecs gain little (they reorder little or nothing) and may pack pictures otherwise.
bool VideoFrameReader::canAnswerAlone() const
{
    const AVCodecID codec = m_decoder->codec_id;
    return (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) && !m_timedByPlace && indexIsComplete();
}

const AVFrame* VideoFrameReader::findExact(std::int64_t ticks, NSError* error, std::int64_t nextTicks, bool alone)
{
    if (!m_input) {
        if (error)
            *error = AVErrorMake(AVErrorDecodeFailed, "The movie cannot be read any more.");
        return nullptr;
    }
    if (m_index)
        return indexedFrame(ticks, error);
    // Already known: the frame at hand is shown at that time, unless the picture shown then came
    // after it and could not be decoded.
    if (m_positioned && m_hasCurrent && !m_justSought) {
        const bool beforeFirst =
            m_currentTicks == m_firstTicks && ticks < m_currentTicks && ticks < firstPictureTicks();
        if (beforeFirst
            || (m_currentTicks <= ticks
                && ((m_hasAhead && ticks < m_aheadTicks) || (!m_hasAhead && m_decoderDrained)))) {
            const Missing missing = beforeFirst ? Missing::None : missingPicture(ticks);
            if (missing == Missing::None)
                return m_current.get();
            if (missing == Missing::Settled)
                return missingPictureError(error);
        }
    }

    // Decode on from here, or seek? On when the target lies ahead and no keyframe between
    // here and the target is known to let a seek skip frames.
    bool decodeOn = false;
    // Before a promised time, pictures after the one at hand may be missing.
    if (m_positioned && !m_decoderDrained && ticks >= m_promisedNext) {
        std::int64_t here = INT64_MIN;
        if (m_hasAhead)
            here = m_aheadTicks;
        else if (m_hasCurrent)
            here = m_currentTicks;
        else if (m_justSought && m_atStart)
            here = stream()->start_time != AV_NOPTS_VALUE ? stream()->start_time : 0;
        if (here != INT64_MIN && here <= ticks) {
            // A complete index tells where the keyframes are; a stream indexed as it is read
            // (MPEG-TS) only knows the part read so far: there, decode on over short spans.
            const bool shortSpan = ticks - here <= secondsToTicks(3.0);
            // Decoding on from here costs about what a seek to the keyframe and decoding from
            // there costs when that keyframe is no more than a few frames ahead. A bare stream is
            // only ever sought back to its start.
            if (m_timedByPlace)
                decodeOn = true;
            else if (indexIsComplete())
                decodeOn = keyframeAtOrBefore(ticks) <= here + 8 * frameDurationTicks();
            else
                decodeOn = shortSpan;
        }
    }
    if (decodeOn) {
        if (m_hasAhead)
            promoteAhead();
        if (m_hasCurrent && m_currentTicks == ticks)
            return m_current.get();
        const Landing landing = decodeUntil(ticks, nextTicks, error);
        if (landing == Landing::Found)
            return m_current.get();
        if (landing == Landing::Failed)
            return nullptr;
    }

    // Seek to the keyframe before the target; when a container lands after the target, seek
    // again further back (1, 2, 4... seconds) until the start.
    std::int64_t backoff = 0;
    for (int attempt = 0; attempt < kMaxLateSeeks; ++attempt) {
        if (!seekTo(ticks - backoff, error))
            return nullptr;
        Landing landing = alone ? decodeAlone(ticks) : decodeUntil(ticks, nextTicks, error);
        if (landing == Landing::Unsuited) {
            alone = false;
            if (!seekTo(ticks - backoff, error))
                return nullptr;
            landing = decodeUntil(ticks, nextTicks, error);
        }
        if (landing == Landing::Found)
            return m_current.get();
        if (landing == Landing::Failed)
            return nullptr;
        backoff = backoff == 0 ? secondsToTicks(1.0) : backoff * 2;
    }
    if (!rewindToStart(error))
        return nullptr;
    return decodeUntil(ticks, nextTicks, error) == Landing::Found ? m_current.get() : nullptr;
}

const AVFrame* VideoFrameReader::frameAfter(std::int64_t ticks, NSError* error)
{
    if (m_index)
        return indexedFrameAfter(ticks, error);
    if (!exactFrame(ticks, error))
        return nullptr;
    if (m_currentTicks > ticks)
        return m_current.get(); // before the first frame: the first one follows
    // The frame after the one shown is usually in hand already; otherwise decode on to it.
    while (!m_hasAhead) {
        if (m_decoderDrained || pull(m_scratch.get()) == Pull::End)
            return nullptr;
        const std::int64_t t = ticksOf(m_scratch.get());
        if (t <= m_currentTicks) {
            av_frame_unref(m_scratch.get()); // a damaged stream's time that goes back: passed over
            continue;
        }
        holdAhead(t);
    }
    promoteAhead();
    return m_current.get();
}

const AVFrame* VideoFrameReader::cheapFrameNear(std::int64_t ticks, std::int64_t low, std::int64_t high, NSError* error)
{
    if (!m_input) {
        if (error)
            *error = AVErrorMake(AVErrorDecodeFailed, "The movie cannot be read any more.");
        return nullptr;
    }
    const auto distance = [ticks](std::int64_t t) { return t > ticks ? t - ticks : ticks - t; };
    const std::int64_t before = keyframeAtOrBefore(ticks);
    const std::int64_t after = keyframeAfter(ticks);
    std::int64_t keyframe = INT64_MIN;
    if (before != INT64_MIN && before >= low)
        keyframe = before;
    if (after != INT64_MAX && after <= high && (keyframe == INT64_MIN || distance(after) < distance(keyframe)))
        keyframe = after;
    // The frame at the requested time is always acceptable: at or before the start, that is the
    // first picture, whatever the index's decode times suggest.
    const std::int64_t start = stream()->start_time != AV_NOPTS_VALUE ? stream()->start_time : 0;
    if (ticks <= start && start >= low && start <= high)
        keyframe = start;

    if (m_hasCurrent && !m_justSought && m_currentTicks >= low && m_currentTicks <= high
        && (keyframe == INT64_MIN || distance(m_currentTicks) <= distance(keyframe)))
        return m_current.get();
    // An indexed stream's pictures are each decoded from their own start: the exact one is as cheap.
    if (m_index)
        return nullptr;

    if (keyframe == INT64_MIN) {
        // No index to consult (a stream read as it comes): the frame after a plain seek, when it
        // falls in the window. A bare stream seeks to its start only: the exact frame is as cheap.
        if (before != INT64_MIN || after != INT64_MAX || m_timedByPlace)
            return nullptr;
        if (!seekTo(ticks, error))
            return nullptr;
    } else if (!seekTo(keyframe, error)) {
        return nullptr;
    }
    // A keyframe from the index is decoded alone; should its decoder give nothing for it
    // alone, or a seek without an index land elsewhere, the pictures are decoded as they come.
    Pull pulled = keyframe != INT64_MIN ? pullKeyframeAlone(m_scratch.get()) : Pull::End;
    if (pulled == Pull::End && keyframe != INT64_MIN) {
        av_frame_unref(m_scratch.get());
        if (!seekTo(keyframe, error))
            return nullptr;
    }
    if (pulled == Pull::End)
        pulled = pull(m_scratch.get());
    if (pulled == Pull::End) {
        m_justSought = false;
        return nullptr;
    }
    const std::int64_t t = ticksOf(m_scratch.get());
    if (m_atStart && (m_firstTicks == INT64_MIN || t < m_firstTicks))
        m_firstTicks = t;
    m_justSought = false;
    std::swap(m_current, m_scratch);
    av_frame_unref(m_scratch.get());
    m_currentTicks = t;
    m_hasCurrent = true;
    m_hasAhead = false;
    if (t < low || t > high)
        return nullptr;
    return m_current.get();
}

// --- Bare streams with an index of their pictures

std::shared_ptr<const PictureIndex> VideoFrameReader::indexPictures(const std::string& path, int streamIndex,
                                                                    const Options& options, NSError* error)
{
    Options plain = options;
    plain.pictures.reset();
    std::unique_ptr<VideoFrameReader> reader = open(path, streamIndex, plain, error);
    if (!reader)
        return nullptr;
    // Decoded as every reader with the index decodes it: on one thread, so that the decoder
    // gives the same pictures whatever its threads' timing.
    reader->m_pictureByPicture = true;
    if (!reader->makeDecoder(error))
        return nullptr;
    return reader->buildIndex(error);
}

// The whole stream decoded once, from its first keyframe, as restartAt(0) decodes it: each
// packet counted, each picture known by the packet that gave it. Nothing is kept of the pictures.
std::shared_ptr<const PictureIndex> VideoFrameReader::buildIndex(NSError* error)
{
    auto index = std::make_shared<PictureIndex>();
    // From the first byte, with the parser fresh: packets are cut as every later reading from a
    // place in the file cuts them.
    if (av_seek_frame(m_input.get(), m_streamIndex, 0, AVSEEK_FLAG_BYTE) < 0) {
        ++m_statistics.reopens;
        if (!openInput(error))
            return nullptr;
    }
    std::int64_t count = 0;
    std::int64_t offset = 0;
    int errors = 0;
    const auto take = [&] {
        receiveReady(errors, [&] {
            ++m_statistics.framesDecoded;
            const std::int64_t packet = m_scratch->pts != AV_NOPTS_VALUE ? m_scratch->pts : -1;
            const std::int64_t picture = index->pictureCount();
            index->packetOfPicture.push_back(packet);
            if (packet >= 0)
                index->picturesByPacket.emplace_back(packet, picture);
        });
    };
    while (readStreamPacket()) {
        const std::int64_t packet = count++;
        const std::int64_t at = offset;
        offset += m_packet->size;
        if (m_packet->flags & AV_PKT_FLAG_KEY)
            index->starts.push_back({packet, at, m_packet->size,
                                     packetPrint(m_packet->data, static_cast<std::size_t>(m_packet->size)), -1});
        // Before the first keyframe a picture refers to what the stream does not hold.
        if (index->starts.empty()) {
            av_packet_unref(m_packet.get());
            continue;
        }
        m_packet->pts = packet;
        m_packet->dts = AV_NOPTS_VALUE;
        if (avcodec_send_packet(m_decoder.get(), m_packet.get()) < 0)
            ++errors;
        av_packet_unref(m_packet.get());
        take();
        if (errors > kMaxConsecutiveDecodeErrors)
            break;
    }
    avcodec_send_packet(m_decoder.get(), nullptr);
    take();
    std::sort(index->picturesByPacket.begin(), index->picturesByPacket.end());
    for (PictureIndex::Start& start : index->starts)
        start.picture = index->pictureOfPacket(start.packet, -1);
    // Nothing of this reader is reused: it is let go with its decoder.
    m_positioned = false;
    return index;
}

std::int64_t VideoFrameReader::streamStartTicks() const
{
    const AVStream* s = stream();
    return s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
}

// Picture n is shown from the stream's start plus n frame durations until the next one; the
// first for earlier times, the last for later ones.
std::int64_t VideoFrameReader::pictureAtTicks(std::int64_t ticks) const
{
    const std::int64_t start = streamStartTicks();
    const std::int64_t picture = ticks <= start ? 0 : (ticks - start) / frameDurationTicks();
    return std::clamp<std::int64_t>(picture, 0, std::max<std::int64_t>(0, m_index->pictureCount() - 1));
}

std::int64_t VideoFrameReader::ticksOfPicture(std::int64_t picture) const
{
    return streamStartTicks() + picture * frameDurationTicks();
}

const AVFrame* VideoFrameReader::indexedFrame(std::int64_t ticks, NSError* error)
{
    if (m_index->pictureCount() == 0) {
        if (error)
            *error = AVErrorMake(AVErrorDecodeFailed, "No picture of the movie can be decoded.");
        return nullptr;
    }
    const std::int64_t picture = pictureAtTicks(ticks);
    if (m_hasCurrent && m_currentPicture == picture)
        return m_current.get();
    // Decoding on from where the decoder is gives what a fresh decoder gives from the same start;
    // from any other start, the picture is decoded afresh.
    std::size_t start = m_index->startFor(picture);
    for (;;) {
        const bool onTheWay = m_positioned && !m_decoderDrained && m_runStart == start && m_runLastPicture < picture;
        if (m_hasAhead && m_runStart == start && m_aheadPicture == picture) {
            promoteAhead();
            m_currentPicture = picture;
            return m_current.get();
        }
        if (!onTheWay && !restartAt(start, error))
            return nullptr;
        const Landing landing = decodeToPicture(picture, error);
        if (landing == Landing::Found)
            return m_current.get();
        if (landing == Landing::Failed)
            return nullptr;
        // Not from this start: a keyframe its decoding needs came before it, or is damaged.
        if (start == 0)
            break;
        start = m_index->startBefore(start, picture);
    }
    return missingPictureError(error);
}

const AVFrame* VideoFrameReader::indexedFrameAfter(std::int64_t ticks, NSError* error)
{
    if (m_index->pictureCount() == 0)
        return indexedFrame(ticks, error);
    const std::int64_t picture = ticks < streamStartTicks() ? 0 : pictureAtTicks(ticks) + 1;
    if (picture >= m_index->pictureCount())
        return nullptr;
    return indexedFrame(ticksOfPicture(picture), error);
}

// A fresh decoder at the start's keyframe: the file read from the keyframe's first byte when the
// packet read there is the one the index saw, else from the first byte with the packets before
// the keyframe read and counted, not decoded.
bool VideoFrameReader::restartAt(std::size_t startIndex, NSError* error)
{
    ++m_statistics.seeks;
    const PictureIndex::Start& start = m_index->starts[startIndex];
    av_frame_unref(m_current.get());
    av_frame_unref(m_ahead.get());
    m_hasCurrent = m_hasAhead = false;
    m_currentPicture = m_aheadPicture = m_runLastPicture = -1;
    m_positioned = false;
    m_demuxEnded = m_flushSent = m_decoderDrained = false;
    m_decoder.reset();
    if (!makeDecoder(error))
        return false;
    bool aligned = false;
    if (av_seek_frame(m_input.get(), m_streamIndex, start.offset, AVSEEK_FLAG_BYTE) >= 0 && readStreamPacket()) {
        aligned = m_packet->size == start.size
            && packetPrint(m_packet->data, static_cast<std::size_t>(m_packet->size)) == start.print;
        if (aligned) {
            m_packet->pts = start.packet;
            m_packet->dts = AV_NOPTS_VALUE;
            avcodec_send_packet(m_decoder.get(), m_packet.get());
        }
        av_packet_unref(m_packet.get());
    }
    if (aligned) {
        m_runPacket = start.packet + 1;
        m_runSendFrom = start.packet;
    } else {
        ++m_statistics.reopens;
        if (av_seek_frame(m_input.get(), m_streamIndex, 0, AVSEEK_FLAG_BYTE) < 0 && !openInput(error))
            return false;
        m_demuxEnded = false;
        m_runPacket = 0;
        m_runSendFrom = start.packet;
    }
    m_runStart = startIndex;
    m_positioned = true;
    return true;
}

// Decodes on until the picture comes out (Found), or one shown after it, or the end, or so many
// packets after its own that it cannot come any more (TooLate: not from this start).
VideoFrameReader::Landing VideoFrameReader::decodeToPicture(std::int64_t picture, NSError* error)
{
    const std::int64_t packet = m_index->packetOfPicture[static_cast<std::size_t>(picture)];
    const std::int64_t lastUseful =
        packet < 0 ? INT64_MAX : packet + kMaxReorderedPictures + std::max(1, m_decoder->thread_count) + 1;
    for (;;) {
        if (m_runPacket > lastUseful && !m_demuxEnded)
            return Landing::TooLate;
        if (pull(m_scratch.get()) == Pull::End) {
            if (m_cutShort && error)
                *error = AVErrorMake(AVErrorNoImageAtTime, "The movie's file ends before that time: it was cut short.");
            return m_cutShort ? Landing::Failed : Landing::TooLate;
        }
        const std::int64_t got = m_pulledPicture;
        if (got < picture) {
            av_frame_unref(m_scratch.get());
            continue;
        }
        if (got == picture) {
            std::swap(m_current, m_scratch);
            av_frame_unref(m_scratch.get());
            m_hasCurrent = true;
            m_justSought = false;
            m_currentTicks = ticksOfPicture(got);
            m_currentPicture = got;
            return Landing::Found;
        }
        // A picture after it came out first: kept for a request for it from this start.
        holdAhead(ticksOfPicture(got));
        m_aheadPicture = got;
        return Landing::TooLate;
    }
}

// The next packet of the video stream that holds data, into m_packet; false at the end.
bool VideoFrameReader::readStreamPacket()
{
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return false;
        if (m_packet->stream_index == m_streamIndex && m_packet->size > 0)
            return true;
        av_packet_unref(m_packet.get());
    }
}

// A frame of an indexed stream: the picture its packet gave when the stream was indexed (the
// packet's count came back as its time), into m_pulledPicture; false for a frame that is none.
bool VideoFrameReader::identifyPicture(AVFrame* frame)
{
    std::int64_t number = -1;
    if (frame->pts != AV_NOPTS_VALUE)
        number = m_index->pictureOfPacket(frame->pts, m_runLastPicture);
    else if (m_runLastPicture + 1 < m_index->pictureCount()
             && m_index->packetOfPicture[static_cast<std::size_t>(m_runLastPicture + 1)] < 0)
        number = m_runLastPicture + 1; // the decoder did not tell this one's packet when indexed either
    if (number < 0)
        return false;
    m_runLastPicture = std::max(m_runLastPicture, number);
    frame->best_effort_timestamp = ticksOfPicture(number);
    m_pulledPicture = number;
    return true;
}

// A packet of an indexed stream read from where the decoder started: counted, and sent with its
// count for its time unless it comes before the start. Takes the packet's data.
void VideoFrameReader::sendCounted(AVPacket* packet, int& consecutiveErrors)
{
    if (packet->stream_index != m_streamIndex || packet->size <= 0) {
        av_packet_unref(packet);
        return;
    }
    const std::int64_t count = m_runPacket++;
    if (count >= m_runSendFrom) {
        packet->pts = count;
        packet->dts = AV_NOPTS_VALUE;
        const int sent = avcodec_send_packet(m_decoder.get(), packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            ++consecutiveErrors;
    }
    av_packet_unref(packet);
}

} // namespace MediaEngine
