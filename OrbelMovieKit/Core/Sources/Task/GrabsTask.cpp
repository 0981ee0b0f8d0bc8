/*
 * Turns each time of the splitter into an encoded image file in the export folder. For every index
 * the work builds a name in pieces, gets the image from one thumbnailer kept between frames,
 * encodes it and hands the bytes and the pieces to the base class, which puts the file in place. A
 * frame that fails declares its error and returns normally, so the loop goes on to the next one.
 * The settings must be complete before the first frame, because the thumbnailer takes its size and
 * edition once.
 */
#include "OrbelMovieKit/Core/Sources/Task/GrabsTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelGraphics/Drawing/CGImage+Writing.h"
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MovieThumbnailer.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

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
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> keys = {
        OutputMovieNameKey,    OutputMovieExtensionKey, OutputImageExtensionKey,
        OutputTimeHhmmssmsKey, OutputTimeSecondsKey,    OutputFrameNumberKey,
        OutputFrameCountKey,   OutputDashKey,           OutputDotKey};
    return keys;
}

const std::vector<std::string>& GrabsTask::defaultOutputNameKeys()
{
    // For a movie titled Trip at 62.5 seconds these keys give "Trip-00-01-02-500.png" in PNG
    // format.
    static const std::vector<std::string> keys = {OutputMovieNameKey, OutputDashKey, OutputTimeHhmmssmsKey,
                                                  OutputDotKey, OutputImageExtensionKey};
    return keys;
}

// Pieces follow the order of the keys, and a key given twice appears twice. Only the title carries
// the mark that lets it be shortened, so the parts that tell frames apart survive a long title. A
// key that matches none of the tests, the dash and the dot included, is added as its own text.
TaskOutputName::Pieces GrabsTask::imageNamePiecesForIndex(NSInteger index, const CMTime& time) const
{
    TaskOutputName::Pieces pieces;
    for (const std::string& key : m_nameKeys) {
        if (key == OutputMovieNameKey)
            pieces.push_back({movie()->title(), true});
        else if (key == OutputMovieExtensionKey)
            pieces.push_back({movie()->fileURL().pathExtension()});
        else if (key == OutputImageExtensionKey)
            pieces.push_back({fileExtension(m_format)});
        else if (key == OutputTimeHhmmssmsKey)
            pieces.push_back({hhmmssmsName(time)});
        else if (key == OutputTimeSecondsKey)
            pieces.push_back({NSString::stringWithFormat("%.0f", {CMTimeGetSeconds(time)})});
        else if (key == OutputFrameNumberKey)
            pieces.push_back({std::to_string(index + 1)});
        else if (key == OutputFrameCountKey)
            pieces.push_back({std::to_string(m_splitter.timesCount())});
        else
            pieces.push_back({key});
    }
    return pieces;
}

// Joins the pieces without shortening or replacing anything, so the name on disk may differ. It
// also serves the error message when no location can be made from the pieces.
std::string GrabsTask::imageNameForIndex(NSInteger index, const CMTime& time) const
{
    std::string name;
    for (const auto& piece : imageNamePiecesForIndex(index, time))
        name += piece.text;
    return name;
}

bool GrabsTask::checkSettings()
{
    if (!movie()->playable()) {
        // The movie layer says why (missing, unreadable, not a movie, damaged); the user reads
        // it in the log, which would otherwise be empty.
        const auto reason = movie()->avasset()->loadError();
        declareError(reason && !reason->localizedDescription.empty()
                         ? reason->localizedDescription
                         : "The file \"" + movie()->fileURL().path() + "\" cannot be played.");
        return false;
    }
    // Only the presence of a location is checked here; whether files can be written there shows as
    // each frame is written.
    if (!exportURL()) {
        declareError("No folder is given for the images.");
        return false;
    }
    return true;
}

void GrabsTask::performTask()
{
    // What a run killed in the middle of a frame left in the folder goes now.
    ReplacingFileWriter::removeAbandonedTemporaries(exportURL()->path());
    // Names are compared within one run only, so running the task again may replace the files of
    // the run before without an error.
    m_writtenNames.clear();
    const NSInteger count = m_splitter.timesCount();
    for (NSInteger i = 0; i < count; ++i) {
        // A cancel ends the loop between two frames and leaves the images already written in the
        // folder.
        if (!canContinue())
            return;
        grabFrame(i);
        // Counted after the frame, so 4 frames report 0.25, 0.5, 0.75 and 1. With no times the
        // loop is not entered and nothing is divided by zero.
        updateProgress(static_cast<double>(i + 1) / static_cast<double>(count));
    }
}

void GrabsTask::grabFrame(NSInteger index)
{
    const auto time = m_splitter.timeForIndex(index);
    if (!time)
        return;
    const auto pieces = imageNamePiecesForIndex(index, *time);
    // This is the plain location of the name, used for the messages and the duplicate check. The
    // write below starts again from the pieces, and with alternative names the file may end up
    // under another name than this one.
    const auto url = TaskOutputName::locationInFolder(*exportURL(), pieces);
    if (!url) {
        declareError("Cannot write image at URL : "
                     + exportURL()->URLByAppendingPathComponent(imageNameForIndex(index, *time)).absoluteString());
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
        return;
    }
    // Replacing, a frame under the name of an earlier frame of this run would leave one of the
    // two: the later one is written, as asked, and the task does not claim success.
    if (!useAlternativeName() && !m_writtenNames.insert(url->lastPathComponent()).second)
        declareError("Cannot write image at URL : " + url->absoluteString() + " (an earlier frame has that name)");
    const auto bytes = dataForFormat(*image, m_format);
    // Stays 0 when the encoding gives no bytes, since the write is then skipped, and the message
    // goes out without the explanation about the folder.
    int error = 0;
    if (!bytes || !writeOutputFile(pieces, *bytes, &error)) {
        // A folder renamed, moved or removed while the task writes: the user finds what was
        // written before in the folder where it went, and reads here what became of the rest.
        std::error_code ignored;
        // The error number alone does not prove that the folder is gone, so the folder is looked
        // up as well. The form taking an error code does not throw on a failed lookup but answers
        // false, which counts as gone here.
        const bool folderGone = error == ENOENT && !std::filesystem::is_directory(exportURL()->path(), ignored);
        const std::string why =
            folderGone ? " (the folder is not there any more: moved, renamed or removed; this image was not kept)" : "";
        declareError("Cannot write image at URL : " + url->absoluteString() + why);
    }
}
