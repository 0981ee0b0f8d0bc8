#pragma once

#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSView.h"
#include "Platform/CoreGraphics/CGImage.h"

#include <QPointer>

#include <functional>

class GrabsView;

// One cell of the grab strip: the grab's thumbnail inside a frame that shows whether the grab
// is selected, and a small remove button on the frame's top-left corner while it is. The strip
// makes, places, numbers and selects the cells; a cell keeps no grab, only its position and
// thumbnail. Pointer events inside the thumbnail frame go to the strip's cell entry points, so
// that the whole strip decides about selection and dragging; those in the 12-point margin go
// to the strip as its own.
class GrabCell : public NSView {
public:
    static constexpr CGFloat thumbnailInset = 12.0;
    static constexpr CGFloat imageInset = 16.0;
    static constexpr CGFloat removeButtonSide = 20.0;

    explicit GrabCell(CGRect frame);
    ~GrabCell() override;

    std::string className() const override { return "GrabCell"; }
    // A press inside the thumbnail frame makes the cell first responder; its keys go on to the strip.
    bool acceptsFirstResponder() override { return true; }

    GrabsView* grabsView() const;

    NSInteger index() const { return m_index; }
    void setIndex(NSInteger index) { m_index = index; }

    bool selected() const { return m_selected; }
    // Every assignment, also of the same value, redraws the cell and places the remove button.
    void setSelected(bool selected);

    const CGImageRef& thumbnail() const { return m_thumbnail; }
    void setThumbnail(CGImageRef thumbnail);

    // The frame drawn around the thumbnail, and the area pointer events of the strip use.
    CGRect thumbnailRect() const;
    // Where the thumbnail is drawn; it has the thumbnail's proportions.
    CGRect imageRect() const;

    // Removes every selected grab, not only this cell's: the button shows only on selected cells.
    void removeAction(NSObject* sender);

    // The remove button, once the cell has been selected; nullptr before.
    NSButton* removeButton() const { return m_removeButton; }

    static CGImageRef removeButtonImage();
    static CGImageRef removeButtonPressedImage();

    void drawRect(CGRect dirtyRect) override;

    void mouseDown(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void rightMouseDown(const NSEvent& event) override;
    void rightMouseDragged(const NSEvent& event) override;
    void rightMouseUp(const NSEvent& event) override;

private:
    // True when the event lies inside the thumbnail frame; the cell then becomes its window's
    // first responder, so that keys reach the strip after it.
    bool takeEventInThumbnail(const NSEvent& event);
    void updateRemoveButton();
    using CellEntry = void (GrabsView::*)(GrabCell&, const NSEvent&);
    // Inside the thumbnail frame the strip's entry point; in the margin the inherited handling
    // (the strip's mouseUp for a release, when `inherited` is none).
    void forward(const NSEvent& event, CellEntry entry, const std::function<void(const NSEvent&)>& inherited);

    NSInteger m_index;
    bool m_selected = false;
    QPointer<NSButton> m_removeButton;
    CGImageRef m_thumbnail;
};
