#pragma once

#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <optional>
#include <string>

// Names of the files the tasks write into a folder the user chose. Names are made from outside
// input (a movie's title, name keys), so they are made safe here before they touch the disk:
// a name never leaves its folder and never passes the file system's name limit, and a free
// name, once found, is the caller's alone.
struct TaskOutputName {
    // The name with "/" and NUL taken out; none when nothing usable is left ("", "." or "..").
    static std::optional<std::string> sanitized(const std::string& name);

    // The longest name a task writes in `folder`, in bytes: the file system's limit (255 when it
    // cannot say) less the room the temporary file of a safe write needs beside it.
    static std::size_t nameLimit(const NSURL& folder);

    // The name cut to at most `limit` bytes, keeping its extension and whole UTF-8 characters.
    static std::string shortened(const std::string& name, std::size_t limit);
    // The text cut to at most `limit` bytes at a character boundary.
    static std::string truncatedUTF8(const std::string& text, std::size_t limit);

    // The location in `folder` for `name`: sanitized and shortened; none when the name is
    // refused.
    static std::optional<NSURL> locationInFolder(const NSURL& folder, const std::string& name);

    // The first free location among `name`, "stem (0).ext", "stem (1).ext"... in `folder`,
    // reserved by creating it empty with exclusive creation, under one lock for the process, so
    // that two tasks never get the same name. When the folder refuses the creation for another
    // reason than an existing entry (read-only, missing), the plain location is answered
    // unreserved: writing there then fails and is reported. None when the name is refused.
    static std::optional<NSURL> reserveFreeLocationInFolder(const NSURL& folder, const std::string& name);

    // Removes a reservation that was never filled (an empty file); anything else stays.
    static void releaseUnfilledReservation(const NSURL& location);
};
