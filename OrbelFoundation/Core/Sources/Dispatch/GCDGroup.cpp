/*
 * Forwards to one shared dispatch group. async counts its closure until it has run, enter and
 * leave move the same count by hand, and notify and wait react when it is back at zero. Each enter
 * needs its own leave, or a wait without limit never returns.
 */
#include "OrbelFoundation/Core/Sources/Dispatch/GCDGroup.h"

#include "OrbelFoundation/Core/Sources/Dispatch/GCDDispatchTimeFromNowForSeconds.h"
#include "Platform/Foundation/NSDate.h"

GCDGroup::GCDGroup() : m_group(dispatch_group_create()) {}

GCDGroup GCDGroup::async(const GCDQueue& queue, std::function<void()> closure) const
{
    // An empty closure is not submitted and so leaves the count alone.
    if (closure)
        dispatch_group_async(m_group, queue.dispatchQueue(), std::move(closure));
    return *this;
}

void GCDGroup::enter() const
{
    dispatch_group_enter(m_group);
}

void GCDGroup::leave() const
{
    dispatch_group_leave(m_group);
}

void GCDGroup::notify(const GCDQueue& queue, std::function<void()> closure) const
{
    if (closure)
        dispatch_group_notify(m_group, queue.dispatchQueue(), std::move(closure));
}

void GCDGroup::wait() const
{
    dispatch_group_wait(m_group, DISPATCH_TIME_FOREVER);
}

long GCDGroup::wait(double seconds) const
{
    return dispatch_group_wait(m_group, GCDDispatchTimeFromNowForSeconds(seconds));
}

long GCDGroup::wait(const NSDate& date) const
{
    // A past date gives negative seconds, so the call only polls.
    return wait(date.timeIntervalSinceNow());
}
