#pragma once

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <memory>
#include <optional>
#include <string_view>

// Resource names of the two lists of the main bundle (extension "plist").
inline constexpr std::string_view DefaultsPreferencesFileTitle = "DefaultsPreferences";
inline constexpr std::string_view DefaultsUpdaterFileTitle = "DefaultsUpdater";

// The launch bookkeeping's keys in the user defaults.
inline constexpr std::string_view VersionNumberKey = "VersionNumber";
inline constexpr std::string_view DidUpdatedVersionKey = "DidUpdatedVersion";
inline constexpr std::string_view LaunchesCountKey = "LaunchesCount";
inline constexpr std::string_view FirstLaunchDateKey = "FirstLaunchDate";
inline constexpr std::string_view UpdateLaunchDateKey = "UpdateLaunchDate";

// The launch bookkeeping, sent once per launch before any window exists: setup(Defaults).
// Stores the main bundle's version number under "VersionNumber" at once, counts the launch in
// "LaunchesCount" (noting "FirstLaunchDate" when it reads 1), and when the version has grown
// (an absent version counts 0) applies the default preferences under the updater's flags,
// fills every default still absent, stores true under "DidUpdatedVersion" and the date under
// "UpdateLaunchDate"; otherwise only fills the absent defaults and stores false.
void setup(const std::shared_ptr<NSUserDefaults>& defaults);
// The same with `bundle` in place of the main bundle.
void setup(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle);

// "DefaultsPreferences.plist" applied under the flags of "DefaultsUpdater.plist": 0 or no
// flag, store when the key holds nothing; 1, store in any case; another value, leave alone.
void updatePreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle);
// Stores every default of "DefaultsPreferences.plist" whose key holds nothing.
void guardPreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle);
// Stores every default of "DefaultsPreferences.plist", replacing what the user had.
void restorePreferences(const std::shared_ptr<NSUserDefaults>& defaults, const NSBundle& bundle);
// The same on the main bundle.
void updatePreferences(const std::shared_ptr<NSUserDefaults>& defaults);
void guardPreferences(const std::shared_ptr<NSUserDefaults>& defaults);
void restorePreferences(const std::shared_ptr<NSUserDefaults>& defaults);

// "LaunchesCount", 0 when absent or not a number.
NSInteger launchesCount(const std::shared_ptr<NSUserDefaults>& defaults);
// "DidUpdatedVersion", false when absent or not a number.
bool didUpdateVersion(const std::shared_ptr<NSUserDefaults>& defaults);
// "FirstLaunchDate" and "UpdateLaunchDate", none when absent or not a date.
std::optional<NSDate> firstLaunchDate(const std::shared_ptr<NSUserDefaults>& defaults);
std::optional<NSDate> updateLaunchDate(const std::shared_ptr<NSUserDefaults>& defaults);
