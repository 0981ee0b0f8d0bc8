#pragma once

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"
#include "Platform/AVFoundation/AVAssetImageGenerator.h"
#include "tests/Support/Fixtures.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Helpers shared by the media tests: assets on the fixture movies, copies of them in other
// containers, and what ffprobe says of a written file.
namespace MediaTest {

AVAssetRef assetAt(const std::filesystem::path& path);
AVAssetRef fixtureAsset(OrbelTest::FixtureMovie movie);

// The fixture in a container: "" or "mp4" is the fixture itself; "mov", "mkv", "ts"... its
// streams copied unchanged into that container. A copy is made once per build tree, beside the
// fixtures and named after the fixture's file (so a changed recipe makes a new copy).
std::filesystem::path fixtureInContainer(OrbelTest::FixtureMovie movie, const std::string& container);

// How far from its exact time a frame may start in a container: Matroska keeps times in whole
// milliseconds, rounded (up to half a millisecond off), so a millisecond; elsewhere times are
// exact and the answer is `exact` (zero, or a tick for tests that step just before a time).
CMTime containerTimeSlack(const std::string& container, const CMTime& exact = kCMTimeZero);

// Runs ffmpeg with the arguments (after "-v error -y"); fails the test when it fails.
void runFFmpeg(const std::vector<std::string>& arguments);

// ffprobe's "key=value" lines for the entries asked (-show_entries), of the first video stream
// when `videoOnly`.
std::vector<std::string> probeEntries(const std::filesystem::path& path, const std::string& entries,
                                      bool videoOnly = true);
// The presentation times (seconds) of every video frame, in order.
std::vector<double> framePresentationTimes(const std::filesystem::path& path);

std::filesystem::path sandboxFile(const std::string& name);

// A generator for exact frames (zero tolerances), with an optional maximum size.
std::shared_ptr<AVAssetImageGenerator> exactGenerator(const AVAssetRef& asset, CGSize maximumSize = CGSizeZero);
// The picture at a time; fails the test (and answers nullptr) without one.
CGImageRef imageAt(AVAssetImageGenerator& generator, const CMTime& time, CMTime* actual = nullptr);
// The frame index drawn in the picture at a time (-1 without one).
int indexAt(AVAssetImageGenerator& generator, const CMTime& time, CMTime* actual = nullptr);
// The start of frame k of a fixture at its constant rate: k × den / num seconds, exact.
CMTime frameTime(const OrbelTest::FixtureFacts& facts, std::int64_t k);

// What a batch (generateCGImagesAsynchronouslyForTimes) answered: for every requested time, in
// the order the answers came, the frame index drawn in the picture (-2 for a request that did
// not succeed). `complete` is false when not every answer came in time.
struct BatchAnswers {
    std::vector<std::pair<CMTime, int>> answers;
    bool complete = false;
};
// Runs the batch and waits for an answer to every time.
BatchAnswers runBatch(AVAssetImageGenerator& generator, const std::vector<CMTime>& times);

// Runs the export and waits for its handler; fails the test when it does not come.
void runExport(const AVAssetExportSessionRef& session);

} // namespace MediaTest
