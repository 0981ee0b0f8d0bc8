#pragma once

#include "Platform/Foundation/NSURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

// Types of pasteboard data. The standard ones travel as the desktop's own formats (PNG as
// "image/png", text as "text/plain", file URLs and file names as "text/uri-list"), so other
// programs read them; any other type is private to programs that know its name.
using NSPasteboardType = std::string;
inline const NSPasteboardType NSPasteboardTypePNG = "public.png";
inline const NSPasteboardType NSPasteboardTypeString = "public.utf8-plain-text";
inline const NSPasteboardType NSPasteboardTypeFileURL = "public.file-url";
// A list of file paths (read and written as a property list of strings).
inline const NSPasteboardType NSFilenamesPboardType = "NSFilenamesPboardType";

// The general pasteboard over the desktop's clipboard, or a pasteboard over the data of a drag.
// Main thread only.
class NSPasteboard {
public:
    static NSPasteboard& generalPasteboard();
    // A read-only pasteboard over the data of a drag (or any other data), valid while it lives.
    static NSPasteboard pasteboardWithMimeData(const QMimeData* data);

    // Empties the pasteboard; answers the new change count.
    long clearContents();
    long changeCount() const { return m_changeCount; }

    // Each write adds the type to what the pasteboard holds (replacing data of the same type);
    // false when the pasteboard cannot be written (a drag's) or the value does not suit the type.
    bool setData(const std::vector<std::uint8_t>& data, const NSPasteboardType& type);
    bool setString(const std::string& string, const NSPasteboardType& type);
    // An array of strings: file paths for NSFilenamesPboardType, any strings for private types.
    bool setPropertyList(const std::vector<std::string>& strings, const NSPasteboardType& type);
    // File URLs (other URLs are refused); false for an empty list.
    bool writeFileURLs(const std::vector<NSURL>& urls);

    std::vector<NSPasteboardType> types() const;
    // The first of the types the pasteboard holds.
    std::optional<NSPasteboardType> availableTypeFromArray(const std::vector<NSPasteboardType>& types) const;
    std::optional<std::vector<std::uint8_t>> dataForType(const NSPasteboardType& type) const;
    std::optional<std::string> stringForType(const NSPasteboardType& type) const;
    // The array of strings held for the type; nothing when the type is absent.
    std::optional<std::vector<std::string>> propertyListForType(const NSPasteboardType& type) const;
    // The file URLs held (none when there are none).
    std::vector<NSURL> readFileURLs() const;

private:
    NSPasteboard() = default;
    const QMimeData* currentData() const;
    bool write(const std::string& mime, const std::vector<std::uint8_t>& bytes);

    const QMimeData* m_dragData = nullptr;
    bool m_isGeneral = false;
    long m_changeCount = 0;
};
