#pragma once

// NSData is a plain byte vector (declared in NSObjectValue.h); these read and write it whole.
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjectValue.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>

#include <cstddef>

// Longest file NSDataWithContentsOfURL reads unless its caller allows more.
inline constexpr std::size_t NSDataDefaultMaximumLength = std::size_t(1) << 30;

// The bytes of a regular file at a file URL (after following links), or of a resource URL of a
// bundle ("qrc:/..."); none when nothing can be read there: missing, no permission, a folder,
// a FIFO, a socket or a device, or longer than `maximumLength`.
std::optional<NSData> NSDataWithContentsOfURL(const NSURL& url, NSError* error = nullptr,
                                              std::size_t maximumLength = NSDataDefaultMaximumLength);

// Writes the bytes to a file URL through a temporary file beside the target (a
// ReplacingFileWriter's, which a later ReplacingFileWriter::removeAbandonedTemporaries clears
// away if this process dies meanwhile) renamed over it once complete and flushed to disk, so
// that a failed write leaves what was there. A symbolic link at the URL stays: the file it leads
// to is written (fileBehindSymbolicLinks), with the permissions it had. False (with the error)
// on failure.
bool NSDataWriteToURLAtomically(const NSData& data, const NSURL& url, NSError* error = nullptr);
