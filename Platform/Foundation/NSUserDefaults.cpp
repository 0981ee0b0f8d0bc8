#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSFileManager+Damaged.h"
#include "Platform/Foundation/NSFileManager+Links.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

struct NSUserDefaults::State {
    explicit State(std::filesystem::path location) : file(std::move(location)) {}

    // The values a write puts in the file, all of them as they were at one moment.
    struct Snapshot {
        NSDictionary values;
        std::uint64_t changes = 0;
    };

    // The values as they are now, when the file is behind them; none when there is nothing to
    // write (no file, the store has ended, the file holds them already, or it may not be written).
    std::optional<Snapshot> pendingSnapshot();
    // Whether the file holds the settings (or there is no file to hold them).
    bool isSaved();
    // Writes the snapshot unless the file holds it, or a later one, already; true when the file
    // then holds it.
    bool write(Snapshot snapshot);
    // Writes the settings as they are now when the file is behind them; true when the file
    // holds them.
    bool saveNow();
    // Asks for a save at the end of this turn of the main queue, unless one is asked for already.
    static void scheduleSave(const std::shared_ptr<State>& state);

    const std::filesystem::path file;
    mutable std::mutex mutex; // guards the members below
    NSDictionary values;
    // What each entry takes in the file, and all of them together: a change that would make
    // the file larger than the reader takes is refused before it is made.
    std::map<std::string, std::size_t, std::less<>> entryLengths;
    std::size_t entriesLength = 0;
    std::uint64_t changes = 0; // changes made since the file was loaded
    std::uint64_t savedChanges = 0; // the changes the file holds
    std::uint64_t writes = 0;
    bool saveScheduled = false;
    bool canSave = true; // false when a file that could not be read whole could not be moved aside
    bool failureReported = false; // one line per run of failures, not one per change
    bool closed = false; // the store has gone: nothing more is written
    // Held across a whole write: writes never overlap, and one never replaces a later state.
    std::mutex writing;
};

namespace {

// The hidden temporary files of the earlier way of writing settings: ".<name>.XXXXXX" beside
// the file, six letters or digits, neither locked nor named after their process.
bool isEarlierSettingsTemporary(const std::string& name, const std::string& fileName)
{
    const std::string prefix = "." + fileName + ".";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix)
        && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Clears what killed writers of settings left in a folder. The temporaries of the current way
// are locked by their writer and named after its process, so that only abandoned ones go. The
// earlier way's name nothing about their writer; one untouched for this long is no longer being
// written (a write of the whole file takes seconds at worst).
void removeAbandonedSettingsTemporaries(const std::filesystem::path& folder, const std::filesystem::path& earlierFile)
{
    constexpr auto earlierTemporaryAge = std::chrono::minutes(10);
    ReplacingFileWriter::removeAbandonedTemporaries(folder);
    std::error_code error;
    const std::filesystem::path earlierFolder =
        earlierFile.parent_path().empty() ? std::filesystem::path(".") : earlierFile.parent_path();
    std::filesystem::directory_iterator entries(earlierFolder, error);
    if (error)
        return;
    const std::string fileName = earlierFile.filename().string();
    const auto now = std::filesystem::file_time_type::clock::now();
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            return;
        const auto& path = entries->path();
        if (!isEarlierSettingsTemporary(path.filename().string(), fileName)
            || !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
            continue;
        const auto modified = std::filesystem::last_write_time(path, error);
        if (!error && now - modified > earlierTemporaryAge)
            std::filesystem::remove(path, error);
    }
}

// A key as a console line can show it: text as it is, any other byte as \\xNN.
std::string printableKey(std::string_view key)
{
    std::string text;
    for (std::size_t at = 0; at < key.size();) {
        const auto byte = static_cast<unsigned char>(key[at]);
        std::size_t length = 0;
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            length = 1;
        for (std::size_t n = 2; byte >= 0x80 && length == 0 && n <= 4 && at + n <= key.size(); ++n)
            if (NSPropertyListSerialization::isValidString(key.substr(at, n)))
                length = n;
        if (length > 0) {
            text.append(key.substr(at, length));
            at += length;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
            ++at;
        }
    }
    return text;
}

} // namespace

std::optional<NSUserDefaults::State::Snapshot> NSUserDefaults::State::pendingSnapshot()
{
    std::lock_guard lock(mutex);
    if (file.empty() || closed || !canSave || savedChanges == changes)
        return std::nullopt;
    return Snapshot{values, changes};
}

bool NSUserDefaults::State::isSaved()
{
    std::lock_guard lock(mutex);
    return file.empty() || closed || (canSave && savedChanges == changes);
}

bool NSUserDefaults::State::write(Snapshot snapshot)
{
    std::lock_guard writeLock(writing);
    {
        std::lock_guard lock(mutex);
        if (closed || !canSave)
            return closed;
        if (snapshot.changes <= savedChanges)
            return true;
    }
    NSError error;
    bool written = false;
    if (const auto data = NSPropertyListSerialization::dataWithPropertyList(std::move(snapshot.values), &error)) {
        // Written where a link at the file leads, beside which its temporary files then are.
        const std::filesystem::path target = fileBehindSymbolicLinks(file).value_or(file);
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
        removeAbandonedSettingsTemporaries(target.parent_path(), file);
        written = NSDataWriteToURLAtomically(*data, NSURL::fileURLWithPath(file.string(), false), &error);
    }
    std::lock_guard lock(mutex);
    if (written) {
        savedChanges = std::max(savedChanges, snapshot.changes);
        ++writes;
        failureReported = false;
        return true;
    }
    if (!failureReported)
        consolePrintLine("The settings cannot be saved to " + file.string() + ": " + error.localizedDescription);
    failureReported = true;
    return false;
}

bool NSUserDefaults::State::saveNow()
{
    if (auto snapshot = pendingSnapshot())
        return write(std::move(*snapshot));
    return isSaved();
}

void NSUserDefaults::State::scheduleSave(const std::shared_ptr<State>& state)
{
    // The values are taken on the main thread between two of its blocks, where a turn ends, so
    // that a file never holds a turn's changes in part; only the writing, the whole file, is
    // kept off the main thread.
    dispatch_async(dispatch_get_main_queue(), [state] {
        {
            std::lock_guard lock(state->mutex);
            state->saveScheduled = false;
        }
        auto snapshot = state->pendingSnapshot();
        if (!snapshot)
            return;
        dispatch_async(
            dispatch_get_global_queue(QOS_CLASS_UTILITY, 0),
            [state, taken = std::make_shared<Snapshot>(std::move(*snapshot))] { state->write(std::move(*taken)); });
    });
}

namespace {

struct StandardStore {
    std::mutex mutex;
    std::optional<std::filesystem::path> location;
    std::shared_ptr<NSUserDefaults> store;
};

StandardStore& standardStore()
{
    static auto* instance = new StandardStore; // never destroyed: settings may be written while exiting
    return *instance;
}

std::filesystem::path homeFolder()
{
    if (std::string home = NSHomeDirectory(); !home.empty())
        return home;
    return "/tmp";
}

std::filesystem::path configFolder()
{
    // The XDG base directories ignore a relative value.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    return homeFolder() / ".config";
}

// Same value and, for numbers, the same kind: storing true over 1 is a change.
bool sameStoredValue(const NSObjectValue& a, const NSObjectValue& b)
{
    if (!a.isEqual(b))
        return false;
    if (a.number() && b.number())
        return a.number()->kind() == b.number()->kind();
    return true;
}

} // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    StandardStore& standard = standardStore();
    std::lock_guard lock(standard.mutex);
    if (!standard.store) {
        standard.store = std::make_shared<NSUserDefaults>(standard.location.value_or(standardStoreLocation()));
        // The standard store is never destroyed: what the last turns changed is written
        // when the process exits.
        std::atexit([] { standardStore().store->synchronize(); });
    }
    return standard.store;
}

std::filesystem::path NSUserDefaults::standardStoreLocation()
{
    return configFolder() / "Kadrix" / "UserDefaults.plist";
}

bool NSUserDefaults::setStandardStoreLocation(const std::filesystem::path& file)
{
    StandardStore& standard = standardStore();
    std::lock_guard lock(standard.mutex);
    if (standard.store)
        return false;
    standard.location = file;
    return true;
}

NSUserDefaults::NSUserDefaults(std::filesystem::path file) : m_state(std::make_shared<State>(std::move(file)))
{
    load();
}

NSUserDefaults::~NSUserDefaults()
{
    m_state->saveNow();
    std::lock_guard lock(m_state->mutex);
    m_state->closed = true;
}

const std::filesystem::path& NSUserDefaults::storeLocation() const
{
    return m_state->file;
}

void NSUserDefaults::load()
{
    const std::filesystem::path& file = m_state->file;
    if (file.empty())
        return;
    // A link at the file stays a link: what it leads to is read, set aside and written.
    const auto target = fileBehindSymbolicLinks(file);
    std::error_code error;
    if (target && !std::filesystem::exists(std::filesystem::symlink_status(*target, error)))
        return; // first run, or a link to a file yet to be made: nothing stored yet
    const std::filesystem::path stored = target.value_or(file);

    const auto size = std::filesystem::file_size(stored, error);
    const bool tooLarge = !error && size > maximumFileSize;
    std::size_t altered = 0;
    std::optional<NSObjectValue> list;
    if (!tooLarge) {
        if (const auto data =
                NSDataWithContentsOfURL(NSURL::fileURLWithPath(stored.string(), false), nullptr, maximumFileSize))
            list = NSPropertyListSerialization::propertyListSalvagedFromData(
                *data, std::numeric_limits<std::size_t>::max(), altered);
    }

    // A file that cannot be read as it was written is kept for the user to look at, never
    // written over; one too large is not read at all: it would hold up the launch for nothing.
    const auto setAside = [&](const std::string& what, const std::string& then) {
        if (const auto aside = moveDamagedFileAside(stored)) {
            consolePrintLine("The settings file " + file.string() + what + "; it is kept as " + aside->string()
                             + " and the settings " + then + ".");
        } else {
            m_state->canSave = false;
            consolePrintLine("The settings file " + file.string() + what + " and cannot be moved aside; the settings "
                             + then + " and are not saved.");
        }
    };
    if (list && list->dictionary()) {
        altered += keepLoadedValues(*list->dictionary());
        if (altered == 0)
            return;
        setAside(" holds " + std::to_string(altered) + (altered == 1 ? " value" : " values")
                     + " that cannot be kept as written",
                 "go on with the others");
        // The file is no longer there: what was kept of it is written in the next turn, as if
        // just changed, so that it is not lost with a run that changes nothing.
        if (m_state->canSave) {
            m_state->changes = 1;
            m_state->saveScheduled = true;
            State::scheduleSave(m_state);
        }
        return;
    }
    setAside(tooLarge ? " is larger than settings can be" : " cannot be read", "start empty");
}

std::size_t NSUserDefaults::keepLoadedValues(const NSDictionary& loaded)
{
    // What the reader takes, the writer writes: every value read is kept, as long as the file
    // written back stays within what the next launch reads (a file packed without indentation
    // grows when it is written in the usual layout). The largest values go first then.
    std::vector<std::pair<std::size_t, std::string>> bySize;
    std::size_t left = 0;
    for (const auto& [key, value] : loaded) {
        const auto length = NSPropertyListSerialization::writtenLengthOfEntry(key, value, 1);
        if (!length) {
            ++left;
            continue;
        }
        bySize.emplace_back(*length, key);
        m_state->entriesLength += *length;
        m_state->entryLengths.emplace(key, *length);
        m_state->values.emplace(key, value);
    }
    std::sort(bySize.begin(), bySize.end(), std::greater<>());
    for (const auto& [length, key] : bySize) {
        if (NSPropertyListSerialization::writtenLengthOfDictionary(m_state->entriesLength) <= maximumFileSize)
            break;
        m_state->entriesLength -= length;
        m_state->entryLengths.erase(key);
        m_state->values.erase(key);
        ++left;
    }
    return left;
}

bool NSUserDefaults::store(const std::string& key, std::optional<NSObjectValue> value)
{
    // A value is refused where it is set rather than when the file is written: one that the file
    // cannot carry would keep every later change from being saved, and one that the next
    // launch would not read back would cost every setting then.
    std::size_t length = 0;
    if (value) {
        NSError error;
        const bool validKey = NSPropertyListSerialization::isValidString(key);
        const auto measured =
            validKey ? NSPropertyListSerialization::writtenLengthOfEntry(key, *value, 1, &error) : std::nullopt;
        if (!measured) {
            // A null or an object is no setting at all: dropped without a word, as the platform does.
            if (!validKey)
                consolePrintLine("The setting \"" + printableKey(key)
                                 + "\" is not kept: its name is not text that the settings file can hold.");
            else if (error.code != NSPropertyListSerialization::writeKindError)
                consolePrintLine("The setting \"" + printableKey(key)
                                 + "\" is not kept: " + error.localizedDescription);
            return false;
        }
        length = *measured;
    }
    bool schedule = false;
    {
        std::lock_guard lock(m_state->mutex);
        NSDictionary& values = m_state->values;
        const auto it = values.find(key);
        const auto lengthEntry = m_state->entryLengths.find(key);
        const std::size_t previousLength = lengthEntry == m_state->entryLengths.end() ? 0 : lengthEntry->second;
        if (!value) {
            if (it == values.end())
                return true;
            values.erase(it);
            m_state->entryLengths.erase(lengthEntry);
            m_state->entriesLength -= previousLength;
        } else {
            if (it != values.end() && sameStoredValue(it->second, *value))
                return true;
            const std::size_t entriesLength = m_state->entriesLength - previousLength + length;
            if (NSPropertyListSerialization::writtenLengthOfDictionary(entriesLength) > maximumFileSize) {
                consolePrintLine("The setting \"" + printableKey(key)
                                 + "\" is not kept: the settings file would grow beyond the "
                                 + std::to_string(maximumFileSize) + " bytes that are read back.");
                return false;
            }
            values.insert_or_assign(key, std::move(*value));
            m_state->entryLengths.insert_or_assign(key, length);
            m_state->entriesLength = entriesLength;
        }
        ++m_state->changes;
        if (!m_state->file.empty() && m_state->canSave && !m_state->saveScheduled)
            schedule = m_state->saveScheduled = true;
    }
    if (schedule)
        State::scheduleSave(m_state);
    return true;
}

std::optional<NSObjectValue> NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->values.find(key);
    if (it == m_state->values.end())
        return std::nullopt;
    return it->second;
}

bool NSUserDefaults::setObject(const NSObjectValue& value, const std::string& key)
{
    return store(key, value);
}

bool NSUserDefaults::setInteger(NSInteger value, const std::string& key)
{
    return store(key, NSObjectValue(NSNumber(value)));
}

bool NSUserDefaults::setDouble(double value, const std::string& key)
{
    return store(key, NSObjectValue(NSNumber(value)));
}

bool NSUserDefaults::setBool(bool value, const std::string& key)
{
    return store(key, NSObjectValue(NSNumber(value)));
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    store(key, std::nullopt);
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (const auto* text = value->string())
        return *text;
    if (const auto* number = value->number())
        return number->stringValue();
    return std::nullopt;
}

std::optional<NSArray> NSUserDefaults::arrayForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (const auto* array = value ? value->array() : nullptr)
        return *array;
    return std::nullopt;
}

std::optional<NSDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (const auto* dictionary = value ? value->dictionary() : nullptr)
        return *dictionary;
    return std::nullopt;
}

std::optional<NSData> NSUserDefaults::dataForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    if (const auto* data = value ? value->data() : nullptr)
        return *data;
    return std::nullopt;
}

NSInteger NSUserDefaults::integerForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    const auto* number = value ? value->number() : nullptr;
    return number ? number->integerValue() : 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    const auto* number = value ? value->number() : nullptr;
    return number ? number->doubleValue() : 0.0;
}

bool NSUserDefaults::boolForKey(const std::string& key) const
{
    const auto value = objectForKey(key);
    const auto* number = value ? value->number() : nullptr;
    return number && number->boolValue();
}

NSDictionary NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->values;
}

bool NSUserDefaults::synchronize()
{
    return m_state->saveNow();
}

std::uint64_t NSUserDefaults::fileWriteCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}
