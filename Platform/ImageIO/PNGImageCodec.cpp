#include "Platform/ImageIO/PNGImageCodec.h"

#include "Platform/ImageIO/PixelConversion.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

// libpng reports errors by longjmp back to the setjmp of the running call. The functions that
// call setjmp below hold only trivially destructible locals, and every buffer is owned by
// their caller, so that a jump never skips a destructor.

namespace PNGImageCodec {
namespace {

void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

class WriteStruct {
public:
    WriteStruct()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~WriteStruct() { png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

class ReadStruct {
public:
    ReadStruct()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~ReadStruct() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct Sink {
    std::vector<std::uint8_t>* out;
};

void writeToSink(png_structp png, png_bytep data, std::size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

void flushSink(png_structp) {}

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void readFromSource(png_structp png, png_bytep out, std::size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->offset < length)
        png_error(png, "truncated data");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// `rows` hold straight RGBA bytes, or, for opaque pictures, the image's own 0xAARRGGBB words
// (B, G, R, A in memory), which libpng reorders and strips of their alpha as it copies each row.
bool writeRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, bool opaque,
               png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Movie frames are the bulk of what is written, often by the hundred. Rows filtered by their
    // upper neighbour, then run-length coded, cost a quarter of libpng's defaults (five filters
    // tried per row, full zlib search) and a third less than choosing between two filters per
    // row, for files 5 to 15 per cent larger than the defaults' on film and test patterns.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (opaque) {
        if constexpr (std::endian::native == std::endian::little)
            png_set_bgr(png);
        png_set_filler(png, 0, std::endian::native == std::endian::little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, width, height, &depth, &colorType, nullptr, nullptr, nullptr);
    png_set_expand(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == std::size_t(*width) * 4;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

} // namespace

bool isPNG(std::span<const std::uint8_t> data)
{
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

bool encode(const CGImage& image, std::vector<std::uint8_t>& out)
{
    try {
        const std::size_t width = image.width(), height = image.height();
        if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
            return false;
        const bool opaque = PixelConversion::isOpaque(image.pixels(), width * height);
        std::vector<std::uint8_t> straight(opaque ? 0 : width * height * 4);
        std::vector<png_bytep> rows(height);
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint32_t* pixels = image.row(y);
            if (opaque) {
                // libpng only reads the rows it is given.
                rows[y] = reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(pixels));
                continue;
            }
            std::uint8_t* row = straight.data() + y * width * 4;
            rows[y] = row;
            for (std::size_t x = 0; x < width; ++x)
                PixelConversion::unpremultiply(pixels[x], row + x * 4);
        }
        WriteStruct write;
        if (!write.info)
            return false;
        // A frame compresses to a tenth or less: growing the buffer from there is rare.
        out.reserve(out.size() + width * height / 8 + 1024);
        Sink sink{&out};
        png_set_write_fn(write.png, &sink, writeToSink, flushSink);
        return writeRows(write.png, write.info, png_uint_32(width), png_uint_32(height), opaque, rows.data());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CGImageRef decode(std::span<const std::uint8_t> data)
{
    if (!isPNG(data))
        return nullptr;
    try {
        ReadStruct read;
        if (!read.info)
            return nullptr;
        Source source{data.data(), data.size(), 0};
        png_set_read_fn(read.png, &source, readFromSource);
        png_uint_32 width = 0, height = 0;
        if (!readHeader(read.png, read.info, &width, &height) || !PixelConversion::acceptableSize(width, height))
            return nullptr;
        std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
        std::vector<png_bytep> rows(height);
        for (std::size_t y = 0; y < height; ++y)
            rows[y] = bytes.data() + y * std::size_t(width) * 4;
        if (!readRows(read.png, read.info, rows.data()))
            return nullptr;
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint8_t* p = bytes.data() + i * 4;
            pixels[i] = PixelConversion::premultiply(p[0], p[1], p[2], p[3]);
        }
        return CGImage::create(width, height, std::move(pixels));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace PNGImageCodec
