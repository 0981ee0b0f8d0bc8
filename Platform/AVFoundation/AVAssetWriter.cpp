/*
 * Writes a movie by passing each appended picture to an H.264 encoder that fills a temporary file,
 * which is moved to the output location once finishing succeeds. The calls go in order: addInput
 * while the status is Unknown, startWriting, startSessionAtSourceTime before the first picture,
 * appends through the adaptor, then finishWritingWithCompletionHandler or cancelWriting. Inputs
 * hold the writer weakly, and the adaptor reaches it through its input. m_mutex guards the status,
 * the error, the session start and the engine, which exists only while the writer is Writing.
 */
#include "Platform/AVFoundation/AVAssetWriter.h"

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/Engine/MovieEncoder.h"
#include "Platform/AVFoundation/Engine/TemporaryFile.h"
#include "Platform/CoreMedia/CMTimeMath.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <filesystem>

using MediaEngine::MovieEncoder;

// Members are destroyed in reverse order, so the encoder goes before the temporary file it writes
// to. Keep the file first.
struct AVAssetWriter::Engine {
    MediaEngine::TemporaryFile file;
    std::unique_ptr<MovieEncoder> encoder;
};

std::shared_ptr<AVAssetWriterInput>
AVAssetWriterInput::assetWriterInputWithMediaType(const std::string& mediaType,
                                                  const AVVideoOutputSettings& outputSettings)
{
    return std::shared_ptr<AVAssetWriterInput>(new AVAssetWriterInput(mediaType, outputSettings));
}

// The weak pointer is empty until addInput has set it and again once the writer is gone; both
// count as not ready. Asking for the status takes the writer's mutex, so this must not be called
// with that mutex held.
bool AVAssetWriterInput::isReadyForMoreMediaData() const
{
    const auto writer = m_writer.lock();
    return writer && !m_finished && writer->status() == AVAssetWriterStatusWriting;
}

// Nothing resets the flag: later appends through the adaptor are refused. The file itself is
// completed only by the writer's finishWritingWithCompletionHandler.
void AVAssetWriterInput::markAsFinished()
{
    m_finished = true;
}

std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor>
AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
    const AVAssetWriterInputRef& input, const CVPixelBufferAttributes& sourcePixelBufferAttributes)
{
    if (!input)
        return nullptr;
    return std::shared_ptr<AVAssetWriterInputPixelBufferAdaptor>(
        new AVAssetWriterInputPixelBufferAdaptor(input, sourcePixelBufferAttributes));
}

// The pool is made at the first call while the writer is writing and then kept. A width or height
// left at zero is taken from the input's output settings: attributes of 0 by 0 on a 1280 by 720
// input give 1280 by 720 buffers.
CVPixelBufferPoolRef AVAssetWriterInputPixelBufferAdaptor::pixelBufferPool() const
{
    const auto writer = m_input->m_writer.lock();
    if (!writer || writer->status() != AVAssetWriterStatusWriting)
        return nullptr;
    if (!m_pool) {
        CVPixelBufferAttributes attributes = m_attributes;
        if (attributes.width == 0)
            attributes.width = static_cast<std::size_t>(std::max(0L, m_input->outputSettings().width));
        if (attributes.height == 0)
            attributes.height = static_cast<std::size_t>(std::max(0L, m_input->outputSettings().height));
        CVPixelBufferPoolCreate(attributes, &m_pool);
    }
    return m_pool;
}

// The finished flag is tested here because the writer's appendPixels does not look at it; status,
// session and time are checked there, under the writer's mutex.
bool AVAssetWriterInputPixelBufferAdaptor::appendPixelBuffer(const CVPixelBufferRef& pixelBuffer,
                                                             const CMTime& presentationTime)
{
    const auto writer = m_input->m_writer.lock();
    if (!writer || m_input->m_finished)
        return false;
    return writer->appendPixels(m_input.get(), pixelBuffer, presentationTime);
}

AVAssetWriter::AVAssetWriter(NSURL url, std::string fileType, std::string muxer)
    : m_url(std::move(url)), m_fileType(std::move(fileType)), m_muxer(std::move(muxer))
{
}

// Defined here, where Engine is complete, as unique_ptr needs the full type to delete it.
AVAssetWriter::~AVAssetWriter() = default;

std::shared_ptr<AVAssetWriter> AVAssetWriter::assetWriterWithURL(const NSURL& outputURL, const std::string& fileType,
                                                                 NSError* outError)
{
    // The muxer names are FFmpeg's, "ipod" being the one for M4V. An unknown file type leaves the
    // name empty, which doubles as the failure mark below; when both type and location are bad,
    // the error names the type.
    std::string muxer;
    if (fileType == AVFileTypeQuickTimeMovie)
        muxer = "mov";
    else if (fileType == AVFileTypeMPEG4)
        muxer = "mp4";
    else if (fileType == AVFileTypeAppleM4V)
        muxer = "ipod";
    else if (fileType == AVFileType3GPP)
        muxer = "3gp";
    if (muxer.empty() || !outputURL.isFileURL() || outputURL.path().empty()) {
        if (outError)
            *outError = AVErrorMake(AVErrorInvalidSourceMedia,
                                    muxer.empty() ? "The file type " + fileType + " cannot be written."
                                                  : "The location is not a file.");
        return nullptr;
    }
    return std::shared_ptr<AVAssetWriter>(new AVAssetWriter(outputURL, fileType, muxer));
}

bool AVAssetWriter::canAddInput(const AVAssetWriterInputRef& input) const
{
    std::lock_guard lock(m_mutex);
    // An expired weak pointer means the input was never added or its writer has gone, so an input
    // serves one living writer at a time.
    if (!input || m_status != AVAssetWriterStatusUnknown || !input->m_writer.expired())
        return false;
    if (input->mediaType() != AVMediaTypeVideo || input->outputSettings().codec != AVVideoCodecTypeH264)
        return false;
    const AVVideoOutputSettings& s = input->outputSettings();
    // Sides from 1 to 16384 are accepted, which also lets startWriting narrow them to int without
    // loss.
    if (s.width <= 0 || s.height <= 0 || s.width > 16384 || s.height > 16384)
        return false;
    for (const auto& existing : m_inputs)
        if (existing->mediaType() == AVMediaTypeVideo)
            return false; // one picture track
    return true;
}

void AVAssetWriter::addInput(const AVAssetWriterInputRef& input)
{
    // canAddInput locks m_mutex itself and std::mutex is not recursive, so it has to run before
    // the lock below. A refused input is dropped without an error.
    if (!canAddInput(input))
        return;
    std::lock_guard lock(m_mutex);
    input->m_writer = weak_from_this();
    m_inputs.push_back(input);
}

// The caller must hold m_mutex. Dropping the engine ends the encoding and discards the unfinished
// file.
void AVAssetWriter::failWith(const NSError& error)
{
    m_status = AVAssetWriterStatusFailed;
    m_error = error;
    m_engine.reset();
}

bool AVAssetWriter::startWriting()
{
    std::lock_guard lock(m_mutex);
    // One attempt per writer: a failure below leaves the status Failed, so a second call returns
    // false here, as does a call while already writing.
    if (m_status != AVAssetWriterStatusUnknown)
        return false;
    std::error_code ec;
    // The error_code form does not throw; a check that fails reads as no file standing there.
    if (std::filesystem::exists(m_url.path(), ec)) {
        failWith(AVErrorMake(AVErrorFileAlreadyExists, "A file already stands at \"" + m_url.path() + "\"."));
        return false;
    }
    // Built in a local and handed to m_engine only once the encoder has started, so each early
    // return takes the half-made engine down with it.
    auto engine = std::make_unique<Engine>();
    NSError error;
    if (!engine->file.create(m_url.path(), &error)) {
        failWith(error);
        return false;
    }
    engine->encoder = MovieEncoder::create(engine->file.path(), m_muxer, &error);
    bool ready = engine->encoder != nullptr;
    for (const auto& input : m_inputs) {
        if (!ready)
            break;
        MovieEncoder::VideoSettings video;
        video.width = static_cast<int>(input->outputSettings().width);
        video.height = static_cast<int>(input->outputSettings().height);
        ready = engine->encoder->addVideo(video, &error);
    }
    // Tested only when the encoder was made, so that an earlier error is not replaced by this one.
    if (ready && m_inputs.empty()) {
        error = AVErrorMake(AVErrorInvalidSourceMedia, "The movie has no track to write.");
        ready = false;
    }
    // The order of the test matters: when creation failed the encoder is null, and ready being
    // false keeps start from being called on it.
    if (!ready || !engine->encoder->start(&error)) {
        failWith(error);
        return false;
    }
    m_engine = std::move(engine);
    m_status = AVAssetWriterStatusWriting;
    return true;
}

void AVAssetWriter::startSessionAtSourceTime(const CMTime& startTime)
{
    std::lock_guard lock(m_mutex);
    // A time that is not numeric is ignored and the earlier start stays. A later numeric one
    // replaces it and shifts the pictures appended from then on.
    if (CMTIME_IS_NUMERIC(startTime))
        m_sessionStart = startTime;
}

void AVAssetWriter::endSessionAtSourceTime(const CMTime&) {}

// Encodes while holding m_mutex, so calls such as status() wait until the picture is done. The
// refusals before the encoder is reached leave the status as it is, and writing can go on.
bool AVAssetWriter::appendPixels(const AVAssetWriterInput*, const CVPixelBufferRef& buffer, const CMTime& time)
{
    std::lock_guard lock(m_mutex);
    if (m_status != AVAssetWriterStatusWriting || !m_engine || !buffer || !CMTIME_IS_NUMERIC(time))
        return false;
    if (!CMTIME_IS_NUMERIC(m_sessionStart))
        return false; // the platform requires a session first
    // File times count from the session start. With a start of 2 s, a picture at 2.5 s has an
    // offset of 0.5 s and gets half of kVideoTimeScale as its pts; one at 1.9 s lies before the
    // session and is refused.
    const CMTime offset = CMTimeSubtract(time, m_sessionStart);
    if (!CMTIME_IS_NUMERIC(offset) || offset.value < 0)
        return false;
    // The product is taken in 128 bits, as a 64-bit value times the time scale could overflow.
    const auto pts = static_cast<std::int64_t>(
        CMTimeMath::roundedQuotient(CMTimeMath::Int128(offset.value) * MovieEncoder::kVideoTimeScale, offset.timescale,
                                    CMTimeRoundingMethod::RoundHalfAwayFromZero));
    const AVPixelFormat format =
        buffer->pixelFormatType() == kCVPixelFormatType_32BGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    NSError error;
    // The two kinds of failure are told apart by the words of the error: rewording "must increase"
    // in the encoder would turn a harmless refusal into a failed writer.
    if (!m_engine->encoder->appendPixels(buffer->baseAddress(), static_cast<int>(buffer->bytesPerRow()),
                                         static_cast<int>(buffer->width()), static_cast<int>(buffer->height()), format,
                                         pts, &error)) {
        // Pictures out of order are refused; anything else breaks the file.
        if (error.localizedDescription.find("must increase") == std::string::npos)
            failWith(error);
        return false;
    }
    return true;
}

void AVAssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler)
{
    // The platform completes the file in the background: here on the global queue, the block
    // holding the writer until it has called the handler.
    dispatch_async(
        dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0), [self = shared_from_this(), handler = std::move(handler)] {
            {
                // The lock ends with this inner block, before the handler is called, so the
                // handler may ask for status() or error().
                std::lock_guard lock(self->m_mutex);
                if (self->m_status == AVAssetWriterStatusWriting && self->m_engine) {
                    NSError error;
                    // The encoder must finish before commit puts the file in place. When either
                    // step fails, failWith keeps its error and drops the engine.
                    if (self->m_engine->encoder->finish(&error) && self->m_engine->file.commit(&error)) {
                        self->m_status = AVAssetWriterStatusCompleted;
                        self->m_engine.reset();
                    } else {
                        self->failWith(error);
                    }
                } else if (self->m_status == AVAssetWriterStatusUnknown) {
                    self->failWith(AVErrorMake(AVErrorSessionNotRunning, "The movie was not being written."));
                }
            }
            if (handler)
                handler();
        });
}

// If the finishing block got the mutex first, this waits and then finds the writer completed or
// failed, and does nothing. If this comes first, the block finds Cancelled and only calls its
// handler. No error is set.
void AVAssetWriter::cancelWriting()
{
    std::lock_guard lock(m_mutex);
    if (m_status == AVAssetWriterStatusWriting || m_status == AVAssetWriterStatusUnknown) {
        m_status = AVAssetWriterStatusCancelled;
        m_engine.reset(); // removes the unfinished file
    }
}

AVAssetWriterStatus AVAssetWriter::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

// Empty unless failWith has run.
std::optional<NSError> AVAssetWriter::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}
