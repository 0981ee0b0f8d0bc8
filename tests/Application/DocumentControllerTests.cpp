/*
 * Runs a real DocumentController with real grab documents and checks which files open, which are
 * refused and what comes back at the next launch. The fixture gives each test its own movie copy
 * and restoration file in a fresh folder. A launch goes through NSApp()->finishLaunching(), which
 * ends with either the drop window or open documents. The application object, the restoration
 * store and the drop window controller outlive a single test, so the fixture has to detach or
 * reset what it changed.
 */
#include "Kadrix/Core/Sources/Application/AppController.h"
#include "Kadrix/Core/Sources/Application/DocumentController.h"
#include "Kadrix/Core/Sources/Document/Document.h"
#include "Kadrix/Core/Sources/Drop window/DropWindowController.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Dispatch/Dispatch.h"
#include "tests/Application/TestAppController.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The real controller and grab documents, with the restoration records in the test's folder.
class RealDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = OrbelTest::freshFolder("real-documents");
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath((folder / "store" / "Restoration.plist").string());
        movie = folder / "Holiday.mp4";
        fs::copy_file(OrbelTest::fixturePath(OrbelTest::FixtureMovie::Index25), movie);
        NSApp()->setDelegate(&app);
    }
    // The delegate goes first because app dies with the fixture while NSApp() lives on. Documents
    // are closed and their queued work run while the controller still exists, and the store is
    // reset after that.
    void TearDown() override
    {
        NSApp()->setDelegate(nullptr);
        controller.closeAllDocuments();
        settle();
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath({});
    }
    // The condition is never true, so the main queue runs for the full 0.2 seconds.
    static void settle()
    {
        dispatch_main_queue_run_until([] { return false; }, 0.2);
    }

    fs::path folder;
    fs::path movie;
    DocumentController controller;
    KadrixTest::TestAppController app;
};

// Both loaded checks come before window(), so that asking does not itself create the shared
// controller or its window.
bool dropWindowIsVisible()
{
    return DropWindowController::sharedControllerIsLoaded() && DropWindowController::sharedController().isWindowLoaded()
        && DropWindowController::sharedController().window()->isVisible();
}

} // namespace

TEST_F(RealDocuments, MoviesOpenAsGrabDocumentsWithTheirWindowsAndTheDropWindowGoes)
{
    EXPECT_EQ(DocumentController::sharedController(), &controller);
    EXPECT_EQ(controller.documentsCount(), 0);
    EXPECT_EQ(controller.processingDocumentsCount(), 0);
    NSApp()->finishLaunching();
    ASSERT_TRUE(dropWindowIsVisible());

    controller.openURLs({OrbelTest::fileURL(movie), OrbelTest::fileURL(folder / "missing.mov")});
    ASSERT_EQ(controller.documentsCount(), 1);
    auto* document = dynamic_cast<Document*>(controller.documents().front());
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->windowForSheet(), nullptr);
    EXPECT_TRUE(document->windowForSheet()->isVisible());
    EXPECT_EQ(controller.processingDocumentsCount(), 0);
    // Its window loaded: the drop window has gone.
    EXPECT_FALSE(dropWindowIsVisible());

    // The same file again: a second document (only the open panel reuses an open one).
    controller.openDocumentAtURL(OrbelTest::fileURL(movie));
    EXPECT_EQ(controller.documentsCount(), 2);
}

TEST_F(RealDocuments, AFileThatCannotBeOpenedPrintsWhyAndOpensNothing)
{
    fs::create_directory(folder / "Folder.mov");
    const std::string printed = OrbelTest::printedBy([&] {
        controller.openDocumentAtURL(OrbelTest::fileURL(folder / "missing.mov"));
        controller.openDocumentAtURL(OrbelTest::fileURL(folder / "Folder.mov"));
    });
    EXPECT_EQ(controller.documentsCount(), 0);
    // Two refused files, one missing and one a folder with a movie's name, give two printed lines.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
}

TEST_F(RealDocuments, LaunchingReopensThePreviousRunsDocumentsBeforeTheFilesGiven)
{
    // The previous run: one document open when it quit.
    const fs::path other = folder / "Other.mp4";
    fs::copy_file(movie, other);
    controller.openDocumentAtURL(OrbelTest::fileURL(movie));
    ASSERT_EQ(controller.documentsCount(), 1);
    ASSERT_TRUE(NSRestorationStore::shared().writeNow());
    // The record is copied while the document is still open, so closing it and resetting the store
    // cannot change what the next launch reads.
    const fs::path saved = folder / "saved.plist";
    fs::copy_file(NSRestorationStore::shared().path(), saved);
    controller.closeAllDocuments();
    settle();
    ASSERT_EQ(controller.documentsCount(), 0);
    NSRestorationStore::shared().reset();
    NSRestorationStore::shared().setPath(saved.string());

    app.setLaunchFiles({other.string()});
    NSApp()->finishLaunching();
    // One document restored from the saved record plus one launch file makes two, and their
    // indexes show the order.
    ASSERT_EQ(controller.documentsCount(), 2);
    EXPECT_EQ(controller.documents()[0]->fileURL().path(), movie.string());
    EXPECT_EQ(controller.documents()[1]->fileURL().path(), other.string());
    EXPECT_FALSE(dropWindowIsVisible());
}
