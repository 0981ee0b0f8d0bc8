#pragma once

#include "Platform/Foundation/NSObjectValue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// The user's settings: a typed store of property-list values by key, kept in a property-list
// file. Each value keeps its kind (a number stays a number). The settings in memory are the
// truth: a value set is read back at once. The file follows: the values are taken on the main
// thread where a turn of the main queue ends, so that the file holds all of a turn's changes or
// none, and written in the next, on a background thread, through a temporary file renamed over
// the file, so that the file is always whole and the main thread never waits for the disk.
// synchronize(), the store's end and (for the standard store) the process's exit write what is
// still pending at once. Temporary files that a killed process left beside the file are removed
// by the next write. A symbolic link at the file stays: the file it leads to is read and written.
//
// The store keeps only what its file carries and the next launch reads back: a value that would
// break either (a string that is not text, nesting too deep, a file larger than maximumFileSize)
// is refused where it is set, with a console line, and what the key held stays.
//
// The standard store lives at $XDG_CONFIG_HOME/Kadrix/UserDefaults.plist (~/.config when the
// variable is unset). A file that cannot be read, or larger than settings ever grow
// (maximumFileSize), is moved aside (".damaged" added to its name) with one console line, and
// the settings start empty; one that holds values that cannot be kept as written (edited by
// hand, say) is moved aside the same way, and the settings go on with the values that could be
// read. A file is never overwritten before it is read.
//
// Safe to use from any thread. Several processes must not share one store file at once.
class NSUserDefaults {
public:
    // The process's store, made on first use at standardStoreLocation().
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    static std::filesystem::path standardStoreLocation();
    // Puts the standard store elsewhere; only before its first use (answers false after).
    static bool setStandardStoreLocation(const std::filesystem::path& file);

    // Settings are a few kilobytes; a larger file is not a settings file of ours, and no value
    // is kept that would make the file larger.
    static constexpr std::uintmax_t maximumFileSize = 4 * 1024 * 1024;

    // A store kept in `file` (loaded now); an empty path keeps the store in memory only.
    explicit NSUserDefaults(std::filesystem::path file);
    // Writes what is pending, and waits for a write under way.
    ~NSUserDefaults();
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    const std::filesystem::path& storeLocation() const;

    std::optional<NSObjectValue> objectForKey(const std::string& key) const;
    // Stores a property-list value under a key; true when it is kept. Null and objects are
    // dropped without a word. A key or a value that the file cannot carry (see
    // NSPropertyListSerialization::isValidString and isValidPropertyList at depth 1) or that
    // would make the file larger than maximumFileSize is refused with a console line; the key
    // then keeps what it held.
    bool setObject(const NSObjectValue& value, const std::string& key);
    bool setInteger(NSInteger value, const std::string& key);
    bool setDouble(double value, const std::string& key);
    bool setBool(bool value, const std::string& key);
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

    // Writes the changes not yet in the file now (waiting for a write under way); true when
    // the file holds the settings.
    bool synchronize();

    // How many times the file has been written (each write is the whole file).
    std::uint64_t fileWriteCount() const;

private:
    // Shared with the writes queued on the main queue and the background, which may outlive
    // the store (they then find nothing left to write).
    struct State;

    void load();
    // Takes the values of a file just read; answers how many had to be left out so that the
    // file written back stays within maximumFileSize.
    std::size_t keepLoadedValues(const NSDictionary& loaded);
    bool store(const std::string& key, std::optional<NSObjectValue> value);

    std::shared_ptr<State> m_state;
};
