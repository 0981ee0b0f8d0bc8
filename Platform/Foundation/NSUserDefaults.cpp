#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSFileManager+Damaged.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <cstdlib>
#include <mutex>

struct NSUserDefaults::State {
    explicit State(std::filesystem::path location) : file(std::move(location)) {}

    // Writes the settings as they are now when the file is behind them; true when the file
    // holds them (or there is no file).
    bool save();
    // Asks for a save in the next turn of the main queue, unless one is asked for already.
    static void scheduleSave(const std::shared_ptr<State>& state);

    const std::filesystem::path file;
    mutable std::mutex mutex; // guards the members below
    NSDictionary values;
    std::uint64_t changes = 0; // changes made since the file was loaded
    std::uint64_t savedChanges = 0; // the changes the file holds
    std::uint64_t writes = 0;
    bool saveScheduled = false;
    bool canSave = true; // false when an unreadable file could not be moved aside
    bool failureReported = false; // one line per run of failures, not one per change
    bool closed = false; // the store has gone: nothing more is written
    // Held across a whole write: writes never overlap, and each takes the values at its
    // start, so an older state never lands after a newer one.
    std::mutex writing;
};

bool NSUserDefaults::State::save()
{
    std::lock_guard writeLock(writing);
    NSDictionary snapshot;
    std::uint64_t snapshotChanges = 0;
    {
        std::lock_guard lock(mutex);
        if (file.empty() || closed)
            return true;
        if (!canSave)
            return false;
        if (savedChanges == changes)
            return true;
        snapshot = values;
        snapshotChanges = changes;
    }
    const auto data = NSPropertyListSerialization::dataWithPropertyList(NSObjectValue(std::move(snapshot)));
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    NSError error;
    const bool written =
        data && NSDataWriteToURLAtomically(*data, NSURL::fileURLWithPath(file.string(), false), &error);
    std::lock_guard lock(mutex);
    if (written) {
        savedChanges = snapshotChanges;
        ++writes;
        failureReported = false;
        return true;
    }
    if (!failureReported)
        consolePrintLine("The settings cannot be saved to " + file.string() + ": " + error.localizedDescription);
    failureReported = true;
    return false;
}

void NSUserDefaults::State::scheduleSave(const std::shared_ptr<State>& state)
{
    // The main queue gathers the changes of a turn; the write itself, the whole file, is kept
    // off the main thread.
    dispatch_async(dispatch_get_main_queue(), [state] {
        {
            std::lock_guard lock(state->mutex);
            state->saveScheduled = false;
            if (state->closed || state->savedChanges == state->changes)
                return;
        }
        dispatch_async(dispatch_get_global_queue(QOS_CLASS_UTILITY, 0), [state] { state->save(); });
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
    m_state->save();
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
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return; // first run: nothing stored yet

    const auto size = std::filesystem::file_size(file, error);
    const bool tooLarge = !error && size > maximumFileSize;
    if (!tooLarge) {
        const auto data = NSDataWithContentsOfURL(NSURL::fileURLWithPath(file.string(), false));
        const auto value = data ? NSPropertyListSerialization::propertyListWithData(*data) : std::nullopt;
        if (value && value->dictionary()) {
            m_state->values = *value->dictionary();
            return;
        }
    }

    // Keep the file for the user to look at; never write over it. One too large is not read:
    // it would hold up the launch for nothing.
    const std::string what = tooLarge ? " is larger than settings can be" : " cannot be read";
    if (const auto aside = moveDamagedFileAside(file)) {
        consolePrintLine("The settings file " + file.string() + what + "; it is kept as " + aside->string()
                         + " and the settings start empty.");
    } else {
        m_state->canSave = false;
        consolePrintLine("The settings file " + file.string() + what
                         + " and cannot be moved aside; the settings start empty and are not saved.");
    }
}

void NSUserDefaults::store(const std::string& key, std::optional<NSObjectValue> value)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_state->mutex);
        NSDictionary& values = m_state->values;
        const auto it = values.find(key);
        if (!value) {
            if (it == values.end())
                return;
            values.erase(it);
        } else {
            if (it != values.end() && sameStoredValue(it->second, *value))
                return;
            values.insert_or_assign(key, std::move(*value));
        }
        ++m_state->changes;
        if (!m_state->file.empty() && m_state->canSave && !m_state->saveScheduled)
            schedule = m_state->saveScheduled = true;
    }
    if (schedule)
        State::scheduleSave(m_state);
}

std::optional<NSObjectValue> NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->values.find(key);
    if (it == m_state->values.end())
        return std::nullopt;
    return it->second;
}

void NSUserDefaults::setObject(const NSObjectValue& value, const std::string& key)
{
    // A value the file cannot carry would keep every later change from being saved.
    if (NSPropertyListSerialization::isValidPropertyList(value))
        store(key, value);
}

void NSUserDefaults::setInteger(NSInteger value, const std::string& key)
{
    store(key, NSObjectValue(NSNumber(value)));
}

void NSUserDefaults::setDouble(double value, const std::string& key)
{
    store(key, NSObjectValue(NSNumber(value)));
}

void NSUserDefaults::setBool(bool value, const std::string& key)
{
    store(key, NSObjectValue(NSNumber(value)));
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
    return m_state->save();
}

std::uint64_t NSUserDefaults::fileWriteCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}
