#pragma once

#include "Platform/QuartzCore/CAMediaTimingFunction.h"

#include <functional>
#include <memory>

// A group of animated changes: the changes made through views' animators, and the layer changes
// made, while a group is open animate over its duration with its timing function; its
// completion handler runs on the main queue once all of them have ended. Groups nest; outside
// any group, the current context is a default one (0.25 s). Main thread only.
class NSAnimationContext {
public:
    static NSAnimationContext& currentContext();

    // Seconds; 0 applies the changes at once (the completion handler still runs).
    double duration() const { return m_duration; }
    void setDuration(double seconds);
    const CAMediaTimingFunctionRef& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(CAMediaTimingFunctionRef function);
    bool allowsImplicitAnimation() const { return m_allowsImplicitAnimation; }
    void setAllowsImplicitAnimation(bool allows) { m_allowsImplicitAnimation = allows; }
    void setCompletionHandler(std::function<void()> handler);

    static void beginGrouping();
    static void endGrouping();
    // Opens a group, runs the changes with it, closes it; the completion handler (if any) runs
    // on a later turn of the main queue when the group's animations have ended, even when they
    // last no time at all.
    static void runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                  std::function<void()> completionHandler = nullptr);

    // For animators: animates something over the current group's duration and timing,
    // calling `step` with the eased progress (0 to 1, 1 last) on the main thread; the group's
    // completion waits for it. Without duration `step` gets 1 at once.
    static void animate(std::function<void(double progress)> step);

    struct Group;

private:
    NSAnimationContext() = default;

    double m_duration = 0.25;
    CAMediaTimingFunctionRef m_timingFunction;
    bool m_allowsImplicitAnimation = false;
    std::shared_ptr<Group> m_group;
};
