#pragma once

#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/Foundation/NSError.h"

#include <memory>
#include <optional>

class AVAssetImageGenerator;
class AVPlayerStillPicture;
class Movie;

// Still pictures of one movie at given times: exactly at the time, at whatever frame near it is
// cheapest, or within a tolerance; no larger than maximumSize; shown as the user sees the movie.
//
// What the user sees is what they grab: each picture is first turned upright as the file asks
// (its display transform: a phone's portrait movie comes out portrait), then turned and
// mirrored by `edition` when one is set. maximumSize bounds the upright picture.
//
// One request at a time: a thumbnailer is used from one serial queue or one task thread (it may
// be made on one thread and used on another). Requests block until the picture is decoded. The
// thumbnailer keeps the movie's asset, not the movie.
class MovieThumbnailer {
public:
    explicit MovieThumbnailer(const Movie& movie);
    ~MovieThumbnailer();
    MovieThumbnailer(const MovieThumbnailer&) = delete;
    MovieThumbnailer& operator=(const MovieThumbnailer&) = delete;

    // Applied to every picture after the upright turn; none: the upright picture as it is.
    const std::optional<MovieEdition>& edition() const { return m_edition; }
    void setEdition(std::optional<MovieEdition> edition) { m_edition = edition; }

    // The box pictures are scaled down into, proportions kept; zero (the default) for full size.
    CGSize maximumSize() const;
    void setMaximumSize(CGSize size);

    // The picture at `time` within `tolerance` before and after, or nullptr with the generator's
    // error in `outError` (when given): a file without video, one that cannot be decoded, a
    // damaged picture at exactly that time (never its neighbour in its place)...
    CGImageRef imageAtTime(const CMTime& time, const CMTime& tolerance, NSError* outError = nullptr);
    // The frame shown at exactly `time`.
    CGImageRef imageAtAccurateTime(const CMTime& time, NSError* outError = nullptr);
    // Whichever frame near `time` is quickest to decode.
    CGImageRef imageAtInaccurateTime(const CMTime& time, NSError* outError = nullptr);
    // The picture a paused player shows (MoviePlayer::pausedPictureAtTime), sized, turned and
    // edited as imageAtAccurateTime answers it at that time, pixel for pixel, without decoding.
    CGImageRef imageFromStillPicture(const AVPlayerStillPicture& still, NSError* outError = nullptr);

private:
    // The user's edition applied to a picture made for this thumbnailer.
    CGImageRef edited(CGImageRef image, NSError* outError) const;

    std::optional<MovieEdition> m_edition;
    std::unique_ptr<AVAssetImageGenerator> m_generator;
};
