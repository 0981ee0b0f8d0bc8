#include "OrbelMovieKit/Core/Sources/Task/TimeLapseTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Geometry/CGSize+Geometry.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelGraphics/Writers/GIFImageWriter.h"
#include "OrbelGraphics/Writers/TimeLapseWriter.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"
#include "Platform/Foundation/Console.h"

#include <future>

TimeLapseTask::TimeLapseTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL))
{
}

TimeLapseTask::~TimeLapseTask() = default;

std::string TimeLapseTask::name()
{
    return local(OrbKit::bundle(), "TimeLapseTask.taskName");
}

bool TimeLapseTask::checkSettings()
{
    // A time-lapse written over the movie would destroy its source.
    return movie()->playable() && exportURL() && !TaskOutputStaging::isSameFile(*exportURL(), movie()->fileURL());
}

void TimeLapseTask::performTask()
{
    if (m_format == TimeLapseFormat::M4V)
        extractAsM4V();
    else
        extractAsGIF();
}

CGImageRef TimeLapseTask::frameAtIndex(NSInteger index)
{
    const auto time = m_splitter.timeForIndex(index);
    if (!m_thumbnailer) {
        m_thumbnailer = std::make_unique<MovieThumbnailer>(*movie());
        m_thumbnailer->setMaximumSize(CGSizeMakeSquare(m_maxSize));
        m_thumbnailer->setEdition(m_edition);
    }
    NSError error;
    CGImageRef image = time ? m_thumbnailer->imageAtAccurateTime(*time, &error) : nullptr;
    if (!image)
        declareError("Cannot extract image at time " + (time ? ::description(*time) : std::string()) + " : "
                     + error.localizedDescription);
    return image;
}

void TimeLapseTask::extractAsGIF()
{
    const NSInteger count = m_splitter.timesCount();
    // The writer makes its file beside the location and renames it there when finished.
    GIFImageWriter writer(count);
    writer.startWritingAtFileURL(*exportURL());
    // Each frame is encoded on a thread of its own while the next one is decoded: the writer
    // passes from one encoding to the next (each waits for the one before), never shared.
    std::future<void> encoding;
    const auto waitForEncoding = [&] {
        if (encoding.valid())
            encoding.get();
    };
    for (NSInteger i = 0; i < count; ++i) {
        if (!canContinue())
            break;
        if (const CGImageRef image = frameAtIndex(i)) {
            waitForEncoding();
            encoding = std::async(std::launch::async,
                                  [&writer, image, interval = m_interval] { writer.addImage(image, interval); });
        }
        updateProgress(double(i) * 0.9 / double(count));
    }
    waitForEncoding();
    if (canContinue()) {
        if (!writer.finishWriting())
            declareError("Cannot finish writing at URL " + exportURL()->absoluteString());
    }
    updateProgress(1.0);
}

void TimeLapseTask::extractAsM4V()
{
    const CMTime spacing = makeTime(m_interval);
    // The movie writer clears its location first: it writes into the staging place instead, so
    // that the old output goes only when the new movie is complete.
    auto staging = TaskOutputStaging::create(*exportURL());
    // Upright as the movie is shown, then as the user turned it.
    TimeLapseWriter writer(m_edition.applyToSize(movie()->uprightResolution()));
    if (!staging || !writer.startWritingAtFileURL(staging->writerURL())) {
        declareError("Cannot start writing at URL " + exportURL()->absoluteString());
        return;
    }
    consolePrintLine("timeInterval " + ::description(spacing));
    const NSInteger count = m_splitter.timesCount();
    for (NSInteger i = 0; i < count; ++i) {
        if (!canContinue())
            break;
        const CGImageRef image = frameAtIndex(i);
        if (!image)
            return;
        if (!writer.addImage(image, spacing)) {
            declareError("Cannot add image at index " + std::to_string(i));
            return;
        }
        updateProgress(double(i) * 0.9 / double(count));
    }
    if (canContinue()) {
        if (!writer.finishWriting() || !staging->commit())
            declareError("Cannot finish writing at URL " + exportURL()->absoluteString());
    }
    updateProgress(1.0);
}
