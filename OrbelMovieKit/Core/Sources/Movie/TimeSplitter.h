#pragma once

#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <optional>

// Plans the frame times of a span of a movie, by index, in four groups:
//   1. the span's start, with grabFirstFrame;
//   2. one time every grabsInterval seconds strictly inside the span (start + k * interval);
//   3. grabsNumber times at the middles of as many equal slices of the span;
//   4. the span's end, with grabLastFrame.
// The batch window's frame count and the tasks that write the frames use this one plan, so
// what the window announces is what the tasks make. A plain value: copies are independent.
class TimeSplitter {
public:
    TimeSplitter() = default;
    explicit TimeSplitter(const CMTimeRange& timeRange);

    // Every assignment, even of the value already held, recounts the times and restarts the
    // iteration.
    const CMTimeRange& timeRange() const { return m_timeRange; }
    void setTimeRange(const CMTimeRange& timeRange);
    bool grabFirstFrame() const { return m_grabFirstFrame; }
    void setGrabFirstFrame(bool grab);
    bool grabLastFrame() const { return m_grabLastFrame; }
    void setGrabLastFrame(bool grab);
    // Counted only when present and above 0.
    std::optional<double> grabsInterval() const { return m_grabsInterval; }
    void setGrabsInterval(std::optional<double> seconds);
    std::optional<NSInteger> grabsNumber() const { return m_grabsNumber; }
    void setGrabsNumber(std::optional<NSInteger> number);

    NSInteger timesCount() const { return m_timesCount; }

    // None for an index outside 0 ..< timesCount.
    std::optional<CMTime> timeForIndex(NSInteger index) const;

    // The iteration over the times: it wraps at both ends.
    std::optional<CMTime> currentTime() const;
    std::optional<CMTime> nextTime();
    std::optional<CMTime> previousTime();
    void resetCurrentTime() { m_currentIndex.reset(); }

    // The number of interval times of a span: max(Int(duration / interval) - 1, 0), where Int cuts
    // toward zero. A quotient beyond the 64-bit range (a tiny interval) saturates instead of
    // wrapping; one that is no finite number (a span of unknown length) gives 0.
    static NSInteger intervalTimesCount(double durationSeconds, double intervalSeconds);
    // The number times are made with a 32-bit slice divisor: larger numbers are held to it.
    static NSInteger numberTimesCount(NSInteger number);

private:
    void settingsChanged();
    NSInteger intervalCount() const;
    NSInteger numberCount() const;

    CMTimeRange m_timeRange = kCMTimeRangeZero;
    NSInteger m_timesCount = 0;
    bool m_grabFirstFrame = false;
    bool m_grabLastFrame = false;
    std::optional<double> m_grabsInterval;
    std::optional<NSInteger> m_grabsNumber;
    std::optional<NSInteger> m_currentIndex;
};
