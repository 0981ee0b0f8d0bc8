#pragma once

// Opening fixture movies as grab documents in offscreen windows, and waiting for their work.

#include "Kadrix/Core/Sources/Document/ApplicationConstants.h"
#include "Kadrix/Core/Sources/Document/Document.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/Dispatch/DispatchMainQueue.h"
#include "Platform/QuartzCore/CAAnimationClock.h"
#include "tests/Support/FileTestSupport.h"
#include "tests/Support/Fixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace DocumentTest {

inline constexpr double patienceSeconds = 60.0;

// Runs the main queue and Qt's events until the predicate holds; false when it never does.
inline bool runUntil(const std::function<bool()>& predicate, double seconds = patienceSeconds)
{
    return dispatch_main_queue_run_until(predicate, seconds);
}

inline void settle(double seconds = 0.05)
{
    dispatch_main_queue_run_until([] { return false; }, seconds);
}

// Animations end at once: the clock is moved on far past any of them.
inline void finishAnimations()
{
    for (int i = 0; i < 4; ++i) {
        CAAnimationClock::advance(2.0);
        settle(0.01);
    }
}

inline CMTime seconds(double value)
{
    return CMTimeMakeWithSeconds(value, 600);
}

// A document read from the file with its window loaded (not shown).
inline std::unique_ptr<Document> openDocument(const std::filesystem::path& file)
{
    auto document = std::make_unique<Document>();
    EXPECT_TRUE(document->initWithContentsOfURL(OrbelTest::fileURL(file), "public.movie"));
    document->makeWindowControllers();
    EXPECT_EQ(document->windowControllers().size(), 1u);
    if (!document->windowControllers().empty()) {
        EXPECT_NE(document->windowControllers().front()->window(), nullptr);
    }
    return document;
}

// Moves the player exactly to the time and waits until it reports it.
inline bool seekExactly(Document& document, const CMTime& time)
{
    document.movie()->player()->pause();
    document.movie()->player()->seekToAccurateTime(time);
    return runUntil([&] { return CMTimeCompare(document.movie()->player()->currentTime(), time) == 0; });
}

} // namespace DocumentTest
