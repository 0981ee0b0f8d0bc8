#pragma once

#include "Platform/AppKit/NSPasteboard.h"

#include <optional>
#include <string>
#include <vector>

// The pasteboard's property list for the type when it is an array of strings ("stringsForType:");
// nothing otherwise.
std::optional<std::vector<std::string>> stringsForType(const NSPasteboard& pasteboard, const NSPasteboardType& type);

// The file URLs of the paths that stringsForType answers, in order ("URLsForType:"); nothing
// when it answers nothing.
std::optional<std::vector<NSURL>> URLsForType(const NSPasteboard& pasteboard, const NSPasteboardType& type);
