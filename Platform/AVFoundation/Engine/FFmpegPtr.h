#pragma once

// Private to the media engine: owners of FFmpeg's C objects. Include only from .cpp files of
// Platform/AVFoundation (and Platform/CoreVideo), never from a public header.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <string>

namespace MediaEngine {

// Closes an input opened by openInputFile (MediaProbe.h), and the file it reads.
void closeInputFile(AVFormatContext* context);

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { closeInputFile(context); }
};
// An input opened with openInputFile.
using InputFormatPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;

struct OutputFormatCloser {
    void operator()(AVFormatContext* context) const
    {
        if (!context)
            return;
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
// An output made with avformat_alloc_output_context2; closes its file too.
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatCloser>;

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct SwsFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

struct SwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

inline FramePtr makeFrame()
{
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket()
{
    return PacketPtr(av_packet_alloc());
}

// `frame` holding a writable picture of `format` at `width` × `height`, made when it holds no
// such picture yet (or shares it). Our pictures handed to FFmpeg are always of this kind, since
// libavutil lays them out as FFmpeg's SIMD code expects: aligned rows, padded planes.
inline bool makeWritablePicture(FramePtr& frame, AVPixelFormat format, int width, int height)
{
    if (!frame)
        frame = makeFrame();
    if (!frame)
        return false;
    if (frame->format == format && frame->width == width && frame->height == height && frame->buf[0]
        && av_frame_is_writable(frame.get()))
        return true;
    av_frame_unref(frame.get());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    // The padding too is read (and what is made of it thrown away): never hand over undefined bytes.
    for (AVBufferRef* buffer : frame->buf)
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    return true;
}

// FFmpeg's text for an error code.
inline std::string errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

} // namespace MediaEngine
