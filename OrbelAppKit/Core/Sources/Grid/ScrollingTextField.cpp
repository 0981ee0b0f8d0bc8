/*
 * Shows one line of text in two text layers and, when the text is wider than the field, runs both
 * copies to the left at a steady speed, over and over. The settings that change the text's size or
 * place lead to updateLayerFrames, which measures the text, ends any run and places the copies. If
 * the text is too wide it schedules a pause that leads to scrollTextField; the end of that run
 * schedules another pause that leads back to updateLayerFrames. The layers are made on first use,
 * so code that touches a layer member directly needs rootLayer() to have run or tests the member
 * first.
 */
#include "OrbelAppKit/Core/Sources/Grid/ScrollingTextField.h"

#include "OrbelAppKit/Core/Sources/Extensions/NSParagraphStyle+Alignment.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTextAttributes.h"
#include "OrbelGraphics/Colour/CGColor+Colour.h"
#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSNumber.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "Platform/QuartzCore/CAGradientLayer.h"
#include "Platform/QuartzCore/CAMediaTimingFunction.h"
#include "Platform/QuartzCore/CATextLayer.h"

#include <QLineEdit>
#include <QPointer>

namespace {

constexpr const char* animationKey = "frameAnimation";
constexpr const char* targetLayerKey = "targetLayer";

// Places of the mask's four colours (clear, white, white, clear) as fractions of the width. Equal
// neighbours leave no fade: still text has none, resting text fades on the right only, moving text
// on both sides. In a field 200 wide the right fade runs from 190 to 200.
const std::vector<double> stillLocations = {0, 0, 1, 1};
const std::vector<double> restingLocations = {0, 0, 0.95, 1};
const std::vector<double> movingLocations = {0, 0.05, 0.95, 1};

using ScrollingFieldProperties = KeyValuePropertyTable<ScrollingTextField>;

const ScrollingFieldProperties& scrollingFieldProperties()
{
    static const ScrollingFieldProperties properties = {
        {"scrollingRate", [](const ScrollingTextField& f) { return f.scrollingRate(); },
         ScrollingFieldProperties::number(
             [](ScrollingTextField& f, const NSNumber& n) { f.setScrollingRate(n.doubleValue()); })},
        {"scrollingOffset", [](const ScrollingTextField& f) { return f.scrollingOffset(); },
         ScrollingFieldProperties::number(
             [](ScrollingTextField& f, const NSNumber& n) { f.setScrollingOffset(n.doubleValue()); })},
    };
    return properties;
}

} // namespace

// The end of the second copy's run reaches the field only while the field exists.
class ScrollingTextField::AnimationDelegate : public CAAnimationDelegate {
public:
    explicit AnimationDelegate(ScrollingTextField* field) : m_field(field) {}
    void animationDidStop(CAAnimation& animation, bool finished) override
    {
        if (m_field)
            m_field->animationDidStop(animation, finished);
    }

private:
    QPointer<ScrollingTextField> m_field;
};

ScrollingTextField::ScrollingTextField(QWidget* parent) : NSTextField(parent)
{
    // Set before anything can make a layer: makeTextLayer and updateLayerFrames use the font
    // without testing it for null.
    m_font = NSSystemFontOfSize(13);
    setUp();
}

ScrollingTextField::ScrollingTextField(CGRect frame) : NSTextField(frame)
{
    m_font = NSSystemFontOfSize(13);
    setUp();
    updateLayerFrames();
}

ScrollingTextField::~ScrollingTextField()
{
    cancelPause();
    // Running animations may end after the field: their delegate finds it gone.
    if (m_firstLayer)
        m_firstLayer->removeAllAnimations();
    if (m_secondLayer)
        m_secondLayer->removeAllAnimations();
}

void ScrollingTextField::setUp()
{
    // While this is set, objectValueDidChange returns before it makes layers or lays them out.
    m_settingUp = true;
    setEditable(false);
    setBezeled(false);
    setBordered(false);
    setDrawsBackground(false);
    // The layers show the text: the line edit of the field stays out of sight.
    if (QLineEdit* edit = qLineEdit())
        edit->hide();
    m_animationDelegate = std::make_shared<AnimationDelegate>(this);
    m_settingUp = false;
}

void ScrollingTextField::awakeFromNib()
{
    NSTextField::awakeFromNib();
    // The constructor that takes a parent does no layout, so a field from an interface file gets
    // it here.
    updateLayerFrames();
}

// --- Settings

void ScrollingTextField::setScrollingRate(double rate)
{
    // Points per second. Zero or less keeps even a long text still. A change during a run ends it
    // and starts again from a pause.
    m_scrollingRate = rate;
    updateLayerFrames();
}

void ScrollingTextField::setScrollingOffset(CGFloat offset)
{
    // The gap between the end of the first copy and the start of the second; it also lengthens the
    // run by the same amount.
    m_scrollingOffset = offset;
    updateLayerFrames();
}

NSObjectValue ScrollingTextField::valueForKey(const std::string& key) const
{
    if (const auto value = scrollingFieldProperties().value(*this, key))
        return *value;
    return NSTextField::valueForKey(key);
}

bool ScrollingTextField::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // The base class is asked only when the table does not know the key; a known key's answer is
    // returned even if it is false.
    if (const auto taken = scrollingFieldProperties().setValue(*this, value, key))
        return *taken;
    return NSTextField::setValueForKey(value, key);
}

void ScrollingTextField::setFont(NSFontRef font)
{
    // A null font falls back to the system font, so m_font is never null after construction.
    m_font = font ? std::move(font) : NSSystemFontOfSize(13);
    for (const auto& layer : {firstLayer(), secondLayer()}) {
        layer->setFont(m_font->name());
        layer->setFontSize(CTFontGetSize(m_font));
    }
    updateLayerFrames();
}

void ScrollingTextField::setTextColor(NSColorRef color)
{
    // The base class stores the colour first, because the layers take what textColor() then
    // returns. The width stays the same, so no layout is needed and a run goes on undisturbed.
    NSTextField::setTextColor(color);
    const CGColorRef cgColor = textColor() ? textColor()->CGColor() : nullptr;
    for (const auto& layer : {firstLayer(), secondLayer()})
        layer->setForegroundColor(cgColor);
}

void ScrollingTextField::setAlignment(NSTextAlignment alignment)
{
    NSTextField::setAlignment(alignment);
    const std::string mode = layerAlignmentMode();
    for (const auto& layer : {firstLayer(), secondLayer()})
        layer->setAlignmentMode(mode);
    updateLayerFrames();
}

void ScrollingTextField::objectValueDidChange()
{
    NSTextField::objectValueDidChange();
    if (m_settingUp)
        return;
    const std::string text = stringValue();
    for (const auto& layer : {firstLayer(), secondLayer()}) {
        layer->setString(text);
        // An empty text is centred, whatever the field's alignment.
        layer->setAlignmentMode(layerAlignmentMode());
    }
    updateLayerFrames();
}

void ScrollingTextField::setFrame(CGRect frame)
{
    // Once the layers exist, even a frame that only moves the field restarts the scrolling from
    // its pause.
    NSTextField::setFrame(frame);
    // A field that has not made its layers yet lays out when it does.
    if (m_rootLayer)
        updateLayerFrames();
}

void ScrollingTextField::viewDidMoveToWindow()
{
    NSTextField::viewDidMoveToWindow();
    NSWindow* fieldWindow = window();
    if (!fieldWindow || !(fieldWindow->backingScaleFactor() > 0))
        return;
    // Only the two text layers are sublayers here. Without the window's scale their text would be
    // drawn too coarsely on a dense screen.
    for (const auto& layer : rootLayer()->sublayers())
        layer->setContentsScale(fieldWindow->backingScaleFactor());
}

// Paints nothing: a still copy of the text painted here would stay visible behind the moving ones.
void ScrollingTextField::drawRect(CGRect) {}

// --- Layers

std::shared_ptr<CALayer> ScrollingTextField::rootLayer()
{
    if (!m_rootLayer) {
        setWantsLayer(true);
        m_rootLayer = CALayer::layer();
        m_rootLayer->setFrame(bounds());
        setLayer(m_rootLayer);
        m_rootLayer->addSublayer(firstLayer());
        m_rootLayer->addSublayer(secondLayer());
        // The mask belongs to the root, not to the text layers, so the fades stay at the field's
        // edges while the text moves beneath them.
        m_rootLayer->setMask(maskLayer());
    }
    return m_rootLayer;
}

std::string ScrollingTextField::layerAlignmentMode() const
{
    return stringValue().empty() ? std::string(kCAAlignmentCenter) : caalignment(alignment());
}

std::shared_ptr<CATextLayer> ScrollingTextField::makeTextLayer()
{
    auto layer = CATextLayer::layer();
    // The layer starts from the field's current settings, so those made before it existed are not
    // lost.
    CATransactions::disableAnimation([&] {
        layer->setString(stringValue());
        layer->setFont(m_font->name());
        layer->setFontSize(CTFontGetSize(m_font));
        layer->setFrame(bounds());
        layer->setAlignmentMode(layerAlignmentMode());
        layer->setForegroundColor(textColor() ? textColor()->CGColor() : nullptr);
    });
    return layer;
}

std::shared_ptr<CATextLayer> ScrollingTextField::firstLayer()
{
    if (!m_firstLayer)
        m_firstLayer = makeTextLayer();
    return m_firstLayer;
}

std::shared_ptr<CATextLayer> ScrollingTextField::secondLayer()
{
    if (!m_secondLayer) {
        m_secondLayer = makeTextLayer();
        m_secondLayer->setHidden(true);
    }
    return m_secondLayer;
}

std::shared_ptr<CAGradientLayer> ScrollingTextField::maskLayer()
{
    if (!m_maskLayer) {
        m_maskLayer = std::make_shared<CAGradientLayer>();
        m_maskLayer->setFrame(bounds());
        m_maskLayer->setColors({CGColors::clear(), CGColors::white(), CGColors::white(), CGColors::clear()});
        m_maskLayer->setLocations(movingLocations);
        m_maskLayer->setStartPoint(CGPointMake(0, 1));
        m_maskLayer->setEndPoint(CGPointMake(1, 1));
    }
    return m_maskLayer;
}

// --- Layout and runs

void ScrollingTextField::updateLayerFrames()
{
    // Called for its effect: after it all four layers exist, and the members can be used directly
    // below.
    rootLayer();
    const NSAttributedString text(
        stringValue(), NSTextAttributes(m_font->name(), CTFontGetSize(m_font), nullptr, std::nullopt).dictionary());
    m_stringWidth = text.size().width;
    // A layout ends whatever was going on: the pending pause, and a run (its animations end
    // unfinished, which the end of a run ignores).
    cancelPause();
    m_firstLayer->removeAllAnimations();
    m_secondLayer->removeAllAnimations();
    m_scrolling = false;
    const CGRect area = bounds();
    CATransactions::disableAnimation([&] {
        m_rootLayer->setFrame(area);
        m_maskLayer->setFrame(area);
        // A text exactly as wide as the field stays still.
        if (area.size.width < m_stringWidth && m_scrollingRate > 0) {
            m_maskLayer->setLocations(restingLocations);
            m_secondLayer->setHidden(false);
            const CGRect first = CGRectMake(area.origin.x, area.origin.y, m_stringWidth, area.size.height);
            m_firstLayer->setFrame(first);
            // With a text 300 wide and an offset of 20, the second copy starts at 320.
            m_secondLayer->setFrame(
                CGRectMake(m_stringWidth + m_scrollingOffset, first.origin.y, first.size.width, first.size.height));
        } else {
            m_maskLayer->setLocations(stillLocations);
            m_firstLayer->setFrame(area);
            m_secondLayer->setHidden(true);
        }
    });
    if (area.size.width < m_stringWidth && m_scrollingRate > 0)
        schedulePause(&ScrollingTextField::scrollTextField);
}

void ScrollingTextField::scrollTextField()
{
    // The text may have become short, or the speed zero, since the pause began.
    if (!(bounds().size.width < m_stringWidth) || !(m_scrollingRate > 0)) {
        // This cannot recurse: updateLayerFrames reaches this method only through a pause.
        updateLayerFrames();
        return;
    }
    m_scrolling = true;
    CATransactions::disableAnimation([&] { m_maskLayer->setLocations(movingLocations); });
    // One full period: 300 + 20 = 320 points, which at a rate of 40 takes 8 seconds. The second
    // copy then stands where the first began, so the return to the start cannot be seen.
    const CGFloat distance = m_stringWidth + m_scrollingOffset;
    const double duration = distance / m_scrollingRate;
    for (const auto& layer : {m_firstLayer, m_secondLayer}) {
        auto animation = CABasicAnimation::animationWithKeyPath("position");
        const CGPoint from = layer->position();
        animation->setFromValue(from);
        // Only the animation moves the copy. The layer's own position is unchanged, ready for the
        // next run.
        animation->setToValue(CGPointMake(from.x - distance, from.y));
        animation->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
        animation->setDuration(duration);
        // Both copies run equally long, so one report is enough to end the run.
        if (layer == m_secondLayer) {
            animation->setDelegate(m_animationDelegate);
            // Stored as a weak pointer to CALayer, so the animation does not keep its layer alive.
            // animationDidStop must ask for exactly this type, or the cast yields null.
            animation->setValue(targetLayerKey, std::weak_ptr<CALayer>(layer));
        }
        layer->addAnimation(animation, animationKey);
    }
}

void ScrollingTextField::animationDidStop(CAAnimation& animation, bool finished)
{
    const std::any target = animation.valueForKey(targetLayerKey);
    const auto* layer = std::any_cast<std::weak_ptr<CALayer>>(&target);
    // Acting on an unfinished end would replace the pause of the layout that removed the
    // animation.
    if (!layer || layer->lock() != m_secondLayer || !finished)
        return;
    m_scrolling = false;
    CATransactions::disableAnimation([&] { m_maskLayer->setLocations(restingLocations); });
    // updateLayerFrames schedules a pause of its own before scrolling, so two pauses separate one
    // run from the next, while the first run waits for one.
    schedulePause(&ScrollingTextField::updateLayerFrames);
}

void ScrollingTextField::schedulePause(void (ScrollingTextField::*step)())
{
    cancelPause();
    // Each pause has its own flag, shared by the field and the ticker, so a cancelled ticker stays
    // cancelled when a new pause begins.
    auto pending = std::make_shared<bool>(true);
    m_pendingPause = pending;
    QPointer<ScrollingTextField> field(this);
    const double deadline = CACurrentMediaTime() + pauseDuration;
    CAAnimationClock::addTicker([field, pending, step, deadline](double now) {
        if (!*pending || !field)
            return false;
        if (now < deadline)
            return true;
        *pending = false;
        (field.data()->*step)();
        // Ends this ticker even when the step has scheduled a new pause, which runs on a ticker of
        // its own.
        return false;
    });
}

void ScrollingTextField::cancelPause()
{
    // Clearing the flag is what stops the step: the ticker holds its own reference, so dropping
    // the field's pointer alone would let it fire. The ticker ends itself at its next tick.
    if (m_pendingPause)
        *m_pendingPause = false;
    m_pendingPause.reset();
}
