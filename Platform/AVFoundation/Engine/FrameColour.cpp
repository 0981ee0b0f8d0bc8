#include "Platform/AVFoundation/Engine/FrameColour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <type_traits>

namespace MediaEngine {

namespace {

// The stored value of an enumeration field, read as its bytes: loading a value outside the
// enumeration through its type is undefined.
template <class Enum>
int rawValue(const Enum& field)
{
    std::underlying_type_t<Enum> value{};
    std::memcpy(&value, &field, sizeof value);
    return static_cast<int>(value);
}

// Values below `count` (FFmpeg's _NB member) are inside the enumeration's range; among them,
// the ones FFmpeg names are its members.
template <class Enum>
int knownOr(const Enum& field, int count, const char* (*name)(Enum), int unspecified)
{
    const int value = rawValue(field);
    return value >= 0 && value < count && name(static_cast<Enum>(value)) ? value : unspecified;
}

} // namespace

FrameColour colourOf(const AVFrame* frame)
{
    FrameColour colour;
    colour.transfer = knownOr(frame->color_trc, AVCOL_TRC_NB, av_color_transfer_name, AVCOL_TRC_UNSPECIFIED);
    colour.primaries = knownOr(frame->color_primaries, AVCOL_PRI_NB, av_color_primaries_name, AVCOL_PRI_UNSPECIFIED);
    colour.matrix = knownOr(frame->colorspace, AVCOL_SPC_NB, av_color_space_name, AVCOL_SPC_UNSPECIFIED);
    colour.range = knownOr(frame->color_range, AVCOL_RANGE_NB, av_color_range_name, AVCOL_RANGE_UNSPECIFIED);
    return colour;
}

void clearUnknownColour(AVFrame* frame)
{
    const FrameColour colour = colourOf(frame);
    frame->color_trc = static_cast<AVColorTransferCharacteristic>(colour.transfer);
    frame->color_primaries = static_cast<AVColorPrimaries>(colour.primaries);
    frame->colorspace = static_cast<AVColorSpace>(colour.matrix);
    frame->color_range = static_cast<AVColorRange>(colour.range);
}

} // namespace MediaEngine
