#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Angle.h"
#include "OrbelFoundation/Core/Sources/Geometry/Interval.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSCharacterSet.h"
#include "Platform/Foundation/NSScanner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Scans that answer the value, or none when the scan fails (the location then stays where the
// scan leaves it: where it was).
std::optional<double> scanDouble(NSScanner& scanner);
std::optional<CGFloat> scanCGFloat(NSScanner& scanner);
// Stores the value only when the scan succeeds.
bool scanCGFloat(NSScanner& scanner, CGFloat& value);
std::optional<float> scanFloat(NSScanner& scanner);
std::optional<NSInteger> scanInteger(NSScanner& scanner);
std::optional<int32_t> scanInt(NSScanner& scanner);
std::optional<int64_t> scanLongLong(NSScanner& scanner);
std::optional<uint64_t> scanUnsignedLongLong(NSScanner& scanner);
std::optional<double> scanHexDouble(NSScanner& scanner);
std::optional<float> scanHexFloat(NSScanner& scanner);
std::optional<uint32_t> scanHexInt(NSScanner& scanner);
std::optional<uint64_t> scanHexLongLong(NSScanner& scanner);

// The scanned text; none when the scan fails or scans no text.
std::optional<std::string> scanCharactersFromSet(NSScanner& scanner, const NSCharacterSet& set);
std::optional<std::string> scanUpToCharactersFromSet(NSScanner& scanner, const NSCharacterSet& set);
std::optional<std::string> scanString(NSScanner& scanner, std::string_view string);
std::optional<std::string> scanUpToString(NSScanner& scanner, std::string_view string);

// Parsers of small items. Each lets white space and line breaks stand before every token, and
// either consumes one whole item or leaves the scanner exactly as it was (location and skipped
// characters); on success the scanner's own skipped characters are put back.

// A decimal number followed by "rad": "0.5 rad", "7rad" (reduced into one turn).
std::optional<Angle> scanAngleInRad(NSScanner& scanner);
// An integer followed by "deg": "90 deg", "-90deg" (270 degrees). A fraction ("1.5 deg") fails.
std::optional<Angle> scanAngleInDeg(NSScanner& scanner);
// An integer followed by "%": 50% answers 50, not 0.5. A fraction ("12.5%") fails.
std::optional<CGFloat> scanPercentage(NSScanner& scanner);
// "[", a decimal number, ",", a decimal number, "]": min and max in the order read, not
// reordered. The closing bracket is required.
std::optional<Interval> scanInterval(NSScanner& scanner);
