/*
 * Wraps the scanner's out-parameter methods in functions that answer an optional, and builds small
 * item parsers from them. The plain scans go through scanned or scannedText, which hand the
 * platform method a local variable and answer none on failure. The angle, interval and percentage
 * parsers each run a lambda inside parseItem, which saves and restores the scanner's state, so a
 * lambda may give up at any token without cleaning up. The tokens share one scan location, so they
 * must be read in the order they are written.
 */
#include "OrbelFoundation/Core/Sources/Text/NSScanner+Text.h"

#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"

#include <type_traits>

namespace {

// The frame of the item parsers: white space and line breaks are skipped before every token
// while the item is read; a failed item puts the scan location back; in both cases the
// scanner's own skipped characters are put back.
template <class Read>
auto parseItem(NSScanner& scanner, Read read) -> decltype(read())
{
    const NSUInteger location = scanner.scanLocation();
    // Saved before the set is replaced on the next line; read any later, it would be the blank set
    // and the caller's own setting would be lost.
    auto skipped = scanner.charactersToBeSkipped();
    scanner.setCharactersToBeSkipped(NSCharacterSet::whitespaceAndNewlineCharacterSet());
    auto item = read();
    // A failed read may already have consumed some tokens, so the location goes back to the start
    // of the whole item, not of the token that failed.
    if (!item)
        scanner.setScanLocation(location);
    scanner.setCharactersToBeSkipped(std::move(skipped));
    return item;
}

// Value must be the exact type the platform method writes through its pointer; the public
// functions then convert the optional to their own result type.
template <class Value, class Scan>
std::optional<Value> scanned(NSScanner& scanner, Scan scan)
{
    Value value{};
    if (!(scanner.*scan)(&value))
        return std::nullopt;
    return value;
}

// The text a scan passed over; none when it failed or passed over nothing.
template <class Argument>
std::optional<std::string> scannedText(NSScanner& scanner, bool (NSScanner::*scan)(Argument, std::string*),
                                       std::type_identity_t<Argument> argument)
{
    std::string text;
    // A scan can report success with no text passed over, so the text is tested as well as the
    // result.
    if (!(scanner.*scan)(argument, &text) || text.empty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<double> scanDouble(NSScanner& scanner)
{
    return scanned<double>(scanner, &NSScanner::scanDouble);
}

std::optional<CGFloat> scanCGFloat(NSScanner& scanner)
{
    // The platform scan fills a double, so the number is read as one and converted afterwards.
    if (auto value = scanDouble(scanner))
        return OrbelFoundation::toCGFloat(*value);
    return std::nullopt;
}

bool scanCGFloat(NSScanner& scanner, CGFloat& value)
{
    const auto scannedValue = scanCGFloat(scanner);
    if (scannedValue)
        value = *scannedValue;
    return scannedValue.has_value();
}

std::optional<float> scanFloat(NSScanner& scanner)
{
    return scanned<float>(scanner, &NSScanner::scanFloat);
}

std::optional<NSInteger> scanInteger(NSScanner& scanner)
{
    return scanned<NSInteger>(scanner, &NSScanner::scanInteger);
}

std::optional<int32_t> scanInt(NSScanner& scanner)
{
    return scanned<int>(scanner, &NSScanner::scanInt);
}

std::optional<int64_t> scanLongLong(NSScanner& scanner)
{
    // Scanned as long long because int64_t may be a different type of the same size, whose pointer
    // the method would not accept.
    return scanned<long long>(scanner, &NSScanner::scanLongLong);
}

std::optional<uint64_t> scanUnsignedLongLong(NSScanner& scanner)
{
    return scanned<unsigned long long>(scanner, &NSScanner::scanUnsignedLongLong);
}

std::optional<double> scanHexDouble(NSScanner& scanner)
{
    return scanned<double>(scanner, &NSScanner::scanHexDouble);
}

std::optional<float> scanHexFloat(NSScanner& scanner)
{
    return scanned<float>(scanner, &NSScanner::scanHexFloat);
}

std::optional<uint32_t> scanHexInt(NSScanner& scanner)
{
    return scanned<unsigned>(scanner, &NSScanner::scanHexInt);
}

std::optional<uint64_t> scanHexLongLong(NSScanner& scanner)
{
    return scanned<unsigned long long>(scanner, &NSScanner::scanHexLongLong);
}

std::optional<std::string> scanCharactersFromSet(NSScanner& scanner, const NSCharacterSet& set)
{
    return scannedText(scanner, &NSScanner::scanCharactersFromSet, set);
}

std::optional<std::string> scanUpToCharactersFromSet(NSScanner& scanner, const NSCharacterSet& set)
{
    return scannedText(scanner, &NSScanner::scanUpToCharactersFromSet, set);
}

std::optional<std::string> scanString(NSScanner& scanner, std::string_view string)
{
    return scannedText(scanner, &NSScanner::scanString, string);
}

std::optional<std::string> scanUpToString(NSScanner& scanner, std::string_view string)
{
    return scannedText(scanner, &NSScanner::scanUpToString, string);
}

std::optional<Angle> scanAngleInRad(NSScanner& scanner)
{
    return parseItem(scanner, [&]() -> std::optional<Angle> {
        const auto value = scanDouble(scanner);
        // In "5 deg" the 5 is consumed before "rad" fails to match; answering none here makes
        // parseItem step back before the 5.
        if (!value || !scanner.scanString("rad", nullptr))
            return std::nullopt;
        return Angle::fromRadians(OrbelFoundation::toCGFloat(*value));
    });
}

std::optional<Angle> scanAngleInDeg(NSScanner& scanner)
{
    return parseItem(scanner, [&]() -> std::optional<Angle> {
        // Reading an integer is what rejects fractions: "1.5 deg" gives 1, then ".5 deg" does not
        // start with "deg".
        const auto value = scanInteger(scanner);
        if (!value || !scanner.scanString("deg", nullptr))
            return std::nullopt;
        return Angle::fromDegrees(OrbelFoundation::toCGFloat(*value));
    });
}

std::optional<Interval> scanInterval(NSScanner& scanner)
{
    return parseItem(scanner, [&]() -> std::optional<Interval> {
        // For "[0, 2.5]" the steps take "[", 0, ",", 2.5 and "]" in turn. The first one that fails
        // ends the parse, and the tokens before it are given back by parseItem.
        if (!scanner.scanString("[", nullptr))
            return std::nullopt;
        const auto min = scanCGFloat(scanner);
        if (!min || !scanner.scanString(",", nullptr))
            return std::nullopt;
        const auto max = scanCGFloat(scanner);
        if (!max || !scanner.scanString("]", nullptr))
            return std::nullopt;
        return Interval(*min, *max);
    });
}

std::optional<CGFloat> scanPercentage(NSScanner& scanner)
{
    return parseItem(scanner, [&]() -> std::optional<CGFloat> {
        const auto value = scanInteger(scanner);
        if (!value || !scanner.scanString("%", nullptr))
            return std::nullopt;
        return static_cast<CGFloat>(*value);
    });
}
