// Files that cannot be played say why, and the controls that could only fail are disabled; a
// grab at a time the movie cannot be read at is refused with an alert.
#include "tests/Document/DocumentTestSupport.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/NSUserDefaults+Proxy.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AppKit/DialogSeam.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace DocumentTest;
using OrbelTest::FixtureMovie;
namespace fs = std::filesystem;

namespace {

class UnplayableDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        CAAnimationClock::useManualTime();
        for (const char* key : {EnableFlashAnimation, EnableFlashSound})
            Defaults->setBool(false, key);
        folder = OrbelTest::freshFolder("unplayable");
    }
    void TearDown() override
    {
        for (auto& document : documents)
            document->close();
        documents.clear();
        settle();
        for (const char* key : {EnableFlashAnimation, EnableFlashSound})
            Defaults->removeObjectForKey(key);
        CAAnimationClock::useSystemTime();
    }

    Document& open(const fs::path& file)
    {
        documents.push_back(openDocument(file));
        return *documents.back();
    }

    fs::path folder;
    std::vector<std::unique_ptr<Document>> documents;
};

// A movie whose index stands after its pictures (as Index25's does), cut to its first half: the
// file says it is an MP4 but its structure is gone.
fs::path damagedMovie(const fs::path& folder)
{
    const std::string whole = OrbelTest::readFile(OrbelTest::fixturePath(FixtureMovie::Index25));
    const fs::path file = folder / "cut before its index.mp4";
    OrbelTest::writeFile(file, whole.substr(0, whole.size() / 2));
    return file;
}

std::string noticeOf(Document& document)
{
    auto* notice = dynamic_cast<NSTextField*>(document.unplayableLabel());
    return notice ? notice->stringValue() : "(not a text field)";
}

} // namespace

TEST_F(UnplayableDocument, TheNoticeSaysWhyAndTheControlsThatCouldOnlyFailAreDisabled)
{
    const fs::path text = folder / "notes.mp4";
    OrbelTest::writeFile(text, "These are notes about a movie, not a movie.\n");
    struct Case {
        const char* name;
        fs::path file;
        AVAssetUnplayableReason reason;
        const char* noticeKey;
    };
    std::vector<Case> cases = {
        {"a text file named .mp4", text, AVAssetUnplayableReason::NotAMovie, "Document.Unplayable.NotAMovie"},
        {"an empty file", OrbelTest::fixturePath(FixtureMovie::Empty), AVAssetUnplayableReason::NotAMovie,
         "Document.Unplayable.NotAMovie"},
        {"a movie cut before its index", damagedMovie(folder), AVAssetUnplayableReason::Damaged,
         "Document.Unplayable.Damaged"},
        {"a file that has gone", folder / "gone.mov", AVAssetUnplayableReason::Missing, "Document.Unplayable.Missing"},
    };
    // The superuser reads any file whatever its permissions (see the asset's own test below).
    if (::geteuid() != 0) {
        const fs::path locked = folder / "locked.mp4";
        fs::copy_file(OrbelTest::fixturePath(FixtureMovie::Index25), locked);
        ::chmod(locked.c_str(), 0);
        cases.push_back({"a movie without read permission", locked, AVAssetUnplayableReason::Unreadable,
                         "Document.Unplayable.Unreadable"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document& document = open(c.file);
        EXPECT_FALSE(document.movie()->playable());
        EXPECT_EQ(document.movie()->unplayableReason(), c.reason);
        EXPECT_FALSE(document.unplayableLabel()->isHidden());
        const std::string notice = local(MB, c.noticeKey);
        EXPECT_NE(notice, c.noticeKey) << "a text of the application's strings";
        EXPECT_EQ(noticeOf(document), notice);
        for (NSButton* button :
             {document.grabButton(), document.autoGrabsButton(), document.exportButton(), document.shareButton()})
            EXPECT_FALSE(button->isEnabled()) << button->title();
        MovieViewController& player = *document.movieViewController();
        for (NSButton* button : {player.playPauseButton(), player.nextFrameButton(), player.previousFrameButton(),
                                 player.beginClipButton(), player.endClipButton()})
            EXPECT_FALSE(button->isEnabled());
    }

    // A movie that plays: no notice, everything enabled.
    Document& playable = open(OrbelTest::fixturePath(FixtureMovie::Index25));
    EXPECT_EQ(playable.movie()->unplayableReason(), AVAssetUnplayableReason::None);
    EXPECT_TRUE(playable.unplayableLabel()->isHidden());
    for (NSButton* button : {playable.grabButton(), playable.autoGrabsButton(), playable.exportButton(),
                             playable.shareButton(), playable.movieViewController()->playPauseButton()})
        EXPECT_TRUE(button->isEnabled()) << button->title();
}

TEST(UnplayableAsset, AFileThatCannotBeReadIsUnreadableEvenWhereTheSuperuserCouldReadIt)
{
    const fs::path folder = OrbelTest::freshFolder("locked");
    const fs::path locked = folder / "locked.mp4";
    fs::copy_file(OrbelTest::fixturePath(FixtureMovie::Index25), locked);
    ::chmod(locked.c_str(), 0);
    // As an ordinary user, in a process of its own: the superuser's reads ignore permissions.
    const int status = OrbelTest::inChildProcess([&] {
        if (!OrbelTest::becomeOrdinaryUser())
            return 2;
        const auto asset = AVURLAsset::URLAssetWithURL(OrbelTest::fileURL(locked));
        if (asset->isPlayable())
            return 3;
        return asset->unplayableReason() == AVAssetUnplayableReason::Unreadable ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "2: the user cannot be changed, 3: playable, 4: another reason";
}

TEST_F(UnplayableDocument, AGrabPastWhatACutFileHoldsIsNotAddedAndTheAlertSaysWhy)
{
    Document& document = open(OrbelTest::fixturePath(FixtureMovie::Truncated));
    ASSERT_TRUE(document.movie()->playable());
    const std::shared_ptr<GrabsManager> manager = document.grabsManager();

    // Within what the file holds: a grab as any.
    ASSERT_TRUE(seekExactly(document, seconds(1.0)));
    document.grabImage(nullptr);
    ASSERT_TRUE(runUntil([&] { return manager->items().size() == 1; }));
    EXPECT_NE(manager->items()[0]->thumbnail(), nullptr);

    // Past it, the player rests on the last picture it could read, which is not the frame of
    // that time: nothing is added, and a sheet says why.
    {
        DialogScript script;
        script.answerButton(0);
        ASSERT_TRUE(seekExactly(document, seconds(4.0)));
        document.grabImage(nullptr);
        ASSERT_TRUE(runUntil([&] { return !script.requests().empty(); }));
        const DialogRequest& alert = script.requests()[0];
        EXPECT_EQ(alert.kind, DialogRequest::Kind::Alert);
        EXPECT_TRUE(alert.sheet);
        EXPECT_EQ(alert.messageText, local(MB, "Document.NoPictureAlert.MessageText"));
        EXPECT_EQ(alert.informativeText, local(MB, "Document.NoPictureAlert.InformativeText"));
        settle(0.2);
        EXPECT_EQ(manager->items().size(), 1u);
    }

    // Automatic grabs over the whole movie: those past the readable part are left out, and one
    // alert counts them.
    {
        DialogScript script;
        script.answerButton(0);
        GeneratePopoverController& popover = document.generatePopoverController();
        popover.setTimeRange(document.movie()->timeRange());
        popover.setFramesCount(10);
        std::size_t readable = 0;
        for (const CMTime& time : popover.generationTimes())
            readable += CMTimeGetSeconds(time) < 2.0;
        ASSERT_GT(readable, 0u);
        document.generateAutoGrabs(nullptr);
        ASSERT_TRUE(runUntil([&] { return !document.isProcessing() && !script.requests().empty(); }));
        const std::size_t added = manager->items().size() - 1;
        EXPECT_GE(added, readable);
        EXPECT_LT(added, 10u);
        for (const GrabItemRef& item : manager->items())
            EXPECT_NE(item->thumbnail(), nullptr) << item->description();
        ASSERT_EQ(script.requests().size(), 1u);
        EXPECT_EQ(script.requests()[0].messageText,
                  NSString::localizedStringWithFormat(local(MB, "Document.NoPictureAlert.MessageTextFormat"),
                                                      {NSFormatArgument(NSInteger(10 - added))}));
    }
}
