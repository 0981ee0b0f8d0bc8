#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"
#include "Platform/Foundation/NSString.h"

GrabsTask::GrabsTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL)), m_nameKeys(defaultOutputNameKeys())
{
}

GrabsTask::~GrabsTask() = default;

std::string GrabsTask::name()
{
    return local(OrbKit::bundle(), "GrabsTask.taskName");
}

const std::vector<std::string>& GrabsTask::allOutputNameKeys()
{
    static const std::vector<std::string> keys = {OutputMovieNameKey, OutputMovieExtensionKey,
        OutputImageExtensionKey, OutputTimeHhmmssmsKey, OutputTimeSecondsKey, OutputFrameNumberKey,
        OutputFrameCountKey, OutputDashKey, OutputDotKey};
    return keys;
}

const std::vector<std::string>& GrabsTask::defaultOutputNameKeys()
{
    static const std::vector<std::string> keys = {
        OutputMovieNameKey, OutputDashKey, OutputTimeHhmmssmsKey, OutputDotKey, OutputImageExtensionKey};
    return keys;
}

std::string GrabsTask::imageNameForIndex(NSInteger index, const CMTime& time) const
{
    std::string name;
    for (const std::string& key : m_nameKeys) {
        if (key == OutputMovieNameKey)
            name += movie()->title();
        else if (key == OutputMovieExtensionKey)
            name += movie()->fileURL().pathExtension();
        else if (key == OutputImageExtensionKey)
            name += fileExtension(m_format);
        else if (key == OutputTimeHhmmssmsKey)
            name += hhmmssmsName(time);
        else if (key == OutputTimeSecondsKey)
            name += NSString::stringWithFormat("%.0f", {CMTimeGetSeconds(time)});
        else if (key == OutputFrameNumberKey)
            name += std::to_string(index + 1);
        else if (key == OutputFrameCountKey)
            name += std::to_string(m_splitter.timesCount());
        else
            name += key;
    }
    return name;
}

bool GrabsTask::checkSettings()
{
    return movie()->playable() && exportURL().has_value();
}

void GrabsTask::performTask()
{
    const NSInteger count = m_splitter.timesCount();
    for (NSInteger i = 0; i < count; ++i) {
        if (!canContinue())
            return;
        grabFrame(i);
        updateProgress(static_cast<double>(i + 1) / static_cast<double>(count));
    }
}

void GrabsTask::grabFrame(NSInteger index)
{
    const auto time = m_splitter.timeForIndex(index);
    if (!time)
        return;
    const std::string name = imageNameForIndex(index, *time);
    const auto url = outputURLForName(name);
    if (!url) {
        declareError("Cannot write image at URL : " + exportURL()->URLByAppendingPathComponent(name).absoluteString());
        return;
    }
    if (!m_thumbnailer) {
        m_thumbnailer = std::make_unique<MovieThumbnailer>(*movie());
        m_thumbnailer->setMaximumSize(CGSize{m_maxSize, m_maxSize});
        m_thumbnailer->setEdition(m_edition);
    }
    const CGImageRef image = m_thumbnailer->imageAtAccurateTime(*time);
    if (!image) {
        declareError("Cannot generate image at time : " + hhmmssmsDesc(*time));
        if (useAlternativeName())
            TaskOutputName::releaseUnfilledReservation(*url);
        return;
    }
    if (!writeAsFormat(*image, m_format, *url)) {
        declareError("Cannot write image at URL : " + url->absoluteString());
        if (useAlternativeName())
            TaskOutputName::releaseUnfilledReservation(*url);
    }
}
