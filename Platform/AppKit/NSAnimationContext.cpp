/*
 * Groups animated changes and reports once when all of them have ended. beginGrouping pushes a
 * context and opens a CATransaction with it; endGrouping pops and commits both, so the two calls
 * must pair. In between, animate reads the innermost context. Each group counts what it still
 * waits for and is shared with the pending closures, so it outlives its context.
 */
#include "Platform/AppKit/NSAnimationContext.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CATransaction.h"

#include <algorithm>
#include <vector>

// What a group waits for: its own closing, its layer transaction's completion and every
// animator's animation.
struct NSAnimationContext::Group {
    std::function<void()> completion;
    int pending = 1; // the group itself, until it is closed

    void leave()
    {
        // A group with two running animations counts 4: itself, its transaction and the two
        // animations. Whichever leaves fourth queues the handler.
        if (--pending > 0)
            return;
        // Never inside the call that ended the group: the platform reports completion later.
        if (std::function<void()> handler = std::move(completion))
            dispatch_async(dispatch_get_main_queue(), handler);
    }
};

namespace {

// The open groups, innermost last; the first entry is the default context outside any group.
std::vector<NSAnimationContext*>& stack()
{
    static std::vector<NSAnimationContext*> contexts;
    return contexts;
}

} // namespace

NSAnimationContext& NSAnimationContext::currentContext()
{
    static NSAnimationContext outside;
    // With no group open the one static context serves, so a duration set there persists and is
    // inherited by groups opened later.
    return stack().empty() ? outside : *stack().back();
}

void NSAnimationContext::setDuration(double seconds)
{
    // Negative values become 0, and so does NaN, because max keeps its first argument when the
    // comparison fails.
    m_duration = std::max(0.0, seconds);
    if (m_group)
        CATransaction::setAnimationDuration(m_duration);
}

void NSAnimationContext::setTimingFunction(CAMediaTimingFunctionRef function)
{
    m_timingFunction = std::move(function);
    if (m_group && m_timingFunction)
        CATransaction::setAnimationTimingFunction(m_timingFunction);
}

void NSAnimationContext::setCompletionHandler(std::function<void()> handler)
{
    // Outside a group there is nothing to wait for, and the handler is dropped.
    if (m_group)
        m_group->completion = std::move(handler);
}

void NSAnimationContext::beginGrouping()
{
    auto* context = new NSAnimationContext;
    // Must be taken before the push below, after which currentContext would be the new context
    // itself.
    const NSAnimationContext& outer = currentContext();
    context->m_duration = outer.m_duration;
    context->m_timingFunction = outer.m_timingFunction;
    context->m_group = std::make_shared<Group>();
    stack().push_back(context);
    CATransaction::begin();
    CATransaction::setAnimationDuration(context->m_duration);
    if (context->m_timingFunction)
        CATransaction::setAnimationTimingFunction(context->m_timingFunction);
    std::shared_ptr<Group> group = context->m_group;
    // The transaction gets its own count, given back by the completion block.
    ++group->pending;
    CATransaction::setCompletionBlock([group] { group->leave(); });
}

void NSAnimationContext::endGrouping()
{
    if (stack().empty())
        return;
    // Takes ownership of the context allocated in beginGrouping; references to it end with this
    // call.
    std::unique_ptr<NSAnimationContext> context(stack().back());
    stack().pop_back();
    const std::shared_ptr<Group> group = context->m_group;
    // The group still holds its own count during the commit, so a completion block run from inside
    // it cannot finish the group early.
    CATransaction::commit();
    group->leave();
}

void NSAnimationContext::runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                           std::function<void()> completionHandler)
{
    beginGrouping();
    NSAnimationContext& context = currentContext();
    // Set before the changes run, so they may still replace it through setCompletionHandler.
    context.m_group->completion = std::move(completionHandler);
    if (changes)
        changes(context);
    endGrouping();
}

void NSAnimationContext::animate(std::function<void(double progress)> step)
{
    if (!step)
        return;
    NSAnimationContext& context = currentContext();
    // Duration and timing are read now; changing them later in the group affects only later calls.
    const double duration = context.m_duration;
    if (!(duration > 0)) {
        step(1);
        return;
    }
    // Outside any group the change animates over the default duration, waited for by no one.
    const std::shared_ptr<Group> group = context.m_group;
    if (group)
        ++group->pending;
    const CAMediaTimingFunctionRef timing = context.m_timingFunction
        ? context.m_timingFunction
        : CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault);
    const double start = CACurrentMediaTime();
    // With a duration of 0.5 s, a tick 0.125 s after the start gives 0.25, which the timing
    // function eases. A tick at 0.6 s is clamped to 1 and passes exactly 1, bypassing the curve.
    // The group is left only after that last step, so its completion follows the final state.
    CAAnimationClock::addTicker([step = std::move(step), group, timing, start, duration](double now) {
        const double fraction = std::clamp((now - start) / duration, 0.0, 1.0);
        step(fraction >= 1 ? 1.0 : timing->valueAt(fraction));
        if (fraction < 1)
            return true;
        if (group)
            group->leave();
        return false;
    });
}
