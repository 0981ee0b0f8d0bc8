#pragma once

#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A bundle: the resources of one deliverable. The application's and each library's resources
// are embedded with Qt's resource system under a prefix of their own (":/Kadrix",
// ":/OrbelAppKit", ":/OrbelMovieKit"...); a bundle may also be a folder on disk. Inside:
//
//     Info.plist                          the information dictionary
//     <name>.<extension>, <folder>/...    resources
//     <lang>.lproj/Localizable.strings    a string table per language ("en", "fr", "pt_BR"...)
//
// A library keeps its own bundle (NSBundle::bundleWithPath(":/OrbelMovieKit")) for the life of
// the process. Every member may be called from any thread.
class NSBundle {
public:
    // The application's bundle (":/Kadrix" unless moved before its first use).
    static std::shared_ptr<NSBundle> mainBundle();
    // Moves the main bundle; only before its first use (answers false after).
    static bool setMainBundlePath(const std::string& path);

    // The bundle at a resource prefix (":/OrbelMovieKit") or a folder. Nothing is read yet; a
    // path holding nothing gives a bundle without information or resources.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

    // The user's languages, most preferred first ("fr_FR", "fr", "en"...), from the locale
    // environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless set by setPreferredLanguages.
    static std::vector<std::string> preferredLanguages();
    // Replaces the user's languages for bundles made from now on (an empty list restores the
    // environment's).
    static void setPreferredLanguages(std::vector<std::string> languages);

    explicit NSBundle(std::string path);
    NSBundle(const NSBundle&) = delete;
    NSBundle& operator=(const NSBundle&) = delete;

    const std::string& bundlePath() const { return m_path; }

    // The information dictionary; empty when Info.plist is missing or unreadable.
    const NSDictionary& infoDictionary() const;
    std::optional<NSObjectValue> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

    // The resource `name`.`extension` (an empty extension: `name` alone) in `subdirectory`,
    // or in the top folder without one; the top folder is searched before the localized
    // folders of the preferred languages. None when there is no such file.
    std::optional<NSURL> URLForResource(const std::string& name, const std::string& extension,
                                        const std::optional<std::string>& subdirectory = std::nullopt) const;

    // The languages the bundle has a folder for ("en", "fr"), sorted.
    std::vector<std::string> localizations() const;
    // The languages whose tables are searched, in order: the best match of the user's
    // languages, then the development language (CFBundleDevelopmentRegion, "en" by default).
    std::vector<std::string> preferredLocalizations() const;

    // The text of `key` in `table` ("Localizable" when none) of the preferred localizations,
    // the first that has it; otherwise `value` when it is not empty, otherwise the key.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::optional<std::string>& table = std::nullopt) const;

private:
    std::string resourcePath(const std::string& relative) const;
    bool resourceExists(const std::string& relative) const;
    NSURL resourceURL(const std::string& relative) const;
    const std::map<std::string, std::string>& stringTable(const std::string& language, const std::string& table) const;

    std::string m_path;
    bool m_isResource; // a Qt resource prefix rather than a folder

    mutable std::once_flag m_infoOnce;
    mutable NSDictionary m_info;
    mutable std::once_flag m_languagesOnce;
    mutable std::vector<std::string> m_preferredLocalizations;
    mutable std::mutex m_tablesMutex;
    mutable std::map<std::string, std::map<std::string, std::string>> m_tables; // by "<lang>/<table>"
};

// The platform's NSLocalizedString with a bundle, no table, no value and no comment.
std::string NSLocalizedString(const std::string& key, const NSBundle& bundle);
