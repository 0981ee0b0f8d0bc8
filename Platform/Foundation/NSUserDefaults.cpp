#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <cstdlib>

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

std::filesystem::path asideLocation(const std::filesystem::path& file)
{
    std::filesystem::path aside = file;
    aside += ".damaged";
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside)) && n < 1000; ++n) {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
    }
    return aside;
}

} // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults()
{
    StandardStore& standard = standardStore();
    std::lock_guard lock(standard.mutex);
    if (!standard.store)
        standard.store = std::make_shared<NSUserDefaults>(standard.location.value_or(standardStoreLocation()));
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

NSUserDefaults::NSUserDefaults(std::filesystem::path file) : m_file(std::move(file))
{
    load();
}

void NSUserDefaults::load()
{
    if (m_file.empty())
        return;
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_file, ignored)))
        return; // first run: nothing stored yet

    const auto data = NSDataWithContentsOfURL(NSURL::fileURLWithPath(m_file.string(), false));
    const auto value = data ? NSPropertyListSerialization::propertyListWithData(*data) : std::nullopt;
    if (value && value->dictionary()) {
        m_values = *value->dictionary();
        return;
    }

    // Keep the unreadable file for the user to look at; never write over it.
    const auto aside = asideLocation(m_file);
    std::error_code error;
    std::filesystem::rename(m_file, aside, error);
    if (error) {
        m_canSave = false;
        consolePrintLine("The settings file " + m_file.string()
                         + " cannot be read nor moved aside; the settings start empty and are not saved.");
    } else {
        consolePrintLine("The settings file " + m_file.string() + " cannot be read; it is kept as "
                         + aside.string() + " and the settings start empty.");
    }
}

bool NSUserDefaults::saveLocked()
{
    if (m_file.empty()) {
        m_dirty = false;
        return true;
    }
    if (!m_canSave)
        return false;
    const auto data = NSPropertyListSerialization::dataWithPropertyList(NSObjectValue(m_values));
    std::error_code ignored;
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    NSError error;
    if (data && NSDataWriteToURLAtomically(*data, NSURL::fileURLWithPath(m_file.string(), false), &error)) {
        m_dirty = false;
        return true;
    }
    if (!m_dirty) // one line per run of failures, not one per change
        consolePrintLine("The settings cannot be saved to " + m_file.string() + ": " + error.localizedDescription);
    m_dirty = true;
    return false;
}

void NSUserDefaults::store(const std::string& key, std::optional<NSObjectValue> value)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    if (!value) {
        if (it == m_values.end())
            return;
        m_values.erase(it);
    } else {
        if (it != m_values.end() && sameStoredValue(it->second, *value))
            return;
        m_values.insert_or_assign(key, std::move(*value));
    }
    saveLocked();
}

std::optional<NSObjectValue> NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void NSUserDefaults::setObject(const NSObjectValue& value, const std::string& key)
{
    if (value.isPropertyList())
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
    std::lock_guard lock(m_mutex);
    return m_values;
}

bool NSUserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    return m_dirty ? saveLocked() : m_canSave || m_file.empty();
}
