/*
 * Stores a media time in a keyed archive as a dictionary of four integers and reads it back.
 * Encoding puts all four entries under one key. The checked decoder refuses the whole time when
 * one entry is absent, not an integer or outside its field's range, and the plain decoder turns
 * that refusal into kCMTimeInvalid. Both directions share the key strings, so changing one makes
 * times already archived unreadable.
 */
#include "Platform/AVFoundation/NSCoder+AVTime.h"

#include <limits>

namespace {

const char kValueKey[] = "value";
const char kTimescaleKey[] = "timescale";
const char kFlagsKey[] = "flags";
const char kEpochKey[] = "epoch";

// The integer under the key when it is one within [low, high]; a real, a boolean or anything
// else is no part of a time.
std::optional<NSInteger> integerEntry(const NSDictionary& entries, const char* key, NSInteger low, NSInteger high)
{
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    const NSNumber* number = found->second.number();
    if (!number || !number->isInteger())
        return std::nullopt;
    const NSInteger value = number->integerValue();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

void encodeCMTime(NSCoder& coder, const CMTime& time, const std::string& key)
{
    NSDictionary entries;
    entries[kValueKey] = NSObjectValue(static_cast<NSInteger>(time.value));
    entries[kTimescaleKey] = NSObjectValue(static_cast<NSInteger>(time.timescale));
    entries[kFlagsKey] = NSObjectValue(static_cast<NSInteger>(time.flags));
    entries[kEpochKey] = NSObjectValue(static_cast<NSInteger>(time.epoch));
    coder.encodeObject(NSObjectValue(std::move(entries)), key);
}

std::optional<CMTime> decodeCheckedCMTimeForKey(NSCoder& coder, const std::string& key)
{
    const auto object = coder.decodeObjectForKey(key);
    const NSDictionary* entries = object ? object->dictionary() : nullptr;
    if (!entries)
        return std::nullopt;
    constexpr NSInteger lowest = std::numeric_limits<NSInteger>::min();
    constexpr NSInteger highest = std::numeric_limits<NSInteger>::max();
    const auto value = integerEntry(*entries, kValueKey, lowest, highest);
    // These bounds keep the narrowing casts below lossless: a time scale of 2147483648 is refused
    // here, where the cast alone would not keep it. Zero passes, so that an invalid time, whose
    // scale is 0, also survives the round trip.
    const auto timescale = integerEntry(*entries, kTimescaleKey, 0, std::numeric_limits<CMTimeScale>::max());
    const auto flags = integerEntry(*entries, kFlagsKey, 0, std::numeric_limits<std::uint32_t>::max());
    const auto epoch = integerEntry(*entries, kEpochKey, lowest, highest);
    if (!value || !timescale || !flags || !epoch)
        return std::nullopt;
    return CMTime{*value, static_cast<CMTimeScale>(*timescale), static_cast<std::uint32_t>(*flags), *epoch};
}

CMTime decodeCMTimeForKey(NSCoder& coder, const std::string& key)
{
    return decodeCheckedCMTimeForKey(coder, key).value_or(kCMTimeInvalid);
}
