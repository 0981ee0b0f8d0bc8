// The folders the exporter writes in: what an export killed in the middle leaves there and who
// clears it out, and a file system that refuses characters of the movie's title.

#include "Platform/ImageIO/FileSystemTraits.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Grabs/GrabsTestSupport.h"
#include "tests/Support/FrameIndex.h"
#include "tests/Tasks/KilledChildProcess.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace GrabsTest;
using OrbelTest::FixtureMovie;

namespace GrabsExporterFoldersTest {
namespace {

constexpr char killedFolderVariable[] = "ORBEL_TEST_KILLED_EXPORT_FOLDER";
constexpr char killedKindVariable[] = "ORBEL_TEST_KILLED_EXPORT_KIND";

enum class Export { Images, Drop, GIF };

const char* labelOf(Export kind)
{
    switch (kind) {
    case Export::Images: return "images";
    case Export::Drop: return "drop";
    case Export::GIF: return "gif";
    }
    return "";
}

// Starts the export of two grabs into the folder (the GIF as "out.gif" there).
void startExport(GrabsExporter& exporter, Export kind, const fs::path& folder)
{
    const std::vector<GrabItemRef> items{grabAt(frameTime(10)), grabAt(frameTime(60))};
    switch (kind) {
    case Export::Images: exporter.exportItems(items, OrbelTest::fileURL(folder)); break;
    case Export::Drop: exporter.dropItems(items, OrbelTest::fileURL(folder)); break;
    case Export::GIF: exporter.exportItemsAsGIF(items, OrbelTest::fileURL(folder / "out.gif")); break;
    }
}

bool exportAndWait(Export kind, const fs::path& folder)
{
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    const auto delegate = std::make_shared<RecordingExporterDelegate>();
    exporter.setDelegate(delegate);
    startExport(exporter, kind, folder);
    return runUntil([&] { return delegate->finished(); }) && delegate->success;
}

// Run as a child by the test below: exports into the folder and is killed at its first write.
TEST(GrabsExporterFoldersChild, ExportsUntilKilled)
{
    if (!KilledChild::isChild())
        GTEST_SKIP() << "run by AnExportKilledInTheMiddleIsClearedOutByTheNextWriter only";
    ReplacingFileWriter::setWriteHookForTesting([](const fs::path&) { KilledChild::reachedThePoint(); });
    const auto kind = static_cast<Export>(std::atoi(std::getenv(killedKindVariable)));
    GrabsExporter exporter(fixtureMovie(FixtureMovie::Index25));
    startExport(exporter, kind, std::getenv(killedFolderVariable));
    // The export's calls to its delegate come through the main queue.
    runUntil([] { return false; }, 600);
    ADD_FAILURE() << "the export was not stopped";
}

// Killed in the middle of one kind of export, the program leaves its temporary file; the next
// export of another kind into that folder, in a new run, clears it out.
TEST(GrabsExporterFolders, AnExportKilledInTheMiddleIsClearedOutByTheNextWriter)
{
    const std::vector<std::pair<Export, Export>> cases = {
        {Export::GIF, Export::Images}, {Export::Images, Export::Drop}, {Export::Drop, Export::GIF}};
    for (const auto& [killed, next] : cases) {
        SCOPED_TRACE(std::string(labelOf(killed)) + " killed, then " + labelOf(next));
        const fs::path folder = OrbelTest::freshFolder("exports");
        OrbelTest::writeFile(folder / "user.png", "the user's own");
        ASSERT_TRUE(KilledChild::runAndKill(
            "GrabsExporterFoldersChild.ExportsUntilKilled",
            {{killedFolderVariable, folder.string()}, {killedKindVariable, std::to_string(static_cast<int>(killed))}},
            OrbelTest::freshFolder("child-tmp")));
        // Nothing of the killed export under a real name.
        auto names = OrbelTest::fileNames(folder);
        std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
        EXPECT_EQ(names, std::vector<std::string>{"user.png"});

        ASSERT_TRUE(exportAndWait(next, folder));
        for (const auto& name : OrbelTest::fileNames(folder))
            EXPECT_FALSE(name.starts_with(".")) << name << " stayed";
        EXPECT_EQ(OrbelTest::readFile(folder / "user.png"), "the user's own");
        EXPECT_EQ(OrbelTest::fileNames(folder).size(), next == Export::GIF ? 2u : 3u);
    }
}

// On a file system that refuses the characters Windows refuses (a FAT memory card), a title
// holding them still gives every file, with "_" in their place, in exports and drops alike.
TEST(GrabsExporterFolders, TitlesWithCharactersTheFileSystemRefusesAreWrittenWithReplacements)
{
    struct Reset {
        ~Reset() { FileSystemTraits::setForTesting({}); }
    } reset;
    FileSystemTraits::setForTesting([](const fs::path&) {
        return FileSystemTraits{
            .refusesWindowsCharacters = true, .renamesWithoutReplacing = false, .hasHardLinks = false};
    });
    const auto movie = fixtureMovieNamed(FixtureMovie::Index25, OrbelTest::freshFolder("sources"), "Trip: day 2?.mp4");
    const std::vector<std::string> expected = {"Trip_ day 2_-00-00-00-400.png", "Trip_ day 2_-00-00-02-400.png"};
    for (const Export kind : {Export::Images, Export::Drop}) {
        SCOPED_TRACE(labelOf(kind));
        const fs::path folder = OrbelTest::freshFolder("exports");
        GrabsExporter exporter(movie);
        const auto delegate = std::make_shared<RecordingExporterDelegate>();
        exporter.setDelegate(delegate);
        const std::vector<GrabItemRef> items{grabAt(frameTime(10)), grabAt(frameTime(60))};
        std::vector<std::string> names;
        if (kind == Export::Drop)
            names = exporter.dropItems(items, OrbelTest::fileURL(folder));
        else
            exporter.exportItems(items, OrbelTest::fileURL(folder));
        ASSERT_TRUE(runUntil([&] { return delegate->finished(); }));
        EXPECT_TRUE(delegate->success);
        EXPECT_EQ(OrbelTest::fileNames(folder), expected);
        if (kind == Export::Drop) {
            EXPECT_EQ(names, expected);
        }
        EXPECT_EQ(OrbelTest::frameIndexFromPixels(readImage(folder / expected[1])), 60);
    }
}

} // namespace
} // namespace GrabsExporterFoldersTest
