#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>

class GIFFileWriter;

// Writes images as one animated GIF: made for a number of frames and a loop count, started on
// a location, given the frames with their display times, then finished. Every step answers
// whether it succeeded and prints one line on the standard output when it cannot proceed.
// Driven by one thread at a time; a finished writer can be started again on another location.
class GIFImageWriter {
public:
    explicit GIFImageWriter(long count, long loop = 0);
    ~GIFImageWriter();
    GIFImageWriter(const GIFImageWriter&) = delete;
    GIFImageWriter& operator=(const GIFImageWriter&) = delete;

    long count() const { return m_count; }
    long loop() const { return m_loop; }

    // Opens the file. A file left open by an earlier start is dropped, unwritten.
    bool startWritingAtFileURL(const NSURL& url);
    // Adds a frame shown for `interval` seconds; frames beyond the count are ignored.
    bool addImage(const CGImageRef& image, double interval);
    // Writes the file out: true when it stands at the location with every frame added (also
    // when fewer frames than the count were added, though not none).
    bool finishWriting();
    // The errno of the file operation that made the last start or finish fail (ENOSPC, EACCES...);
    // 0 when it was something else, or nothing failed.
    int fileErrorNumber() const { return m_fileErrorNumber; }

private:
    long m_count;
    long m_loop;
    std::unique_ptr<GIFFileWriter> m_destination;
    int m_fileErrorNumber = 0;
};
