#pragma once

#include "Platform/AppKit/NSView.h"

// Posted (object: the clip view) after its bounds origin moved.
inline constexpr const char* NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";

// The view that shows part of a document view: its bounds origin is the scroll position, kept
// so that the visible part stays inside the document (a document smaller than the clip view
// stays at its origin).
class NSClipView : public NSView {
public:
    explicit NSClipView(QWidget* parent = nullptr);
    explicit NSClipView(CGRect frame);
    ~NSClipView() override;

    std::string className() const override { return "NSClipView"; }

    NSView* documentView() const { return m_documentView; }
    // The previous document view leaves; the new one is the only subview.
    void setDocumentView(NSView* view);

    // The document's frame; zero without a document.
    CGRect documentRect() const;
    // The part of the document shown, in the document's coordinates.
    CGRect documentVisibleRect() const;

    // The origin the bounds may take nearest to the proposed one.
    virtual CGRect constrainBoundsRect(CGRect proposed) const;
    // Scrolls so that the bounds origin is the point (as constrained).
    void scrollToPoint(CGPoint point);

    bool postsBoundsChangedNotifications() const { return m_postsBoundsChanged; }
    void setPostsBoundsChangedNotifications(bool posts) { m_postsBoundsChanged = posts; }

    // Called after the bounds origin or the document's frame changed.
    std::function<void()> onScroll;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void documentFrameDidChange();

    NSView* m_documentView = nullptr;
    bool m_postsBoundsChanged = true;
    std::shared_ptr<NSObject> m_frameObservation;
};
