/*
 * Checks what one run leaves for the next: the open documents, their order, window sizes and
 * state. Two tests play a quit and a relaunch: they open documents, drain the main queue so that
 * the store writes, post the terminate notification, close everything, reset the store and reopen
 * from its file with a new controller. The notification has to come before the closes, or these
 * would count as the user's own and drop the records. The other tests hand the store a file made
 * by hand or a path it cannot write, or try the keyed archive alone.
 */
#include "TestDocument.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSRestorationStore.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

using namespace OrbelTest;

namespace {

class Restoration : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = freshFolder("restoration");
        // The data folder is not made here, so the first write has to create it along with the
        // file.
        store = folder / "data" / "Restoration.plist";
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath(store.string());
        for (const char* name : {"a.mp4", "b.mkv", "c.mov"})
            writeFile(folder / name, "movie");
    }
    void TearDown() override
    {
        // Work still queued runs first, while the store has this test's path.
        drainMainQueue();
        NSRestorationStore::shared().reset();
        NSRestorationStore::shared().setPath({});
    }

    TestDocument* open(TestDocumentController& controller, const char* name)
    {
        NSError error;
        auto* document =
            dynamic_cast<TestDocument*>(controller.openDocumentWithContentsOfURL(fileURL(folder / name), true, &error));
        EXPECT_NE(document, nullptr) << error.localizedDescription;
        return document;
    }

    std::filesystem::path folder;
    std::filesystem::path store;
};

} // namespace

TEST(KeyedFields, RoundTripAndRefuseOtherArchives)
{
    const auto data = NSKeyedArchiver::archivedDataWithFields([](NSCoder& coder) {
        coder.encodeInteger(42, "Answer");
        coder.encodeObject(NSObjectValue("text"), "Text");
    });
    ASSERT_TRUE(data);
    // Both start with values other than those archived, so a field that was not decoded shows up.
    NSInteger answer = 0;
    std::string text;
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveFieldsWithData(*data, [&](NSCoder& coder) {
        answer = coder.decodeIntegerForKey("Answer");
        if (auto value = coder.decodeObjectForKey("Text"); value && value->string())
            text = *value->string();
    }));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(text, "text");

    int calls = 0;
    const auto rootArchive = NSKeyedArchiver::archivedDataWithRootObject(NSObjectValue("root"));
    ASSERT_TRUE(rootArchive);
    // An archive of another kind, no bytes at all, three stray bytes, and the good archive without
    // its last byte. Each must be refused before the callback runs, so that a reader cannot be
    // left with half of its fields filled; the counter covers all four.
    for (const NSData& foreign : {*rootArchive, NSData{}, NSData{1, 2, 3}, NSData(data->begin(), data->end() - 1)})
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveFieldsWithData(foreign, [&](NSCoder&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(Restoration, OpenDocumentsComeBackAfterAQuitWithTheirWindowsAndState)
{
    CGRect movedFrame;
    {
        TestDocumentController controller;
        TestDocument* a = open(controller, "a.mp4");
        TestDocument* b = open(controller, "b.mkv");
        ASSERT_TRUE(a && b);
        a->setNumbers({1, 2, 3});
        b->setNumbers({7});
        a->windowForSheet()->setFrame(CGRectMake(150, 220, 400, 300));
        // Read back instead of reusing the numbers above, so the later comparison holds even if
        // the window adjusted the frame it was given.
        movedFrame = a->windowForSheet()->frame();
        // Nothing is written until the main queue turns: several changes, one write.
        EXPECT_FALSE(std::filesystem::exists(store));
        drainMainQueue();
        ASSERT_TRUE(std::filesystem::exists(store));
        EXPECT_EQ(NSRestorationStore::shared().savedRecords().size(), 2u);

        // The quit writes once more and keeps the records while the program comes down.
        NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, nullptr);
        // While the store is frozen, closing the documents does not take their records out.
        EXPECT_TRUE(NSRestorationStore::shared().isFrozen());
        controller.closeAllDocuments();
        drainMainQueue();
    }
    EXPECT_EQ(NSRestorationStore::shared().savedRecords().size(), 2u);

    // Ends the freeze and drops what is in memory, so the records can only come from the file.
    NSRestorationStore::shared().reset();
    TestDocumentController controller;
    const auto reopened = controller.reopenDocumentsForRestoration();
    ASSERT_EQ(reopened.size(), 2u);
    auto* a = dynamic_cast<TestDocument*>(reopened[0]);
    auto* b = dynamic_cast<TestDocument*>(reopened[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->fileURL().lastPathComponent(), "a.mp4");
    EXPECT_EQ(a->numbers, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(b->numbers, (std::vector<long>{7}));
    EXPECT_EQ(a->restores, 1);
    EXPECT_TRUE(a->windowForSheet()->isVisible());
    // Only the size is compared; the position is not part of what this test promises.
    EXPECT_EQ(a->windowForSheet()->frame().size.width, movedFrame.size.width);
    EXPECT_EQ(a->windowForSheet()->frame().size.height, movedFrame.size.height);
    controller.closeAllDocuments();
    drainMainQueue();
}

TEST_F(Restoration, AUserCloseDropsTheRecordAndAMissingFileIsForgotten)
{
    TestDocumentController controller;
    TestDocument* a = open(controller, "a.mp4");
    TestDocument* b = open(controller, "b.mkv");
    open(controller, "c.mov");
    ASSERT_TRUE(a && b);
    drainMainQueue();
    // A close without a quit announced before it, so the record goes, and the other two keep their
    // order.
    b->windowForSheet()->performClose();
    drainMainQueue();
    auto records = NSRestorationStore::shared().savedRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fileURL.lastPathComponent(), "a.mp4");
    EXPECT_EQ(records[1].fileURL.lastPathComponent(), "c.mov");

    // The next run: one file has gone meanwhile.
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationWillTerminateNotification, nullptr);
    controller.closeAllDocuments();
    drainMainQueue();
    // Removed only after the quit has written its records: the file still names c.mov when the
    // next run looks for it.
    std::filesystem::remove(folder / "c.mov");
    NSRestorationStore::shared().reset();
    TestDocumentController next;
    const auto reopened = next.reopenDocumentsForRestoration();
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0]->fileURL().lastPathComponent(), "a.mp4");
    drainMainQueue();
    // The write after the relaunch holds just the document that was reopened, so the missing file
    // is not looked for at every launch.
    EXPECT_EQ(NSRestorationStore::shared().savedRecords().size(), 1u);
    next.closeAllDocuments();
    drainMainQueue();
}

TEST_F(Restoration, AStoreFileFromOutsideIsNeverTrusted)
{
    // The test writes the file itself, before the store has had a reason to make the folder.
    std::filesystem::create_directories(store.parent_path());
    const std::string goodRecord = "<dict><key>Path</key><string>" + (folder / "a.mp4").string()
        + "</string><key>Type</key><string>public.mpeg-4</string></dict>";
    // The count stands both for the records read and for the documents reopened. A bad frame or
    // state costs only that part of a record, while a path that is missing or relative costs the
    // whole record, even though a file named a.mp4 exists in the test's folder.
    const struct {
        const char* what;
        std::string contents;
        std::size_t records;
    } cases[] = {
        {"garbage", "\x01\x02 not a list", 0},
        {"a dictionary at the root", "<plist version=\"1.0\"><dict/></plist>", 0},
        {"relative and missing paths",
         "<plist version=\"1.0\"><array><dict><key>Path</key><string>a.mp4</string></dict>"
         "<dict><key>Type</key><string>x</string></dict><string>odd</string></array></plist>",
         0},
        {"an absurd frame and foreign state",
         "<plist version=\"1.0\"><array><dict><key>Path</key><string>" + (folder / "a.mp4").string()
             + "</string><key>Frame</key><array><real>0</real><real>0</real><real>1e300</real><real>-5</real></array>"
               "<key>State</key><data>AQID</data></dict></array></plist>",
         1},
        {"one good record among bad ones",
         "<plist version=\"1.0\"><array><integer>3</integer>" + goodRecord + "</array></plist>", 1},
    };
    for (const auto& c : cases) {
        writeFile(store, c.contents);
        const auto records = NSRestorationStore::shared().savedRecords();
        EXPECT_EQ(records.size(), c.records) << c.what;
        // Two cases yield a record: one has no frame at all, the other a width of 1e300 and a
        // height of -5, which must be dropped rather than given to a window.
        for (const auto& record : records)
            EXPECT_FALSE(record.windowFrame) << c.what;
        TestDocumentController controller;
        const auto reopened = controller.reopenDocumentsForRestoration();
        EXPECT_EQ(reopened.size(), c.records) << c.what;
        // State that is not an archive of this document must leave it as if newly opened.
        for (NSDocument* document : reopened)
            EXPECT_TRUE(static_cast<TestDocument*>(document)->numbers.empty()) << c.what;
        controller.closeAllDocuments();
        drainMainQueue();
        NSRestorationStore::shared().reset();
    }
}

TEST_F(Restoration, AStoreThatCannotBeWrittenFailsWithALineAndKeepsTheOldFile)
{
    TestDocumentController controller;
    open(controller, "a.mp4");
    drainMainQueue();
    ASSERT_TRUE(std::filesystem::exists(store));
    const std::string before = readFile(store);

    // A folder where the file should be: it can never be replaced.
    writeFile(folder / "blocked", "a file where a folder should be");
    // The parent of this path is an ordinary file, so neither a folder nor a file can be made
    // below it.
    NSRestorationStore::shared().setPath((folder / "blocked" / "Restoration.plist").string());
    open(controller, "b.mkv");
    bool written = true;
    // Writes at once instead of waiting for the main queue, and so can report the failure to the
    // caller.
    written = NSRestorationStore::shared().writeNow();
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(store), before);
    // Restored before the queue is drained, so that writes still waiting go to a path that can
    // take them.
    NSRestorationStore::shared().setPath(store.string());
    controller.closeAllDocuments();
    drainMainQueue();
}
