/*
 * Shows a sidebar item as an image in a layer, chosen by the button's state, and passes clicks to
 * the sidebar view. Setup runs from the frame constructor or from awakeFromNib and creates the
 * layer and the frame observer. State changes, from hovering or from setState, end in updateState,
 * which puts the item's matching image in the layer. The tool tip text is the item's title, read
 * anew each time it shows.
 */
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarButton.h"

#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"
#include "OrbelFoundation/Core/Sources/KVO/KeyValuePropertyTable.h"
#include "OrbelGraphics/Drawing/CATransaction+Animation.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

using SidebarButtonProperties = KeyValuePropertyTable<SidebarButton>;

// One table serves both keyed methods, so a key added here can be read and set at once. Being a
// function's static, it is built on first use.
const SidebarButtonProperties& sidebarButtonProperties()
{
    static const SidebarButtonProperties properties = {
        {"sidebarView", [](const SidebarButton& b) { return weakObjectValue(b.sidebarView()); },
         weakObjectSetter<SidebarButton, SidebarView>([](SidebarButton& b, SidebarView* v) { b.setSidebarView(v); })},
        {"imageLayer", [](const SidebarButton& b) { return NSObjectValue::box(b.imageLayer()); },
         SidebarButtonProperties::boxed<std::shared_ptr<CALayer>>(
             [](SidebarButton& b, const std::shared_ptr<CALayer>& layer) { b.setImageLayer(layer); })},
        {"privateState", [](const SidebarButton& b) { return NSObjectValue(b.privateState()); },
         SidebarButtonProperties::number(
             [](SidebarButton& b, const NSNumber& n) { b.setPrivateState(n.integerValue()); })},
        {"state", [](const SidebarButton& b) { return NSObjectValue(b.state()); },
         SidebarButtonProperties::number([](SidebarButton& b, const NSNumber& n) { b.setState(n.integerValue()); })},
    };
    return properties;
}

} // namespace

// Leaves the setup to awakeFromNib; until that runs there is no image layer and updateState does
// nothing.
SidebarButton::SidebarButton(QWidget* parent) : NSView(parent) {}

SidebarButton::SidebarButton(CGRect frame) : NSView(frame)
{
    sidebarButtonSetup();
}

SidebarButton::~SidebarButton()
{
    // The notification centre was given this object's address, so the registration must not
    // outlast it.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void SidebarButton::awakeFromNib()
{
    NSView::awakeFromNib();
    sidebarButtonSetup();
}

void SidebarButton::sidebarButtonSetup()
{
    // The image layer doubles as the mark that setup is done, so a second call adds neither
    // another layer nor another observer.
    if (m_imageLayer)
        return;
    // Asked for first, as the image layer needs a backing layer to go into.
    setWantsLayer(true);
    m_imageLayer = CALayer::layer();
    m_imageLayer->setFrame(bounds());
    if (layer())
        layer()->addSublayer(m_imageLayer);
    setPostsFrameChangedNotifications(true);
    // The last argument limits the observer to this button's own frame changes.
    NSNotificationCenter::defaultCenter()->addObserver(this, &SidebarButton::viewFrameDidChange,
                                                       std::string(NSViewFrameDidChangeNotification), this);
}

SidebarView* SidebarButton::sidebarView() const
{
    return dynamic_cast<SidebarView*>(m_sidebarView.get());
}

void SidebarButton::setSidebarView(SidebarView* view)
{
    m_sidebarView.reset(view);
}

void SidebarButton::setItem(std::shared_ptr<SidebarItem> item)
{
    m_item = std::move(item);
    refreshToolTip();
}

void SidebarButton::setImageLayer(std::shared_ptr<CALayer> layer)
{
    if (layer == m_imageLayer)
        return;
    if (const std::shared_ptr<CALayer> host = this->layer()) {
        // Replacing in place keeps the layer's position among its siblings; a layer that is not in
        // the host yet is added on top.
        if (m_imageLayer && m_imageLayer->superlayer() == host.get())
            host->replaceSublayer(m_imageLayer.get(), layer);
        else if (layer)
            host->addSublayer(layer);
    }
    m_imageLayer = std::move(layer);
    // The new layer has to be given the image of the current state.
    updateState();
}

NSObjectValue SidebarButton::valueForKey(const std::string& key) const
{
    if (const auto value = sidebarButtonProperties().value(*this, key))
        return *value;
    return NSView::valueForKey(key);
}

bool SidebarButton::setValueForKey(const NSObjectValue& value, const std::string& key)
{
    // An empty result means the key is not in the table and goes to the base class; a false inside
    // it means the key is known but the value was refused.
    if (const auto taken = sidebarButtonProperties().setValue(*this, value, key))
        return *taken;
    return NSView::setValueForKey(value, key);
}

void SidebarButton::setState(NSInteger state)
{
    // An unchanged state returns early, so the image animation does not run again for nothing.
    if (state == m_privateState)
        return;
    m_privateState = state;
    updateState();
}

void SidebarButton::updateState()
{
    if (!m_imageLayer)
        return;
    // Stays empty without an item or for a state other than these three, which clears the layer's
    // contents.
    CGImageRef image;
    if (m_item) {
        if (m_privateState == NSControlStateValueMixed)
            image = m_item->imageMixed();
        else if (m_privateState == NSControlStateValueOff)
            image = m_item->imageOff();
        else if (m_privateState == NSControlStateValueOn)
            image = m_item->imageOn();
    }
    const std::shared_ptr<CALayer> target = m_imageLayer;
    CATransactions::animateWithDuration(0.5, [&] { target->setContents(image); });
}

std::string SidebarButton::toolTipText() const
{
    return m_item ? m_item->title() : std::string();
}

void SidebarButton::refreshToolTip()
{
    // The text is asked for when the tool tip shows (event); what is kept here only tells the
    // platform that the button has one.
    setToolTip(toolTipText());
}

bool SidebarButton::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return NSView::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = toolTipText();
    if (text.empty()) {
        // Without a title, a tip still on screen is taken down, and the event counts as handled so
        // the base class shows nothing.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), QString::fromStdString(text), this, rect());
    return true;
}

// The state is left alone here; what a click does is up to the sidebar.
void SidebarButton::mouseUp(const NSEvent&)
{
    if (SidebarView* sidebar = sidebarView())
        sidebar->handleClickOnButton(*this);
}

// Mixed serves as the hover state: a button that is off turns mixed on entry and off again on
// exit, while one that is on keeps its state through both.
void SidebarButton::mouseEntered(const NSEvent&)
{
    if (state() != NSControlStateValueOn)
        setState(NSControlStateValueMixed);
}

void SidebarButton::mouseExited(const NSEvent&)
{
    if (state() == NSControlStateValueMixed)
        setState(NSControlStateValueOff);
}

void SidebarButton::updateTrackingAreas()
{
    // An area keeps the rectangle it was made with, so the old one is taken out before one for the
    // current bounds goes in; otherwise both would report the mouse.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    m_trackingArea =
        std::make_shared<NSTrackingArea>(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, this);
    addTrackingArea(m_trackingArea);
}

void SidebarButton::viewDidMoveToSuperview()
{
    NSView::viewDidMoveToSuperview();
    refreshToolTip();
    updateTrackingAreas();
}

void SidebarButton::viewFrameDidChange(const NSNotification&)
{
    refreshToolTip();
}
