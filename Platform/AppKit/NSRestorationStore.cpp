#include "Platform/AppKit/NSRestorationStore.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSFileManager+Damaged.h"
#include "Platform/Foundation/NSFileManager+Links.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {
// A record is a dictionary of at most five entries, one of them a frame of four numbers: 12
// values. Bounding the values bounds what the file can make us build whatever it packs:
// the list read never holds more than a small multiple of the file's size.
constexpr std::size_t maximumRecordCount = 4096;
constexpr std::size_t maximumValueCount = 1 + maximumRecordCount * 12;

std::string defaultPath()
{
    const auto folders =
        NSFileManager::defaultManager().URLsForDirectory(NSApplicationSupportDirectory, NSUserDomainMask);
    if (folders.empty())
        return {};
    std::string name = "Kadrix";
    if (auto bundle = NSBundle::mainBundle())
        if (auto identifier = bundle->bundleIdentifier(); identifier && !identifier->empty())
            name = *identifier;
    return (std::filesystem::path(folders.front().path()) / name / "Restoration.plist").string();
}

std::optional<double> finiteNumber(const NSObjectValue& value)
{
    const NSNumber* number = value.number();
    if (!number)
        return std::nullopt;
    const double x = number->doubleValue();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

const NSObjectValue* member(const NSDictionary& dictionary, const std::string& key)
{
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// A file's path is bytes. One that is UTF-8 text is kept as a string (as files have always
// held it); any other is kept as data under "PathBytes", since a property list's strings are
// XML text and the raw bytes would make the whole file unreadable to any XML reader.
void storePath(NSDictionary& dictionary, const std::string& path)
{
    if (NSPropertyListSerialization::isValidString(path))
        dictionary.emplace("Path", path);
    else
        dictionary.emplace("PathBytes", NSData(path.begin(), path.end()));
}

std::optional<std::string> pathOfRecord(const NSDictionary& dictionary)
{
    std::string path;
    const NSObjectValue* text = member(dictionary, "Path");
    const NSObjectValue* bytes = member(dictionary, "PathBytes");
    // Files of earlier versions held the raw bytes of such a name as a string, which the reader
    // hands back as data.
    if (!bytes && text && text->data())
        bytes = text;
    if (text && text->string())
        path = *text->string();
    else if (bytes && bytes->data())
        path.assign(bytes->data()->begin(), bytes->data()->end());
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::optional<NSRestorationStore::Record> recordFromValue(const NSObjectValue& value)
{
    const NSDictionary* dictionary = value.dictionary();
    if (!dictionary)
        return std::nullopt;
    const NSObjectValue* identifier = member(*dictionary, "Identifier");
    const NSObjectValue* type = member(*dictionary, "Type");
    const auto path = pathOfRecord(*dictionary);
    if (!path)
        return std::nullopt;
    NSRestorationStore::Record record;
    record.fileURL = NSURL::fileURLWithPath(*path);
    // Only what could be written back: a record read must never keep the next write from
    // happening.
    if (identifier && identifier->string() && NSPropertyListSerialization::isValidString(*identifier->string()))
        record.identifier = *identifier->string();
    if (type && type->string() && NSPropertyListSerialization::isValidString(*type->string()))
        record.typeName = *type->string();
    if (const NSObjectValue* frame = member(*dictionary, "Frame");
        frame && frame->array() && frame->array()->size() == 4) {
        const NSArray& numbers = *frame->array();
        const auto x = finiteNumber(numbers[0]), y = finiteNumber(numbers[1]);
        const auto w = finiteNumber(numbers[2]), h = finiteNumber(numbers[3]);
        if (x && y && w && h && *w > 0 && *h > 0 && *w < 1e5 && *h < 1e5 && std::abs(*x) < 1e6 && std::abs(*y) < 1e6)
            record.windowFrame = CGRectMake(*x, *y, *w, *h);
    }
    if (const NSObjectValue* state = member(*dictionary, "State"); state && state->data())
        record.state = *state->data();
    return record;
}

NSObjectValue valueOfRecord(const NSRestorationStore::Record& record)
{
    NSDictionary dictionary;
    if (NSPropertyListSerialization::isValidString(record.identifier))
        dictionary.emplace("Identifier", record.identifier);
    storePath(dictionary, record.fileURL.path());
    if (NSPropertyListSerialization::isValidString(record.typeName))
        dictionary.emplace("Type", record.typeName);
    if (record.windowFrame) {
        const CGRect& frame = *record.windowFrame;
        dictionary.emplace("Frame",
                           NSArray{NSObjectValue(double(frame.origin.x)), NSObjectValue(double(frame.origin.y)),
                                   NSObjectValue(double(frame.size.width)), NSObjectValue(double(frame.size.height))});
    }
    dictionary.emplace("State", record.state);
    return NSObjectValue(std::move(dictionary));
}

// The whole file in one buffer of its size (no growth by doubling); none when it cannot be
// read or its size changed meanwhile.
std::optional<NSData> contentsOfFile(const std::filesystem::path& file, std::uintmax_t size)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    NSData data(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(stream.gcount()) != size || stream.peek() != std::ifstream::traits_type::eof())
        return std::nullopt;
    return data;
}

// Keeps a file we cannot use for the user to look at, rather than writing the next session
// over it.
void setAside(const std::filesystem::path& file, const std::string& why)
{
    if (const auto aside = moveDamagedFileAside(file))
        consolePrintLine("The windows of the last session " + why + " (" + file.string() + "); the file is kept as "
                         + aside->string() + ".");
    else
        consolePrintLine("The windows of the last session " + why + " (" + file.string()
                         + "), and the file cannot be moved aside.");
}
} // namespace

NSRestorationStore& NSRestorationStore::shared()
{
    static auto* store = [] {
        auto* made = new NSRestorationStore; // documents may outlive static destruction order
        // The quit writes the records once more and keeps them from the windows' teardown.
        static auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
            std::string(NSApplicationWillTerminateNotification), nullptr, nullptr,
            [made](const NSNotification&) { made->applicationWillTerminate(); });
        return made;
    }();
    return *store;
}

std::string NSRestorationStore::path() const
{
    return m_path.empty() ? defaultPath() : m_path;
}

void NSRestorationStore::setPath(const std::string& path)
{
    m_path = path;
    m_examinedPath.clear();
}

std::vector<NSRestorationStore::Record> NSRestorationStore::savedRecords()
{
    std::vector<Record> records;
    const std::string location = path();
    m_examinedPath = location;
    if (location.empty())
        return records;
    // A link at the file stays a link: what it leads to is read, set aside and written.
    const std::filesystem::path file = fileBehindSymbolicLinks(location).value_or(location);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return records;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return records;
    if (size > maximumFileSize) {
        setAside(file, "cannot be restored: the file is larger than any session needs");
        return records;
    }
    const auto data = contentsOfFile(file, size);
    std::size_t altered = 0;
    const auto list = data
        ? NSPropertyListSerialization::propertyListSalvagedFromData(*data, maximumValueCount, altered)
        : std::nullopt;
    if (!list || !list->array()) {
        setAside(file, "cannot be restored: the file cannot be read");
        return records;
    }
    // Records that are not well formed are ignored one by one: the others still come back.
    for (const NSObjectValue& value : *list->array())
        if (auto record = recordFromValue(value))
            records.push_back(std::move(*record));
    // What could not be read as it was written is kept for the user to look at; the next write
    // holds the windows of this session only.
    if (altered > 0)
        setAside(file,
                 "hold " + std::to_string(altered) + (altered == 1 ? " value" : " values")
                     + " that cannot be read as written");
    return records;
}

void NSRestorationStore::documentDidOpen(NSDocument* document)
{
    if (!document || m_frozen)
        return;
    if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        m_documents.push_back(document);
    scheduleWrite();
}

void NSRestorationStore::documentDidClose(NSDocument* document)
{
    const auto it = std::find(m_documents.begin(), m_documents.end(), document);
    if (it == m_documents.end())
        return;
    m_documents.erase(it);
    // After the quit has been written, documents that go with the program keep their records.
    if (!m_frozen && !document->isClosed())
        return; // destroyed without a close (a controller torn down): not the user's choice
    if (!m_frozen)
        scheduleWrite();
}

void NSRestorationStore::invalidate(NSDocument* document)
{
    if (m_frozen || std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
        return;
    scheduleWrite();
}

void NSRestorationStore::scheduleWrite()
{
    if (m_writeScheduled || m_frozen)
        return;
    m_writeScheduled = true;
    const unsigned generation = m_generation;
    dispatch_async(dispatch_get_main_queue(), [this, generation] {
        if (generation != m_generation || !m_writeScheduled)
            return;
        m_writeScheduled = false;
        if (!m_frozen)
            writeNow();
    });
}

NSRestorationStore::Record NSRestorationStore::recordForDocument(NSDocument& document)
{
    Record record;
    record.identifier = document.restorationIdentifier();
    record.fileURL = document.fileURL();
    record.typeName = document.fileType();
    for (NSWindowController* controller : document.windowControllers())
        if (controller->isWindowLoaded()) {
            record.windowFrame = controller->window()->frame();
            break;
        }
    if (auto state = NSKeyedArchiver::archivedDataWithFields(
            [&document](NSCoder& coder) { document.encodeRestorableStateWithCoder(coder); }))
        record.state = std::move(*state);
    return record;
}

bool NSRestorationStore::writeNow()
{
    m_writeScheduled = false;
    const std::filesystem::path file = path();
    if (file.empty())
        return false;
    // A file of an earlier session that was never read in this one is looked at first, so
    // that a damaged one is set aside rather than replaced.
    if (m_examinedPath != file.string())
        savedRecords();
    NSArray list;
    for (NSDocument* document : m_documents)
        if (!document->isClosed() && !document->fileURL().path().empty())
            list.push_back(valueOfRecord(recordForDocument(*document)));
    const std::size_t recordCount = list.size();
    const auto serialized = [&list](std::size_t count) {
        return NSPropertyListSerialization::dataWithPropertyList(
            NSArray(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count)));
    };
    auto data = serialized(recordCount);
    if (data && (data->size() > maximumFileSize || recordCount > maximumRecordCount)) {
        // The next launch would refuse the file: the last records go, so that the others still
        // come back. The most records that fit, found in a few writes of the list.
        std::size_t fits = 0, tooMany = std::min(recordCount, maximumRecordCount) + 1;
        while (tooMany - fits > 1) {
            const std::size_t middle = fits + (tooMany - fits) / 2;
            const auto trial = serialized(middle);
            (trial && trial->size() <= maximumFileSize ? fits : tooMany) = middle;
        }
        data = serialized(fits);
        consolePrintLine("Only " + std::to_string(fits) + " of the " + std::to_string(recordCount)
                         + " open windows can be kept for the next launch: the others do not fit.");
    }
    if (!data)
        return false;
    // Written where a link at the file leads, beside which a killed run left its temporary files.
    const std::filesystem::path target = fileBehindSymbolicLinks(file).value_or(file);
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    ReplacingFileWriter::removeAbandonedTemporaries(target.parent_path());
    NSError error;
    if (!NSDataWriteToURLAtomically(*data, NSURL::fileURLWithPath(file.string(), false), &error)) {
        std::cerr << "The open windows could not be saved for the next launch in " << file.string() << ": "
                  << error.localizedDescription << "\n";
        return false;
    }
    return true;
}

void NSRestorationStore::applicationWillTerminate()
{
    if (m_frozen)
        return;
    writeNow();
    m_frozen = true;
}

void NSRestorationStore::reset()
{
    m_examinedPath.clear();
    m_documents.clear();
    m_writeScheduled = false;
    m_frozen = false;
    ++m_generation;
}
