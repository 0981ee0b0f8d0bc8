#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"

#include "OrbelGraphics/Media/AVAssetImageGenerator+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"

MovieThumbnailer::MovieThumbnailer(const Movie& movie)
    : m_generator(std::make_unique<AVAssetImageGenerator>(movie.avasset()))
{
    // Raw frames would show every phone movie sideways in grabs and exports while the player
    // shows it upright.
    m_generator->setAppliesPreferredTrackTransform(true);
}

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
    m_generator->setRequestedTimeToleranceBefore(tolerance);
    m_generator->setRequestedTimeToleranceAfter(tolerance);
    NSError error;
    CGImageRef image = copyCGImageAtTime(*m_generator, time, &error);
    if (!image) {
        if (outError)
            *outError = std::move(error);
        return nullptr;
    }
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
