/*
 * Supplies the time animations run on and moves everything registered with it once per frame.
 * track and addTicker put entries in one shared state and start a Qt animation as driver; its
 * frames call tick, which drops finished entries, and the driver stops when none are left. In
 * manual mode the driver stays off and time moves only through advance.
 */
#include "Platform/QuartzCore/CAAnimationClock.h"

#include "Platform/QuartzCore/CALayer.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <vector>

namespace {

struct ClockState {
    bool manual = false;
    double manualTime = 0;
    std::vector<std::weak_ptr<CALayer>> layers;
    // Each step gets the tick's time and returns true to be called again on the next one.
    std::vector<std::function<bool(double)>> tickers;
    bool ticking = false;
};

// Main thread only, like the layers it moves.
ClockState& clockState()
{
    static ClockState state;
    return state;
}

// Runs for as long as layers animate; Qt's animation timer calls it once per frame.
class TickDriver : public QAbstractAnimation {
public:
    // To Qt, -1 means an undefined length: the driver runs until it is stopped.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override
    {
        CAAnimationClock::tick();
        if (!CAAnimationClock::hasRunningAnimations())
            stop();
    }
};

QPointer<TickDriver>& driver()
{
    // Becomes null by itself when the application deletes the driver, so a later application gets
    // a new one.
    static QPointer<TickDriver> instance;
    return instance;
}

void startDriver()
{
    if (clockState().manual)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // Entries registered before the application exists, or from another thread, stay listed but
    // start no driver.
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (!driver())
        driver() = new TickDriver; // owned by the application, destroyed with it
    if (driver()->parent() != app)
        driver()->setParent(app);
    if (driver()->state() != QAbstractAnimation::Running)
        driver()->start();
}

} // namespace

double CACurrentMediaTime()
{
    if (clockState().manual)
        return clockState().manualTime;
    using namespace std::chrono;
    // A steady clock, so setting the system's date doesn't make animations jump.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void CAAnimationClock::useManualTime(double start)
{
    clockState().manual = true;
    clockState().manualTime = start;
    if (driver())
        driver()->stop();
}

void CAAnimationClock::useSystemTime()
{
    clockState().manual = false;
    // Entries added during manual mode started no driver, so it is started here for them.
    if (hasRunningAnimations())
        startDriver();
}

bool CAAnimationClock::isManual()
{
    return clockState().manual;
}

void CAAnimationClock::advance(double seconds)
{
    // On system time, or with no positive step, this only runs a tick at the current time.
    if (clockState().manual && seconds > 0)
        clockState().manualTime += seconds;
    tick();
}

void CAAnimationClock::tick()
{
    ClockState& state = clockState();
    // A delegate or step that calls back into tick returns here, so the lists being walked are not
    // swapped twice.
    if (state.ticking)
        return;
    state.ticking = true;
    const double now = CACurrentMediaTime();
    // Delegates may add animations while the tick runs: take the list as it stands.
    std::vector<std::weak_ptr<CALayer>> layers;
    layers.swap(state.layers);
    std::vector<std::weak_ptr<CALayer>> stillRunning;
    for (const auto& weak : layers) {
        const std::shared_ptr<CALayer> layer = weak.lock();
        if (layer && layer->advanceAnimations(now))
            stillRunning.push_back(weak);
    }
    // What is in state.layers now was tracked during the loop above. A layer that both kept
    // running and was tracked again must end up listed once, or it would be advanced twice per
    // tick.
    for (auto& weak : state.layers) {
        bool known = false;
        for (const auto& other : stillRunning)
            known = known || (!other.owner_before(weak) && !weak.owner_before(other));
        if (!known)
            stillRunning.push_back(weak);
    }
    state.layers = std::move(stillRunning);
    std::vector<std::function<bool(double)>> tickers;
    // Emptied first so that a step may add tickers safely; those first run on the next tick.
    tickers.swap(state.tickers);
    for (auto& step : tickers)
        if (step(now))
            state.tickers.push_back(std::move(step));
    state.ticking = false;
}

bool CAAnimationClock::hasRunningAnimations()
{
    if (!clockState().tickers.empty())
        return true;
    // Layers are held weakly, so a destroyed one neither counts as running nor keeps the driver
    // going.
    for (const auto& weak : clockState().layers)
        if (!weak.expired())
            return true;
    return false;
}

void CAAnimationClock::track(const std::weak_ptr<CALayer>& layer)
{
    if (layer.expired())
        return;
    ClockState& state = clockState();
    // Neither ordered before the other means the same owner, which compares weak pointers without
    // locking them.
    for (const auto& known : state.layers)
        if (!known.owner_before(layer) && !layer.owner_before(known))
            return;
    state.layers.push_back(layer);
    startDriver();
}

void CAAnimationClock::addTicker(std::function<bool(double now)> step)
{
    if (!step)
        return;
    clockState().tickers.push_back(std::move(step));
    startDriver();
}
