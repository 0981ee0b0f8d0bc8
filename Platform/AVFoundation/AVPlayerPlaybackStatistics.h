#pragma once

#include <cstdint>

// What a player's decode thread has done, for measurements and tests.
struct AVPlayerPlaybackStatistics {
    std::int64_t picturesPresented = 0; // while playing
    std::int64_t picturesDropped = 0; // while playing: pictures left out to keep up
    std::int64_t seeksCarriedOut = 0;
    std::int64_t seeksAbandoned = 0; // overtaken by a later seek before they were shown
    std::int64_t stepsCarriedOut = 0; // step requests
    std::int64_t stepsTakenTogether = 0; // step requests carried out with the one before them
    std::int64_t seeksAnsweredAlone = 0; // exact seeks whose decoder was drained after the picture
    std::int64_t repositionsCarriedOut = 0; // decodings back to such a picture, run to their end
    std::int64_t audioStarts = 0; // times the sound output was started
    std::int64_t clockCorrections = 0; // times the clock was moved onto the sound device's position
    std::int64_t audioSkips = 0; // times sound far behind the clock was skipped ahead
    bool audioDeviceUnavailable = false; // the output last said there is no device
    bool audioDeviceFailed = false; // the output last said the device failed
};
