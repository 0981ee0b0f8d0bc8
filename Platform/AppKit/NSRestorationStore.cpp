#include "Platform/AppKit/NSRestorationStore.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {
// Large enough for any real session; a file beyond it is not read (it is not ours).
constexpr std::uintmax_t maximumFileSize = 64 * 1024 * 1024;

std::string defaultPath()
{
    const auto folders = NSFileManager::defaultManager().URLsForDirectory(NSApplicationSupportDirectory, NSUserDomainMask);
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

std::optional<NSRestorationStore::Record> recordFromValue(const NSObjectValue& value)
{
    const NSDictionary* dictionary = value.dictionary();
    if (!dictionary)
        return std::nullopt;
    const NSObjectValue* identifier = member(*dictionary, "Identifier");
    const NSObjectValue* path = member(*dictionary, "Path");
    const NSObjectValue* type = member(*dictionary, "Type");
    if (!path || !path->string() || path->string()->empty() || path->string()->front() != '/')
        return std::nullopt;
    NSRestorationStore::Record record;
    record.fileURL = NSURL::fileURLWithPath(*path->string());
    if (identifier && identifier->string())
        record.identifier = *identifier->string();
    if (type && type->string())
        record.typeName = *type->string();
    if (const NSObjectValue* frame = member(*dictionary, "Frame"); frame && frame->array() && frame->array()->size() == 4) {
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
    dictionary.emplace("Identifier", record.identifier);
    dictionary.emplace("Path", record.fileURL.path());
    dictionary.emplace("Type", record.typeName);
    if (record.windowFrame) {
        const CGRect& frame = *record.windowFrame;
        dictionary.emplace("Frame", NSArray {NSObjectValue(double(frame.origin.x)), NSObjectValue(double(frame.origin.y)),
                                             NSObjectValue(double(frame.size.width)),
                                             NSObjectValue(double(frame.size.height))});
    }
    dictionary.emplace("State", record.state);
    return NSObjectValue(std::move(dictionary));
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
}

std::vector<NSRestorationStore::Record> NSRestorationStore::savedRecords() const
{
    std::vector<Record> records;
    const std::string file = path();
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return records;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maximumFileSize)
        return records;
    std::ifstream stream(file, std::ios::binary);
    const NSData data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const auto list = NSPropertyListSerialization::propertyListWithData(data);
    if (!list || !list->array())
        return records;
    for (const NSObjectValue& value : *list->array())
        if (auto record = recordFromValue(value))
            records.push_back(std::move(*record));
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
    NSArray list;
    for (NSDocument* document : m_documents)
        if (!document->isClosed() && !document->fileURL().path().empty())
            list.push_back(valueOfRecord(recordForDocument(*document)));
    const auto data = NSPropertyListSerialization::dataWithPropertyList(NSObjectValue(std::move(list)));
    const std::filesystem::path file = path();
    if (!data || file.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    auto writer = ReplacingFileWriter::create(file);
    if (!writer || !writer->write(*data) || !writer->commit()) {
        std::cerr << "The open windows could not be saved for the next launch in " << file.string() << "\n";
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
    m_documents.clear();
    m_writeScheduled = false;
    m_frozen = false;
    ++m_generation;
}
