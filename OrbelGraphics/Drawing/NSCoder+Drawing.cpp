/*
 * Stores an image in an archive as PNG bytes and rebuilds it from them; encoding and decoding must
 * use the same key.
 */
#include "OrbelGraphics/Drawing/NSCoder+Drawing.h"

#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"

void encodeCGImageAsPNG(NSCoder& coder, const CGImageRef& image, const std::string& key)
{
    if (!image)
        return;
    auto data = PNGData(*image);
    if (!data)
        return;
    coder.encodeObject(NSObjectValue(std::move(*data)), key);
}

CGImageRef decodeCGImagePNGForKey(NSCoder& coder, const std::string& key)
{
    const auto value = coder.decodeObjectForKey(key);
    if (!value)
        return nullptr;
    // A value of another kind yields a null pointer here, which is checked before the bytes are
    // read.
    const NSData* data = value->data();
    return data ? CGImages::imageForData(*data) : nullptr;
}
