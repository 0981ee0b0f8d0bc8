#include "Platform/AVFoundation/Engine/MediaProbe.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/CoreMedia/CMTimeMath.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <limits>
#include <mutex>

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
    const CMTimeMath::Int128 ticks = CMTimeMath::roundedQuotient(n, d, CMTimeRoundingMethod::RoundTowardNegativeInfinity);
    if (ticks > maxTicks)
        return maxTicks;
    if (ticks < -maxTicks)
        return -maxTicks;
    return static_cast<std::int64_t>(ticks);
}

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

AVFormatContext* openInputFile(const std::string& path, NSError* error)
{
    quietLibraries();
    AVFormatContext* context = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int status = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) {
        if (error) {
            if (status == AVERROR(ENOENT))
                *error = AVErrorMake(AVErrorFileFormatNotRecognized, "The file \"" + path + "\" does not exist.");
            else if (status == AVERROR_INVALIDDATA || status == AVERROR_EOF)
                *error = AVErrorMake(AVErrorFileFormatNotRecognized,
                                     "The file \"" + path + "\" is not a movie that can be read.");
            else
                *error = AVErrorMake(AVErrorFileFailedToParse,
                                     "The file \"" + path + "\" cannot be opened: " + errorText(status) + ".");
        }
        return nullptr;
    }
    return context;
}

ProbeResult probeFile(const std::string& path)
{
    ProbeResult result;
    InputFormatPtr input(openInputFile(path, &result.error));
    if (!input)
        return result;
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) {
        result.error = AVErrorMake(AVErrorFileFailedToParse,
                                   "The file \"" + path + "\" cannot be read: " + errorText(found) + ".");
        return result;
    }
    result.opened = true;
    result.formatName = input->iformat ? input->iformat->name : "";
    result.metadata = tagsOf(input->metadata);

    CMTime earliest = kCMTimePositiveInfinity;
    CMTime latest = kCMTimeNegativeInfinity;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        StreamFacts facts;
        facts.index = static_cast<int>(i);
        facts.trackID = stream->id > 0 ? stream->id : static_cast<int>(i) + 1;
        facts.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        switch (parameters->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            facts.mediaType = AVMediaTypeVideo;
            break;
        case AVMEDIA_TYPE_AUDIO:
            facts.mediaType = AVMediaTypeAudio;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            facts.mediaType = AVMediaTypeSubtitle;
            break;
        case AVMEDIA_TYPE_DATA:
            facts.mediaType = AVMediaTypeMetadata;
            break;
        default:
            break;
        }
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        facts.codecName = descriptor ? descriptor->name : "";
        facts.decodable = (parameters->codec_type == AVMEDIA_TYPE_VIDEO || parameters->codec_type == AVMEDIA_TYPE_AUDIO) &&
                          decoderAccepts(parameters);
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
        const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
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

        if (!facts.attachedPicture && !facts.mediaType.empty() && facts.timeBaseNum > 0 && facts.timeBaseDen > 0 &&
            (parameters->codec_type == AVMEDIA_TYPE_VIDEO || parameters->codec_type == AVMEDIA_TYPE_AUDIO)) {
            const CMTime start = timeFromTicks(facts.startTicks, facts.timeBaseNum, facts.timeBaseDen);
            earliest = CMTimeMinimum(earliest, start);
            if (facts.durationTicks >= 0)
                latest = CMTimeMaximum(latest, CMTimeAdd(start, timeFromTicks(facts.durationTicks, facts.timeBaseNum,
                                                                              facts.timeBaseDen)));
        }
        result.streams.push_back(std::move(facts));
    }

    const int bestVideo = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (const StreamFacts& s : result.streams) {
        if (s.mediaType != AVMediaTypeVideo || s.attachedPicture)
            continue;
        if (result.videoStream < 0 || s.index == bestVideo)
            result.videoStream = s.index;
    }
    const int bestAudio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (bestAudio >= 0)
        result.audioStream = bestAudio;

    // Time zero is the first picture of the movie (of its sound without pictures): a grab at
    // zero is the first frame even when a sound track starts a little earlier.
    if (result.videoStream >= 0) {
        const StreamFacts& video = result.streams[static_cast<std::size_t>(result.videoStream)];
        result.origin = timeFromTicks(video.startTicks, video.timeBaseNum, video.timeBaseDen);
    } else if (CMTIME_IS_NUMERIC(earliest)) {
        result.origin = earliest;
    }
    if (CMTIME_IS_NUMERIC(latest) && CMTimeCompare(latest, result.origin) >= 0)
        result.duration = CMTimeSubtract(latest, result.origin);
    else if (input->duration != AV_NOPTS_VALUE && input->duration >= 0)
        result.duration = CMTimeMake(input->duration, AV_TIME_BASE);
    else if (result.videoStream >= 0 || result.audioStream >= 0)
        result.duration = kCMTimeIndefinite;

    for (const StreamFacts& s : result.streams)
        if (s.decodable && !s.attachedPicture && (s.mediaType == AVMediaTypeVideo || s.mediaType == AVMediaTypeAudio))
            result.playable = true;
    if (!result.playable)
        result.error = AVErrorMake(AVErrorDecoderNotFound, "The file \"" + path + "\" holds no picture or sound that can be decoded.");
    return result;
}

} // namespace MediaEngine
