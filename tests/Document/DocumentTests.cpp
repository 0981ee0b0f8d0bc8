/*
 * Opens fixture movies as documents and drives them from end to end: grabbing, exporting, dragging
 * out, the GIF panel, copying, sharing, restoring and closing. A fixture class owns the opened
 * documents, resets the user defaults and puts the animation clock under manual time. Most actions
 * return before their work is done, so a test checks what changes at once, then runs the main
 * queue until a condition holds, and then reads the result. Pictures are checked by the frame
 * number read from their pixels, compared with the frame expected at the grab's time. Dialogs are
 * answered by a script that must be filled before the action that opens them.
 */
#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GIFExportPanelController.h"
#include "Kadrix/Core/Sources/Document/GrabsThumbnailer.h"
#include "OrbelAppKit/Core/Sources/Extensions/NSScreen+Extension.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSMenuItem.h"
#include "Platform/AppKit/NSPasteboard.h"
#include "Platform/AppKit/NSSharingService.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "Platform/QuartzCore/CALayer.h"
#include "tests/Grabs/GrabFilesReading.h"
#include "tests/Support/FrameIndex.h"

#include <QClipboard>

#include <cmath>
#include <cstring>
#include <QGuiApplication>
#include <QMimeData>

using namespace DocumentTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

// Index25 shows frame k from k/25 s until the next one.
int frameAt(double secondsValue)
{
    // The small addition keeps a product that lands a hair below a whole number from falling to
    // the previous frame. For example 2.0 s gives 50, and 1.5 s gives 37.5 and so frame 37.
    return int(std::floor(secondsValue * 25 + 1e-9));
}

// Reads the first image of the file. The result is null when no image source can be made, so
// callers assert on it before they read sizes or pixels.
CGImageRef readImage(const fs::path& file)
{
    const auto source = CGImageSourceCreateWithURL(OrbelTest::fileURL(file));
    return source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
}

// The tag carries the raw value of an image format for the export actions; the other actions leave
// it at 0. Many callers pass a temporary, so the item lives just until the end of the call it is
// passed to.
std::shared_ptr<NSMenuItem> menuItem(const std::string& action, NSInteger tag = 0)
{
    auto item = std::make_shared<NSMenuItem>("", action);
    item->setTag(tag);
    return item;
}

// Counts the notifications of one name, from any sender.
class NotificationCounter : public NSObject {
public:
    // Create the counter before the action that sends the notification. Comparing the list of
    // senders with a list of one checks both who sent it and that it was sent once.
    explicit NotificationCounter(const std::string& name)
    {
        NC->addObserver(
            this, [this](const NSNotification& n) { senders.push_back(n.object); }, name, nullptr);
    }
    // The handler captures this, so it has to be unregistered before the object goes away.
    ~NotificationCounter() override { NC->removeObserver(this); }
    std::vector<NSObject*> senders;
};

// Gives each test a fresh folder, unset defaults and manual animation time, and closes the
// documents it opened afterwards.
class DocumentEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With manual time the tests move animations on themselves, through finishAnimations,
        // instead of waiting for them.
        CAAnimationClock::useManualTime();
        // Defaults outlive a test: the flash settings test leaves two of these written. Clearing
        // them here makes every test of the class start from the same settings, whatever ran
        // before it.
        for (const char* key :
             {EnableFlashAnimation, EnableFlashSound, PreferredImageFormat, TimeLapseInterval, TimeLapseMaxSizeKey})
            Defaults->removeObjectForKey(key);
        folder = OrbelTest::freshFolder("document");
    }
    void TearDown() override
    {
        // The documents are closed before they are destroyed, and the queue then runs so that work
        // left on it is handled before the next test. The clock goes back to system time last.
        for (auto& document : documents)
            document->close();
        documents.clear();
        settle();
        CAAnimationClock::useSystemTime();
    }

    // The reference stays good when more documents are opened: the vector may move its pointers,
    // but the documents themselves stay in place. The restoration block relies on this, using two
    // documents side by side.
    Document& open(const fs::path& file)
    {
        documents.push_back(openDocument(file));
        return *documents.back();
    }

    // Waits for the document's long work to end.
    bool waitForIdle(Document& document)
    {
        return runUntil([&] { return !document.isProcessing(); });
    }

    fs::path folder;
    // Owns the documents until TearDown, so they outlive the local variables of the test body.
    std::vector<std::unique_ptr<Document>> documents;
};

TEST_F(DocumentEndToEnd, AMovieThatCannotBePlayedOpensWithItsNoticeAndNothingToDo)
{
    // The counter comes first because the load notification is sent while the document is being
    // opened: it is expected right after open, with no queue run in between.
    NotificationCounter loads(DocumentDidLoadNotification);
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::TextAsMov));
    EXPECT_EQ(loads.senders, std::vector<NSObject*>{&document});
    EXPECT_FALSE(document.movie()->playable());
    EXPECT_FALSE(document.unplayableLabel()->isHidden());
    EXPECT_TRUE(document.grabButton()->isHidden());
    // An unplayable movie has no state of its own. The document is in Grabbing as usual, and the
    // hidden button and the refused menu items are what keep the user from acting.
    EXPECT_EQ(document.state(), DocumentState::Grabbing);
    for (const char* action : {"selectAll:", "deselectAll:", "removeSelection:", "removeAll:", "grabImage:",
                               "showExportMenu:", "showShareMenu:", "exportAsImage:", "exportAllAsImage:",
                               "exportAllAsGIF:", "copySelectedItem:", "showAutoPopover:"}) {
        auto item = menuItem(action);
        EXPECT_FALSE(document.validateMenuItem(*item)) << action;
    }
    // The flash and the sound still play; no grab is made.
    document.grabImage(nullptr);
    // A grab that must not appear gives no condition to wait for, so the queue is run for a fixed
    // time before the list is checked.
    settle(0.2);
    EXPECT_TRUE(document.grabsManager()->items().empty());
    EXPECT_EQ(document.flashSoundPlays(), 1);
}

TEST_F(DocumentEndToEnd, GrabsExportsGIFCopyRestorationAndClosing)
{
    NotificationCounter loads(DocumentDidLoadNotification);
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    ASSERT_TRUE(document.movie()->playable());
    EXPECT_EQ(loads.senders, std::vector<NSObject*>{&document});
    EXPECT_EQ(document.state(), DocumentState::Grabbing);
    EXPECT_TRUE(document.unplayableLabel()->isHidden());
    EXPECT_FALSE(document.grabButton()->isHidden());
    const std::shared_ptr<GrabsManager> manager = document.grabsManager();

    // --- A grab by hand at exactly 2 s, the picture turned right.
    {
        SCOPED_TRACE("grab by hand");
        ASSERT_TRUE(seekExactly(document, seconds(2.0)));
        // This is a copy of the edition, so the turned version has to be set back on the movie
        // before the grab.
        MovieEdition edition = document.movie()->imageEdition();
        edition.rotateRightInPlace();
        document.movie()->setImageEdition(edition);
        document.grabImage(nullptr);
        // The flash and its sound start inside grabImage and are checked before the queue runs.
        // The grab itself arrives later and is waited for below.
        ASSERT_NE(document.flashLayer(), nullptr);
        EXPECT_FLOAT_EQ(document.flashLayer()->opacity(), 1.0f);
        EXPECT_EQ(document.flashLayer()->superlayer(), document.movieView()->layer().get());
        EXPECT_EQ(document.flashSoundPlays(), 1);
        ASSERT_TRUE(runUntil([&] { return manager->items().size() == 1; }));
        const GrabItemRef item = manager->items()[0];
        EXPECT_EQ(CMTimeCompare(item->time(), seconds(2.0)), 0);
        EXPECT_EQ(item->edition().orientation, Orientation::Right);
        ASSERT_NE(item->thumbnail(), nullptr);
        EXPECT_GT(item->thumbnail()->height(), item->thumbnail()->width());
        const auto reading = OrbelTest::frameIndexInAnyOrientation(item->thumbnail());
        EXPECT_EQ(reading.frameIndex, frameAt(2.0));
        EXPECT_EQ(document.grabsField()->stringValue(), Document::grabsCountText(1));
        // The check above compares two results of the same text; this one makes sure that the
        // number really appears in it.
        EXPECT_NE(document.grabsField()->stringValue().find('1'), std::string::npos);
        // Adding a grab animates the strip, so the animations are finished before the cell's frame
        // is measured.
        finishAnimations();
        ASSERT_EQ(document.grabsView()->cells().size(), 1u);
        const GrabCell* cell = document.grabsView()->cells()[0];
        const CGFloat height = document.grabsView()->bounds().size.height;
        const CGFloat ratio = CGFloat(item->thumbnail()->width()) / CGFloat(item->thumbnail()->height());
        // The picture is 32 points less high than the strip, and the cell is 32 points wider than
        // the picture. A strip 152 high with a ratio of 0.75 would give 120 * 0.75 + 32 = 122.
        EXPECT_NEAR(cell->frame().size.width, (height - 32) * ratio + 32, 1e-6);
        EXPECT_EQ(cell->frame().origin.y, 0);
        // The flash fades after 0.4 s.
        ASSERT_TRUE(runUntil([&] { return document.flashLayer()->opacity() == 0.0f; }, 5.0));
    }

    // --- Automatic grabs: count 4 over 1 s to 5 s gives 1.5, 2.5, 3.5 and 4.5 s, added at once.
    {
        SCOPED_TRACE("automatic grabs");
        // Holds one entry for each add notification. The expected list {4} therefore means a
        // single notification with four grabs, not four with one each.
        std::vector<std::size_t> additions;
        NSObject observer;
        // The observer object just identifies the registration. The handler writes into a local
        // variable, so it is removed as soon as the generation has ended. Naming the manager as
        // sender leaves out the notifications of others.
        NC->addObserver(
            &observer,
            [&](const NSNotification& n) {
                if (n.userInfo && n.userInfo->count(GrabsItemsKey))
                    additions.push_back(n.userInfo->at(GrabsItemsKey).array()->size());
            },
            std::string(GrabsManagerItemsDidAddNotification), manager.get());
        GeneratePopoverController& popover = document.generatePopoverController();
        // Four frames over 4 s make slices of 1 s, and each grab is expected in the middle of its
        // slice: 1 + 0.5 = 1.5 s for the first, 4 + 0.5 = 4.5 s for the last.
        popover.setTimeRange(CMTimeRangeFromTimeToTime(seconds(1), seconds(5)));
        popover.setFramesCount(4);
        document.generateAutoGrabs(&popover);
        // Checked straight after the call: the state changes before any of the queued work runs.
        EXPECT_EQ(document.state(), DocumentState::Generating);
        EXPECT_TRUE(document.grabButton()->isHidden());
        EXPECT_FALSE(document.validateMenuItem(*menuItem("showAutoPopover:"))) << "the popover would refuse";
        std::vector<std::string> texts;
        // The predicate also samples the progress label each time it is asked, and keeps a text
        // when it differs from the last one. Intermediate percentages can be missed this way, so
        // the checks below look for just 0 and 100.
        ASSERT_TRUE(runUntil([&] {
            const std::string text = document.progressLabel()->stringValue();
            if (texts.empty() || texts.back() != text)
                texts.push_back(text);
            return !document.isProcessing();
        }));
        NC->removeObserver(&observer);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts.front().substr(0, 1), "G");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Generating : 0 %"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Generating : 100 %"), texts.end());
        EXPECT_EQ(additions, std::vector<std::size_t>{4});
        ASSERT_EQ(manager->items().size(), 5u);
        const double expected[] = {1.5, 2.5, 3.5, 4.5};
        for (std::size_t i = 0; i < 4; ++i) {
            // The shift by one skips the grab made by hand, which keeps its place at index 0: new
            // grabs go after it although the first of them is earlier in the movie.
            EXPECT_EQ(CMTimeCompare(manager->items()[i + 1]->time(), seconds(expected[i])), 0) << i;
            EXPECT_EQ(manager->items()[i + 1]->edition().orientation, Orientation::Right);
        }
        EXPECT_EQ(document.state(), DocumentState::Grabbing);
        EXPECT_TRUE(document.progressLabel()->isHidden());
        EXPECT_FALSE(document.grabButton()->isHidden());
        finishAnimations();
        EXPECT_EQ(document.grabsView()->cells().size(), 5u);
    }

    // --- Exports of every grab in the three formats; a file of the same name is replaced.
    {
        SCOPED_TRACE("exports");
        const GrabItemRef first = manager->items()[0];
        for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
            const fs::path out = folder / ("export-" + std::to_string(rawValue(format)));
            fs::create_directories(out);
            // The format is set before the name is asked for, because the extension of the file
            // name follows it.
            document.grabsExporter()->setFormat(format);
            const std::string firstName = document.grabsExporter()->fileNameForItem(*first);
            // An older file takes the name of the first grab. Five files in the folder at the end,
            // all readable as images, show that it was replaced and not kept beside a new one.
            OrbelTest::writeFile(out / firstName, "an older file");
            DialogScript script;
            // The answer is queued before the export is started, since the folder panel takes it
            // from the script when it opens.
            script.answer(DialogAnswer::ok({out.string()}));
            auto sender = menuItem("exportAllAsImage:", rawValue(format));
            document.exportAllAsImage(sender.get());
            // The export starts a little after the call. Without this wait the document would
            // still be idle, and waitForIdle could return before anything was written.
            ASSERT_TRUE(runUntil([&] { return document.state() == DocumentState::Exporting; }));
            EXPECT_FALSE(document.validateMenuItem(*menuItem("grabImage:")));
            EXPECT_TRUE(waitForIdle(document));
            // A single request means that the folder panel was shown and no failure alert followed
            // it.
            ASSERT_EQ(script.requests().size(), 1u);
            EXPECT_EQ(script.requests()[0].prompt, local(MB, "Document.ExportAllAsImage.PromptTitle"));
            EXPECT_FALSE(script.requests()[0].canChooseFiles);
            EXPECT_TRUE(script.requests()[0].canChooseDirectories);
            EXPECT_EQ(OrbelTest::fileNames(out).size(), 5u);
            for (const GrabItemRef& item : manager->items()) {
                // Each file is found by the name the exporter gives its grab, so a mix-up between
                // names and pictures shows in the frame number: the grab at 3.5 s must read as
                // frame 87.
                const fs::path file = out / document.grabsExporter()->fileNameForItem(*item);
                const CGImageRef image = readImage(file);
                ASSERT_NE(image, nullptr) << file;
                // Full size, turned right: 240 wide, 320 high.
                EXPECT_EQ(image->width(), 240u);
                EXPECT_EQ(image->height(), 320u);
                EXPECT_EQ(OrbelTest::frameIndexInAnyOrientation(image).frameIndex,
                          frameAt(CMTimeGetSeconds(item->time())));
            }
            if (format == ImageFormat::TIFF) {
                EXPECT_EQ(GrabsTest::tiffCompression(out / firstName), COMPRESSION_LZW);
            }
        }
        // The selected grabs only; a sender whose tag names no format does nothing.
        manager->setSelection(NSIndexSet(NSInteger(0)));
        {
            // The script has no answers here. It is there to record a dialog, and none may be
            // requested.
            DialogScript script;
            document.exportAsImage(menuItem("exportAsImage:", 7).get());
            settle();
            EXPECT_TRUE(script.requests().empty());
        }
        // A folder that cannot be written: the failure alert, then the state from the selection.
        DialogScript script;
        // Two answers are queued: the folder for the panel, then a button for the alert that
        // reports the failure.
        script.answer(DialogAnswer::ok({GrabsTest::unwritableFolder().string()})).answerButton(0);
        document.exportAsImage(menuItem("exportAsImage:", rawValue(ImageFormat::PNG)).get());
        ASSERT_TRUE(runUntil([&] { return script.requests().size() == 2; }));
        EXPECT_EQ(script.requests()[1].kind, DialogRequest::Kind::Alert);
        EXPECT_EQ(script.requests()[1].messageText, local(MB, "Document.ExportDidFailledAlert.MessageText"));
        EXPECT_TRUE(waitForIdle(document));
        // Grab 0 is still selected from above, so the document returns to Selecting and not to
        // Grabbing.
        EXPECT_EQ(document.state(), DocumentState::Selecting);
    }

    // --- Dragging grabs out with "PreferredImageFormat" 2 and a taken name.
    {
        SCOPED_TRACE("drag out");
        Defaults->setInteger(2, PreferredImageFormat);
        const fs::path out = folder / "dropped";
        fs::create_directories(out);
        const GrabItemRef item = manager->items()[0];
        // Set here to learn the .tiff name that is to be taken. The drop itself goes by the user
        // default, as the .png result further down shows.
        document.grabsExporter()->setFormat(ImageFormat::TIFF);
        const std::string taken = document.grabsExporter()->fileNameForItem(*item);
        OrbelTest::writeFile(out / taken, "taken");
        // The names are returned at once, while the files are written afterwards. The test
        // therefore checks the names first and waits before it reads the folder.
        const auto names = document.grabsViewDropItemsToURL(*document.grabsView(), {item}, OrbelTest::fileURL(out));
        ASSERT_TRUE(names.has_value());
        const std::string stem = fs::path(taken).stem().string();
        // Dragging out keeps an existing file and numbers the new one from 0, unlike the exports
        // above, which replace it.
        EXPECT_EQ(*names, std::vector<std::string>{stem + " (0).tiff"});
        EXPECT_TRUE(waitForIdle(document));
        EXPECT_EQ(OrbelTest::readFile(out / taken), "taken");
        EXPECT_NE(readImage(out / (stem + " (0).tiff")), nullptr);
        // A value that names no format writes PNG.
        Defaults->setInteger(9, PreferredImageFormat);
        const auto png = document.grabsViewDropItemsToURL(*document.grabsView(), {item}, OrbelTest::fileURL(out));
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(fs::path(png->front()).extension(), ".png");
        EXPECT_TRUE(waitForIdle(document));
        Defaults->removeObjectForKey(PreferredImageFormat);
    }

    // --- The GIF panel: five frames, the last moved first, the third removed, saved.
    {
        SCOPED_TRACE("GIF panel");
        manager->deselectAllItems();
        // A copy of the list from before the panel opens. The panel's edits are compared with it,
        // and so is the manager's own list, which must not change.
        const std::vector<GrabItemRef> items = manager->items();
        document.exportAllAsGIF(nullptr);
        GIFExportPanelController* panel = document.sheetController();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->frameField()->stringValue(), "1 / 5");
        EXPECT_EQ(panel->saveName(), document.movie()->title() + "-timelapse.gif");
        // Stepping goes round: back from the first frame is the last one, and forward from the
        // last is the first.
        panel->showPreviousFrame(nullptr);
        EXPECT_EQ(panel->frameField()->stringValue(), "5 / 5");
        panel->showNextFrame(nullptr);
        EXPECT_EQ(panel->frameField()->stringValue(), "1 / 5");
        // Does what dragging a row in the table would: row 4, counted from 0, is dropped at
        // position 0.
        ASSERT_TRUE(panel->acceptRowsData(panel->archivedRows(NSIndexSet(NSInteger(4))), 0));
        EXPECT_EQ(panel->grabItems(), (std::vector<GrabItemRef>{items[4], items[0], items[1], items[2], items[3]}));
        // Selecting a row shows its frame, and row 2 reads as 3 / 5. After the move this row holds
        // items[1], the grab at 1.5 s, so that is the one removed next.
        panel->tableView()->selectRowIndexes(NSIndexSet(NSInteger(2)), false);
        EXPECT_EQ(panel->frameField()->stringValue(), "3 / 5");
        panel->removeSelectedItems(nullptr);
        const std::vector<GrabItemRef> order = {items[4], items[0], items[2], items[3]};
        EXPECT_EQ(panel->grabItems(), order);
        // After the removal the panel shows its first frame again, out of the four that are left.
        EXPECT_EQ(panel->frameField()->stringValue(), "1 / 4");
        EXPECT_EQ(manager->items(), items);

        const fs::path gif = folder / "timelapse.gif";
        DialogScript script;
        script.answer(DialogAnswer::ok({gif.string()}));
        panel->validateExportation(nullptr);
        // The sheet going away, the work ending and the file appearing are separate events. The
        // wait asks for all three, so the file is not read while it is still being written.
        ASSERT_TRUE(runUntil(
            [&] { return document.sheetController() == nullptr && !document.isProcessing() && fs::exists(gif); }));
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].kind, DialogRequest::Kind::SavePanel);
        EXPECT_EQ(script.requests()[0].allowedFileTypes, std::vector<std::string>{"gif"});
        const auto contents = GrabsTest::readGIF(gif);
        ASSERT_TRUE(contents.has_value());
        ASSERT_EQ(contents->frames.size(), 4u);
        // In a GIF a loop count of 0 means repeating without end, and delays are counted in
        // hundredths of a second, so 10 is 0.1 s for each frame.
        EXPECT_EQ(contents->loop, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(contents->delays[i], 10);
            // The frames must follow the panel's order and not the times: 4.5, 2.0, 2.5 and 3.5 s,
            // which read as frames 112, 50, 62 and 87.
            EXPECT_EQ(OrbelTest::frameIndexInAnyOrientation(contents->frames[i]).frameIndex,
                      frameAt(CMTimeGetSeconds(order[i]->time())))
                << i;
        }
    }

    // --- Copy: one PNG of the selected grab at full size.
    {
        SCOPED_TRACE("copy");
        manager->setSelection(NSIndexSet(NSInteger(0)));
        NSPasteboard::generalPasteboard().clearContents();
        document.copySelectedItem(nullptr);
        std::optional<std::vector<std::uint8_t>> png;
        ASSERT_TRUE(runUntil([&] {
            // The data is stored outside the predicate so that the PNG found by the wait is the
            // one decoded below.
            png = NSPasteboard::generalPasteboard().dataForType(NSPasteboardTypePNG);
            return png.has_value();
        }));
        // Looks at Qt's clipboard as well, where other programs find the picture under its MIME
        // type.
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_TRUE(mime->hasFormat("image/png"));
        const auto source = CGImageSourceCreateWithData(*png);
        const CGImageRef image = source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
        ASSERT_NE(image, nullptr);
        // The size of the turned movie frame, which shows that the copy is made at full size and
        // not from the thumbnail.
        EXPECT_EQ(image->width(), 240u);
        EXPECT_EQ(image->height(), 320u);
        EXPECT_EQ(OrbelTest::frameIndexInAnyOrientation(image).frameIndex, frameAt(2.0));
    }

    // --- Restoration: the grabs come back with their times and editions.
    {
        SCOPED_TRACE("restoration");
        const auto state = NSKeyedArchiver::archivedDataWithFields(
            [&](NSCoder& coder) { document.encodeRestorableStateWithCoder(coder); });
        ASSERT_TRUE(state.has_value());
        // The state is read into a second document on the same movie, so both lists of grabs can
        // be compared item by item.
        Document& reopened = open(OrbelTest::fixturePath(FixtureMovie::Index25));
        ASSERT_TRUE(NSKeyedUnarchiver::unarchiveFieldsWithData(
            *state, [&](NSCoder& coder) { reopened.restoreStateWithCoder(coder); }));
        // Right after reading, the document is at work and its list is still empty. The grabs come
        // in once their pictures have been made.
        EXPECT_EQ(reopened.state(), DocumentState::Restoring);
        EXPECT_TRUE(reopened.grabsManager()->items().empty());
        ASSERT_TRUE(waitForIdle(reopened));
        ASSERT_EQ(reopened.grabsManager()->items().size(), manager->items().size());
        for (std::size_t i = 0; i < manager->items().size(); ++i) {
            EXPECT_EQ(CMTimeCompare(reopened.grabsManager()->items()[i]->time(), manager->items()[i]->time()), 0);
            const MovieEdition& restored = reopened.grabsManager()->items()[i]->edition();
            const MovieEdition& original = manager->items()[i]->edition();
            EXPECT_EQ(restored.orientation, original.orientation);
            EXPECT_EQ(restored.horizontalFlipped, original.horizontalFlipped);
            EXPECT_EQ(restored.verticalFlipped, original.verticalFlipped);
            EXPECT_NE(reopened.grabsManager()->items()[i]->thumbnail(), nullptr);
        }
        // The first document still has grab 0 selected, yet this one ends in Grabbing: the grabs
        // come back, the selection does not.
        EXPECT_EQ(reopened.state(), DocumentState::Grabbing);
        EXPECT_EQ(reopened.grabsField()->stringValue(), Document::grabsCountText(5));
    }

    // --- Closing is refused while an export runs, allowed after.
    {
        SCOPED_TRACE("closing");
        NSWindow* window = document.mainWindow();
        const fs::path out = folder / "while-closing";
        fs::create_directories(out);
        DialogScript script;
        // The first answer is for the folder panel, the second for the alert that refuses to close
        // the window.
        script.answer(DialogAnswer::ok({out.string()})).answerButton(0);
        document.exportAllAsImage(menuItem("exportAllAsImage:", rawValue(ImageFormat::PNG)).get());
        // The checks that follow need the export to be still running, so the test waits no longer
        // than this and does not run the queue again until they are done.
        ASSERT_TRUE(runUntil([&] { return document.isProcessing(); }));
        EXPECT_FALSE(document.windowShouldClose(window));
        ASSERT_EQ(script.requests().size(), 2u);
        EXPECT_EQ(script.requests()[1].messageText, local(MB, "Document.CannotBeClosedAlert.MessageText"));
        // A second export is refused while the first runs.
        document.exportAllAsImage(menuItem("exportAllAsImage:", rawValue(ImageFormat::PNG)).get());
        // The count is unchanged: the second export did not even ask for a folder.
        EXPECT_EQ(script.requests().size(), 2u);
        EXPECT_FALSE(document.grabsViewCanDragSelection(*document.grabsView()));
        ASSERT_TRUE(waitForIdle(document));
        EXPECT_TRUE(document.windowShouldClose(window));
        // Still two requests: once the export has ended, the window may close without another
        // alert.
        EXPECT_EQ(script.requests().size(), 2u);
    }
}

TEST_F(DocumentEndToEnd, ARotatedMovieGrabsUprightAndRestorationRefusesOtherObjects)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Rotated90));
    ASSERT_TRUE(seekExactly(document, seconds(2.0)));
    document.grabImage(nullptr);
    ASSERT_TRUE(runUntil([&] { return document.grabsManager()->items().size() == 1; }));
    const GrabItemRef item = document.grabsManager()->items()[0];
    ASSERT_NE(item->thumbnail(), nullptr);
    // Shown turned a quarter clockwise: the grab is portrait and reads upright.
    EXPECT_GT(item->thumbnail()->height(), item->thumbnail()->width());
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(item->thumbnail(), 90), frameAt(2.0));

    // Restorable states without a usable list of grabs restore nothing.
    const std::vector<std::function<void(NSCoder&)>> broken = {
        [](NSCoder& coder) { coder.encodeObject(NSObjectValue(NSArray{}), RestorableGrabs); },
        [](NSCoder& coder) { coder.encodeObject(NSObjectValue("grabs"), RestorableGrabs); },
        [item](NSCoder& coder) {
            // One usable grab next to a number. The whole list is refused, and not just the entry
            // that is no grab.
            coder.encodeObject(NSObjectValue(NSArray{NSObjectValue(std::shared_ptr<NSObject>(item)), NSObjectValue(3)}),
                               RestorableGrabs);
        },
        [](NSCoder&) {},
    };
    // Every broken state gets a document of its own, so one case cannot hide what another left
    // behind.
    for (std::size_t i = 0; i < broken.size(); ++i) {
        const auto state = NSKeyedArchiver::archivedDataWithFields(broken[i]);
        ASSERT_TRUE(state.has_value()) << i;
        Document& other = open(OrbelTest::fixturePath(FixtureMovie::Index25));
        NSKeyedUnarchiver::unarchiveFieldsWithData(*state, [&](NSCoder& coder) { other.restoreStateWithCoder(coder); });
        // Checked before the queue runs: the document must not even enter Restoring. The list is
        // looked at again after the queue has run, in case a grab came late.
        EXPECT_EQ(other.state(), DocumentState::Grabbing) << i;
        settle();
        EXPECT_TRUE(other.grabsManager()->items().empty()) << i;
    }
}

// A grab of the picture a paused player shows is made from that picture: the very pixels the
// movie decoded again gives. A grab while playing decodes its frame.
TEST_F(DocumentEndToEnd, AGrabOfThePausedPictureIsTheDecodedPictureAndAGrabWhilePlayingDecodesItsFrame)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    const std::shared_ptr<MoviePlayer> player = document.movie()->player();
    const CMTime time = seconds(2.33);
    bool done = false;
    // Both tolerances are zero, so the player stops on exactly this time. At 2.33 s the movie
    // shows frame 58, since 2.33 * 25 = 58.25.
    document.movie()->avplayer()->seekToTime(time, kCMTimeZero, kCMTimeZero, [&](bool) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // A turn and a flip together, so the grab matches the reference only if the edition is applied
    // to the paused picture in the same way as to a decoded one.
    const MovieEdition edition(Orientation::Left, true, false);
    document.movie()->setImageEdition(edition);
    // The test needs the player to hold its paused picture for this time. Otherwise the grab would
    // have to decode the movie, and the comparison would prove nothing about the paused picture.
    ASSERT_TRUE(player->pausedPictureAtTime(time));
    document.grabImage(nullptr);
    ASSERT_TRUE(runUntil([&] { return document.grabsManager()->items().size() == 1; }));
    const GrabItemRef paused = document.grabsManager()->items()[0];
    EXPECT_EQ(CMTimeCompare(paused->time(), time), 0);
    // The reference decodes the same time with the same edition and the same largest size as a
    // grab's thumbnail. All three have to agree for the bytes to match.
    MovieThumbnailer reference(*document.movie());
    reference.setEdition(edition);
    const CGFloat side = GrabsThumbnailer::thumbnailSidePoints * NSScreens::scale();
    reference.setMaximumSize(CGSizeMake(side, side));
    const CGImageRef decoded = reference.imageAtAccurateTime(time);
    ASSERT_TRUE(decoded && paused->thumbnail());
    // The sizes are asserted first, because the byte comparison takes its length from the decoded
    // picture alone.
    ASSERT_EQ(paused->thumbnail()->width(), decoded->width());
    ASSERT_EQ(paused->thumbnail()->height(), decoded->height());
    EXPECT_EQ(std::memcmp(paused->thumbnail()->pixels(), decoded->pixels(), decoded->bytesPerRow() * decoded->height()),
              0);

    // The edition is taken off again, because the check at the end reads the frame number from an
    // upright picture.
    document.movie()->setImageEdition(MovieEdition::identity);
    player->play();
    settle(0.3);
    document.grabImage(nullptr);
    player->pause();
    ASSERT_TRUE(runUntil([&] { return document.grabsManager()->items().size() == 2; }));
    const GrabItemRef playing = document.grabsManager()->items()[1];
    // The moment of a grab made while playing cannot be known beforehand, so the picture is
    // compared with the time the grab itself recorded.
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(playing->thumbnail()), frameAt(CMTimeGetSeconds(playing->time())));
}

// Follows one grab through the settings and the selection. It is made at 1.0 s with the flash off,
// and later the player must come back to that time when the grab is selected.
TEST_F(DocumentEndToEnd, FlashSettingsAndSelectionBeforeAGrab)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    ASSERT_TRUE(seekExactly(document, seconds(1.0)));
    Defaults->setBool(false, EnableFlashAnimation);
    document.grabImage(nullptr);
    // With the animation switched off no flash layer is created at all, while the sound, which has
    // its own setting, still plays.
    EXPECT_EQ(document.flashLayer(), nullptr);
    EXPECT_EQ(document.flashSoundPlays(), 1);
    ASSERT_TRUE(runUntil([&] { return document.grabsManager()->items().size() == 1; }));
    Defaults->setBool(false, EnableFlashSound);
    Defaults->setBool(true, EnableFlashAnimation);
    // With a grab selected, the grab button only clears the selection.
    document.grabsManager()->selectAllItems();
    EXPECT_EQ(document.state(), DocumentState::Selecting);
    EXPECT_EQ(document.grabButton()->image(), Document::grabBlankButtonImage());
    EXPECT_FALSE(document.exportButton()->isHidden());
    document.grabImage(nullptr);
    EXPECT_TRUE(document.grabsManager()->hasEmptySelection());
    EXPECT_EQ(document.state(), DocumentState::Grabbing);
    EXPECT_EQ(document.grabButton()->image(), Document::grabRedButtonImage());
    // The animation is switched on again by now, so the missing layer shows that this press made
    // no flash and just cleared the selection.
    EXPECT_EQ(document.flashLayer(), nullptr);
    settle(0.2);
    EXPECT_EQ(document.grabsManager()->items().size(), 1u);
    // Selecting one grab moves the player to it.
    ASSERT_TRUE(seekExactly(document, seconds(3.0)));
    document.grabsManager()->setSelection(NSIndexSet(NSInteger(0)));
    EXPECT_TRUE(runUntil([&] { return CMTimeCompare(document.movie()->player()->currentTime(), seconds(1.0)) == 0; }));
    // Removing the selection runs both handlers.
    document.removeSelection(nullptr);
    EXPECT_EQ(document.grabsField()->stringValue(), Document::grabsCountText(0));
    EXPECT_EQ(document.state(), DocumentState::Grabbing);
    // A generation of no frames passes through Generating and back.
    document.generatePopoverController().setFramesCount(0);
    document.generateAutoGrabs(nullptr);
    // Even with nothing to make, the state changes at once and goes back later on the queue, so
    // the test has to wait for it like any other generation.
    EXPECT_EQ(document.state(), DocumentState::Generating);
    ASSERT_TRUE(waitForIdle(document));
    EXPECT_TRUE(document.grabsManager()->items().empty());
}

TEST_F(DocumentEndToEnd, MenuValidationFollowsTheGrabsAndTheSelection)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    const auto manager = document.grabsManager();
    // Actions the window does not handle itself go on to its next responder, here the controller
    // of the movie view. The cast gives both pointers the same type for the comparison.
    EXPECT_EQ(document.mainWindow()->nextResponder(), static_cast<NSResponder*>(document.movieViewController()));
    EXPECT_EQ(document.movieViewController()->movie(), document.movie());
    const auto valid = [&](const char* action) { return document.validateMenuItem(*menuItem(action)); };
    EXPECT_TRUE(valid("grabImage:"));
    EXPECT_TRUE(valid("showAutoPopover:"));
    EXPECT_FALSE(valid("selectAll:"));
    EXPECT_FALSE(valid("removeAll:"));
    EXPECT_FALSE(valid("exportAllAsGIF:"));
    // The grabs are built directly from a time and an edition, with no seek and no wait:
    // validation is asked about them as soon as they are in the list.
    manager->addItems({std::make_shared<GrabItem>(seconds(1), MovieEdition()),
                       std::make_shared<GrabItem>(seconds(2), MovieEdition())});
    // Each row gives a selection and the actions it enables and disables. An action missing from a
    // row is not checked there, such as removeAll: with one grab selected. Note that selectAll: is
    // off once both grabs are selected.
    const struct {
        std::vector<NSInteger> selection;
        std::vector<const char*> enabled;
        std::vector<const char*> disabled;
    } cases[] = {
        {{},
         {"selectAll:", "removeAll:", "exportAllAsImage:", "exportAllAsGIF:", "grabImage:"},
         {"deselectAll:", "removeSelection:", "showExportMenu:", "exportAsImage:", "showShareMenu:",
          "copySelectedItem:"}},
        {{1},
         {"selectAll:", "deselectAll:", "removeSelection:", "showExportMenu:", "exportAsImage:", "showShareMenu:",
          "copySelectedItem:"},
         {}},
        {{0, 1},
         {"deselectAll:", "removeSelection:", "exportAsImage:", "removeAll:"},
         {"selectAll:", "showShareMenu:", "copySelectedItem:"}},
    };
    for (const auto& c : cases) {
        NSMutableIndexSet selection;
        for (NSInteger index : c.selection)
            selection.addIndex(index);
        manager->setSelection(selection);
        for (const char* action : c.enabled)
            EXPECT_TRUE(valid(action)) << action << " with " << c.selection.size() << " selected";
        for (const char* action : c.disabled)
            EXPECT_FALSE(valid(action)) << action << " with " << c.selection.size() << " selected";
    }
    // Copy with two grabs selected only beeps; the pasteboard keeps what it had.
    NSPasteboard::generalPasteboard().clearContents();
    // The pasteboard gets a known text, so that a copy which wrongly goes through would show as a
    // changed or missing text.
    NSPasteboard::generalPasteboard().setString("kept", NSPasteboardTypeString);
    document.copySelectedItem(nullptr);
    settle(0.3);
    EXPECT_EQ(NSPasteboard::generalPasteboard().stringForType(NSPasteboardTypeString), "kept");
}

TEST_F(DocumentEndToEnd, TheSharingMenuOffersItsServicesForOneGrabOnly)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    document.showWindows();
    const auto manager = document.grabsManager();
    manager->addItems({std::make_shared<GrabItem>(seconds(1), MovieEdition()),
                       std::make_shared<GrabItem>(seconds(2), MovieEdition())});
    manager->selectAllItems();
    document.showShareMenu(nullptr);
    ASSERT_NE(document.shareMenu(), nullptr);
    // With two grabs selected the menu still lists its three services, but all of them are
    // disabled.
    ASSERT_EQ(document.shareMenu()->numberOfItems(), 3);
    for (const auto& item : document.shareMenu()->itemArray())
        EXPECT_FALSE(item->isEnabled()) << item->title();

    manager->setSelection(NSIndexSet(NSInteger(1)));
    // The old menu is kept for comparison. The menu for a single grab is made on the queue and
    // replaces it, so the wait looks for a different one.
    NSMenu* empty = document.shareMenu();
    document.showShareMenu(nullptr);
    ASSERT_TRUE(runUntil([&] { return document.shareMenu() != empty; }));
    for (const auto& item : document.shareMenu()->itemArray())
        EXPECT_TRUE(item->isEnabled()) << item->title();
    // "Copy" puts the full-size PNG on the pasteboard.
    NSPasteboard::generalPasteboard().clearContents();
    NSMenuItem* copy = document.shareMenu()->itemWithTitle("Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->target(), nullptr);
    // Performs the item's action on its target, as choosing it would. The PNG is expected on the
    // pasteboard right afterwards, with no wait.
    EXPECT_TRUE(dynamic_cast<NSActionTarget*>(copy->target())->performAction(copy->action(), copy));
    const auto png = NSPasteboard::generalPasteboard().dataForType(NSPasteboardTypePNG);
    ASSERT_TRUE(png.has_value());
    const auto source = CGImageSourceCreateWithData(*png);
    const CGImageRef image = source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
    ASSERT_NE(image, nullptr);
    // The grab has a plain edition, so the picture keeps the movie's width of 320, unlike the
    // turned grabs of the long test.
    EXPECT_EQ(image->width(), 320u);
    EXPECT_EQ(OrbelTest::frameIndexFromPixels(image), frameAt(2.0));
}

TEST_F(DocumentEndToEnd, OpenInImageViewerWritesIntoAFolderOfTheUsersOwnOrSaysWhyNot)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    document.showWindows();
    const auto manager = document.grabsManager();
    manager->addItems({std::make_shared<GrabItem>(seconds(2), MovieEdition())});
    manager->setSelection(NSIndexSet(NSInteger(0)));
    std::vector<std::string> opened;
    bool viewerPresent = true;
    // Stands in for the desktop's opener: it records the address and answers whether a viewer was
    // found. It captures local variables, so it has to be reset before the test ends.
    NSWorkspace::setOpenerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return viewerPresent;
    });
    // Opens the share menu again and chooses the viewer item. An assertion that fails in here ends
    // this function and not the test, which then fails at its next wait.
    const auto share = [&] {
        NSMenu* before = document.shareMenu();
        document.showShareMenu(nullptr);
        ASSERT_TRUE(runUntil([&] { return document.shareMenu() && document.shareMenu() != before; }));
        NSMenuItem* item = document.shareMenu()->itemWithTitle("Open in Image Viewer");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        dynamic_cast<NSActionTarget*>(item->target())->performAction(item->action(), item);
    };
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path shares = NSSharingService::sharesFolder();
    ASSERT_EQ(shares.parent_path().parent_path(), runtime);

    {
        DialogScript script;
        share();
        ASSERT_TRUE(runUntil([&] { return opened.size() == 1; }));
        // An alert that must not come gives nothing to wait for, so the queue runs a little longer
        // before the requests are checked.
        settle(0.1);
        EXPECT_TRUE(script.requests().empty()) << "the viewer opens the picture without a word";
        const fs::path file =
            QByteArray::fromPercentEncoding(QByteArray::fromStdString(opened[0]).mid(7)).toStdString();
        // The picture lies one folder below the shares folder and not directly in it.
        EXPECT_EQ(file.parent_path().parent_path(), shares) << opened[0];
        // The file is named after the movie and the time of the grab: 2 s becomes 00-00-02-000.
        EXPECT_EQ(file.filename(), document.movie()->title() + "-00-00-02-000.png");
        const CGImageRef picture = readImage(file);
        ASSERT_NE(picture, nullptr) << file;
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(picture), frameAt(2.0));
        // Neither the group nor others may have any permission on the folder: the masked bits must
        // all be clear.
        EXPECT_EQ(fs::status(shares).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
    {
        // The desktop finds no program for pictures.
        viewerPresent = false;
        DialogScript script;
        share();
        ASSERT_TRUE(runUntil([&] { return !script.requests().empty(); }));
        // The opener was asked a second time and answered no. The alert follows from that answer.
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_EQ(script.requests()[0].messageText, "No program can show the picture");
        viewerPresent = true;
    }
    {
        // Another user's link where the folder should be: nothing is written through it, and the
        // alert says why.
        const fs::path elsewhere = folder / "elsewhere";
        fs::create_directories(elsewhere);
        // The folder made by the earlier shares is removed first so that the link can take its
        // name.
        fs::remove_all(shares);
        fs::create_directory_symlink(elsewhere, shares);
        DialogScript script;
        share();
        ASSERT_TRUE(runUntil([&] { return !script.requests().empty(); }));
        EXPECT_EQ(script.requests()[0].messageText, "The grab cannot be opened in the image viewer");
        // The alert names the folder, so the user can find what stands in the way.
        EXPECT_NE(script.requests()[0].informativeText.find(shares.string()), std::string::npos)
            << script.requests()[0].informativeText;
        // The count is still two: the opener was not asked this time, and the folder behind the
        // link stayed empty.
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Removes the link itself and leaves the folder it points to.
        fs::remove(shares);
    }
    NSWorkspace::setOpenerForTesting(nullptr);
}

TEST(DocumentCountText, OnlyAFormatWithOneIntegerConversionIsUsed)
{
    EXPECT_EQ(Document::grabsCountText(3), "3 grabs");
    EXPECT_EQ(Document::grabsCountText(0), "0 grabs");
    // One grab takes the singular, while 0 takes the plural like the larger numbers.
    EXPECT_EQ(Document::grabsCountText(1), "1 grab");
}

TEST(DocumentStateNames, RawValuesAndProcessing)
{
    // Grabbing and Selecting wait for the user. The other three mean that work is running, which
    // is what isProcessing reports and the waits above rely on.
    const struct {
        DocumentState state;
        const char* raw;
        bool processing;
    } cases[] = {
        {DocumentState::Grabbing, "Grabbing", false},    {DocumentState::Selecting, "Selecting", false},
        {DocumentState::Exporting, "Exporting", true},   {DocumentState::Restoring, "Restoring", true},
        {DocumentState::Generating, "Generating", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.state), c.raw);
        // The raw value must lead back to the same state, so a name changed on one side alone
        // fails here.
        EXPECT_EQ(documentStateFromRawValue(c.raw), c.state);
        EXPECT_EQ(isProcessingState(c.state), c.processing);
        EXPECT_EQ(localizedName(c.state), c.raw);
    }
    // The match is exact, case included: a text that is no raw value gives nothing, and not a
    // default state.
    EXPECT_EQ(documentStateFromRawValue("grabbing"), std::nullopt);
    EXPECT_EQ(documentStateFromRawValue(""), std::nullopt);
}

} // namespace
