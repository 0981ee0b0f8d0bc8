#pragma once

#include "Platform/Foundation/NSObjectValue.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The user's settings: a typed store of property-list values by key, kept in a property-list
// file. Each value keeps its kind (a number stays a number). Every change is written to the
// file at once, through a temporary file renamed over it, so that the file is always whole.
//
// The standard store lives at $XDG_CONFIG_HOME/Kadrix/UserDefaults.plist (~/.config when the
// variable is unset). A file that cannot be read is moved aside (".damaged" added to its name),
// with one console line, and the settings start empty; it is never overwritten.
//
// Safe to use from any thread. Several processes must not share one store file at once.
class NSUserDefaults {
public:
    // The process's store, made on first use at standardStoreLocation().
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    static std::filesystem::path standardStoreLocation();
    // Puts the standard store elsewhere; only before its first use (answers false after).
    static bool setStandardStoreLocation(const std::filesystem::path& file);

    // A store kept in `file` (loaded now); an empty path keeps the store in memory only.
    explicit NSUserDefaults(std::filesystem::path file);
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    const std::filesystem::path& storeLocation() const { return m_file; }

    std::optional<NSObjectValue> objectForKey(const std::string& key) const;
    // Stores a property-list value; anything else (null, objects) is ignored.
    void setObject(const NSObjectValue& value, const std::string& key);
    void setInteger(NSInteger value, const std::string& key);
    void setDouble(double value, const std::string& key);
    void setBool(bool value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // A string unchanged, a number as its text; none for anything else.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<NSArray> arrayForKey(const std::string& key) const;
    std::optional<NSDictionary> dictionaryForKey(const std::string& key) const;
    std::optional<NSData> dataForKey(const std::string& key) const;
    // The number's value (a string or a missing key gives 0, 0.0 or false).
    NSInteger integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;

    // Every key and value.
    NSDictionary dictionaryRepresentation() const;

    // Writes the file when it is behind the settings (after a failed write); true when the
    // file holds the settings.
    bool synchronize();

private:
    void load();
    void store(const std::string& key, std::optional<NSObjectValue> value);
    bool saveLocked();

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    NSDictionary m_values;
    bool m_dirty = false;
    bool m_canSave = true; // false when an unreadable file could not be moved aside
};
