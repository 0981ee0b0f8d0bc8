/*
 * Shows a manager's grabs as a horizontal strip of cells and turns pointer and key input into
 * selection changes. Input handlers call the manager, and the strip follows through the manager's
 * notifications; only a band drag marks cells by itself, handing the result over on release. The
 * cell list keeps the order of the manager's items, so a position means the same in both. It is
 * updated at once while frames catch up in animation groups, so the list, not the picture on
 * screen, says what the strip holds. Dragging out takes the grabs at the start and leaves writing
 * their files to the delegate.
 */
#include "Kadrix/Core/Sources/Document/GrabsView.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSAnimationContext+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEvent+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSEventKeyCode.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGPoint+Geometry.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGRect+Geometry.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "Platform/AppKit/NSFilePromiseDrag.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSScrollView.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/ImageIO/CGImageSource.h"

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

namespace {

// The clip view the strip puts in its scroll view: presses on the part of the scroll area that
// no cell covers go to the strip.
class GrabsBackView : public NSClipView {
public:
    GrabsBackView() : NSClipView(CGRect{}) {}
    std::string className() const override { return "GrabsBackView"; }

    // The event is passed on unchanged, here and in the handlers below: its location is in window
    // coordinates, which the strip converts to its own.
    void mouseDown(const NSEvent& event) override
    {
        if (GrabsView* strip = this->strip())
            strip->mouseDown(event);
    }
    void mouseDragged(const NSEvent& event) override
    {
        if (GrabsView* strip = this->strip())
            strip->mouseDragged(event);
    }
    void mouseUp(const NSEvent& event) override
    {
        if (GrabsView* strip = this->strip())
            strip->mouseUp(event);
    }
    void rightMouseDown(const NSEvent& event) override
    {
        if (GrabsView* strip = this->strip())
            strip->rightMouseDown(event);
    }

private:
    // Looked up at each press instead of stored, so there is no pointer to go stale. Null without
    // a subview, or when the first one is no strip; the press is then dropped.
    GrabsView* strip() const { return subviews().empty() ? nullptr : dynamic_cast<GrabsView*>(subviews().front()); }
};

// Moves a view's frame from where it is to `to` over the current animation group. Only the parts
// that change are animated, so that a drop (y) and a slide (x) of the same cell both arrive.
void animateFrame(NSView* view, CGRect to)
{
    // The view may be deleted while the animation still runs; the guarded pointer then reads null
    // and the step does nothing.
    QPointer<NSView> target(view);
    const CGRect from = view->frame();
    NSAnimationContext::animate([target, from, to](double progress) {
        if (!target)
            return;
        // Read anew at each step, so that parts changed by another animation survive. With y going
        // from 100 to 0, the step at progress 0.5 writes y = 50 and leaves x as the other
        // animation last set it.
        CGRect frame = target->frame();
        const auto mix = [progress](CGFloat& value, CGFloat a, CGFloat b) {
            if (a != b)
                value = a + (b - a) * progress;
        };
        mix(frame.origin.x, from.origin.x, to.origin.x);
        mix(frame.origin.y, from.origin.y, to.origin.y);
        mix(frame.size.width, from.size.width, to.size.width);
        mix(frame.size.height, from.size.height, to.size.height);
        target->setFrame(frame);
    });
}

// Gives an empty list when the user info, the key or the array is absent; array entries that are
// not grab items are skipped.
std::vector<GrabItemRef> itemsOfNotification(const NSNotification& notification)
{
    std::vector<GrabItemRef> items;
    if (!notification.userInfo)
        return items;
    const auto found = notification.userInfo->find(GrabsItemsKey);
    if (found == notification.userInfo->end() || !found->second.array())
        return items;
    for (const auto& value : *found->second.array())
        if (auto item = value.objectOfClass<GrabItem>())
            items.push_back(std::move(item));
    return items;
}

// The picture of a drag of one grab, as PNG: its file when that is PNG already, else the
// file's picture encoded again, so that it shows what the file holds.
std::optional<std::vector<std::uint8_t>> pngDataOfSingleFile(const std::vector<std::string>& files)
{
    // Several files have no single picture to stand for them, so no data is offered.
    if (files.size() != 1)
        return std::nullopt;
    const NSURL url = NSURL::fileURLWithPath(files.front(), false);
    const auto data = NSDataWithContentsOfURL(url);
    if (!data)
        return std::nullopt;
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The content decides, not the file's name. The size is tested first, as the comparison reads
    // eight bytes and the file may be shorter.
    if (data->size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), data->begin()))
        return std::vector<std::uint8_t>(data->begin(), data->end());
    const auto source = CGImageSourceCreateWithData(std::span<const std::uint8_t>(data->data(), data->size()));
    const CGImageRef image = source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
    return image ? PNGData(*image) : std::nullopt;
}

} // namespace

GrabsView::GrabsView(QWidget* parent) : NSView(parent) {}

GrabsView::GrabsView(CGRect frame) : NSView(frame) {}

GrabsView::~GrabsView()
{
    // Without a name or an object this ends every observation of the strip, so that no later
    // notification calls a destroyed view.
    NC->removeObserver(this);
}

NSClipView* GrabsView::clipView() const
{
    // Null while the strip sits in no clip view; callers must test it and do without scrolling
    // then.
    return dynamic_cast<NSClipView*>(superview());
}

void GrabsView::awakeFromNib()
{
    setFrame(rectWithWidth(frame(), initialWidth));
    // The scroll view is reached through the strip's present clip view, so it has to be found
    // before that clip view is replaced below.
    NSClipView* clip = clipView();
    auto* scrollView = clip ? dynamic_cast<NSScrollView*>(clip->superview()) : nullptr;
    if (!scrollView)
        return;
    scrollView->setContentView(new GrabsBackView);
    scrollView->setDocumentView(this);
}

// Cells come from add notifications alone, so the manager is to be set before it gets its items.
// Passing null leaves the strip empty and observing nothing.
void GrabsView::setGrabsManager(std::shared_ptr<GrabsManager> manager)
{
    if (m_grabsManager) {
        for (GrabCell* cell : m_cells)
            delete cell;
        m_cells.clear();
        // Needs the old manager's pointer as the filter, hence before the member is replaced.
        NC->removeObserver(this, std::nullopt, m_grabsManager.get());
    }
    m_grabsManager = std::move(manager);
    if (m_grabsManager) {
        // Filtering by object keeps the strip from following the managers of other documents.
        NC->addObserver(this, &GrabsView::grabsManagerItemsDidAdd, std::string(GrabsManagerItemsDidAddNotification),
                        m_grabsManager.get());
        NC->addObserver(this, &GrabsView::grabsManagerItemsDidRemove,
                        std::string(GrabsManagerItemsDidRemoveNotification), m_grabsManager.get());
        NC->addObserver(this, &GrabsView::grabsManagerSelectionDidChange,
                        std::string(GrabsManagerSelectionDidChangeNotification), m_grabsManager.get());
    }
}

CGFloat GrabsView::cellWidthForThumbnail(const CGImageRef& thumbnail) const
{
    // The picture fills the height less the margins, and its ratio gives the width. With a strip
    // 120 high, margins of 20 and a thumbnail of 200 x 100, the cell is (120 - 20) * 2 + 20 = 220
    // wide. A missing thumbnail, or one of zero height, takes the fixed ratio, which also avoids
    // dividing by zero.
    const CGFloat ratio = thumbnail && thumbnail->height() > 0
        ? CGFloat(thumbnail->width()) / CGFloat(thumbnail->height())
        : ratioWithoutThumbnail;
    return (bounds().size.height - cellMargins) * ratio + cellMargins;
}

// --- Following the manager

void GrabsView::grabsManagerItemsDidAdd(const NSNotification& notification)
{
    addCellsForItems(itemsOfNotification(notification));
}

void GrabsView::addCellsForItems(const std::vector<GrabItemRef>& items)
{
    // New cells line up after the last one: if that ends at 300 and two cells of width 100 come,
    // they stand at 300 and 400.
    CGFloat x = m_cells.empty() ? 0 : CGRectGetMaxX(m_cells.back()->frame());
    const CGFloat height = bounds().size.height;
    std::vector<QPointer<GrabCell>> added;
    for (const GrabItemRef& item : items) {
        const CGImageRef thumbnail = item->thumbnail();
        const CGFloat width = cellWidthForThumbnail(thumbnail);
        // Starts one full strip height off its place, and drops to y = 0 in the second group.
        auto* cell = new GrabCell(CGRectMake(x, height, width, height));
        // Set before the cell joins the list, when the list's size is still the position the cell
        // will get.
        cell->setIndex(NSInteger(m_cells.size()));
        cell->setThumbnail(thumbnail);
        m_cells.push_back(cell);
        addSubview(cell);
        // Guarded, because a removal or a change of manager may delete the cell before its drop
        // begins.
        added.emplace_back(cell);
        x += width;
    }

    QPointer<GrabsView> self(this);
    // The groups run one after the other: first the strip widens and scrolls to make room, then
    // the cells drop in. Both look at the strip and its cells when they start, not as they were at
    // the call.
    NSAnimationContexts::runSequentialGroups({
        [self](NSAnimationContext& context) {
            if (!self)
                return;
            const CGFloat end = self->m_cells.empty() ? 0 : CGRectGetMaxX(self->m_cells.back()->frame());
            NSClipView* clip = self->clipView();
            // When all cells fit there is nothing to scroll to, so the drop follows without delay:
            // a clip view 800 wide animates for an end at 900, but not for one at 500.
            context.setDuration(clip && clip->frame().size.width < end ? animationDuration : 0);
            animateFrame(self, rectWithWidth(self->frame(), end));
            if (clip) {
                // Scrolled to the end: the clip view keeps the visible area inside the strip.
                QPointer<NSClipView> target(clip);
                const CGFloat from = clip->bounds().origin.x;
                NSAnimationContext::animate([target, from, end](double progress) {
                    if (target)
                        target->scrollToPoint(CGPointMake(from + (end - from) * progress, 0));
                });
            }
        },
        [added](NSAnimationContext& context) {
            context.setDuration(animationDuration);
            for (const QPointer<GrabCell>& cell : added)
                if (cell)
                    animateFrame(cell, rectWithOriginY(cell->frame(), 0));
        },
    });
}

void GrabsView::grabsManagerItemsDidRemove(const NSNotification& notification)
{
    if (!notification.userInfo)
        return;
    const auto found = notification.userInfo->find(GrabsIndexesKey);
    if (found == notification.userInfo->end())
        return;
    // The set may name positions past the end, as the manager passes it on as given; these match
    // no cell and have no effect.
    if (const NSIndexSet* indexes = found->second.boxedValue<NSIndexSet>())
        removeCellsAtIndexes(*indexes);
}

void GrabsView::removeCellsAtIndexes(const NSIndexSet& removed)
{
    const CGFloat height = bounds().size.height;
    std::vector<QPointer<GrabCell>> leaving;
    std::vector<GrabCell*> kept;
    // The indexes mean positions before the removal, so they are compared with the old positions
    // while kept cells are renumbered. Removing 1 and 3 from five cells keeps the old 0, 2 and 4
    // as 0, 1 and 2.
    for (std::size_t position = 0; position < m_cells.size(); ++position) {
        GrabCell* cell = m_cells[position];
        if (removed.containsIndex(NSInteger(position))) {
            leaving.emplace_back(cell);
        } else {
            cell->setIndex(NSInteger(kept.size()));
            kept.push_back(cell);
        }
    }
    // Replaced before any animation, so that a notification arriving meanwhile finds positions
    // that agree with the manager's. The leaving cells remain subviews until they have slid out.
    m_cells = kept;

    QPointer<GrabsView> self(this);
    NSAnimationContexts::runSequentialGroups({
        [leaving, height](NSAnimationContext& context) {
            context.setDuration(animationDuration);
            for (const QPointer<GrabCell>& cell : leaving)
                if (cell)
                    animateFrame(cell, rectWithOriginY(cell->frame(), -height));
        },
        [self, leaving](NSAnimationContext& context) {
            // Done before the test for the strip; cells that are gone already read as null, and
            // deleting null does nothing.
            for (const QPointer<GrabCell>& cell : leaving)
                delete cell.data();
            if (!self)
                return;
            context.setDuration(animationDuration);
            // The cells as they are when the gap closes: an addition since then is placed too.
            CGFloat x = 0;
            // Widths stay and only x changes: cells 100, 150 and 100 wide go to 0, 100 and 250,
            // and the strip becomes 350 wide.
            for (GrabCell* cell : self->m_cells) {
                animateFrame(cell, rectWithOriginX(cell->frame(), x));
                x += cell->frame().size.width;
            }
            animateFrame(self, rectWithWidth(self->frame(), x));
        },
    });
}

void GrabsView::grabsManagerSelectionDidChange(const NSNotification&)
{
    if (!m_grabsManager)
        return;
    const NSIndexSet& selection = m_grabsManager->selection();
    // Brings every cell in line with the manager, including marks left by a band drag. A removal
    // needs no such pass, though it posts no selection change: kept cells carry their marks along,
    // just as the manager renumbers its positions.
    for (std::size_t position = 0; position < m_cells.size(); ++position) {
        const bool selected = selection.containsIndex(NSInteger(position));
        if (m_cells[position]->selected() != selected)
            m_cells[position]->setSelected(selected);
    }
}

// --- Pointer

void GrabsView::mouseDown(const NSEvent& event)
{
    // Kept in the strip's coordinates, so the band's start stays on the same spot of the strip if
    // it scrolls. While set, it also tells the cell handlers that a band drag is running. A band
    // starts from an empty selection, whatever modifier keys are held.
    m_dragSelectLocation = convertPointFromView(event.locationInWindow(), nullptr);
    if (m_grabsManager)
        m_grabsManager->deselectAllItems();
}

void GrabsView::mouseDragged(const NSEvent& event)
{
    if (!m_dragSelectLocation || !m_grabsManager)
        return;
    const CGRect band =
        CGRectMakeWithPoints(*m_dragSelectLocation, convertPointFromView(event.locationInWindow(), nullptr));
    // Only the cells are marked here; the manager learns of it on release. Each move judges all
    // cells afresh against the whole band, so a band that shrinks again unmarks the cells it
    // leaves.
    for (GrabCell* cell : m_cells) {
        const bool inBand = CGRectIntersectsRect(convertRectFromView(cell->thumbnailRect(), cell), band);
        if (cell->selected() != inBand)
            cell->setSelected(inBand);
    }
}

void GrabsView::mouseUp(const NSEvent&)
{
    // Comes before the test for the manager, so that the band ends in any case.
    m_dragSelectLocation.reset();
    if (!m_grabsManager)
        return;
    // Collected from the marks on the cells. After a click without a drag no cell is marked, and
    // the empty set is assigned.
    NSMutableIndexSet selection;
    for (GrabCell* cell : m_cells)
        if (cell->selected())
            selection.addIndex(cell->index());
    m_grabsManager->setSelection(selection);
}

void GrabsView::rightMouseDown(const NSEvent& event)
{
    if (m_grabsManager)
        m_grabsManager->deselectAllItems();
    if (menu())
        NSMenu::popUpContextMenu(menu(), event, this);
}

void GrabsView::selectOnly(NSInteger index, bool scroll)
{
    // Callers must have a manager and pass a position that exists; keyDown checks both. The cells
    // are marked when this returns, as the notification is synchronous.
    m_grabsManager->setSelection(NSIndexSet(NSInteger(index)));
    if (!scroll || index >= NSInteger(m_cells.size()))
        return;
    NSClipView* clip = clipView();
    if (!clip)
        return;
    // Scrolls the least that shows the whole cell.
    const CGRect cell = m_cells[std::size_t(index)]->frame();
    // With 200 to 1000 visible, a cell from 150 to 300 scrolls to 150, one from 950 to 1100
    // scrolls to 1100 - 800 = 300, and one from 400 to 500 leaves the strip where it is.
    const CGRect visible = clip->bounds();
    CGFloat x = visible.origin.x;
    if (CGRectGetMinX(cell) < x)
        x = CGRectGetMinX(cell);
    else if (CGRectGetMaxX(cell) > x + visible.size.width)
        x = CGRectGetMaxX(cell) - visible.size.width;
    clip->scrollToPoint(CGPointMake(x, visible.origin.y));
}

void GrabsView::keyDown(const NSEvent& event)
{
    if (m_grabsManager) {
        const std::optional<NSInteger> first = nillableFirstIndex(m_grabsManager->selection());
        const auto count = NSInteger(m_grabsManager->items().size());
        // A key that did something returns; one with nothing to do breaks out and goes on to
        // NSView, as an arrow at the end of the strip does. Both arrows count from the first
        // selected position: with 2 to 4 selected, left selects 1 and right selects 3.
        switch (event.keyCode()) {
        case NSEventKeyCode::leftArrow:
            if (first && *first > 0) {
                selectOnly(*first - 1, true);
                return;
            }
            break;
        case NSEventKeyCode::rightArrow:
            if (first && *first < count - 1) {
                selectOnly(*first + 1, true);
                return;
            }
            break;
        case NSEventKeyCode::delete_:
            if (!m_grabsManager->hasEmptySelection()) {
                m_grabsManager->removeSelectedItems();
                return;
            }
            break;
        case NSEventKeyCode::escape:
            if (!m_grabsManager->hasEmptySelection()) {
                m_grabsManager->deselectAllItems();
                return;
            }
            break;
        default: break;
        }
    }
    NSView::keyDown(event);
}

void GrabsView::grabCellMouseDown(GrabCell& cell, const NSEvent& event)
{
    // In window coordinates, as grabCellMouseDragged compares it with the window location of later
    // events.
    m_dragCellLocation = event.locationInWindow();
    if (!m_grabsManager)
        return;
    const NSIndexSet selection = m_grabsManager->selection();
    const NSInteger index = cell.index();
    std::optional<NSIndexSet> newSelection;
    // Command toggles the cell, and shift adds the range between it and the first selected
    // position. A plain press, or shift without a selection, selects the cell alone, unless it is
    // selected already: then nothing changes, so that a drag from it can take the whole selection.
    if (commandKeyPressed(event)) {
        newSelection = indexesByTogglingIndex(selection, index);
    } else if (shiftKeyPressed(event) && !isEmpty(selection)) {
        const NSInteger first = *nillableFirstIndex(selection);
        newSelection = indexesByAddingIndexes(selection, indexSetWithI1I2(index, first));
    } else if (!selection.containsIndex(NSInteger(index))) {
        newSelection = NSIndexSet(NSInteger(index));
    }
    if (newSelection)
        m_grabsManager->setSelection(*newSelection);
}

void GrabsView::grabCellMouseDragged(GrabCell& cell, const NSEvent& event)
{
    // A band drag that reaches a cell's handlers goes on as a band and must not start dragging
    // files.
    if (m_dragSelectLocation) {
        mouseDragged(event);
        return;
    }
    // Small movements during a click stay below the distance and start no drag.
    if (m_dragCellLocation && distanceFromPoint(*m_dragCellLocation, event.locationInWindow()) > dragDistance)
        startDraggingSessionForCell(cell, event);
}

void GrabsView::grabCellMouseUp(GrabCell&, const NSEvent& event)
{
    if (m_dragSelectLocation)
        mouseUp(event);
    else
        m_dragCellLocation.reset();
}

void GrabsView::grabCellRightMouseDown(GrabCell& cell, const NSEvent& event)
{
    // A press on a selected cell keeps the whole selection for the menu; on another cell, that
    // cell becomes the selection first.
    if (m_grabsManager && !m_grabsManager->selection().containsIndex(NSInteger(cell.index())))
        m_grabsManager->setSelection(NSIndexSet(NSInteger(cell.index())));
    if (menu())
        NSMenu::popUpContextMenu(menu(), event, &cell);
}

// --- Dragging out

std::vector<GrabItemRef> GrabsView::itemsToDragFromCell(const GrabCell& cell) const
{
    std::vector<GrabItemRef> items;
    if (!m_grabsManager)
        return items;
    // The pressed cell is added because a command press may just have deselected it: with 1 and 3
    // selected, a command press on 3 leaves 1, yet the drag takes both.
    const NSIndexSet dragged = indexesByAddingIndex(m_grabsManager->selection(), cell.index());
    const auto& all = m_grabsManager->items();
    for (const NSInteger index : dragged)
        if (index >= 0 && std::size_t(index) < all.size())
            items.push_back(all[std::size_t(index)]);
    return items;
}

void GrabsView::startDraggingSessionForCell(GrabCell& cell, const NSEvent& event)
{
    const auto delegate = m_delegate.lock();
    if (!delegate || !delegate->grabsViewCanDragSelection(*this) || !m_grabsManager)
        return;
    // The grabs are taken now: what the drag shows is what its files hold, whatever the
    // selection becomes before the drop.
    const std::vector<GrabItemRef> items = itemsToDragFromCell(cell);
    if (items.empty())
        return;
    // The drop may come after the strip is gone; the promise then gives no names and reports at
    // once.
    QPointer<GrabsView> self(this);
    // One picture can stand for one grab only.
    const bool single = items.size() == 1;
    NSFilePromiseDrag drag(
        [self, items](const std::string& folder, std::function<void()> written) {
            std::optional<std::vector<std::string>> names;
            // `written` is handed over as a copy, so it can still be called below when the answer
            // is no names.
            if (self)
                names = self->namesOfPromisedFilesDroppedAtDestination(NSURL::fileURLWithPath(folder, true), items,
                                                                       written);
            // Nothing will be written: the drop need not wait.
            if (!names)
                written();
            return names.value_or(std::vector<std::string>());
        },
        single ? std::vector<std::string>{NSPasteboardTypePNG} : std::vector<std::string>{});
    if (single)
        drag.setDataMaker(NSPasteboardTypePNG, pngDataOfSingleFile);

    // Each thumbnail over its own cell, in the pressed cell's coordinates.
    std::vector<NSFilePromiseDrag::DraggingImage> images;
    // The same union as in itemsToDragFromCell, so the pictures shown belong to the grabs being
    // written.
    const NSIndexSet dragged = indexesByAddingIndex(m_grabsManager->selection(), cell.index());
    for (const NSInteger index : dragged) {
        if (index < 0 || std::size_t(index) >= m_cells.size())
            continue;
        const GrabCell* shown = m_cells[std::size_t(index)];
        images.push_back({shown->thumbnail(), cell.convertRectFromView(shown->imageRect(), shown)});
    }
    drag.setDraggingImages(std::move(images), cell.convertPointFromView(event.locationInWindow(), nullptr));

    // Writing from the start of the drag gives the files a head start: a drop target waits
    // only a few seconds for them.
    drag.startWriting();
    drag.begin(&cell, NSDragOperationCopy);
}

std::optional<std::vector<std::string>>
GrabsView::namesOfPromisedFilesDroppedAtDestination(const NSURL& folder, const std::vector<GrabItemRef>& items,
                                                    std::function<void()> written)
{
    // No value means that nothing will be written, and the caller then calls `written` itself.
    // Otherwise the delegate holds it, to be called once the files are there.
    const auto delegate = m_delegate.lock();
    if (!delegate)
        return std::nullopt;
    return delegate->grabsViewDropItemsToURL(*this, items, folder, std::move(written));
}
