/*
 * Turns one audio stream of a media file into chunks of 16-bit stereo, each stamped with its media
 * time and pace. open() sets up demuxer and codec, and start() must succeed before next() gives
 * sound. Within next(), packets go from the demuxer to the codec and decoded frames to take(),
 * which resamples them and trims them to the start. From there sound goes straight into the chunk
 * at rate 1, otherwise through a filter graph that drainGraph() empties. At the end the codec is
 * flushed first, then the graph.
 */
#include "Platform/AVFoundation/Player/AudioDecoder.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Player/AudioRing.h"
#include "Platform/AVFoundation/Player/PlaybackClock.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace MediaEngine;

namespace PlayerEngine {

namespace {

// Counted within one call of next(), receive and send errors together. A damaged stretch is passed
// over, while a stream that yields errors and no sound ends at the 1001st.
constexpr int kMaxConsecutiveErrors = 1000;
// The longest silence put before a sound that begins late; a later beginning is played where the
// sound begins (and the clock follows it there).
constexpr std::int64_t kLongestLeadingSilence = 60 * kNanosecondsPerSecond;

// The graph owns its filters, so the source and sink pointers kept beside it are borrowed and die
// with it.
struct GraphFree {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, GraphFree>;

// Owns a layout, which may hold an allocated channel map; a copy of the struct would free that map
// twice, hence no copying.
struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

// Tempo steps of atempo within 0.5 to 2, where it sounds best, whose product is the rate.
std::vector<double> tempoSteps(double rate)
{
    // Rate 4 gives 2 and 2, rate 3 gives 2 and 1.5, rate 0.25 gives 0.5 and 0.5. A rate of zero or
    // less would never leave the second loop; start() keeps those out through canPlayAtRate().
    std::vector<double> steps;
    while (rate > 2.0) {
        steps.push_back(2.0);
        rate /= 2.0;
    }
    while (rate < 0.5) {
        steps.push_back(0.5);
        rate /= 0.5;
    }
    steps.push_back(rate);
    return steps;
}

} // namespace

// Path, stream index, origin and codec stay for the decoder's life, while the input may be
// reopened. The fields from rate down describe one run and are set anew by start(), in part
// through makeGraph().
struct AudioDecoder::Impl {
    std::string path;
    int streamIndex = -1;
    CMTime origin = kCMTimeZero;
    std::int64_t originNanoseconds = 0;

    InputFormatPtr input;
    CodecContextPtr decoder;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    FramePtr filtered = makeFrame();

    SwrPtr resampler;
    int resamplerRate = 0;
    int resamplerFormat = -1;
    ChannelLayout resamplerLayout;
    // Interleaved stereo samples of the frame in hand; kept between frames to reuse its memory.
    std::vector<std::int16_t> converted;

    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::int64_t samplesPushed = 0;
    bool graphFailed = false; // the time-stretching filter refused sound: the stream ends there

    double rate = 1;
    std::int64_t skipUntil = INT64_MIN; // media nanoseconds; INT64_MIN once the start is found
    std::int64_t nextNanoseconds = 0; // media time of the next byte given out
    // Where the previous frame ended, which stands in for the time of a frame that carries none.
    std::int64_t expectedFrameNanoseconds = 0;
    bool demuxEnded = false;
    bool flushSent = false;
    bool filterFlushed = false;
    // True until start() succeeds, so next() on a decoder not yet started returns false at once.
    bool ended = true;

    // Serves open() and also start(), when a seek fails. On failure input is null, and start()
    // then refuses every later call.
    bool openInput(NSError* error)
    {
        input.reset(openInputFile(path, error));
        if (!input)
            return false;
        if (avformat_find_stream_info(input.get(), nullptr) < 0 || streamIndex < 0
            || static_cast<unsigned>(streamIndex) >= input->nb_streams
            || input->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            if (error)
                *error =
                    AVErrorMake(AVErrorFileFailedToParse, "The movie's sound cannot be found in \"" + path + "\".");
            input.reset();
            return false;
        }
        // Lets the demuxer skip the packets of the other streams rather than hand them to next().
        for (unsigned i = 0; i < input->nb_streams; ++i)
            input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        demuxEnded = false;
        return true;
    }

    const AVStream* stream() const { return input->streams[streamIndex]; }

    // Timestamps run on the container's clock, so the origin is taken off: 1500 ticks of 1/1000 s
    // with an origin of 0.5 s are 1000000000 ns of media time.
    std::int64_t mediaNanosecondsOfTicks(std::int64_t ticks) const
    {
        const AVRational base = stream()->time_base;
        return nanosecondsOf(timeFromTicks(ticks, base.num, base.den)) - originNanoseconds;
    }

    // Keeps the present resampler while rate, format and layout stay the same. It holds back a few
    // samples between calls, and making a new one for each frame would lose them at every
    // boundary.
    bool makeResampler(const AVFrame* f)
    {
        ChannelLayout in;
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0) {
            // A frame that names no layout gets the usual one for its channel count, so two
            // channels count as stereo; a count of zero is treated as one.
            av_channel_layout_default(&in.layout, std::max(1, f->ch_layout.nb_channels));
        } else if (av_channel_layout_copy(&in.layout, &f->ch_layout) < 0) {
            return false;
        }
        if (resampler && resamplerRate == f->sample_rate && resamplerFormat == f->format
            && av_channel_layout_compare(&resamplerLayout.layout, &in.layout) == 0)
            return true;
        resampler.reset();
        SwrContext* context = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_S16, AudioRing::kSampleRate, &in.layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr)
            < 0)
            return false;
        resampler.reset(context);
        if (swr_init(resampler.get()) < 0) {
            resampler.reset();
            return false;
        }
        resamplerRate = f->sample_rate;
        resamplerFormat = f->format;
        av_channel_layout_uninit(&resamplerLayout.layout);
        return av_channel_layout_copy(&resamplerLayout.layout, &in.layout) >= 0;
    }

    // Chains the source, the tempo steps, a format filter and the sink. At rate 1 no graph is
    // left, which is how take() and next() know to bypass it. A graph that was told of its end
    // accepts no more sound, so each start() needs a fresh one.
    bool makeGraph()
    {
        graph.reset();
        source = nullptr;
        sink = nullptr;
        samplesPushed = 0;
        filterFlushed = false;
        graphFailed = false;
        if (rate == 1.0)
            return true;
        graph.reset(avfilter_graph_alloc());
        if (!graph)
            return false;
        char arguments[160];
        // Must describe exactly what take() pushes. The time base of one sample lets a plain
        // sample count serve as the timestamp.
        std::snprintf(arguments, sizeof arguments, "time_base=1/%d:sample_rate=%d:sample_fmt=s16:channel_layout=stereo",
                      AudioRing::kSampleRate, AudioRing::kSampleRate);
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", arguments, nullptr,
                                         graph.get())
            < 0)
            return false;
        AVFilterContext* previous = source;
        int index = 0;
        for (double step : tempoSteps(rate)) {
            AVFilterContext* tempo = nullptr;
            char name[32];
            char tempoArguments[48];
            std::snprintf(name, sizeof name, "tempo%d", index++);
            std::snprintf(tempoArguments, sizeof tempoArguments, "tempo=%.9f", step);
            if (avfilter_graph_create_filter(&tempo, avfilter_get_by_name("atempo"), name, tempoArguments, nullptr,
                                             graph.get())
                    < 0
                || avfilter_link(previous, 0, tempo, 0) < 0)
                return false;
            previous = tempo;
        }
        AVFilterContext* format = nullptr;
        char formatArguments[96];
        // Pins the sink's format, because drainGraph() copies the first plane as interleaved
        // 16-bit stereo without looking at the frame's own format.
        std::snprintf(formatArguments, sizeof formatArguments, "sample_fmts=s16:sample_rates=%d:channel_layouts=stereo",
                      AudioRing::kSampleRate);
        if (avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "format", formatArguments, nullptr,
                                         graph.get())
                < 0
            || avfilter_link(previous, 0, format, 0) < 0)
            return false;
        if (avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                         graph.get())
                < 0
            || avfilter_link(format, 0, sink, 0) < 0)
            return false;
        return avfilter_graph_config(graph.get(), nullptr) >= 0;
    }

    // Media time covered by one output byte. At 192000 bytes per second that is about 5208 ns at
    // rate 1 and twice as much at rate 2, where each second heard covers two of the movie.
    double nanosecondsPerByte() const { return rate * 1e9 / AudioRing::kBytesPerSecond; }

    // Only the first piece stamps the chunk; later pieces follow it directly at the same pace.
    // After the start, media time advances by the bytes given out and not by frame timestamps.
    void emit(AudioChunk& chunk, const std::uint8_t* data, std::size_t size)
    {
        if (size == 0)
            return;
        if (chunk.bytes.empty()) {
            chunk.mediaNanoseconds = nextNanoseconds;
            chunk.mediaNanosecondsPerByte = nanosecondsPerByte();
        }
        chunk.bytes.insert(chunk.bytes.end(), data, data + size);
        nextNanoseconds += static_cast<std::int64_t>(static_cast<double>(size) * nanosecondsPerByte());
    }

    // Resamples a decoded frame, drops what lies before the start, and hands the rest on.
    void take(const AVFrame* f, AudioChunk& chunk)
    {
        if (f->nb_samples <= 0 || f->sample_rate <= 0 || !makeResampler(f))
            return;
        std::int64_t frameNanoseconds = expectedFrameNanoseconds;
        const std::int64_t ticks = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ticks != AV_NOPTS_VALUE)
            frameNanoseconds = mediaNanosecondsOfTicks(ticks);
        // For example, 1024 samples at 48000 Hz last 21333333 ns.
        const std::int64_t frameLength =
            static_cast<std::int64_t>(f->nb_samples) * kNanosecondsPerSecond / f->sample_rate;
        expectedFrameNanoseconds = frameNanoseconds + frameLength;

        // An upper bound that also counts samples held back from earlier frames. The buffer is
        // sized by it, and what swr_convert returns is the true count.
        const int capacity = swr_get_out_samples(resampler.get(), f->nb_samples);
        if (capacity <= 0)
            return;
        converted.resize(static_cast<std::size_t>(capacity) * AudioRing::kChannels);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(converted.data())};
        int produced = swr_convert(resampler.get(), out, capacity, const_cast<const std::uint8_t**>(f->extended_data),
                                   f->nb_samples);
        if (produced <= 0)
            return;
        int first = 0;
        int silence = 0;
        // Runs until the first frame that reaches past the start; clearing skipUntil below lets
        // later frames through whole.
        if (skipUntil != INT64_MIN) {
            if (frameNanoseconds + frameLength <= skipUntil)
                return; // wholly before the start
            // With the start at 1 s, a frame beginning at 0.99 s loses its first 480 samples. The
            // limit is needed because the resampler may have produced fewer than that.
            if (frameNanoseconds < skipUntil)
                first = static_cast<int>(std::min<std::int64_t>(
                    produced, (skipUntil - frameNanoseconds) * AudioRing::kSampleRate / kNanosecondsPerSecond));
            // Sound that begins after the start (a sound track delayed behind the pictures) is
            // preceded by silence, so that what is heard keeps time with the clock from the start.
            if (frameNanoseconds > skipUntil && frameNanoseconds - skipUntil <= kLongestLeadingSilence)
                silence =
                    static_cast<int>((frameNanoseconds - skipUntil) * AudioRing::kSampleRate / kNanosecondsPerSecond);
            // A trimmed frame or added silence begins exactly at the start. Sound beyond the
            // silence limit begins at its own time: for a start at 0, sound at 0.5 s gets 24000
            // silent samples per channel, while sound at 61 s gets none and is stamped 61 s.
            nextNanoseconds = silence > 0 ? skipUntil : std::max(skipUntil, frameNanoseconds);
            skipUntil = INT64_MIN;
        }
        if (silence > 0) {
            // Silence and trimming exclude each other, so first is 0 here and none of the zeros
            // are cut off again.
            converted.insert(converted.begin(), static_cast<std::size_t>(silence) * AudioRing::kChannels, 0);
            produced += silence;
        }
        const int count = produced - first;
        if (count <= 0)
            return;
        const auto* data = reinterpret_cast<const std::uint8_t*>(converted.data() + first * AudioRing::kChannels);
        const std::size_t size = static_cast<std::size_t>(count) * AudioRing::kBytesPerFrame;
        if (!graph) {
            emit(chunk, data, size);
            return;
        }
        FramePtr in = makeFrame();
        if (!in)
            return;
        in->format = AV_SAMPLE_FMT_S16;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (av_channel_layout_copy(&in->ch_layout, &stereo) < 0)
            return;
        in->sample_rate = AudioRing::kSampleRate;
        in->nb_samples = count;
        // Allocates by the format, layout and sample count set above, so those must come first.
        // The format is interleaved, so a single plane takes all the bytes.
        if (av_frame_get_buffer(in.get(), 0) < 0)
            return;
        std::memcpy(in->data[0], data, size);
        in->pts = samplesPushed;
        samplesPushed += count;
        if (av_buffersrc_add_frame(source, in.get()) < 0)
            graphFailed = true;
    }

    // What the time-stretching filter has ready; false when it has finished for good.
    bool drainGraph(AudioChunk& chunk)
    {
        // Empties the sink until it asks for more input, which is the true result. Its end of
        // stream and a real error both count as finished.
        for (;;) {
            const int got = av_buffersink_get_frame(sink, filtered.get());
            if (got == AVERROR(EAGAIN))
                return true;
            if (got < 0)
                return false;
            const std::size_t size =
                static_cast<std::size_t>(std::max(0, filtered->nb_samples)) * AudioRing::kBytesPerFrame;
            emit(chunk, filtered->data[0], size);
            // The sink overwrites the frame without releasing it, so each one must be released
            // before the next is fetched.
            av_frame_unref(filtered.get());
        }
    }
};

AudioDecoder::AudioDecoder() : d(std::make_unique<Impl>()) {}
AudioDecoder::~AudioDecoder() = default;

std::unique_ptr<AudioDecoder> AudioDecoder::open(const std::string& path, int streamIndex, const CMTime& origin,
                                                 NSError* error)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
    Impl& d = *decoder->d;
    d.path = path;
    d.streamIndex = streamIndex;
    d.origin = origin;
    d.originNanoseconds = nanosecondsOf(origin);
    if (!d.packet || !d.frame || !d.filtered) {
        if (error)
            *error = AVErrorMake(AVErrorOutOfMemory, "There is not enough memory to play the movie's sound.");
        return nullptr;
    }
    if (!d.openInput(error))
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(d.stream()->codecpar->codec_id);
    if (!codec) {
        if (error)
            *error = AVErrorMake(AVErrorDecoderNotFound, "The movie's sound is in a format that cannot be decoded.");
        return nullptr;
    }
    d.decoder.reset(avcodec_alloc_context3(codec));
    if (!d.decoder || avcodec_parameters_to_context(d.decoder.get(), d.stream()->codecpar) < 0
        || avcodec_open2(d.decoder.get(), codec, nullptr) < 0) {
        if (error)
            *error = AVErrorMake(AVErrorDecodeFailed, "The movie's sound cannot be decoded.");
        return nullptr;
    }
    d.decoder->pkt_timebase = d.stream()->time_base;
    return decoder;
}

bool AudioDecoder::start(std::int64_t mediaNanoseconds, double rate)
{
    // Set first and cleared only as the last step, so that after a failed start next() gives
    // nothing instead of sound from a half-prepared run.
    d->ended = true;
    if (!canPlayAtRate(rate) || !d->input)
        return false;
    const AVStream* s = d->stream();
    const std::int64_t streamStart = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    // Back from media time to the container's clock, the reverse of mediaNanosecondsOfTicks().
    const std::int64_t ticks =
        ticksFromTime(CMTimeAdd(timeOfNanoseconds(mediaNanoseconds), d->origin), s->time_base.num, s->time_base.den);
    // A time before the stream's first timestamp is moved up to it. Seeking backward lands at or
    // before the target, never past it when it succeeds, and take() drops the surplus.
    const int sought =
        av_seek_frame(d->input.get(), d->streamIndex, std::max(ticks, streamStart), AVSEEK_FLAG_BACKWARD);
    // Without a working seek the file is opened again and decoded from its beginning, with take()
    // dropping everything before the start.
    if (sought < 0 && !d->openInput(nullptr))
        return false;
    // Drops frames of the old position and ends the draining state a finished run leaves behind,
    // in which the codec would accept no packets. The resampler goes too, as it still holds old
    // samples.
    avcodec_flush_buffers(d->decoder.get());
    d->resampler.reset();
    d->rate = rate;
    if (!d->makeGraph()) {
        d->graph.reset();
        return false;
    }
    d->skipUntil = mediaNanoseconds;
    d->nextNanoseconds = mediaNanoseconds;
    d->expectedFrameNanoseconds = mediaNanoseconds;
    d->demuxEnded = false;
    d->flushSent = false;
    d->ended = false;
    return true;
}

bool AudioDecoder::next(AudioChunk& chunk)
{
    chunk.bytes.clear();
    Impl& i = *d;
    int errors = 0;
    while (chunk.bytes.empty()) {
        if (i.ended)
            return false;
        // Comes before asking the codec for more, so stretched sound is handed out before new
        // sound goes in. Whatever was drained ahead of the graph's end is still returned by this
        // call; the next one returns false.
        if (i.graph && (i.graphFailed || !i.drainGraph(chunk))) {
            i.ended = true;
            break;
        }
        if (!chunk.bytes.empty())
            break;
        if (i.filterFlushed) {
            i.ended = true; // a flushed filter that has nothing more and no end: give up on it
            break;
        }
        const int received = avcodec_receive_frame(i.decoder.get(), i.frame.get());
        if (received == 0) {
            // May add nothing to the chunk, when the frame lies before the start or went into the
            // graph; the loop then goes round again.
            i.take(i.frame.get(), chunk);
            av_frame_unref(i.frame.get());
            continue;
        }
        // After the flush no packet can follow, so a codec still asking for input is finished as
        // well.
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && i.flushSent)) {
            if (i.graph && !i.filterFlushed) {
                // The null frame marks the end for the graph, which then releases the tail it was
                // holding; the next round drains it. Setting the flag first makes this happen once
                // per run.
                i.filterFlushed = true;
                if (av_buffersrc_add_frame(i.source, nullptr) >= 0)
                    continue;
            }
            i.ended = true;
            break;
        }
        if (received != AVERROR(EAGAIN) && ++errors > kMaxConsecutiveErrors) {
            i.ended = true;
            break;
        }
        if (i.demuxEnded) {
            // A null packet makes the codec give out the frames it still holds and then report its
            // end.
            avcodec_send_packet(i.decoder.get(), nullptr);
            i.flushSent = true;
            continue;
        }
        const int read = av_read_frame(i.input.get(), i.packet.get());
        if (read < 0) {
            // Any other failure, a read error included, is taken as the end of the file, so sound
            // already inside the codec and graph is still played out.
            if (read != AVERROR(EAGAIN))
                i.demuxEnded = true;
            continue;
        }
        if (i.packet->stream_index == i.streamIndex) {
            // A packet the codec refuses is dropped and reading goes on with the next, up to the
            // error limit.
            const int sent = avcodec_send_packet(i.decoder.get(), i.packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++errors > kMaxConsecutiveErrors)
                i.ended = true;
        }
        av_packet_unref(i.packet.get());
    }
    return !chunk.bytes.empty();
}

} // namespace PlayerEngine
