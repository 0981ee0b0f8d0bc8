/*
 * Wraps values for the keyed coder and unwraps them again, each decode function reading the form
 * its encode partner writes under the same key.
 */
#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"

void encodeCGFloat(NSCoder& coder, CGFloat value, const std::string& key)
{
    coder.encodeDouble(static_cast<double>(value), key);
}

CGFloat decodeCGFloatForKey(NSCoder& coder, const std::string& key)
{
    return static_cast<CGFloat>(coder.decodeDoubleForKey(key));
}

void encodeString(NSCoder& coder, const std::string& value, const std::string& key)
{
    coder.encodeObject(NSObjectValue(value), key);
}

std::optional<std::string> decodeStringForKey(NSCoder& coder, const std::string& key)
{
    const auto value = coder.decodeObjectForKey(key);
    // A null pointer covers a missing value and one that is not a string alike.
    if (const auto* text = value ? value->string() : nullptr)
        return *text;
    return std::nullopt;
}

NSData keyedArchive(const NSObjectValue& root)
{
    return NSKeyedArchiver::archivedDataWithRootObject(root).value_or(NSData());
}
