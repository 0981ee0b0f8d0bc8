#include "Platform/AVFoundation/Engine/ToneMapper.h"

#include "Platform/AVFoundation/Engine/FrameColour.h"
#include "Platform/AVFoundation/Engine/PlanarRGB.h"
#include "Platform/AVFoundation/Engine/ToneMapPixels.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSProcessInfo.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace MediaEngine {

namespace {

// Light is counted against 100 nits, the SDR white, which tonemap takes as 1.0.
constexpr int kReferenceWhiteNits = 100;
constexpr int kDefaultPeakNits = 1000;
// The picture goes through the graphs in bands of this many rows: each graph's buffers (a few
// float pictures of one band) stay small whatever the picture's size.
constexpr int kBandRows = 32;
// Graphs working at once on one picture.
constexpr int kMaximumGraphs = 8;

struct FilterGraphFree {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;

bool isHDRTransfer(int transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

bool isWideGamut(int primaries)
{
    return primaries == AVCOL_PRI_BT2020 || primaries == AVCOL_PRI_SMPTE431 || primaries == AVCOL_PRI_SMPTE432;
}

int peakNitsOf(const AVFrame* frame)
{
    if (colourOf(frame).transfer != AVCOL_TRC_SMPTE2084)
        return kDefaultPeakNits;
    double nits = 0;
    if (const AVFrameSideData* data = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        if (data->size >= sizeof(AVContentLightMetadata))
            nits = reinterpret_cast<const AVContentLightMetadata*>(data->data)->MaxCLL;
    }
    if (!(nits > 0)) {
        if (const AVFrameSideData* data = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
            const auto* mastering = reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data);
            if (data->size >= sizeof(AVMasteringDisplayMetadata) && mastering->has_luminance
                && mastering->max_luminance.num > 0 && mastering->max_luminance.den > 0)
                nits = av_q2d(mastering->max_luminance);
        }
    }
    // Without either, the most common mastering peak. A damaged value stays within what PQ holds
    // and above the SDR white, below which there is nothing to bring into range.
    if (!(nits > 0))
        return kDefaultPeakNits;
    return static_cast<int>(std::lround(std::clamp(nits, 100.0, 10000.0)));
}

// zscale's colour options take FFmpeg's own enumeration values.
std::string filterDescription(const ColourDescription& d)
{
    char text[512];
    const char* range = d.fullRange ? "pc" : "tv";
    const char* toneMap = "";
    char toneMapText[96] = {};
    if (isHDRTransfer(d.transfer)) {
        std::snprintf(toneMapText, sizeof toneMapText, "tonemap=tonemap=mobius:desat=0:peak=%g,",
                      static_cast<double>(d.peakNits) / kReferenceWhiteNits);
        toneMap = toneMapText;
    }
    std::snprintf(text, sizeof text,
                  "zscale=rin=%s:tin=%d:min=%d:pin=%d:npl=%d:t=linear:p=bt709,format=gbrpf32le,%s"
                  "zscale=tin=linear:pin=bt709:t=bt709:p=bt709:r=pc:npl=%d,format=gbrp",
                  range, d.transfer, d.matrix, d.primaries, kReferenceWhiteNits, toneMap, kReferenceWhiteNits);
    return text;
}

int graphCount(int bands)
{
    const int cores = static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount());
    return std::clamp(bands, 1, std::min(cores, kMaximumGraphs));
}

// Slices of at least a band's rows, a few a core at most: small pictures stay on this thread.
// The cores take slices as they come free, so that one a decoder shares (an image generator
// decodes the next picture meanwhile) holds the picture back by a small slice, not by a core's
// whole share.
constexpr int kSlicesPerCore = 4;

template <typename Rows>
void inSlices(int height, const Rows& rowsOf)
{
    const int slices = std::clamp(
        height / kBandRows, 1, kSlicesPerCore * static_cast<int>(NSProcessInfo::processInfo().activeProcessorCount()));
    if (slices == 1) {
        rowsOf(0, height);
        return;
    }
    dispatch_apply(static_cast<std::size_t>(slices), dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0),
                   [&](std::size_t i) {
                       const auto n = static_cast<std::int64_t>(slices);
                       rowsOf(static_cast<int>(height * static_cast<std::int64_t>(i) / n),
                              static_cast<int>(height * static_cast<std::int64_t>(i + 1) / n));
                   });
}

constexpr int kChromaFractionBits = ToneMapPixels::kChromaFractionBits;

// How a decoded picture's planes are read: the layouts decoders give for Y'CbCr.
struct DecodedLayout {
    int bits = 8;
    bool halfWidth = false, halfHeight = false;
    bool chromaBesideFirstColumn = true; // chroma sited on the even columns, else between them
    bool chromaOnFirstRow = false; // chroma sited on the even rows, else between them
};

std::optional<DecodedLayout> decodedLayout(const AVFrame* frame)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    constexpr auto excluded = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM
        | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    if (!format || !(format->flags & AV_PIX_FMT_FLAG_PLANAR) || (format->flags & excluded) || format->nb_components < 3
        || format->log2_chroma_w > 1 || format->log2_chroma_h > 1)
        return std::nullopt;
    const int bits = format->comp[0].depth;
    if (bits < 8 || bits > 16 - kChromaFractionBits)
        return std::nullopt;
    for (int c = 0; c < 3; ++c) {
        const AVComponentDescriptor& component = format->comp[c];
        if (component.plane != c || component.depth != bits || component.shift != 0 || component.offset != 0
            || component.step != (bits > 8 ? 2 : 1) || !frame->data[c])
            return std::nullopt;
    }
    DecodedLayout layout;
    layout.bits = bits;
    layout.halfWidth = format->log2_chroma_w == 1;
    layout.halfHeight = format->log2_chroma_h == 1;
    switch (frame->chroma_location) {
    case AVCHROMA_LOC_CENTER: layout.chromaBesideFirstColumn = false; break;
    case AVCHROMA_LOC_TOP:
        layout.chromaBesideFirstColumn = false;
        layout.chromaOnFirstRow = true;
        break;
    case AVCHROMA_LOC_BOTTOM: layout.chromaBesideFirstColumn = false; break;
    case AVCHROMA_LOC_TOPLEFT: layout.chromaOnFirstRow = true; break;
    default: break; // left, as MPEG-2, H.264 and HEVC have it unless they say otherwise
    }
    return layout;
}

// Chroma's row `y` of plane `plane` at full size, each value shifted by kChromaFractionBits.
template <typename Sample>
void chromaRow(const AVFrame* frame, const DecodedLayout& layout, int plane, int y, std::uint16_t* out,
               std::uint16_t* blended)
{
    const auto row = [frame, plane](int r) {
        return reinterpret_cast<const Sample*>(frame->data[plane]
                                               + static_cast<std::ptrdiff_t>(r) * frame->linesize[plane]);
    };
    // Two chroma rows and their weights in quarters.
    int near = y, far = y, nearWeight = 4;
    if (layout.halfHeight) {
        const int last = (frame->height + 1) / 2 - 1;
        near = y / 2;
        if (layout.chromaOnFirstRow) {
            far = std::min(near + (y & 1), last);
            nearWeight = y & 1 ? 2 : 4;
        } else {
            far = std::clamp(y & 1 ? near + 1 : near - 1, 0, last);
            nearWeight = 3;
        }
    }
    ToneMapPixels::interpolateChroma(row(near), row(far), static_cast<unsigned>(nearWeight),
                                     static_cast<std::size_t>(frame->width), layout.halfWidth,
                                     layout.chromaBesideFirstColumn, out, blended);
}

} // namespace

std::optional<ColourDescription> describeWideColour(const AVFrame* frame)
{
    if (!frame)
        return std::nullopt;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!format || (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL))
        || format->nb_components < 3)
        return std::nullopt;
    // Labels outside FFmpeg's enumerations read as unspecified.
    const FrameColour colour = colourOf(frame);
    const bool hdr = isHDRTransfer(colour.transfer);
    if (!hdr && !isWideGamut(colour.primaries))
        return std::nullopt;

    ColourDescription d;
    d.fullRange = colour.range == AVCOL_RANGE_JPEG;
    if (hdr) {
        d.transfer = colour.transfer;
        d.peakNits = peakNitsOf(frame);
    } else {
        // The SDR transfers zscale knows by their own curves; the others are close to BT.709's.
        switch (colour.transfer) {
        case AVCOL_TRC_SMPTE170M:
        case AVCOL_TRC_BT2020_10:
        case AVCOL_TRC_BT2020_12:
        case AVCOL_TRC_IEC61966_2_1: d.transfer = colour.transfer; break;
        default: d.transfer = AVCOL_TRC_BT709; break;
        }
    }
    d.primaries =
        isWideGamut(colour.primaries) || colour.primaries == AVCOL_PRI_BT709 ? colour.primaries : AVCOL_PRI_BT2020;
    switch (colour.matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
    case AVCOL_SPC_ICTCP: d.matrix = colour.matrix; break;
    default: d.matrix = AVCOL_SPC_BT2020_NCL; break;
    }
    return d;
}

// A graph for bands of `rows` rows, and the frames it is fed and answers with.
struct ToneMapper::BandGraph {
    int rows = 0;
    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    FramePtr input = makeFrame();
    FramePtr output = makeFrame();
    std::int64_t nextPts = 0; // the source wants times that increase

    bool open(const std::string& description, int width)
    {
        if (!input || !output)
            return false;
        graph.reset(avfilter_graph_alloc());
        if (!graph)
            return false;
        // Parallel work is the bands'; each graph works on the thread that runs it.
        graph->nb_threads = 1;
        char arguments[160];
        std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=1/1", width,
                      rows, static_cast<int>(AV_PIX_FMT_YUV444P16));
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments, nullptr, graph.get())
                < 0
            || avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                            graph.get())
                < 0)
            return false;
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        bool parsed = false;
        if (outputs && inputs) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = source;
            outputs->pad_idx = 0;
            outputs->next = nullptr;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink;
            inputs->pad_idx = 0;
            inputs->next = nullptr;
            parsed = avfilter_graph_parse_ptr(graph.get(), description.c_str(), &inputs, &outputs, nullptr) >= 0;
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return parsed && avfilter_graph_config(graph.get(), nullptr) >= 0;
    }

    // The rows of `picture` from `top` through the graph; the rows from `firstRow` on written to
    // `argb` (a last band that would pass the bottom starts higher, over rows already written).
    bool run(const AVFrame* picture, int top, int firstRow, std::uint32_t* argb)
    {
        av_frame_unref(input.get());
        if (av_frame_ref(input.get(), picture) < 0)
            return false;
        input->crop_top = static_cast<std::size_t>(top);
        input->crop_bottom = static_cast<std::size_t>(picture->height - top - rows);
        input->crop_left = 0;
        input->crop_right = 0;
        if (av_frame_apply_cropping(input.get(), AV_FRAME_CROP_UNALIGNED) < 0)
            return false;
        input->pts = nextPts++;
        input->sample_aspect_ratio = AVRational{1, 1};
        // The source takes the reference over.
        if (av_buffersrc_add_frame_flags(source, input.get(), 0) < 0)
            return false;
        av_frame_unref(output.get());
        if (av_buffersink_get_frame(sink, output.get()) < 0)
            return false;
        if (output->format != AV_PIX_FMT_GBRP || output->width != picture->width || output->height != rows)
            return false;
        const auto width = static_cast<std::size_t>(output->width);
        for (int y = firstRow - top; y < rows; ++y)
            packPlanarRGB(output->data[0] + y * output->linesize[0], output->data[1] + y * output->linesize[1],
                          output->data[2] + y * output->linesize[2], width,
                          argb + static_cast<std::size_t>(top + y) * width);
        av_frame_unref(output.get());
        return true;
    }
};

ToneMapper::ToneMapper() = default;
ToneMapper::~ToneMapper() = default;

bool ToneMapper::isAvailable()
{
    static const bool available = avfilter_get_by_name("zscale") && avfilter_get_by_name("tonemap");
    return available;
}

bool ToneMapper::canConvert(const ColourDescription& description)
{
    return ToneMapPixels::knows(description) || isAvailable();
}

bool ToneMapper::prepare(const ColourDescription& description, int width, int height, int bits, Method method)
{
    if (m_description && *m_description == description && m_method == method && m_width == width && m_height == height
        && m_bits == bits && (m_pixels || !m_graphs.empty()))
        return true;
    m_graphs.clear();
    m_pixels.reset();
    m_description.reset();
    m_method.reset();
    m_bits = bits;
    if (method == Method::Quickest) {
        // Code values as decoded carry the fractions of the interpolated chroma below them.
        if (auto pixels = bits == 16 ? ToneMapPixels::make(description)
                                     : ToneMapPixels::make(description, bits, kChromaFractionBits)) {
            m_pixels = std::make_unique<ToneMapPixels>(std::move(*pixels));
            m_description = description;
            m_method = method;
            m_width = width;
            m_height = height;
            return true;
        }
    }
    if (!isAvailable() || bits != 16)
        return false;
    const std::string text = filterDescription(description);
    const int rows = std::min(height, kBandRows);
    const int count = graphCount((height + rows - 1) / rows);
    for (int i = 0; i < count; ++i) {
        auto graph = std::make_unique<BandGraph>();
        graph->rows = rows;
        if (!graph->open(text, width)) {
            m_graphs.clear();
            return false;
        }
        m_graphs.push_back(std::move(graph));
    }
    m_description = description;
    m_method = method;
    m_width = width;
    m_height = height;
    return true;
}

bool ToneMapper::takesAsDecoded(const ColourDescription& description, const AVFrame* frame)
{
    return frame && frame->width > 0 && frame->height > 0 && frame->buf[0] && decodedLayout(frame)
        && ToneMapPixels::knows(description);
}

bool ToneMapper::convert(const ColourDescription& description, const AVFrame* picture, std::uint32_t* argb,
                         Method method)
{
    if (!picture || picture->width <= 0 || picture->height <= 0 || !picture->buf[0] || !argb)
        return false;
    if (picture->format != AV_PIX_FMT_YUV444P16) {
        const std::optional<DecodedLayout> layout = decodedLayout(picture);
        if (method != Method::Quickest || !layout
            || !prepare(description, picture->width, picture->height, layout->bits, method) || !m_pixels)
            return false;
        convertAsDecoded(picture, argb);
        return true;
    }
    if (!prepare(description, picture->width, picture->height, 16, method))
        return false;
    if (m_pixels) {
        convertWithPixels(picture, argb);
        return true;
    }
    return convertWithFilters(picture, argb);
}

void ToneMapper::convertWithPixels(const AVFrame* picture, std::uint32_t* argb)
{
    const ToneMapPixels& pixels = *m_pixels;
    const auto width = static_cast<std::size_t>(m_width);
    inSlices(m_height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const auto plane = [&](int p) {
                return reinterpret_cast<const std::uint16_t*>(picture->data[p]
                                                              + static_cast<std::ptrdiff_t>(y) * picture->linesize[p]);
            };
            pixels.mapRow(plane(0), plane(1), plane(2), width, argb + static_cast<std::size_t>(y) * width);
        }
    });
}

void ToneMapper::convertAsDecoded(const AVFrame* frame, std::uint32_t* argb)
{
    const DecodedLayout layout = *decodedLayout(frame);
    const ToneMapPixels& pixels = *m_pixels;
    const auto width = static_cast<std::size_t>(m_width);
    inSlices(m_height, [&](int first, int end) {
        // Each thread's rows, made once and kept for the next pictures: the chroma at full size,
        // the luma too when its samples are bytes, and a chroma row blended between two.
        thread_local std::vector<std::uint16_t> rows;
        if (rows.size() < 4 * width + 2)
            rows.resize(4 * width + 2);
        std::uint16_t* cb = rows.data();
        std::uint16_t* cr = cb + width;
        std::uint16_t* bytesLuma = cr + width;
        std::uint16_t* blended = bytesLuma + width;
        for (int y = first; y < end; ++y) {
            const std::uint8_t* lumaRow = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            const std::uint16_t* luma = reinterpret_cast<const std::uint16_t*>(lumaRow);
            if (layout.bits > 8) {
                chromaRow<std::uint16_t>(frame, layout, 1, y, cb, blended);
                chromaRow<std::uint16_t>(frame, layout, 2, y, cr, blended);
            } else {
                chromaRow<std::uint8_t>(frame, layout, 1, y, cb, blended);
                chromaRow<std::uint8_t>(frame, layout, 2, y, cr, blended);
                std::copy(lumaRow, lumaRow + width, bytesLuma);
                luma = bytesLuma;
            }
            pixels.mapRow(luma, cb, cr, width, argb + static_cast<std::size_t>(y) * width);
        }
    });
}

bool ToneMapper::convertWithFilters(const AVFrame* picture, std::uint32_t* argb)
{
    const int rows = m_graphs.front()->rows;
    const int bands = (m_height + rows - 1) / rows;
    // Graph g takes bands g, g + n, g + 2n...: each graph on one thread at a time.
    const auto work = [&](std::size_t g) {
        for (int b = static_cast<int>(g); b < bands; b += static_cast<int>(m_graphs.size())) {
            const int first = b * rows;
            if (!m_graphs[g]->run(picture, std::min(first, m_height - rows), first, argb))
                return false;
        }
        return true;
    };
    bool converted = false;
    if (m_graphs.size() == 1) {
        converted = work(0);
    } else {
        std::vector<char> done(m_graphs.size(), 0);
        dispatch_apply(m_graphs.size(), dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0),
                       [&](std::size_t g) { done[g] = work(g) ? 1 : 0; });
        converted = std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
    }
    if (converted)
        return true;
    // A graph that failed keeps its frames: make them all again next time.
    m_graphs.clear();
    m_description.reset();
    m_method.reset();
    return false;
}

} // namespace MediaEngine
