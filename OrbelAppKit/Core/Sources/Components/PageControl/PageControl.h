#pragma once

#include "Platform/AppKit/NSView.h"
#include "Platform/AppKit/NSWeakDelegate.h"

class PageControl;

class PageControlDelegate {
public:
    virtual ~PageControlDelegate() = default;
    // Asked before a click changes the page; false keeps the current one.
    virtual bool pageControlCanSelectPage(PageControl& control, NSInteger page) = 0;
    virtual void pageControlDidSelectPage(PageControl& control, NSInteger page) = 0;
};

// A centred row of round dots, one per page, the current one darker. Every dot sits in a
// square as high as the control; a click picks the dot whose square holds it horizontally.
// Neither value limits the other: a current page outside the pages marks no dot.
class PageControl : public NSView {
public:
    explicit PageControl(QWidget* parent = nullptr);
    explicit PageControl(CGRect frame);

    std::string className() const override { return "PageControl"; }

    PageControlDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PageControlDelegate* delegate) { m_delegate.reset(delegate); }
    NSInteger numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(NSInteger count);
    NSInteger currentPage() const { return m_currentPage; }
    void setCurrentPage(NSInteger page);

    // The square of dot `page` in the bounds.
    CGRect squareForPage(NSInteger page) const;
    // The page whose square spans x (a border belongs to the right-hand square); -1 for none.
    NSInteger pageAtX(CGFloat x) const;

    void mouseUp(const NSEvent& event) override;
    void drawRect(CGRect dirtyRect) override;
    // Draws one dot in its square; a subclass changes the dots' look here alone.
    virtual void drawControlInContext(CGContext& context, CGRect rect, bool selected);

    NSObjectValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const NSObjectValue& value, const std::string& key) override;

private:
    NSWeakDelegate<PageControlDelegate> m_delegate;
    NSInteger m_numberOfPages = 0;
    NSInteger m_currentPage = 0;
};
