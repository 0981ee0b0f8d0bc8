/*
 * Exercises a writer that collects bytes in a temporary file and then puts them in place, against
 * real folders. After create and write, claim places the file only under a name where nothing
 * stands, while commit replaces whatever file the target names. The tests compare folder listings
 * as well as contents, so a temporary left behind shows up. The test hooks are static and so
 * shared by all writers, which is why they must be cleared after use.
 */
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Tasks/KilledChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Claim = ReplacingFileWriter::Claim;

namespace {

// The span only points into the string, so the text must outlive its use.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Hands back a writer that has its contents but is neither claimed nor committed. The ASSERT
// macros return without a value and so cannot be used in a function with a result; EXPECT and the
// null check stand in for them.
std::unique_ptr<ReplacingFileWriter> writerWith(const fs::path& target, const std::string& contents)
{
    auto writer = ReplacingFileWriter::create(target);
    EXPECT_TRUE(writer);
    if (writer) {
        EXPECT_TRUE(writer->write(bytesOf(contents)));
    }
    return writer;
}

// Resets the test hooks whatever the test's end.
struct HookReset {
    // As a destructor it also runs when an ASSERT leaves the test early, so a hook cannot leak
    // into the next test.
    ~HookReset()
    {
        ReplacingFileWriter::setClaimFaultForTesting({});
        ReplacingFileWriter::setWriteHookForTesting({});
    }
};

TEST(ReplacingFileWriter, AClaimTakesOnlyANameAtWhichNothingStands)
{
    const fs::path folder = OrbelTest::freshFolder("claims");
    OrbelTest::writeFile(folder / "file.png", "the user's file");
    fs::create_directory(folder / "folder.png");
    // The link leads nowhere, so a check that follows links would call the name free. The claim
    // has to see the link itself.
    fs::create_symlink(folder / "nowhere", folder / "dangling.png");
    fs::create_symlink(folder / "file.png", folder / "link.png");

    const auto writer = writerWith(folder / "file.png", "new");
    for (const char* taken : {"file.png", "folder.png", "dangling.png", "link.png"})
        EXPECT_EQ(writer->claim(folder / taken), Claim::Taken) << taken;
    EXPECT_EQ(writer->claim(folder / "free.png"), Claim::Claimed);
    // A successful claim also moves the writer's target to the name it took.
    EXPECT_EQ(writer->target(), folder / "free.png");

    // The contents stand under the claimed name without any commit.
    EXPECT_EQ(OrbelTest::readFile(folder / "free.png"), "new");
    EXPECT_EQ(OrbelTest::readFile(folder / "file.png"), "the user's file");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.png")));
    EXPECT_EQ(OrbelTest::fileNames(folder),
              (std::vector<std::string>{"dangling.png", "file.png", "folder.png", "free.png", "link.png"}));
}

// Whatever refuses the new name (no free inode, the quota, too many open files, a permission),
// the claim fails: the name next in line is never taken over in its place.
TEST(ReplacingFileWriter, AClaimRefusedForAnyOtherReasonFailsAndLeavesNothing)
{
    const HookReset reset;
    // None of these errors says that the name exists, so the answer must be Failed and not Taken.
    for (const int refusal : {ENOSPC, EDQUOT, EMFILE, EACCES, EPERM, EROFS, EIO}) {
        SCOPED_TRACE(std::strerror(refusal));
        const fs::path folder = OrbelTest::freshFolder("refused");
        OrbelTest::writeFile(folder / "a.png", "the user's file");
        ReplacingFileWriter::setClaimFaultForTesting([refusal](const fs::path&) { return refusal; });
        const auto writer = writerWith(folder / "a.png", "new");
        EXPECT_EQ(writer->claim(folder / "a (0).png"), Claim::Failed);
        EXPECT_EQ(writer->claim(folder / "a (1).png"), Claim::Failed);
        // The writer was created for a.png, so a commit that still went through after the refused
        // claims would overwrite the user's file.
        EXPECT_FALSE(writer->commit());
        EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"a.png"});
        EXPECT_EQ(OrbelTest::readFile(folder / "a.png"), "the user's file");
        ReplacingFileWriter::setClaimFaultForTesting({});
    }
}

TEST(ReplacingFileWriter, CommitReplacesAndKeepsNoTemporary)
{
    const fs::path folder = OrbelTest::freshFolder("commit");
    OrbelTest::writeFile(folder / "a.png", "old");
    // The writer is a temporary object, destroyed at the end of this statement, so the listing
    // below is taken after its cleanup.
    EXPECT_TRUE(writerWith(folder / "a.png", "new")->commit());
    EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"a.png"});
    EXPECT_EQ(OrbelTest::readFile(folder / "a.png"), "new");

    // A writer that goes without placing its file leaves nothing.
    {
        const auto dropped = writerWith(folder / "b.png", "lost");
    }
    EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"a.png"});
}

// Temporary files left behind by processes that are gone are removed; files of a live writer,
// of a live process, and every other name stay.
TEST(ReplacingFileWriter, AbandonedTemporariesAreRemovedAndNothingElse)
{
    const fs::path folder = OrbelTest::freshFolder("abandoned");
    const std::string gone = std::to_string(KilledChild::endedProcess());
    const std::string self = std::to_string(::getpid());
    // The pattern is a dot, the file's name, ".orb", a process id, a dash, eight hexadecimal
    // digits and ".tmp". The second name carries this process's own id but no live writer holds
    // it, so it goes too; in the third the file's name is empty.
    const std::vector<std::string> removed = {
        ".clip-00-00-01-000.png.orb" + gone + "-0123abcd.tmp",
        ".clip.png.orb" + self + "-deadbeef.tmp",
        "..orb" + gone + "-00000000.tmp",
    };
    // Most names here differ from the pattern in a single part, so each one pins down one
    // condition of the match.
    const std::vector<std::string> kept = {
        ".clip.png.orb1-0123abcd.tmp", // a live process (init)
        "clip.png.orb" + gone + "-0123abcd.tmp", // not hidden
        ".clip.png.orb" + gone + "-0123abcd.tmp.png", // another ending
        ".clip.png.orb" + gone + "-0123abcX.tmp", // not our digits
        ".clip.png.orb" + gone + "-0123abc.tmp",
        ".clip.png.orb-0123abcd.tmp", // no process
        ".clip.png." + gone + "-0123abcd.tmp", // not our mark
        ".clip.png.tmp",
        ".clip.png.12345678.tmp",
        "user.png",
    };
    for (const auto& name : removed)
        OrbelTest::writeFile(folder / name, "left");
    for (const auto& name : kept)
        OrbelTest::writeFile(folder / name, "kept");
    // This name fits the pattern in full, but it belongs to a folder, and folders stay.
    fs::create_directory(folder / (".dir.orb" + gone + "-0123abcd.tmp"));
    // A writer of this process at work: its file is held.
    const auto live = writerWith(folder / "live.png", "being written");

    ReplacingFileWriter::removeAbandonedTemporaries(folder);

    auto expected = kept;
    expected.push_back(".dir.orb" + gone + "-0123abcd.tmp");
    const auto names = OrbelTest::fileNames(folder);
    for (const auto& name : expected)
        EXPECT_TRUE(std::count(names.begin(), names.end(), name)) << name;
    for (const auto& name : removed)
        EXPECT_FALSE(std::count(names.begin(), names.end(), name)) << name;
    EXPECT_EQ(names.size(), expected.size() + 1); // and the live writer's file
    // The commit succeeds only if the sweep left this writer's temporary alone.
    EXPECT_TRUE(live->commit());
    EXPECT_EQ(OrbelTest::readFile(folder / "live.png"), "being written");
}

} // namespace
