/*
 * Reads typed values out of a bundle's information dictionary and fetches its localized texts and
 * resource locations. The named getters hand a fixed key to one of the typed readers, which ask
 * the bundle for the value and answer nullopt when it is absent or of another type. The URL reader
 * builds on the string reader and the bool reader on the number reader. Only the name and the
 * version string, with the version number computed from it, stop the program instead of answering
 * nullopt.
 */
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"

#include "Platform/Foundation/Console.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The C locale, for reading version numbers whatever the user's locale says.
locale_t cLocale()
{
    // Made on the first call and kept until the process ends; the static makes that first call
    // safe from several threads.
    static const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// A version component read with strtod in the C locale; 0 unless the whole text is a number.
double componentValue(const std::string& component)
{
    if (component.empty())
        return 0;
    // strtod skips leading white space by itself, so " 2" would read as 2 without this test. The
    // unsigned type makes bytes beyond ASCII compare as 0x80 or more even where plain char is
    // signed.
    for (unsigned char c : component)
        if (c >= 0x80 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            return 0;
    char* end = nullptr;
    const double value = ::strtod_l(component.c_str(), &end, cLocale());
    // strtod stops at the first character it cannot use: "3b1" leaves `end` at the b and counts 0,
    // not 3, while "1e2" is used up whole and counts 100.
    return end == component.c_str() + component.size() ? value : 0;
}

} // namespace

std::string name(const NSBundle& bundle)
{
    const auto value = stringForInfoDictionaryKey(bundle, BundleNameKey);
    // An empty string passes here; only a missing value or one that is not a string stops the
    // program. The dereference below relies on fatalError not returning.
    if (!value)
        fatalError("Bundle should have a name");
    return *value;
}

std::string versionString(const NSBundle& bundle)
{
    const auto value = stringForInfoDictionaryKey(bundle, BundleVersionKey);
    if (!value)
        fatalError("Bundle should have a version with format XXX.XXX.XXX");
    return *value;
}

double versionNumber(const NSBundle& bundle)
{
    const std::string text = versionString(bundle);
    double sum = 0;
    std::size_t start = 0;
    // "10.4.2" adds 10, then 4 * 0.001, then 2 * 0.000001, giving 10.004002. Versions sort by
    // component only while those after the first stay below 1000, since "1.1000" comes to 2.
    for (int position = 0;; ++position) {
        const auto dot = text.find('.', start);
        // After a trailing dot `start` equals the text's length, which substr allows; the last
        // component is then empty and adds 0.
        const std::string component = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        sum += componentValue(component) * std::pow(1000.0, -position);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return sum;
}

std::optional<bool> autosaveIsEnable(const NSBundle& bundle)
{
    return boolForInfoDictionaryKey(bundle, BundleAutosaveKey);
}

std::optional<bool> boolForInfoDictionaryKey(const NSBundle& bundle, std::string_view key)
{
    const auto number = numberForInfoDictionaryKey(bundle, key);
    // Keeping nullopt apart from false lets a caller tell an absent key from one set to 0.
    return number ? std::optional(number->boolValue()) : std::nullopt;
}

std::optional<NSURL> appStoreURL(const NSBundle& bundle)
{
    return urlForInfoDictionaryKey(bundle, BundleAppStoreKey);
}

std::optional<NSURL> websiteURL(const NSBundle& bundle)
{
    return urlForInfoDictionaryKey(bundle, BundleWebsiteKey);
}

std::optional<std::string> supportMail(const NSBundle& bundle)
{
    return stringForInfoDictionaryKey(bundle, BundleSupportMailKey);
}

std::optional<NSURL> compagnyAppStoreURL(const NSBundle& bundle)
{
    return urlForInfoDictionaryKey(bundle, BundleCompagnyAppStoreKey);
}

std::optional<NSURL> compagnyWebsiteURL(const NSBundle& bundle)
{
    return urlForInfoDictionaryKey(bundle, BundleCompagnyWebsiteKey);
}

std::optional<std::string> compagnyMail(const NSBundle& bundle)
{
    return stringForInfoDictionaryKey(bundle, BundleCompagnyMailKey);
}

std::optional<NSNumber> numberForInfoDictionaryKey(const NSBundle& bundle, std::string_view key)
{
    const auto value = bundle.objectForInfoDictionaryKey(std::string(key));
    // No conversion is tried: a value that yields no number ends as nullopt, just like an absent
    // key.
    if (const auto* number = value ? value->number() : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<std::string> stringForInfoDictionaryKey(const NSBundle& bundle, std::string_view key)
{
    const auto value = bundle.objectForInfoDictionaryKey(std::string(key));
    if (const auto* text = value ? value->string() : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<NSURL> urlForInfoDictionaryKey(const NSBundle& bundle, std::string_view key)
{
    const auto text = stringForInfoDictionaryKey(bundle, key);
    if (!text || text->empty())
        return std::nullopt;
    const NSURL url = NSURL::URLWithString(*text);
    // Text that gives an empty URL is turned into nullopt here, so a caller that gets a value
    // never has to test it for emptiness.
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

std::string local(const NSBundle& bundle, const std::string& key)
{
    return NSLocalizedString(key, bundle);
}

std::string local(const NSBundle& bundle, const std::string& key, const NSFormatArgument& argument)
{
    // The lookup comes first and its result is the format, so for a key that no table has, the
    // placeholders in the key itself are filled.
    return NSString::localizedStringWithFormat(local(bundle, key), {argument});
}

std::string local(const NSBundle& bundle, const std::string& key, const NSFormatArgument& first,
                  const NSFormatArgument& second)
{
    return NSString::localizedStringWithFormat(local(bundle, key), {first, second});
}

std::optional<NSURL> URLForPLISTResource(const NSBundle& bundle, const std::string& name)
{
    return bundle.URLForResource(name, "plist");
}

std::optional<NSURL> URLForHTMLResource(const NSBundle& bundle, const std::string& name,
                                        const std::optional<std::string>& subdirectory)
{
    return bundle.URLForResource(name, "html", subdirectory);
}
