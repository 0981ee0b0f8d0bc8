#include "Platform/ImageIO/JPEGImageCodec.h"

#include "Platform/ImageIO/PixelConversion.h"

#include <cstdio>
#include <jpeglib.h>

#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <new>

// libjpeg reports errors through error_exit, which must not return: it jumps back to the
// setjmp of the running call. As for PNG, the functions that call setjmp keep only trivially
// destructible locals, and their callers own every buffer.

namespace JPEGImageCodec {
namespace {

// The byte order of a pixel word in memory, as libjpeg-turbo's extended colour spaces name it.
constexpr J_COLOR_SPACE kWordLayout = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kWordLayoutNoAlpha = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void onMessage(j_common_ptr) {}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onErrorExit;
    errors.manager.output_message = onMessage;
}

class Compressor {
public:
    Compressor()
    {
        installErrorManager(errors);
        info.err = &errors.manager;
    }
    ~Compressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    ErrorManager errors;
    jpeg_compress_struct info{};
    bool created = false;
    unsigned char* buffer = nullptr; // allocated by libjpeg's memory destination
    unsigned long size = 0;
};

class Decompressor {
public:
    Decompressor()
    {
        installErrorManager(errors);
        info.err = &errors.manager;
    }
    ~Decompressor()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    ErrorManager errors;
    jpeg_decompress_struct info{};
    bool created = false;
};

bool compress(Compressor* c, const CGImage* image, int quality)
{
    if (setjmp(c->errors.jump))
        return false;
    jpeg_create_compress(&c->info);
    c->created = true;
    jpeg_mem_dest(&c->info, &c->buffer, &c->size);
    c->info.image_width = JDIMENSION(image->width());
    c->info.image_height = JDIMENSION(image->height());
    c->info.input_components = 4;
    c->info.in_color_space = kWordLayoutNoAlpha;
    jpeg_set_defaults(&c->info);
    jpeg_set_quality(&c->info, quality, TRUE);
    if (quality >= 90) {
        // Full-resolution chroma: the best quality keeps thin coloured edges intact.
        for (int i = 0; i < c->info.num_components; ++i)
            c->info.comp_info[i].h_samp_factor = c->info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c->info, TRUE);
    while (c->info.next_scanline < c->info.image_height) {
        // libjpeg takes rows as non-const pointers but only reads them.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(image->row(c->info.next_scanline)));
        jpeg_write_scanlines(&c->info, &row, 1);
    }
    jpeg_finish_compress(&c->info);
    return true;
}

bool readHeader(Decompressor* d, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_create_decompress(&d->info);
    d->created = true;
    jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
    d->info.out_color_space = cmyk ? JCS_CMYK : kWordLayout;
    return true;
}

bool readRows(Decompressor* d, std::uint32_t* pixels)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_start_decompress(&d->info);
    if (d->info.output_components != 4 || d->info.output_width != d->info.image_width
        || d->info.output_height != d->info.image_height)
        return false;
    const std::size_t width = d->info.output_width;
    // libjpeg warns and goes on with grey where the data ends early or is corrupt: a picture
    // it had to make up is no picture.
    while (d->info.output_scanline < d->info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + std::size_t(d->info.output_scanline) * width);
        if (jpeg_read_scanlines(&d->info, &row, 1) != 1 || d->errors.manager.num_warnings != 0)
            return false;
    }
    jpeg_finish_decompress(&d->info);
    return d->errors.manager.num_warnings == 0;
}

// Adobe writes CMYK JPEG files with inverted samples; others store ink amounts directly.
void convertCMYK(std::uint32_t* pixels, std::size_t count, bool inverted)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(pixels + i);
        std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixels[i] = 0xff000000u | (((c * k + 127) / 255) << 16) | (((m * k + 127) / 255) << 8) | ((y * k + 127) / 255);
    }
}

} // namespace

bool isJPEG(std::span<const std::uint8_t> data)
{
    return data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

bool encode(const CGImage& image, double quality, std::vector<std::uint8_t>& out)
{
    if (std::isnan(quality))
        quality = 1;
    quality = quality < 0 ? 0 : quality > 1 ? 1 : quality;
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return false;
    try {
        Compressor compressor;
        if (!compress(&compressor, &image, int(std::lround(quality * 100))) || !compressor.buffer)
            return false;
        out.insert(out.end(), compressor.buffer, compressor.buffer + compressor.size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CGImageRef decode(std::span<const std::uint8_t> data)
{
    if (!isJPEG(data))
        return nullptr;
    try {
        Decompressor decompressor;
        if (!readHeader(&decompressor, data.data(), data.size()))
            return nullptr;
        const std::size_t width = decompressor.info.image_width, height = decompressor.info.image_height;
        if (!PixelConversion::acceptableSize(width, height))
            return nullptr;
        // Huffman coding spends at least one bit on each 8 x 8 block of a component, and a
        // component subsampled at most 4 times each way still has a block per 32 x 32 pixels:
        // a file too short for that many bits is refused before the picture is allocated.
        constexpr std::uint64_t mostPixelsPerBit = 64 * 16;
        if (!decompressor.info.arith_code
            && std::uint64_t(width) * height > std::uint64_t(data.size()) * 8 * mostPixelsPerBit)
            return nullptr;
        // Scaling is off, so the output has the image's own size.
        std::vector<std::uint32_t> pixels(width * height);
        if (!readRows(&decompressor, pixels.data()))
            return nullptr;
        if (decompressor.info.out_color_space == JCS_CMYK)
            convertCMYK(pixels.data(), pixels.size(), decompressor.info.saw_Adobe_marker);
        return CGImage::create(width, height, std::move(pixels));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace JPEGImageCodec
