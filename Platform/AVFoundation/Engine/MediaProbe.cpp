#include "Platform/AVFoundation/Engine/MediaProbe.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/CoreMedia/CMTimeMath.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MediaEngine {

namespace {

std::vector<std::pair<std::string, std::string>> tagsOf(const AVDictionary* dictionary)
{
    std::vector<std::pair<std::string, std::string>> tags;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace_back(entry->key, entry->value);
    return tags;
}

bool decoderAccepts(const AVCodecParameters* parameters)
{
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return false;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0)
        return false;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && (parameters->width <= 0 || parameters->height <= 0))
        return false;
    return avcodec_open2(context.get(), codec, nullptr) >= 0;
}

// The pictures and sounds that make the movie's timeline (cover pictures have no time).
bool isTimelineStream(const StreamFacts& s)
{
    return !s.attachedPicture && (s.mediaType == AVMediaTypeVideo || s.mediaType == AVMediaTypeAudio)
        && s.timeBaseNum > 0 && s.timeBaseDen > 0;
}

// The movie's pictures: its first enabled video track that is not a cover picture, preferably one
// that can be decoded.
int movieVideoStream(const std::vector<StreamFacts>& streams)
{
    int chosen = -1;
    int chosenRank = -1;
    for (const StreamFacts& s : streams) {
        if (s.mediaType != AVMediaTypeVideo || s.attachedPicture)
            continue;
        const int rank = (s.enabled ? 2 : 0) + (s.decodable ? 1 : 0);
        if (rank > chosenRank) {
            chosen = s.index;
            chosenRank = rank;
        }
    }
    return chosen;
}

// How far a sound may start before the pictures and still count as starting with them: its
// encoder's priming (one frame of AAC, MP3...), which containers without edit lists keep as
// samples that players drop, and a millisecond for containers that round times to milliseconds.
// Never more than a tenth of a second, whatever a damaged header claims.
CMTime primingOf(const AVCodecParameters* parameters)
{
    const CMTime rounding = CMTimeMake(1, 1000);
    if (parameters->sample_rate <= 0)
        return rounding;
    const int samples = std::max({parameters->frame_size, parameters->initial_padding, 0});
    return CMTimeMinimum(CMTimeAdd(CMTimeMake(samples, parameters->sample_rate), rounding), CMTimeMake(1, 10));
}

// Time zero of the movie: where the container's presentation timeline starts, its edit lists
// applied as FFmpeg reads them: the earliest start of its pictures and sounds. A video delayed by
// an empty edit starts after zero, as players show it. A sound that leads the pictures by no more
// than its priming leaves the first picture at zero.
CMTime timelineOrigin(const AVFormatContext* input, const std::vector<StreamFacts>& streams, int videoStream)
{
    CMTime origin = kCMTimePositiveInfinity;
    CMTime videoStart = kCMTimeInvalid;
    if (videoStream >= 0) {
        const StreamFacts& video = streams[static_cast<std::size_t>(videoStream)];
        videoStart = timeFromTicks(video.startTicks, video.timeBaseNum, video.timeBaseDen);
        if (CMTIME_IS_NUMERIC(videoStart))
            origin = videoStart;
    }
    for (const StreamFacts& s : streams) {
        const AVStream* stream = input->streams[s.index];
        if (!isTimelineStream(s) || stream->start_time == AV_NOPTS_VALUE)
            continue;
        const CMTime start = timeFromTicks(s.startTicks, s.timeBaseNum, s.timeBaseDen);
        if (CMTIME_IS_NUMERIC(videoStart) && s.mediaType == AVMediaTypeAudio
            && CMTimeCompare(CMTimeSubtract(videoStart, start), primingOf(stream->codecpar)) <= 0)
            continue;
        origin = CMTimeMinimum(origin, start);
    }
    return CMTIME_IS_NUMERIC(origin) ? origin : kCMTimeZero;
}

// The end of a bare video stream's pictures, each a frame long from the stream's start, counted
// through the whole file (what the probing read is still queued: reading on reads it all).
std::optional<CMTime> endOfElementaryStream(AVFormatContext* input)
{
    const AVStream* stream = input->streams[0];
    PacketPtr packet = makePacket();
    if (!packet || stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return std::nullopt;
    std::int64_t pictures = 0;
    for (;;) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            break;
        if (packet->stream_index == 0 && packet->size > 0)
            ++pictures;
        av_packet_unref(packet.get());
    }
    if (pictures == 0)
        return std::nullopt;
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return timeFromTicks(start + pictures * frameDurationTicks(stream), stream->time_base.num, stream->time_base.den);
}

// The latest end of the pictures' and sounds' packets, for files whose headers tell no duration
// (durations of zero, streams written to a pipe, a picture renamed as a movie): read from the
// streams' last keyframes when an index knows them, else through the whole file. Nothing when no
// packet has a time.
std::optional<CMTime> endOfPackets(AVFormatContext* input, const std::vector<StreamFacts>& streams)
{
    if (isElementaryStream(input))
        return endOfElementaryStream(input);
    std::int64_t from = INT64_MAX; // AV_TIME_BASE units; INT64_MIN: from where the probing left off
    for (const StreamFacts& s : streams) {
        if (!isTimelineStream(s))
            continue;
        AVStream* stream = input->streams[s.index];
        const int entries = avformat_index_get_entries_count(stream);
        const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
        from = last ? std::min(from, av_rescale_q(last->timestamp, stream->time_base, AV_TIME_BASE_Q)) : INT64_MIN;
    }
    // Without an index, the packets the probing read are still queued: reading on reads them all.
    if (from != INT64_MIN && from != INT64_MAX)
        av_seek_frame(input, -1, from, AVSEEK_FLAG_BACKWARD);
    PacketPtr packet = makePacket();
    if (!packet)
        return std::nullopt;
    std::optional<CMTime> end;
    for (;;) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            break;
        const std::int64_t ticks = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index >= 0 && static_cast<std::size_t>(packet->stream_index) < streams.size()
            && ticks != AV_NOPTS_VALUE) {
            const StreamFacts& s = streams[static_cast<std::size_t>(packet->stream_index)];
            if (isTimelineStream(s)) {
                const CMTime packetEnd =
                    timeFromTicks(ticks + std::max<std::int64_t>(0, packet->duration), s.timeBaseNum, s.timeBaseDen);
                end = end ? CMTimeMaximum(*end, packetEnd) : packetEnd;
            }
        }
        av_packet_unref(packet.get());
    }
    return end;
}

} // namespace

bool isUsablePixelAspect(int sampleAspectNum, int sampleAspectDen)
{
    if (sampleAspectNum <= 0 || sampleAspectDen <= 0)
        return false;
    const double aspect = static_cast<double>(sampleAspectNum) / sampleAspectDen;
    return aspect >= 1.0 / 16 && aspect <= 16;
}

CMTime timeFromTicks(std::int64_t ticks, int timeBaseNum, int timeBaseDen)
{
    if (timeBaseNum <= 0 || timeBaseDen <= 0)
        return kCMTimeInvalid;
    // value = ticks × num units of 1/den: exact.
    return CMTimeMath::timeFromValue(CMTimeMath::Int128(ticks) * timeBaseNum, 1, timeBaseDen, 0,
                                     CMTimeRoundingMethod::Default, false);
}

std::int64_t ticksFromTime(const CMTime& time, int timeBaseNum, int timeBaseDen)
{
    constexpr std::int64_t maxTicks = std::numeric_limits<std::int64_t>::max() / 4;
    if (CMTIME_IS_POSITIVE_INFINITY(time))
        return maxTicks;
    if (!CMTIME_IS_NUMERIC(time) || timeBaseNum <= 0 || timeBaseDen <= 0)
        return -maxTicks;
    // ticks = value / timescale × den / num, rounded down.
    const CMTimeMath::Int128 n = CMTimeMath::Int128(time.value) * timeBaseDen;
    const CMTimeMath::Int128 d = CMTimeMath::Int128(time.timescale) * timeBaseNum;
    const CMTimeMath::Int128 ticks =
        CMTimeMath::roundedQuotient(n, d, CMTimeRoundingMethod::RoundTowardNegativeInfinity);
    if (ticks > maxTicks)
        return maxTicks;
    if (ticks < -maxTicks)
        return -maxTicks;
    return static_cast<std::int64_t>(ticks);
}

bool isElementaryStream(const AVFormatContext* input)
{
    // FFmpeg's demuxers of bare video streams: each reads the stream as it comes and lets a
    // parser cut it into pictures.
    static const char* const kElementaryFormats[] = {"m4v",       "h261", "h263", "h264", "hevc",  "mpegvideo",
                                                     "cavsvideo", "avs2", "avs3", "vc1",  "dirac", "vvc"};
    if (!input || !input->iformat || !input->iformat->name || input->nb_streams != 1)
        return false;
    return std::any_of(std::begin(kElementaryFormats), std::end(kElementaryFormats),
                       [&](const char* name) { return std::strcmp(name, input->iformat->name) == 0; });
}

std::int64_t largestPicturePixels(int width, int height)
{
    constexpr std::int64_t kFullHD = 1920 * 1088;
    const std::int64_t declared = static_cast<std::int64_t>(std::max(0, width)) * std::max(0, height);
    return std::max(kFullHD, 4 * declared);
}

std::int64_t frameDurationTicks(const AVStream* stream)
{
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                       : stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{25, 1};
    return std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), stream->time_base));
}

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

namespace {

// The file FFmpeg reads through: opened and checked by us, so that what is read is the regular
// file that was checked (a FIFO put in its place later is never opened).
struct InputFile {
    int descriptor = -1;
};

int readInputFile(void* opaque, std::uint8_t* buffer, int size)
{
    const int descriptor = static_cast<InputFile*>(opaque)->descriptor;
    ssize_t count = 0;
    do
        count = ::read(descriptor, buffer, static_cast<std::size_t>(size));
    while (count < 0 && errno == EINTR);
    if (count == 0)
        return AVERROR_EOF;
    return count < 0 ? AVERROR(errno) : static_cast<int>(count);
}

std::int64_t seekInputFile(void* opaque, std::int64_t offset, int whence)
{
    const int descriptor = static_cast<InputFile*>(opaque)->descriptor;
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(descriptor, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

void freeInputIO(AVIOContext* io)
{
    if (!io)
        return;
    if (auto* file = static_cast<InputFile*>(io->opaque)) {
        ::close(file->descriptor);
        delete file;
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// Opens a regular file (links followed) without ever blocking: FIFOs, sockets, devices and
// folders are refused at once. -1 with `error` filled otherwise.
int openRegularFile(const std::string& path, NSError* error, AVAssetUnplayableReason* reason)
{
    const auto refuse = [&](AVError code, const std::string& why, AVAssetUnplayableReason because) {
        if (error)
            *error = AVErrorMake(code, "The file \"" + path + "\" cannot be opened: " + why);
        if (reason)
            *reason = because;
        return -1;
    };
    if (path.find('\0') != std::string::npos)
        return refuse(AVErrorFileFormatNotRecognized, "its name holds a NUL character.",
                      AVAssetUnplayableReason::Missing);
    // Non-blocking, so that opening a FIFO returns at once; reads of a regular file never block.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            if (error)
                *error = AVErrorMake(AVErrorFileFormatNotRecognized, "The file \"" + path + "\" does not exist.");
            if (reason)
                *reason = AVAssetUnplayableReason::Missing;
            return -1;
        }
        if (code == ENXIO) // a FIFO without a writer, or a socket
            return refuse(AVErrorFileFormatNotRecognized, "it is not a regular file.",
                          AVAssetUnplayableReason::NotAMovie);
        return refuse(AVErrorFileFailedToParse, std::string(std::strerror(code)) + ".",
                      AVAssetUnplayableReason::Unreadable);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return refuse(AVErrorFileFormatNotRecognized,
                      S_ISDIR(status.st_mode) ? "it is a folder." : "it is not a regular file.",
                      AVAssetUnplayableReason::NotAMovie);
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

// Whether the first bytes of the file are those of a format a demuxer knows, as sure as FFmpeg
// wants to be before it opens a file: a movie whose structure then cannot be read is damaged,
// not something else. Its name's extension alone does not count.
bool formatRecognised(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    // FFmpeg's own most, for formats whose mark lies deep (MPEG streams).
    constexpr std::size_t kMostProbed = 1 << 20;
    std::vector<std::uint8_t> bytes(kMostProbed + AVPROBE_PADDING_SIZE, 0);
    std::size_t size = 0;
    while (size < kMostProbed) {
        const ssize_t count = ::read(descriptor, bytes.data() + size, kMostProbed - size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        size += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    if (size == 0)
        return false;
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = bytes.data();
    probe.buf_size = static_cast<int>(size);
    int score = AVPROBE_SCORE_RETRY;
    return av_probe_input_format2(&probe, 1, &score) != nullptr;
}

} // namespace

void closeInputFile(AVFormatContext* context)
{
    if (!context)
        return;
    AVIOContext* io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    avformat_close_input(&context);
    freeInputIO(io);
}

AVFormatContext* openInputFile(const std::string& path, NSError* error, AVAssetUnplayableReason* reason)
{
    quietLibraries();
    const int descriptor = openRegularFile(path, error, reason);
    if (descriptor < 0)
        return nullptr;
    // FFmpeg's own file reader reads in pieces of this size too.
    constexpr int kBufferSize = 32768;
    auto* file = new InputFile{descriptor};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, kBufferSize, 0, file, readInputFile, nullptr, seekInputFile) : nullptr;
    AVFormatContext* context = io ? avformat_alloc_context() : nullptr;
    if (!context) {
        if (io)
            freeInputIO(io);
        else {
            av_free(buffer);
            ::close(descriptor);
            delete file;
        }
        if (error)
            *error = AVErrorMake(AVErrorOutOfMemory, "There is not enough memory to open the file \"" + path + "\".");
        if (reason)
            *reason = AVAssetUnplayableReason::Unreadable;
        return nullptr;
    }
    context->pb = io;
    AVDictionary* options = nullptr;
    // A playlist or reference inside a movie never reaches the network.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The name still tells FFmpeg the kind of file by its extension, as with its own reader.
    const int status = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) {
        // FFmpeg has freed the context, not the reader it was given.
        freeInputIO(io);
        if (error) {
            if (status == AVERROR_INVALIDDATA || status == AVERROR_EOF)
                *error = AVErrorMake(AVErrorFileFormatNotRecognized,
                                     "The file \"" + path + "\" is not a movie that can be read.");
            else
                *error = AVErrorMake(AVErrorFileFailedToParse,
                                     "The file \"" + path + "\" cannot be opened: " + errorText(status) + ".");
        }
        if (reason) {
            const bool readFailed = status == AVERROR(EIO) || status == AVERROR(EACCES) || status == AVERROR(EPERM);
            *reason = readFailed         ? AVAssetUnplayableReason::Unreadable
                : formatRecognised(path) ? AVAssetUnplayableReason::Damaged
                                         : AVAssetUnplayableReason::NotAMovie;
        }
        return nullptr;
    }
    return context;
}

ProbeResult probeFile(const std::string& path)
{
    ProbeResult result;
    InputFormatPtr input(openInputFile(path, &result.error, &result.unplayableReason));
    if (!input)
        return result;
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) {
        result.error = AVErrorMake(AVErrorFileFailedToParse,
                                   "The file \"" + path + "\" cannot be read: " + errorText(found) + ".");
        result.unplayableReason = AVAssetUnplayableReason::Damaged;
        return result;
    }
    result.opened = true;
    result.formatName = input->iformat ? input->iformat->name : "";
    result.elementaryStream = isElementaryStream(input.get());
    result.metadata = tagsOf(input->metadata);
    const bool marksEnabled = input->iformat && std::strstr(input->iformat->name, "mov") != nullptr;

    CMTime latest = kCMTimeNegativeInfinity;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        StreamFacts facts;
        facts.index = static_cast<int>(i);
        facts.trackID = stream->id > 0 ? stream->id : static_cast<int>(i) + 1;
        facts.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        // QuickTime and MP4 mark the tracks to present (FFmpeg shows them as default ones); other
        // containers have no such mark.
        facts.enabled = !marksEnabled || (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        switch (parameters->codec_type) {
        case AVMEDIA_TYPE_VIDEO: facts.mediaType = AVMediaTypeVideo; break;
        case AVMEDIA_TYPE_AUDIO: facts.mediaType = AVMediaTypeAudio; break;
        case AVMEDIA_TYPE_SUBTITLE: facts.mediaType = AVMediaTypeSubtitle; break;
        case AVMEDIA_TYPE_DATA: facts.mediaType = AVMediaTypeMetadata; break;
        default: break;
        }
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        facts.codecName = descriptor ? descriptor->name : "";
        facts.decodable = (parameters->codec_type == AVMEDIA_TYPE_VIDEO || parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            && decoderAccepts(parameters);
        facts.width = parameters->width;
        facts.height = parameters->height;
        facts.displayWidth = facts.width;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters->format)))
                facts.bitsPerSample = format->comp[0].depth;
            // The container's aspect (MP4's pasp or track size, Matroska's display size) wins over
            // the stream's own, as players have it.
            AVRational aspect = av_guess_sample_aspect_ratio(input.get(), input->streams[i], nullptr);
            // Scaled along the width only, as the platform's presentation size is. A ratio of huge
            // terms is rounded to terms of 30 bits: the rounded one is checked again and applied.
            if (isUsablePixelAspect(aspect.num, aspect.den)) {
                av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, 1 << 30);
                if (isUsablePixelAspect(aspect.num, aspect.den))
                    facts.displayWidth = static_cast<double>(facts.width) * aspect.num / aspect.den;
            }
        }
        facts.timeBaseNum = stream->time_base.num;
        facts.timeBaseDen = stream->time_base.den;
        facts.startTicks = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        facts.durationTicks = stream->duration != AV_NOPTS_VALUE ? stream->duration : -1;
        const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
            ? stream->avg_frame_rate
            : stream->r_frame_rate;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0 && !facts.attachedPicture)
            facts.nominalFrameRate = av_q2d(rate);
        size_t matrixSize = 0;
        const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
        if (matrix && matrixSize >= 9 * sizeof(std::int32_t)) {
            std::array<std::int32_t, 9> values{};
            std::memcpy(values.data(), matrix, sizeof values);
            facts.displayMatrix = values;
        }
        if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
            facts.languageCode = language->value;
        facts.bitRate = parameters->bit_rate;
        facts.metadata = tagsOf(stream->metadata);

        if (!facts.attachedPicture && !facts.mediaType.empty() && facts.timeBaseNum > 0 && facts.timeBaseDen > 0
            && (parameters->codec_type == AVMEDIA_TYPE_VIDEO || parameters->codec_type == AVMEDIA_TYPE_AUDIO)) {
            const CMTime start = timeFromTicks(facts.startTicks, facts.timeBaseNum, facts.timeBaseDen);
            // A header duration of zero is a header that was never filled in, not an empty stream.
            if (facts.durationTicks > 0)
                latest = CMTimeMaximum(
                    latest, CMTimeAdd(start, timeFromTicks(facts.durationTicks, facts.timeBaseNum, facts.timeBaseDen)));
        }
        result.streams.push_back(std::move(facts));
    }

    result.videoStream = movieVideoStream(result.streams);
    const int bestAudio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (bestAudio >= 0)
        result.audioStream = bestAudio;

    result.origin = timelineOrigin(input.get(), result.streams, result.videoStream);
    if (CMTIME_IS_NUMERIC(latest) && CMTimeCompare(latest, result.origin) > 0)
        result.duration = CMTimeSubtract(latest, result.origin);
    else if (input->duration != AV_NOPTS_VALUE && input->duration > 0
             && input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        result.duration = CMTimeMake(input->duration, AV_TIME_BASE);
    else if (const std::optional<CMTime> end = endOfPackets(input.get(), result.streams))
        result.duration = CMTimeCompare(*end, result.origin) > 0 ? CMTimeSubtract(*end, result.origin) : kCMTimeZero;
    else
        result.duration = kCMTimeZero; // nothing tells: never an unknown time for a movie that opened

    for (const StreamFacts& s : result.streams)
        if (s.decodable && !s.attachedPicture && (s.mediaType == AVMediaTypeVideo || s.mediaType == AVMediaTypeAudio))
            result.playable = true;
    if (!result.playable) {
        result.error = AVErrorMake(AVErrorDecoderNotFound,
                                   "The file \"" + path + "\" holds no picture or sound that can be decoded.");
        const bool holdsMedia = std::any_of(result.streams.begin(), result.streams.end(), [](const StreamFacts& s) {
            return !s.attachedPicture && (s.mediaType == AVMediaTypeVideo || s.mediaType == AVMediaTypeAudio);
        });
        result.unplayableReason =
            holdsMedia ? AVAssetUnplayableReason::Undecodable : AVAssetUnplayableReason::NotAMovie;
    } else {
        result.unplayableReason = AVAssetUnplayableReason::None;
    }
    return result;
}

} // namespace MediaEngine
