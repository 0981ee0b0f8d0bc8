/*
 * Builds a movie in one pass: pictures are converted and encoded to H.264, sound is resampled and
 * encoded to AAC, and the packets of both go interleaved into one FFmpeg muxer. Calls must come in
 * order: create, then addVideo and/or addAudio, then start, then the append calls, then finish;
 * m_started and m_finished refuse calls out of order. Pictures pass through a scaler, the encoder
 * and a queue of packets that wait for their durations. Sound passes through a resampler and a
 * FIFO that cuts it into the encoder's frame size. A method that fails answers false, or nullptr
 * from create, and fills the error when one is given.
 */
#include "Platform/AVFoundation/Engine/MovieEncoder.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace MediaEngine {

namespace {
// One tick is 1/90000 s, which holds common frame rates exactly: a frame lasts 3750 ticks at 24
// fps, 3600 at 25 and 3003 at 29.97.
constexpr AVRational kVideoTimeBase{1, MovieEncoder::kVideoTimeScale};
}

// Always answers false, so a caller can report and leave in one statement. A code of 0 means
// FFmpeg gave no reason, and the message is then `why` alone with a full stop.
bool MovieEncoder::fail(NSError* error, const std::string& why, int code)
{
    if (error)
        *error = AVErrorMake(AVErrorExportFailed, code ? why + ": " + errorText(code) + "." : why + ".");
    return false;
}

// Only chooses the muxer and remembers the path; the file itself is not created before start.
std::unique_ptr<MovieEncoder> MovieEncoder::create(const std::string& path, const std::string& muxer, NSError* error)
{
    quietLibraries();
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<MovieEncoder> encoder(new MovieEncoder());
    encoder->m_path = path;
    AVFormatContext* output = nullptr;
    const int made = avformat_alloc_output_context2(&output, nullptr, muxer.c_str(), path.c_str());
    // The context is tested as well as the code; if it were missing while `made` is 0, the message
    // would carry no FFmpeg reason.
    if (made < 0 || !output) {
        encoder->fail(error, "The movie format cannot be written", made);
        return nullptr;
    }
    encoder->m_output.reset(output);
    return encoder;
}

MovieEncoder::~MovieEncoder()
{
    // The FIFO is a raw pointer and has to be freed by hand, unlike the members held by smart
    // pointers. It is null when no sound was added.
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
}

bool MovieEncoder::addVideo(const VideoSettings& settings, NSError* error)
{
    // Tracks can only be added before start, because the header written there describes them all.
    if (m_started || m_video)
        return fail(error, "The movie already has its pictures");
    if (settings.width <= 0 || settings.height <= 0 || settings.width > 16384 || settings.height > 16384)
        return fail(error, "The picture size cannot be encoded");
    // libx264 is asked for by name because the preset and crf options below are its own; another
    // H.264 encoder is taken only when it is absent.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        if (error)
            *error = AVErrorMake(AVErrorEncoderNotFound, "No H.264 encoder is available.");
        return false;
    }
    m_video.reset(avcodec_alloc_context3(codec));
    if (!m_video)
        return fail(error, "The picture encoder cannot be made");
    // The content size stays as asked while the encoder's size is rounded up to even: 641 x 359 is
    // encoded as 642 x 360. appendVideo compares the two to tell whether a picture needs padding.
    m_contentWidth = settings.width;
    m_contentHeight = settings.height;
    m_video->width = settings.width + (settings.width & 1);
    m_video->height = settings.height + (settings.height & 1);
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->time_base = kVideoTimeBase;
    m_video->sample_aspect_ratio = AVRational{1, 1};
    // Decided on the padded height, so 719 rows become 720 and count as high definition.
    // appendVideo picks its conversion matrix from this tag, so the pixels and the tag agree.
    const bool highDefinition = m_video->height >= 720;
    m_video->colorspace = highDefinition ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    m_video->color_primaries = highDefinition ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
    m_video->color_trc = highDefinition ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    m_video->color_range = AVCOL_RANGE_MPEG;
    // Some containers, MP4 and QuickTime among them, keep the codec's parameter sets in the header
    // instead of in the packets. The flag has to be set before the encoder is opened.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These are private options of the encoder and take effect only if set before avcodec_open2.
    // Their results are not checked.
    av_opt_set(m_video->priv_data, "preset", settings.preset, 0);
    av_opt_set_double(m_video->priv_data, "crf", settings.crf, 0);
    const int opened = avcodec_open2(m_video.get(), codec, nullptr);
    if (opened < 0)
        return fail(error, "The picture encoder cannot be opened", opened);
    m_videoStream = avformat_new_stream(m_output.get(), nullptr);
    // Copied after the encoder is opened, since opening it is what fills in the extradata that the
    // header needs.
    if (!m_videoStream || avcodec_parameters_from_context(m_videoStream->codecpar, m_video.get()) < 0)
        return fail(error, "The picture track cannot be made");
    // This is a wish: the muxer may choose another time base when the header is written, so
    // packets are rescaled before they are written.
    m_videoStream->time_base = kVideoTimeBase;
    if (!makeWritablePicture(m_videoFrame, m_video->pix_fmt, m_video->width, m_video->height))
        return fail(error, "There is not enough memory for the pictures");
    return true;
}

bool MovieEncoder::addAudio(const AudioSettings& settings, NSError* error)
{
    if (m_started || m_audio)
        return fail(error, "The movie already has its sound");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        if (error)
            *error = AVErrorMake(AVErrorEncoderNotFound, "No AAC encoder is available.");
        return false;
    }
    m_audio.reset(avcodec_alloc_context3(codec));
    if (!m_audio)
        return fail(error, "The sound encoder cannot be made");
    m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_audio->sample_rate = settings.sampleRate;
    // The encoder is given mono or stereo only: 6 channels asked become 2, and 0 becomes 1. The
    // resampler mixes the source to this layout.
    av_channel_layout_default(&m_audio->ch_layout, std::clamp(settings.channels, 1, 2));
    m_audio->bit_rate = settings.bitRate;
    // One tick per sample, so a frame's pts is simply its count of samples from time zero.
    m_audio->time_base = AVRational{1, settings.sampleRate};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_audio.get(), codec, nullptr);
    if (opened < 0)
        return fail(error, "The sound encoder cannot be opened", opened);
    m_audioStream = avformat_new_stream(m_output.get(), nullptr);
    if (!m_audioStream || avcodec_parameters_from_context(m_audioStream->codecpar, m_audio.get()) < 0)
        return fail(error, "The sound track cannot be made");
    m_audioStream->time_base = m_audio->time_base;
    // The size is only a first allocation, at least one sample; av_audio_fifo_write enlarges the
    // FIFO when more arrives.
    m_fifo = av_audio_fifo_alloc(m_audio->sample_fmt, m_audio->ch_layout.nb_channels, std::max(1, m_audio->frame_size));
    if (!m_fifo)
        return fail(error, "There is not enough memory for the sound");
    return true;
}

bool MovieEncoder::start(NSError* error)
{
    // A second call does nothing and succeeds, so the header is written once.
    if (m_started)
        return true;
    if (!m_video && !m_audio)
        return fail(error, "The movie has no track");
    // Formats flagged AVFMT_NOFILE do their own input and output and need no file opened here.
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&m_output->pb, m_path.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        // avio_open2 leaves in the dictionary the options it did not use, so it is freed whether
        // or not the file opened.
        av_dict_free(&options);
        if (opened < 0)
            return fail(error, "The movie file cannot be created", opened);
    }
    const int written = avformat_write_header(m_output.get(), nullptr);
    if (written < 0)
        return fail(error, "The movie file cannot be started", written);
    m_started = true;
    return true;
}

bool MovieEncoder::appendPixels(const std::uint8_t* pixels, int bytesPerRow, int width, int height,
                                AVPixelFormat format, std::int64_t pts, NSError* error)
{
    // Only the first plane is copied below, so planar formats are refused. An unknown format gives
    // a negative count and is refused too.
    if (av_pix_fmt_count_planes(format) != 1)
        return fail(error, "The picture format is not packed");
    // The bytes that hold pixels, without row padding: 400 for a BGRA picture 100 wide. A smaller
    // bytesPerRow, such as 399, would make the rows overlap and is refused, as are negative
    // strides.
    const int rowBytes = av_image_get_linesize(format, width, 0);
    if (!pixels || width <= 0 || height <= 0 || rowBytes <= 0 || bytesPerRow < rowBytes)
        return fail(error, "The picture is empty");
    // libswscale reads its source in blocks that pass the end of a row, and of the last row: the
    // caller's pixels end at their last byte, so they are copied into a frame that libavutil lays
    // out (aligned rows, padded at the end).
    if (!makeWritablePicture(m_pixels, format, width, height))
        return fail(error, "There is not enough memory for the picture");
    av_image_copy_plane(m_pixels->data[0], m_pixels->linesize[0], pixels, bytesPerRow, rowBytes, height);
    // Matters for packed YUV, which appendVideo then reads as full range; it takes RGB as full
    // range whatever this says.
    m_pixels->color_range = AVCOL_RANGE_JPEG;
    return appendVideo(m_pixels.get(), pts, error);
}

bool MovieEncoder::appendVideo(const AVFrame* source, std::int64_t pts, NSError* error)
{
    if (!m_started || m_finished || !m_video)
        return fail(error, "The movie is not being written");
    if (!source || source->width <= 0 || source->height <= 0)
        return fail(error, "The picture is empty");
    // INT64_MIN means no picture yet. Equal times are refused as well, since durations are looked
    // up by picture time and an interval of 0 stands for "not known yet".
    if (m_lastPts != INT64_MIN && pts <= m_lastPts)
        return fail(error, "The picture times must increase");
    const auto format = static_cast<AVPixelFormat>(source->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor)
        return fail(error, "The picture format is unknown");
    // 4:2:0 pictures have even sides. An odd picture goes to 4:4:4 first, where its last column
    // and row are repeated up to the even size, and is subsampled from there: subsampled straight
    // from the odd size, the last column's colour is blended with nothing and comes out greyed.
    const bool padded = m_contentWidth != m_video->width || m_contentHeight != m_video->height;
    // sws_getCachedContext keeps the old context if nothing changed, else frees it and makes a new
    // one. Ownership is therefore released to it first, or the context would be freed twice.
    // Pictures may change size or format from one call to the next.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), source->width, source->height, format, m_contentWidth,
                                        m_contentHeight, padded ? AV_PIX_FMT_YUV444P : m_video->pix_fmt,
                                        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return fail(error, "The picture cannot be converted");
    // Follows the encoder's colour tag, so that players undo the same matrix as was applied here.
    const int* destinationMatrix =
        sws_getCoefficients(m_video->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    const int* sourceMatrix = destinationMatrix;
    int sourceFullRange = 1;
    // RGB keeps the defaults set above. YUV brings its own matrix and range; when the matrix is
    // unspecified the height decides, so 1280 x 720 is read as BT.709 and 640 x 480 as BT.601.
    if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        sourceMatrix = sws_getCoefficients(source->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
                                               : source->colorspace == AVCOL_SPC_UNSPECIFIED
                                               ? (source->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601)
                                               : SWS_CS_ITU601);
        sourceFullRange = source->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    }
    // The destination range is 0, limited, as the encoder is tagged. Brightness 0 and contrast and
    // saturation 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture unaltered.
    sws_setColorspaceDetails(m_scaler.get(), sourceMatrix, sourceFullRange, destinationMatrix, 0, 0, 1 << 16, 1 << 16);
    // Asked for again at each picture, because the encoder may still hold a reference to the
    // buffers of an earlier one.
    if (!makeWritablePicture(m_videoFrame, m_video->pix_fmt, m_video->width, m_video->height))
        return fail(error, "There is not enough memory for the picture");
    if (!padded) {
        sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, m_videoFrame->data,
                  m_videoFrame->linesize);
    } else if (!subsampleWithEdges(source, destinationMatrix)) {
        return fail(error, "The picture cannot be converted");
    }
    // A picture's duration is known only when the next arrives: after times 0 and 3000, picture 0
    // gets 3000. It is recorded before encoding, so that writePendingVideo can already use it.
    if (m_lastPts != INT64_MIN) {
        m_lastInterval = pts - m_lastPts;
        m_durations[m_lastPts] = m_lastInterval;
    }
    m_lastPts = pts;
    m_videoFrame->pts = pts;
    return encodeVideo(m_videoFrame.get(), error);
}

// Works in two passes through m_edged: m_scaler fills the content area, the edges are repeated,
// then m_subsampler makes the 4:2:0 frame. Relies on appendVideo having set m_scaler to 4:4:4
// output and prepared m_videoFrame.
bool MovieEncoder::subsampleWithEdges(const AVFrame* source, const int* matrix)
{
    const int width = m_video->width;
    const int height = m_video->height;
    if (!makeWritablePicture(m_edged, AV_PIX_FMT_YUV444P, width, height))
        return false;
    if (sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, m_edged->data, m_edged->linesize)
        <= 0)
        return false;
    // In 4:4:4 the three planes have the full size and one byte per sample, so the same offsets
    // serve them all.
    for (int plane = 0; plane < 3; ++plane) {
        std::uint8_t* data = m_edged->data[plane];
        const int stride = m_edged->linesize[plane];
        // The column goes first, so that the row copied below is already complete and fills the
        // corner. For 5 x 3 content in a 6 x 4 frame, column 5 repeats column 4 in rows 0 to 2,
        // then row 3 repeats row 2.
        for (int y = 0; y < m_contentHeight && m_contentWidth < width; ++y)
            data[y * stride + m_contentWidth] = data[y * stride + m_contentWidth - 1];
        if (m_contentHeight < height)
            std::memcpy(data + m_contentHeight * stride, data + (m_contentHeight - 1) * stride,
                        static_cast<std::size_t>(width));
    }
    m_subsampler.reset(sws_getCachedContext(m_subsampler.release(), width, height, AV_PIX_FMT_YUV444P, width, height,
                                            m_video->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                                            nullptr));
    if (!m_subsampler)
        return false;
    // Matrix and range are the same on both sides: only the resolution of the colour planes
    // changes.
    sws_setColorspaceDetails(m_subsampler.get(), matrix, 0, matrix, 0, 0, 1 << 16, 1 << 16);
    return sws_scale(m_subsampler.get(), m_edged->data, m_edged->linesize, 0, height, m_videoFrame->data,
                     m_videoFrame->linesize)
        > 0;
}

// A null frame tells the encoder that no more will come, and makes it give up the pictures it
// holds back.
bool MovieEncoder::encodeVideo(AVFrame* frame, NSError* error)
{
    const int sent = avcodec_send_frame(m_video.get(), frame);
    if (sent < 0 && sent != AVERROR_EOF)
        return fail(error, "The picture cannot be encoded", sent);
    // Emptied after each frame, so the encoder has room for the next. EAGAIN means it wants more
    // input, EOF that a flush is complete; one frame may yield no packet or several.
    for (;;) {
        PacketPtr packet = makePacket();
        const int received = avcodec_receive_packet(m_video.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0)
            return fail(error, "The picture cannot be encoded", received);
        m_pendingVideo.push_back(std::move(packet));
    }
    return writePendingVideo(frame == nullptr, error);
}

// Packets wait until the picture after theirs gives them a duration, so that the movie's last
// picture lasts as long as the one before it instead of not at all.
bool MovieEncoder::writePendingVideo(bool all, NSError* error)
{
    // Stops at the first packet without a duration, which keeps the encoder's order. If packets
    // come as 0, 9000, 3000, 6000 and 9000 is the latest picture, 3000 and 6000 wait behind it
    // although their durations are known.
    auto it = m_pendingVideo.begin();
    for (; it != m_pendingVideo.end(); ++it) {
        AVPacket* packet = it->get();
        const auto duration = m_durations.find(packet->pts);
        if (duration == m_durations.end() && !all)
            break;
        // Set before the rescaling below, which converts the duration along with the times. The
        // fallback is reached only when flushing.
        packet->duration = duration != m_durations.end() ? duration->second : m_lastInterval;
        if (duration != m_durations.end())
            m_durations.erase(duration);
        packet->stream_index = m_videoStream->index;
        av_packet_rescale_ts(packet, m_video->time_base, m_videoStream->time_base);
        const int written = av_interleaved_write_frame(m_output.get(), packet);
        if (written < 0) {
            // The failed packet is dropped too: av_interleaved_write_frame takes over its contents
            // even when it fails.
            m_pendingVideo.erase(m_pendingVideo.begin(), it + 1);
            return fail(error, "The movie file cannot be written", written);
        }
    }
    m_pendingVideo.erase(m_pendingVideo.begin(), it);
    return true;
}

bool MovieEncoder::appendAudio(const AVFrame* frame, std::int64_t startSample, NSError* error)
{
    if (!m_started || m_finished || !m_audio)
        return fail(error, "The movie is not being written");
    // An empty buffer is no error and leaves everything as it was, including the start time.
    if (!frame || frame->nb_samples <= 0)
        return true;
    // Made once, from the first buffer with samples; later buffers must have the same format, rate
    // and channels.
    if (!m_resampler) {
        SwrContext* resampler = nullptr;
        AVChannelLayout input{};
        // Sound that does not tell its channels is taken as stereo.
        if (av_channel_layout_copy(&input, &frame->ch_layout) < 0 || input.nb_channels <= 0)
            av_channel_layout_default(&input, 2);
        const int made =
            swr_alloc_set_opts2(&resampler, &m_audio->ch_layout, m_audio->sample_fmt, m_audio->sample_rate, &input,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        if (made < 0 || swr_init(resampler) < 0) {
            swr_free(&resampler);
            return fail(error, "The sound cannot be converted");
        }
        m_resampler.reset(resampler);
    }
    // Only the first buffer's startSample is used, with negative ones raised to 0. Later times
    // come from counting samples, so the buffers are laid end to end.
    if (m_audioNextSample < 0) {
        m_fifoStartSample = std::max<std::int64_t>(0, startSample);
        m_audioNextSample = m_fifoStartSample;
    }
    // An upper bound that includes samples the resampler kept from earlier calls, so one
    // conversion can take all of its output.
    const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (capacity <= 0)
        return true;
    std::uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, m_audio->ch_layout.nb_channels, capacity,
                                           m_audio->sample_fmt, 0)
        < 0)
        return fail(error, "There is not enough memory for the sound");
    const int produced = swr_convert(m_resampler.get(), converted, capacity,
                                     const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    // The result is kept instead of returned at once, so that the conversion buffers are freed on
    // failure too.
    bool ok = true;
    if (produced > 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), produced) < produced)
        ok = fail(error, "There is not enough memory for the sound");
    // The samples are one block whose address is in the first entry, so they go before the array
    // of pointers.
    av_freep(&converted[0]);
    av_freep(&converted);
    return ok && drainAudioFifo(false, error);
}

// The encoder takes frames of a fixed size, and only the last may be shorter. With 1024 a frame
// and 2500 samples waiting, two frames are sent and 452 samples stay for the next call, or go out
// as a short frame when `all` is set.
bool MovieEncoder::drainAudioFifo(bool all, NSError* error)
{
    const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (all && av_audio_fifo_size(m_fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        FramePtr frame = makeFrame();
        frame->nb_samples = count;
        frame->format = m_audio->sample_fmt;
        frame->sample_rate = m_audio->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_audio->ch_layout);
        // The buffer's size is computed from the sample count, format and layout, so those are set
        // first.
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return fail(error, "There is not enough memory for the sound");
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), count);
        frame->pts = m_fifoStartSample;
        m_fifoStartSample += count;
        if (!encodeAudio(frame.get(), error))
            return false;
    }
    return true;
}

// Unlike pictures, sound packets are written as soon as they come out. A null frame flushes the
// encoder.
bool MovieEncoder::encodeAudio(AVFrame* frame, NSError* error)
{
    const int sent = avcodec_send_frame(m_audio.get(), frame);
    if (sent < 0 && sent != AVERROR_EOF)
        return fail(error, "The sound cannot be encoded", sent);
    for (;;) {
        PacketPtr packet = makePacket();
        const int received = avcodec_receive_packet(m_audio.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail(error, "The sound cannot be encoded", received);
        packet->stream_index = m_audioStream->index;
        av_packet_rescale_ts(packet.get(), m_audio->time_base, m_audioStream->time_base);
        const int written = av_interleaved_write_frame(m_output.get(), packet.get());
        if (written < 0)
            return fail(error, "The movie file cannot be written", written);
    }
}

bool MovieEncoder::finish(NSError* error)
{
    if (!m_started || m_finished)
        return fail(error, "The movie is not being written");
    // Set before the work, so a finish that fails cannot be tried again and nothing more can be
    // appended.
    m_finished = true;
    if (m_video) {
        // Picture times strictly increase, so an interval still at 0 means that only one picture
        // came.
        if (m_lastPts != INT64_MIN && m_lastInterval == 0)
            m_lastInterval = kVideoTimeScale / 30; // a single picture: one frame of 30 per second
        if (!encodeVideo(nullptr, error))
            return false;
    }
    // A negative value means no sound ever arrived, so there is nothing to drain.
    if (m_audio && m_audioNextSample >= 0) {
        if (m_resampler) {
            // What the resampler still holds, which may be more than one buffer's worth.
            std::uint8_t** converted = nullptr;
            const int capacity = 4096;
            if (av_samples_alloc_array_and_samples(&converted, nullptr, m_audio->ch_layout.nb_channels, capacity,
                                                   m_audio->sample_fmt, 0)
                >= 0) {
                for (;;) {
                    // No input means flush. With 5000 samples held, the first turn gives 4096 and
                    // the second 904, which is less than the capacity and ends the loop.
                    const int produced = swr_convert(m_resampler.get(), converted, capacity, nullptr, 0);
                    if (produced <= 0
                        || av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), produced) < produced
                        || produced < capacity)
                        break;
                }
                av_freep(&converted[0]);
                av_freep(&converted);
            }
        }
        if (!drainAudioFifo(true, error) || !encodeAudio(nullptr, error))
            return false;
    }
    // Both encoders must be drained by now, since no packet can follow the trailer.
    const int trailer = av_write_trailer(m_output.get());
    if (trailer < 0)
        return fail(error, "The movie file cannot be completed", trailer);
    if (m_output->pb) {
        // Closing writes out what is still buffered, so a full disk may show only here; that is
        // why its result counts as a failure of the movie.
        const int closed = avio_closep(&m_output->pb);
        if (closed < 0)
            return fail(error, "The movie file cannot be completed", closed);
    }
    return true;
}

} // namespace MediaEngine
