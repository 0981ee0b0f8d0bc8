#pragma once

#include "OrbelFoundation/Core/Sources/Text/FileUTI.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The type of the file by its name's extension (none when it has no extension); the file itself
// is never looked at.
std::optional<FileUTI> UTI(const NSURL& url);
// Whether the file's type, by its extension, is or conforms to the given one; false when it has
// no type ("conformsToUTIID:").
bool conformsToUTIID(const NSURL& url, std::string_view identifier);
bool conformsToUTI(const NSURL& url, const FileUTI& type);

// The path with the user's home folder at its start shown as "~": "~/Movies/x.mov". A path that
// starts with the user's own folder under /Users or /home ("/Users/<login name>") gets "~" too,
// even when the home folder lies elsewhere; the same text further into a path is left alone.
// None for a location without a file path ("abbreviatedPath").
std::optional<std::string> abbreviatedPath(const NSURL& url);

// One file location per path, same count and order ("URLsFromPaths:").
std::vector<NSURL> URLsFromPaths(const std::vector<std::string>& paths);
// The paths of the locations, in order; locations without a file path are left out.
std::vector<std::string> URLsToPaths(const std::vector<NSURL>& urls);
