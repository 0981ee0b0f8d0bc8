#include "Platform/ImageIO/GIFFileWriter.h"

#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/ImageIO/PixelConversion.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <gif_lib.h>
extern "C" {
#include <libimagequant.h>
}
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kGIFDomain = "GIFFileWriterErrorDomain";
// The file system's failures carry their errno in this domain, as the platform's do.
const std::string kPOSIXDomain = "NSPOSIXErrorDomain";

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
using LiqAttributes = std::unique_ptr<liq_attr, LiqAttrFree>;
using LiqImage = std::unique_ptr<liq_image, LiqImageFree>;
using LiqResult = std::unique_ptr<liq_result, LiqResultFree>;

// One added picture as straight (not premultiplied) RGBA bytes at the file's size.
struct Source {
    std::vector<unsigned char> rgba;
    bool hasTransparency = false;
};
using SourceRef = std::shared_ptr<const Source>;

// The picture at `width` × `height`: scaled (nearest pixel) to fit with its proportions kept,
// centred, the margins left transparent; alpha is made all-or-nothing at one half. A frame of
// another shape than the file's (a grab turned a quarter) is never stretched.
SourceRef convert(const CGImage& image, int width, int height)
{
    auto source = std::make_shared<Source>();
    source->rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const std::size_t imageWidth = image.width(), imageHeight = image.height();
    if (imageWidth == 0 || imageHeight == 0) {
        source->hasTransparency = true;
        return source;
    }
    // Exact integer comparison of the two shapes: a frame of the file's proportions fills it
    // whatever rounding would say.
    const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    int fittedWidth = width, fittedHeight = height;
    if (imageWidth * h > w * imageHeight) // wider than the file: margins above and below
        fittedHeight =
            static_cast<int>(std::clamp<std::uint64_t>((w * imageHeight * 2 + imageWidth) / (imageWidth * 2), 1, h));
    else if (imageWidth * h < w * imageHeight) // taller: margins left and right
        fittedWidth =
            static_cast<int>(std::clamp<std::uint64_t>((h * imageWidth * 2 + imageHeight) / (imageHeight * 2), 1, w));
    const int left = (width - fittedWidth) / 2;
    const int top = (height - fittedHeight) / 2;
    source->hasTransparency = fittedWidth != width || fittedHeight != height;
    std::vector<std::size_t> columns(static_cast<std::size_t>(fittedWidth));
    for (int x = 0; x < fittedWidth; ++x)
        columns[std::size_t(x)] = static_cast<std::size_t>(x) * imageWidth / static_cast<std::size_t>(fittedWidth);
    for (int y = 0; y < fittedHeight; ++y) {
        const std::size_t sy = static_cast<std::size_t>(y) * imageHeight / static_cast<std::size_t>(fittedHeight);
        const std::uint32_t* row = image.row(sy);
        unsigned char* out = source->rgba.data()
            + (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(left))
                * 4;
        for (int x = 0; x < fittedWidth; ++x, out += 4) {
            const std::uint32_t p = row[columns[std::size_t(x)]];
            if ((p >> 24) < 128) {
                std::memset(out, 0, 4);
                source->hasTransparency = true;
                continue;
            }
            PixelConversion::unpremultiply(p, out);
            out[3] = 255;
        }
    }
    return source;
}

// How far a pixel of a new frame may stray from what the viewer already shows there and still
// be left showing: about the error the palette and its dithering make anyway, so the picture
// loses nothing visible while the unchanged parts of a frame cost next to nothing in the file.
// On noisy footage 4 doubles the file for a gain of 1 dB.
constexpr int kUnchangedTolerance = 6;

// How much worse than the pixels it was made for a palette made ahead may fit a frame and still
// serve it (mean squared errors); below the least error, every palette counts as that good.
// Looser costs colour where the change was hard to foresee; tighter makes more palettes on the
// frames' one-at-a-time path.
constexpr double kFitSlack = 1.15;
constexpr double kLeastError = 1.0;

// Whether a viewer showing `shown` there (nullptr: nothing) may keep it instead of `now`.
bool keeps(const unsigned char* now, const unsigned char* shown)
{
    if (!shown || now[3] == 0 || shown[3] == 0)
        return now[3] == (shown ? shown[3] : 0);
    return std::abs(now[0] - shown[0]) <= kUnchangedTolerance && std::abs(now[1] - shown[1]) <= kUnchangedTolerance
        && std::abs(now[2] - shown[2]) <= kUnchangedTolerance;
}

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::size_t area() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

// What a frame draws over a picture already shown: the rectangle of what changed, its pixels
// there, with those that may stay as they are (or stay empty) transparent.
struct Change {
    Box box;
    std::vector<unsigned char> rgba;
    bool hasKept = false;
};

// `shown`: what the viewer shows, straight RGBA at the picture's size; nullptr for nothing.
// `wholePicture`: the change covers the whole picture whatever changed.
Change changeOver(const Source& frame, const unsigned char* shown, int width, int height, bool wholePicture)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> kept(count);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        int rowLeft = width, rowRight = -1;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = row + std::size_t(x);
            kept[i] = keeps(frame.rgba.data() + i * 4, shown ? shown + i * 4 : nullptr);
            if (!kept[i]) {
                rowLeft = std::min(rowLeft, x);
                rowRight = x;
            }
        }
        if (rowRight >= 0) {
            left = std::min(left, rowLeft), right = std::max(right, rowRight);
            top = std::min(top, y), bottom = y;
        }
    }
    Change change;
    change.box = Box{left, top, right - left + 1, bottom - top + 1};
    if (wholePicture)
        change.box = Box{0, 0, width, height};
    else if (right < 0)
        change.box = Box{0, 0, 1, 1}; // nothing changed: one kept pixel carries the delay
    const Box& box = change.box;
    change.rgba.assign(box.area() * 4, 0);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(box.top + y) * static_cast<std::size_t>(width)
                + static_cast<std::size_t>(box.left + x);
            if (kept[i] || frame.rgba[i * 4 + 3] == 0)
                change.hasKept = true;
            else
                std::memcpy(change.rgba.data()
                                + (static_cast<std::size_t>(y) * std::size_t(box.width) + std::size_t(x)) * 4,
                            frame.rgba.data() + i * 4, 4);
        }
    return change;
}

// The mean squared difference of the drawn pixels (opaque) from the palette's colours given them.
double fitError(const std::vector<unsigned char>& rgba, const std::vector<unsigned char>& indices,
                const liq_palette& palette)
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

bool hasTransparentEntry(const liq_palette& palette)
{
    for (unsigned i = 0; i < palette.count; ++i)
        if (palette.entries[i].a < 128)
            return true;
    return false;
}

// The quantizer's settings for the calling thread. libimagequant's OpenMP threads spin while
// they wait: on a machine busy with other work (several tasks at once, a decoder's threads) a
// frame took ten times longer. The writer runs frames side by side on threads of its own
// instead, each quantizing alone; the setting is per thread and must come first, since the
// quantizer's speed setting reads it (every thread then works alike, whatever the machine).
LiqAttributes quantizerForThisThread()
{
    omp_set_num_threads(1);
    LiqAttributes attributes(liq_attr_create());
    if (attributes) {
        liq_set_max_colors(attributes.get(), 256);
        liq_set_speed(attributes.get(), 6);
    }
    return attributes;
}

// A palette made for the image, and the image dithered with it into `indices`.
LiqResult quantize(liq_attr* attributes, liq_image* image, std::vector<unsigned char>& indices)
{
    liq_result* raw = nullptr;
    if (liq_image_quantize(image, attributes, &raw) != LIQ_OK || !raw)
        return nullptr;
    LiqResult result(raw);
    liq_set_dithering_level(result.get(), 1.0f);
    if (liq_write_remapped_image(result.get(), image, indices.data(), indices.size()) != LIQ_OK)
        return nullptr;
    return result;
}

} // namespace

struct GIFFileWriter::Private {
    // A palette made ahead for a frame, on the helper threads, from how it differs from the
    // picture added before it: what the viewer will show before the frame is known only once
    // the frames before it are done, while the picture before it is what that will look like.
    // The frame takes it when it fits what really changed about as well as it fits what it was
    // made for, and gets a palette of its own otherwise.
    struct Forecast {
        SourceRef frame;
        SourceRef previous; // nullptr: nothing shown before the frame
        // Set by the helper, read once `ready` (both under the lock).
        bool ready = false;
        LiqResult palette; // nullptr when none could be made
        double error = 0;
        bool hasTransparentEntry = false;
    };

    // A frame handed to the encoder: its disposal depends on whether the next one has holes
    // (which must show through to nothing, not to earlier frames), so it goes once the next
    // one is known.
    struct Frame {
        SourceRef source;
        double delaySeconds = 0;
        std::shared_ptr<Forecast> forecast;
        bool clearsAfter = false;
    };

    // A frame ready for the file.
    struct Encoded {
        Box box;
        std::vector<unsigned char> indices;
        std::vector<GifColorType> colours; // a power of two of them
        int transparentIndex = NO_TRANSPARENT_COLOR;
        bool clearsAfter = false;
        double delaySeconds = 0;
    };

    std::unique_ptr<ReplacingFileWriter> file;
    // giflib hands its output over in blocks of at most 255 bytes: gathered here, written out
    // in large pieces.
    std::vector<std::uint8_t> buffer;
    bool writeFailed = false;
    GifFileType* gif = nullptr;
    bool headerWritten = false;
    long loopCount = 0;
    int width = 0;
    int height = 0;

    // The caller's side.
    std::size_t frames = 0;
    std::optional<Frame> pending;
    SourceRef previousSource;

    // The pipeline: helpers make forecasts, one encoder turns frames into palettes and indices
    // in order (each frame depends on what the ones before leave showing), one output thread
    // compresses and writes them. Queues, counts and flags below are under `lock`; `canvas`
    // belongs to the encoder, the GIF and the file to the output thread while it runs.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Forecast>> forecasts;
    std::deque<Frame> toEncode;
    std::deque<Encoded> toWrite;
    std::size_t inFlight = 0; // handed to the encoder, not yet written
    std::size_t inFlightLimit = 2;
    bool stopping = false;
    std::atomic<bool> failed = false;
    std::vector<std::thread> threads;
    // What a viewer shows once the frames encoded so far are shown (straight RGBA; alpha 0
    // where nothing is drawn).
    std::vector<unsigned char> canvas;

    ~Private()
    {
        stopThreads();
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        // The file writer, released uncommitted, removes its temporary file.
    }

    // ---- the caller's side

    bool addFrame(const CGImage& image, double delaySeconds)
    {
        if (frames == 0)
            start(static_cast<int>(std::min<std::size_t>(image.width(), 65535)),
                  static_cast<int>(std::min<std::size_t>(image.height(), 65535)));
        Frame frame;
        frame.source = convert(image, width, height);
        frame.delaySeconds = delaySeconds;
        // After a frame with holes the one before it is cleared: nothing shows before it.
        frame.forecast = std::make_shared<Forecast>();
        frame.forecast->frame = frame.source;
        frame.forecast->previous = frame.source->hasTransparency ? nullptr : previousSource;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return inFlight < inFlightLimit || failed; });
            forecasts.push_back(frame.forecast);
            if (pending) {
                pending->clearsAfter = frame.source->hasTransparency;
                toEncode.push_back(std::move(*pending));
                ++inFlight;
            }
        }
        changed.notify_all();
        previousSource = frame.source;
        pending = std::move(frame);
        ++frames;
        return !failed;
    }

    // Waits until every frame added is in the file (or the file failed).
    bool flush()
    {
        std::unique_lock<std::mutex> guard(lock);
        if (pending) {
            toEncode.push_back(std::move(*pending));
            pending.reset();
            ++inFlight;
            changed.notify_all();
        }
        changed.wait(guard, [&] { return inFlight == 0; });
        return !failed;
    }

    void start(int w, int h)
    {
        width = w;
        height = h;
        const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        // A frame in flight holds its picture, its change and the quantizer's copies of them,
        // a few tens of bytes a pixel: huge frames go fewer at a time.
        constexpr std::size_t kPixelsInFlight = std::size_t(1) << 24;
        const std::size_t cores = NSProcessInfo::processInfo().activeProcessorCount();
        std::size_t helpers = std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
        inFlightLimit = std::clamp<std::size_t>(kPixelsInFlight / std::max<std::size_t>(pixels, 1), 2, 2 * helpers + 2);
        helpers = std::min(helpers, inFlightLimit);
        canvas.assign(pixels * 4, 0);
        threads.emplace_back([this] { encodeFrames(); });
        threads.emplace_back([this] { writeFrames(); });
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back([this] { makeForecasts(); });
    }

    // Ends the threads, leaving the work not done yet; every thread stops within a frame.
    void stopThreads()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    // The next piece of work of a queue, once there is one; nothing once the writer stops.
    template <typename Work>
    std::optional<Work> take(std::deque<Work>& queue)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return stopping || !queue.empty(); });
        if (stopping)
            return std::nullopt;
        std::optional<Work> work(std::move(queue.front()));
        queue.pop_front();
        return work;
    }

    // ---- the helpers

    void makeForecasts()
    {
        LiqAttributes attributes = quantizerForThisThread();
        while (const auto taken = take(forecasts)) {
            const std::shared_ptr<Forecast>& forecast = *taken;
            LiqResult palette;
            double error = 0;
            try {
                if (attributes && !failed)
                    palette = makeForecast(*forecast, attributes.get(), &error);
            } catch (const std::bad_alloc&) {
                palette.reset(); // the encoder makes the frame's palette itself
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (palette)
                    forecast->hasTransparentEntry = hasTransparentEntry(*liq_get_palette(palette.get()));
                forecast->palette = std::move(palette);
                forecast->error = error;
                forecast->ready = true;
                forecast->frame.reset();
                forecast->previous.reset();
            }
            changed.notify_all();
        }
    }

    LiqResult makeForecast(const Forecast& forecast, liq_attr* attributes, double* error) const
    {
        const Change change = changeOver(*forecast.frame, forecast.previous ? forecast.previous->rgba.data() : nullptr,
                                         width, height, false);
        LiqImage image(liq_image_create_rgba(attributes, change.rgba.data(), change.box.width, change.box.height, 0));
        if (!image)
            return nullptr;
        std::vector<unsigned char> indices(change.box.area());
        LiqResult palette = quantize(attributes, image.get(), indices);
        if (palette)
            *error = std::max(fitError(change.rgba, indices, *liq_get_palette(palette.get())), kLeastError);
        return palette;
    }

    // ---- the encoder

    void encodeFrames()
    {
        LiqAttributes attributes = quantizerForThisThread();
        while (const auto taken = take(toEncode)) {
            const Frame& frame = *taken;
            std::optional<Encoded> encoded;
            if (!failed && attributes) {
                try {
                    encoded = encode(frame, attributes.get());
                } catch (const std::bad_alloc&) {
                    encoded.reset();
                }
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (encoded) {
                    toWrite.push_back(std::move(*encoded));
                } else {
                    failed = true;
                    --inFlight;
                }
            }
            changed.notify_all();
        }
    }

    // The frame's forecast once made; nullptr when the writer stops first.
    Forecast* waitForForecast(Forecast& forecast)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return stopping || forecast.ready; });
        return forecast.ready ? &forecast : nullptr;
    }

    // The frame as a rectangle of what changed, over what is shown. `clearsAfter`: the next
    // frame has holes, so this one covers the whole picture and is cleared once shown.
    std::optional<Encoded> encode(const Frame& frame, liq_attr* attributes)
    {
        const Change change = changeOver(*frame.source, canvas.data(), width, height, frame.clearsAfter);
        const Box& box = change.box;
        LiqImage input(liq_image_create_rgba(attributes, change.rgba.data(), box.width, box.height, 0));
        if (!input)
            return std::nullopt;
        std::vector<unsigned char> indices(box.area());
        // A frame with kept pixels needs a palette with a transparent entry.
        Forecast* forecast = waitForForecast(*frame.forecast);
        if (!forecast)
            return std::nullopt;
        liq_result* palette = nullptr;
        if (forecast->palette && (!change.hasKept || forecast->hasTransparentEntry)
            && liq_write_remapped_image(forecast->palette.get(), input.get(), indices.data(), indices.size()) == LIQ_OK
            && fitError(change.rgba, indices, *liq_get_palette(forecast->palette.get())) <= forecast->error * kFitSlack)
            palette = forecast->palette.get();
        LiqResult own;
        if (!palette) {
            own = quantize(attributes, input.get(), indices);
            if (!own)
                return std::nullopt;
            palette = own.get();
        }
        const liq_palette* entries = liq_get_palette(palette);

        Encoded encoded;
        encoded.box = box;
        encoded.clearsAfter = frame.clearsAfter;
        encoded.delaySeconds = frame.delaySeconds;
        std::size_t colours = 2; // a GIF palette holds a power of two of entries
        while (colours < entries->count)
            colours *= 2;
        encoded.colours.assign(colours, GifColorType{0, 0, 0});
        for (unsigned i = 0; i < entries->count; ++i) {
            encoded.colours[i] = GifColorType{entries->entries[i].r, entries->entries[i].g, entries->entries[i].b};
            if (change.hasKept && entries->entries[i].a < 128 && encoded.transparentIndex == NO_TRANSPARENT_COLOR)
                encoded.transparentIndex = static_cast<int>(i);
        }

        // What the viewer shows now, and after the frame's disposal.
        if (frame.clearsAfter) {
            std::fill(canvas.begin(), canvas.end(), 0);
        } else {
            for (int y = 0; y < box.height; ++y) {
                const unsigned char* row = indices.data() + static_cast<std::size_t>(y) * std::size_t(box.width);
                unsigned char* shown = canvas.data()
                    + (static_cast<std::size_t>(box.top + y) * static_cast<std::size_t>(width) + std::size_t(box.left))
                        * 4;
                for (int x = 0; x < box.width; ++x, shown += 4) {
                    const int index = row[x];
                    if (index == encoded.transparentIndex || index >= static_cast<int>(entries->count))
                        continue;
                    const liq_color c = entries->entries[index];
                    shown[0] = c.r, shown[1] = c.g, shown[2] = c.b, shown[3] = 255;
                }
            }
        }
        encoded.indices = std::move(indices);
        return encoded;
    }

    // ---- the output thread

    void writeFrames()
    {
        while (auto taken = take(toWrite)) {
            bool written = false;
            if (!failed) {
                try {
                    written = (headerWritten || writeHeader()) && write(*taken);
                } catch (const std::bad_alloc&) {
                    written = false;
                }
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!written)
                    failed = true;
                --inFlight;
            }
            changed.notify_all();
        }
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

    bool writeHeader()
    {
        headerWritten = true;
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR)
            return false;
        // The application block that makes viewers loop.
        const long loops = std::clamp<long>(loopCount, 0, 65535);
        const unsigned char loop[3] = {1, static_cast<unsigned char>(loops & 0xff),
                                       static_cast<unsigned char>((loops >> 8) & 0xff)};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR
            && EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR
            && EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }

    bool write(Encoded& encoded)
    {
        std::unique_ptr<ColorMapObject, ColorMapFree> map(
            GifMakeMapObject(static_cast<int>(encoded.colours.size()), encoded.colours.data()));
        if (!map)
            return false;
        GraphicsControlBlock control{};
        control.DisposalMode = encoded.clearsAfter ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        const double delay = encoded.delaySeconds;
        const double hundredths = std::isfinite(delay) && delay > 0 ? std::round(delay * 100) : 0;
        control.DelayTime = static_cast<int>(std::min(hundredths, 65535.0));
        control.TransparentColor = encoded.transparentIndex;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        const Box& box = encoded.box;
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR
            || EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, map.get()) == GIF_ERROR)
            return false;
        for (int y = 0; y < box.height; ++y)
            if (EGifPutLine(gif,
                            encoded.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(box.width),
                            box.width)
                == GIF_ERROR)
                return false;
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
    int errorNumber = 0;
    d->file = ReplacingFileWriter::create(url.path(), &errorNumber);
    if (!d->file) {
        std::filesystem::path folder = std::filesystem::path(url.path()).parent_path();
        if (error)
            *error =
                NSError(kPOSIXDomain, errorNumber,
                        "No file can be written in \"" + (folder.empty() ? std::string(".") : folder.string()) + "\".");
        return nullptr;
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
    try {
        if (image && d->addFrame(*image, delaySeconds))
            return true;
    } catch (const std::exception&) { // out of memory, or no thread to be had
    }
    d->failed = true;
    return false;
}

std::size_t GIFFileWriter::frameCount() const
{
    return d->frames;
}

bool GIFFileWriter::finish(NSError* error)
{
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = NSError(kGIFDomain, 2, why);
        return false;
    };
    if (!d->gif)
        return fail("The GIF file is already closed.");
    if (!d->failed)
        d->flush();
    d->stopThreads();
    int gifError = 0;
    const bool closed = EGifCloseFile(d->gif, &gifError) != GIF_ERROR && d->drain();
    d->gif = nullptr;
    if (d->failed)
        return fail("A frame of the GIF file could not be encoded.");
    if (d->frames == 0)
        return fail("The GIF file has no frame.");
    if (!closed || !d->file->commit()) {
        if (error)
            *error = NSError(kPOSIXDomain, d->file->errorNumber(),
                             "The GIF file cannot be written at \"" + d->file->target().string() + "\".");
        return false;
    }
    return true;
}
