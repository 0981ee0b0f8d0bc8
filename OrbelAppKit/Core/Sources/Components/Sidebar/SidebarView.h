#pragma once

#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarButton.h"
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarItem.h"
#include "Platform/AppKit/NSVisualEffectView.h"
#include "Platform/AppKit/NSWeakDelegate.h"

#include <memory>
#include <optional>
#include <vector>

class SidebarView;

class SidebarViewDelegate {
public:
    virtual ~SidebarViewDelegate() = default;
    // Asked before a click moves the selection; false keeps it where it is.
    virtual bool sidebarViewCanSelectIndex(SidebarView& view, std::optional<NSInteger> index) = 0;
    virtual void sidebarViewDidSelectIndex(SidebarView& view, std::optional<NSInteger> index) = 0;
};

// A translucent vertical strip of square image buttons, one per item, stacked from the top,
// at most one selected. Clicks ask the delegate first; changes made from code tell it nothing.
class SidebarView : public NSVisualEffectView {
public:
    explicit SidebarView(QWidget* parent = nullptr);
    explicit SidebarView(CGRect frame);

    std::string className() const override { return "SidebarView"; }

    void awakeFromNib() override;

    const std::vector<std::shared_ptr<SidebarItem>>& items() const { return m_items; }
    // Every assignment rebuilds the buttons and clears the selection.
    void setItems(std::vector<std::shared_ptr<SidebarItem>> items);
    std::optional<NSInteger> selectedIndex() const { return m_selectedIndex; }
    // The old button goes off, the new one on; an index outside the buttons is kept as given.
    void setSelectedIndex(std::optional<NSInteger> index);
    std::optional<std::string> selectedTitle() const;

    CGFloat topOffset() const { return m_topOffset; }
    void setTopOffset(CGFloat offset) { m_topOffset = offset; }
    CGFloat margin() const { return m_margin; }
    void setMargin(CGFloat margin) { m_margin = margin; }
    CGSize buttonSize() const { return m_buttonSize; }
    void setButtonSize(CGSize size) { m_buttonSize = size; }
    const std::vector<SidebarButton*>& buttons() const { return m_buttons; }

    SidebarViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(SidebarViewDelegate* delegate) { m_delegate.reset(delegate); }

    // Lays the buttons out again with the current sizes; the owner calls it after changing them.
    void updateButtonsFrame();
    void handleClickOnButton(SidebarButton& button);
    void selectPrevious(NSObject* sender);
    void selectNext(NSObject* sender);

private:
    void sideBarViewSetup();
    void reloadButtons();

    std::vector<std::shared_ptr<SidebarItem>> m_items;
    std::optional<NSInteger> m_selectedIndex;
    CGFloat m_topOffset = 10.0;
    CGFloat m_margin = 10.0;
    CGSize m_buttonSize = {60.0, 60.0};
    std::vector<SidebarButton*> m_buttons;
    NSWeakDelegate<SidebarViewDelegate> m_delegate;
};
