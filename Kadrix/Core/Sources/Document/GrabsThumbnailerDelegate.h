#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"

#include <vector>

class GrabsThumbnailer;

// Told on the main thread of a run of GrabsThumbnailer::generateThumbnails: the start, the
// progress after each item ((position + 1) / count, in order) and the end, each once.
class GrabsThumbnailerDelegate {
public:
    virtual ~GrabsThumbnailerDelegate() = default;
    virtual void grabsThumbnailerDidStart(GrabsThumbnailer& thumbnailer, const std::vector<GrabItemRef>& items) = 0;
    virtual void grabsThumbnailerDidUpdateProgress(GrabsThumbnailer& thumbnailer, double progress) = 0;
    virtual void grabsThumbnailerDidFinish(GrabsThumbnailer& thumbnailer, const std::vector<GrabItemRef>& items) = 0;
};
