#pragma once

// Private to the media engine: the colour labels of a decoded picture, as FFmpeg's enumerations
// know them. Decoders hand on what a stream says, and some (MPEG-2, MPEG-4 Visual) do not check
// it: a stream may carry transfer 243 or primaries 129, values that are no member of the
// enumerations and must not be read through their types. Values FFmpeg does not name are
// unspecified.

struct AVFrame;

namespace MediaEngine {

struct FrameColour {
    int transfer = 2; // AVColorTransferCharacteristic (2: unspecified)
    int primaries = 2; // AVColorPrimaries
    int matrix = 2; // AVColorSpace
    int range = 0; // AVColorRange (0: unspecified)
};

FrameColour colourOf(const AVFrame* frame);

// Sets the labels FFmpeg does not name to unspecified, so that the frame reads as its types say.
void clearUnknownColour(AVFrame* frame);

} // namespace MediaEngine
