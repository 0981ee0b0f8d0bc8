/*
 * Checks what the asset helpers report about movies and how an export session ends, against
 * fixture movies and small ones made with ffmpeg. The helper tests compare sizes, orientations,
 * names and orderings with fixed expected values. The export tests follow one path: make a session
 * for an asset and a preset, set its output URL, file type and sometimes a time range, run it with
 * runExport, then read its status. What was written is judged from outside the session, by probing
 * the output file or comparing bytes on disk, so a session that merely claims success does not
 * pass.
 */
#include "OrbelGraphics/Media/AVAsset+Media.h"
#include "OrbelGraphics/Media/AVAssetExportSession+Presets.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "tests/Media/MediaTestSupport.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace OrbelTest;
using MediaTest::assetAt;
using MediaTest::fixtureAsset;
using MediaTest::runExport;
using MediaTest::sandboxFile;

namespace {

// Reads in binary so that a before and after comparison sees the exact bytes. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the number after the equals sign: "duration=2.000000" gives 2.0. Without an equals sign,
// find returns npos, npos + 1 wraps to 0 and the whole line is parsed. No lines at all give -1,
// which no real duration can match.
double probedDuration(const std::filesystem::path& path)
{
    const auto lines = MediaTest::probeEntries(path, "format=duration", false);
    return lines.empty() ? -1 : std::stod(lines[0].substr(lines[0].find('=') + 1));
}

} // namespace

TEST(AssetHelpers, NaturalSizeTransformAndOrientationOfTheFixtures)
{
    struct Case {
        FixtureMovie movie;
        // The size before any turn: the movies rotated by 90 and 270 still expect 320 x 240, not
        // 240 x 320. Movies without a usable picture track expect 0 x 0 and Up.
        CGSize size;
        Orientation orientation;
    };
    const std::vector<Case> cases = {
        {FixtureMovie::Index25, CGSizeMake(320, 240), Orientation::Up},
        {FixtureMovie::Rotated90, CGSizeMake(320, 240), Orientation::Left},
        {FixtureMovie::Rotated180, CGSizeMake(320, 240), Orientation::Down},
        {FixtureMovie::Rotated270, CGSizeMake(320, 240), Orientation::Right},
        {FixtureMovie::AudioOnly, CGSizeMake(0, 0), Orientation::Up},
        {FixtureMovie::CoverArt, CGSizeMake(0, 0), Orientation::Up},
        {FixtureMovie::TextAsMov, CGSizeMake(0, 0), Orientation::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fixtureName(c.movie));
        const AVAssetRef asset = fixtureAsset(c.movie);
        const CGSize size = computeNaturalSize(*asset);
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
        EXPECT_EQ(computeNaturalOrientation(*asset), c.orientation);
        // The matrix itself is compared only where it must be the identity; for the turned movies
        // the orientation stands in for it.
        if (c.orientation == Orientation::Up) {
            EXPECT_TRUE(CGAffineTransformIsIdentity(computeNaturalTransform(*asset)));
        }
    }
}

TEST(AssetHelpers, SeveralVideoTracks)
{
    // Two tracks of 192 × 108 and 128 × 144: the widest width and the tallest height.
    const auto path = sandboxFile("two-tracks.mp4");
    // Both maps are needed, as ffmpeg would otherwise keep just one of the two video inputs. 0.4 s
    // at 5 pictures a second makes two pictures per track.
    MediaTest::runFFmpeg({"-f", "lavfi", "-i", "color=red:size=192x108:rate=5", "-f", "lavfi", "-i",
                          "color=blue:size=128x144:rate=5", "-t", "0.4", "-map", "0", "-map", "1", "-c:v", "libx264",
                          path.string()});
    const AVAssetRef asset = assetAt(path);
    ASSERT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 2u);
    // 192 comes from the first track and 144 from the second, so the expected size belongs to
    // neither track alone.
    EXPECT_EQ(computeNaturalSize(*asset).width, 192);
    EXPECT_EQ(computeNaturalSize(*asset).height, 144);
    EXPECT_EQ(computeNaturalOrientation(*asset), Orientation::Up);

    // The first turned, the second not: the first's transform. Both turned: the last one's.
    const auto firstTurned = sandboxFile("first-turned.mp4");
    // Copying the streams changes the rotation without encoding again. The two angles used here
    // read back as different orientations, 270 as Left and 90 as Right, so the answer tells which
    // track it was taken from.
    MediaTest::runFFmpeg(
        {"-i", path.string(), "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=270", firstTurned.string()});
    EXPECT_EQ(computeNaturalOrientation(*assetAt(firstTurned)), Orientation::Left);
    const auto bothTurned = sandboxFile("both-turned.mp4");
    MediaTest::runFFmpeg({"-i", path.string(), "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=270",
                          "-metadata:s:v:1", "rotate=90", bothTurned.string()});
    EXPECT_EQ(computeNaturalOrientation(*assetAt(bothTurned)), Orientation::Right);
}

// Up is both the answer for the identity and the fallback for whatever is not an exact quarter or
// half turn, such as a scale by 2. The translation plays no part: the Left row moves by 1080 and
// is still Left.
TEST(AssetHelpers, OrientationOfTransforms)
{
    struct Case {
        CGAffineTransform transform;
        Orientation orientation;
    };
    const std::vector<Case> cases = {
        {CGAffineTransformMake(1, 0, 0, 1, 0, 0), Orientation::Up},
        {CGAffineTransformMake(0, 1, -1, 0, 1080, 0), Orientation::Left},
        {CGAffineTransformMake(0, -1, 1, 0, 0, 1920), Orientation::Right},
        {CGAffineTransformMake(-1, 0, 0, -1, 1920, 1080), Orientation::Down},
        {CGAffineTransformMake(2, 0, 0, 2, 0, 0), Orientation::Up},
        {CGAffineTransformMake(-1, 0, 0, 1, 0, 0), Orientation::Up}, // a mirror
        {CGAffineTransformMake(0, 1.0000001, -1, 0, 0, 0), Orientation::Up}, // off by rounding
        {CGAffineTransformMake(0.7071, 0.7071, -0.7071, 0.7071, 0, 0), Orientation::Up}, // 45 degrees
    };
    for (const Case& c : cases)
        EXPECT_EQ(orientationForTransform(c.transform), c.orientation) << c.transform.a << " " << c.transform.b;
}

TEST(AssetHelpers, FileExtensions)
{
    // The order of the list is part of what is checked, so entries are picked out by position as
    // well as counted.
    const auto& video = AVVideoFilesExtension();
    ASSERT_EQ(video.size(), 10u);
    EXPECT_EQ(video[4], "3g");
    EXPECT_EQ(video.back(), "4k");
    EXPECT_EQ(video.front(), "mov");
    const auto& audio = AVAudioFilesExtension();
    ASSERT_EQ(audio.size(), 14u);
    EXPECT_EQ(audio.front(), "au");
    EXPECT_EQ(audio.back(), "cdda");
}

TEST(ExportPresets, DisplayedNamesAndExtensions)
{
    // The expected names lose the common prefix and "Apple", and an underscore becomes a space.
    // Digits stay with the word before them and a run of capitals stays whole, hence "Pro Res422
    // LPCM". Upper and lower case matter: the all-lowercase name has no answer.
    EXPECT_EQ(displayedNameForPreset(AVAssetExportPresetAppleM4A), "M4A");
    EXPECT_EQ(displayedNameForPreset("AVAssetExportPresetLowQuality_16x9"), "Low Quality 16x9");
    EXPECT_EQ(displayedNameForPreset(AVAssetExportPresetPassthrough), "Passthrough");
    EXPECT_EQ(displayedNameForPreset(AVAssetExportPresetAppleProRes422LPCM), "Pro Res422 LPCM");
    EXPECT_EQ(displayedNameForPreset("avassetexportpresetapplem4a"), std::nullopt);
    EXPECT_EQ(displayedNameForPreset("Unknown"), std::nullopt);
    EXPECT_EQ(extensionForFileType(AVFileTypeAIFF), "aif");
    EXPECT_EQ(extensionForFileType(AVFileTypeSunAU), "au");
    EXPECT_EQ(extensionForFileType(AVFileTypeAppleM4V), "m4v");
    EXPECT_EQ(extensionForFileType(AVFileTypeQuickTimeMovie), "mov");
    EXPECT_EQ(extensionForFileType(AVFileType3GPP), std::nullopt);
    // Every preset of the table has a displayed name, and the session knows them all.
    for (const std::string& preset : AVAssetExportSession::allExportPresets())
        EXPECT_TRUE(displayedNameForPreset(preset)) << preset;
    // Without this count the loop above would also pass on an empty list.
    EXPECT_EQ(AVAssetExportSession::allExportPresets().size(), 20u);
}

TEST(ExportPresets, OrderingByRank)
{
    using List = std::vector<std::string>;
    // Names without a rank come first, in the order given; the known presets follow by rank. Here
    // X leads, then passthrough, 1280x720 and M4A, although M4A was given first.
    EXPECT_EQ(orderedPresetsForPresets(
                  {AVAssetExportPresetAppleM4A, AVAssetExportPresetPassthrough, "X", AVAssetExportPreset1280x720}),
              (List{"X", AVAssetExportPresetPassthrough, AVAssetExportPreset1280x720, AVAssetExportPresetAppleM4A}));
    EXPECT_EQ(orderedPresetsForPresets({"AVAssetExportPresetMediumQuality", "X", "Y"}),
              (List{"X", "Y", "AVAssetExportPresetMediumQuality"}));
    // Duplicates are kept, not merged: five names in, five out, with equal ones side by side.
    EXPECT_EQ(orderedPresetsForPresets(
                  {AVAssetExportPreset640x480, "Z", AVAssetExportPresetPassthrough, "Z", AVAssetExportPreset640x480}),
              (List{"Z", "Z", AVAssetExportPresetPassthrough, AVAssetExportPreset640x480, AVAssetExportPreset640x480}));
    EXPECT_EQ(orderedPresetsForPresets({}), List{});
    EXPECT_EQ(orderedPresetsForPresets({"only"}), List{"only"});
}

TEST(ExportSession, PassthroughClipKeepsItsDurationAndTheSource)
{
    const auto source = fixturePath(FixtureMovie::Index25);
    // Taken before the export, so the comparison at the end can show that the source was left
    // alone.
    const std::string before = fileBytes(source);
    const AVAssetRef asset = assetAt(source);
    auto session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough);
    ASSERT_NE(session, nullptr);
    const auto output = sandboxFile("clip.mov");
    session->setOutputURL(NSURL::fileURLWithPath(output));
    session->setOutputFileType(AVFileTypeQuickTimeMovie);
    // From 1.3 s for 2 s. At 25 pictures a second the start is at 1.3 x 25 = 32.5, inside a
    // picture rather than on its edge, so the checks below allow about one picture of difference.
    session->setTimeRange(CMTimeRangeMake(CMTimeMake(13, 10), CMTimeMake(2, 1)));
    runExport(session);
    // Stops here on failure, since the probes below need the finished file. The error may be
    // absent, so it is tested before its text is read.
    ASSERT_EQ(session->status(), AVAssetExportSessionStatusCompleted)
        << (session->error() ? session->error()->localizedDescription : "");
    EXPECT_EQ(session->progress(), 1.0f);
    EXPECT_NEAR(probedDuration(output), 2.0, 0.05);
    EXPECT_EQ(fileBytes(source), before);
    // The copy shows the same pictures: 2 s at 25 frames per second, audio included.
    const auto copy = assetAt(output);
    EXPECT_EQ(copy->tracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    EXPECT_NEAR(MediaTest::framePresentationTimes(output).size(), 50u, 1);
}

TEST(ExportSession, TranscodingPresetScalesDownAndWritesTheRange)
{
    auto session = AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::Index25),
                                                                AVAssetExportPresetLowQuality);
    ASSERT_NE(session, nullptr);
    const auto output = sandboxFile("low.mp4");
    session->setOutputURL(NSURL::fileURLWithPath(output));
    session->setOutputFileType(AVFileTypeMPEG4);
    // One second from 1 s: both ends fall on picture boundaries, so exactly 25 pictures are
    // expected, with no tolerance.
    session->setTimeRange(CMTimeRangeMake(CMTimeMake(1, 1), CMTimeMake(1, 1)));
    runExport(session);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatusCompleted)
        << (session->error() ? session->error()->localizedDescription : "");
    // 320 x 240 scaled by 0.7 on both sides, which keeps the 4:3 shape.
    EXPECT_EQ(MediaTest::probeEntries(output, "stream=codec_name,width,height"),
              (std::vector<std::string>{"codec_name=h264", "width=224", "height=168"}));
    EXPECT_EQ(MediaTest::framePresentationTimes(output).size(), 25u);
    EXPECT_EQ(MediaTest::probeEntries(output, "stream=codec_name", false).back(), "codec_name=aac");
}

// There are two ways to be turned down. An unknown preset, or one with nothing to export, gives no
// session at all; a bad file type, location or movie gives a session that ends as Failed once run.
TEST(ExportSession, RefusalsAndFailures)
{
    const AVAssetRef asset = fixtureAsset(FixtureMovie::Index25);
    EXPECT_EQ(AVAssetExportSession::exportSessionWithAsset(asset, "NoSuchPreset"), nullptr);
    EXPECT_EQ(
        AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::OddSize), AVAssetExportPresetAppleM4A),
        nullptr)
        << "no sound to export";
    // The counterpart of the refusal above: the same preset is accepted as soon as there is sound.
    EXPECT_NE(AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::AudioOnly),
                                                           AVAssetExportPresetAppleM4A),
              nullptr);

    // A file type the preset cannot write.
    auto wrongType = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetAppleM4A);
    wrongType->setOutputURL(NSURL::fileURLWithPath(sandboxFile("wrong.mov")));
    wrongType->setOutputFileType(AVFileTypeQuickTimeMovie);
    runExport(wrongType);
    EXPECT_EQ(wrongType->status(), AVAssetExportSessionStatusFailed);
    EXPECT_FALSE(std::filesystem::exists(sandboxFile("wrong.mov")));

    // Never over the source.
    const auto source = fixturePath(FixtureMovie::Index25);
    const std::string before = fileBytes(source);
    auto overSource = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough);
    overSource->setOutputURL(NSURL::fileURLWithPath(source));
    overSource->setOutputFileType(AVFileTypeMPEG4);
    runExport(overSource);
    EXPECT_EQ(overSource->status(), AVAssetExportSessionStatusFailed);
    // The status alone would not show whether the source was touched before the failure.
    EXPECT_EQ(fileBytes(source), before);

    // A file already at the location stays as it was.
    const auto taken = sandboxFile("taken.mov");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export starts.
    std::ofstream(taken) << "mine";
    auto overFile = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough);
    overFile->setOutputURL(NSURL::fileURLWithPath(taken));
    overFile->setOutputFileType(AVFileTypeQuickTimeMovie);
    runExport(overFile);
    EXPECT_EQ(overFile->status(), AVAssetExportSessionStatusFailed);
    EXPECT_EQ(fileBytes(taken), "mine");

    // An unreadable movie.
    auto text = AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::TextAsMov),
                                                             AVAssetExportPresetPassthrough);
    // Even an unreadable movie gets a session with this preset; the failure shows only when it
    // runs.
    ASSERT_NE(text, nullptr);
    text->setOutputURL(NSURL::fileURLWithPath(sandboxFile("text-copy.mov")));
    text->setOutputFileType(AVFileTypeQuickTimeMovie);
    runExport(text);
    EXPECT_EQ(text->status(), AVAssetExportSessionStatusFailed);
    // Must hold before the next line reads the description through it.
    ASSERT_TRUE(text->error());
    EXPECT_FALSE(text->error()->localizedDescription.empty());
}

TEST(ExportSession, CancelEndsCancelledWithoutAFile)
{
    auto session = AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::Index2997),
                                                                AVAssetExportPresetHighestQuality);
    const auto output = sandboxFile("cancelled.mov");
    session->setOutputURL(NSURL::fileURLWithPath(output));
    session->setOutputFileType(AVFileTypeQuickTimeMovie);
    session->cancelExport(); // before it starts: the export stops at once
    // Still run after the cancel, to show that a cancelled session finishes, and as Cancelled
    // rather than Failed.
    runExport(session);
    EXPECT_EQ(session->status(), AVAssetExportSessionStatusCancelled);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(ExportSession, CompatibleFileTypes)
{
    auto session = AVAssetExportSession::exportSessionWithAsset(fixtureAsset(FixtureMovie::Index25),
                                                                AVAssetExportPresetAppleM4VWiFi);
    std::mutex mutex;
    std::condition_variable done;
    // Empty until the callback has answered, which keeps "no answer yet" apart from an answer with
    // no types.
    std::optional<std::vector<std::string>> types;
    determineCompatibleFileTypes(*session, [&](std::vector<std::string> answer) {
        std::lock_guard lock(mutex);
        types = std::move(answer);
        done.notify_all();
    });
    // Locked only after the call above, so a callback that runs at once on this thread can take
    // the mutex too. The wait releases it for a callback on another thread, and the predicate
    // returns immediately if the answer is already there.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return types.has_value(); }));
    EXPECT_EQ(*types, session->supportedFileTypes());
    EXPECT_EQ(types->front(), AVFileTypeAppleM4V);
}
