/*
 * Encodes and decodes pictures in memory: libtiff reads, writes and seeks through callbacks on a
 * MemoryFile instead of a file on disk. decode() tests the signature, then the declared size
 * against the bytes present, and only then allocates the raster, which it repacks from libtiff's
 * channel order into 0xAARRGGBB. encode() sets the tags, writes row by row into a buffer of its
 * own and appends that to the caller's vector after the handle has closed, so a failed encode
 * leaves the vector as it was.
 */
#include "Platform/ImageIO/TIFFImageCodec.h"

#include "Platform/ImageIO/PixelConversion.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

namespace TIFFImageCodec {
namespace {

// A growable in-memory file for libtiff's client I/O.
struct MemoryFile {
    // One of the two pointers is set per file; the callback for the other direction finds null and
    // answers -1.
    const std::uint8_t* readData = nullptr; // reading
    std::vector<std::uint8_t>* writeData = nullptr; // writing
    std::size_t size = 0;
    // May lie beyond size after a seek: a read there gives 0 bytes, a write fills the gap.
    std::size_t offset = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (length < 0 || !file->readData)
        return -1;
    // Tested before subtracting, as the sizes are unsigned: with size 10 and offset 12 the
    // difference would wrap to a huge count instead of 0.
    const std::size_t available = file->offset < file->size ? file->size - file->offset : 0;
    const std::size_t count = std::min<std::size_t>(available, std::size_t(length));
    std::memcpy(buffer, file->readData + file->offset, count);
    file->offset += count;
    return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (length < 0 || !file->writeData)
        return -1;
    try {
        auto& data = *file->writeData;
        // Grows only when the write passes the end. With 8 bytes held, offset 20 and length 4 the
        // vector becomes 24 bytes, 8 to 19 being zero; a write inside the existing bytes, such as
        // patching the header, leaves the size alone.
        if (data.size() < file->offset + std::size_t(length))
            data.resize(file->offset + std::size_t(length));
        std::memcpy(data.data() + file->offset, buffer, std::size_t(length));
        file->offset += std::size_t(length);
        file->size = data.size();
        return length;
    } catch (const std::bad_alloc&) {
        // The exception has to stop here, since the caller is libtiff's C code.
        return -1;
    }
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->offset; break;
    case SEEK_END: base = file->size; break;
    default: return toff_t(-1);
    }
    const std::uint64_t target = base + offset;
    // A sum that wraps past 64 bits comes out below base and is refused, as is a position beyond
    // 2^40 bytes (1 TiB). The offset then stays where it was.
    if (target < base || target > (std::uint64_t(1) << 40))
        return toff_t(-1);
    file->offset = std::size_t(target);
    return target;
}

int closeMemory(thandle_t)
{
    // Nothing to release: the MemoryFile and its bytes belong to encode() or decode().
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->size;
}

int mapMemory(thandle_t, void**, toff_t*)
{
    // 0 says that mapping is not available, so libtiff goes through readMemory().
    return 0;
}

void unmapMemory(thandle_t, void*, toff_t) {}

// Messages stay with the caller's answer (nil or false): nothing is printed.
int silentHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero marks the message as handled, which keeps libtiff from passing it on to its global
    // handlers.
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

struct TIFFCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

using TIFFHandle = std::unique_ptr<TIFF, TIFFCloser>;

// `file` must outlive the returned handle, because closing it can still call the callbacks. The
// options may go as soon as the open call returns.
TIFFHandle openMemory(MemoryFile& file, const char* mode)
{
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), silentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), silentHandler, nullptr);
    return TIFFHandle(TIFFClientOpenExt("memory", mode, &file, readMemory, writeMemory, seekMemory, closeMemory,
                                        sizeOfMemory, mapMemory, unmapMemory, options.get()));
}

// Whether `size` bytes of file could hold the picture the header declares, by the most each
// compression can expand its data; checked before the picture is allocated. Compressions
// without a known bound are left to the pixel limit.
bool couldHold(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::size_t size)
{
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const std::uint64_t bytes = std::uint64_t(size);
    switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    // Example: a file of 100 bytes has 800 bits and so passes with at most 800 rows.
    case COMPRESSION_CCITTRLEW: return std::uint64_t(height) <= bytes * 8; // a row costs a bit at least
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        // Comes to 8192 pixels per byte of file: 1000 bytes pass with up to 8,192,000 pixels.
        return std::uint64_t(width) * height <= bytes * 8 * 64 * 16; // a bit per block, as in JPEG files
    default: break;
    }
    std::uint64_t expansion = 0;
    switch (compression) {
    case COMPRESSION_NONE: expansion = 1; break;
    case COMPRESSION_PACKBITS: expansion = 64; break; // 128 bytes from 2
    case COMPRESSION_LZW: expansion = 4096; break; // a 12-bit code stands for at most 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: expansion = 1032; break;
    default: return true;
    }
    // With separate planes a strip holds one sample per pixel, so its size counts once for each
    // sample.
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    // The uncompressed size of all rows taken as one strip. 1000 x 1000 pixels of 8-bit RGB make
    // 3,000,000 bytes: uncompressed, the file needs at least as many; with LZW, 733 are enough to
    // pass. A size of 0 is refused.
    const std::uint64_t stored = TIFFVStripSize64(tiff, height) * planes;
    return stored != 0 && stored <= bytes * expansion;
}

} // namespace

// Accepts "II" with the number 42 (classic) or 43 (BigTIFF) in little-endian order, and "MM" with
// the same in big-endian order: 49 49 2A 00 or 4D 4D 00 2A.
bool isTIFF(std::span<const std::uint8_t> data)
{
    if (data.size() < 4)
        return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && data[3] == 0 && (data[2] == 42 || data[2] == 43);
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

bool encode(const CGImage& image, std::uint16_t compression, std::vector<std::uint8_t>& out)
{
    // TIFF's width and height tags hold 32 bits here, and a codec may be left out when libtiff is
    // built.
    if (image.width() > 0xffffffffu || image.height() > 0xffffffffu || !TIFFIsCODECConfigured(compression))
        return false;
    try {
        std::vector<std::uint8_t> data;
        MemoryFile file;
        file.writeData = &data;
        {
            // The inner block closes the handle before `data` is copied, so whatever libtiff
            // writes on closing is included.
            TIFFHandle tiff = openMemory(file, "w");
            if (!tiff)
                return false;
            TIFF* t = tiff.get();
            const std::uint32_t width = std::uint32_t(image.width()), height = std::uint32_t(image.height());
            const bool opaque = PixelConversion::isOpaque(image.pixels(), image.width() * image.height());
            const std::uint16_t samples = opaque ? 3 : 4;
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
            TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
            if (!opaque) {
                const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
                TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
            }
            // Comes before the predictor, a tag that libtiff knows only once the codec that uses
            // it is chosen.
            if (TIFFSetField(t, TIFFTAG_COMPRESSION, compression) != 1)
                return false;
            if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
                TIFFSetField(t, TIFFTAG_PREDICTOR, std::uint16_t(PREDICTOR_HORIZONTAL));
            TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, std::uint16_t(RESUNIT_INCH));
            // The default is worked out from the bytes in a row, so width, samples and bits must
            // be set by now.
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
            std::vector<std::uint8_t> row(std::size_t(width) * samples);
            for (std::uint32_t y = 0; y < height; ++y) {
                const std::uint32_t* pixels = image.row(y);
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t p = pixels[x];
                    // Points into the row and hides the parameter `out` within this loop. A pixel
                    // 0x80402010 is stored as 40 20 10, followed by 80 when there is alpha.
                    std::uint8_t* out = row.data() + std::size_t(x) * samples;
                    out[0] = std::uint8_t(p >> 16);
                    out[1] = std::uint8_t(p >> 8);
                    out[2] = std::uint8_t(p);
                    if (samples == 4)
                        out[3] = std::uint8_t(p >> 24);
                }
                if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
                    return false;
            }
            // Asked for explicitly because TIFFClose() returns nothing, and a failure to write the
            // last data would go unnoticed.
            if (TIFFFlush(t) != 1)
                return false;
        }
        // Appends: bytes already in `out` stay in front.
        out.insert(out.end(), data.begin(), data.end());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CGImageRef decode(std::span<const std::uint8_t> data)
{
    if (!isTIFF(data))
        return nullptr;
    try {
        MemoryFile file;
        file.readData = data.data();
        file.size = data.size();
        // The "m" turns memory mapping off, in line with mapMemory().
        TIFFHandle tiff = openMemory(file, "rm");
        if (!tiff)
            return nullptr;
        std::uint32_t width = 0, height = 0;
        if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1
            || TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1
            || !PixelConversion::acceptableSize(width, height))
            return nullptr;
        char message[1024];
        // libtiff needs the buffer for its reason, which is not used. Both tests come before the
        // raster, so a tiny file declaring a huge picture costs no large allocation.
        if (!TIFFRGBAImageOK(tiff.get(), message) || !couldHold(tiff.get(), width, height, data.size()))
            return nullptr;
        // Filled with the top row first, as ORIENTATION_TOPLEFT asks; the final argument 1 makes
        // libtiff stop at the first read error.
        std::vector<std::uint32_t> raster(std::size_t(width) * height);
        // A strip or tile that cannot be read fails the whole picture rather than leaving a hole.
        if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1) != 1)
            return nullptr;
        // libtiff's raster is premultiplied, in the byte order R, G, B, A of TIFFGetR and friends.
        for (auto& p : raster)
            p = (std::uint32_t(TIFFGetA(p)) << 24) | (std::uint32_t(TIFFGetR(p)) << 16)
                | (std::uint32_t(TIFFGetG(p)) << 8) | std::uint32_t(TIFFGetB(p));
        return CGImage::create(width, height, std::move(raster));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace TIFFImageCodec
