/*
 * Saves the movie's metadata into the file it came from. checkSettings() must run before
 * performTask(), since it fills the export location that both the write and the error texts
 * dereference.
 */
#include "OrbelMovieKit/Core/Sources/Task/MetadataTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "Platform/MP4MetadataKit/MP4Metadata.h"

MetadataTask::MetadataTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL))
{
}

std::string MetadataTask::name()
{
    return local(OrbKit::bundle(), "MetadataTask.taskName");
}

bool MetadataTask::checkSettings()
{
    setExportURL(movie()->fileURL());
    return true;
}

void MetadataTask::performTask()
{
    const auto metadata = movie()->metadata();
    // Without metadata the work ends here, before anything is written to the movie file.
    if (!metadata) {
        declareError("Cannot extract metadata for movie at URL " + exportURL()->absoluteString());
        return;
    }
    if (metadata->writeMetadataAtURL(*exportURL()))
        updateProgress(1.0);
    else
        declareError("Cannot write metadata for movie at URL " + exportURL()->absoluteString());
}
