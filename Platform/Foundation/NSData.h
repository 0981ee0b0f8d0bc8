#pragma once

// NSData is a plain byte vector (declared in NSObjectValue.h); these read and write it whole.
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>

// The bytes at a file URL, or at a resource URL of a bundle ("qrc:/..."); none when nothing
// can be read there (missing, a folder, no permission).
std::optional<NSData> NSDataWithContentsOfURL(const NSURL& url, NSError* error = nullptr);

// Writes the bytes to a file URL through a temporary file in the same folder renamed over the
// target once complete and flushed to disk, so that a failed write leaves what was there.
// False (with the error) on failure.
bool NSDataWriteToURLAtomically(const NSData& data, const NSURL& url, NSError* error = nullptr);
