// Files leaving the program for the desktop's other programs: the locations keep the bytes of a
// name that is not UTF-8, the folder of shared files is the user's alone, and the desktop's
// opener says whether a program took the file.

#include "Platform/AppKit/NSSharingService.h"
#include "Platform/AppKit/NSURL+Qt.h"
#include "Platform/AppKit/NSWorkspace.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/FileTestSupport.h"

#include <QCoreApplication>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
    // pass string literals.
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Tells a variable that was unset from one that had a value: the first is removed again, not
    // set to an empty string.
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission, set-id and sticky bits. A failure gives 0, which cannot pass for the
// 0700 the tests expect.
unsigned modeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

} // namespace

TEST(FileLocationsForQt, KeepTheBytesOfANameThatIsNotUTF8)
{
    // The byte 0xE9 followed by a space is not valid UTF-8. It has to come out as %E9, not as a
    // replacement character, while the # becomes %23 and the literal % becomes %25.
    const NSURL url = NSURL::fileURLWithPath("/tmp/grabs/caf\xE9 #1%.png", false);
    const QUrl converted = NSURLQt::qUrl(url);
    ASSERT_TRUE(converted.isValid());
    EXPECT_EQ(converted.toEncoded().toStdString(), "file:///tmp/grabs/caf%E9%20%231%25.png");
    EXPECT_EQ(QByteArray::fromPercentEncoding(converted.toEncoded().mid(7)).toStdString(),
              "/tmp/grabs/caf\xE9 #1%.png");
    // In a URI list every line ends in CR LF, the last one included.
    EXPECT_EQ(NSURLQt::uriList({url, NSURL::fileURLWithPath("/tmp/b.png", false)}).toStdString(),
              "file:///tmp/grabs/caf%E9%20%231%25.png\r\nfile:///tmp/b.png\r\n");
    EXPECT_TRUE(NSURLQt::qUrl(NSURL()).isEmpty());
}

TEST(SharingFolder, IsANewPrivateFolderInTheUsersRuntimeFolder)
{
    const fs::path runtime = OrbelTest::freshFolder("sharing-runtime");
    const ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());
    const fs::path shares = NSSharingService::sharesFolder();
    // The layout is the runtime folder, one folder below it, then Shared, hence two steps up.
    EXPECT_EQ(shares.parent_path().parent_path(), runtime);
    EXPECT_EQ(shares.filename(), "Shared");

    // A share of an hour ago goes, a recent one stays.
    fs::create_directories(shares / "share-old");
    fs::create_directories(shares / "share-recent");
    // Age is judged by the time of last change, so two hours back puts this folder past the limit
    // while share-recent keeps the time of its creation.
    fs::last_write_time(shares / "share-old", fs::file_time_type::clock::now() - std::chrono::hours(2));
    fs::permissions(shares, fs::perms::all); // as another program might have left it

    NSError error;
    // Making a share also does the upkeep checked below: it removes old shares and tightens the
    // modes of the folders above.
    const auto first = NSSharingService::makeFolderForSharing(&error);
    ASSERT_TRUE(first) << error.localizedDescription;
    const auto second = NSSharingService::makeFolderForSharing(&error);
    ASSERT_TRUE(second) << error.localizedDescription;
    EXPECT_NE(*first, *second) << "every share has a folder of its own";
    // Both shares lie directly in the shares folder, start out empty and are open to their owner
    // alone.
    for (const fs::path& folder : {fs::path(*first), fs::path(*second)}) {
        EXPECT_EQ(folder.parent_path(), shares);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    EXPECT_EQ(modeOf(shares), 0700u) << "no one else may read or write there";
    // create_directories made this parent above with the default mode, so it too has to be brought
    // to 0700.
    EXPECT_EQ(modeOf(shares.parent_path()), 0700u);
    EXPECT_FALSE(fs::exists(shares / "share-old"));
    EXPECT_TRUE(fs::exists(shares / "share-recent"));
}

TEST(SharingFolder, WithoutARuntimeFolderTheCacheFolderHoldsIt)
{
    const fs::path cache = OrbelTest::freshFolder("sharing-cache");
    // Overridden for the length of the test, so that the runtime folder of a login session cannot
    // take precedence over the cache folder.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", "");
    const ScopedVariable variable("XDG_CACHE_HOME", cache.string());
    EXPECT_EQ(fs::path(NSSharingService::sharesFolder()).parent_path().parent_path(), cache);
    const auto folder = NSSharingService::makeFolderForSharing();
    ASSERT_TRUE(folder);
    // One step more than for the shares folder above, because the path starts at the new share
    // inside it.
    EXPECT_EQ(fs::path(*folder).parent_path().parent_path().parent_path(), cache);
}

TEST(SharingFolder, AFolderThatIsNotTheUsersOwnIsRefusedWithTheReason)
{
    const fs::path runtime = OrbelTest::freshFolder("sharing-refused");
    const ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());
    const fs::path shares = NSSharingService::sharesFolder();
    const fs::path elsewhere = OrbelTest::freshFolder("sharing-elsewhere");
    // Makes the parent and leaves the last part of the path free, so that a link, a file and a
    // foreign folder can take its place in turn.
    fs::create_directories(shares.parent_path());

    // A link put in the folder's place: nothing is made through it.
    fs::create_directory_symlink(elsewhere, shares);
    NSError error;
    EXPECT_FALSE(NSSharingService::makeFolderForSharing(&error));
    // The message has to name the refused path, so a user can find what is in the way.
    EXPECT_NE(error.localizedDescription.find(shares.string()), std::string::npos) << error.localizedDescription;
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A file in its place.
    fs::remove(shares);
    OrbelTest::writeFile(shares, "not a folder");
    // Cleared, so that the message of the earlier refusal cannot satisfy the check below.
    error = {};
    EXPECT_FALSE(NSSharingService::makeFolderForSharing(&error));
    EXPECT_FALSE(error.localizedDescription.empty());
    fs::remove(shares);

    // A folder of another user (only the superuser can give one away).
    fs::create_directory(shares);
    // For an ordinary user the first condition is false and chown is not tried, so this case is
    // passed over without failing. For the superuser the folder goes to an id other than its own,
    // and the refusal must leave it empty.
    if (::geteuid() == 0 && ::chown(shares.c_str(), 65534, 65534) == 0) {
        error = {};
        EXPECT_FALSE(NSSharingService::makeFolderForSharing(&error));
        EXPECT_NE(error.localizedDescription.find("another user"), std::string::npos) << error.localizedDescription;
        EXPECT_TRUE(fs::is_empty(shares));
    }
}

// The desktop's opener stood in for by a script first in the PATH: it keeps its argument and
// ends as told.
class DesktopOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = OrbelTest::freshFolder("opener");
        const char* path = std::getenv("PATH");
        // The test's folder goes in front, so its script is found before an installed opener, and
        // the rest of the PATH stays reachable. The new value is put together before setenv runs,
        // while the pointer from getenv is still good.
        m_path.emplace("PATH", folder.string() + ":" + (path ? path : "/usr/bin:/bin"));
    }

    // Writes a script that stores its first argument in the file "argument" and ends with the
    // given code. printf '%s' adds no newline, so the file can be compared with the URL directly.
    void install(int exitCode)
    {
        const fs::path script = folder / "xdg-open";
        OrbelTest::writeFile(script,
                             "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (folder / "argument").string() + "\"\nexit "
                                 + std::to_string(exitCode) + "\n");
        // Without the execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
    }

    // Opens the location and waits for the answer.
    std::optional<bool> open(const NSURL& url)
    {
        // Has three outcomes: true, false, or empty when no answer came in time. Comparing the
        // result with false therefore also catches a missing answer.
        std::optional<bool> answer;
        NSWorkspace::sharedWorkspace().openURL(url, [&](bool opened) { answer = opened; });
        OrbelTest::waitUntil([&] { return answer.has_value(); });
        return answer;
    }

    fs::path folder;

private:
    // Optional because its value depends on the folder that SetUp makes. Its destruction with the
    // fixture restores the PATH.
    std::optional<ScopedVariable> m_path;
};

TEST_F(DesktopOpener, IsGivenTheFilesLocationWithItsBytes)
{
    install(0);
    const NSURL url = NSURL::fileURLWithPath((folder / "caf\xE9.png").string(), false);
    EXPECT_EQ(open(url), true);
    // The answer depends on the script's exit code, so the script has ended and its file is
    // complete by now. The opener gets the encoded URL, not the bare path.
    EXPECT_EQ(OrbelTest::readFile(folder / "argument"), url.absoluteString());
    EXPECT_NE(url.absoluteString().find("caf%E9.png"), std::string::npos);
}

TEST_F(DesktopOpener, ThatFindsNoProgramSaysSo)
{
    install(3); // xdg-open's "a required tool could not be found"
    EXPECT_EQ(open(NSURL::fileURLWithPath((folder / "a.png").string(), false)), false);
}

TEST(DesktopWithoutOpener, SaysNoProgramTookTheFile)
{
    const fs::path empty = OrbelTest::freshFolder("no-opener");
    // The PATH consists of one empty folder, so there is no opener to start. The callback must
    // still be called, with false.
    const ScopedVariable path("PATH", empty.string());
    std::optional<bool> answer;
    NSWorkspace::sharedWorkspace().openURL(NSURL::fileURLWithPath((empty / "a.png").string(), false),
                                           [&](bool opened) { answer = opened; });
    // Separates an answer that never came from an answer of false, which the next line checks.
    ASSERT_TRUE(OrbelTest::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
}
