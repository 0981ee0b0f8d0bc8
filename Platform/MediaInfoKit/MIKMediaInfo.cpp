/*
 * Checks that libmediainfo can open a movie file, then makes reports on it as text, HTML, XML or
 * JSON. An object holds only the file's URL, so each report opens the file afresh with a reader of
 * its own. Opening and reporting run under one process-wide mutex, and writing a report to disk
 * goes through a replacing writer.
 */
#include "Platform/MediaInfoKit/MIKMediaInfo.h"

#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "Platform/MediaInfoKit/MediaInfoLibrary.h"

#include <mutex>
#include <span>

using MediaInfoKit::MediaInfoLibrary;

namespace {

// The library keeps its options in shared state: one report at a time.
std::mutex& libraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

const char* outputName(MIKExportFormat format)
{
    switch (format) {
    case MIKExportFormat::HTML: return "HTML";
    case MIKExportFormat::XML: return "XML";
    case MIKExportFormat::JSON: return "JSON";
    case MIKExportFormat::Text: break;
    }
    return "";
}

} // namespace

MIKMediaInfo::MIKMediaInfo(NSURL url) : m_url(std::move(url)) {}

bool MIKMediaInfo::isAvailable()
{
    return MediaInfoLibrary::shared() != nullptr;
}

std::shared_ptr<MIKMediaInfo> MIKMediaInfo::initWithFileURL(const NSURL& url)
{
    std::lock_guard lock(libraryMutex());
    // The reader is only a test and is closed at once; a file that disappears later gives an empty
    // report.
    if (!MediaInfoKit::openReader(url.path()))
        return nullptr;
    return std::shared_ptr<MIKMediaInfo>(new MIKMediaInfo(url));
}

std::string MIKMediaInfo::reportAsFormat(MIKExportFormat format) const
{
    std::lock_guard lock(libraryMutex());
    const MediaInfoLibrary* library = MediaInfoLibrary::shared();
    // Declared after the lock, so the reader is closed and deleted while the mutex is still held.
    const MediaInfoKit::ReaderPtr reader = MediaInfoKit::openReader(m_url.path());
    if (!library || !reader)
        return {};
    library->option(reader.get(), "Output", outputName(format));
    const char* report = library->inform(reader.get(), 0);
    return report ? std::string(report) : std::string();
}

bool MIKMediaInfo::writeAsFormat(MIKExportFormat format, const NSURL& url) const
{
    // The mutex is free again once this returns, so the disk write doesn't hold up other reports.
    const std::string report = reportAsFormat(format);
    if (report.empty() || url.path().empty())
        return false;
    const auto writer = ReplacingFileWriter::create(url.path());
    return writer && writer->write(std::span(reinterpret_cast<const std::uint8_t*>(report.data()), report.size()))
        && writer->commit();
}
