#include "Platform/ImageIO/GIFFileWriter.h"

#include "Platform/ImageIO/PixelConversion.h"

#include <gif_lib.h>
extern "C" {
#include <libimagequant.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kGIFDomain = "GIFFileWriterErrorDomain";

struct LiqAttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct ColorMapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

// Straight (not premultiplied) RGBA bytes of the image at `width` × `height`, nearest-pixel
// scaled when the sizes differ; alpha is made all-or-nothing at one half.
std::vector<unsigned char> rgbaBytes(const CGImage& image, int width, int height, bool* hasTransparency)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    *hasTransparency = false;
    for (int y = 0; y < height; ++y) {
        const std::size_t sy = static_cast<std::size_t>(y) * image.height() / static_cast<std::size_t>(height);
        const std::uint32_t* row = image.row(sy);
        unsigned char* out = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const std::size_t sx = static_cast<std::size_t>(x) * image.width() / static_cast<std::size_t>(width);
            const std::uint32_t p = row[sx];
            const std::uint32_t a = p >> 24;
            if (a < 128) {
                std::memset(out + x * 4, 0, 4);
                *hasTransparency = true;
                continue;
            }
            PixelConversion::unpremultiply(p, out + x * 4);
            out[x * 4 + 3] = 255;
        }
    }
    return bytes;
}

} // namespace

struct GIFFileWriter::Private {
    std::filesystem::path target;
    std::filesystem::path temporary;
    GifFileType* gif = nullptr;
    long loopCount = 0;
    int width = 0;
    int height = 0;
    std::size_t frames = 0;
    bool failed = false;

    ~Private()
    {
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        if (!temporary.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    }

    bool writeHeader(int w, int h)
    {
        width = w;
        height = h;
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_ERROR)
            return false;
        // The application block that makes viewers loop.
        const long loops = std::clamp<long>(loopCount, 0, 65535);
        const unsigned char loop[3] = {1, static_cast<unsigned char>(loops & 0xff),
                                       static_cast<unsigned char>((loops >> 8) & 0xff)};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }

    bool writeFrame(const CGImage& image, double delaySeconds)
    {
        if (frames == 0 && !writeHeader(static_cast<int>(std::min<std::size_t>(image.width(), 65535)),
                                        static_cast<int>(std::min<std::size_t>(image.height(), 65535))))
            return false;
        bool hasTransparency = false;
        std::vector<unsigned char> rgba = rgbaBytes(image, width, height, &hasTransparency);

        std::unique_ptr<liq_attr, LiqAttrFree> attributes(liq_attr_create());
        if (!attributes)
            return false;
        liq_set_max_colors(attributes.get(), 256);
        liq_set_speed(attributes.get(), 6);
        std::unique_ptr<liq_image, LiqImageFree> input(
            liq_image_create_rgba(attributes.get(), rgba.data(), width, height, 0));
        if (!input)
            return false;
        liq_result* rawResult = nullptr;
        if (liq_image_quantize(input.get(), attributes.get(), &rawResult) != LIQ_OK || !rawResult)
            return false;
        std::unique_ptr<liq_result, LiqResultFree> result(rawResult);
        liq_set_dithering_level(result.get(), 1.0f);
        std::vector<unsigned char> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        if (liq_write_remapped_image(result.get(), input.get(), indices.data(), indices.size()) != LIQ_OK)
            return false;
        const liq_palette* palette = liq_get_palette(result.get());

        int colours = 2; // a GIF palette holds a power of two of entries
        while (colours < static_cast<int>(palette->count))
            colours *= 2;
        std::vector<GifColorType> entries(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
        int transparentIndex = NO_TRANSPARENT_COLOR;
        for (unsigned i = 0; i < palette->count; ++i) {
            entries[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
            if (hasTransparency && palette->entries[i].a < 128 && transparentIndex == NO_TRANSPARENT_COLOR)
                transparentIndex = static_cast<int>(i);
        }
        std::unique_ptr<ColorMapObject, ColorMapFree> map(GifMakeMapObject(colours, entries.data()));
        if (!map)
            return false;

        GraphicsControlBlock control{};
        // A frame with holes clears the picture first, or the previous frame would show through.
        control.DisposalMode = transparentIndex != NO_TRANSPARENT_COLOR ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        const double hundredths = std::isfinite(delaySeconds) && delaySeconds > 0 ? std::round(delaySeconds * 100) : 0;
        control.DelayTime = static_cast<int>(std::min(hundredths, 65535.0));
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
            return false;
        if (EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) == GIF_ERROR)
            return false;
        for (int y = 0; y < height; ++y)
            if (EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width) ==
                GIF_ERROR)
                return false;
        ++frames;
        return true;
    }
};

GIFFileWriter::GIFFileWriter(std::unique_ptr<Private> d) : d(std::move(d)) {}

GIFFileWriter::~GIFFileWriter() = default;

std::unique_ptr<GIFFileWriter> GIFFileWriter::create(const NSURL& url, long loopCount, NSError* error)
{
    const auto fail = [&](const std::string& why) -> std::unique_ptr<GIFFileWriter> {
        if (error)
            *error = NSError(kGIFDomain, 1, why);
        return nullptr;
    };
    if (!url.isFileURL() || url.path().empty())
        return fail("The location is not a file.");
    auto d = std::make_unique<Private>();
    d->target = url.path();
    d->loopCount = loopCount;
    std::error_code ec;
    if (std::filesystem::is_directory(d->target, ec))
        return fail("A folder stands at \"" + url.path() + "\".");
    std::filesystem::path folder = d->target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + d->target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return fail("No file can be written in \"" + folder.string() + "\".");
    d->temporary = name.data();
    ::fchmod(fd, 0644); // as a plainly created file would be, not private to its owner
    int gifError = 0;
    d->gif = EGifOpenFileHandle(fd, &gifError); // owns the descriptor from here
    if (!d->gif) {
        ::close(fd);
        return fail("The GIF file cannot be started.");
    }
    return std::unique_ptr<GIFFileWriter>(new GIFFileWriter(std::move(d)));
}

bool GIFFileWriter::addImage(const CGImageRef& image, double delaySeconds)
{
    if (d->failed || !d->gif)
        return false;
    if (!image || !d->writeFrame(*image, delaySeconds)) {
        d->failed = true;
        return false;
    }
    return true;
}

std::size_t GIFFileWriter::frameCount() const { return d->frames; }

bool GIFFileWriter::finish(NSError* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = NSError(kGIFDomain, 2, why);
        return false;
    };
    if (!d->gif)
        return fail("The GIF file is already closed.");
    int gifError = 0;
    const bool closed = EGifCloseFile(d->gif, &gifError) != GIF_ERROR;
    d->gif = nullptr;
    if (d->failed)
        return fail("A frame of the GIF file could not be encoded.");
    if (d->frames == 0)
        return fail("The GIF file has no frame.");
    if (!closed)
        return fail("The GIF file cannot be written.");
    std::error_code ec;
    std::filesystem::rename(d->temporary, d->target, ec);
    if (ec)
        return fail("The GIF file cannot be moved to \"" + d->target.string() + "\": " + ec.message() + ".");
    d->temporary.clear();
    return true;
}
