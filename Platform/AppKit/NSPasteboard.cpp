/*
 * Reads and writes typed data over either the desktop clipboard or the data of a drag, translating
 * each pasteboard type to a MIME format. Reads go through currentData, which picks the source, and
 * give an empty result when there is none. Writes end in write, which refuses anything but the
 * general pasteboard and rebuilds the clipboard's whole set of formats. File URLs and file names
 * share one URI list, so they have their own paths in and out, while string arrays of private
 * types are packed with QDataStream.
 */
#include "Platform/AppKit/NSPasteboard.h"

#include "Platform/AppKit/NSURL+Qt.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <QClipboard>
#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace {

constexpr const char* kPNGMime = "image/png";
constexpr const char* kTextMime = "text/plain";
constexpr const char* kURIListMime = "text/uri-list";
// Private types carry their name in the format, so that any name is a valid one.
constexpr const char* kPrivatePrefix = "application/x-nspasteboard;type=";

// Two types map to the URI list, so writing file URLs also replaces file names. A type without a
// standard format gets the prefix: "notes" becomes "application/x-nspasteboard;type=notes", and
// types() cuts the prefix off again.
std::string mimeForType(const NSPasteboardType& type)
{
    if (type == NSPasteboardTypePNG)
        return kPNGMime;
    if (type == NSPasteboardTypeString)
        return kTextMime;
    if (type == NSPasteboardTypeFileURL || type == NSFilenamesPboardType)
        return kURIListMime;
    return kPrivatePrefix + type;
}

std::vector<std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QByteArray toBytes(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Layout: a 32-bit count, then each string as a length-prefixed byte array, so strings may hold
// zero bytes or newlines. decodeStrings must read the same layout in the same order.
QByteArray encodeStrings(const std::vector<std::string>& strings)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(strings.size());
    for (const auto& string : strings)
        stream << QByteArray::fromStdString(string);
    return out;
}

std::optional<std::vector<std::string>> decodeStrings(const QByteArray& bytes)
{
    // Pasteboards are outside input: a count that the data cannot hold is refused.
    QDataStream stream(bytes);
    quint32 count = 0;
    stream >> count;
    // Each string takes at least the four bytes of its length, so a count above the byte size
    // cannot be true. With 10 bytes of data a count of 5000 is refused here, before the loop
    // starts; a count of 8 passes and fails in the loop when the stream runs out.
    if (stream.status() != QDataStream::Ok || count > quint32(bytes.size()))
        return std::nullopt;
    std::vector<std::string> out;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray item;
        stream >> item;
        // One short or damaged entry refuses the whole array; a partial list is not returned.
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        out.push_back(item.toStdString());
    }
    return out;
}

std::vector<NSURL> parseURIList(const QByteArray& list)
{
    std::vector<NSURL> urls;
    for (QByteArray line : list.split('\n')) {
        // Lines of a URI list end in CR LF; splitting at the LF leaves a CR that trimming takes
        // off.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const NSURL url = NSURL::URLWithString(line.toStdString());
        if (url.isFileURL())
            urls.push_back(url);
    }
    return urls;
}

} // namespace

NSPasteboard& NSPasteboard::generalPasteboard()
{
    // Made on the first call and kept for the program's life, so the change count is shared by
    // everyone who uses the general pasteboard.
    static NSPasteboard general = [] {
        NSPasteboard pasteboard;
        pasteboard.m_isGeneral = true;
        return pasteboard;
    }();
    return general;
}

NSPasteboard NSPasteboard::pasteboardWithMimeData(const QMimeData* data)
{
    NSPasteboard pasteboard;
    pasteboard.m_dragData = data;
    return pasteboard;
}

// The clipboard's data is asked for anew at each call and not stored, because the clipboard owns
// that object and replaces it when its contents change. The result is null without a GUI
// application or when a drag pasteboard was made over null, so callers test it.
const QMimeData* NSPasteboard::currentData() const
{
    if (!m_isGeneral)
        return m_dragData;
    if (!QtBridge::hasGuiApplication())
        return nullptr;
    return QGuiApplication::clipboard()->mimeData();
}

long NSPasteboard::clearContents()
{
    // On a drag's pasteboard nothing is emptied, but the count still goes up.
    if (m_isGeneral && QtBridge::hasGuiApplication())
        QGuiApplication::clipboard()->clear();
    return ++m_changeCount;
}

bool NSPasteboard::write(const std::string& mime, const std::vector<std::uint8_t>& bytes)
{
    if (!m_isGeneral || !QtBridge::hasGuiApplication())
        return false;
    // The clipboard takes whole sets of data: the new one is what it held plus this format.
    auto* data = new QMimeData;
    // The old formats are copied before setMimeData, which hands the new object to the clipboard
    // and ends the old one's life. Setting the new format last makes it win over old data of the
    // same format.
    if (const QMimeData* old = currentData())
        for (const QString& format : old->formats())
            data->setData(format, old->data(format));
    data->setData(QString::fromStdString(mime), toBytes(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool NSPasteboard::setData(const std::vector<std::uint8_t>& data, const NSPasteboardType& type)
{
    // Raw bytes are refused for both file types, as they could hold something other than file
    // URLs.
    if (mimeForType(type) == kURIListMime)
        return false; // file URLs go through writeFileURLs or setPropertyList
    return write(mimeForType(type), data);
}

bool NSPasteboard::setString(const std::string& string, const NSPasteboardType& type)
{
    // A string for the file URL type must parse as a file URL and is written as a list of one. For
    // NSFilenamesPboardType a string falls through to setData and is refused there.
    if (type == NSPasteboardTypeFileURL) {
        const NSURL url = NSURL::URLWithString(string);
        return url.isFileURL() && writeFileURLs({url});
    }
    return setData(std::vector<std::uint8_t>(string.begin(), string.end()), type);
}

bool NSPasteboard::setPropertyList(const std::vector<std::string>& strings, const NSPasteboardType& type)
{
    // Empty paths are skipped; if none are left, writeFileURLs gets an empty list and answers
    // false.
    if (type == NSFilenamesPboardType) {
        std::vector<NSURL> urls;
        for (const auto& path : strings)
            if (!path.empty())
                urls.push_back(NSURL::fileURLWithPath(path));
        return writeFileURLs(urls);
    }
    const QByteArray bytes = encodeStrings(strings);
    return write(mimeForType(type), bytesOf(bytes));
}

bool NSPasteboard::writeFileURLs(const std::vector<NSURL>& urls)
{
    if (urls.empty())
        return false;
    // All URLs are checked before anything is written, so one that is not a file URL leaves the
    // clipboard as it was.
    for (const NSURL& url : urls)
        if (!url.isFileURL())
            return false;
    return write(kURIListMime, bytesOf(NSURLQt::uriList(urls)));
}

std::vector<NSPasteboardType> NSPasteboard::types() const
{
    std::vector<NSPasteboardType> out;
    const QMimeData* data = currentData();
    if (!data)
        return out;
    const std::string prefix = kPrivatePrefix;
    for (const QString& format : data->formats()) {
        const std::string mime = format.toStdString();
        if (mime == kPNGMime)
            out.push_back(NSPasteboardTypePNG);
        else if (mime == kTextMime || mime.rfind("text/plain;", 0) == 0)
            out.push_back(NSPasteboardTypeString);
        else if (mime == kURIListMime) {
            // One URI list answers for both types, whichever of them it was written as.
            out.push_back(NSPasteboardTypeFileURL);
            out.push_back(NSFilenamesPboardType);
        } else if (mime.rfind(prefix, 0) == 0)
            out.push_back(mime.substr(prefix.size()));
    }
    return out;
}

std::optional<NSPasteboardType> NSPasteboard::availableTypeFromArray(const std::vector<NSPasteboardType>& wanted) const
{
    // The caller's order decides, not the clipboard's: wanting PNG then string, with both held,
    // gives PNG.
    const auto held = types();
    for (const auto& type : wanted)
        for (const auto& present : held)
            if (type == present)
                return type;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> NSPasteboard::dataForType(const NSPasteboardType& type) const
{
    const QMimeData* data = currentData();
    if (!data)
        return std::nullopt;
    // Text goes through QMimeData's own text reading, so it comes out as UTF-8 whatever form the
    // format name takes, such as one with a charset after "text/plain;".
    if (type == NSPasteboardTypeString) {
        if (!data->hasText())
            return std::nullopt;
        const QByteArray text = data->text().toUtf8();
        return bytesOf(text);
    }
    const QString mime = QString::fromStdString(mimeForType(type));
    if (!data->hasFormat(mime))
        return std::nullopt;
    return bytesOf(data->data(mime));
}

std::optional<std::string> NSPasteboard::stringForType(const NSPasteboardType& type) const
{
    // Of several file URLs the first is given; propertyListForType gives them all.
    if (type == NSPasteboardTypeFileURL) {
        const auto urls = readFileURLs();
        if (urls.empty())
            return std::nullopt;
        return urls.front().absoluteString();
    }
    const auto bytes = dataForType(type);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::string>> NSPasteboard::propertyListForType(const NSPasteboardType& type) const
{
    if (type == NSFilenamesPboardType || type == NSPasteboardTypeFileURL) {
        const QMimeData* data = currentData();
        // No URI list gives nothing, but a list without file URLs gives an empty array. File names
        // come back as paths, the URL type as full URL strings.
        if (!data || !data->hasFormat(kURIListMime))
            return std::nullopt;
        std::vector<std::string> paths;
        for (const NSURL& url : parseURIList(data->data(kURIListMime)))
            paths.push_back(type == NSFilenamesPboardType ? url.path() : url.absoluteString());
        return paths;
    }
    const auto bytes = dataForType(type);
    // PNG and text hold plain bytes, not the packed form that decodeStrings reads.
    if (!bytes || type == NSPasteboardTypePNG || type == NSPasteboardTypeString)
        return std::nullopt;
    return decodeStrings(toBytes(*bytes));
}

std::vector<NSURL> NSPasteboard::readFileURLs() const
{
    const QMimeData* data = currentData();
    if (!data || !data->hasFormat(kURIListMime))
        return {};
    return parseURIList(data->data(kURIListMime));
}
