#pragma once

#include "Platform/QuartzCore/CAMediaTimingFunction.h"
#include "Platform/QuartzCore/CAValue.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAAnimation;
class CALayer;

// Told when an animation starts and stops. An animation holds its delegate strongly until it
// has ended, so a delegate lives at least as long as the animation runs.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation& /*animation*/) {}
    // `finished` is false when the animation was removed or replaced before its end.
    virtual void animationDidStop(CAAnimation& /*animation*/, bool /*finished*/) {}
};

inline constexpr const char* kCAFillModeRemoved = "removed";
inline constexpr const char* kCAFillModeForwards = "forwards";
inline constexpr const char* kCAFillModeBackwards = "backwards";
inline constexpr const char* kCAFillModeBoth = "both";

// The timing every animation shares. A duration of 0 takes the duration of the transaction in
// which the animation is added (0.25 s by default); a begin time of 0 is the moment it is added
// (CACurrentMediaTime, CAAnimationClock.h). Layers copy an animation when it is added: changing
// it afterwards changes nothing on screen.
class CAAnimation {
public:
    virtual ~CAAnimation() = default;
    virtual std::shared_ptr<CAAnimation> copy() const = 0;

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = time; }
    // Repeats of the whole cycle; 0 plays it once.
    double repeatCount() const { return m_repeatCount; }
    void setRepeatCount(double count) { m_repeatCount = count; }
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool autoreverses) { m_autoreverses = autoreverses; }
    const std::string& fillMode() const { return m_fillMode; }
    void setFillMode(std::string mode) { m_fillMode = std::move(mode); }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    // Null is linear.
    const CAMediaTimingFunctionRef& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(CAMediaTimingFunctionRef function) { m_timingFunction = std::move(function); }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Any value stored by key, as the platform's key-value coding allows on animations.
    void setValue(const std::string& key, std::any value) { m_values[key] = std::move(value); }
    std::any valueForKey(const std::string& key) const;

    // The whole length: duration times the repeats, twice when it reverses.
    double activeDuration() const;
    // The eased fraction of the cycle (0...1) at `localTime` seconds after the begin time.
    double progressAt(double localTime) const;

protected:
    CAAnimation() = default;
    CAAnimation(const CAAnimation&) = default;

private:
    double m_duration = 0;
    double m_beginTime = 0;
    double m_repeatCount = 0;
    bool m_autoreverses = false;
    std::string m_fillMode = kCAFillModeRemoved;
    bool m_removedOnCompletion = true;
    CAMediaTimingFunctionRef m_timingFunction;
    std::shared_ptr<CAAnimationDelegate> m_delegate;
    std::map<std::string, std::any> m_values;
};

using CAAnimationRef = std::shared_ptr<CAAnimation>;

// Animates one property of a layer, named by its key path ("position", "position.x",
// "bounds.size.width", "opacity", "transform.rotation.z", "backgroundColor"...).
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }
    // Added to the layer's model value instead of replacing it.
    bool isAdditive() const { return m_additive; }
    void setAdditive(bool additive) { m_additive = additive; }

    // The value this animation shows at the eased fraction, given the value the layer shows
    // without it.
    virtual CAValue valueAt(double progress, const CAValue& underlying) const = 0;

protected:
    CAPropertyAnimation() = default;
    explicit CAPropertyAnimation(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

private:
    std::string m_keyPath;
    bool m_additive = false;
};

// From one value to another. A missing end is the layer's value without the animation; with
// only `byValue`, the animation runs from the layer's value to that plus `byValue`.
class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animation() { return std::make_shared<CABasicAnimation>(); }
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);
    CABasicAnimation() = default;
    explicit CABasicAnimation(std::string keyPath) : CAPropertyAnimation(std::move(keyPath)) {}
    CAAnimationRef copy() const override { return std::make_shared<CABasicAnimation>(*this); }

    const CAValue& fromValue() const { return m_from; }
    void setFromValue(CAValue value) { m_from = std::move(value); }
    const CAValue& toValue() const { return m_to; }
    void setToValue(CAValue value) { m_to = std::move(value); }
    const CAValue& byValue() const { return m_by; }
    void setByValue(CAValue value) { m_by = std::move(value); }

    CAValue valueAt(double progress, const CAValue& underlying) const override;

private:
    CAValue m_from, m_to, m_by;
};

// Through a list of values at key times (fractions of the duration, ascending; evenly spread
// when absent or of the wrong count).
class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(std::string keyPath);
    CAKeyframeAnimation() = default;
    explicit CAKeyframeAnimation(std::string keyPath) : CAPropertyAnimation(std::move(keyPath)) {}
    CAAnimationRef copy() const override { return std::make_shared<CAKeyframeAnimation>(*this); }

    const std::vector<CAValue>& values() const { return m_values; }
    void setValues(std::vector<CAValue> values) { m_values = std::move(values); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<double> times) { m_keyTimes = std::move(times); }

    CAValue valueAt(double progress, const CAValue& underlying) const override;

private:
    std::vector<CAValue> m_values;
    std::vector<double> m_keyTimes;
};

// Several animations on one timeline: each child's times are relative to the group's, and a
// child is cut off at the group's end.
class CAAnimationGroup : public CAAnimation {
public:
    static std::shared_ptr<CAAnimationGroup> animation() { return std::make_shared<CAAnimationGroup>(); }
    CAAnimationRef copy() const override;
    const std::vector<CAAnimationRef>& animations() const { return m_animations; }
    void setAnimations(std::vector<CAAnimationRef> animations) { m_animations = std::move(animations); }

private:
    std::vector<CAAnimationRef> m_animations;
};

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";

// Changes a layer's look from what it showed before to what it shows now: a cross-fade, or the
// new look pushed, moved or revealed from an edge. The layer's old look is its contents at the
// moment the transition is added (an implicit change of "contents" captures the contents it
// replaces).
class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation() { return std::make_shared<CATransition>(); }
    CAAnimationRef copy() const override { return std::make_shared<CATransition>(*this); }
    const std::string& type() const { return m_type; }
    void setType(std::string type) { m_type = std::move(type); }
    // Empty: from the left for the moving types.
    const std::string& subtype() const { return m_subtype; }
    void setSubtype(std::string subtype) { m_subtype = std::move(subtype); }

    // Filled in by the layer when it takes the transition.
    const CGImageRef& previousContents() const { return m_previous; }
    void setPreviousContents(CGImageRef image) { m_previous = std::move(image); }

private:
    std::string m_type = kCATransitionFade;
    std::string m_subtype;
    CGImageRef m_previous;
};
