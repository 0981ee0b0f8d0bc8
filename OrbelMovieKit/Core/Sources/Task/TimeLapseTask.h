#pragma once

#include "OrbelFoundation/Core/Sources/Text/TimeLapseFormat.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieEdition.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"
#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"
#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

class MovieThumbnailer;

// Frames taken at the splitter's times, one after another at a fixed interval, as an animated
// GIF (looping for ever; a frame that cannot be made is left out) or an H.264 M4V movie (the
// first frame that cannot be made stops it). Frames are upright as the movie is shown, then
// turned by the edition; the movie's size is the upright size turned the same way. Written at
// exportURL itself (never the movie's own file) and only once complete: a cancelled or failed
// run leaves what stood there as it was. It can be stopped and cancelled between two frames.
class TimeLapseTask : public AbstractTask {
public:
    explicit TimeLapseTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~TimeLapseTask() override;

    static std::string name();
    std::string taskName() const override { return name(); }

    // Set before the task is launched; read by the work.
    TimeLapseFormat format() const { return m_format; }
    void setFormat(TimeLapseFormat format) { m_format = format; }
    // Seconds each frame is shown.
    double interval() const { return m_interval; }
    void setInterval(double seconds) { m_interval = seconds; }
    const TimeSplitter& splitter() const { return m_splitter; }
    void setSplitter(const TimeSplitter& splitter) { m_splitter = splitter; }
    const MovieEdition& edition() const { return m_edition; }
    void setEdition(const MovieEdition& edition) { m_edition = edition; }
    // The side of the square frames are fitted into, in pixels; 0 for full size.
    CGFloat maxSize() const { return m_maxSize; }
    void setMaxSize(CGFloat size) { m_maxSize = size; }

    std::string className() const override { return "TimeLapseTask"; }

protected:
    bool checkSettings() override;
    void performTask() override;

private:
    void extractAsGIF();
    void extractAsM4V();
    // The frame at index i, or nullptr with the error declared.
    CGImageRef frameAtIndex(NSInteger index);

    TimeLapseFormat m_format = TimeLapseFormat::GIF;
    double m_interval = 0.2;
    TimeSplitter m_splitter;
    MovieEdition m_edition = MovieEdition::identity;
    CGFloat m_maxSize = 0;
    // Made at the first frame, used by the worker alone.
    std::unique_ptr<MovieThumbnailer> m_thumbnailer;
};
