#pragma once

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>
#include <string>
#include <string_view>

// Keys of the information dictionary.
inline constexpr std::string_view BundleNameKey = "CFBundleName";
inline constexpr std::string_view BundleVersionKey = "CFBundleVersion";
inline constexpr std::string_view BundleDocumentTypesKey = "CFBundleDocumentTypes";
inline constexpr std::string_view BundleTypeExtensionsKey = "CFBundleTypeExtensions";
inline constexpr std::string_view BundleAutosaveKey = "Autosave";
inline constexpr std::string_view BundleAppStoreKey = "AppStore";
inline constexpr std::string_view BundleWebsiteKey = "Website";
inline constexpr std::string_view BundleSupportMailKey = "SupportMail";
inline constexpr std::string_view BundleCompagnyAppStoreKey = "CompagnyAppStore";
inline constexpr std::string_view BundleCompagnyWebsiteKey = "CompagnyWebsite";
inline constexpr std::string_view BundleCompagnyMailKey = "CompagnyMail";

// --- Information dictionary

// "CFBundleName". A bundle without one is broken: the program stops with
// "Bundle should have a name".
std::string name(const NSBundle& bundle);
// "CFBundleVersion". A bundle without one stops the program with
// "Bundle should have a version with format XXX.XXX.XXX".
std::string versionString(const NSBundle& bundle);
// The dotted version as one comparable number: component i (from 0) weighs 1000^-i, so 1.2.3
// gives 1 + 2/1000 + 3/1000000. A component that is empty, holds white space or a character
// beyond ASCII, or is not wholly a C-locale number counts 0.
double versionNumber(const NSBundle& bundle);

// "Autosave" when it is a number (booleans included).
std::optional<bool> autosaveIsEnable(const NSBundle& bundle);
std::optional<bool> boolForInfoDictionaryKey(const NSBundle& bundle, std::string_view key);
std::optional<NSURL> appStoreURL(const NSBundle& bundle);
std::optional<NSURL> websiteURL(const NSBundle& bundle);
std::optional<std::string> supportMail(const NSBundle& bundle);
std::optional<NSURL> compagnyAppStoreURL(const NSBundle& bundle);
std::optional<NSURL> compagnyWebsiteURL(const NSBundle& bundle);
std::optional<std::string> compagnyMail(const NSBundle& bundle);
std::optional<NSNumber> numberForInfoDictionaryKey(const NSBundle& bundle, std::string_view key);
std::optional<std::string> stringForInfoDictionaryKey(const NSBundle& bundle, std::string_view key);
// The URL of the key's string; none when the string is absent, empty or not an address.
std::optional<NSURL> urlForInfoDictionaryKey(const NSBundle& bundle, std::string_view key);

// --- Localized strings

// The text of `key` in the bundle's default string table; the key itself when no table has it.
std::string local(const NSBundle& bundle, const std::string& key);
// That text used as a format (NSString::localizedStringWithFormat) with one or two values
// (texts or numbers), filled in order. A translation whose placeholders do not match the
// values never reads more than the values given.
std::string local(const NSBundle& bundle, const std::string& key, const NSFormatArgument& argument);
std::string local(const NSBundle& bundle, const std::string& key, const NSFormatArgument& first,
                  const NSFormatArgument& second);

// --- Resources

// The resource `name`.plist.
std::optional<NSURL> URLForPLISTResource(const NSBundle& bundle, const std::string& name);
// The resource `name`.html in `subdirectory` (the resources' top folder when none).
std::optional<NSURL> URLForHTMLResource(const NSBundle& bundle, const std::string& name,
                                        const std::optional<std::string>& subdirectory = std::nullopt);
