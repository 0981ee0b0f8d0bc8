#pragma once

#include "Platform/AppKit/NSBitmapImageFileType.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>
#include <string>

// The bitmap file type of a file-name extension, compared whole and in any case: "png",
// "jpg"/"jpeg", "tiff", "gif", "bmp", "jp2"/"j2k". Anything else answers nothing, "tif"
// included.
std::optional<NSBitmapImageFileType> NSBitmapImageFileTypeFromExtension(const std::string& extension);

// The type of the URL's path extension; nothing for a URL without one.
std::optional<NSBitmapImageFileType> NSBitmapImageFileTypeFromFileURL(const NSURL& url);
