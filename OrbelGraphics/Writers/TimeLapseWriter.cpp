/*
 * Encodes still images as an H.264 movie through an AVAssetWriter. Starting builds the writer, its
 * input and a pixel-buffer adaptor, then opens a session at time zero. Each image is then
 * stretched into a buffer from the adaptor's pool and appended at a running time that grows by the
 * given interval. Finishing closes the input and blocks until the completion handler has run. The
 * calls must come in that order, since adding and finishing fail without a writer.
 */
#include "OrbelGraphics/Writers/TimeLapseWriter.h"

#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "Platform/Foundation/Console.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// The pause between two checks, both for a busy encoder and for the end of the movie; a change can
// be noticed about this much late.
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

// Gives 0 for a side that is NaN, infinite or not positive, and caps the rest at 16384, so the
// cast is always in range. 1919.5 becomes 1920, and 0.4 becomes 0.
long roundedSide(CGFloat side)
{
    if (!std::isfinite(side) || side <= 0)
        return 0;
    const double rounded = std::round(side); // halves away from zero
    return rounded > 16384 ? 16384 : static_cast<long>(rounded);
}

// Draws `image` stretched over the whole buffer (bilinear), opaque: the buffer is 32-bit ARGB
// with the alpha byte skipped.
bool drawStretched(const CGImage& image, const CVPixelBufferRef& buffer)
{
    // The loops below write four bytes a pixel in the order alpha, red, green, blue, so another
    // layout is refused.
    if (buffer->pixelFormatType() != kCVPixelFormatType_32ARGB)
        return false;
    const std::size_t w = buffer->width();
    const std::size_t h = buffer->height();
    const std::size_t sw = image.width();
    const std::size_t sh = image.height();
    std::uint8_t* base = buffer->baseAddress();
    for (std::size_t y = 0; y < h; ++y) {
        // Maps the centre of a target row to source rows, and clamps so that the edges repeat the
        // outermost row. From 2 rows to 4, the targets land at -0.25, 0.25, 0.75 and 1.25, which
        // clamp to 0, 0.25, 0.75 and 1.
        const double fy = std::clamp((y + 0.5) * static_cast<double>(sh) / static_cast<double>(h) - 0.5, 0.0,
                                     static_cast<double>(sh - 1));
        const auto y0 = static_cast<std::size_t>(fy);
        // On the last source row both neighbours are the same row, so nothing past the image is
        // read.
        const std::size_t y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - static_cast<double>(y0);
        // Rows are stepped by the buffer's own stride, which may be wider than four bytes times
        // the width.
        std::uint8_t* out = base + y * buffer->bytesPerRow();
        for (std::size_t x = 0; x < w; ++x) {
            const double fx = std::clamp((x + 0.5) * static_cast<double>(sw) / static_cast<double>(w) - 0.5, 0.0,
                                         static_cast<double>(sw - 1));
            const auto x0 = static_cast<std::size_t>(fx);
            const std::size_t x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - static_cast<double>(x0);
            const std::uint32_t p00 = image.pixel(x0, y0), p01 = image.pixel(x1, y0);
            const std::uint32_t p10 = image.pixel(x0, y1), p11 = image.pixel(x1, y1);
            out[x * 4] = 255;
            for (int c = 0; c < 3; ++c) {
                // The shifts 16, 8 and 0 pick red, green and blue from the packed pixel, which go
                // to bytes 1, 2 and 3 after the alpha byte.
                const int shift = 16 - 8 * c;
                const auto channel = [shift](std::uint32_t p) { return static_cast<double>((p >> shift) & 0xff); };
                // Premultiplied over black: the colour bytes as they are.
                const double top = channel(p00) * (1 - wx) + channel(p01) * wx;
                const double bottom = channel(p10) * (1 - wx) + channel(p11) * wx;
                // The weights add up to 1, so the result stays within a byte. With 100 above, 200
                // below and wy at 0.25, it is 75 + 50 = 125.
                out[x * 4 + 1 + c] = static_cast<std::uint8_t>(std::lround(top * (1 - wy) + bottom * wy));
            }
        }
    }
    return true;
}

} // namespace

TimeLapseWriter::TimeLapseWriter(CGSize size) : m_width(roundedSide(size.width)), m_height(roundedSide(size.height)) {}

TimeLapseWriter::~TimeLapseWriter() = default;

// Polls until `busy` turns false. The writer's status is looked at only while busy, so an input
// that is ready passes at once.
bool TimeLapseWriter::waitWhile(const std::function<bool()>& busy) const
{
    while (busy()) {
        // A writer that stopped writing never becomes ready again: stop waiting.
        if (!m_videoWriter || m_videoWriter->status() != AVAssetWriterStatusWriting)
            return false;
        std::this_thread::sleep_for(kWaitSlice);
    }
    return true;
}

bool TimeLapseWriter::startWritingAtFileURL(const NSURL& url)
{
    // Only a file in the way is replaced: a folder there is the user's, and the writer then
    // fails to start instead of wiping it with everything in it.
    if (!contentExistsAtURL(FM, url).isDir)
        tryToRemoveItemAtURL(FM, url);

    NSError error;
    m_videoWriter = AVAssetWriter::assetWriterWithURL(url, AVFileTypeAppleM4V, &error);
    // A missing writer is reported here, but the start gives up only after the input and adaptor
    // are made. Later calls test m_videoWriter and fail too.
    if (!m_videoWriter)
        consolePrintLine(error.localizedDescription);
    AVVideoOutputSettings settings;
    settings.codec = AVVideoCodecTypeH264;
    settings.width = m_width;
    settings.height = m_height;
    m_writerInput = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, settings);
    m_writerInput->setExpectsMediaDataInRealTime(true);
    CVPixelBufferAttributes attributes;
    attributes.pixelFormatType = CVPixel::formatType32ARGB();
    attributes.width = static_cast<std::size_t>(m_width);
    attributes.height = static_cast<std::size_t>(m_height);
    m_bufferAdaptor = AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
        m_writerInput, attributes);
    if (!m_videoWriter)
        return false;
    if (!m_videoWriter->canAddInput(m_writerInput))
        return false;
    m_videoWriter->addInput(m_writerInput);
    if (!m_videoWriter->startWriting())
        return false;
    m_videoWriter->startSessionAtSourceTime(kCMTimeZero);
    return true;
}

bool TimeLapseWriter::addImage(const CGImageRef& image, const CMTime& interval)
{
    // Printed and counted before any check, so the numbers start at 0 and include images that are
    // not appended.
    consolePrintLine(std::to_string(m_count));
    ++m_count;
    if (!m_videoWriter || !m_bufferAdaptor)
        return false;
    // A new buffer from the pool for each frame: the pool hands out again only the buffers the
    // encoder no longer holds.
    CVPixelBufferRef buffer;
    const CVPixelBufferPoolRef pool = m_bufferAdaptor->pixelBufferPool();
    if (!pool || CVPixelBufferPoolCreatePixelBuffer(pool, &buffer) != kCVReturnSuccess || !buffer)
        return false;
    m_buffer = buffer;
    // A frame that cannot be drawn is not appended: repeating the previous picture would hide
    // the failure.
    if (!image)
        return false;
    // The pixels may be touched by the CPU only while the buffer is locked. The unlock comes
    // before the result is tested, so a failed drawing does not leave it locked.
    CVPixelBufferLockBaseAddress(m_buffer, 0);
    const bool drawn = drawStretched(*image, m_buffer);
    CVPixelBufferUnlockBaseAddress(m_buffer, 0);
    if (!drawn)
        return false;
    if (!waitWhile([this] { return !m_writerInput->isReadyForMoreMediaData(); }))
        return false;
    // Moves on only once the frame is drawn and the input is ready, so an image refused earlier
    // leaves no gap in time. With intervals of 0.5 s the frames stand at 0.5, 1 and 1.5 s.
    m_lastTime = CMTimeAdd(m_lastTime, interval);
    consolePrintLine(description(m_lastTime));
    return m_bufferAdaptor->appendPixelBuffer(m_buffer, m_lastTime);
}

bool TimeLapseWriter::finishWriting()
{
    if (!m_videoWriter || !m_writerInput)
        return false;
    // Shared between this thread and the handler, so the flag lives as long as either needs it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_writerInput->markAsFinished();
    // The handler holds its own reference to the writer and does not capture this object.
    AVAssetWriterRef writer = m_videoWriter;
    m_videoWriter->finishWritingWithCompletionHandler([writer, finished] {
        if (writer->status() != AVAssetWriterStatusCompleted) {
            const auto error = writer->error();
            consolePrintLine(error ? error->localizedDescription : "The movie could not be completed.");
        }
        // Set last, so the wait below ends only after a failure has been printed. The release
        // store pairs with the acquire load in the loop.
        finished->store(true, std::memory_order_release);
    });
    while (!finished->load(std::memory_order_acquire))
        std::this_thread::sleep_for(kWaitSlice);
    return m_videoWriter->status() == AVAssetWriterStatusCompleted;
}
