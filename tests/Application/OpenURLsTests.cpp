/*
 * Checks which of the locations given to openURLs lead to a document, using a controller that
 * records paths in opened instead of needing real movies. Files are judged by their own name's
 * extension, while real folders are walked one level deep. Each test builds a small tree in a
 * fresh folder, passes URLs in and compares the recorded paths.
 */
#include "Kadrix/Core/Sources/Application/DocumentController.h"
#include "tests/Application/RecordingDocumentController.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using KadrixTest::RecordingDocumentController;
namespace fs = std::filesystem;

namespace {

// Reduces paths to file names and sorts them, since a directory walk promises no order. Tests that
// care about order compare opened directly.
std::vector<std::string> names(const std::vector<std::string>& paths)
{
    std::vector<std::string> result;
    for (const std::string& path : paths)
        result.push_back(fs::path(path).filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

NSURL url(const fs::path& path)
{
    return NSURL::fileURLWithPath(path.string());
}

} // namespace

TEST(DocumentControllerOpening, TheFirstControllerMadeIsTheSharedOne)
{
    RecordingDocumentController controller;
    // Holds only if no controller from an earlier test is still alive.
    EXPECT_EQ(DocumentController::sharedController(), &controller);
}

TEST(DocumentControllerOpening, AFolderOpensItsVisibleMoviesOneLevelDeep)
{
    RecordingDocumentController controller;
    const fs::path folder = OrbelTest::freshFolder("movies");
    OrbelTest::writeFile(folder / "one.mov", "1");
    OrbelTest::writeFile(folder / "two.mp4", "2");
    OrbelTest::writeFile(folder / "notes.txt", "text");
    OrbelTest::writeFile(folder / ".hidden.mov", "3");
    OrbelTest::writeFile(folder / "sub" / "three.mov", "4");
    controller.openURLs({url(folder)});
    // Left out are the text file by its extension, the hidden file, and three.mov, which lies a
    // level too deep.
    EXPECT_EQ(names(controller.opened), (std::vector<std::string>{"one.mov", "two.mp4"}));
}

TEST(DocumentControllerOpening, FilesGivenDirectlyGoByTheirExtension)
{
    RecordingDocumentController controller;
    const fs::path folder = OrbelTest::freshFolder("given");
    struct Case {
        const char* name;
        const char* contents;
        bool opens;
    };
    const Case cases[] = {
        {".hidden.mov", "movie", true}, // hidden, but chosen by the user
        {"holiday", "movie", false}, // no extension
        {"holiday.txt", "movie", false}, // not a movie type
        {"fake.mp4", "plain text", true}, // the contents are not looked at
        {"Clip.MKV", "movie", true}, // case does not matter
    };
    std::vector<NSURL> urls;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        OrbelTest::writeFile(folder / c.name, c.contents);
        urls.push_back(url(folder / c.name));
        if (c.opens)
            expected.push_back((folder / c.name).string());
    }
    // A missing location is skipped and the others still open, in the given order.
    urls.insert(urls.begin() + 1, url(folder / "missing.mov"));
    controller.openURLs(urls);
    EXPECT_EQ(controller.opened, expected);
}

TEST(DocumentControllerOpening, LinkedFoldersAreNeverWalkedAndLinksGoByTheirOwnName)
{
    RecordingDocumentController controller;
    const fs::path folder = OrbelTest::freshFolder("links");
    OrbelTest::writeFile(folder / "real" / "inside.mov", "1");
    OrbelTest::writeFile(folder / "target.bin", "2");
    OrbelTest::writeFile(folder / "movie.mov", "3");
    fs::create_directory_symlink(folder / "real", folder / "linked-folder");
    // A movie extension on the link does not help: its target is a folder, so it is neither opened
    // nor walked.
    fs::create_directory_symlink(folder / "real", folder / "linked-folder.mov");
    // The next two links are a pair: a movie name on a .bin target opens, and a text name on a
    // real movie does not.
    fs::create_symlink(folder / "target.bin", folder / "link-to-bin.mp4");
    fs::create_symlink(folder / "movie.mov", folder / "link-to-movie.txt");
    fs::create_symlink(folder / "nowhere.mov", folder / "dangling.mov");
    // Given directly: the linked folder is not walked.
    controller.openURLs({url(folder / "linked-folder"), url(folder / "linked-folder.mov"),
                         url(folder / "link-to-bin.mp4"), url(folder / "link-to-movie.txt"),
                         url(folder / "dangling.mov")});
    // The dangling link has a movie's name but no target, so it is skipped like a missing file.
    EXPECT_EQ(names(controller.opened), (std::vector<std::string>{"link-to-bin.mp4"}));

    // Inside a walked folder: the same; the real folder's movie is not reached either (one
    // level only), and a folder named like a movie does not open.
    controller.opened.clear();
    controller.openURLs({url(folder)});
    EXPECT_EQ(names(controller.opened), (std::vector<std::string>{"link-to-bin.mp4", "movie.mov"}));
}

TEST(DocumentControllerOpening, AFolderNamedLikeAMovieIsWalkedNotOpened)
{
    RecordingDocumentController controller;
    // The folder itself carries a movie extension; being a real folder decides first, so day1.mp4
    // is recorded and Trip.mov is not.
    const fs::path folder = OrbelTest::freshFolder("Trip.mov");
    OrbelTest::writeFile(folder / "day1.mp4", "1");
    controller.openURLs({url(folder)});
    EXPECT_EQ(names(controller.opened), (std::vector<std::string>{"day1.mp4"}));
}
