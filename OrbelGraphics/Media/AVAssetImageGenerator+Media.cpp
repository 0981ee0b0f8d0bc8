/*
 * Fetches a single picture from the generator and passes on its error only when no picture came
 * back.
 */
#include "OrbelGraphics/Media/AVAssetImageGenerator+Media.h"

CGImageRef copyCGImageAtTime(AVAssetImageGenerator& generator, const CMTime& time, NSError* error)
{
    CMTime actualTime = kCMTimeZero;
    NSError generatorError;
    CGImageRef image = generator.copyCGImageAtTime(time, &actualTime, &generatorError);
    // Callers may pass a null error, and on success theirs is left unchanged.
    if (!image && error)
        *error = generatorError;
    return image;
}
