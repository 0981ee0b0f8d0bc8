/*
 * Opens, finds and closes documents through a document controller, using small text files that
 * only have the names of movies. The fixture gives each test an empty folder, a restoration store
 * path inside it and a controller of its own; the tests then compare the controller's list with
 * the documents' windows and the application's key window. Closing a window finishes on a later
 * turn of the main queue, so a check made before the queue is drained sees a different state from
 * one made after.
 */
#include "TestDocument.h"

#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

using namespace OrbelTest;

namespace {

class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is one object for the whole program, so it is reset and pointed into this
        // folder before anything is opened.
        folder = freshFolder("documents");
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath((folder / "store" / "Restoration.plist").string());
        // Text is enough as contents: the controller accepts the first two by their names and
        // refuses notes.txt for its kind.
        writeFile(folder / "first.mp4", "not really a movie");
        writeFile(folder / "second.mov", "nor this");
        writeFile(folder / "notes.txt", "text");
    }
    void TearDown() override
    {
        // The order matters: closing leaves work on the main queue, which has to run while the
        // store still has this test's path.
        controller.closeAllDocuments();
        drainMainQueue();
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath({});
    }

    std::filesystem::path folder;
    // Built before SetUp runs and destroyed after TearDown, so it outlives the documents that
    // TearDown closes.
    TestDocumentController controller;
};

} // namespace

TEST_F(Documents, TheFirstControllerIsTheSharedOne)
{
    EXPECT_EQ(NSDocumentController::sharedDocumentController(), &controller);
    EXPECT_EQ(NSDocumentController::existingSharedController(), &controller);
}

TEST_F(Documents, OpeningMakesOneDocumentPerFileWithItsWindow)
{
    NSError error;
    NSDocument* first = controller.openDocumentWithContentsOfURL(fileURL(folder / "first.mp4"), true, &error);
    ASSERT_NE(first, nullptr) << error.localizedDescription;
    auto* document = dynamic_cast<TestDocument*>(first);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->windowLoads, 1);
    // The type can only come from the .mp4 ending, as the contents are plain text.
    EXPECT_EQ(document->fileType(), "public.mpeg-4");
    EXPECT_EQ(document->displayName(), "first.mp4");
    ASSERT_EQ(document->windowControllers().size(), 1u);
    NSWindow* window = document->windowForSheet();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowController()->document(), document);

    // The same file again (by another spelling of its path) brings back the same document.
    const std::string roundabout = (folder / "." / "first.mp4").string();
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(NSURL::fileURLWithPath(roundabout), true, &error), first);
    EXPECT_EQ(controller.documentForURL(fileURL(folder / "first.mp4")), first);
    ASSERT_NE(controller.openDocumentWithContentsOfURL(fileURL(folder / "second.mov"), true, &error), nullptr);
    EXPECT_EQ(controller.documents().size(), 2u);
}

TEST_F(Documents, FilesThatCannotBeOpenedGiveAnErrorAndNoDocument)
{
    // The name has a movie's ending, so the refusal has to come from what is found on the disk.
    std::filesystem::create_directory(folder / "folder.mov");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"notes.txt", "cannot open files of this kind"},
        {"missing.mp4", "no such file"},
        {"folder.mov", "is a folder"},
    };
    for (const auto& c : cases) {
        NSError error;
        EXPECT_EQ(controller.openDocumentWithContentsOfURL(fileURL(folder / c.name), true, &error), nullptr) << c.name;
        EXPECT_NE(error.localizedDescription.find(c.name), std::string::npos) << error.localizedDescription;
        EXPECT_NE(error.localizedDescription.find(c.reason), std::string::npos) << error.localizedDescription;
    }
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(Documents, ClosingTheWindowClosesTheDocumentOnTheNextTurn)
{
    NSDocument* document = controller.openDocumentWithContentsOfURL(fileURL(folder / "first.mp4"), true, nullptr);
    ASSERT_NE(document, nullptr);
    NSWindow* window = document->windowForSheet();
    window->performClose();
    // Still there while the window's close runs.
    EXPECT_EQ(controller.documents().size(), 1u);
    drainMainQueue();
    // The document pointer is not used after the drain; the lookup by URL shows that the
    // controller has let go of the file too.
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(controller.documentForURL(fileURL(folder / "first.mp4")), nullptr);
}

TEST_F(Documents, TheOpenPanelOpensEveryChosenFileAndAlertsForTheOthers)
{
    DialogScript script;
    // Answers are used in order: three files for the panel, then a button for the alert about
    // notes.txt. The refused file lies between two good ones, so the opening has to go on after a
    // failure.
    script.answer(DialogAnswer::ok(
        {(folder / "first.mp4").string(), (folder / "notes.txt").string(), (folder / "second.mov").string()}));
    script.answerButton(0);
    NSObject sender;
    EXPECT_TRUE(controller.performAction("openDocument:", &sender));
    EXPECT_EQ(controller.documents().size(), 2u);
    ASSERT_EQ(script.requests().size(), 2u); // the panel, then one alert
    EXPECT_EQ(script.unansweredCount(), 0u);
}

TEST_F(Documents, TheDocumentFollowsItsWindowInTheResponderChain)
{
    auto* document = dynamic_cast<TestDocument*>(
        controller.openDocumentWithContentsOfURL(fileURL(folder / "first.mp4"), true, nullptr));
    ASSERT_NE(document, nullptr);
    NSWindow* window = document->windowForSheet();
    window->makeKeyAndOrderFront();
    ASSERT_EQ(NSApp()->keyWindow(), window);
    EXPECT_EQ(controller.currentDocument(), document);
    // The search for a target starts at the key window, which is why the window is made key first,
    // and has to go on from there to the document.
    EXPECT_EQ(NSApp()->targetForAction("ping:"), document);
    EXPECT_TRUE(NSApp()->sendAction("ping:", nullptr, nullptr));
    EXPECT_EQ(document->pings, 1);
}

TEST_F(Documents, NewDocumentWindowsOpenOnTheScreenAndDoNotCoverEachOther)
{
    NSDocument* first = controller.openDocumentWithContentsOfURL(fileURL(folder / "first.mp4"), true, nullptr);
    NSDocument* second = controller.openDocumentWithContentsOfURL(fileURL(folder / "second.mov"), true, nullptr);
    ASSERT_TRUE(first && second);
    const CGRect a = first->windowForSheet()->frame();
    const CGRect b = second->windowForSheet()->frame();
    // Windows may overlap; only the very same frame is refused.
    EXPECT_FALSE(CGRectEqualToRect(a, b));
    const CGRect screen = NSScreen::mainScreen()->frame();
    for (const CGRect& frame : {a, b}) {
        EXPECT_TRUE(CGRectContainsRect(screen, frame)) << frame.origin.x << "," << frame.origin.y;
        // Away from the lower-left corner where a window with no placement lands.
        EXPECT_GT(frame.origin.x, screen.origin.x);
    }
}
