/*
 * Passes frames to a GIFFileWriter that exists only between a successful start and the next
 * finish. Adding or finishing outside that span prints a line and fails, and start and finish
 * record the errno of their failure.
 */
#include "OrbelGraphics/Writers/GIFImageWriter.h"

#include "Platform/Foundation/Console.h"
#include "Platform/ImageIO/GIFFileWriter.h"

namespace {

// Codes from other error domains are not errno values, so they are reported as 0.
int posixCode(const NSError& error)
{
    return error.domain == "NSPOSIXErrorDomain" ? static_cast<int>(error.code) : 0;
}

} // namespace

GIFImageWriter::GIFImageWriter(long count, long loop) : m_count(count), m_loop(loop) {}

GIFImageWriter::~GIFImageWriter() = default;

bool GIFImageWriter::startWritingAtFileURL(const NSURL& url)
{
    NSError error;
    // A count of zero or less opens nothing and takes the failure path. A failed start leaves
    // m_destination as it was.
    std::unique_ptr<GIFFileWriter> destination = m_count > 0 ? GIFFileWriter::create(url, m_loop, &error) : nullptr;
    m_fileErrorNumber = destination ? 0 : posixCode(error);
    if (!destination) {
        consolePrintLine("CGImageDestinationCreateWithURL cannot create destination at URL " + url.absoluteString());
        return false;
    }
    m_destination = std::move(destination);
    return true;
}

bool GIFImageWriter::addImage(const CGImageRef& image, double interval)
{
    if (!m_destination) {
        consolePrintLine("GIFImageWriter cannot add image, CGImageDestination is nil");
        return false;
    }
    // As the platform's destination does, frames beyond the declared count are left out; a
    // frame that cannot be encoded makes the finish fail.
    if (static_cast<long>(m_destination->frameCount()) < m_count)
        m_destination->addImage(image, interval);
    return true;
}

bool GIFImageWriter::finishWriting()
{
    if (!m_destination) {
        consolePrintLine("GIFImageWriter cannot finish writing, CGImageDestination is nil");
        return false;
    }
    NSError error;
    const bool finished = m_destination->finish(&error);
    m_fileErrorNumber = finished ? 0 : posixCode(error);
    // Released whether or not the finish succeeded, so another finish needs a new start.
    m_destination.reset();
    return finished;
}
