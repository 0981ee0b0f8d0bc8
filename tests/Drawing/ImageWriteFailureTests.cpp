/*
 * Checks what the image writers leave behind when a picture cannot be stored: they return false,
 * and whatever stood at the destination stays as it was. Refusals that can be provoked directly
 * run in the test process with the printed text captured, while those needing lowered rights or
 * limits run in a child process that reports through its exit code. Tests that use a folder start
 * from a fresh one, and several end by listing it, so that a leftover temporary file shows up as
 * an extra name. The last test is the counterpart, a write that must succeed at the longest file
 * name.
 */
#include "OrbelGraphics/Drawing/CGImage+Drawing.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "tests/Drawing/DrawingTestSupport.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace DrawingTest;
using namespace OrbelTest;

TEST(ImageWriteFailures, AMissingFolderPrintsTheLocation)
{
    const auto folder = freshFolder("missing");
    const auto path = folder / "no such folder" / "grab.png";
    // Starts as true so that a false afterwards can only come from the writer's own result.
    bool written = true;
    const std::string printed =
        printedBy([&] { written = writeAsPNGToFileURL(*patternImage(4, 4, true), fileURL(path)); });
    EXPECT_FALSE(written);
    EXPECT_EQ(printed,
              "CGImageDestinationCreateWithURL cannot create dest at URL " + fileURL(path).absoluteString() + "\n");
}

TEST(ImageWriteFailures, AFolderAtTheLocationIsNeverRemoved)
{
    const auto folder = freshFolder("folder-target");
    // The directory carries a picture's name and keeps it for all three formats, so the refusal
    // does not hinge on a matching extension.
    const auto target = folder / "grab.jpg";
    std::filesystem::create_directories(target);
    writeFile(target / "keep.txt", "the user's file");
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
        bool written = true;
        const std::string printed =
            printedBy([&] { written = writeAsFormat(*patternImage(4, 4, true), format, fileURL(target)); });
        EXPECT_FALSE(written);
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(printed.rfind("CGImageDestinationCreateWithURL cannot create dest at URL ", 0), 0u);
        ASSERT_TRUE(std::filesystem::is_directory(target));
        EXPECT_EQ(readFile(target / "keep.txt"), "the user's file");
    }
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"grab.jpg"});
}

TEST(ImageWriteFailures, AReadOnlyFolderKeepsThePreviousFile)
{
    const auto folder = freshFolder("read-only");
    const auto path = folder / "grab.png";
    writeFile(path, "the previous grab");
    // Without an option argument this replaces the whole mode: read and search for everybody,
    // write for nobody.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
                                     | std::filesystem::perms::group_read | std::filesystem::perms::group_exec
                                     | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The folders above are the test's own; let the ordinary user below reach this one.
    std::filesystem::permissions(OrbelTest::sandboxDirectory(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    const auto image = patternImage(8, 8, true);
    // The codes tell the outcomes apart: 0 is the expected refusal, 2 a failed change of user, 3 a
    // write that went through, 4 an unreadable folder. Only the child gives up its rights, so the
    // parent can still restore the folder.
    const int result = inChildProcess([&] {
        // The superuser writes anywhere: become an ordinary user first.
        if (!becomeOrdinaryUser())
            return 2;
        if (readFile(path).empty())
            return 4; // the folder must be readable, only not writable
        if (writeAsPNGToFileURL(*image, fileURL(path)))
            return 3;
        return 0;
    });
    // Write permission comes back before the checks, so a failing one cannot leave a locked folder
    // behind.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(path), "the previous grab");
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{"grab.png"});
}

TEST(ImageWriteFailures, AWriteCutShortKeepsThePreviousFile)
{
    // A full disk, as far as the writer can tell: the file size limit stops the write midway.
    const auto folder = freshFolder("cut-short");
    // The picture has 160,000 pixels because its encoded form must exceed the 4096-byte limit in
    // every format; a smaller one could fit and be written.
    const auto image = patternImage(400, 400, false);
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPG, ImageFormat::TIFF}) {
        SCOPED_TRACE(fileExtension(format));
        const auto path = folder / ("grab" + dottedFileExtension(format));
        writeFile(path, "the previous grab");
        const int result = inChildProcess([&] {
            // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with an error that the writer has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are both lowered, in the child only, so the parent's later
            // writes are unaffected.
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            return writeAsFormat(*image, format, fileURL(path)) ? 3 : 0;
        });
        EXPECT_EQ(result, 0);
        // The old text is 17 bytes long, so a partly written picture in its place would show by
        // its size.
        EXPECT_EQ(readFile(path).size(), std::string("the previous grab").size());
    }
    EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"grab.jpg", "grab.png", "grab.tiff"}));
}

TEST(ImageWriteFailures, NotAFileLocation)
{
    bool written = true;
    const NSURL web = NSURL::URLWithString("https://example.com/grab.png");
    const std::string printed = printedBy([&] { written = writeAsPNGToFileURL(*patternImage(2, 2, true), web); });
    EXPECT_FALSE(written);
    EXPECT_EQ(printed, "CGImageDestinationCreateWithURL cannot create dest at URL https://example.com/grab.png\n");
}

TEST(ImageWriteFailures, ANameAtTheFileSystemsLimitIsWrittenAndReplaced)
{
    // The temporary file beside the target must fit the name limit too: a 255-byte name (here
    // with two-byte characters across the cut) is as writable as a short one.
    const auto folder = freshFolder("long-name");
    std::string name;
    // Two bytes are added per turn, so the loop stops at exactly 250 after 125 characters, and the
    // five bytes of the ending make 255.
    while (name.size() < 250)
        name += "\xC3\xA9"; // é
    name += "x.png";
    ASSERT_EQ(name.size(), 255u);
    const auto path = folder / name;
    writeFile(path, "the previous grab");
    EXPECT_TRUE(writeAsPNGToFileURL(*patternImage(4, 4, true), fileURL(path)));
    EXPECT_NE(readFile(path), "the previous grab");
    EXPECT_EQ(fileNames(folder), std::vector<std::string>{name});
}
