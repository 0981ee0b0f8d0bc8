#include "OrbelMovieKit/Core/Sources/Task/ExportTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Movie/MoviePlayer.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputStaging.h"
#include "Platform/AVFoundation/AVAssetExportSession.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(200);

} // namespace

ExportTask::ExportTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : AbstractTask(std::move(movie), std::move(exportURL)), m_preset(AVAssetExportPresetPassthrough),
      m_fileType(AVFileTypeQuickTimeMovie)
{
}

ExportTask::~ExportTask() = default;

std::string ExportTask::name()
{
    return local(OrbKit::bundle(), "ExportTask.taskName");
}

std::shared_ptr<AVAssetExportSession> ExportTask::exportSession() const
{
    std::lock_guard lock(m_sessionMutex);
    return m_exportSession;
}

bool ExportTask::checkSettings()
{
    // An export over the movie's own file would destroy its source.
    return movie()->playable() && exportURL() && !TaskOutputStaging::isSameFile(*exportURL(), movie()->fileURL());
}

void ExportTask::performTask()
{
    const auto session = AVAssetExportSession::exportSessionWithAsset(movie()->avasset(), m_preset);
    if (!session) {
        declareError("Cannot create export session with preset\u00A0" + m_preset);
        return;
    }
    {
        std::lock_guard lock(m_sessionMutex);
        m_exportSession = session;
    }
    // The session refuses a location where a file stands: it writes into the staging place,
    // and the old output goes only when the new one is complete.
    auto staging = TaskOutputStaging::create(*exportURL());
    if (!staging) {
        declareError();
        return;
    }
    session->setOutputURL(staging->writerURL());
    session->setOutputFileType(m_fileType);
    session->setTimeRange(movie()->player()->clipRange());
    session->setShouldOptimizeForNetworkUse(m_optimizeForNetworkUse);

    // Set last by the handler, after its failure declaration, so that the worker seeing it
    // also sees the declaration.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const auto self = std::static_pointer_cast<ExportTask>(shared_from_this());
    session->exportAsynchronouslyWithCompletionHandler([self, session, finished] {
        self->updateProgress(double(session->progress()));
        if (session->status() == AVAssetExportSessionStatusFailed)
            self->declareError();
        finished->store(true);
    });
    while (!finished->load()) {
        std::this_thread::sleep_for(pollInterval);
        // A cancel that came while the session was being made found none to stop.
        if (state() == TaskState::Cancelled)
            session->cancelExport();
        updateProgress(double(session->progress()));
    }
    if (state() == TaskState::Cancelled || session->status() != AVAssetExportSessionStatusCompleted)
        return;
    if (!staging->commit())
        declareError("Cannot write movie at URL " + exportURL()->absoluteString());
}

void ExportTask::performCancel()
{
    if (const auto session = exportSession())
        session->cancelExport();
}
