/*
 * Takes one image, encodes it as PNG, JPEG or TIFF, and delivers the bytes to a file or to a
 * vector shared with the caller. The calls go in order: create, add, finalize. Creating settles
 * the type and the output, adding only stores the image and its properties, and all encoding waits
 * for finalizing. Running out of memory shows as a null destination, an ignored image or a false
 * result, not as an exception.
 */
#include "Platform/ImageIO/CGImageDestination.h"

#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/JPEGImageCodec.h"
#include "Platform/ImageIO/PNGImageCodec.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "Platform/ImageIO/TIFFImageCodec.h"

namespace {

// Must name the same types as Private::encode: one accepted only here would yield a destination
// that fails when finalized.
bool knownType(const std::string& type)
{
    return type == kUTTypePNG || type == kUTTypeJPEG || type == kUTTypeTIFF;
}

} // namespace

// The create functions set exactly one of file and data, and finalizing depends on it: without
// data it uses file unchecked.
struct CGImageDestination::Private {
    std::string type;
    std::size_t count = 1;
    std::vector<std::pair<CGImageRef, CGImageDestinationProperties>> images;
    bool finalized = false;

    // A file destination.
    std::unique_ptr<ReplacingFileWriter> file;

    // A data destination.
    std::shared_ptr<std::vector<std::uint8_t>> data;

    // Answers false when no image was added, so finalizing an empty destination fails.
    bool encode(std::vector<std::uint8_t>& out) const
    {
        if (images.empty() || !images.front().first)
            return false;
        const auto& [image, properties] = images.front();
        if (type == kUTTypePNG)
            return PNGImageCodec::encode(*image, out);
        if (type == kUTTypeJPEG)
            return JPEGImageCodec::encode(*image, properties.lossyCompressionQuality.value_or(1.0), out);
        if (type == kUTTypeTIFF) {
            const std::uint32_t compression = properties.tiffCompression.value_or(1);
            // The range is checked before narrowing: 0x10005 would otherwise be cut to 5 and
            // select another compression.
            return compression <= 0xffff && TIFFImageCodec::encode(*image, std::uint16_t(compression), out);
        }
        return false;
    }
};

CGImageDestination::CGImageDestination(std::unique_ptr<Private> d) : d(std::move(d)) {}

CGImageDestination::~CGImageDestination() = default;

CGImageDestinationRef CGImageDestinationCreateWithURL(const NSURL& url, const std::string& type, std::size_t count,
                                                      const CGImageDestinationOptions*)
{
    if (!knownType(type) || count != 1 || !url.isFileURL() || url.path().empty())
        return nullptr;
    try {
        auto d = std::make_unique<CGImageDestination::Private>();
        d->type = type;
        d->count = count;
        d->file = ReplacingFileWriter::create(url.path());
        if (!d->file)
            return nullptr;
        // The constructor is private and open to this friend function, but not to
        // std::make_shared.
        return CGImageDestinationRef(new CGImageDestination(std::move(d)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

CGImageDestinationRef CGImageDestinationCreateWithData(std::shared_ptr<std::vector<std::uint8_t>> data,
                                                       const std::string& type, std::size_t count,
                                                       const CGImageDestinationOptions*)
{
    if (!data || !knownType(type) || count != 1)
        return nullptr;
    try {
        auto d = std::make_unique<CGImageDestination::Private>();
        d->type = type;
        d->count = count;
        // The vector stays shared with the caller, who finds the encoded bytes in it after
        // finalizing.
        d->data = std::move(data);
        return CGImageDestinationRef(new CGImageDestination(std::move(d)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CGImageDestinationAddImage(const CGImageDestinationRef& destination, const CGImageRef& image,
                                const CGImageDestinationProperties* properties)
{
    if (!destination || !image)
        return;
    auto& d = *destination->d;
    // The caller is not told that the image was dropped.
    if (d.finalized || d.images.size() >= d.count)
        return;
    try {
        d.images.emplace_back(image, properties ? *properties : CGImageDestinationProperties{});
    } catch (const std::bad_alloc&) {
    }
}

bool CGImageDestinationFinalize(const CGImageDestinationRef& destination)
{
    if (!destination)
        return false;
    auto& d = *destination->d;
    if (d.finalized)
        return false;
    // Set before encoding, so a failed attempt uses up the destination too.
    d.finalized = true;
    bool written = false;
    try {
        // Encoding goes to a local vector first, so a failed encoding leaves the caller's data as
        // it was.
        std::vector<std::uint8_t> bytes;
        if (d.encode(bytes)) {
            if (d.data) {
                *d.data = std::move(bytes);
                written = true;
            } else {
                // Commit is reached only after the write succeeds.
                written = d.file->write(bytes) && d.file->commit();
            }
        }
    } catch (const std::exception&) {
        written = false;
    }
    // Runs on success as well as on failure, including after an exception, so discard is also
    // called on a committed writer.
    if (d.file)
        d.file->discard();
    return written;
}
