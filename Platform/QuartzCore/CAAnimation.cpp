/*
 * Turns a local time into an eased fraction of an animation's cycle, and that fraction into a
 * value. progressAt folds repeats and reversals into 0...1 and applies the timing function; the
 * valueAt methods take the result and interpolate between end values or keyframes. Nothing here
 * keeps playback state, so the same inputs give the same value.
 */
#include "Platform/QuartzCore/CAAnimation.h"

#include <algorithm>
#include <cmath>

std::any CAAnimation::valueForKey(const std::string& key) const
{
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::any() : found->second;
}

double CAAnimation::activeDuration() const
{
    // Counts of 0 and 1 both play once. A duration of 2 with 3 repeats, reversing, lasts 2 * 3 * 2
    // = 12 seconds.
    const double cycles = m_repeatCount > 0 ? m_repeatCount : 1;
    return std::max(0.0, m_duration) * cycles * (m_autoreverses ? 2 : 1);
}

double CAAnimation::progressAt(double localTime) const
{
    // Without a positive duration there is no cycle to divide by, so the animation counts as
    // finished.
    if (!(m_duration > 0))
        return 1;
    const double active = activeDuration();
    const double t = std::clamp(localTime, 0.0, active);
    const double span = m_autoreverses ? 2 * m_duration : m_duration;
    double inCycle = std::fmod(t, span);
    // The very end of the last cycle is its end, not the start of another.
    if (t >= active && inCycle == 0)
        inCycle = span;
    // When reversing, the fraction runs to 2 and is folded back: with a duration of 1, time 1.5
    // gives 1.5, then 0.5.
    double fraction = inCycle / m_duration;
    if (m_autoreverses && fraction > 1)
        fraction = 2 - fraction;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return m_timingFunction ? m_timingFunction->valueAt(fraction) : fraction;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string keyPath)
{
    return std::make_shared<CABasicAnimation>(std::move(keyPath));
}

CAValue CABasicAnimation::valueAt(double progress, const CAValue& underlying) const
{
    const bool hasFrom = !std::holds_alternative<std::monostate>(m_from);
    const bool hasTo = !std::holds_alternative<std::monostate>(m_to);
    const bool hasBy = !std::holds_alternative<std::monostate>(m_by);
    // `to` wins over `by`. With from 10, by 5 and no `to`, the animation runs from 10 to 15.
    CAValue from = hasFrom ? m_from : underlying;
    CAValue to = underlying;
    if (hasTo)
        to = m_to;
    else if (hasBy)
        to = CAValueAdd(from, m_by);
    return CAValueInterpolate(from, to, progress);
}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(std::string keyPath)
{
    return std::make_shared<CAKeyframeAnimation>(std::move(keyPath));
}

CAValue CAKeyframeAnimation::valueAt(double progress, const CAValue& underlying) const
{
    if (m_values.empty())
        return underlying;
    if (m_values.size() == 1)
        return m_values.front();
    const std::size_t n = m_values.size();
    std::vector<double> times = m_keyTimes;
    // Three values without times get 0, 0.5 and 1, so progress 0.75 is halfway from the second to
    // the third. The early return for one value keeps n - 1 above zero.
    if (times.size() != n) {
        times.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            times[i] = double(i) / double(n - 1);
    }
    if (progress <= times.front())
        return m_values.front();
    for (std::size_t i = 1; i < n; ++i) {
        if (progress <= times[i]) {
            const double span = times[i] - times[i - 1];
            const double local = span > 0 ? (progress - times[i - 1]) / span : 1;
            return CAValueInterpolate(m_values[i - 1], m_values[i], local);
        }
    }
    return m_values.back();
}

CAAnimationRef CAAnimationGroup::copy() const
{
    // The copy constructor shares the children, so each is copied too; otherwise a later change to
    // an original child would reach this group.
    auto group = std::make_shared<CAAnimationGroup>(*this);
    for (auto& child : group->m_animations)
        if (child)
            child = child->copy();
    return group;
}
