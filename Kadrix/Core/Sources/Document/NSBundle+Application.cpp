/*
 * Chooses the format for a count from the string table, accepts it only in one strict shape, and
 * fills in the number.
 */
#include "Kadrix/Core/Sources/Document/NSBundle+Application.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "Platform/Foundation/NSString.h"

#include <regex>

std::string localizedCountText(const NSBundle& bundle, const std::string& key, NSInteger count,
                               const std::string& fallback, const std::string& singularFallback)
{
    // One integer conversion and nothing else: a translation may not steer the formatting.
    static const std::regex single(R"(^([^%]|%%)*%l?[di]([^%]|%%)*$)");
    const bool one = count == 1;
    std::string format = local(bundle, one ? key + ".One" : key);
    // A doubled percent sign is plain text: "100%% of %ld" passes, while "%s" or "%ld of %ld"
    // gives way. The fallback itself goes unchecked.
    if (!std::regex_match(format, single))
        format = one ? singularFallback : fallback;
    return NSString::localizedStringWithFormat(format, {NSFormatArgument(count)});
}
