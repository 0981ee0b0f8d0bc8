/*
 * Exercises small helpers for views, popovers, tables and the application, and then dragging files
 * that are written only on demand. View tests compare frames, flags and window geometry, running
 * the main queue where work is deferred. The bundle and drag tests use real files: they write
 * content, let the code find or deliver it, and read back the result.
 */
#include "ControlTestSupport.h"

#include "OrbelAppKit/Core/Sources/Components/PlainViews/FlippedView.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSApplication+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSPopover+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSTableView+Extension.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSView+Extension.h"
#include "Platform/AppKit/NSFilePromiseDrag.h"
#include "Platform/AppKit/NSViewController.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/Foundation/NSBundle.h"
#include "tests/Support/FileTestSupport.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

TEST(ViewExtension, SetFrameCenterMovesTheOriginAndKeepsTheSize)
{
    NSView view(CGRectMake(5, 5, 100, 50));
    setFrameCenter(view, {10, 10});
    // Half of 100 by 50 is taken from the centre: 10 - 50 = -40 and 10 - 25 = -15.
    EXPECT_EQ(view.frame(), CGRectMake(-40, -15, 100, 50));
}

TEST(ViewExtension, FilledSubviewsTakeTheBoundsAndFollowTheSize)
{
    NSView view(CGRectMake(0, 0, 80, 60));
    removeAllSubviews(view);
    EXPECT_TRUE(view.subviews().empty());
    view.addSubview(new NSView(CGRectMake(0, 0, 5, 5)));
    view.addSubview(new NSView(CGRectMake(0, 0, 5, 5)));
    // Its own frame differs from the parent's bounds, so the match below must come from the
    // helper. The two views added before it have to go.
    auto* filled = new NSView(CGRectMake(1, 2, 3, 4));
    setFilledSubview(view, filled);
    ASSERT_EQ(view.subviews().size(), 1u);
    EXPECT_EQ(view.subviews()[0], filled);
    EXPECT_EQ(filled->frame(), view.bounds());
    EXPECT_EQ(filled->autoresizingMask(), NSViewWidthSizable | NSViewHeightSizable);
}

TEST(ViewExtension, AsyncNeedsDisplayMarksTheViewOnALaterTurnOnly)
{
    NSView view(CGRectMake(0, 0, 10, 10));
    // The flag is cleared first, so that only the deferred call can set it again.
    view.setNeedsDisplay(false);
    ASSERT_FALSE(view.needsDisplay());
    asyncNeedsDiplay(view);
    EXPECT_FALSE(view.needsDisplay());
    EXPECT_TRUE(dispatch_main_queue_run_until([&] { return view.needsDisplay(); }, 5));

    // Here the view is deleted while its request is still queued, so the queued work must not
    // touch it.
    auto* gone = new NSView(CGRectMake(0, 0, 10, 10));
    asyncNeedsDiplay(*gone);
    delete gone;
    // The condition is never true, so the queue runs for the whole interval and the pending
    // request gets its turn. The result says nothing and is not checked.
    dispatch_main_queue_run_until([] { return false; }, 0.05);
}

TEST(PopoverExtension, TopAndBottomAreTheViewsVisualOnesLeftAndRightIgnoreFlipping)
{
    NSView plainAnchor(CGRectMake(0, 0, 50, 20));
    FlippedView flippedAnchor(CGRectMake(0, 0, 50, 20));
    // The position leaves space on all sides for the 40 by 30 popover, so it can stand where it is
    // asked to.
    plainAnchor.move(300, 300);
    flippedAnchor.move(300, 300);
    plainAnchor.show();
    flippedAnchor.show();
    // The same expectations hold for both anchors although their y axes run in opposite
    // directions.
    for (NSView* anchor : {static_cast<NSView*>(&plainAnchor), static_cast<NSView*>(&flippedAnchor)}) {
        SCOPED_TRACE(anchor->isFlipped() ? "flipped" : "unflipped");
        NSPopover popover;
        auto content = std::make_shared<NSViewController>();
        content->setView(new NSView(CGRectMake(0, 0, 40, 30)));
        popover.setContentViewController(content);
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        showAtTopOfView(popover, anchor);
        // Screen y grows downwards, so "above" means a smaller y. A QRect's bottom is its top plus
        // height minus one, so these checks let the edges share one pixel. For an anchor with its
        // top at 300 and height 20, bottom is 319, and a popover below it may start there.
        EXPECT_LE(popover.popoverWindow()->geometry().bottom(), anchorRect.top());
        showAtBottomOfView(popover, anchor);
        EXPECT_GE(popover.popoverWindow()->geometry().top(), anchorRect.bottom());
        showAtLeftOfView(popover, anchor);
        EXPECT_LE(popover.popoverWindow()->geometry().right(), anchorRect.left());
        showAtRightOfView(popover, anchor);
        EXPECT_GE(popover.popoverWindow()->geometry().left(), anchorRect.right());
    }
}

TEST(TableExtension, ReloadingRowsOfATableWithoutColumnsIsHarmless)
{
    NSTableView table(CGRectMake(0, 0, 100, 100));
    // The rows and columns 0 to 2 do not exist in this table, so both calls must cope with indexes
    // that match nothing.
    reloadDataForRowIndexes(table, NSIndexSet(NSMakeRange(0, 3)));
    reloadDataForColumnsIndexes(table, NSIndexSet(NSMakeRange(0, 3)));
    EXPECT_EQ(table.numberOfColumns(), 0);
}

TEST(ApplicationExtension, SupportedExtensionsFollowTheDocumentTypesInOrder)
{
    const auto folder = OrbelTest::freshFolder("App");
    // Only an array made up entirely of strings counts. The entry without the key, the one with a
    // bare string and the one mixing "mkv" with a number add nothing. The repeated "mp4" in the
    // last entry is kept.
    OrbelTest::writeFile(folder / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleDocumentTypes</key><array>
  <dict><key>CFBundleTypeExtensions</key><array><string>mov</string><string>mp4</string></array></dict>
  <dict><key>CFBundleTypeName</key><string>no extensions</string></dict>
  <dict><key>CFBundleTypeExtensions</key><string>avi</string></dict>
  <dict><key>CFBundleTypeExtensions</key><array><string>mkv</string><integer>3</integer></array></dict>
  <dict><key>CFBundleTypeExtensions</key><array><string>mp4</string></array></dict>
</array></dict></plist>)");
    // The main bundle has to be set first, because the function under test takes no argument and
    // reads the document types from there.
    ASSERT_TRUE(NSBundle::setMainBundlePath(folder.string()));
    EXPECT_EQ(supportedFileExtensions(), (std::vector<std::string>{"mov", "mp4", "mp4"}));
}

TEST(FilePromiseDrag, ANameThatIsNotUTF8ArrivesAsTheFileItIs)
{
    NSFilePromiseDrag drag(
        [&](const std::string& folder) {
            // A lone 0xE9 before a hyphen is not valid UTF-8. The file is written under exactly
            // the name that is returned below.
            OrbelTest::writeFile(std::filesystem::path(folder) / "caf\xE9-00-00-01-000.png", "png");
            return std::vector<std::string>{"caf\xE9-00-00-01-000.png"};
        },
        {"public.png"});
    // What the desktop hands the target: the list's text, each byte of the name percent-encoded.
    const QByteArray list = drag.makeMimeData()->data("text/uri-list");
    // The byte must appear as the single escape %E9. Had the name been converted to text first,
    // other bytes would be listed and the target would look for a different file.
    ASSERT_TRUE(list.contains("/caf%E9-00-00-01-000.png\r\n")) << list.toStdString();
    ASSERT_TRUE(list.startsWith("file:///"));
    const std::filesystem::path file = QByteArray::fromPercentEncoding(list.trimmed().mid(7)).toStdString();
    EXPECT_EQ(OrbelTest::readFile(file), "png");
}

TEST(FilePromiseDrag, WritesTheFilesOnlyWhenTheDropAsksAndOnlyOnce)
{
    int writes = 0;
    NSFilePromiseDrag drag(
        [&](const std::string& folder) {
            ++writes;
            OrbelTest::writeFile(std::filesystem::path(folder) / "Movie-00.00.01.png", "png");
            OrbelTest::writeFile(std::filesystem::path(folder) / "Movie-00.00.02.png", "png");
            // Of these four names only the first two may be delivered: the third leads out of the
            // folder, and the fourth was never written.
            return std::vector<std::string>{"Movie-00.00.01.png", "Movie-00.00.02.png", "../escape.png", "missing.png"};
        },
        {"public.png"});
    auto data = drag.makeMimeData();
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_TRUE(data->hasFormat("image/png")) << "the drag announces the files' content type";
    // Asking which formats are offered must not count as a drop.
    EXPECT_EQ(writes, 0) << "nothing is written until a drop asks";

    // This is the first request for the data itself, so the writer runs here.
    const QList<QUrl> urls = data->urls();
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(urls.size(), 2) << "names outside the folder, or not written, are left out";
    const std::filesystem::path first = urls[0].toLocalFile().toStdString();
    EXPECT_EQ(first.filename(), "Movie-00.00.01.png");
    // The file's parent is the folder made for this drag, and that folder lies directly in the
    // common promises folder.
    EXPECT_EQ(first.parent_path().parent_path(), std::filesystem::path(NSFilePromiseDrag::promisesFolder()));
    EXPECT_EQ(OrbelTest::readFile(first), "png");
    // A second request gets the same list again, and the counter shows that the writer did not run
    // twice.
    EXPECT_EQ(data->urls(), urls);
    EXPECT_EQ(writes, 1);

    // Another drag gets a folder of its own.
    NSFilePromiseDrag other(
        [](const std::string& folder) {
            OrbelTest::writeFile(std::filesystem::path(folder) / "Movie-00.00.01.png", "other");
            return std::vector<std::string>{"Movie-00.00.01.png"};
        },
        {});
    const QList<QUrl> otherUrls = other.makeMimeData()->urls();
    ASSERT_EQ(otherUrls.size(), 1);
    // Both drags use the same file name, so different URLs mean different folders. The first file
    // must still hold "png" and not "other".
    EXPECT_NE(otherUrls[0], urls[0]);
    EXPECT_EQ(OrbelTest::readFile(first), "png");
}
