#pragma once

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <string>

// A count in words, from the bundle's string table: the format of "<key>.One" for exactly one
// ("%ld grab"), that of `key` for any other count ("%ld grabs"), filled with the count. A
// translation that holds anything but one integer conversion gives way to the fallback given
// for its case, so that a table can never make the count unreadable.
std::string localizedCountText(const NSBundle& bundle, const std::string& key, NSInteger count,
                               const std::string& fallback, const std::string& singularFallback);
