#pragma once

#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSCoder.h"

#include <optional>
#include <string>

// The media-time additions AVFoundation makes to the keyed coder ("encodeCMTime:forKey:",
// "decodeCMTimeForKey:"). A time is written whole (value, time scale, flags and epoch), so that
// it reads back identical, flags and epoch included.
void encodeCMTime(NSCoder& coder, const CMTime& time, const std::string& key);
// kCMTimeInvalid when the key is absent or does not hold a time, as the platform answers.
CMTime decodeCMTimeForKey(NSCoder& coder, const std::string& key);
// The same, telling an absent or damaged entry apart: archives come from outside.
std::optional<CMTime> decodeCheckedCMTimeForKey(NSCoder& coder, const std::string& key);
