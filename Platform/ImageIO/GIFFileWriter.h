#pragma once

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>

// An animated GIF file, written frame by frame: an image-file destination for sequences of
// pictures. Pixels less than half opaque become transparent, and the file loops as asked (the
// NETSCAPE2.0 block; 0 repeats for ever). The picture size is the first frame's; a later frame
// of another size is scaled to fit inside it with its proportions kept, centred, on transparent
// margins (a portrait frame among landscape ones is never stretched).
//
// Each frame after the first stores only the rectangle that changed from what a viewer shows at
// that moment, with the pixels inside it that did not visibly change left transparent, and gets
// a palette of up to 256 colours (libimagequant, dithered) made for those changed pixels: a
// movie's still background costs next to nothing. A frame is written once the next one is
// known, so that a frame followed by one with holes clears the picture after it is shown.
//
// Frames are encoded on threads the writer owns, several at once: addImage() returns once the
// frame is taken in (waiting while a few frames are already in flight, so memory stays bounded),
// finish() waits for them all, and neither finish() nor the destructor leaves a thread running.
// The file is the same whatever the threads do. Driven by one thread at a time.
//
// The frames go to a hidden temporary file beside the location; finish() renames it over the
// location, so a failed or abandoned file never replaces what stood there.
class GIFFileWriter {
public:
    // nullptr (with `error`) when the location is no file location or no file can be made
    // beside it (a missing or read-only folder: the error is then in "NSPOSIXErrorDomain", its
    // code the errno).
    static std::unique_ptr<GIFFileWriter> create(const NSURL& url, long loopCount, NSError* error);
    ~GIFFileWriter(); // an unfinished file is removed

    // Appends one frame shown for `delaySeconds` (stored in hundredths, rounded; negative or
    // non-numeric delays are 0). False when the frame cannot be encoded, or an earlier one
    // could not (encoding goes on behind the calls); the file then fails.
    bool addImage(const CGImageRef& image, double delaySeconds);
    std::size_t frameCount() const;
    // Closes the file and renames it over the location. False when a frame failed, when no
    // frame was added, or when the file cannot be written (an error in "NSPOSIXErrorDomain"
    // with the errno: ENOSPC for a full disk); the location is then unchanged.
    bool finish(NSError* error);

    struct Private;

private:
    explicit GIFFileWriter(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
