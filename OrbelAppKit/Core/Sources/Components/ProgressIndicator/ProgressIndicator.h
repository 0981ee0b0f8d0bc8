#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDTimedBlock.h"
#include "Platform/AppKit/NSProgressIndicator.h"

#include <functional>
#include <memory>

// A progress indicator that, once started, keeps animating for at least `minimalDelay`
// seconds, so that short work does not make it flash. Start and stop both run on later turns
// of the main queue, the stop no sooner than the delay after the start.
class ProgressIndicator : public NSProgressIndicator {
public:
    // Makes the timed block of each start; tests give one that runs on a clock of their own.
    using TimedBlockFactory = std::function<std::shared_ptr<GCDTimedBlock>(double delay)>;

    explicit ProgressIndicator(QWidget* parent = nullptr);
    explicit ProgressIndicator(CGRect frame);

    std::string className() const override { return "ProgressIndicator"; }

    double minimalDelay() const { return m_minimalDelay; }
    // Takes effect at the next start; a stop waiting for its time is cancelled, so the
    // animation goes on until the next stop.
    void setMinimalDelay(double delay);

    void startAnimation(NSObject* sender = nullptr);
    // Does nothing unless started; otherwise stops once the delay of the start has passed.
    void stopAnimation(NSObject* sender = nullptr);

    void setTimedBlockFactory(TimedBlockFactory factory) { m_factory = std::move(factory); }
    // The timed block of the current start; null when idle.
    const std::shared_ptr<GCDTimedBlock>& timedBlock() const { return m_timedBlock; }

    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    double m_minimalDelay = 0;
    std::shared_ptr<GCDTimedBlock> m_timedBlock;
    TimedBlockFactory m_factory;
};
