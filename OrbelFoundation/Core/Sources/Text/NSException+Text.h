#pragma once

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSException.h"

#include <string>

namespace OrbelFoundation {

// Raises an NSException of the given name whose reason is "Reason: " followed by the error's
// description (Error Domain=<domain> Code=<code> "<localized description>"). Does not return.
[[noreturn]] void raise(const std::string& name, const NSError& error);

} // namespace OrbelFoundation
