#pragma once

#include "Kadrix/Core/Sources/Document/GrabCell.h"
#include "Kadrix/Core/Sources/Document/GrabsManager.h"
#include "Kadrix/Core/Sources/Document/GrabsViewDelegate.h"
#include "Platform/AppKit/NSClipView.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The strip of grab thumbnails of a document window: one row of cells, one per grab of the
// document's manager, in the manager's order from left to right. It follows the manager only
// through its notifications and changes the grabs only by asking it. New cells drop in from
// above; removed cells slide out below, then the others close the gap.
//
// The strip lies as the document view of a scroll view; awakeFromNib puts a clip view of its
// own in that scroll view, so that presses on the empty part of the scroll area reach it.
//
// Cells leave the list as soon as their grab is removed (they go on sliding out, outside the
// list), so that cell k always shows item k of the manager: an addition, a selection or a click
// during the animation then lands on the right cell.
class GrabsView : public NSView {
public:
    static constexpr CGFloat initialWidth = 1.0;
    static constexpr CGFloat cellMargins = 32.0;
    static constexpr CGFloat ratioWithoutThumbnail = 16.0 / 9.0;
    static constexpr double animationDuration = 0.5;
    static constexpr CGFloat dragDistance = 2.0;

    explicit GrabsView(QWidget* parent = nullptr);
    explicit GrabsView(CGRect frame);
    ~GrabsView() override;

    std::string className() const override { return "GrabsView"; }

    void awakeFromNib() override;

    std::shared_ptr<GrabsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GrabsViewDelegate>& delegate) { m_delegate = delegate; }

    const std::shared_ptr<GrabsManager>& grabsManager() const { return m_grabsManager; }
    // Replacing the manager empties the strip; it shows what the new manager announces next.
    void setGrabsManager(std::shared_ptr<GrabsManager> manager);

    // The cells in strip order (cell k shows item k of the manager).
    const std::vector<GrabCell*>& cells() const { return m_cells; }
    // The width a cell of this strip takes for a thumbnail (16:9 without one).
    CGFloat cellWidthForThumbnail(const CGImageRef& thumbnail) const;

    void addCellsForItems(const std::vector<GrabItemRef>& items);

    bool acceptsFirstResponder() override { return true; }
    void mouseDown(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void rightMouseDown(const NSEvent& event) override;
    void keyDown(const NSEvent& event) override;

    // Pointer events inside a cell's thumbnail frame.
    void grabCellMouseDown(GrabCell& cell, const NSEvent& event);
    void grabCellMouseDragged(GrabCell& cell, const NSEvent& event);
    void grabCellMouseUp(GrabCell& cell, const NSEvent& event);
    void grabCellRightMouseDown(GrabCell& cell, const NSEvent& event);
    void grabCellRightMouseDragged(GrabCell&, const NSEvent&) {}
    void grabCellRightMouseUp(GrabCell&, const NSEvent&) {}

    // The grabs a drag from this cell carries: the selection plus the cell's own grab, in strip
    // order.
    std::vector<GrabItemRef> itemsToDragFromCell(const GrabCell& cell) const;
    // Drags those grabs out as files promised in PNG content, showing their thumbnails each
    // over its own cell; nothing without a delegate that allows it. The files are written from
    // the start of the drag, and a drop hands them over once complete; a single grab is also
    // offered as PNG data.
    void startDraggingSessionForCell(GrabCell& cell, const NSEvent& event);
    // The files of a drag, written into the folder by the delegate; nothing without one.
    // With names, `written` runs on the main thread once the files are complete.
    std::optional<std::vector<std::string>>
    namesOfPromisedFilesDroppedAtDestination(const NSURL& folder, const std::vector<GrabItemRef>& items,
                                             std::function<void()> written = {});

private:
    void grabsManagerItemsDidAdd(const NSNotification& notification);
    void grabsManagerItemsDidRemove(const NSNotification& notification);
    void grabsManagerSelectionDidChange(const NSNotification& notification);
    void removeCellsAtIndexes(const NSIndexSet& indexes);
    void selectOnly(NSInteger index, bool scroll);
    NSClipView* clipView() const;

    std::weak_ptr<GrabsViewDelegate> m_delegate;
    std::shared_ptr<GrabsManager> m_grabsManager;
    std::vector<GrabCell*> m_cells;
    std::optional<CGPoint> m_dragSelectLocation;
    std::optional<CGPoint> m_dragCellLocation;
    // Lives as long as the strip: animation steps that outlast it check it.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
