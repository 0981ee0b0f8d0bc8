#pragma once

#include "Platform/AVFoundation/AVMediaFormat.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char AVVideoCodecKey[] = "AVVideoCodecKey";
inline constexpr const char AVVideoWidthKey[] = "AVVideoWidthKey";
inline constexpr const char AVVideoHeightKey[] = "AVVideoHeightKey";
inline constexpr const char AVVideoCodecTypeH264[] = "avc1";
inline constexpr const char AVVideoCodecH264[] = "avc1";

// What a video input encodes: the codec and the picture size.
struct AVVideoOutputSettings {
    std::string codec = AVVideoCodecTypeH264;
    long width = 0;
    long height = 0;
};

enum AVAssetWriterStatus : long {
    AVAssetWriterStatusUnknown = 0,
    AVAssetWriterStatusWriting = 1,
    AVAssetWriterStatusCompleted = 2,
    AVAssetWriterStatusFailed = 3,
    AVAssetWriterStatusCancelled = 4,
};

class AVAssetWriter;

// A track the writer fills. Pictures are encoded as they are appended, so an input is ready
// for more whenever its writer is writing and it has not been marked finished.
class AVAssetWriterInput {
public:
    static std::shared_ptr<AVAssetWriterInput>
    assetWriterInputWithMediaType(const std::string& mediaType, const AVVideoOutputSettings& outputSettings);
    const std::string& mediaType() const { return m_mediaType; }
    const AVVideoOutputSettings& outputSettings() const { return m_settings; }
    bool expectsMediaDataInRealTime() const { return m_realTime; }
    void setExpectsMediaDataInRealTime(bool realTime) { m_realTime = realTime; }
    bool isReadyForMoreMediaData() const;
    void markAsFinished();

private:
    friend class AVAssetWriter;
    friend class AVAssetWriterInputPixelBufferAdaptor;
    AVAssetWriterInput(std::string mediaType, AVVideoOutputSettings settings)
        : m_mediaType(std::move(mediaType)), m_settings(std::move(settings))
    {
    }
    std::string m_mediaType;
    AVVideoOutputSettings m_settings;
    bool m_realTime = false;
    bool m_finished = false;
    std::weak_ptr<AVAssetWriter> m_writer;
};

using AVAssetWriterInputRef = std::shared_ptr<AVAssetWriterInput>;

// Appends pixel buffers to a video input; its pool hands out buffers of the attributes given,
// once the writer has started.
class AVAssetWriterInputPixelBufferAdaptor {
public:
    static std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor>
    assetWriterInputPixelBufferAdaptorWithAssetWriterInput(const AVAssetWriterInputRef& input,
                                                           const CVPixelBufferAttributes& sourcePixelBufferAttributes);
    const AVAssetWriterInputRef& assetWriterInput() const { return m_input; }
    const CVPixelBufferAttributes& sourcePixelBufferAttributes() const { return m_attributes; }
    // nullptr until the writer has started writing.
    CVPixelBufferPoolRef pixelBufferPool() const;
    // Encodes the picture at the time (times must increase); false when it cannot be written,
    // the writer then failing.
    bool appendPixelBuffer(const CVPixelBufferRef& pixelBuffer, const CMTime& presentationTime);

private:
    AVAssetWriterInputPixelBufferAdaptor(AVAssetWriterInputRef input, CVPixelBufferAttributes attributes)
        : m_input(std::move(input)), m_attributes(attributes)
    {
    }
    AVAssetWriterInputRef m_input;
    CVPixelBufferAttributes m_attributes;
    mutable CVPixelBufferPoolRef m_pool;
};

// Writes a movie file (QuickTime, MPEG-4, M4V) with H.264 pictures made by libx264. The file
// is written beside the location under a hidden name and renamed over it when complete; a
// file already at the location makes startWriting fail, as the platform does.
class AVAssetWriter : public std::enable_shared_from_this<AVAssetWriter> {
public:
    // nullptr (with `outError`) for a location that is not a file or a file type it cannot write.
    static std::shared_ptr<AVAssetWriter> assetWriterWithURL(const NSURL& outputURL, const std::string& fileType,
                                                             NSError* outError);
    ~AVAssetWriter();

    const NSURL& outputURL() const { return m_url; }
    const std::string& outputFileType() const { return m_fileType; }
    const std::vector<AVAssetWriterInputRef>& inputs() const { return m_inputs; }

    bool canAddInput(const AVAssetWriterInputRef& input) const;
    void addInput(const AVAssetWriterInputRef& input);
    bool startWriting();
    void startSessionAtSourceTime(const CMTime& startTime);
    void endSessionAtSourceTime(const CMTime& endTime);
    // Completes the file on the global queue, then calls the handler there.
    void finishWritingWithCompletionHandler(std::function<void()> handler);
    void cancelWriting();

    AVAssetWriterStatus status() const;
    std::optional<NSError> error() const;

    struct Engine;

private:
    friend class AVAssetWriterInputPixelBufferAdaptor;
    AVAssetWriter(NSURL url, std::string fileType, std::string muxer);
    bool appendPixels(const AVAssetWriterInput* input, const CVPixelBufferRef& buffer, const CMTime& time);
    void failWith(const NSError& error);

    NSURL m_url;
    std::string m_fileType;
    std::string m_muxer;
    std::vector<AVAssetWriterInputRef> m_inputs;
    mutable std::mutex m_mutex;
    AVAssetWriterStatus m_status = AVAssetWriterStatusUnknown;
    std::optional<NSError> m_error;
    CMTime m_sessionStart = kCMTimeInvalid;
    std::unique_ptr<Engine> m_engine;
};

using AVAssetWriterRef = std::shared_ptr<AVAssetWriter>;
