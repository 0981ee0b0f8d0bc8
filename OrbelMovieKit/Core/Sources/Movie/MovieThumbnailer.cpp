/*
 * Makes still pictures either by having the image generator decode a frame or by converting the
 * picture a paused player holds. Both ways take the size limit and the upright turn from the
 * generator's settings, then pass through edited for the user's edition, which keeps their results
 * alike. A failure gives a null image, and its error is stored only when the caller passed a place
 * for it.
 */
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"

#include "OrbelGraphics/Media/AVAssetImageGenerator+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AVFoundation/AVPlayerStillPicture.h"

MovieThumbnailer::MovieThumbnailer(const Movie& movie)
    : m_generator(std::make_unique<AVAssetImageGenerator>(movie.avasset()))
{
    // Raw frames would show every phone movie sideways in grabs and exports while the player
    // shows it upright.
    m_generator->setAppliesPreferredTrackTransform(true);
}

// Defined here because the header only declares AVAssetImageGenerator, and the unique_ptr needs
// the complete type to delete it.
MovieThumbnailer::~MovieThumbnailer() = default;

CGSize MovieThumbnailer::maximumSize() const
{
    return m_generator->maximumSize();
}

void MovieThumbnailer::setMaximumSize(CGSize size)
{
    m_generator->setMaximumSize(size);
}

CGImageRef MovieThumbnailer::imageAtTime(const CMTime& time, const CMTime& tolerance, NSError* outError)
{
    // The generator keeps its tolerances between requests, so both are set before each decode;
    // otherwise an exact request could run with the infinite tolerance of an earlier inaccurate
    // one.
    m_generator->setRequestedTimeToleranceBefore(tolerance);
    m_generator->setRequestedTimeToleranceAfter(tolerance);
    NSError error;
    CGImageRef image = copyCGImageAtTime(*m_generator, time, &error);
    if (!image) {
        if (outError)
            *outError = std::move(error);
        return nullptr;
    }
    return edited(std::move(image), outError);
}

CGImageRef MovieThumbnailer::imageFromStillPicture(const AVPlayerStillPicture& still, NSError* outError)
{
    CGImageRef image = still.copyCGImage(m_generator->maximumSize(), m_generator->appliesPreferredTrackTransform());
    if (!image) {
        if (outError)
            *outError = NSError("MovieThumbnailer", 2, "The picture on screen cannot be converted.");
        return nullptr;
    }
    return edited(std::move(image), outError);
}

CGImageRef MovieThumbnailer::edited(CGImageRef image, NSError* outError) const
{
    if (!m_edition)
        return image;
    image = m_edition->applyToImage(image);
    if (!image && outError)
        *outError = NSError("MovieThumbnailer", 1, "The picture at this time is too large to be turned.");
    return image;
}

CGImageRef MovieThumbnailer::imageAtAccurateTime(const CMTime& time, NSError* outError)
{
    return imageAtTime(time, kCMTimeZero, outError);
}

CGImageRef MovieThumbnailer::imageAtInaccurateTime(const CMTime& time, NSError* outError)
{
    return imageAtTime(time, kCMTimePositiveInfinity, outError);
}
