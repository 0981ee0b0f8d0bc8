// An export that fails says why: the frame could not be read, the folder cannot be written, the
// disk is full, or the file could not be written otherwise.
#include "tests/Document/DocumentTestSupport.h"

#include "Kadrix/Core/Sources/Document/GrabsExportFailure.h"
#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "OrbelFoundation/Core/Sources/Text/NSIndexSet+Collections.h"
#include "Platform/AppKit/DialogSeam.h"
#include "Platform/AppKit/NSMenuItem.h"

#include <cerrno>

using namespace DocumentTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

class ExportFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        CAAnimationClock::useManualTime();
        folder = OrbelTest::freshFolder("export-failure");
    }
    void TearDown() override
    {
        if (document)
            document->close();
        document.reset();
        settle();
        CAAnimationClock::useSystemTime();
    }

    // Exports every grab as PNG into `into` through the open panel; the alert that follows, or
    // nothing when the export succeeded (it then writes `expectedFiles` files).
    std::optional<DialogRequest> exportAll(const fs::path& into, std::size_t expectedFiles = 0)
    {
        DialogScript script;
        script.answer(DialogAnswer::ok({into.string()})).answerButton(0);
        auto item = std::make_shared<NSMenuItem>("", "exportAllAsImage:");
        item->setTag(rawValue(ImageFormat::PNG));
        document->exportAllAsImage(item.get());
        EXPECT_TRUE(runUntil([&] {
            return script.requests().size() == 2
                || (expectedFiles != 0 && OrbelTest::fileNames(into).size() == expectedFiles
                    && !document->isProcessing());
        }));
        EXPECT_TRUE(runUntil([&] { return !document->isProcessing(); }));
        settle(0.1);
        if (script.requests().size() < 2)
            return std::nullopt;
        return script.requests()[1];
    }

    fs::path folder;
    std::unique_ptr<Document> document;
};

} // namespace

TEST(GrabsExportFailureKind, TheErrnoOfAFailedWriteNamesItsCause)
{
    const struct {
        int errorNumber;
        GrabsExportFailure failure;
    } cases[] = {
        {0, GrabsExportFailure::None},
        {EACCES, GrabsExportFailure::FolderNotWritable},
        {EPERM, GrabsExportFailure::FolderNotWritable},
        {EROFS, GrabsExportFailure::FolderNotWritable},
        {ENOENT, GrabsExportFailure::FolderNotWritable},
        {ENOTDIR, GrabsExportFailure::FolderNotWritable},
        {ENOSPC, GrabsExportFailure::DiskFull},
        {EDQUOT, GrabsExportFailure::DiskFull},
        {EIO, GrabsExportFailure::WriteFailed},
        {EFBIG, GrabsExportFailure::WriteFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grabsExportFailureForError(c.errorNumber), c.failure) << c.errorNumber;
}

TEST_F(ExportFailure, TheAlertNamesTheRealCause)
{
    // Two grabs of the cut movie: one it holds, one past what it holds (taken while the file was
    // whole, restored after it was cut).
    document = openDocument(OrbelTest::fixturePath(FixtureMovie::Truncated));
    const std::shared_ptr<GrabsManager> manager = document->grabsManager();
    const auto readable = std::make_shared<GrabItem>(seconds(1.0), MovieEdition());
    const auto pastTheEnd = std::make_shared<GrabItem>(seconds(4.0), MovieEdition());
    manager->addItems({readable});

    const std::string folderNotWritable = local(MB, "Document.ExportDidFailledAlert.InformativeText.FolderNotWritable");
    const std::string diskFull = local(MB, "Document.ExportDidFailledAlert.InformativeText.DiskFull");
    const std::string writeFailed = local(MB, "Document.ExportDidFailledAlert.InformativeText.WriteFailed");
    const std::string frameUnreadable = local(MB, "Document.ExportDidFailledAlert.InformativeText.FrameUnreadable");
    for (const std::string& text : {folderNotWritable, diskFull, writeFailed, frameUnreadable})
        EXPECT_EQ(text.find("Document."), std::string::npos) << "a text of the application's strings: " << text;

    // Failures the file system gives, whoever runs the test, through a writer that stands in for
    // the disk; each leaves nothing at the location.
    const struct {
        const char* name;
        int errorNumber;
        const std::string& expected;
    } writes[] = {
        {"permission denied", EACCES, folderNotWritable},
        {"a read-only disk", EROFS, folderNotWritable},
        {"a full disk", ENOSPC, diskFull},
        {"a full quota", EDQUOT, diskFull},
        {"an input/output error", EIO, writeFailed},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.name);
        const fs::path out = OrbelTest::freshFolder(fs::path("export-failure") / c.name);
        const int errorNumber = c.errorNumber;
        document->grabsExporter()->setFileWriter(
            [errorNumber](std::span<const std::uint8_t>, const fs::path&) { return errorNumber; });
        const auto alert = exportAll(out);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText, local(MB, "Document.ExportDidFailledAlert.MessageText"));
        EXPECT_EQ(alert->informativeText, c.expected);
        EXPECT_EQ(document->grabsExporter()->failure(), grabsExportFailureForError(c.errorNumber));
        EXPECT_TRUE(OrbelTest::fileNames(out).empty());
    }
    document->grabsExporter()->setFileWriter(nullptr);

    // The real writer into a "folder" that is a file: no file can be made there, even by the
    // superuser.
    {
        SCOPED_TRACE("a folder under a file");
        const fs::path file = folder / "a file";
        OrbelTest::writeFile(file, "not a folder");
        const auto alert = exportAll(file / "inside");
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->informativeText, folderNotWritable);
    }
    // The real writer into a folder that takes files: success, no alert.
    {
        SCOPED_TRACE("a folder that takes files");
        const fs::path out = OrbelTest::freshFolder(fs::path("export-failure") / "fine");
        EXPECT_FALSE(exportAll(out, 1));
        EXPECT_EQ(OrbelTest::fileNames(out).size(), 1u);
        EXPECT_EQ(document->grabsExporter()->failure(), GrabsExportFailure::None);
    }
    // A grab the movie has no picture for: the frame is named, not the folder or the disk.
    {
        SCOPED_TRACE("a grab without a picture");
        manager->addItems({pastTheEnd});
        const fs::path out = OrbelTest::freshFolder(fs::path("export-failure") / "past the end");
        const auto alert = exportAll(out);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->informativeText, frameUnreadable);
        EXPECT_EQ(OrbelTest::fileNames(out).size(), 1u) << "the readable grab is still written";
    }
    // Both at once: the disk that stops every grab is what the user must hear of.
    {
        SCOPED_TRACE("a grab without a picture on a full disk");
        document->grabsExporter()->setFileWriter([](std::span<const std::uint8_t>, const fs::path&) { return ENOSPC; });
        const auto alert = exportAll(OrbelTest::freshFolder(fs::path("export-failure") / "both"));
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->informativeText, diskFull);
    }
}

TEST_F(ExportFailure, AGIFThatCannotBeWrittenOrHasNoPictureSaysWhy)
{
    document = openDocument(OrbelTest::fixturePath(FixtureMovie::Truncated));
    GrabsExporter& exporter = *document->grabsExporter();
    const auto readable = std::make_shared<GrabItem>(seconds(1.0), MovieEdition());
    const auto pastTheEnd = std::make_shared<GrabItem>(seconds(4.0), MovieEdition());
    const fs::path file = folder / "a file";
    OrbelTest::writeFile(file, "not a folder");
    const struct {
        const char* name;
        std::vector<GrabItemRef> items;
        fs::path location;
        GrabsExportFailure failure;
    } cases[] = {
        {"a folder under a file", {readable}, file / "grabs.gif", GrabsExportFailure::FolderNotWritable},
        {"no grab with a picture", {pastTheEnd}, folder / "none.gif", GrabsExportFailure::FrameUnreadable},
        {"one grab without a picture",
         {readable, pastTheEnd},
         folder / "some.gif",
         GrabsExportFailure::FrameUnreadable},
        {"every grab with its picture", {readable}, folder / "all.gif", GrabsExportFailure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        script.answerButton(0);
        exporter.exportItemsAsGIF(c.items, OrbelTest::fileURL(c.location));
        ASSERT_TRUE(runUntil(
            [&] { return !document->isProcessing() && (!script.requests().empty() || fs::exists(c.location)); }));
        settle(0.1);
        EXPECT_EQ(exporter.failure(), c.failure);
        if (c.failure == GrabsExportFailure::None) {
            EXPECT_TRUE(script.requests().empty());
            EXPECT_TRUE(fs::exists(c.location));
        } else {
            ASSERT_EQ(script.requests().size(), 1u);
        }
    }
}
