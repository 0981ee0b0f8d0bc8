#include "Platform/AVFoundation/Engine/FrameConverter.h"

#include "Platform/AVFoundation/Engine/MediaProbe.h"
#include "Platform/AVFoundation/Engine/PlanarRGB.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/ImageIO/PixelConversion.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace MediaEngine {

namespace {

int swsColorspace(const AVFrame* frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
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
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

bool cropIsValid(const AVFrame* frame)
{
    const auto fits = [](std::size_t a, std::size_t b, int size) {
        return size > 0 && a < static_cast<std::size_t>(size) && b < static_cast<std::size_t>(size) - a;
    };
    return fits(frame->crop_left, frame->crop_right, frame->width) && fits(frame->crop_top, frame->crop_bottom, frame->height);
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
#if defined(__SANITIZE_THREAD__)
    // libswscale's slice threads meet through code compiled outside the sanitizer, which it
    // cannot see: under ThreadSanitizer each picture is converted on the calling thread.
    (void)width;
    (void)height;
    return 1;
#else
    // Small pictures (thumbnails) convert in less time than waking threads takes.
    if (static_cast<std::int64_t>(width) * height < 640 * 480)
        return 1;
    const int wanted = m_threadCount > 0 ? m_threadCount
                                         : static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount());
    // Slices of fewer than about 64 rows cost more in their seams than they save.
    return std::clamp(std::min(wanted, height / 64), 1, 16);
#endif
}

SwsContext* FrameConverter::prepareScaler(Scaler& scaler, const AVFrame* frame, int width, int height,
                                          AVPixelFormat format, int flags)
{
    const int threads = threadsFor(width, height);
    if (scaler.context && scaler.sourceWidth == frame->width && scaler.sourceHeight == frame->height &&
        scaler.sourceFormat == frame->format && scaler.width == width && scaler.height == height &&
        scaler.format == format && scaler.flags == flags && scaler.threads == threads)
        return scaler.context.get();
    scaler = Scaler{};
    // sws_getCachedContext cannot ask for threads: the options are set one by one.
    SwsPtr context(sws_alloc_context());
    if (!context)
        return nullptr;
    SwsContext* c = context.get();
    if (av_opt_set_int(c, "srcw", frame->width, 0) < 0 || av_opt_set_int(c, "srch", frame->height, 0) < 0 ||
        av_opt_set_int(c, "src_format", frame->format, 0) < 0 || av_opt_set_int(c, "dstw", width, 0) < 0 ||
        av_opt_set_int(c, "dsth", height, 0) < 0 || av_opt_set_int(c, "dst_format", format, 0) < 0 ||
        av_opt_set_int(c, "sws_flags", flags, 0) < 0 || av_opt_set_int(c, "threads", threads, 0) < 0 ||
        sws_init_context(c, nullptr, nullptr) < 0)
        return nullptr;
    scaler.context = std::move(context);
    scaler.sourceWidth = frame->width;
    scaler.sourceHeight = frame->height;
    scaler.sourceFormat = frame->format;
    scaler.width = width;
    scaler.height = height;
    scaler.format = format;
    scaler.flags = flags;
    scaler.threads = threads;
    return scaler.context.get();
}

bool FrameConverter::scale(Scaler& scaler, const AVFrame* frame, AVFrame* into)
{
    // The frame interface runs the slices on the context's threads; it takes a reference to the
    // source, which a frame without buffers of its own cannot give cheaply.
    if (scaler.threads > 1 && frame->buf[0])
        return sws_scale_frame(scaler.context.get(), into, frame) >= 0;
    return sws_scale(scaler.context.get(), frame->data, frame->linesize, 0, frame->height, into->data,
                     into->linesize) > 0;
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
    if (av_frame_ref(m_cropped.get(), frame) < 0 || av_frame_apply_cropping(m_cropped.get(), AV_FRAME_CROP_UNALIGNED) < 0)
        return frame;
    return m_cropped.get();
}

bool FrameConverter::convertWithMatrix(const AVFrame* frame, int width, int height, std::vector<std::uint32_t>& pixels)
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
    SwsContext* context = prepareScaler(m_scaler, frame, width, height, target, scalingFlags(frame, width, height));
    if (!context)
        return false;
    if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int* coefficients = sws_getCoefficients(swsColorspace(frame));
        sws_setColorspaceDetails(context, coefficients, isFullRange(frame) ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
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
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * w;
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
                                           int height, std::vector<std::uint32_t>& pixels)
{
    // Scaled and brought to 4:4:4 in Y'CbCr first, so that the tone mapper works on the pixels of
    // the result, each on its own; the code values pass unchanged (the same range both sides).
    SwsContext* context = prepareScaler(m_planeScaler, frame, width, height, AV_PIX_FMT_YUV444P16,
                                        scalingFlags(frame, width, height));
    if (!context)
        return false;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(context, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    if (!makeWritablePicture(m_planes, AV_PIX_FMT_YUV444P16, width, height))
        return false;
    if (!scale(m_planeScaler, frame, m_planes.get()))
        return false;
    return m_toneMapper.convert(description, m_planes.get(), pixels.data());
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
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

    bool converted = false;
    // Without the tone mapper's filters (a libavfilter built without them) the matrix still gives
    // a fair picture.
    if (const std::optional<ColourDescription> wide = describeWideColour(frame); wide && ToneMapper::isAvailable())
        converted = convertWithToneMapper(frame, *wide, width, height, pixels);
    if (!converted && !convertWithMatrix(frame, width, height, pixels))
        return nullptr;

    const int turns = ((turn.clockwiseQuarterTurns % 4) + 4) % 4;
    if (turns == 0 && !turn.mirrored)
        return CGImage::create(static_cast<std::size_t>(width), static_cast<std::size_t>(height), std::move(pixels));

    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t outW = turns % 2 ? h : w;
    const std::size_t outH = turns % 2 ? w : h;
    std::vector<std::uint32_t> turned(pixels.size());
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.data() + y * w;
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
    return CGImage::create(outW, outH, std::move(turned));
}

} // namespace MediaEngine
