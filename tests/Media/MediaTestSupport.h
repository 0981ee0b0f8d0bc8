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

// The fixture's streams copied unchanged into another container ("mov", "mkv", "ts"), made
// once per test process in the sandbox.
std::filesystem::path remuxedFixture(OrbelTest::FixtureMovie movie, const std::string& extension);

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

// Runs the export and waits for its handler; fails the test when it does not come.
void runExport(const AVAssetExportSessionRef& session);

} // namespace MediaTest
