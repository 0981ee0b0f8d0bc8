#include "Platform/ImageIO/GIFFileWriter.h"

#include "Platform/ImageIO/PixelConversion.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <gif_lib.h>
extern "C" {
#include <libimagequant.h>
}
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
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

// How far a pixel of a new frame may stray from what the viewer already shows there and still
// be left showing: about the error the palette and its dithering make anyway, so the picture
// loses nothing visible while the unchanged parts of a frame cost next to nothing in the file.
// On noisy footage 4 doubles the file for a gain of 1 dB.
constexpr int kUnchangedTolerance = 6;

// How much worse than the frame it was made for a palette may fit a later frame and still serve
// it (mean squared errors); below the least error, every palette counts as that good. Looser,
// noisy footage loses 2 dB for a third of the time.
constexpr double kReuseSlack = 1.15;
constexpr double kLeastError = 1.0;

// The mean squared difference of the drawn pixels (opaque) from the palette's colours given them.
double fitError(const std::vector<unsigned char>& rgba, const std::vector<unsigned char>& indices, const liq_palette& palette)
{
    double squared = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const unsigned char* p = rgba.data() + i * 4;
        if (p[3] == 0)
            continue;
        if (indices[i] >= palette.count)
            return INFINITY;
        const liq_color c = palette.entries[indices[i]];
        if (c.a < 128)
            return INFINITY; // a drawn pixel would show through
        const double dr = p[0] - c.r, dg = p[1] - c.g, db = p[2] - c.b;
        squared += dr * dr + dg * dg + db * db;
        ++count;
    }
    return count ? squared / double(count) : 0;
}

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

} // namespace

struct GIFFileWriter::Private {
    // A frame waits until the next one is known: its disposal depends on whether the next one
    // has holes (which must show through to nothing, not to earlier frames).
    struct Frame {
        std::vector<unsigned char> rgba;
        double delaySeconds = 0;
        bool hasTransparency = false;
    };

    std::unique_ptr<ReplacingFileWriter> file;
    // giflib hands its output over in blocks of at most 255 bytes: gathered here, written out
    // in large pieces.
    std::vector<std::uint8_t> buffer;
    bool writeFailed = false;
    GifFileType* gif = nullptr;
    long loopCount = 0;
    int width = 0;
    int height = 0;
    std::size_t frames = 0;
    bool failed = false;
    std::optional<Frame> pending;
    // What a viewer shows once the frames written so far are shown (straight RGBA; alpha 0 where
    // nothing is drawn).
    std::vector<unsigned char> canvas;
    // The palette of the latest frames, with what it cost the frame it was made for.
    std::unique_ptr<liq_attr, LiqAttrFree> attributes;
    std::unique_ptr<liq_result, LiqResultFree> palette;
    double paletteError = 0;
    bool paletteHasTransparency = false;

    ~Private()
    {
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        // The file writer, released uncommitted, removes its temporary file.
    }

    static int output(GifFileType* gif, const GifByteType* bytes, int length)
    {
        auto* self = static_cast<Private*>(gif->UserData);
        if (length <= 0)
            return 0;
        self->buffer.insert(self->buffer.end(), bytes, bytes + length);
        if (self->buffer.size() >= kBufferSize && !self->drain())
            return 0;
        return length;
    }

    bool drain()
    {
        if (!writeFailed && !buffer.empty() && !file->write(buffer))
            writeFailed = true;
        buffer.clear();
        return !writeFailed;
    }

    static constexpr std::size_t kBufferSize = 1 << 16;

    bool writeHeader(int w, int h)
    {
        width = w;
        height = h;
        canvas.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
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

    bool addFrame(const CGImage& image, double delaySeconds)
    {
        if (frames == 0 && !writeHeader(static_cast<int>(std::min<std::size_t>(image.width(), 65535)),
                                        static_cast<int>(std::min<std::size_t>(image.height(), 65535))))
            return false;
        Frame frame;
        frame.rgba = rgbaBytes(image, width, height, &frame.hasTransparency);
        frame.delaySeconds = delaySeconds;
        if (pending && !writeFrame(*pending, frame.hasTransparency))
            return false;
        pending = std::move(frame);
        ++frames;
        return true;
    }

    bool flush()
    {
        if (!pending)
            return true;
        const bool written = writeFrame(*pending, false);
        pending.reset();
        return written;
    }

    // Whether the viewer may keep showing what it shows at pixel i instead of the frame's pixel.
    bool keeps(const std::vector<unsigned char>& rgba, std::size_t i) const
    {
        const unsigned char* now = rgba.data() + i * 4;
        const unsigned char* shown = canvas.data() + i * 4;
        if (now[3] == 0 || shown[3] == 0)
            return now[3] == shown[3];
        return std::abs(now[0] - shown[0]) <= kUnchangedTolerance && std::abs(now[1] - shown[1]) <= kUnchangedTolerance
            && std::abs(now[2] - shown[2]) <= kUnchangedTolerance;
    }

    // The frame as a rectangle of what changed, over what is shown. `clearsAfter`: the next
    // frame has holes, so this one covers the whole picture and is cleared once shown.
    bool writeFrame(const Frame& frame, bool clearsAfter)
    {
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        std::vector<bool> kept(count);
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + std::size_t(x);
                kept[i] = keeps(frame.rgba, i);
                if (!kept[i]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        Box box{left, top, right - left + 1, bottom - top + 1};
        if (clearsAfter)
            box = Box{0, 0, width, height};
        else if (right < 0)
            box = Box{0, 0, 1, 1}; // nothing changed: one kept pixel carries the delay

        // What the frame draws, with the kept pixels transparent.
        std::vector<unsigned char> rgba(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4, 0);
        bool hasKept = false;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(box.top + y) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(box.left + x);
                unsigned char* out = rgba.data() + (static_cast<std::size_t>(y) * std::size_t(box.width) + std::size_t(x)) * 4;
                if (kept[i] || frame.rgba[i * 4 + 3] == 0)
                    hasKept = true;
                else
                    std::memcpy(out, frame.rgba.data() + i * 4, 4);
            }

        // libimagequant's OpenMP threads spin while they wait: on a machine busy with other
        // work (several tasks at once, a decoder's threads) a frame took ten times longer. One
        // thread, for this thread only, makes a frame in a few tens of milliseconds.
        omp_set_num_threads(1);
        if (!attributes) {
            attributes.reset(liq_attr_create());
            if (!attributes)
                return false;
            liq_set_max_colors(attributes.get(), 256);
            liq_set_speed(attributes.get(), 6);
        }
        std::unique_ptr<liq_image, LiqImageFree> input(
            liq_image_create_rgba(attributes.get(), rgba.data(), box.width, box.height, 0));
        if (!input)
            return false;
        std::vector<unsigned char> indices(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
        // Successive frames of a movie mostly share their colours: the last palette serves again
        // while it fits the frame about as well as it fitted its own (making a palette costs
        // most of a frame's time), and a frame with kept pixels needs one with a transparent entry.
        bool reused = false;
        if (palette && (!hasKept || paletteHasTransparency)
            && liq_write_remapped_image(palette.get(), input.get(), indices.data(), indices.size()) == LIQ_OK) {
            reused = fitError(rgba, indices, *liq_get_palette(palette.get())) <= paletteError * kReuseSlack;
        }
        if (!reused) {
            liq_result* rawResult = nullptr;
            if (liq_image_quantize(input.get(), attributes.get(), &rawResult) != LIQ_OK || !rawResult)
                return false;
            palette.reset(rawResult);
            liq_set_dithering_level(palette.get(), 1.0f);
            if (liq_write_remapped_image(palette.get(), input.get(), indices.data(), indices.size()) != LIQ_OK)
                return false;
            paletteError = std::max(fitError(rgba, indices, *liq_get_palette(palette.get())), kLeastError);
            paletteHasTransparency = false;
            const liq_palette* entries = liq_get_palette(palette.get());
            for (unsigned i = 0; i < entries->count; ++i)
                paletteHasTransparency = paletteHasTransparency || entries->entries[i].a < 128;
        }
        const liq_palette* palette = liq_get_palette(this->palette.get());

        int colours = 2; // a GIF palette holds a power of two of entries
        while (colours < static_cast<int>(palette->count))
            colours *= 2;
        std::vector<GifColorType> entries(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
        int transparentIndex = NO_TRANSPARENT_COLOR;
        for (unsigned i = 0; i < palette->count; ++i) {
            entries[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
            if (hasKept && palette->entries[i].a < 128 && transparentIndex == NO_TRANSPARENT_COLOR)
                transparentIndex = static_cast<int>(i);
        }
        std::unique_ptr<ColorMapObject, ColorMapFree> map(GifMakeMapObject(colours, entries.data()));
        if (!map)
            return false;

        GraphicsControlBlock control{};
        control.DisposalMode = clearsAfter ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        const double delay = frame.delaySeconds;
        const double hundredths = std::isfinite(delay) && delay > 0 ? std::round(delay * 100) : 0;
        control.DelayTime = static_cast<int>(std::min(hundredths, 65535.0));
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
            return false;
        if (EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, map.get()) == GIF_ERROR)
            return false;
        for (int y = 0; y < box.height; ++y)
            if (EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width),
                            box.width) == GIF_ERROR)
                return false;

        // What the viewer shows now, and after the frame's disposal.
        if (clearsAfter) {
            std::fill(canvas.begin(), canvas.end(), 0);
            return true;
        }
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const int index = indices[static_cast<std::size_t>(y) * std::size_t(box.width) + std::size_t(x)];
                if (index == transparentIndex || index >= static_cast<int>(palette->count))
                    continue;
                unsigned char* shown = canvas.data()
                    + (static_cast<std::size_t>(box.top + y) * static_cast<std::size_t>(width) + std::size_t(box.left + x)) * 4;
                const liq_color c = palette->entries[index];
                shown[0] = c.r, shown[1] = c.g, shown[2] = c.b, shown[3] = 255;
            }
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
    std::error_code ec;
    if (std::filesystem::is_directory(url.path(), ec))
        return fail("A folder stands at \"" + url.path() + "\".");
    auto d = std::make_unique<Private>();
    d->loopCount = loopCount;
    d->file = ReplacingFileWriter::create(url.path());
    if (!d->file) {
        std::filesystem::path folder = std::filesystem::path(url.path()).parent_path();
        return fail("No file can be written in \"" + (folder.empty() ? std::string(".") : folder.string()) + "\".");
    }
    d->buffer.reserve(Private::kBufferSize + 256);
    int gifError = 0;
    d->gif = EGifOpen(d.get(), &Private::output, &gifError);
    if (!d->gif)
        return fail("The GIF file cannot be started.");
    return std::unique_ptr<GIFFileWriter>(new GIFFileWriter(std::move(d)));
}

bool GIFFileWriter::addImage(const CGImageRef& image, double delaySeconds)
{
    if (d->failed || !d->gif)
        return false;
    if (!image || !d->addFrame(*image, delaySeconds)) {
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
    if (!d->failed && !d->flush())
        d->failed = true;
    int gifError = 0;
    const bool closed = EGifCloseFile(d->gif, &gifError) != GIF_ERROR && d->drain();
    d->gif = nullptr;
    if (d->failed)
        return fail("A frame of the GIF file could not be encoded.");
    if (d->frames == 0)
        return fail("The GIF file has no frame.");
    if (!closed || !d->file->commit())
        return fail("The GIF file cannot be written at \"" + d->file->target().string() + "\".");
    return true;
}
