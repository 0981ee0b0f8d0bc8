/*
 * Runs a sheet where a list of grabs is previewed, reordered and trimmed, and where the frame
 * delay and the destination of an animated GIF are chosen. The list and one optional current index
 * are the central state; the table selection, preview picture and frame text follow them through
 * setCurrentIndex. Each edit of the list goes through listDidChange, then reloads the table and
 * selects the current row again. No GIF is written here: endSheet passes a response code to the
 * completion given to beginSheetForWindow.
 */
#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSWindow+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "Platform/AppKit/NSButton.h"
#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSNumberFormatter.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSSavePanel.h"
#include "Platform/AppKit/NSSound.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NSCoder.h"

#include "ui_GIFExportPanel.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>

namespace {

constexpr double minimumFrameDelay = 0.01;
constexpr double maximumFrameDelay = 10.0;

// Starts a drag of rows when the pointer moves far enough from a press on a row.
class RowDragFilter : public QObject {
public:
    RowDragFilter(QTableView* table, std::function<void(int row)> start) : m_table(table), m_start(std::move(start)) {}

    // Remembers the row under a left press and starts the drag once the pointer has gone far
    // enough. The distance is horizontal plus vertical: with a start distance of 10, moving 6
    // right and 5 down counts as 11 and is enough. The move that starts a drag is consumed; other
    // events go on to the table.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // indexAt expects viewport coordinates, which is why the filter is installed on the
            // viewport and not on the table. A press outside the rows gives -1 and arms nothing.
            m_pressRow = mouse->button() == Qt::LeftButton ? m_table->indexAt(mouse->position().toPoint()).row() : -1;
            m_pressPoint = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressRow >= 0) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - m_pressPoint).manhattanLength()
                    >= QApplication::startDragDistance()) {
                const int row = m_pressRow;
                // Disarmed before the call because the drag runs its own event loop inside
                // m_start, and the release that ends it may not pass through here. A later move
                // could otherwise start a second drag.
                m_pressRow = -1;
                m_start(row);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressRow = -1;
        }
        return false;
    }

private:
    QTableView* m_table;
    std::function<void(int row)> m_start;
    int m_pressRow = -1;
    QPoint m_pressPoint;
};

} // namespace

std::string GIFExportPanelController::rowsPasteboardType()
{
    return MB->bundleIdentifier().value_or("Kadrix") + ".GIFTableViewDragAndDrop";
}

GIFExportPanelController::GIFExportPanelController()
{
    // These names must match the action strings set in loadWindow, and are registered before the
    // controls that send them exist.
    registerAction("showPreviousFrame:", &GIFExportPanelController::showPreviousFrame);
    registerAction("showNextFrame:", &GIFExportPanelController::showNextFrame);
    registerAction("removeSelectedItems:", &GIFExportPanelController::removeSelectedItems);
    registerAction("cancelExportation:", &GIFExportPanelController::cancelExportation);
    registerAction("validateExportation:", &GIFExportPanelController::validateExportation);
    registerAction("delayDidChange:", &GIFExportPanelController::delayDidChange);
    // The window exists with the controller, so that the document can fill the panel at once.
    window();
}

GIFExportPanelController::~GIFExportPanelController()
{
    // The window may have gone with the window it was a sheet of.
    if (!isWindowLoaded())
        return;
    // The filter calls back into this controller, and the table has it as data source and
    // delegate, so these links are cut in case the table outlives it.
    if (m_tableView && m_rowDragFilter)
        m_tableView->qTableView()->viewport()->removeEventFilter(m_rowDragFilter.get());
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void GIFExportPanelController::loadWindow()
{
    auto* panel = NSWindowMake(CGRectMake(0, 0, 620, 418), NSWindowStyleMaskTitled);
    panel->setTitle("Export as Animated GIF");
    Ui::GIFExportPanel form;
    form.setupUi(panel->contentView());
    m_tableView = form.tableView;
    m_imageView = form.imageView;
    m_frameField = form.frameField;
    m_frameDelayField = form.frameDelayField;
    m_frameDelayStepper = form.frameDelayStepper;

    auto indexColumn = std::make_shared<NSTableColumn>("Index");
    indexColumn->setTitle("#");
    indexColumn->setWidth(44);
    auto timeColumn = std::make_shared<NSTableColumn>("Time");
    timeColumn->setTitle("Time");
    timeColumn->setWidth(150);
    m_tableView->addTableColumn(indexColumn);
    m_tableView->addTableColumn(timeColumn);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setAllowsMultipleSelection(true);

    m_frameField->setEditable(false);
    m_frameField->setSelectable(false);
    m_frameField->setBezeled(false);
    m_frameField->setDrawsBackground(false);
    m_frameField->setAlignment(NSTextAlignment::Center);
    m_imageView->setAnimationDuration(0.15);

    const double delay = Defaults[TimeLapseInterval].doubleValue().value_or(defaultTimeLapseInterval);
    auto formatter = std::make_shared<NSNumberFormatter>();
    formatter->numberStyle = NSNumberFormatterStyle::Decimal;
    formatter->maximumFractionDigits = 2;
    formatter->minimum = minimumFrameDelay;
    formatter->maximum = maximumFrameDelay;
    m_frameDelayField->setFormatter(formatter);
    m_frameDelayField->setDoubleValue(delay);
    // Makes a typed delay count when editing ends without Return; cancelExportation and
    // validateExportation rely on this when they force editing to end.
    m_frameDelayField->setSendsActionOnEndEditing(true);
    m_frameDelayField->setTarget(this);
    m_frameDelayField->setAction("delayDidChange:");
    m_frameDelayStepper->setMinValue(minimumFrameDelay);
    m_frameDelayStepper->setMaxValue(maximumFrameDelay);
    m_frameDelayStepper->setIncrement(0.01);
    m_frameDelayStepper->setDoubleValue(delay);
    m_frameDelayStepper->setTarget(this);
    m_frameDelayStepper->setAction("delayDidChange:");

    const struct {
        NSButton* button;
        const char* title;
        const char* action;
    } buttons[] = {
        {form.removeButton, "Remove", "removeSelectedItems:"},   {form.previousButton, "\u25C0", "showPreviousFrame:"},
        {form.nextButton, "\u25B6", "showNextFrame:"},           {form.cancelButton, "Cancel", "cancelExportation:"},
        {form.saveButton, "Save\u2026", "validateExportation:"},
    };
    for (const auto& row : buttons) {
        row.button->setTitle(row.title);
        row.button->setTarget(this);
        row.button->setAction(row.action);
    }

    std::weak_ptr<char> alive = m_life;
    m_rowDragFilter = std::make_unique<RowDragFilter>(m_tableView->qTableView(), [this, alive](int row) {
        if (!alive.expired())
            startRowDrag(row);
    });
    m_tableView->qTableView()->viewport()->installEventFilter(m_rowDragFilter.get());

    setWindow(panel);
    NSNib::awaken(panel->contentView(), {this});
    // The loader takes the preview's frame without telling its image layer, which was sized
    // while the view was new; a change of size puts the layer over the whole view.
    const CGRect preview = m_imageView->frame();
    m_imageView->setFrameSize(CGSizeMake(0, 0));
    m_imageView->setFrame(preview);
}

void GIFExportPanelController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    m_tableView->registerForDraggedTypes({rowsPasteboardType()});
    listDidChange();
}

double GIFExportPanelController::frameDelay() const
{
    return m_frameDelayField ? m_frameDelayField->doubleValue() : 0;
}

// Either control can send this. The value is clamped and written back to both, so 25 becomes 10 in
// the field, the stepper and the stored default, which loadWindow reads for the next panel.
void GIFExportPanelController::delayDidChange(NSObject* sender)
{
    double delay =
        sender == m_frameDelayStepper ? m_frameDelayStepper->doubleValue() : m_frameDelayField->doubleValue();
    delay = std::clamp(delay, minimumFrameDelay, maximumFrameDelay);
    m_frameDelayField->setDoubleValue(delay);
    m_frameDelayStepper->setDoubleValue(delay);
    Defaults->setDouble(delay, TimeLapseInterval);
}

// --- The list and the preview

void GIFExportPanelController::setGrabItems(std::vector<GrabItemRef> items)
{
    m_grabItems = std::move(items);
    listDidChange();
    if (m_tableView) {
        m_tableView->reloadData();
        // listDidChange chose the row before the table had reloaded, so the selection is applied
        // again to the new rows.
        setCurrentIndex(m_currentIndex);
    }
}

// Goes back to the first frame after the list changes. The index is cleared first so that
// showNextFrame has nothing to step from and picks index 0, or none when the list is empty.
void GIFExportPanelController::listDidChange()
{
    if (!m_imageView)
        return;
    m_imageView->setImage(nullptr);
    setCurrentIndex(std::nullopt);
    showNextFrame(nullptr);
}

// The single place where the current frame changes. An index outside the list counts as none. The
// text counts from one: index 2 of 5 grabs reads "3 / 5".
void GIFExportPanelController::setCurrentIndex(std::optional<NSInteger> index)
{
    if (index && (*index < 0 || *index >= NSInteger(m_grabItems.size())))
        index.reset();
    // Stored before the table is touched: a selection change made below can call
    // tableViewSelectionDidChange, which finds the same index here and stops instead of calling
    // back.
    m_currentIndex = index;
    if (!m_imageView)
        return;
    if (index) {
        m_imageView->setImage(m_grabItems[std::size_t(*index)]->thumbnail());
        m_frameField->setStringValue(std::to_string(*index + 1) + " / " + std::to_string(m_grabItems.size()));
        if (m_tableView->selectedRowIndexes() != NSIndexSet(*index))
            m_tableView->selectRowIndexes(NSIndexSet(*index), false);
    } else {
        m_imageView->setImage(nullptr);
        m_frameField->setStringValue(local(MB, "GIFExportPanelController.FrameDesc.NoFrame"));
        if (m_tableView->numberOfSelectedRows() > 0)
            m_tableView->deselectAll();
    }
}

// Wraps around: with 3 grabs, index 2 goes to 0. Without a current frame it starts at the first.
void GIFExportPanelController::showNextFrame(NSObject*)
{
    const auto count = NSInteger(m_grabItems.size());
    if (m_currentIndex && *m_currentIndex < count - 1)
        setCurrentIndex(*m_currentIndex + 1);
    else
        setCurrentIndex(count > 0 ? std::optional<NSInteger>(0) : std::nullopt);
}

// Wraps the other way: with 3 grabs, index 0 goes to 2, as does having no current frame.
void GIFExportPanelController::showPreviousFrame(NSObject*)
{
    const auto count = NSInteger(m_grabItems.size());
    if (m_currentIndex && *m_currentIndex > 0)
        setCurrentIndex(*m_currentIndex - 1);
    else
        setCurrentIndex(count > 0 ? std::optional<NSInteger>(count - 1) : std::nullopt);
}

// Removes one grab, the first selected row. It beeps when nothing is selected or a single grab is
// left, so removal cannot empty the list.
void GIFExportPanelController::removeSelectedItems(NSObject*)
{
    const std::optional<NSInteger> row = nillableFirstIndex(m_tableView->selectedRowIndexes());
    if (!row || m_grabItems.size() <= 1 || *row >= NSInteger(m_grabItems.size())) {
        NSBeep();
        return;
    }
    m_grabItems.erase(m_grabItems.begin() + *row);
    listDidChange();
    m_tableView->reloadData();
    setCurrentIndex(m_currentIndex);
}

// --- Ending

void GIFExportPanelController::beginSheetForWindow(NSWindow* parent, std::function<void(NSModalResponse)> completion)
{
    NSWindow* panel = window();
    m_sheetParent = parent;
    m_sheetCompletion = std::move(completion);
    if (parent) {
        // The window type bits are replaced and the other flags kept. Qt hides a window on
        // setParent, which lets the new modality take effect when the panel is shown again below.
        panel->setParent(parent, (panel->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
        panel->setWindowModality(Qt::WindowModal);
        const CGRect parentFrame = parent->frame();
        const CGRect frame = panel->frame();
        // Centres the panel with its top edge on the parent's, y growing upwards: for a parent at
        // (100, 100) sized 800 by 600 and a panel of 620 by 418, the origin is (190, 282).
        panel->setFrameOrigin(CGPointMake(CGRectGetMidX(parentFrame) - frame.size.width / 2,
                                          CGRectGetMaxY(parentFrame) - frame.size.height));
    }
    panel->makeKeyAndOrderFront(nullptr);
}

// Ends a sheet once: the parent pointer doubles as the mark of an open sheet and is cleared first,
// so a repeated call returns without running the completion again.
void GIFExportPanelController::endSheet(NSModalResponse returnCode)
{
    if (!m_sheetParent)
        return;
    m_sheetParent = nullptr;
    if (NSWindow* panel = window()) {
        panel->orderOut(nullptr);
        // A window of its own again: it no longer goes with the other window.
        panel->setWindowModality(Qt::NonModal);
        panel->setParent(nullptr, (panel->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    }
    if (auto completion = std::move(m_sheetCompletion)) {
        // Cleared before the completion runs, so that a completion which begins a new sheet does
        // not have its own one wiped.
        m_sheetCompletion = nullptr;
        completion(returnCode);
    }
}

void GIFExportPanelController::cancelExportation(NSObject*)
{
    // Ending the edit first sends a half-typed delay through delayDidChange, so it is stored even
    // though the export is cancelled.
    forceEndEditing(*window());
    endSheet(NSModalResponseCancel);
}

// Asks for the file in a second sheet over this one. Cancelling that sheet, or an empty path,
// cancels the whole export and does not return to the panel.
void GIFExportPanelController::validateExportation(NSObject*)
{
    forceEndEditing(*window());
    auto panel = std::make_shared<NSSavePanel>();
    panel->canCreateDirectories = true;
    panel->nameFieldStringValue = m_saveName.value_or("");
    panel->allowedFileTypes = {"gif"};
    std::weak_ptr<char> alive = m_life;
    // The closure holds the save panel so that its URL can be read when the answer comes, and
    // checks the life token because the controller may be gone by then.
    panel->beginSheetModalForWindow(window(), [this, alive, panel](NSModalResponse response) {
        if (alive.expired())
            return;
        if (response == NSModalResponseOK && !panel->URL().path().empty()) {
            m_fileURL = panel->URL();
            endSheet(NSModalResponseOK);
        } else {
            m_fileURL.reset();
            endSheet(NSModalResponseCancel);
        }
    });
}

// --- Table

NSInteger GIFExportPanelController::numberOfRowsInTableView(NSTableView*)
{
    return NSInteger(m_grabItems.size());
}

NSObjectValue GIFExportPanelController::tableViewObjectValue(NSTableView*, NSTableColumn* column, NSInteger row)
{
    if (!column || row < 0 || row >= NSInteger(m_grabItems.size()))
        return {};
    if (column->identifier() == "Index")
        return NSObjectValue(row + 1);
    if (column->identifier() == "Time")
        return NSObjectValue(hhmmssmsDesc(m_grabItems[std::size_t(row)]->time()));
    return {};
}

// Packs the rows as a plain array of integers, the form acceptRowsData reads; both ways of
// starting a drag use it.
std::optional<NSData> GIFExportPanelController::archivedRows(const NSIndexSet& rows) const
{
    NSArray indexes;
    for (const NSInteger row : rows)
        indexes.emplace_back(row);
    return NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue(std::move(indexes)));
}

bool GIFExportPanelController::tableViewWriteRowsWithIndexes(NSTableView*, const NSIndexSet& rows,
                                                             NSPasteboard& pasteboard)
{
    const auto data = archivedRows(rows);
    if (data)
        pasteboard.setData(std::vector<std::uint8_t>(data->begin(), data->end()), rowsPasteboardType());
    return true;
}

void GIFExportPanelController::startRowDrag(NSInteger row)
{
    if (row < 0 || row >= NSInteger(m_grabItems.size()))
        return;
    const auto data = archivedRows(NSIndexSet(row));
    if (!data)
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(rowsPasteboardType())),
                  QByteArray(reinterpret_cast<const char*>(data->data()), qsizetype(data->size())));
    // The table is the drag's source, which the drop methods compare with to recognise their own
    // rows. The drag takes ownership of the data.
    auto* drag = new QDrag(m_tableView);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

NSDragOperation GIFExportPanelController::tableViewValidateDrop(NSTableView*, const NSDraggingInfo& info, NSInteger,
                                                                NSTableViewDropOperation)
{
    // Rows dragged from another panel's table, or from another program, are not ours to move.
    return info.draggingSource() == m_tableView ? NSDragOperationEvery : NSDragOperationNone;
}

bool GIFExportPanelController::tableViewAcceptDrop(NSTableView*, const NSDraggingInfo& info, NSInteger row,
                                                   NSTableViewDropOperation)
{
    if (info.draggingSource() != m_tableView)
        return false;
    return acceptRowsData(info.dataForType(rowsPasteboardType()), row);
}

// Moves one grab to the gap before row, where a row equal to the count means the end. Missing data
// refuses the drop; an unusable archive or an out-of-range position is accepted but changes
// nothing.
bool GIFExportPanelController::acceptRowsData(const std::optional<NSData>& data, NSInteger row)
{
    if (!data)
        return false;
    // The archive is read as outside input: a list of integers only.
    const auto root = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
    const NSArray* indexes = root ? root->array() : nullptr;
    if (!indexes || indexes->empty())
        return true;
    // The first entry alone is used, even if the archive lists several rows.
    const NSNumber* first = indexes->front().number();
    if (!first || !first->isInteger())
        return true;
    const NSInteger from = first->integerValue();
    const auto count = NSInteger(m_grabItems.size());
    if (from < 0 || from >= count || row < 0 || row > count)
        return true;
    const GrabItemRef moved = m_grabItems[std::size_t(from)];
    m_grabItems.insert(m_grabItems.begin() + row, moved);
    listDidChange();
    // The insertion pushes the old entry down one place when the gap is at or above it. With A B
    // C, moving 0 to 3 gives A B C A and erases 0, leaving B C A; moving 2 to 0 gives C A B C and
    // erases 3, leaving C A B.
    m_grabItems.erase(m_grabItems.begin() + (row <= from ? from + 1 : from));
    listDidChange();
    m_tableView->reloadData();
    setCurrentIndex(m_currentIndex);
    return true;
}

// Makes the preview follow the table. A selection of several rows shrinks to its first, since
// setCurrentIndex selects that row alone; an empty selection clears the preview.
void GIFExportPanelController::tableViewSelectionDidChange(NSTableView* tableView)
{
    const std::optional<NSInteger> first = nillableFirstIndex(tableView->selectedRowIndexes());
    if (first != m_currentIndex || (first && tableView->numberOfSelectedRows() > 1))
        setCurrentIndex(first);
}
