/*
 * Makes a report of the movie's media info in one pass: read the info, then have it write itself
 * at exportURL(). performTask() dereferences exportURL() without testing it, so it needs
 * checkSettings() to have returned true first.
 */
#include "OrbelMovieKit/Core/Sources/Task/MediaInfoTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"

MediaInfoTask::MediaInfoTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL))
{
}

std::string MediaInfoTask::name()
{
    return local(OrbKit::bundle(), "MediaInfoTask.taskName");
}

bool MediaInfoTask::checkSettings()
{
    // A report written over the movie would destroy it.
    return exportURL() && !TaskOutputStaging::isSameFile(*exportURL(), movie()->fileURL());
}

void MediaInfoTask::performTask()
{
    const auto mediaInfo = movie()->mediaInfo();
    if (!mediaInfo) {
        declareError("Cannot extract media info correctly (try to rename the file with non ASCII characters)");
        return;
    }
    // Reading counts as half of the work and writing as the rest, so a task that fails to write
    // stays at 0.5.
    updateProgress(0.5);
    if (mediaInfo->writeAsFormat(m_exportFormat, *exportURL()))
        updateProgress(1.0);
    else
        declareError("Cannot write media info at URL " + exportURL()->absoluteString());
}
