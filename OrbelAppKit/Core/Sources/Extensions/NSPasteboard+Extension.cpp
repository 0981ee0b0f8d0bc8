#include "OrbelAppKit/Core/Sources/Extensions/NSPasteboard+Extension.h"

#include "OrbelFoundation/Core/Sources/Application/NSURL+Files.h"

std::optional<std::vector<std::string>> stringsForType(const NSPasteboard& pasteboard, const NSPasteboardType& type)
{
    return pasteboard.propertyListForType(type);
}

std::optional<std::vector<NSURL>> URLsForType(const NSPasteboard& pasteboard, const NSPasteboardType& type)
{
    const auto paths = stringsForType(pasteboard, type);
    // A missing list stops here, whereas a list that is present, even an empty one, goes on to be
    // converted into URLs.
    if (!paths)
        return std::nullopt;
    return URLsFromPaths(*paths);
}
