/*
 * Finds files, localized files and translated strings below one path, which is a Qt resource
 * prefix or a folder on disk. A string lookup takes the languages from preferredLocalizations,
 * which matches the user's languages against the .lproj folders present, and searches the table of
 * each through stringTable. The information dictionary, the localizations and the tables are read
 * on first need and then kept by the bundle. The main bundle and the chosen languages belong to
 * the process, each behind its own mutex. A change of languages therefore reaches only bundles
 * that have not yet worked out their localizations.
 */
#include "Platform/Foundation/NSBundle.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSPropertyListSerialization.h"
#include "Platform/Foundation/NSStringsFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* defaultMainBundlePath = ":/Kadrix";
constexpr const char* developmentLanguage = "en";

// The mutex guards both other members. The path matters only until the bundle exists.
struct MainBundle {
    std::mutex mutex;
    std::string path = defaultMainBundlePath;
    std::shared_ptr<NSBundle> bundle;
};

MainBundle& mainBundleState()
{
    static auto* state = new MainBundle; // never destroyed, as the process's bundle
    return *state;
}

struct Languages {
    std::mutex mutex;
    std::vector<std::string> chosen;
};

Languages& languageState()
{
    static auto* state = new Languages;
    return *state;
}

// "fr_FR.UTF-8@euro" gives "fr_FR"; "C" and "POSIX" name no language.
std::string languageOfLocale(std::string locale)
{
    // The cut comes before the test, so that "C.UTF-8" also counts as no language.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return {};
    return locale;
}

// With LANG "fr_FR.UTF-8" and LANGUAGE "pt_BR:en" the answer is "pt_BR", "en", "fr_FR". The answer
// may be empty.
std::vector<std::string> environmentLanguages()
{
    std::vector<std::string> languages;
    const auto add = [&](const std::string& language) {
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
    };
    std::string locale;
    // The first variable that is not empty decides, even when it names no language: LC_ALL "C"
    // hides a LANG of "fr_FR", and LANGUAGE is then ignored too.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            locale = value;
            break;
        }
    }
    // LANGUAGE lists the languages in order, but only counts when a locale is set at all.
    if (const char* list = std::getenv("LANGUAGE"); list && *list && !languageOfLocale(locale).empty()) {
        std::istringstream stream(list);
        std::string item;
        while (std::getline(stream, item, ':'))
            add(languageOfLocale(item));
    }
    add(languageOfLocale(locale));
    return languages;
}

// The folder names that may hold a language: "pt_BR" may be "pt_BR", "pt-BR" or "pt".
std::vector<std::string> candidatesFor(const std::string& language)
{
    std::vector<std::string> candidates{language};
    std::string hyphenated = language;
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    std::string underscored = language;
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    // A plain "fr" gives the same text in all three forms and is kept once. Only the full name and
    // its first part are tried: "zh_Hans_CN" leads to "zh" but not to "zh_Hans".
    for (const auto& form : {hyphenated, underscored, language.substr(0, language.find_first_of("_-"))})
        if (std::find(candidates.begin(), candidates.end(), form) == candidates.end())
            candidates.push_back(form);
    return candidates;
}

} // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    MainBundle& state = mainBundleState();
    std::lock_guard lock(state.mutex);
    // Made under the lock, so that threads arriving together share one bundle. From here on
    // setMainBundlePath refuses.
    if (!state.bundle)
        state.bundle = std::make_shared<NSBundle>(state.path);
    return state.bundle;
}

bool NSBundle::setMainBundlePath(const std::string& path)
{
    MainBundle& state = mainBundleState();
    std::lock_guard lock(state.mutex);
    if (state.bundle)
        return false;
    state.path = path;
    return true;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    return std::make_shared<NSBundle>(path);
}

std::vector<std::string> NSBundle::preferredLanguages()
{
    Languages& state = languageState();
    {
        // The lock lasts while the list is copied; the environment is read outside it, afresh on
        // each call.
        std::lock_guard lock(state.mutex);
        if (!state.chosen.empty())
            return state.chosen;
    }
    return environmentLanguages();
}

void NSBundle::setPreferredLanguages(std::vector<std::string> languages)
{
    Languages& state = languageState();
    std::lock_guard lock(state.mutex);
    state.chosen = std::move(languages);
}

NSBundle::NSBundle(std::string path) : m_path(std::move(path))
{
    // The size test keeps the bare resource root ":/" whole, while ":/Kadrix/" loses its slash.
    while (m_path.size() > 2 && m_path.back() == '/')
        m_path.pop_back();
    m_isResource = m_path.rfind(":/", 0) == 0;
}

std::string NSBundle::resourcePath(const std::string& relative) const
{
    return m_path + "/" + relative;
}

bool NSBundle::resourceExists(const std::string& relative) const
{
    // A folder with the wanted name does not count as a resource.
    const QFileInfo info(QString::fromStdString(resourcePath(relative)));
    return info.exists() && info.isFile();
}

NSURL NSBundle::resourceURL(const std::string& relative) const
{
    if (m_isResource)
        return NSURL::resourceURLWithPath(resourcePath(relative));
    return NSURL::fileURLWithPath(resourcePath(relative), false);
}

const NSDictionary& NSBundle::infoDictionary() const
{
    // Info.plist is read once per bundle, so later changes on disk go unseen. A missing file
    // leaves the dictionary empty in silence; an unreadable one prints a message. The reference
    // handed out needs no lock, as m_info is not written again.
    std::call_once(m_infoOnce, [this] {
        if (!resourceExists("Info.plist"))
            return;
        if (auto info = NSDictionaryWithContentsOfURL(resourceURL("Info.plist")))
            m_info = std::move(*info);
        else
            consolePrintLine("The information dictionary of the bundle " + m_path + " cannot be read.");
    });
    return m_info;
}

std::optional<NSObjectValue> NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const NSDictionary& info = infoDictionary();
    const auto it = info.find(key);
    if (it == info.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> NSBundle::bundleIdentifier() const
{
    const auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
    // The pointer leads into `value`, which must stay alive until the text is copied. A value that
    // is not a string counts as no identifier.
    if (const auto* text = value ? value->string() : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<NSURL> NSBundle::URLForResource(const std::string& name, const std::string& extension,
                                              const std::optional<std::string>& subdirectory) const
{
    if (name.empty())
        return std::nullopt;
    std::string file = extension.empty() ? name : name + "." + extension;
    if (subdirectory && !subdirectory->empty())
        file = *subdirectory + "/" + file;
    // A file outside the language folders wins over its localized versions. With subdirectory "a",
    // the name "b" and the extension "png", "a/b.png" is tried first, then for example
    // "fr.lproj/a/b.png".
    if (resourceExists(file))
        return resourceURL(file);
    for (const auto& language : preferredLocalizations()) {
        const std::string localized = language + ".lproj/" + file;
        if (resourceExists(localized))
            return resourceURL(localized);
    }
    return std::nullopt;
}

std::vector<std::string> NSBundle::localizations() const
{
    std::vector<std::string> languages;
    const QDir folder(QString::fromStdString(m_path));
    for (const QString& entry : folder.entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::string name = entry.toStdString();
        // The filter guarantees the six characters removed here, so the size cannot wrap below
        // zero.
        name.resize(name.size() - 6); // ".lproj"
        if (!name.empty())
            languages.push_back(name);
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::vector<std::string> NSBundle::preferredLocalizations() const
{
    // infoDictionary, used below, has a once flag of its own. It must not come to depend on
    // preferredLocalizations, since entering this same flag again would hang.
    std::call_once(m_languagesOnce, [this] {
        const auto available = localizations();
        const auto has = [&](const std::string& language) {
            return std::find(available.begin(), available.end(), language) != available.end();
        };
        // Only the first user language that has a folder is taken. A user of "fr" then "de" gets
        // "fr" and the fallbacks, even when "de" exists.
        for (const auto& language : preferredLanguages()) {
            for (const auto& candidate : candidatesFor(language)) {
                if (has(candidate)) {
                    m_preferredLocalizations.push_back(candidate);
                    break;
                }
            }
            if (!m_preferredLocalizations.empty())
                break;
        }
        std::string development = developmentLanguage;
        if (const auto region = objectForInfoDictionaryKey("CFBundleDevelopmentRegion"); region && region->string())
            development = *region->string();
        // With folders "de", "en" and "fr", region "fr" and a user of "de", the order becomes
        // "de", "fr", "en". Names already listed or without a folder are skipped.
        for (const auto& fallback : {development, std::string(developmentLanguage), std::string("Base")}) {
            if (has(fallback)
                && std::find(m_preferredLocalizations.begin(), m_preferredLocalizations.end(), fallback)
                    == m_preferredLocalizations.end())
                m_preferredLocalizations.push_back(fallback);
        }
    });
    return m_preferredLocalizations;
}

const std::map<std::string, std::string>& NSBundle::stringTable(const std::string& language,
                                                                const std::string& table) const
{
    const std::string cacheKey = language + "/" + table;
    // Held while the file is read, so that threads asking together parse a table once. The
    // reference returned outlives the lock because std::map does not move its entries and nothing
    // erases or changes them.
    std::lock_guard lock(m_tablesMutex);
    if (const auto it = m_tables.find(cacheKey); it != m_tables.end())
        return it->second;
    std::map<std::string, std::string> strings;
    const std::string file = language + ".lproj/" + table + ".strings";
    if (resourceExists(file)) {
        NSError error;
        const auto data = NSDataWithContentsOfURL(resourceURL(file), &error);
        auto parsed = data ? NSStringsFile::parse(*data, &error) : std::nullopt;
        if (parsed)
            strings = std::move(*parsed);
        else
            consolePrintLine("The string table " + resourcePath(file)
                             + " cannot be read: " + error.localizedDescription);
    }
    // A missing or unreadable table is stored as an empty one, so the file is not tried again and
    // the message is not repeated.
    return m_tables.emplace(cacheKey, std::move(strings)).first->second;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::optional<std::string>& table) const
{
    const std::string tableName = table && !table->empty() ? *table : "Localizable";
    // Each key falls back on its own: one missing from the "fr" table may still come from "en".
    for (const auto& language : preferredLocalizations()) {
        const auto& strings = stringTable(language, tableName);
        if (const auto it = strings.find(key); it != strings.end())
            return it->second;
    }
    return value.empty() ? key : value;
}

std::string NSLocalizedString(const std::string& key, const NSBundle& bundle)
{
    return bundle.localizedStringForKey(key, "", std::nullopt);
}
