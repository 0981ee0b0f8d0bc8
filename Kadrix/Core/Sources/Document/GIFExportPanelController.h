#pragma once

#include "Kadrix/Core/Sources/Document/GrabItem.h"
#include "OrbelAppKit/Core/Sources/Components/LayeredImageView/LayeredImageView.h"
#include "Platform/AppKit/NSModalResponse.h"
#include "Platform/AppKit/NSStepper.h"
#include "Platform/AppKit/NSTableView.h"
#include "Platform/AppKit/NSTextField.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Foundation/NSURL.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sheet in which the user reviews the frames of an animated GIF before choosing where to
// save it: the list of frames (position and time), a preview with its counter, stepping,
// removing and reordering by dragging rows. It writes nothing: the document reads grabItems and
// fileURL when the sheet ends. The window comes from the form "GIFExportPanel".
class GIFExportPanelController : public NSWindowController, public NSTableViewDataSource, public NSTableViewDelegate {
public:
    // The private type of the table's row drags: the bundle identifier followed by
    // ".GIFTableViewDragAndDrop".
    static std::string rowsPasteboardType();

    GIFExportPanelController();
    ~GIFExportPanelController() override;

    std::string className() const override { return "GIFExportPanelController"; }

    void loadWindow() override;
    void windowDidLoad() override;

    NSTableView* tableView() const { return m_tableView; }
    LayeredImageView* imageView() const { return m_imageView; }
    NSTextField* frameField() const { return m_frameField; }
    NSTextField* frameDelayField() const { return m_frameDelayField; }
    NSStepper* frameDelayStepper() const { return m_frameDelayStepper; }

    const std::vector<GrabItemRef>& grabItems() const { return m_grabItems; }
    // Every assignment shows the first frame again.
    void setGrabItems(std::vector<GrabItemRef> items);
    double frameDelay() const;
    const std::optional<std::string>& saveName() const { return m_saveName; }
    void setSaveName(std::optional<std::string> name) { m_saveName = std::move(name); }
    const std::optional<NSURL>& fileURL() const { return m_fileURL; }
    void setFileURL(std::optional<NSURL> url) { m_fileURL = std::move(url); }
    const std::optional<NSInteger>& currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(std::optional<NSInteger> index);

    void showPreviousFrame(NSObject* sender);
    void showNextFrame(NSObject* sender);
    void removeSelectedItems(NSObject* sender);
    void cancelExportation(NSObject* sender);
    void validateExportation(NSObject* sender);

    // The panel as a sheet of a window: modal for that window only; the completion runs when
    // the panel ends it (cancel, or the save panel's answer) with the return code.
    void beginSheetForWindow(NSWindow* parent, std::function<void(NSModalResponse)> completion);
    bool isSheet() const { return m_sheetParent != nullptr; }
    void endSheet(NSModalResponse returnCode);

    // --- Table
    NSInteger numberOfRowsInTableView(NSTableView* tableView) override;
    NSObjectValue tableViewObjectValue(NSTableView* tableView, NSTableColumn* column, NSInteger row) override;
    // The archived rows under the private type; every drag of rows is allowed.
    bool tableViewWriteRowsWithIndexes(NSTableView* tableView, const NSIndexSet& rows, NSPasteboard& pasteboard);
    // The data of a row drag (what writeRows puts on its pasteboard).
    std::optional<NSData> archivedRows(const NSIndexSet& rows) const;
    NSDragOperation tableViewValidateDrop(NSTableView* tableView, const NSDraggingInfo& info, NSInteger row,
                                          NSTableViewDropOperation operation) override;
    bool tableViewAcceptDrop(NSTableView* tableView, const NSDraggingInfo& info, NSInteger row,
                             NSTableViewDropOperation operation) override;
    // The reorder of a drop at `row` of the rows in the archive; answers false without one.
    bool acceptRowsData(const std::optional<NSData>& data, NSInteger row);
    void tableViewSelectionDidChange(NSTableView* tableView) override;

private:
    void listDidChange();
    void startRowDrag(NSInteger row);
    void delayDidChange(NSObject* sender);

    NSTableView* m_tableView = nullptr;
    LayeredImageView* m_imageView = nullptr;
    NSTextField* m_frameField = nullptr;
    NSTextField* m_frameDelayField = nullptr;
    NSStepper* m_frameDelayStepper = nullptr;
    std::vector<GrabItemRef> m_grabItems;
    std::optional<std::string> m_saveName;
    std::optional<NSURL> m_fileURL;
    std::optional<NSInteger> m_currentIndex;
    QPointer<NSWindow> m_sheetParent;
    std::function<void(NSModalResponse)> m_sheetCompletion;
    std::unique_ptr<QObject> m_rowDragFilter;
    std::shared_ptr<char> m_life = std::make_shared<char>();
};
