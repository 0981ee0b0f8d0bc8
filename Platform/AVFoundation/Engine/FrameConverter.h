#pragma once

// Private to the media engine: decoded pictures to CGImage as a player shows them: the clean
// aperture (the crop the frame reports), the pixel aspect applied, the picture's own colour
// matrix, range and transfer, scaled and turned as asked.
//
// Colours: a picture of the usual kind (BT.601 or BT.709 primaries, any bit depth and chroma
// subsampling) is converted with its matrix and range; an unlabelled one is taken as BT.601
// below 720 lines and BT.709 from there, as players do. HDR pictures (PQ or HLG) are
// tone-mapped and wide-gamut ones (BT.2020, P3) brought to BT.709 by ToneMapper.

#include "Platform/AVFoundation/Engine/ToneMapper.h"
#include "Platform/AVFoundation/Engine/FFmpegPtr.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <memory>
#include <optional>
#include <vector>

namespace MediaEngine {

// A turn and mirror that keep the picture's pixels on the grid: quarter turns clockwise (as
// shown on screen), then a left-right mirror.
struct PictureTurn {
    int clockwiseQuarterTurns = 0; // 0 to 3
    bool mirrored = false;
    bool swapsSides() const { return clockwiseQuarterTurns % 2 != 0; }
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

class FrameConverter {
public:
    FrameConverter();
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The size `frame` is shown at, before any turn: its picture less the crop it reports, with
    // its pixel aspect (frame->sample_aspect_ratio, which VideoFrameReader sets from the
    // container) applied along the width, rounded to whole pixels: 720 × 576 at 64:45 is shown
    // 1024 × 576. Zero for no frame.
    static PictureSize displaySize(const AVFrame* frame);

    // The picture `frame` holds (its clean aperture), scaled to `width` × `height` pixels before
    // the turn, then turned. nullptr when the frame cannot be converted.
    CGImageRef convert(const AVFrame* frame, int width, int height, PictureTurn turn);

    // The picture as shown: at displaySize(frame), then turned.
    CGImageRef convert(const AVFrame* frame, PictureTurn turn = {});

    // Threads a large picture is converted on, in slices of rows (the pixels are the same on
    // any number); 0, the default, for the cores the process may use. A batch that runs several
    // converters at once gives each its share.
    void setThreadCount(int threads) { m_threadCount = threads; }
    // How HDR and wide-gamut pictures are brought to BT.709 (the quickest way by default; the
    // filters for measurements that compare the two).
    void setToneMapMethod(ToneMapper::Method method) { m_toneMapMethod = method; }

private:
    const AVFrame* cleanAperture(const AVFrame* frame);
    bool convertWithMatrix(const AVFrame* frame, int width, int height, std::uint32_t* pixels);
    bool convertWithToneMapper(const AVFrame* frame, const ColourDescription& description, int width, int height,
                               std::uint32_t* pixels);

    // libswscale's contexts for one conversion, made again when the conversion changes: one for
    // the whole picture, or one for each band of rows when several threads share the picture.
    struct Scaler {
        struct Band {
            SwsPtr context;
            FramePtr picture; // the band and its margins, converted
            int top = 0, rows = 0; // the rows of the result it gives
            int sourceTop = 0, sourceRows = 0; // the rows it converts
        };
        SwsPtr whole;
        std::vector<Band> bands;
        int sourceWidth = 0, sourceHeight = 0, sourceFormat = -1;
        int width = 0, height = 0, format = -1;
        int flags = 0, threads = 0;
    };
    static bool bandable(const AVFrame* frame, int width, int height);
    bool prepareScaler(Scaler& scaler, const AVFrame* frame, int width, int height, AVPixelFormat format, int flags);
    static void setColourspace(Scaler& scaler, const int* sourceTable, bool sourceFull, const int* table, bool full);
    static bool scale(Scaler& scaler, const AVFrame* frame, AVFrame* into);
    int threadsFor(int width, int height) const;

    int m_threadCount = 0;
    ToneMapper::Method m_toneMapMethod = ToneMapper::Method::Quickest;
    Scaler m_scaler; // to RGB with the matrix
    Scaler m_planeScaler; // to 16-bit 4:4:4 Y'CbCr for the tone mapper
    FramePtr m_cropped;
    FramePtr m_converted; // what the matrix answers: packed RGB, or planar RGB beyond 8 bits
    FramePtr m_planes; // what the tone mapper takes
    ToneMapper m_toneMapper;
};

} // namespace MediaEngine
