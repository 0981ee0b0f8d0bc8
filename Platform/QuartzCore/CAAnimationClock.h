#pragma once

#include <functional>
#include <memory>

class CALayer;

// Seconds on the clock animations run on (a monotonic clock, or the manual clock of tests).
double CACurrentMediaTime();

// The time animations run on and what moves them. In the program, Qt's animation timer ticks
// on the main thread while any layer animates (about 60 times a second, never blocking), and
// each tick ends the animations that are over and asks the hosts of the animating layers to
// repaint. Tests switch to a manual clock and step it, so no test waits for an animation.
class CAAnimationClock {
public:
    // Time stands at `start` seconds until advance() moves it; the Qt timer no longer ticks.
    static void useManualTime(double start = 0);
    static void useSystemTime();
    static bool isManual();
    // Manual clock: moves time forward, then runs one tick.
    static void advance(double seconds);
    // Runs one tick at the current time.
    static void tick();
    // Whether some layer (or ticker) still has an animation that has not ended.
    static bool hasRunningAnimations();
    // Animations of other things than layers (a view's frame or alpha): `step` is called with the
    // time at every tick, first at the next one, until it answers false.
    static void addTicker(std::function<bool(double now)> step);

private:
    friend class CALayer;
    static void track(const std::weak_ptr<CALayer>& layer);
};
