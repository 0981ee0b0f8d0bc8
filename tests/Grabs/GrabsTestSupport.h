#pragma once

// Recording delegates, fixture movies and reading images back, for the tests of the grab
// thumbnailer and exporter.

#include "Kadrix/Core/Sources/Document/GrabsExporter.h"
#include "Kadrix/Core/Sources/Document/GrabsThumbnailer.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "tests/Support/EventLoop.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace GrabsTest {

namespace fs = std::filesystem;

using OrbelTest::patienceSeconds;

// Drains the main queue until the predicate holds; false when it never does.
inline bool runUntil(const std::function<bool()>& predicate, double seconds = patienceSeconds)
{
    return OrbelTest::waitUntil(predicate, seconds);
}

// Drains the main queue for a moment, whatever happens.
inline void settle(double seconds = 0.1)
{
    OrbelTest::runFor(seconds);
}

inline MovieRef fixtureMovie(OrbelTest::FixtureMovie fixture)
{
    return Movie::movieWithFileURL(OrbelTest::fileURL(OrbelTest::fixturePath(fixture)));
}

// The fixture's content under another file name (a link in its own folder).
inline MovieRef fixtureMovieNamed(OrbelTest::FixtureMovie fixture, const fs::path& folder, const std::string& fileName)
{
    fs::create_directories(folder);
    fs::create_symlink(OrbelTest::fixturePath(fixture), folder / fileName);
    return Movie::movieWithFileURL(OrbelTest::fileURL(folder / fileName));
}

// The time at which frame `index` of a 25 fps fixture is shown.
inline CMTime frameTime(int index)
{
    return CMTime{index, 25, kCMTimeFlags_Valid, 0};
}

inline GrabItemRef grabAt(CMTime time, MovieEdition edition = MovieEdition::identity)
{
    return std::make_shared<GrabItem>(time, edition);
}

inline CGImageRef readImage(const fs::path& file)
{
    const auto source = CGImageSourceCreateWithURL(OrbelTest::fileURL(file));
    return source ? CGImageSourceCreateImageAtIndex(source, 0) : nullptr;
}

// Every call, in order, and whether each came on the main (test) thread.
class RecordingExporterDelegate : public GrabsExporterDelegate {
public:
    std::vector<std::string> calls;
    std::vector<double> progress;
    int starts = 0;
    int finishes = 0;
    bool success = false;
    bool allOnMainThread = true;

    bool finished() const { return finishes > 0; }

    void grabsExporterDidStart(GrabsExporter&) override
    {
        note();
        ++starts;
        calls.push_back("start");
    }
    void grabsExporterDidUpdateProgress(GrabsExporter&, double value) override
    {
        note();
        progress.push_back(value);
        calls.push_back("progress");
    }
    void grabsExporterDidFinish(GrabsExporter&, bool ok) override
    {
        note();
        ++finishes;
        success = ok;
        calls.push_back(ok ? "finish true" : "finish false");
    }

private:
    void note() { allOnMainThread = allOnMainThread && std::this_thread::get_id() == m_main; }
    std::thread::id m_main = std::this_thread::get_id();
};

class RecordingThumbnailerDelegate : public GrabsThumbnailerDelegate {
public:
    std::vector<std::string> calls;
    std::vector<double> progress;
    std::vector<GrabItemRef> started;
    std::vector<GrabItemRef> finishedItems;
    // How many of the run's items had a thumbnail at each progress call.
    std::vector<int> thumbnailsAtProgress;
    bool allOnMainThread = true;
    int finishes = 0;

    void grabsThumbnailerDidStart(GrabsThumbnailer&, const std::vector<GrabItemRef>& items) override
    {
        note();
        started = items;
        calls.push_back("start");
    }
    void grabsThumbnailerDidUpdateProgress(GrabsThumbnailer&, double value) override
    {
        note();
        progress.push_back(value);
        int count = 0;
        for (const auto& item : started)
            count += item->thumbnail() != nullptr;
        thumbnailsAtProgress.push_back(count);
        calls.push_back("progress");
    }
    void grabsThumbnailerDidFinish(GrabsThumbnailer&, const std::vector<GrabItemRef>& items) override
    {
        note();
        ++finishes;
        finishedItems = items;
        calls.push_back("finish");
    }

private:
    void note() { allOnMainThread = allOnMainThread && std::this_thread::get_id() == m_main; }
    std::thread::id m_main = std::this_thread::get_id();
};

} // namespace GrabsTest
