#pragma once

#include "Platform/AVFoundation/AVAssetWriter.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>

// The pixel-buffer keys and the 32-bit ARGB format the writer describes its buffers with.
struct CVBuffer {
    static const char* widthKey() { return kCVPixelBufferWidthKey; }
    static const char* heightKey() { return kCVPixelBufferHeightKey; }
    static const char* pixelFormatTypeKey() { return kCVPixelBufferPixelFormatTypeKey; }
};
struct CVPixel {
    static OSType formatType32ARGB() { return kCVPixelFormatType_32ARGB; }
};

// Writes still images as an H.264 M4V movie, one frame per image, each presented a given
// interval after the previous one (the first one interval after zero). Every step answers
// whether it succeeded; the frame number and time of each image are printed on the standard
// output. Its calls block while the encoder is busy: drive it from a background queue.
class TimeLapseWriter {
public:
    // The frame size in pixels, rounded half away from zero.
    explicit TimeLapseWriter(CGSize size);
    ~TimeLapseWriter();

    long width() const { return m_width; }
    long height() const { return m_height; }

    // Removes whatever stands at the location and starts the movie there.
    bool startWritingAtFileURL(const NSURL& url);
    // Draws the image over the whole frame (stretched) and appends it `interval` after the
    // previous frame. False when the frame is not appended, also when the image cannot be
    // drawn or the movie stopped being written.
    bool addImage(const CGImageRef& image, const CMTime& interval);
    // Completes the file: true when the movie is complete at the location.
    bool finishWriting();

private:
    bool waitWhile(const std::function<bool()>& busy) const;

    long m_width;
    long m_height;
    CMTime m_lastTime = kCMTimeZero;
    AVAssetWriterRef m_videoWriter;
    AVAssetWriterInputRef m_writerInput;
    std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor> m_bufferAdaptor;
    long m_count = 0;
    CVPixelBufferRef m_buffer;
};
