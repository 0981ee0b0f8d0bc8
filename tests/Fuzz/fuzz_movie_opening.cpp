/*
 * Writes each input to a temporary movie file, since the asset is opened from a URL, then asks for
 * duration, video tracks and a frame at time zero. Refusals are accepted; a numeric duration that
 * converts to NaN seconds aborts.
 */
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "Platform/AVFoundation/AVMediaFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The bytes become a movie file that is opened, measured and grabbed at its start.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // The process id keeps parallel fuzzers apart; within a process each input overwrites the
    // last.
    static const std::string path = "/tmp/kadrix-fuzz-movie-" + std::to_string(::getpid()) + ".mov";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);

    const auto asset = AVURLAsset::URLAssetWithURL(NSURL::fileURLWithPath(path, false));
    const CMTime duration = asset->duration();
    if (CMTIME_IS_NUMERIC(duration) && std::isnan(CMTimeGetSeconds(duration))) {
        std::fprintf(stderr, "a duration of NaN seconds\n");
        std::abort();
    }
    asset->tracksWithMediaType(AVMediaTypeVideo);
    AVAssetImageGenerator generator(asset);
    NSError error;
    generator.copyCGImageAtTime(kCMTimeZero, nullptr, &error);
    return 0;
}
