#pragma once

// Private to the media engine: an H.264 (libx264) and AAC movie file written through FFmpeg's
// muxers, for the asset writer and the export session. Pictures of any format and size are
// scaled to the encoded size; an odd size is encoded one pixel larger, the last column and row
// repeated, since 4:2:0 pictures have even sides.

#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/Foundation/NSError.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVAudioFifo;

namespace MediaEngine {

class MovieEncoder {
public:
    static constexpr int kVideoTimeScale = 90000;

    struct VideoSettings {
        int width = 0; // the picture; encoded padded to even sides
        int height = 0;
        int crf = 20;
        const char* preset = "fast";
    };
    struct AudioSettings {
        int sampleRate = 44100;
        int channels = 2;
        std::int64_t bitRate = 128000;
    };

    // `muxer`: "mov", "mp4", "ipod" (M4V and M4A), "3gp".
    static std::unique_ptr<MovieEncoder> create(const std::string& path, const std::string& muxer, NSError* error);
    ~MovieEncoder();

    bool addVideo(const VideoSettings& settings, NSError* error);
    bool addAudio(const AudioSettings& settings, NSError* error);
    bool start(NSError* error);

    // A picture at `pts` (1/90000 s); times must increase.
    bool appendVideo(const AVFrame* frame, std::int64_t pts, NSError* error);
    // Packed pixels (AV_PIX_FMT_ARGB, BGRA...) at `pts` (1/90000 s), `bytesPerRow` apart; read
    // only within each row's `width` pixels.
    bool appendPixels(const std::uint8_t* pixels, int bytesPerRow, int width, int height, AVPixelFormat format,
                      std::int64_t pts, NSError* error);
    // Decoded sound starting `startSample` samples (at the encoder's rate) after time zero.
    bool appendAudio(const AVFrame* frame, std::int64_t startSample, NSError* error);

    // Drains the encoders, writes the index and closes the file.
    bool finish(NSError* error);

    bool hasVideo() const { return m_video != nullptr; }
    bool hasAudio() const { return m_audio != nullptr; }

private:
    MovieEncoder() = default;
    // Converts `source` (with m_scaler) to an odd picture's encoded frame.
    bool subsampleWithEdges(const AVFrame* source, const int* matrix);
    bool encodeVideo(AVFrame* frame, NSError* error);
    bool encodeAudio(AVFrame* frame, NSError* error);
    bool drainAudioFifo(bool all, NSError* error);
    bool writePendingVideo(bool all, NSError* error);
    bool fail(NSError* error, const std::string& why, int code = 0);

    std::string m_path;
    OutputFormatPtr m_output;
    bool m_started = false;
    bool m_finished = false;

    CodecContextPtr m_video;
    AVStream* m_videoStream = nullptr;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    SwsPtr m_scaler;
    FramePtr m_videoFrame;
    FramePtr m_pixels; // appendPixels' copy of the caller's picture
    FramePtr m_edged; // an odd picture in 4:4:4 at the encoded size
    SwsPtr m_subsampler;
    std::int64_t m_lastPts = INT64_MIN;
    std::int64_t m_lastInterval = 0;
    std::map<std::int64_t, std::int64_t> m_durations; // picture time → its duration
    std::vector<PacketPtr> m_pendingVideo; // packets waiting for their duration

    CodecContextPtr m_audio;
    AVStream* m_audioStream = nullptr;
    SwrPtr m_resampler;
    AVAudioFifo* m_fifo = nullptr;
    std::int64_t m_audioNextSample = -1;
    std::int64_t m_fifoStartSample = 0;
};

} // namespace MediaEngine
