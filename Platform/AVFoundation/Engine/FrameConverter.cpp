#include "Platform/AVFoundation/Engine/FrameConverter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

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

std::uint32_t premultiplied(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    const auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xff) << 16) | (scale((argb >> 8) & 0xff) << 8) | scale(argb & 0xff);
}

} // namespace

CGImageRef FrameConverter::convert(const AVFrame* frame, int width, int height, PictureTurn turn)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || width <= 0 || height <= 0)
        return nullptr;
    const auto source = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (!descriptor)
        return nullptr;
    const bool shrinking = width < frame->width || height < frame->height;
    // Full chroma interpolation keeps colour edges clean; accurate rounding would cost twenty
    // times the conversion for differences of one level.
    const int flags = (shrinking ? SWS_AREA : SWS_BICUBIC) | SWS_FULL_CHR_H_INT;
    // AV_PIX_FMT_RGB32 is one native-endian 0xAARRGGBB word per pixel, as CGImage keeps them.
    m_context.reset(sws_getCachedContext(m_context.release(), frame->width, frame->height, source, width, height,
                                         AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr));
    if (!m_context)
        return nullptr;
    if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int* coefficients = sws_getCoefficients(swsColorspace(frame));
        sws_setColorspaceDetails(m_context.get(), coefficients, isFullRange(frame) ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int destinationStride[4] = {width * 4, 0, 0, 0};
    const int rows = sws_scale(m_context.get(), frame->data, frame->linesize, 0, frame->height, destination,
                               destinationStride);
    if (rows <= 0)
        return nullptr;
    if (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) {
        for (auto& p : pixels)
            p = premultiplied(p);
    } else {
        for (auto& p : pixels)
            p |= 0xff000000u;
    }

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
