#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"
#include "tests/Support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(TaskOutputName, SanitizedKeepsNamesInsideTheFolder)
{
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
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
    const std::string cut = TaskOutputName::shortened(longName, 255);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(".png"));

    // "é" is two bytes: a cut never splits it.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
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

    const auto hostile = TaskOutputName::locationInFolder(url, "../escape/..png");
    ASSERT_TRUE(hostile.has_value());
    EXPECT_EQ(hostile->URLByDeletingLastPathComponent().path(), folder.string());
    EXPECT_FALSE(TaskOutputName::locationInFolder(url, "..").has_value());
}

TEST(TaskOutputName, AlternativesOfALongNameStayWithinTheLimit)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    const NSURL url = OrbelTest::fileURL(folder);
    std::string name(300, 'n');
    name += ".png";
    std::set<std::string> names;
    for (int i = 0; i < 12; ++i) {
        const auto reserved = TaskOutputName::reserveFreeLocationInFolder(url, name);
        ASSERT_TRUE(reserved.has_value());
        EXPECT_LE(reserved->lastPathComponent().size(), 255u);
        EXPECT_TRUE(reserved->lastPathComponent().ends_with(".png"));
        names.insert(reserved->lastPathComponent());
    }
    EXPECT_EQ(names.size(), 12u);
    EXPECT_EQ(OrbelTest::fileNames(folder).size(), 12u);
}

TEST(TaskOutputName, ConcurrentReservationsNeverShareAName)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    const NSURL url = OrbelTest::fileURL(folder);
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const auto reserved = TaskOutputName::reserveFreeLocationInFolder(url, "Trip-00-00-01-000.png");
                std::lock_guard lock(mutex);
                names.push_back(reserved ? reserved->lastPathComponent() : "");
            }
        });
    for (auto& thread : threads)
        thread.join();
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 200u);
    EXPECT_FALSE(distinct.contains(""));
    EXPECT_EQ(OrbelTest::fileNames(folder).size(), 200u);
}

TEST(TaskOutputName, AnUnwritableFolderGivesThePlainLocation)
{
    const fs::path folder = OrbelTest::freshFolder("missing") / "inside";
    const auto reserved = TaskOutputName::reserveFreeLocationInFolder(OrbelTest::fileURL(folder), "a.png");
    ASSERT_TRUE(reserved.has_value());
    EXPECT_EQ(reserved->path(), (folder / "a.png").string());
}

TEST(TaskOutputName, OnlyAnEmptyReservationIsReleased)
{
    const fs::path folder = OrbelTest::freshFolder("out");
    OrbelTest::writeFile(folder / "full.png", "data");
    OrbelTest::writeFile(folder / "empty.png", "");
    TaskOutputName::releaseUnfilledReservation(OrbelTest::fileURL(folder / "full.png"));
    TaskOutputName::releaseUnfilledReservation(OrbelTest::fileURL(folder / "empty.png"));
    EXPECT_EQ(OrbelTest::fileNames(folder), std::vector<std::string>{"full.png"});
}

} // namespace
