/*
 * Keeps the launch records in the user defaults and seeds settings from two property lists in a
 * bundle. setup drives the rest: it compares the stored version with the bundle's, counts the
 * launch, then runs updatePreferences followed by guardPreferences, or guardPreferences alone. The
 * three preference functions read their lists anew through readList and change nothing when a list
 * they need can't be read. The getters at the end report what setup has stored, so they are
 * meaningful for the current launch once it has run.
 */
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Launch.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"

namespace {

NSUserDefaultsProxy proxy(const std::shared_ptr<NSUserDefaults>& defaults, std::string_view key)
{
    return NSUserDefaultsProxy(defaults, std::string(key));
}

// One of the two lists, or none after printing why. The updater's values must be numbers.
std::optional<NSDictionary> readList(const NSBundle& bundle, std::string_view title, bool numbersOnly)
{
    const std::string fileName = std::string(title) + ".plist";
    const auto url = URLForPLISTResource(bundle, std::string(title));
    if (!url) {
        consolePrintLine(fileName + " cannot be found");
        return std::nullopt;
    }
    auto list = NSDictionaryWithContentsOfURL(*url);
    bool valid = list.has_value();
    // A single entry that is not a number rejects the whole list. updatePreferences relies on
    // this, as it dereferences number() without a null test.
    if (valid && numbersOnly)
        for (const auto& [key, value] : *list)
            valid = valid && value.number() != nullptr;
    if (!valid) {
        consolePrintLine(fileName + " is corrupted and cannot be loaded");
        return std::nullopt;
    }
    return list;
}

} // namespace

void setup(const std::shared_ptr<NSUserDefaults>& defaults)
{
    setup(defaults, *MB);
}

void setup(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle)
{
    // Has to be read before the new version is stored a few lines down; afterwards the two would
    // be equal and no launch would count as an update.
    const double storedVersion = proxy(defaults, VersionNumberKey).doubleValue().value_or(0.0);
    const double bundleVersion = versionNumber(bundle);
    // Stored before the comparison, so that a downgrade followed by the higher version again
    // counts as an update.
    proxy(defaults, VersionNumberKey) = bundleVersion;

    auto launches = proxy(defaults, LaunchesCountKey);
    ++launches;
    // Reads the count back from the store. A missing or non-numeric count was taken as 0 by the
    // increment, so it reads 1 here and the first launch date is written.
    if (launches.intValue().value_or(0) == 1)
        proxy(defaults, FirstLaunchDateKey) = NSDate::date();

    if (bundleVersion > storedVersion) {
        // The update goes first because it may replace values. The guard then fills what is still
        // absent, such as keys whose flag is neither 0 nor 1, or the whole list when the updater
        // list could not be read.
        updatePreferences(defaults, bundle);
        guardPreferences(defaults, bundle);
        proxy(defaults, DidUpdatedVersionKey) = true;
        proxy(defaults, UpdateLaunchDateKey) = NSDate::date();
    } else {
        guardPreferences(defaults, bundle);
        proxy(defaults, DidUpdatedVersionKey) = false;
    }
}

void updatePreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle)
{
    const auto preferences = readList(bundle, DefaultsPreferencesFileTitle, false);
    if (!preferences)
        return;
    // Without a usable updater list nothing is applied, not even to absent keys; in setup the
    // guardPreferences call that follows covers those.
    const auto updater = readList(bundle, DefaultsUpdaterFileTitle, true);
    if (!updater)
        return;
    for (const auto& [key, value] : *preferences) {
        const auto flagEntry = updater->find(key);
        const NSInteger flag = flagEntry == updater->end() ? 0 : flagEntry->second.number()->integerValue();
        auto setting = NSUserDefaultsProxy(defaults, key);
        if (flag == 0)
            setting.assignIfAbsent(value);
        else if (flag == 1)
            setting = value;
    }
}

void guardPreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle)
{
    const auto preferences = readList(bundle, DefaultsPreferencesFileTitle, false);
    if (!preferences)
        return;
    for (const auto& [key, value] : *preferences)
        NSUserDefaultsProxy(defaults, key).assignIfAbsent(value);
}

// Ignores the updater's flags and leaves the launch records alone unless the list names their
// keys. Settings that the list does not name keep their values.
void restorePreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle)
{
    const auto preferences = readList(bundle, DefaultsPreferencesFileTitle, false);
    if (!preferences)
        return;
    for (const auto& [key, value] : *preferences)
        NSUserDefaultsProxy(defaults, key) = value;
}

void updatePreferences(const std::shared_ptr<NSUserDefaults>& defaults)
{
    updatePreferences(defaults, *MB);
}

void guardPreferences(const std::shared_ptr<NSUserDefaults>& defaults)
{
    guardPreferences(defaults, *MB);
}

void restorePreferences(const std::shared_ptr<NSUserDefaults>& defaults)
{
    restorePreferences(defaults, *MB);
}

NSInteger launchesCount(const std::shared_ptr<NSUserDefaults>& defaults)
{
    return proxy(defaults, LaunchesCountKey).intValue().value_or(0);
}

// setup writes this flag on both of its branches, so once it has run the answer concerns the
// current launch and not an earlier one.
bool didUpdateVersion(const std::shared_ptr<NSUserDefaults>& defaults)
{
    return proxy(defaults, DidUpdatedVersionKey).boolValue().value_or(false);
}

std::optional<NSDate> firstLaunchDate(const std::shared_ptr<NSUserDefaults>& defaults)
{
    return proxy(defaults, FirstLaunchDateKey).date();
}

// Written on setup's update branch alone, so the date survives later launches of the same version.
// A first launch with a version above 0 sets it too.
std::optional<NSDate> updateLaunchDate(const std::shared_ptr<NSUserDefaults>& defaults)
{
    return proxy(defaults, UpdateLaunchDateKey).date();
}
