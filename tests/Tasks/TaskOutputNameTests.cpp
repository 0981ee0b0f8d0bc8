/*
 * Checks how output file names are built so that they stay in their folder, fit a byte limit and
 * avoid names already taken. TaskOutputName::fitted joins the pieces of a name, drops separators
 * and cuts the result; candidate also puts a number before the extension, and
 * firstFreeLocationInFolder tries such candidates against the entries of a folder. The last test
 * combines candidate with ReplacingFileWriter::claim, where the claim itself decides which writer
 * gets a name.
 */
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Slashes and NUL bytes are dropped, not replaced, and the result is judged afterwards: "/../"
// becomes "..", which gives nullopt just as "." and an empty name do. Three dots or a leading dot
// make an ordinary name.
TEST(TaskOutputName, SanitizedKeepsNamesInsideTheFolder)
{
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    // The explicit length 7 keeps the NUL inside the string; built from the bare literal, it would
    // end after "a".
    const std::vector<Case> cases = {
        {"Holiday-00-00-01-000.png", "Holiday-00-00-01-000.png"},
        {"../../etc/passwd", "....etcpasswd"},
        {"a/b.png", "ab.png"},
        {std::string("a\0b.png", 7), "ab.png"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"/../", std::nullopt},
        {"...", "..."},
        {".hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskOutputName::sanitized(c.in), c.out) << c.in;
}

TEST(TaskOutputName, ShortenedKeepsTheExtensionAndWholeCharacters)
{
    EXPECT_EQ(TaskOutputName::shortened("short.png", 255), "short.png");
    // Appended rather than added: GCC 12 takes the moved sum for a read out of bounds at -O2.
    std::string longName(300, 'a');
    longName += ".png";
    // The limit counts bytes: of the 304 here, 251 letters and the 4 bytes of ".png" remain.
    const std::string cut = TaskOutputName::shortened(longName, 255);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(".png"));

    // "é" is two bytes: a cut never splits it.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    // ".jpg" takes 4 of the 101 bytes and leaves 97; 48 characters fill 96 of them and the odd
    // byte stays unused, hence 100.
    const std::string cutAccented = TaskOutputName::shortened(accented + ".jpg", 101);
    EXPECT_EQ(cutAccented.size(), 100u);
    EXPECT_TRUE(cutAccented.ends_with("\xC3\xA9.jpg"));

    // An "extension" longer than any real one is cut as part of the name.
    const std::string dotted = "a." + std::string(300, 'b');
    EXPECT_EQ(TaskOutputName::shortened(dotted, 255), dotted.substr(0, 255));
}

TEST(TaskOutputName, LocationsFromLongAndHostileTitles)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    const NSURL url = OrbelTest::fileURL(folder);
    const std::string title300(300, 't');
    const auto location = TaskOutputName::locationInFolder(url, title300 + "-00-00-01-000.png");
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->URLByDeletingLastPathComponent().path(), folder.string());
    EXPECT_LE(location->lastPathComponent().size(), 255u);
    EXPECT_TRUE(location->lastPathComponent().ends_with(".png"));

    // Without its slashes this is "..escape..png", a plain file name directly in the folder, so it
    // is accepted where ".." alone is refused.
    const auto hostile = TaskOutputName::locationInFolder(url, "../escape/..png");
    ASSERT_TRUE(hostile.has_value());
    EXPECT_EQ(hostile->URLByDeletingLastPathComponent().path(), folder.string());
    EXPECT_FALSE(TaskOutputName::locationInFolder(url, "..").has_value());
}

// A piece marked true is a title and gives up its bytes first; the other pieces are cut only once
// the titles have nothing left to give.
TEST(TaskOutputName, FittedNamesGiveWayInTheTitle)
{
    using P = TaskOutputName::Pieces;
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9"; // 200 bytes
    struct Case {
        const char* label;
        P pieces;
        std::size_t limit;
        std::string expected;
    };
    // "-00-00-01-000.png" takes 17 bytes, so a limit of 241 leaves 224 for the title. The two
    // titles make 145 bytes against 85, and the 60 in excess all come off the longer one, leaving
    // 40 each. In the last case the title gives its 5 bytes and the stem another 49, going from
    // 300 to 251.
    const std::vector<Case> cases = {
        {"fits", {{"Trip", true}, {"-00-00-01-000.png"}}, 255, "Trip-00-00-01-000.png"},
        {"title cut",
         {{std::string(300, 't'), true}, {"-00-00-01-000.png"}},
         241,
         std::string(224, 't') + "-00-00-01-000.png"},
        {"cut between characters", {{accented, true}, {"-1.png"}}, 105, accented.substr(0, 98) + "-1.png"},
        {"two titles share the cut",
         {{std::string(100, 'a'), true}, {"-"}, {std::string(40, 'b'), true}, {".png"}},
         85,
         std::string(40, 'a') + "-" + std::string(40, 'b') + ".png"},
        {"separators out", {{"a/b", true}, {std::string("-\0-1.png", 8)}}, 255, "ab--1.png"},
        {"no title: the end of the stem goes",
         {{std::string(300, 'n')}, {".png"}},
         255,
         std::string(251, 'n') + ".png"},
        {"the title alone is not enough",
         {{"title", true}, {std::string(300, 'n') + ".png"}},
         255,
         std::string(251, 'n') + ".png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskOutputName::fitted(c.pieces, c.limit), c.expected) << c.label;
}

// The number -1 asks for the plain name; from 0 on, the number is added in brackets and its bytes
// count towards the limit.
TEST(TaskOutputName, CandidatesKeepTheTimeAndTheExtension)
{
    using P = TaskOutputName::Pieces;
    const P trip = {{"Trip", true}, {"-00-00-01-000"}, {"."}, {"png"}};
    const P longTitle = {{std::string(300, 't'), true}, {"-00-00-01-000"}, {"."}, {"png"}};
    EXPECT_EQ(TaskOutputName::candidate(trip, 241, -1), "Trip-00-00-01-000.png");
    EXPECT_EQ(TaskOutputName::candidate(trip, 241, 0), "Trip-00-00-01-000 (0).png");
    EXPECT_EQ(TaskOutputName::candidate(trip, 241, 12), "Trip-00-00-01-000 (12).png");
    EXPECT_EQ(TaskOutputName::candidate(longTitle, 241, -1), std::string(224, 't') + "-00-00-01-000.png");
    // " (7)" costs 4 bytes, so the title falls from 224 to 220; " (1234)" costs 7 and leaves 217.
    EXPECT_EQ(TaskOutputName::candidate(longTitle, 241, 7), std::string(220, 't') + "-00-00-01-000 (7).png");
    EXPECT_EQ(TaskOutputName::candidate(longTitle, 241, 1234), std::string(217, 't') + "-00-00-01-000 (1234).png");
    // A leading dot starts no extension, so the number goes at the very end.
    EXPECT_EQ(TaskOutputName::candidate({{".hidden"}}, 241, 0), ".hidden (0)");
    EXPECT_FALSE(TaskOutputName::candidate({{".."}}, 241, -1).has_value());
    // Nothing is left of either piece once the slashes go, and the number alone does not make a
    // usable name.
    EXPECT_FALSE(TaskOutputName::candidate({{"/", true}, {"/"}}, 241, 3).has_value());
}

TEST(TaskOutputName, TheFirstFreeLocationCreatesNothingAndCountsEveryEntry)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    const NSURL url = OrbelTest::fileURL(folder);
    const TaskOutputName::Pieces a = {{"a", true}, {".png"}};
    EXPECT_EQ(TaskOutputName::firstFreeLocationInFolder(url, a)->path(), (folder / "a.png").string());
    OrbelTest::writeFile(folder / "a.png", "x");
    // A directory and a link to a missing target occupy their names as a file does. A check that
    // followed the link would find nothing and offer "a (1).png".
    fs::create_directory(folder / "a (0).png");
    fs::create_symlink(folder / "nowhere", folder / "a (1).png");
    EXPECT_EQ(TaskOutputName::firstFreeLocationInFolder(url, a)->path(), (folder / "a (2).png").string());
    // Asking again gives the same answer because the first call reserved nothing.
    EXPECT_EQ(TaskOutputName::firstFreeLocationInFolder(url, a)->path(), (folder / "a (2).png").string());
    EXPECT_EQ(OrbelTest::fileNames(folder), (std::vector<std::string>{"a (0).png", "a (1).png", "a.png"}));
    EXPECT_FALSE(TaskOutputName::firstFreeLocationInFolder(url, {{".."}}).has_value());

    // A folder that is not there holds nothing: its plain location, where a write then fails.
    const fs::path missing = OrbelTest::freshFolder("missing") / "inside";
    EXPECT_EQ(TaskOutputName::firstFreeLocationInFolder(OrbelTest::fileURL(missing), a)->path(),
              (missing / "a.png").string());
}

// Writers of one name at once, each putting its file at the first candidate it can claim.
TEST(TaskOutputName, ConcurrentClaimsNeverShareAName)
{
    // Eight threads place 25 files each, so 200 names are needed: the plain one and (0) to (198),
    // well below the bound of 1000 in the loop.
    const fs::path folder = OrbelTest::freshFolder("out");
    const TaskOutputName::Pieces name = {{"Trip", true}, {"-00-00-01-000.png"}};
    const std::size_t limit = TaskOutputName::nameLimit(OrbelTest::fileURL(folder));
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // The text differs for each thread and round, so a file overwritten by another
                // writer shows up when it is read back.
                const std::string contents = std::to_string(t) + "/" + std::to_string(i);
                const auto writer = ReplacingFileWriter::create(folder / *TaskOutputName::candidate(name, limit, -1));
                std::string placed;
                if (writer
                    && writer->write(
                        std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size())))
                    for (int n = -1; n < 1000 && placed.empty(); ++n) {
                        // Results other than Failed and Claimed move on to the next number.
                        const auto location = folder / *TaskOutputName::candidate(name, limit, n);
                        const auto claim = writer->claim(location);
                        if (claim == ReplacingFileWriter::Claim::Failed)
                            break;
                        if (claim == ReplacingFileWriter::Claim::Claimed)
                            placed = location.filename().string();
                    }
                // The threads share the list of names; an empty entry stands for a writer that
                // placed nothing.
                std::lock_guard lock(mutex);
                names.push_back(placed);
                EXPECT_EQ(OrbelTest::readFile(folder / placed), contents);
            }
        });
    for (auto& thread : threads)
        thread.join();
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 200u);
    EXPECT_FALSE(distinct.contains(""));
    // The exact count also shows that the writers left no extra files behind.
    EXPECT_EQ(OrbelTest::fileNames(folder).size(), 200u);
}

} // namespace
