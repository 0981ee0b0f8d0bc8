/*
 * Keeps a layer's list of animations and works out how the layer looks at a given time.
 * addAnimation stores a copy with its times filled in and registers the layer with the clock;
 * advanceAnimations then starts and ends the entries as time passes. Removal and natural ending
 * both go through finishAnimation, which tells the delegate and leaves the transaction groups. For
 * drawing, presentationState lays the animated values over a copy of m_state, so the layer's own
 * values stay as they were set.
 */
#include "Platform/QuartzCore/CALayer.h"

#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CALayerInternal.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/QuartzCore/CATransactionGroup.h"

#include <algorithm>

using namespace CALayerInternal;

// Animations ---------------------------------------------------------------------------------

void CALayer::addAnimation(const CAAnimationRef& animation, const std::string& key)
{
    if (!animation)
        return;
    const CAAnimationRef copy = animation->copy();
    if (!(copy->duration() > 0))
        copy->setDuration(CATransaction::animationDuration());
    // A begin time of 0 stands for now; a later one delays the animation.
    if (copy->beginTime() == 0)
        copy->setBeginTime(CACurrentMediaTime());
    // The old look is taken now, before later changes replace it: the contents if set, otherwise
    // the backing picture. A transition that already carries a picture keeps it.
    if (auto* transition = dynamic_cast<CATransition*>(copy.get()); transition && !transition->previousContents())
        transition->setPreviousContents(m_state.contents ? m_state.contents : (m_backing ? m_backing->image : nullptr));
    // Animations without a key get a fresh name each, such as "animation-1", so they do not
    // replace one another. Adding under a key in use first ends the older animation as not
    // finished.
    const std::string name = key.empty() ? "animation-" + std::to_string(++m_animationCounter) : key;
    removeAnimationForKey(name);
    auto running = std::make_shared<RunningAnimation>();
    running->key = name;
    running->animation = copy;
    // Each group entered here is left in finishAnimation, so the two calls stay paired.
    running->groups = CATransactionOpenGroups();
    for (const auto& group : running->groups)
        group->enter();
    m_animations.push_back(running);
    CAAnimationClock::track(weak_from_this());
    didChange();
}

CAAnimationRef CALayer::animationForKey(const std::string& key) const
{
    for (const auto& running : m_animations)
        if (running->key == key)
            return running->animation;
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (const auto& running : m_animations)
        keys.push_back(running->key);
    return keys;
}

void CALayer::finishAnimation(RunningAnimation& running, bool finished)
{
    if (running.stopped)
        return;
    // Set before the delegate is called: a delegate that removes this animation from its callback
    // comes back here and returns at once. It also spares a kept animation a second stop when it
    // is removed long after its end.
    running.stopped = true;
    if (const auto& delegate = running.animation->delegate()) {
        // Started and stopped in pairs, even for an animation removed before its first step.
        if (!running.started) {
            running.started = true;
            delegate->animationDidStart(*running.animation);
        }
        delegate->animationDidStop(*running.animation, finished);
    }
    const auto groups = std::move(running.groups);
    for (const auto& group : groups)
        group->leave();
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    const auto it = std::find_if(m_animations.begin(), m_animations.end(),
                                 [&](const auto& running) { return running->key == key; });
    if (it == m_animations.end())
        return;
    // Holds the entry alive once it is erased. The list is already up to date when the delegate
    // hears of the stop, so the delegate may add an animation under the same key.
    const std::shared_ptr<RunningAnimation> running = *it;
    m_animations.erase(it);
    didChange();
    finishAnimation(*running, false);
}

void CALayer::removeAllAnimations()
{
    if (m_animations.empty())
        return;
    // The entries move to a local list because a delegate may add animations during the loop;
    // those go into m_animations and stay.
    const auto removed = std::move(m_animations);
    m_animations.clear();
    didChange();
    for (const auto& running : removed)
        finishAnimation(*running, false);
}

bool CALayer::advanceAnimations(double now)
{
    if (m_animations.empty())
        return false;
    // A delegate may let go of the last owner of this layer, so the layer holds itself until the
    // end of the step. It must be owned by a shared_ptr for this.
    const std::shared_ptr<CALayer> keep = shared_from_this();
    // Entries are gathered first and delegates called later, since a callback may change
    // m_animations while it is being walked. One entry can be in both lists: with a duration of
    // 0.25, a first step at 0.3 starts and ends it.
    std::vector<std::shared_ptr<RunningAnimation>> starting, ending;
    for (const auto& running : m_animations) {
        if (running->stopped)
            continue;
        const double local = now - running->animation->beginTime();
        if (!running->started && local >= 0)
            starting.push_back(running);
        if (local >= running->animation->activeDuration())
            ending.push_back(running);
    }
    for (const auto& running : ending)
        if (running->animation->isRemovedOnCompletion())
            m_animations.erase(std::find(m_animations.begin(), m_animations.end(), running));
    // Each step of an animation is a change on screen.
    didChange();
    for (const auto& running : starting) {
        running->started = true;
        if (const auto& delegate = running->animation->delegate())
            delegate->animationDidStart(*running->animation);
    }
    // An entry that a start callback has removed is already stopped, and finishAnimation passes
    // over it.
    for (const auto& running : ending)
        finishAnimation(*running, true);
    // Still true for animations waiting for their begin time and for those the delegates have just
    // added.
    return std::any_of(m_animations.begin(), m_animations.end(), [](const auto& r) { return !r->stopped; });
}

namespace {

// Declared ahead because the two functions call each other: a group applies its children, which
// may be groups themselves.
void applyOne(const CAAnimation& animation, double local, State& state, bool removedWhenOver);

void applyAt(const CAAnimation& animation, double progress, State& state)
{
    if (const auto* property = dynamic_cast<const CAPropertyAnimation*>(&animation)) {
        // Read from the state being built, so it includes what earlier animations did to the same
        // key path. Over an underlying 10, an additive value of 5 gives 15, a plain one gives 5.
        const CAValue underlying = getKey(state, property->keyPath());
        CAValue value = property->valueAt(progress, underlying);
        if (property->isAdditive())
            value = CAValueAdd(underlying, value);
        setKey(state, property->keyPath(), value);
    } else if (const auto* transition = dynamic_cast<const CATransition*>(&animation)) {
        State::Transition shown;
        shown.previous = transition->previousContents();
        shown.progress = progress;
        shown.type = transition->type();
        shown.subtype = transition->subtype();
        state.transition = shown;
    } else if (const auto* group = dynamic_cast<const CAAnimationGroup*>(&animation)) {
        // Children run on the group's timeline: the time into the group's current cycle, eased
        // by the group's timing function.
        const double groupTime = progress * group->duration();
        for (const auto& child : group->animations()) {
            if (!child)
                continue;
            CAAnimationRef timed = child;
            // The group's duration goes onto a copy, leaving the child held by the group
            // unchanged.
            if (!(child->duration() > 0)) {
                timed = child->copy();
                timed->setDuration(group->duration());
            }
            // A child's begin time counts from the start of the group's cycle, not from the clock.
            // At progress 0.5 of a 2 second group, a child beginning at 0.25 is 0.75 seconds in.
            const double childLocal = groupTime - timed->beginTime();
            // A child as long as its group shows its end at the end of each cycle.
            if (childLocal >= timed->activeDuration() && childLocal <= timed->activeDuration() + 1e-9)
                applyAt(*timed, timed->progressAt(childLocal), state);
            else
                applyOne(*timed, childLocal, state, false);
        }
    }
}

void applyOne(const CAAnimation& animation, double local, State& state, bool removedWhenOver)
{
    const std::string& fill = animation.fillMode();
    const bool fillsBackwards = fill == kCAFillModeBackwards || fill == kCAFillModeBoth;
    const bool fillsForwards = fill == kCAFillModeForwards || fill == kCAFillModeBoth;
    // Before its begin time an animation leaves the state alone, unless it fills backwards and so
    // shows its first value early.
    if (local < 0) {
        if (fillsBackwards)
            applyAt(animation, animation.progressAt(0), state);
        return;
    }
    const double active = animation.activeDuration();
    if (local >= active) {
        if (removedWhenOver && animation.isRemovedOnCompletion() && !fillsForwards)
            return;
        if (!removedWhenOver && !fillsForwards)
            return;
        // Asks for the progress at the active duration, not at the local time, so the held value
        // stays put however long ago the animation ended.
        applyAt(animation, animation.progressAt(active), state);
        return;
    }
    applyAt(animation, animation.progressAt(local), state);
}

} // namespace

void CALayer::applyAnimations(State& state, double now) const
{
    // Applied in the order they were added, so a later animation works on the result of the
    // earlier ones.
    for (const auto& running : m_animations) {
        const CAAnimation& animation = *running->animation;
        const double local = now - animation.beginTime();
        // An animation that is over but kept (not removed on completion) shows its end only
        // when it fills forwards; one that is removed shows nothing once over.
        if (local >= animation.activeDuration() && animation.isRemovedOnCompletion())
            continue;
        applyOne(animation, local, state, animation.isRemovedOnCompletion());
    }
}

CALayer::State CALayer::presentationState(double now) const
{
    State state = m_state;
    applyAnimations(state, now);
    return state;
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const
{
    std::shared_ptr<CALayer> copy = makeCopy();
    copy->m_state = presentationState(CACurrentMediaTime());
    // The copy shows its contents plainly, without a transition caught halfway.
    copy->m_state.transition.reset();
    return copy;
}
