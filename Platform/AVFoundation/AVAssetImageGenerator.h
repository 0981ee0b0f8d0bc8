#pragma once

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class AVAssetImageGeneratorResult { Succeeded = 0, Failed = 1, Cancelled = 2 };

// Still pictures of an asset's video at given times.
//
// Tolerances: with zero before and after, the picture is the frame shown at the time (the last
// frame whose presentation time is at or before it; the first frame before the first picture,
// the last frame at or past its end; an error past what a file cut short still holds, and for the
// time of a picture the file holds that cannot be decoded, never a picture before or after it; a
// bare stream's pictures are those of its asset's index, AVAsset::pictureIndex, each decoded
// alike whatever came before). With wider tolerances the generator may answer any frame
// within them that is cheaper to reach: the frame at hand or the nearest keyframe; with
// infinite ones (the default), the nearest keyframe. The frame at the requested time is always
// acceptable. Times are on the movie's timeline (the asset's): the pictures of the movie's video
// track, which may begin after zero.
//
// Each generator owns its demuxer and decoder and keeps them between requests: a request
// ahead of the previous one in the same group of pictures decodes on without seeking, so grabs
// in increasing time cost little more than decoding the movie once. A generator is used by one
// thread at a time (calls from several threads are serialized); it may be made on one thread
// and used on another.
class AVAssetImageGenerator {
public:
    explicit AVAssetImageGenerator(AVAssetRef asset);
    static std::shared_ptr<AVAssetImageGenerator> assetImageGeneratorWithAsset(AVAssetRef asset);
    ~AVAssetImageGenerator();
    AVAssetImageGenerator(const AVAssetImageGenerator&) = delete;
    AVAssetImageGenerator& operator=(const AVAssetImageGenerator&) = delete;

    const AVAssetRef& asset() const;

    // Turns the picture as the track's preferred transform says (default false: as stored).
    bool appliesPreferredTrackTransform() const;
    void setAppliesPreferredTrackTransform(bool applies);
    // The box the picture is scaled down into, proportions kept; zero (the default) for the
    // full size. A zero side leaves that side free. Pictures are never scaled up. The box
    // applies to the picture as answered (turned, when the transform is applied).
    CGSize maximumSize() const;
    void setMaximumSize(CGSize size);
    CMTime requestedTimeToleranceBefore() const;
    void setRequestedTimeToleranceBefore(const CMTime& tolerance);
    CMTime requestedTimeToleranceAfter() const;
    void setRequestedTimeToleranceAfter(const CMTime& tolerance);

    // The picture at the time, or nullptr with `outError` filled (when given). `actualTime`
    // receives the presentation time of the frame answered.
    CGImageRef copyCGImageAtTime(const CMTime& requestedTime, CMTime* actualTime, NSError* outError);

    // Pictures at many times, made on the global queue: the times are sorted and shared between
    // independent decoders (each over its own stretch of the movie). The handler is called once
    // per requested time, on one of the queue's threads, never twice at once; keep it short (hand
    // heavy work such as image encoding to another queue). The settings in force at this call
    // apply. Destroying the generator cancels what is left and waits for the Cancelled answers.
    using CompletionHandler =
        std::function<void(const CMTime& requestedTime, const CGImageRef& image, const CMTime& actualTime,
                           AVAssetImageGeneratorResult result, const NSError* error)>;
    void generateCGImagesAsynchronouslyForTimes(std::vector<CMTime> requestedTimes, CompletionHandler handler);
    // The requests not yet answered are answered Cancelled, soon.
    void cancelAllCGImageGeneration();
    // How many decoders generateCGImagesAsynchronouslyForTimes runs at most (default: the
    // number of cores).
    void setMaximumConcurrentDecoders(int count);

    // Work done by copyCGImageAtTime so far: for tests and measurements.
    struct Statistics {
        int seeks = 0;
        std::int64_t framesDecoded = 0;
        std::int64_t framesSkipped = 0; // left undecoded: they could not be the picture asked for
    };
    Statistics statistics() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

using AVAssetImageGeneratorRef = std::shared_ptr<AVAssetImageGenerator>;
