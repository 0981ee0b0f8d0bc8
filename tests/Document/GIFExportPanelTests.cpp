/*
 * Drives the GIF export panel by calling the handlers that its table, buttons and sheet use, then
 * reads back the grab list, the frame label and the selected row. A row drag is reproduced as
 * data: archivedRows packs the indexes, and acceptRowsData unpacks them and reorders the list,
 * either directly or through the table's drop methods. The panel must have its items before any of
 * this, since rows, label and selection all follow from that list.
 */
#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/NSDraggingInfo.h"
#include "Platform/Foundation/NSCoder.h"

#include <QMimeData>

using namespace DocumentTest;

namespace {

// The times differ, so a row's time text tells which item it holds. Lists are compared by pointer,
// so a test must keep the returned vector if it wants to check the order later.
std::vector<GrabItemRef> threeItems()
{
    return {std::make_shared<GrabItem>(seconds(1), MovieEdition()),
            std::make_shared<GrabItem>(seconds(2), MovieEdition()),
            std::make_shared<GrabItem>(seconds(3), MovieEdition())};
}

TEST(GIFExportPanel, RowsMoveByTheFirstDraggedIndexAndTheListEndsOnItsFirstFrame)
{
    const auto items = threeItems();
    // The tuple holds references, so a, b and c are the very pointers in items and the expected
    // orders compare by identity.
    const auto& [a, b, c] = std::tie(items[0], items[1], items[2]);
    // The row is the gap the dragged item drops into, counted before it is taken out. From 0 to 2,
    // removing a shifts the gap down to 1, which gives b, a, c. Gaps 1 and 2 both touch row 1, so
    // dropping b there changes nothing.
    const struct {
        NSInteger from;
        NSInteger row;
        std::vector<GrabItemRef> order;
    } cases[] = {
        {2, 0, {c, a, b}}, // row 3 above row 1
        {0, 3, {b, c, a}}, // row 1 to the end
        {0, 2, {b, a, c}}, // row 1 onto row 3
        {1, 1, {a, b, c}}, // onto its own row
        {1, 2, {a, b, c}}, // just below itself
    };
    for (const auto& each : cases) {
        GIFExportPanelController panel;
        panel.setGrabItems(items);
        // Leaves the first frame beforehand. Without this step, "1 / 3" and row 0 below could be
        // left over from setGrabItems instead of being set by the drop.
        panel.showNextFrame(nullptr);
        EXPECT_TRUE(panel.acceptRowsData(panel.archivedRows(NSIndexSet(each.from)), each.row));
        EXPECT_EQ(panel.grabItems(), each.order) << each.from << " to " << each.row;
        EXPECT_EQ(panel.frameField()->stringValue(), "1 / 3");
        EXPECT_EQ(panel.tableView()->selectedRowIndexes(), NSIndexSet(NSInteger(0)));
    }
}

TEST(GIFExportPanel, OnlyItsOwnTablesRowsAreTakenAndBrokenArchivesChangeNothing)
{
    GIFExportPanelController panel;
    const auto items = threeItems();
    panel.setGrabItems(items);
    const std::string type = GIFExportPanelController::rowsPasteboardType();
    EXPECT_EQ(type, MB->bundleIdentifier().value_or("") + ".GIFTableViewDragAndDrop");
    QMimeData mime;
    const auto data = panel.archivedRows(NSIndexSet(NSInteger(2)));
    ASSERT_TRUE(data.has_value());
    // Qt files its data under MIME names, so the pasteboard type is translated first. QByteArray
    // copies the bytes.
    mime.setData(QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(type)),
                 QByteArray(reinterpret_cast<const char*>(data->data()), qsizetype(data->size())));
    // From another panel's table, or from elsewhere: refused.
    GIFExportPanelController other;
    // The payload is the valid one used again further down and only the dragging source differs,
    // so the refusal can rest on nothing but the source.
    const NSDraggingInfo foreign(&mime, {0, 0}, NSDragOperationEvery, panel.window(), other.tableView());
    EXPECT_EQ(panel.tableViewValidateDrop(panel.tableView(), foreign, 0, NSTableViewDropAbove), NSDragOperationNone);
    EXPECT_FALSE(panel.tableViewAcceptDrop(panel.tableView(), foreign, 0, NSTableViewDropAbove));
    const NSDraggingInfo outside(&mime, {0, 0}, NSDragOperationEvery, panel.window(), nullptr);
    EXPECT_FALSE(panel.tableViewAcceptDrop(panel.tableView(), outside, 0, NSTableViewDropAbove));
    EXPECT_EQ(panel.grabItems(), items);
    // From its own table: moved.
    const NSDraggingInfo own(&mime, {0, 0}, NSDragOperationEvery, panel.window(), panel.tableView());
    EXPECT_EQ(panel.tableViewValidateDrop(panel.tableView(), own, 0, NSTableViewDropOn), NSDragOperationEvery);
    EXPECT_TRUE(panel.tableViewAcceptDrop(panel.tableView(), own, 0, NSTableViewDropAbove));
    // Row 2 dropped into gap 0 turns 1, 2, 3 into 3, 1, 2.
    EXPECT_EQ(panel.grabItems(), (std::vector<GrabItemRef>{items[2], items[0], items[1]}));

    // Archives that are no list of rows, an empty list, a row outside: accepted, nothing moves.
    const std::vector<GrabItemRef> now = panel.grabItems();
    const std::vector<std::optional<NSData>> broken = {
        NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue("rows")),
        NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue(NSArray{})),
        panel.archivedRows(NSIndexSet(NSInteger(7))),
        NSData{1, 2, 3},
    };
    for (const auto& archive : broken) {
        EXPECT_TRUE(panel.acceptRowsData(archive, 0));
        EXPECT_EQ(panel.grabItems(), now);
    }
    // The result says whether there was data to read, not whether a row moved: unusable bytes give
    // true, no data at all gives false.
    EXPECT_FALSE(panel.acceptRowsData(std::nullopt, 0));
}

TEST(GIFExportPanel, RemovingKeepsTheLastFrameAndTheTableShowsPositionsAndTimes)
{
    GIFExportPanelController panel;
    const auto items = threeItems();
    panel.setGrabItems(items);
    NSTableColumn* index = panel.tableView()->tableColumnWithIdentifier("Index");
    NSTableColumn* time = panel.tableView()->tableColumnWithIdentifier("Time");
    ASSERT_NE(index, nullptr);
    ASSERT_NE(time, nullptr);
    // Rows count from 0 but the column shows positions from 1, so row 2 reads 3.
    EXPECT_EQ(panel.tableViewObjectValue(panel.tableView(), index, 2), NSObjectValue(NSInteger(3)));
    EXPECT_EQ(panel.tableViewObjectValue(panel.tableView(), time, 2), NSObjectValue("00:00:03:000"));
    // Several rows selected collapse to the first.
    panel.tableView()->selectRowIndexes(indexSetWithI1I2(1, 2), false);
    EXPECT_EQ(panel.frameField()->stringValue(), "2 / 3");
    panel.removeSelectedItems(nullptr);
    EXPECT_EQ(panel.grabItems(), (std::vector<GrabItemRef>{items[0], items[2]}));
    // The label is back on the first frame after the removal, so the next call removes items[0]
    // and leaves items[2].
    EXPECT_EQ(panel.frameField()->stringValue(), "1 / 2");
    panel.removeSelectedItems(nullptr);
    panel.removeSelectedItems(nullptr); // one frame left: a beep
    EXPECT_EQ(panel.grabItems(), std::vector<GrabItemRef>{items[2]});
    // Removing stops at one frame, but an empty list can still be set from outside. There is then
    // no current index, and the label shows a localized text instead of a count.
    panel.setGrabItems({});
    EXPECT_EQ(panel.frameField()->stringValue(), local(MB, "GIFExportPanelController.FrameDesc.NoFrame"));
    EXPECT_EQ(panel.currentIndex(), std::nullopt);
}

TEST(GIFExportPanel, CancellingEndsTheSheetWithoutALocation)
{
    GIFExportPanelController panel;
    panel.setGrabItems(threeItems());
    NSWindow parent(CGRectMake(0, 0, 800, 600), NSWindowStyleMaskTitled);
    std::vector<NSModalResponse> ends;
    panel.beginSheetForWindow(&parent, [&](NSModalResponse response) { ends.push_back(response); });
    EXPECT_TRUE(panel.isSheet());
    panel.cancelExportation(nullptr);
    // Comparing the whole vector checks that the handler ran exactly once, and before
    // cancelExportation returned.
    EXPECT_EQ(ends, std::vector<NSModalResponse>{NSModalResponseCancel});
    EXPECT_EQ(panel.fileURL(), std::nullopt);
    EXPECT_FALSE(panel.isSheet());
}

} // namespace
