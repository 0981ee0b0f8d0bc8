// What the writer of a user's file does on the file systems it may meet: Linux's own, the FAT
// family of memory cards and USB sticks (no hard links, characters refused), and FAT through a
// user-space file system (no rename that refuses to replace either). Each kind is given through
// the traits seam; the folders here are on the test machine's own file system.

#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/CGImageDestination.h"
#include "Platform/ImageIO/FileSystemTraits.h"
#include "Platform/ImageIO/GIFFileWriter.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "Platform/ImageIO/StagingFolder.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Tasks/KilledChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Claim = ReplacingFileWriter::Claim;

namespace FileSystemKindsTest {
namespace {

struct Kind {
    const char* label;
    FileSystemTraits traits;
};

const std::vector<Kind>& fileSystemKinds()
{
    static const std::vector<Kind> kinds = {
        {"linux", {}},
        {"network share (links only)", {.renamesWithoutReplacing = false}},
        {"fat (kernel)", {.refusesWindowsCharacters = true, .hasHardLinks = false}},
        {"fat through fuse",
         {.refusesWindowsCharacters = true, .renamesWithoutReplacing = false, .hasHardLinks = false}},
    };
    return kinds;
}

void useTraits(const FileSystemTraits& traits)
{
    FileSystemTraits::setForTesting([traits](const fs::path&) { return traits; });
}

// Resets the seams whatever the test's end.
struct SeamReset {
    ~SeamReset()
    {
        FileSystemTraits::setForTesting({});
        ReplacingFileWriter::setPlacingHookForTesting({});
        ReplacingFileWriter::setWriteHookForTesting({});
    }
};

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> visibleNames(const fs::path& folder)
{
    auto names = OrbelTest::fileNames(folder);
    std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
    return names;
}

TEST(FileSystemTraits, NamesLoseWhatFATRefusesByteForByte)
{
    const FileSystemTraits fat{.refusesWindowsCharacters = true};
    struct Case {
        std::string name;
        std::string onFAT;
    };
    const std::vector<Case> cases = {
        {"Trip: part 1?.png", "Trip_ part 1_.png"},
        {"a\\b*c\"d<e>f|g.png", "a_b_c_d_e_f_g.png"},
        {"tab\there\x01.png", "tab_here_.png"},
        {"ends with a dot.", "ends with a dot_"},
        {"ends with spaces  ", "ends with spaces__"},
        {"dots... and spaces in the middle.png", "dots... and spaces in the middle.png"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5.png", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5.png"},
        {".hidden", ".hidden"},
        {"Trip-00-00-01-000.png", "Trip-00-00-01-000.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fat.acceptableName(c.name), c.onFAT);
        EXPECT_EQ(fat.acceptableName(c.name).size(), c.name.size());
        EXPECT_EQ(fat.refuses(c.name), c.onFAT != c.name);
        // Linux's own file systems take them all.
        EXPECT_EQ(FileSystemTraits{}.acceptableName(c.name), c.name);
        EXPECT_FALSE(FileSystemTraits{}.refuses(c.name));
    }
    // A piece of a name keeps a dot or a space at its end: only the whole name's end counts.
    EXPECT_EQ(fat.acceptableCharacters("a:b."), "a_b.");
}

TEST(FileSystemTraits, AFolderIsAskedUnlessTheSeamAnswers)
{
    const SeamReset reset;
    const fs::path folder = OrbelTest::freshFolder("asked");
    // The tests run on a Linux file system (ext4, tmpfs, overlay...).
    const FileSystemTraits own = FileSystemTraits::ofFolder(folder);
    EXPECT_FALSE(own.refusesWindowsCharacters);
    EXPECT_TRUE(own.renamesWithoutReplacing);
    EXPECT_TRUE(own.hasHardLinks);
    EXPECT_TRUE(OrbelTest::fileNames(folder).empty());

    useTraits(fileSystemKinds().back().traits);
    const FileSystemTraits seam = FileSystemTraits::ofFolder(folder);
    EXPECT_TRUE(seam.refusesWindowsCharacters);
    EXPECT_FALSE(seam.renamesWithoutReplacing);
    EXPECT_FALSE(seam.hasHardLinks);
    FileSystemTraits::setForTesting({});
    EXPECT_FALSE(FileSystemTraits::ofFolder(folder).refusesWindowsCharacters);
}

// On every kind of file system a claim takes only a name at which nothing stands, never
// replaces, and a name the file system refuses fails as the file system would fail it.
TEST(ReplacingFileWriterOnFileSystems, ClaimsNeverReplaceAndRefuseWhatTheFileSystemRefuses)
{
    const SeamReset reset;
    for (const auto& kind : fileSystemKinds()) {
        SCOPED_TRACE(kind.label);
        useTraits(kind.traits);
        const fs::path folder = OrbelTest::freshFolder("claims");
        OrbelTest::writeFile(folder / "file.png", "the user's file");
        fs::create_directory(folder / "folder.png");
        fs::create_symlink(folder / "nowhere", folder / "dangling.png");

        const auto writer = ReplacingFileWriter::create(folder / "file.png");
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(bytesOf("new")));
        for (const char* taken : {"file.png", "folder.png", "dangling.png"})
            EXPECT_EQ(writer->claim(folder / taken), Claim::Taken) << taken;
        const bool refuses = kind.traits.refusesWindowsCharacters;
        EXPECT_EQ(writer->claim(folder / "free: a name.png"), refuses ? Claim::Failed : Claim::Claimed);
        if (refuses) {
            EXPECT_EQ(writer->errorNumber(), EINVAL);
            EXPECT_EQ(visibleNames(folder), (std::vector<std::string>{"dangling.png", "file.png", "folder.png"}));
        } else {
            EXPECT_EQ(OrbelTest::readFile(folder / "free: a name.png"), "new");
        }
        EXPECT_EQ(OrbelTest::readFile(folder / "file.png"), "the user's file");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.png")));
        // Nothing hidden is left: placed or failed, the temporary file is gone.
        EXPECT_EQ(OrbelTest::fileNames(folder).size(), refuses ? 3u : 4u);

        // Replacing under a refused name fails before anything is made.
        int error = 0;
        const auto replacing = ReplacingFileWriter::create(folder / "a?b.png", &error);
        EXPECT_EQ(replacing == nullptr, refuses);
        if (refuses) {
            EXPECT_EQ(error, EINVAL);
        }
    }
}

// A writer given the first of several names may find anything there, a folder too: the name is
// only taken, and the next one is used.
TEST(ReplacingFileWriterOnFileSystems, AClaimingWriterTakesAFolderAtItsFirstNameForATakenName)
{
    const fs::path folder = OrbelTest::freshFolder("folderFirst");
    fs::create_directory(folder / "a.png");
    int error = 0;
    EXPECT_FALSE(ReplacingFileWriter::create(folder / "a.png", &error));
    EXPECT_EQ(error, EISDIR);
    const auto writer = ReplacingFileWriter::create(folder / "a.png", {.claimsItsName = true});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(bytesOf("frame")));
    EXPECT_EQ(writer->claim(folder / "a.png"), Claim::Taken);
    EXPECT_EQ(writer->claim(folder / "a (0).png"), Claim::Claimed);
    EXPECT_EQ(OrbelTest::readFile(folder / "a (0).png"), "frame");
    EXPECT_TRUE(fs::is_directory(folder / "a.png"));
}

// A folder renamed (or moved to the trash) while a file is being written into it: the file is
// not put there, and the writer's temporary file does not stay behind in the folder where it
// went, whatever the writer does last.
TEST(ReplacingFileWriterOnFileSystems, AFolderMovedAwayKeepsNoTemporaryAndGetsNoFile)
{
    enum class Last { Claim, Commit, Release };
    const std::vector<std::pair<const char*, Last>> cases = {
        {"claim", Last::Claim}, {"commit", Last::Commit}, {"release", Last::Release}};
    for (const auto& [label, last] : cases) {
        SCOPED_TRACE(label);
        const fs::path parent = OrbelTest::freshFolder("moving");
        const fs::path folder = parent / "Exports";
        const fs::path renamed = parent / "Exports renamed";
        OrbelTest::writeFile(folder / "kept.png", "written before");
        auto writer = ReplacingFileWriter::create(folder / "a.png");
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(bytesOf("full size frame")));
        fs::rename(folder, renamed);
        switch (last) {
        case Last::Claim:
            EXPECT_EQ(writer->claim(folder / "a.png"), Claim::Failed);
            EXPECT_EQ(writer->errorNumber(), ENOENT);
            break;
        case Last::Commit:
            EXPECT_FALSE(writer->commit());
            EXPECT_EQ(writer->errorNumber(), ENOENT);
            break;
        case Last::Release: break;
        }
        writer.reset();
        EXPECT_EQ(OrbelTest::fileNames(renamed), std::vector<std::string>{"kept.png"});
        EXPECT_FALSE(fs::exists(folder));
    }
}

// A folder given back at its path by the user (renamed, then another folder made under the old
// name): the file goes nowhere, neither into the one nor into the other.
TEST(ReplacingFileWriterOnFileSystems, AnotherFolderAtThePathGetsNoFileEither)
{
    const fs::path parent = OrbelTest::freshFolder("replaced");
    const fs::path folder = parent / "Exports";
    fs::create_directories(folder);
    const auto writer = ReplacingFileWriter::create(folder / "a.png");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(bytesOf("frame")));
    fs::rename(folder, parent / "Old");
    fs::create_directory(folder);
    EXPECT_EQ(writer->claim(folder / "a.png"), Claim::Failed);
    EXPECT_TRUE(OrbelTest::fileNames(folder).empty());
    EXPECT_TRUE(OrbelTest::fileNames(parent / "Old").empty());
}

// --- What a writer killed in the middle of putting its file in place leaves

constexpr char killedFolderVariable[] = "ORBEL_TEST_PLACING_FOLDER";
constexpr char killedKindVariable[] = "ORBEL_TEST_PLACING_KIND";
constexpr char killedModeVariable[] = "ORBEL_TEST_PLACING_MODE";

// Run as a child by the test below: puts a finished file in place, claiming a free name or
// replacing, on the kind of file system it is told, and is killed at the last step.
TEST(ReplacingFileWriterOnFileSystemsChild, PlacesUntilKilled)
{
    if (!KilledChild::isChild())
        GTEST_SKIP() << "run by AKilledWriterLeavesNoFileUnderARealName only";
    const fs::path folder = std::getenv(killedFolderVariable);
    useTraits(fileSystemKinds().at(std::size_t(std::atoi(std::getenv(killedKindVariable)))).traits);
    const bool claims = std::string(std::getenv(killedModeVariable)) == "claim";
    ReplacingFileWriter::setPlacingHookForTesting([](const fs::path&) { KilledChild::reachedThePoint(); });
    const auto writer = ReplacingFileWriter::create(folder / "photo.png", {.claimsItsName = claims});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(bytesOf("the whole new photo")));
    if (claims) {
        for (const char* name : {"photo.png", "photo (0).png"})
            writer->claim(folder / name);
    } else {
        writer->commit();
    }
    ADD_FAILURE() << "the writer was not stopped";
}

TEST(ReplacingFileWriterOnFileSystems, AKilledWriterLeavesNoFileUnderARealName)
{
    for (std::size_t k = 0; k < fileSystemKinds().size(); ++k) {
        for (const char* mode : {"claim", "commit"}) {
            SCOPED_TRACE(std::string(fileSystemKinds()[k].label) + ", " + mode);
            const fs::path folder = OrbelTest::freshFolder("killed");
            OrbelTest::writeFile(folder / "photo.png", "the user's photo");
            ASSERT_TRUE(KilledChild::runAndKill("ReplacingFileWriterOnFileSystemsChild.PlacesUntilKilled",
                                                {{killedFolderVariable, folder.string()},
                                                 {killedKindVariable, std::to_string(k)},
                                                 {killedModeVariable, mode}},
                                                OrbelTest::freshFolder("child-tmp")));
            // Killed before its file was in place: nothing of it under a real name, the user's
            // file as it was.
            EXPECT_EQ(visibleNames(folder), std::vector<std::string>{"photo.png"});
            EXPECT_EQ(OrbelTest::readFile(folder / "photo.png"), "the user's photo");
            // The next writer in that folder removes what the killed one left.
            ReplacingFileWriter::create(folder / "next.png");
            EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"photo.png"});
        }
    }
}

// --- Every writer clears out what killed writers of ours left in its folder

// A gone process's temporary file and staging folder (with what a movie writer left in it),
// and entries that only look like ours: all made in `folder`. Answers the names that must stay.
std::vector<std::string> leaveAbandonedEntries(const fs::path& folder)
{
    const std::string gone = std::to_string(KilledChild::endedProcess());
    OrbelTest::writeFile(folder / (".out.gif.orb" + gone + "-0123abcd.tmp"), "");
    OrbelTest::writeFile(folder / (".clip.mov.orb" + gone + "-89abcdef.staging") / "clip.mov", "half a movie");
    OrbelTest::writeFile(folder / (".clip.mov.orb" + gone + "-89abcdef.staging") / ".clip.mov.Ab3dEf", "");
    // Not provably ours: a staging folder holding a folder, a file under a staging name, a
    // staging name of a live process (init), and names of other programs.
    OrbelTest::writeFile(folder / (".sub.orb" + gone + "-00000000.staging") / "inner" / "x", "x");
    OrbelTest::writeFile(folder / (".file.orb" + gone + "-00000001.staging"), "x");
    fs::create_directories(folder / ".live.orb1-00000002.staging");
    fs::create_directories(folder / ".staging-Ab12Cd");
    OrbelTest::writeFile(folder / "user.png", "the user's");
    OrbelTest::writeFile(folder / ".user.png.tmp", "another program's");
    return {".file.orb" + gone + "-00000001.staging",
            ".live.orb1-00000002.staging",
            ".staging-Ab12Cd",
            ".sub.orb" + gone + "-00000000.staging",
            ".user.png.tmp",
            "user.png"};
}

TEST(ReplacingFileWriterOnFileSystems, EveryWriterClearsOutWhatKilledWritersLeftInItsFolder)
{
    struct Writer {
        const char* label;
        std::function<bool(const fs::path& folder)> start; // made and released at once
        bool clears;
    };
    const std::vector<Writer> writers = {
        {"replacing file writer", [](const fs::path& f) { return ReplacingFileWriter::create(f / "a.png") != nullptr; },
         true},
        {"writer of many files",
         [](const fs::path& f) { return ReplacingFileWriter::create(f / "a.png", {.cleansFolder = false}) != nullptr; },
         false},
        {"staging folder", [](const fs::path& f) { return StagingFolder::create(f / "b.m4v") != nullptr; }, true},
        {"GIF file",
         [](const fs::path& f) {
             NSError error;
             return GIFFileWriter::create(OrbelTest::fileURL(f / "c.gif"), 0, &error) != nullptr;
         },
         true},
        {"image file",
         [](const fs::path& f) {
             return CGImageDestinationCreateWithURL(OrbelTest::fileURL(f / "d.png"), kUTTypePNG, 1) != nullptr;
         },
         true},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.label);
        const fs::path folder = OrbelTest::freshFolder("leftovers");
        auto kept = leaveAbandonedEntries(folder);
        const auto before = OrbelTest::fileNames(folder);
        ASSERT_TRUE(writer.start(folder));
        EXPECT_EQ(OrbelTest::fileNames(folder), writer.clears ? kept : before);
        // What stays of a staging folder that held more than plain files is its own.
        EXPECT_TRUE(fs::exists(folder / kept[3] / "inner" / "x"));
    }
}

} // namespace
} // namespace FileSystemKindsTest
