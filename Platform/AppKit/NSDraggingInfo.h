#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSObjCRuntime.h"
#include "Platform/Foundation/NSURL.h"

#include <optional>
#include <string>
#include <vector>

class QMimeData;
class NSObject;
class NSPasteboard;
class NSWindow;

using NSDragOperation = NSUInteger;
inline constexpr NSDragOperation NSDragOperationNone = 0;
inline constexpr NSDragOperation NSDragOperationCopy = 1;
inline constexpr NSDragOperation NSDragOperationLink = 2;
inline constexpr NSDragOperation NSDragOperationGeneric = 4;
inline constexpr NSDragOperation NSDragOperationPrivate = 8;
inline constexpr NSDragOperation NSDragOperationMove = 16;
inline constexpr NSDragOperation NSDragOperationDelete = 32;
inline constexpr NSDragOperation NSDragOperationEvery = ~NSDragOperation(0);

// What a drop destination learns of a drag passing over it: where it is, what the source
// allows, and the dragged data by pasteboard type. File names come from the "text/uri-list"
// the desktop hands over, as bytes (Linux names need not be UTF-8); only local files count: a
// drag of web links offers no file names or file URLs.
//
// Pasteboard types and the MIME types they travel as:
//   "NSFilenamesPboardType", "public.file-url", "public.url"  text/uri-list
//   "public.png"                                               image/png
//   "public.tiff"                                              image/tiff
//   "public.utf8-plain-text", "NSStringPboardType"             text/plain
//   any other type T (private types of the program)            application/x-nspasteboard;type=T
class NSDraggingInfo {
public:
    // The data is read during the destination's calls only; it belongs to the drag.
    NSDraggingInfo(const QMimeData* data, CGPoint locationInWindow, NSDragOperation sourceOperationMask,
                   NSWindow* destinationWindow, NSObject* source = nullptr);

    // In the destination window's coordinates (y up).
    CGPoint draggingLocation() const { return m_location; }
    NSDragOperation draggingSourceOperationMask() const { return m_sourceMask; }
    NSWindow* draggingDestinationWindow() const { return m_window; }
    // The object that started the drag in this program; nullptr for a drag from elsewhere.
    NSObject* draggingSource() const { return m_source; }

    // The pasteboard types the drag offers, in the order of the list above.
    std::vector<std::string> types() const;
    bool hasType(const std::string& type) const;
    // The first of `types` that the drag offers.
    std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;

    // The dragged local files, in order; empty when there are none.
    std::vector<std::string> filenames() const;
    std::vector<NSURL> fileURLs() const;
    std::optional<NSData> dataForType(const std::string& type) const;
    std::optional<std::string> stringForType(const std::string& type) const;

    // The MIME type that carries a pasteboard type.
    static std::string mimeTypeForPasteboardType(const std::string& type);

    const QMimeData* mimeData() const { return m_data; }
    // The drag's data as a read-only pasteboard, valid during the destination's call.
    NSPasteboard draggingPasteboard() const;

private:
    const QMimeData* m_data;
    CGPoint m_location;
    NSDragOperation m_sourceMask;
    NSWindow* m_window;
    NSObject* m_source;
};
