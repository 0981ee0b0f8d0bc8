/*
 * Reads and writes real files through NSData's URL functions, each test in a folder of its own.
 * Writing is expected to be all or nothing: the target ends up with the new bytes or stays as it
 * was, and no temporary file is left, which `entryCount` checks. Reading is expected to take
 * regular files up to a size limit and to refuse the rest with a description in the error. Links
 * are followed in both directions.
 */
#include "Platform/Foundation/NSData.h"

#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Counts the direct entries of a folder, hidden ones included and without going into subfolders. A
// forgotten temporary file beside the target would therefore raise the count.
std::size_t entryCount(const std::filesystem::path& path)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path))
        ++count;
    return count;
}

} // namespace

TEST(NSData, AtomicWriteReplacesWholeAndLeavesNothingBehind)
{
    const auto dir = OrbelTest::freshFolder("atomic");
    const NSURL url = NSURL::fileURLWithPath((dir / "file.bin").string(), false);
    ASSERT_TRUE(NSDataWriteToURLAtomically(NSData{1, 2, 3}, url));
    // The second content is shorter than the first. Writing over the old file in place without
    // cutting it would leave {9, 2, 3}.
    ASSERT_TRUE(NSDataWriteToURLAtomically(NSData{9}, url));
    EXPECT_EQ(NSDataWithContentsOfURL(url), (NSData{9}));
    EXPECT_EQ(entryCount(dir), 1u);
}

TEST(NSData, FailedWriteKeepsWhatWasThere)
{
    const auto dir = OrbelTest::freshFolder("failing");
    // A folder in the way: the rename cannot replace it.
    std::filesystem::create_directories(dir / "target" / "inside");
    NSError error;
    EXPECT_FALSE(
        NSDataWriteToURLAtomically(NSData{1}, NSURL::fileURLWithPath((dir / "target").string(), false), &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "inside"));
    EXPECT_EQ(entryCount(dir), 1u); // no temporary file left

    // Cleared so that the message of the first failure cannot satisfy the check on the second.
    // That write fails because the parent folder does not exist, and it is not created on the way.
    error = NSError();
    EXPECT_FALSE(
        NSDataWriteToURLAtomically(NSData{1}, NSURL::fileURLWithPath((dir / "missing" / "f").string(), false), &error));
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST(NSData, ReadsFilesAndReportsWhatCannotBeRead)
{
    const auto dir = OrbelTest::freshFolder("reading");
    EXPECT_FALSE(NSDataWithContentsOfURL(NSURL::fileURLWithPath((dir / "absent").string(), false)));
    EXPECT_FALSE(NSDataWithContentsOfURL(NSURL::fileURLWithPath(dir.string(), true)));
    EXPECT_FALSE(NSDataWithContentsOfURL(NSURL::URLWithString("https://example.org/file")));
    EXPECT_FALSE(NSDataWithContentsOfURL(NSURL::resourceURLWithPath(":/no/such/resource")));
    // The temporary stream creates the file and closes it at the end of the statement, before the
    // read.
    std::ofstream(dir / "empty");
    // An empty file is a success with no bytes. An empty optional, as in the four cases above,
    // would not compare equal to NSData{}, so callers can tell the two apart.
    EXPECT_EQ(NSDataWithContentsOfURL(NSURL::fileURLWithPath((dir / "empty").string(), false)), NSData{});
}

TEST(NSData, OnlyRegularFilesAreReadAndOnlyUpToTheLimit)
{
    const auto dir = OrbelTest::freshFolder("special");
    const auto url = [](const std::filesystem::path& path) { return NSURL::fileURLWithPath(path.string(), false); };
    // Opening a fifo for reading normally waits for a writer, and none comes here. The read has to
    // find out what kind of file it is without getting stuck in the open.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo", dir / "link to fifo");
    // /dev/zero would never end, and /dev/null would pass for an empty file. The link shows that
    // the kind is judged by what a link leads to.
    const std::filesystem::path refused[] = {dir / "fifo", dir / "link to fifo", "/dev/zero", "/dev/null"};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        NSError error;
        EXPECT_FALSE(NSDataWithContentsOfURL(url(path), &error)); // at once, without blocking or reading forever
        EXPECT_FALSE(error.localizedDescription.empty());
    }

    OrbelTest::writeFile(dir / "ten", "0123456789");
    std::filesystem::create_symlink(dir / "ten", dir / "link to ten");
    EXPECT_EQ(NSDataWithContentsOfURL(url(dir / "link to ten"))->size(), 10u);
    // The limit is inclusive: ten bytes pass with a limit of 10. With 9 the read fails as a whole
    // and does not return the first nine bytes.
    EXPECT_EQ(NSDataWithContentsOfURL(url(dir / "ten"), nullptr, 10)->size(), 10u);
    NSError error;
    EXPECT_FALSE(NSDataWithContentsOfURL(url(dir / "ten"), &error, 9));
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST(NSData, NamesThatAreNotUTF8AreReadAndWritten)
{
    const auto dir = OrbelTest::freshFolder("bytes");
    // A hex escape takes in all hex digits that follow it; the space and the dot end these two in
    // time. Take care when changing the letters after them.
    const std::string name = "caf\xe9 \xff.bin"; // Latin-1, as old disks and archives have them
    const NSURL url = NSURL::fileURLWithPath((dir / name).string(), false);
    ASSERT_TRUE(NSDataWriteToURLAtomically(NSData{4, 2}, url));
    EXPECT_TRUE(std::filesystem::exists(dir / name));
    EXPECT_EQ(NSDataWithContentsOfURL(url), (NSData{4, 2}));
    // The name also has to survive the way through the URL's text form and back, byte for byte.
    EXPECT_EQ(NSDataWithContentsOfURL(NSURL::URLWithString(url.absoluteString())), (NSData{4, 2}));
}

TEST(NSData, AtomicWriteGoesThroughALinkAndKeepsThePermissions)
{
    const auto dir = OrbelTest::freshFolder("through-link");
    std::filesystem::create_directories(dir / "elsewhere");
    OrbelTest::writeFile(dir / "elsewhere" / "file.bin", "old");
    ASSERT_EQ(::chmod((dir / "elsewhere" / "file.bin").c_str(), 0600), 0);
    // The link's target is relative and counts from the folder the link is in, not from the
    // current directory of the process. The chain is "link to link", "link", then the file, while
    // "loop" leads to itself and has no end.
    std::filesystem::create_symlink("elsewhere/file.bin", dir / "link");
    std::filesystem::create_symlink("link", dir / "link to link");
    std::filesystem::create_symlink("loop", dir / "loop");
    const auto url = [&](const char* name) { return NSURL::fileURLWithPath((dir / name).string(), false); };

    ASSERT_TRUE(NSDataWriteToURLAtomically(NSData{'n', 'e', 'w'}, url("link to link")));
    // Renaming a new file onto the path as given would have replaced the link by a plain file.
    // Both links must still be links, with the new bytes in the file at the end of the chain.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link to link"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(OrbelTest::readFile(dir / "elsewhere" / "file.bin"), "new");
    // An atomic write puts a new file in the old one's place, so the mode 0600 has to be carried
    // over. Otherwise a private file could become readable by others after a save.
    EXPECT_EQ(std::filesystem::status(dir / "elsewhere" / "file.bin").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(entryCount(dir / "elsewhere"), 1u);

    NSError error;
    // Following the links must give up at some point with an error, and the looping link must not
    // be replaced by a file.
    EXPECT_FALSE(NSDataWriteToURLAtomically(NSData{1}, url("loop"), &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop"));
}
