#include "Platform/ImageIO/PNGImageCodec.h"

#include "Platform/ImageIO/PixelConversion.h"

#include <isa-l/igzip_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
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

// The signature and the header chunk. libpng writes every chunk; the picture data it is given
// already compressed (see encode()).
bool writeHeader(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, bool opaque)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool writeChunk(png_structp png, const char* name, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
    return true;
}

// Rows filtered by their upper neighbour (filter type 2; the first row's neighbour is zero).
constexpr std::uint8_t kFilterUp = 2;

void filterOpaqueRow(const std::uint32_t* row, const std::uint32_t* above, std::size_t width, std::uint8_t* out)
{
    out[0] = kFilterUp;
    std::uint8_t* o = out + 1;
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t p = row[x], q = above ? above[x] : 0;
        o[3 * x] = static_cast<std::uint8_t>((p >> 16) - (q >> 16));
        o[3 * x + 1] = static_cast<std::uint8_t>((p >> 8) - (q >> 8));
        o[3 * x + 2] = static_cast<std::uint8_t>(p - q);
    }
}

void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::uint8_t* out)
{
    out[0] = kFilterUp;
    for (std::size_t i = 0; i < bytes; ++i)
        out[1 + i] = static_cast<std::uint8_t>(row[i] - (above ? above[i] : 0));
}

// One zlib stream through ISA-L's fastest level, handed out in IDAT chunks as it fills a buffer.
class IDATWriter {
public:
    explicit IDATWriter(png_structp png) : m_png(png), m_levelBuffer(ISAL_DEF_LVL1_DEFAULT), m_out(kChunkSize)
    {
        isal_deflate_init(&m_stream);
        m_stream.gzip_flag = IGZIP_ZLIB;
        m_stream.level = 1;
        m_stream.level_buf = m_levelBuffer.data();
        m_stream.level_buf_size = static_cast<std::uint32_t>(m_levelBuffer.size());
        m_stream.next_out = m_out.data();
        m_stream.avail_out = kChunkSize;
    }

    // `last` ends the stream.
    bool add(const std::uint8_t* data, std::size_t size, bool last)
    {
        m_stream.next_in = const_cast<std::uint8_t*>(data);
        m_stream.avail_in = static_cast<std::uint32_t>(size);
        m_stream.end_of_stream = last ? 1 : 0;
        m_stream.flush = NO_FLUSH;
        while (m_stream.avail_in > 0 || (last && m_stream.internal_state.state != ZSTATE_END)) {
            const std::uint32_t in = m_stream.avail_in, out = m_stream.avail_out;
            const auto state = m_stream.internal_state.state;
            if (isal_deflate(&m_stream) != COMP_OK)
                return false;
            // A stream that takes nothing, gives nothing and stays where it was is stuck (added to
            // after its end): fail rather than spin.
            if (m_stream.avail_in == in && m_stream.avail_out == out && m_stream.internal_state.state == state)
                return false;
            if (m_stream.avail_out == 0 && !emit())
                return false;
        }
        return !last || emit();
    }

private:
    static constexpr std::uint32_t kChunkSize = 256 * 1024;

    bool emit()
    {
        const std::size_t filled = kChunkSize - m_stream.avail_out;
        if (filled > 0 && !writeChunk(m_png, "IDAT", m_out.data(), filled))
            return false;
        m_stream.next_out = m_out.data();
        m_stream.avail_out = kChunkSize;
        return true;
    }

    png_structp m_png;
    isal_zstream m_stream;
    std::vector<std::uint8_t> m_levelBuffer;
    std::vector<std::uint8_t> m_out;
};

bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, std::size_t* fileRowBytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, width, height, &depth, &colorType, nullptr, nullptr, nullptr);
    *fileRowBytes = png_get_rowbytes(png, info); // as stored, before the conversions below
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

// Movie frames are the bulk of what is written, often by the hundred, so the picture data is
// compressed by ISA-L rather than through libpng's zlib: rows filtered by their upper neighbour,
// then ISA-L's fastest level, take a quarter of the time of zlib's run-length coding of the same
// rows and a tenth of libpng's defaults (five filters tried per row, full zlib search). Files
// are within a tenth of the former's size and up to a fifth larger than the latter's; choosing
// a filter per row would win back a few per cent for twice the time.
bool encode(const CGImage& image, std::vector<std::uint8_t>& out)
{
    try {
        const std::size_t width = image.width(), height = image.height();
        if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
            return false;
        const bool opaque = PixelConversion::isOpaque(image.pixels(), width * height);
        const std::size_t rowBytes = width * (opaque ? 3 : 4);
        if (rowBytes + 1 > UINT32_MAX)
            return false;
        WriteStruct write;
        if (!write.info)
            return false;
        // A frame compresses to a tenth or less: growing the buffer from there is rare.
        out.reserve(out.size() + width * height / 8 + 1024);
        Sink sink{&out};
        png_set_write_fn(write.png, &sink, writeToSink, flushSink);
        if (!writeHeader(write.png, write.info, png_uint_32(width), png_uint_32(height), opaque))
            return false;

        IDATWriter idat(write.png);
        // Rows go to the compressor some at a time; translucent pictures keep the straight bytes
        // of the row above.
        const std::size_t rowsEach = std::max<std::size_t>(1, (256 * 1024) / (rowBytes + 1));
        std::vector<std::uint8_t> filtered((rowBytes + 1) * rowsEach);
        std::vector<std::uint8_t> straight(opaque ? 0 : rowBytes), above(opaque ? 0 : rowBytes);
        for (std::size_t y = 0; y < height;) {
            const std::size_t rows = std::min(rowsEach, height - y);
            for (std::size_t r = 0; r < rows; ++r, ++y) {
                std::uint8_t* into = filtered.data() + r * (rowBytes + 1);
                if (opaque) {
                    filterOpaqueRow(image.row(y), y > 0 ? image.row(y - 1) : nullptr, width, into);
                    continue;
                }
                const std::uint32_t* pixels = image.row(y);
                for (std::size_t x = 0; x < width; ++x)
                    PixelConversion::unpremultiply(pixels[x], straight.data() + x * 4);
                filterRow(straight.data(), y > 0 ? above.data() : nullptr, rowBytes, into);
                straight.swap(above);
            }
            if (!idat.add(filtered.data(), rows * (rowBytes + 1), y == height))
                return false;
        }
        return writeChunk(write.png, "IEND", nullptr, 0);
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
        std::size_t fileRowBytes = 0;
        if (!readHeader(read.png, read.info, &width, &height, &fileRowBytes)
            || !PixelConversion::acceptableSize(width, height))
            return nullptr;
        // Deflate expands its input at most 1032 times: a file whose rows (each with its filter
        // byte) could not come out of its bytes is refused before the picture is allocated.
        constexpr std::uint64_t deflateMostExpansion = 1032;
        if ((std::uint64_t(fileRowBytes) + 1) * height > std::uint64_t(data.size()) * deflateMostExpansion)
            return nullptr;
        // libpng writes the straight R, G, B, A bytes of each pixel over its word, which then
        // becomes premultiplied 0xAARRGGBB in place.
        std::vector<std::uint32_t> pixels(std::size_t(width) * height);
        std::vector<png_bytep> rows(height);
        for (std::size_t y = 0; y < height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(pixels.data() + y * std::size_t(width));
        if (!readRows(read.png, read.info, rows.data()))
            return nullptr;
        for (auto& pixel : pixels) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&pixel);
            pixel = PixelConversion::premultiply(p[0], p[1], p[2], p[3]);
        }
        return CGImage::create(width, height, std::move(pixels));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace PNGImageCodec
