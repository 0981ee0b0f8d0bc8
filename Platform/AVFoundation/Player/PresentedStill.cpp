/*
 * Keeps the picture last put on screen with a span of movie times, which later calls widen only
 * while that same picture is kept, so that a lookup answers with it or with nothing.
 */
#include "Platform/AVFoundation/Player/PresentedStill.h"

namespace PlayerEngine {

void PresentedStill::present(MediaEngine::FramePtr decoded, std::int64_t ticks, const CMTime& time)
{
    std::lock_guard lock(m_mutex);
    m_still = decoded ? std::make_shared<const StillFrame>(StillFrame{std::move(decoded), time}) : nullptr;
    m_ticks = ticks;
    m_from = time;
    m_through = time;
    m_before = kCMTimeInvalid;
}

void PresentedStill::restOn(std::int64_t shownTicks, const CMTime& time)
{
    std::lock_guard lock(m_mutex);
    if (!m_still || m_ticks != shownTicks || !CMTIME_IS_NUMERIC(time))
        return;
    // Widens the span and never narrows it: a picture presented at 2 s that rests on 3 s and then
    // 1 s covers [1 s, 3 s].
    m_from = CMTimeMinimum(m_from, time);
    m_through = CMTimeMaximum(m_through, time);
}

void PresentedStill::showUntil(std::int64_t shownTicks, const CMTime& before)
{
    std::lock_guard lock(m_mutex);
    if (m_still && m_ticks == shownTicks)
        m_before = before;
}

std::shared_ptr<const StillFrame> PresentedStill::frameAt(const CMTime& time) const
{
    std::lock_guard lock(m_mutex);
    if (!m_still || !CMTIME_IS_NUMERIC(time) || CMTimeCompare(time, m_from) < 0)
        return nullptr;
    // With `through` at 3 s and `before` at 4 s, 3.5 s gets the picture and 4 s gets null.
    const bool within =
        CMTimeCompare(time, m_through) <= 0 || (CMTIME_IS_NUMERIC(m_before) && CMTimeCompare(time, m_before) < 0);
    return within ? m_still : nullptr;
}

} // namespace PlayerEngine
