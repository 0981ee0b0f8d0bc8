#include "Platform/AVFoundation/Engine/FrameConverter.h"

#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/PlanarRGB.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/ImageIO/PixelConversion.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace MediaEngine {

namespace {

// Rows converted beyond each cut of a picture converted in bands (see FrameConverter::bandable).
constexpr int kBandMargin = 16;

int swsColorspace(const AVFrame* frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default:
        // Unlabelled: standard definition below 720 lines, high definition from there.
        return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool isFullRange(const AVFrame* frame)
{
    if (frame->color_range == AVCOL_RANGE_JPEG)
        return true;
    if (frame->color_range == AVCOL_RANGE_MPEG)
        return false;
    switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

bool cropIsValid(const AVFrame* frame)
{
    const auto fits = [](std::size_t a, std::size_t b, int size) {
        return size > 0 && a < static_cast<std::size_t>(size) && b < static_cast<std::size_t>(size) - a;
    };
    return fits(frame->crop_left, frame->crop_right, frame->width)
        && fits(frame->crop_top, frame->crop_bottom, frame->height);
}

int scalingFlags(const AVFrame* frame, int width, int height)
{
    const bool shrinking = width < frame->width || height < frame->height;
    // Full chroma interpolation keeps colour edges clean; accurate rounding would cost twenty
    // times the conversion for differences of one level.
    return (shrinking ? SWS_AREA : SWS_BICUBIC) | SWS_FULL_CHR_H_INT;
}

} // namespace

FrameConverter::FrameConverter() = default;
FrameConverter::~FrameConverter() = default;

int FrameConverter::threadsFor(int width, int height) const
{
    // Small pictures (thumbnails) convert in less time than waking threads takes.
    if (static_cast<std::int64_t>(width) * height < 640 * 480)
        return 1;
    const int wanted =
        m_threadCount > 0 ? m_threadCount : static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount());
    // Bands much shorter than their margins cost more than they save.
    return std::clamp(std::min(wanted, height / (4 * kBandMargin)), 1, 16);
}

// libswscale's own slice threads (FFmpeg 5.1) get the first pixel of each slice wrong: the
// picture is cut into bands of rows here instead, each converted by a context of its own from a
// few more source rows than it gives (the chroma filters reach across the cut), so that the rows
// kept are those one context makes of the whole picture. Only for conversions that keep the
// size, where a band's rows map one to one, and for layouts whose planes can be cut at a row:
// with an odd number of rows, 4:2:0 chroma is stretched by a hair more than two, and a band's
// stretch would differ from the whole picture's.
bool FrameConverter::bandable(const AVFrame* frame, int width, int height)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    return descriptor && width == frame->width && height == frame->height
        && !(descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))
        && descriptor->log2_chroma_h <= 1 && height % (1 << descriptor->log2_chroma_h) == 0;
}

bool FrameConverter::prepareScaler(Scaler& scaler, const AVFrame* frame, int width, int height, AVPixelFormat format,
                                   int flags)
{
    const int threads = bandable(frame, width, height) ? threadsFor(width, height) : 1;
    if ((scaler.whole || !scaler.bands.empty()) && scaler.sourceWidth == frame->width
        && scaler.sourceHeight == frame->height && scaler.sourceFormat == frame->format && scaler.width == width
        && scaler.height == height && scaler.format == format && scaler.flags == flags && scaler.threads == threads)
        return true;
    scaler = Scaler{};
    const auto source = static_cast<AVPixelFormat>(frame->format);
    if (threads == 1) {
        scaler.whole.reset(sws_getContext(frame->width, frame->height, source, width, height, format, flags, nullptr,
                                          nullptr, nullptr));
        if (!scaler.whole)
            return false;
    } else {
        // Cuts on multiples of the margin: the chroma rows and the dither patterns of the bands
        // line up with the whole picture's.
        for (int i = 0; i < threads; ++i) {
            Scaler::Band band;
            band.top = (height * i / threads) / kBandMargin * kBandMargin;
            const int end = i + 1 == threads ? height : (height * (i + 1) / threads) / kBandMargin * kBandMargin;
            band.rows = end - band.top;
            band.sourceTop = std::max(0, band.top - kBandMargin);
            band.sourceRows = std::min(height, end + kBandMargin) - band.sourceTop;
            band.context.reset(sws_getContext(frame->width, band.sourceRows, source, width, band.sourceRows, format,
                                              flags, nullptr, nullptr, nullptr));
            if (!band.context || band.rows <= 0)
                return false;
            scaler.bands.push_back(std::move(band));
        }
    }
    scaler.sourceWidth = frame->width;
    scaler.sourceHeight = frame->height;
    scaler.sourceFormat = frame->format;
    scaler.width = width;
    scaler.height = height;
    scaler.format = format;
    scaler.flags = flags;
    scaler.threads = threads;
    return true;
}

void FrameConverter::setColourspace(Scaler& scaler, const int* sourceTable, bool sourceFull, const int* table,
                                    bool full)
{
    const auto set = [&](SwsContext* context) {
        sws_setColorspaceDetails(context, sourceTable, sourceFull ? 1 : 0, table, full ? 1 : 0, 0, 1 << 16, 1 << 16);
    };
    if (scaler.whole)
        set(scaler.whole.get());
    for (Scaler::Band& band : scaler.bands)
        set(band.context.get());
}

bool FrameConverter::scale(Scaler& scaler, const AVFrame* frame, AVFrame* into)
{
    if (scaler.whole)
        return sws_scale(scaler.whole.get(), frame->data, frame->linesize, 0, frame->height, into->data, into->linesize)
            > 0;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // How far down each source plane a row of the picture is: chroma planes have fewer rows.
    int planeShift[4] = {0, 0, 0, 0};
    for (int c = 1; c < std::min<int>(3, descriptor->nb_components); ++c)
        if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB))
            planeShift[descriptor->comp[c].plane] = descriptor->log2_chroma_h;
    const auto format = static_cast<AVPixelFormat>(into->format);
    const int planes = av_pix_fmt_count_planes(format);
    std::vector<char> done(scaler.bands.size(), 0);
    const auto work = [&](std::size_t i) {
        Scaler::Band& band = scaler.bands[i];
        if (!makeWritablePicture(band.picture, format, into->width, band.sourceRows))
            return;
        const std::uint8_t* source[4] = {};
        for (int p = 0; p < 4; ++p)
            if (frame->data[p])
                source[p] =
                    frame->data[p] + static_cast<std::ptrdiff_t>(band.sourceTop >> planeShift[p]) * frame->linesize[p];
        if (sws_scale(band.context.get(), source, frame->linesize, 0, band.sourceRows, band.picture->data,
                      band.picture->linesize)
            <= 0)
            return;
        for (int p = 0; p < planes; ++p) {
            const int bytes = av_image_get_linesize(format, into->width, p);
            for (int y = 0; y < band.rows; ++y)
                std::memcpy(into->data[p] + static_cast<std::ptrdiff_t>(band.top + y) * into->linesize[p],
                            band.picture->data[p]
                                + static_cast<std::ptrdiff_t>(band.top - band.sourceTop + y)
                                    * band.picture->linesize[p],
                            static_cast<std::size_t>(bytes));
        }
        done[i] = 1;
    };
    dispatch_apply(scaler.bands.size(), dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), work);
    return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
}

PictureSize FrameConverter::displaySize(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    std::int64_t width = frame->width;
    std::int64_t height = frame->height;
    if (cropIsValid(frame)) {
        width -= static_cast<std::int64_t>(frame->crop_left) + static_cast<std::int64_t>(frame->crop_right);
        height -= static_cast<std::int64_t>(frame->crop_top) + static_cast<std::int64_t>(frame->crop_bottom);
    }
    const AVRational aspect = frame->sample_aspect_ratio;
    if (isUsablePixelAspect(aspect.num, aspect.den))
        width = (width * aspect.num + aspect.den / 2) / aspect.den;
    return PictureSize{static_cast<int>(std::clamp<std::int64_t>(width, 1, INT_MAX / 4)), static_cast<int>(height)};
}

const AVFrame* FrameConverter::cleanAperture(const AVFrame* frame)
{
    if (!(frame->crop_left || frame->crop_right || frame->crop_top || frame->crop_bottom) || !cropIsValid(frame))
        return frame;
    // Decoders crop on their own; frames that still carry a crop (from a decoder told not to)
    // are cropped here, on a reference.
    if (!m_cropped)
        m_cropped = makeFrame();
    if (!m_cropped)
        return frame;
    av_frame_unref(m_cropped.get());
    if (av_frame_ref(m_cropped.get(), frame) < 0
        || av_frame_apply_cropping(m_cropped.get(), AV_FRAME_CROP_UNALIGNED) < 0)
        return frame;
    return m_cropped.get();
}

bool FrameConverter::convertWithMatrix(const AVFrame* frame, int width, int height, std::uint32_t* pixels)
{
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (!descriptor)
        return false;
    const bool hasAlpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // Pictures of more than 8 bits go to planar RGB, which libswscale makes four times faster
    // than packed RGB from them with full chroma interpolation; the planes are then packed here.
    const bool planar = !hasAlpha && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->comp[0].depth > 8;
    // AV_PIX_FMT_RGB32 is one native-endian 0xAARRGGBB word per pixel, as CGImage keeps them.
    const AVPixelFormat target = planar ? AV_PIX_FMT_GBRP : AV_PIX_FMT_RGB32;
    if (!prepareScaler(m_scaler, frame, width, height, target, scalingFlags(frame, width, height)))
        return false;
    if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB))
        setColourspace(m_scaler, sws_getCoefficients(swsColorspace(frame)), isFullRange(frame),
                       sws_getCoefficients(SWS_CS_DEFAULT), true);
    // libswscale's SIMD paths write whole blocks of pixels per row: into a buffer of exactly the
    // picture's size they run past its end on the last row, or leave the rightmost columns
    // unwritten where the stride leaves no room for a block. Its output goes to a frame laid out
    // as libavutil lays frames out (aligned rows, padded planes); the packed picture CGImage
    // keeps is made from it in the pass that settles each pixel's alpha anyway.
    if (!makeWritablePicture(m_converted, target, width, height))
        return false;
    if (!scale(m_scaler, frame, m_converted.get()))
        return false;
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = pixels + static_cast<std::size_t>(y) * w;
        if (planar) {
            // gbrp: planes green, blue, red.
            packPlanarRGB(m_converted->data[0] + y * m_converted->linesize[0],
                          m_converted->data[1] + y * m_converted->linesize[1],
                          m_converted->data[2] + y * m_converted->linesize[2], w, out);
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(m_converted->data[0] + y * m_converted->linesize[0]);
        if (hasAlpha) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t p = in[x];
                out[x] = PixelConversion::premultiply((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24);
            }
        } else {
            for (std::size_t x = 0; x < w; ++x)
                out[x] = in[x] | 0xff000000u;
        }
    }
    return true;
}

bool FrameConverter::convertWithToneMapper(const AVFrame* frame, const ColourDescription& description, int width,
                                           int height, std::uint32_t* pixels)
{
    // At its own size, a picture the tone mapper reads as decoded goes to it with no copy between.
    if (width == frame->width && height == frame->height && m_toneMapMethod == ToneMapper::Method::Quickest
        && ToneMapper::takesAsDecoded(description, frame))
        return m_toneMapper.convert(description, frame, pixels, m_toneMapMethod);
    // Else scaled and brought to 4:4:4 in Y'CbCr first, so that the tone mapper works on the
    // pixels of the result, each on its own; the code values pass unchanged (the same range both
    // sides).
    if (!prepareScaler(m_planeScaler, frame, width, height, AV_PIX_FMT_YUV444P16, scalingFlags(frame, width, height)))
        return false;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    setColourspace(m_planeScaler, coefficients, false, coefficients, false);
    if (!makeWritablePicture(m_planes, AV_PIX_FMT_YUV444P16, width, height))
        return false;
    if (!scale(m_planeScaler, frame, m_planes.get()))
        return false;
    return m_toneMapper.convert(description, m_planes.get(), pixels, m_toneMapMethod);
}

CGImageRef FrameConverter::convert(const AVFrame* frame, PictureTurn turn)
{
    const PictureSize size = displaySize(frame);
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    return convert(frame, size.width, size.height, turn);
}

CGImageRef FrameConverter::convert(const AVFrame* original, int width, int height, PictureTurn turn)
{
    if (!original || original->width <= 0 || original->height <= 0 || width <= 0 || height <= 0)
        return nullptr;
    const AVFrame* frame = cleanAperture(original);
    struct DropCrop {
        AVFrame* cropped;
        ~DropCrop()
        {
            if (cropped)
                av_frame_unref(cropped);
        }
    } dropCrop{m_cropped.get()};
    // Every pixel is written below: not cleared first, the pages of a large picture are first
    // touched by the slices that fill them, on their threads.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto pixels = std::make_unique_for_overwrite<std::uint32_t[]>(count);

    bool converted = false;
    // Without the tone mapper's filters (a libavfilter built without them) the matrix still gives
    // a fair picture.
    if (const std::optional<ColourDescription> wide = describeWideColour(frame); wide && ToneMapper::canConvert(*wide))
        converted = convertWithToneMapper(frame, *wide, width, height, pixels.get());
    if (!converted && !convertWithMatrix(frame, width, height, pixels.get()))
        return nullptr;

    const int turns = ((turn.clockwiseQuarterTurns % 4) + 4) % 4;
    if (turns == 0 && !turn.mirrored)
        return CGImage::createWithBuffer(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                                         std::move(pixels));

    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t outW = turns % 2 ? h : w;
    const std::size_t outH = turns % 2 ? w : h;
    auto turned = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.get() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t tx = 0;
            std::size_t ty = 0;
            switch (turns) {
            case 0:
                tx = x;
                ty = y;
                break;
            case 1: // clockwise: the left column becomes the top row
                tx = h - 1 - y;
                ty = x;
                break;
            case 2:
                tx = w - 1 - x;
                ty = h - 1 - y;
                break;
            default: // counter-clockwise
                tx = y;
                ty = w - 1 - x;
                break;
            }
            if (turn.mirrored)
                tx = outW - 1 - tx;
            turned[ty * outW + tx] = row[x];
        }
    }
    return CGImage::createWithBuffer(outW, outH, std::move(turned));
}

} // namespace MediaEngine
