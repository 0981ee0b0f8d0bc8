#pragma once

#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarItem.h"
#include "Platform/AppKit/NSControlStateValue.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/QuartzCore/CALayer.h"

#include <memory>
#include <optional>

class SidebarView;
class NSNotification;

// The square image button of one sidebar entry. Its image follows its state: on (selected),
// mixed (pointer over an unselected button), off; every change cross-fades. A mouse release
// on it is a click, which goes to its sidebar. The item's title, as it is when the tool tip
// shows, is its tool tip.
class SidebarButton : public NSView {
public:
    // From an interface file: set up in awakeFromNib.
    explicit SidebarButton(QWidget* parent = nullptr);
    explicit SidebarButton(CGRect frame);
    ~SidebarButton() override;

    std::string className() const override { return "SidebarButton"; }

    void awakeFromNib() override;

    SidebarView* sidebarView() const;
    void setSidebarView(SidebarView* view);
    const std::shared_ptr<SidebarItem>& item() const { return m_item; }
    void setItem(std::shared_ptr<SidebarItem> item);
    std::optional<NSInteger> index() const { return m_index; }
    void setIndex(std::optional<NSInteger> index) { m_index = index; }
    const std::shared_ptr<CALayer>& imageLayer() const { return m_imageLayer; }
    // The layer takes the former one's place among the button's layers and shows the image of
    // the current state.
    void setImageLayer(std::shared_ptr<CALayer> layer);
    // The stored state behind `state`; setting it shows nothing by itself (updateState does).
    NSInteger privateState() const { return m_privateState; }
    void setPrivateState(NSInteger state) { m_privateState = state; }

    NSInteger state() const { return m_privateState; }
    // A value equal to the current one changes nothing.
    void setState(NSInteger state);
    void updateState();

    // By name, as interface files and bindings reach them: "sidebarView" (a weak reference to
    // a SidebarView, or null), "imageLayer" (a boxed std::shared_ptr<CALayer>), "privateState"
    // and "state" (numbers).
    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

    // The tool tip's text: the item's title, "" without an item. Asked for each time the tool
    // tip is about to show, so a renamed item shows its new title.
    std::string toolTipText() const;
    void refreshToolTip();

    void mouseUp(const NSEvent& event) override;
    void mouseEntered(const NSEvent& event) override;
    void mouseExited(const NSEvent& event) override;
    void updateTrackingAreas() override;
    void viewDidMoveToSuperview() override;
    void viewFrameDidChange(const NSNotification& notification);

protected:
    bool event(QEvent* event) override;

private:
    void sidebarButtonSetup();

    NSWeak<NSObject> m_sidebarView;
    std::shared_ptr<SidebarItem> m_item;
    std::optional<NSInteger> m_index;
    std::shared_ptr<CALayer> m_imageLayer;
    NSInteger m_privateState = NSControlStateValueOff;
    std::shared_ptr<NSTrackingArea> m_trackingArea;
};
