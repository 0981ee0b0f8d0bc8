/*
 * Builds one button per item and moves the selection between them. setItems runs reloadButtons,
 * which gives each button its item, its index and a link back to this view. A click comes back
 * through handleClickOnButton, which may consult the delegate before calling setSelectedIndex;
 * selectPrevious and selectNext call that directly. m_items and m_buttons run in parallel, so one
 * index serves both.
 */
#include "OrbelAppKit/Core/Sources/Components/Sidebar/SidebarView.h"

SidebarView::SidebarView(QWidget* parent) : NSVisualEffectView(parent)
{
    registerAction("selectPrevious:", &SidebarView::selectPrevious);
    registerAction("selectNext:", &SidebarView::selectNext);
}

SidebarView::SidebarView(CGRect frame) : NSVisualEffectView(frame)
{
    registerAction("selectPrevious:", &SidebarView::selectPrevious);
    registerAction("selectNext:", &SidebarView::selectNext);
    sideBarViewSetup();
}

void SidebarView::awakeFromNib()
{
    NSVisualEffectView::awakeFromNib();
    sideBarViewSetup();
}

void SidebarView::sideBarViewSetup()
{
    setMaterial(NSVisualEffectMaterial::Titlebar);
}

void SidebarView::setItems(std::vector<std::shared_ptr<SidebarItem>> items)
{
    m_items = std::move(items);
    reloadButtons();
}

void SidebarView::setSelectedIndex(std::optional<NSInteger> index)
{
    // Counted from the buttons, not the items: during a reload m_items already holds the new list
    // while m_buttons still holds the old one.
    const auto count = static_cast<NSInteger>(m_buttons.size());
    if (m_selectedIndex && *m_selectedIndex >= 0 && *m_selectedIndex < count)
        m_buttons[static_cast<std::size_t>(*m_selectedIndex)]->setState(NSControlStateValueOff);
    m_selectedIndex = index;
    if (index && *index >= 0 && *index < count)
        m_buttons[static_cast<std::size_t>(*index)]->setState(NSControlStateValueOn);
}

std::optional<std::string> SidebarView::selectedTitle() const
{
    // The range check is needed because setSelectedIndex stores an index outside the list
    // unchanged.
    if (!m_selectedIndex || *m_selectedIndex < 0 || *m_selectedIndex >= static_cast<NSInteger>(m_items.size()))
        return std::nullopt;
    const auto& item = m_items[static_cast<std::size_t>(*m_selectedIndex)];
    return item ? std::optional<std::string>(item->title()) : std::nullopt;
}

void SidebarView::reloadButtons()
{
    for (SidebarButton* button : m_buttons)
        button->removeFromSuperview();
    setSelectedIndex(std::nullopt);
    m_buttons.clear();
    const CGSize size = m_buttonSize;
    const CGRect b = bounds();
    const CGFloat x = (b.size.width - size.width) * 0.5;
    if (m_items.empty())
        return;
    // y grows upwards, so the first button sits highest. With a height of 400 and the default
    // sizes, y starts at 400 - 60 - 10 = 330 and the next button is at 330 - (60 + 10) = 260.
    CGFloat y = b.size.height - size.height - m_topOffset;
    NSInteger index = 0;
    for (const auto& item : m_items) {
        auto* button = new SidebarButton(CGRectMake(x, y, size.width, size.height));
        button->setSidebarView(this);
        button->setItem(item);
        button->setIndex(index++);
        button->setAutoresizingMask(NSViewMaxXMargin | NSViewMinYMargin);
        button->setState(NSControlStateValueOff);
        // A new button is already off, so the setState above changes nothing; this call is what
        // shows its first image.
        button->updateState();
        addSubview(button);
        m_buttons.push_back(button);
        y -= size.height + m_margin;
    }
}

void SidebarView::updateButtonsFrame()
{
    // Repeats the layout sums of reloadButtons; change both together, or buttons will jump at the
    // next layout.
    const CGSize size = m_buttonSize;
    const CGRect b = bounds();
    const CGFloat x = (b.size.width - size.width) * 0.5;
    CGFloat y = b.size.height - size.height - m_topOffset;
    for (SidebarButton* button : m_buttons) {
        button->setFrame(CGRectMake(x, y, size.width, size.height));
        y -= size.height + m_margin;
    }
}

void SidebarView::handleClickOnButton(SidebarButton& button)
{
    const std::optional<NSInteger> index = button.index();
    // A click on the selected button ends here, without asking or telling the delegate.
    if (index == m_selectedIndex)
        return;
    if (SidebarViewDelegate* d = m_delegate.get(); d && !d->sidebarViewCanSelectIndex(*this, index))
        return;
    setSelectedIndex(index);
    // Fetched afresh, as the delegate may have been replaced during the earlier calls. By now
    // selectedIndex() already gives the new index.
    if (SidebarViewDelegate* d = m_delegate.get())
        d->sidebarViewDidSelectIndex(*this, index);
}

void SidebarView::selectPrevious(NSObject*)
{
    if (m_selectedIndex && *m_selectedIndex > 0)
        setSelectedIndex(*m_selectedIndex - 1);
}

void SidebarView::selectNext(NSObject*)
{
    // The size is made signed before 1 is taken off, so an empty list gives -1 instead of a huge
    // number. With three items the selection stops at 2 and doesn't wrap.
    if (m_selectedIndex && *m_selectedIndex >= 0 && *m_selectedIndex < static_cast<NSInteger>(m_items.size()) - 1)
        setSelectedIndex(*m_selectedIndex + 1);
}
