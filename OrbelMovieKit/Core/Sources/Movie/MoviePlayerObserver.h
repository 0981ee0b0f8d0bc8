#pragma once

#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSObject.h"

class MoviePlayer;

// What follows a movie player: each member is called for the option it belongs to, with the
// value read from the player when the change is reported; a member left alone does nothing.
// Observers are held weakly: one that is destroyed is never called again.
class MoviePlayerObserver : public NSObject {
public:
    virtual void moviePlayerTimeDidChange(MoviePlayer&, const CMTime&) {}
    virtual void moviePlayerRateDidChange(MoviePlayer&, float) {}
    virtual void moviePlayerUserRateDidChange(MoviePlayer&, float) {}
    virtual void moviePlayerUserVolumeDidChange(MoviePlayer&, float) {}
    virtual void moviePlayerClipRangeDidChange(MoviePlayer&, const CMTimeRange&) {}
};
