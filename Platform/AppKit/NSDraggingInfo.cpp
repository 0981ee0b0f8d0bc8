/*
 * Answers a drop destination's questions about a drag by translating pasteboard type names into
 * MIME types and reading the matching data from the drag's QMimeData. hasType is the gate: the
 * type lists and the data and string readers ask it before they offer or read a type. File names
 * take a separate path through localPaths, which parses the URI list byte by byte. Nothing is
 * cached, so an answer is worked out again on each call.
 */
#include "Platform/AppKit/NSDraggingInfo.h"

#include "Platform/AppKit/NSPasteboard.h"

#include <QMimeData>

#include <algorithm>
#include <array>

namespace {

constexpr const char* uriList = "text/uri-list";
// As NSPasteboard writes them.
constexpr const char* privatePrefix = "application/x-nspasteboard;type=";

// Several pasteboard types share one MIME type, so a format cannot be mapped back to a single
// type; types() tests the entries one by one instead.
struct KnownType {
    const char* pasteboardType;
    const char* mimeType;
};

// In the order types() lists them.
constexpr std::array<KnownType, 7> knownTypes{{
    {"NSFilenamesPboardType", uriList},
    {"public.file-url", uriList},
    {"public.url", uriList},
    {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},
    {"public.utf8-plain-text", "text/plain"},
    {"NSStringPboardType", "text/plain"},
}};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local paths of a "text/uri-list", as bytes: Linux file names need not be UTF-8, so the
// percent-decoding is done here rather than through QUrl's text. Comment lines, other schemes
// and files on other hosts are skipped.
std::vector<std::string> localPaths(const QByteArray& list)
{
    std::vector<std::string> paths;
    for (QByteArray line : list.split('\n')) {
        // Trimming also removes the carriage return that splitting CRLF lines at the line feed
        // leaves behind.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.toLower().startsWith("file://"))
            continue;
        QByteArray rest = line.mid(7);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host.toLower() != "localhost")
            continue;
        rest = rest.mid(slash);
        std::string path;
        bool valid = true;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i] != '%') {
                path.push_back(rest[i]);
                continue;
            }
            // Both digits must lie inside the text: a "%4" at the end gives -1 and drops the whole
            // entry rather than yielding a partial path. For "%41", 4 * 16 + 1 = 65, the byte "A".
            const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
            const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
            if (high < 0 || low < 0) {
                valid = false;
                break;
            }
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        // A NUL byte cannot be part of a file name.
        if (valid && path.find('\0') == std::string::npos)
            paths.push_back(std::move(path));
    }
    return paths;
}

bool hasLocalFile(const QMimeData& data)
{
    return !localPaths(data.data(uriList)).empty();
}

} // namespace

// Stores the pointers without taking ownership. With null data the type queries answer no and the
// lists come back empty.
NSDraggingInfo::NSDraggingInfo(const QMimeData* data, CGPoint locationInWindow, NSDragOperation sourceOperationMask,
                               NSWindow* destinationWindow, NSObject* source)
    : m_data(data), m_location(locationInWindow), m_sourceMask(sourceOperationMask), m_window(destinationWindow),
      m_source(source)
{
}

std::string NSDraggingInfo::mimeTypeForPasteboardType(const std::string& type)
{
    for (const KnownType& known : knownTypes) {
        if (type == known.pasteboardType)
            return known.mimeType;
    }
    return privatePrefix + type;
}

bool NSDraggingInfo::hasType(const std::string& type) const
{
    if (!m_data)
        return false;
    const std::string mime = mimeTypeForPasteboardType(type);
    if (mime != uriList)
        return m_data->hasFormat(QString::fromStdString(mime));
    // File names and file URLs need a local file among the URLs; any URL will do for URLs.
    if (type == "public.url")
        return m_data->hasUrls();
    return hasLocalFile(*m_data);
}

// A drag with just a web link in its URI list yields "public.url" alone; a local file yields the
// three URI types together. Private types follow, with their prefix cut off.
std::vector<std::string> NSDraggingInfo::types() const
{
    std::vector<std::string> result;
    if (!m_data)
        return result;
    for (const KnownType& known : knownTypes) {
        if (hasType(known.pasteboardType))
            result.emplace_back(known.pasteboardType);
    }
    for (const QString& format : m_data->formats()) {
        const std::string mime = format.toStdString();
        if (mime.starts_with(privatePrefix))
            result.push_back(mime.substr(std::char_traits<char>::length(privatePrefix)));
    }
    return result;
}

std::optional<std::string> NSDraggingInfo::availableTypeFromArray(const std::vector<std::string>& types) const
{
    for (const std::string& type : types) {
        if (hasType(type))
            return type;
    }
    return std::nullopt;
}

std::vector<std::string> NSDraggingInfo::filenames() const
{
    if (!m_data)
        return {};
    return localPaths(m_data->data(uriList));
}

std::vector<NSURL> NSDraggingInfo::fileURLs() const
{
    std::vector<NSURL> result;
    for (const std::string& path : filenames())
        result.push_back(NSURL::fileURLWithPath(path));
    return result;
}

// For the file types this is the raw URI list, still percent-encoded; filenames() gives the
// decoded paths.
std::optional<NSData> NSDraggingInfo::dataForType(const std::string& type) const
{
    if (!hasType(type))
        return std::nullopt;
    const QByteArray bytes = m_data->data(QString::fromStdString(mimeTypeForPasteboardType(type)));
    return NSData(bytes.begin(), bytes.end());
}

// Plain text is decoded by QMimeData and comes out as UTF-8. Other types keep their bytes
// unchanged, so the result need not be valid UTF-8.
std::optional<std::string> NSDraggingInfo::stringForType(const std::string& type) const
{
    if (!hasType(type))
        return std::nullopt;
    if (mimeTypeForPasteboardType(type) == "text/plain")
        return m_data->text().toStdString();
    const QByteArray bytes = m_data->data(QString::fromStdString(mimeTypeForPasteboardType(type)));
    return bytes.toStdString();
}

NSPasteboard NSDraggingInfo::draggingPasteboard() const
{
    return NSPasteboard::pasteboardWithMimeData(m_data);
}
