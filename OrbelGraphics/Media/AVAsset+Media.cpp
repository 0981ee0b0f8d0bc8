/*
 * Derives a movie's stored size, display transform and orientation by walking its video tracks,
 * and lists known file extensions. The orientation is computed from the transform.
 */
#include "OrbelGraphics/Media/AVAsset+Media.h"

#include "Platform/AVFoundation/AVMediaFormat.h"

CGSize computeNaturalSize(const AVAsset& asset)
{
    CGFloat width = 0;
    CGFloat height = 0;
    // Width and height may come from different tracks: 1920 x 1080 and 1080 x 1920 together give
    // 1920 x 1920.
    for (const AVAssetTrack& track : asset.tracksWithMediaType(AVMediaTypeVideo)) {
        const CGSize size = track.naturalSize();
        if (width < size.width)
            width = size.width;
        if (height < size.height)
            height = size.height;
    }
    return CGSizeMake(width, height);
}

CGAffineTransform computeNaturalTransform(const AVAsset& asset)
{
    CGAffineTransform transform = CGAffineTransformIdentity;
    // There is no early exit, so a later non-identity transform replaces an earlier one, while a
    // later identity leaves it in place.
    for (const AVAssetTrack& track : asset.tracksWithMediaType(AVMediaTypeVideo))
        if (!CGAffineTransformIsIdentity(track.preferredTransform()))
            transform = track.preferredTransform();
    return transform;
}

Orientation orientationForTransform(const CGAffineTransform& t)
{
    // The comparison has no tolerance: a quarter turn whose a is 6e-17 instead of 0 matches no
    // case and ends as Up, as do scaled or mirrored transforms.
    if (t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1)
        return Orientation::Up;
    if (t.a == 0 && t.b == 1 && t.c == -1 && t.d == 0)
        return Orientation::Left;
    if (t.a == 0 && t.b == -1 && t.c == 1 && t.d == 0)
        return Orientation::Right;
    if (t.a == -1 && t.b == 0 && t.c == 0 && t.d == -1)
        return Orientation::Down;
    return Orientation::Up;
}

Orientation computeNaturalOrientation(const AVAsset& asset)
{
    return orientationForTransform(computeNaturalTransform(asset));
}

const std::vector<std::string>& AVVideoFilesExtension()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> extensions = {"mov", "qt",   "mp4",  "m4v", "3g",
                                                        "3g2", "3gp2", "3gpp", "sdv", "4k"};
    return extensions;
}

const std::vector<std::string>& AVAudioFilesExtension()
{
    static const std::vector<std::string> extensions = {"au",  "snd", "mp3", "ac3", "amr",  "wav",  "wave",
                                                        "bwf", "m4a", "caf", "aif", "aiff", "aifc", "cdda"};
    return extensions;
}
