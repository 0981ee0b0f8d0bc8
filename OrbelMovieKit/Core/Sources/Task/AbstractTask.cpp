#include "OrbelMovieKit/Core/Sources/Task/AbstractTask.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDBlock.h"
#include "OrbelFoundation/Core/Sources/Dispatch/GCDQueue.h"
#include "OrbelMovieKit/Core/Sources/Kit/OrbKit.h"
#include "OrbelMovieKit/Core/Sources/Movie/Movie.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskDelegate.h"
#include "OrbelMovieKit/Core/Sources/Task/TasksManager.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one concurrent queue of every task's work, of every kind.
const GCDQueue& tasksQueue()
{
    static const GCDQueue* const queue = new GCDQueue(GCDQueue::createConcurrent("com.orbel.orbelmoviekit.tasksQueue"));
    return *queue;
}

constexpr char errorLogSuffix[] = "-log.txt";

} // namespace

AbstractTask::AbstractTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL)
    : m_movie(std::move(movie)), m_exportURL(std::move(exportURL))
{
}

AbstractTask::~AbstractTask()
{
    if (m_logFolderFd >= 0)
        ::close(m_logFolderFd);
}

std::string AbstractTask::name()
{
    fatalError("name should be overriden by concrete subclasse");
}

std::string AbstractTask::taskName() const
{
    return name();
}

std::string AbstractTask::taskInfo() const
{
    return local(OrbKit::bundle(), "AbstractTask.TaskInfoFormat", taskName(),
                 UnicodeText::lowercased(localizedName(state())));
}

bool AbstractTask::checkSettings()
{
    fatalError("checkSettings() should be overriden by concrete subclasses");
}

void AbstractTask::performTask()
{
    fatalError("performTask() should be overriden by concrete subclasses");
}

// --- Output and errors

std::optional<NSURL> AbstractTask::outputURLForName(const std::string& name)
{
    if (!m_exportURL)
        fatalError("outputURLForName(_:) needs an exportURL");
    if (m_useAlternativeName)
        return TaskOutputName::firstFreeLocationInFolder(*m_exportURL, {{name, false}});
    return TaskOutputName::locationInFolder(*m_exportURL, name);
}

namespace {

// Puts the writer's file under the first candidate of the name at which nothing stands; where
// it went, or none with the errno (EEXIST when every candidate is taken).
std::optional<NSURL> claimFirstFreeName(ReplacingFileWriter& writer, const NSURL& folder,
                                        const TaskOutputName::Pieces& name, const TaskOutputName::Rules& rules,
                                        int* errorNumber)
{
    for (int n = -1; n < TaskOutputName::mostAlternatives; ++n) {
        const auto candidate = TaskOutputName::candidate(name, rules, n);
        if (!candidate)
            break;
        const NSURL location = folder.URLByAppendingPathComponent(*candidate);
        switch (writer.claim(location.path())) {
        case ReplacingFileWriter::Claim::Claimed: return location;
        case ReplacingFileWriter::Claim::Taken: continue;
        case ReplacingFileWriter::Claim::Failed:
            if (errorNumber)
                *errorNumber = writer.errorNumber() != 0 ? writer.errorNumber() : EIO;
            return std::nullopt;
        }
    }
    if (errorNumber)
        *errorNumber = EEXIST;
    return std::nullopt;
}

// Writes the bytes under the name in the folder: replacing what stands at the first candidate,
// or under the first free one. Where the file went, or none with the errno.
std::optional<NSURL> writeNamedFile(const NSURL& folder, const TaskOutputName::Pieces& name,
                                    std::span<const std::uint8_t> bytes, bool alternatives, bool cleansFolder,
                                    int* errorNumber)
{
    const auto fail = [errorNumber](int code) -> std::optional<NSURL> {
        if (errorNumber)
            *errorNumber = code;
        return std::nullopt;
    };
    const auto rules = TaskOutputName::rulesForFolder(folder);
    const auto first = TaskOutputName::candidate(name, rules, -1);
    if (!first)
        return fail(EINVAL);
    const NSURL firstLocation = folder.URLByAppendingPathComponent(*first);
    int error = 0;
    const auto writer = ReplacingFileWriter::create(
        firstLocation.path(), {.cleansFolder = cleansFolder, .claimsItsName = alternatives}, &error);
    if (!writer)
        return fail(error != 0 ? error : EIO);
    if (!writer->write(bytes))
        return fail(writer->errorNumber() != 0 ? writer->errorNumber() : EIO);
    if (alternatives)
        return claimFirstFreeName(*writer, folder, name, rules, errorNumber);
    if (writer->commit())
        return firstLocation;
    return fail(writer->errorNumber() != 0 ? writer->errorNumber() : EIO);
}

// Where the folder held open is now, when it is no longer at `path` (renamed or moved); none when
// it still is there, or is gone for good.
std::optional<std::filesystem::path> movedFolderPath(int folderFd, const std::filesystem::path& path)
{
    struct stat held {};
    struct stat named {};
    if (folderFd < 0 || ::fstat(folderFd, &held) != 0 || held.st_nlink == 0)
        return std::nullopt;
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return std::nullopt;
    std::error_code error;
    const auto now = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folderFd), error);
    if (error || now.empty() || !now.is_absolute())
        return std::nullopt;
    return now;
}

} // namespace

std::optional<NSURL> AbstractTask::writeOutputFile(const TaskOutputName::Pieces& name,
                                                   std::span<const std::uint8_t> bytes, int* errorNumber)
{
    if (!m_exportURL)
        fatalError("writeOutputFile(_:_:) needs an exportURL");
    // The folder is cleaned once per run by the task, not once per file.
    return writeNamedFile(*m_exportURL, name, bytes, m_useAlternativeName, false, errorNumber);
}

std::string AbstractTask::errorLog() const
{
    std::lock_guard lock(m_mutex);
    return m_errorLog;
}

void AbstractTask::declareError(const std::optional<std::string>& message)
{
    std::lock_guard lock(m_mutex);
    m_didFailled = true;
    if (message)
        m_errorLog += *message + "\n";
}

TaskOutputName::Pieces AbstractTask::errorLogNamePieces() const
{
    // The title and the task's name are taken as text, never as a path; the title gives way
    // when the whole would pass the file system's limit.
    return {{m_movie->title(), true}, {"-" + taskName() + errorLogSuffix, false}};
}

std::optional<NSURL> AbstractTask::errorLogFileURL() const
{
    if (!m_errorLogURL)
        return std::nullopt;
    {
        std::lock_guard lock(m_mutex);
        if (m_writtenErrorLogURL)
            return m_writtenErrorLogURL;
    }
    const auto name =
        TaskOutputName::candidate(errorLogNamePieces(), TaskOutputName::rulesForFolder(*m_errorLogURL), -1);
    return m_errorLogURL->URLByAppendingPathComponent(name.value_or(errorLogSuffix));
}

void AbstractTask::writeErrorLogFile()
{
    auto url = errorLogFileURL();
    if (!url)
        return;
    // A log folder renamed or moved since the work began (often the export folder itself): the
    // log goes where the folder went, beside the files written before, and tells what became of
    // the others.
    NSURL folder = *m_errorLogURL;
    if (const auto moved = movedFolderPath(m_logFolderFd, folder.path())) {
        folder = NSURL::fileURLWithPath(moved->string());
        url = folder.URLByAppendingPathComponent(url->lastPathComponent());
    }
    const std::string log = errorLog();
    // Like the task's files: with alternative names it takes a free name, and never replaces a
    // file of the user's that has its name.
    const auto written = writeNamedFile(folder, errorLogNamePieces(),
                                        std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()),
                                        m_useAlternativeName, true, nullptr);
    if (!written) {
        consolePrintLine("Cannot write error log at URL " + url->absoluteString());
        return;
    }
    std::lock_guard lock(m_mutex);
    m_writtenErrorLogURL = written;
}

// --- State

void AbstractTask::changeStateLocked(TaskState state)
{
    const TaskState old = m_state.exchange(state);
    if (old == state)
        return;
    // Submitted under the task's lock, so the reports reach the main queue in the order of
    // the changes.
    GCDBlock::async(GCDQueue::Main(), [task = shared_from_this(), old, state] {
        if (const auto manager = task->manager())
            manager->taskChangedState(*task, old, state);
        if (const auto delegate = task->delegate())
            delegate->taskDidChangeState(*task);
    });
}

void AbstractTask::updateState(TaskState state)
{
    std::lock_guard lock(m_mutex);
    changeStateLocked(state);
}

void AbstractTask::updateProgress(double progress)
{
    std::lock_guard lock(m_mutex);
    if (isFinished())
        return;
    m_progress = progress;
    GCDBlock::async(GCDQueue::Main(), [task = shared_from_this()] {
        if (const auto delegate = task->delegate())
            delegate->taskDidUpdateProgress(*task);
    });
}

bool AbstractTask::canContinue()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (state() != TaskState::Stopped)
                return state() != TaskState::Cancelled;
        }
        m_semaphore.wait();
    }
}

// --- Life cycle

void AbstractTask::launchLocked()
{
    changeStateLocked(TaskState::Processing);
    GCDBlock::async(tasksQueue(), [task = shared_from_this()] { task->runWorker(); });
}

void AbstractTask::launch()
{
    std::lock_guard lock(m_mutex);
    if (state() == TaskState::Pending)
        launchLocked();
}

void AbstractTask::stop()
{
    if (!isStoppable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (isFinished())
            return;
        // A worker must exist to wait; it waits at the first check after the change below.
        if (state() == TaskState::Pending)
            launchLocked();
    }
    performStop();
    std::lock_guard lock(m_mutex);
    if (!isFinished())
        changeStateLocked(TaskState::Stopped);
}

void AbstractTask::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (state() != TaskState::Stopped)
            return;
    }
    performResume();
    std::lock_guard lock(m_mutex);
    if (state() != TaskState::Stopped)
        return;
    changeStateLocked(TaskState::Processing);
    m_semaphore.signal();
}

void AbstractTask::cancel()
{
    if (!isCancellable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (isFinished())
            return;
    }
    performCancel();
    std::lock_guard lock(m_mutex);
    if (isFinished())
        return;
    const bool wasStopped = state() == TaskState::Stopped;
    changeStateLocked(TaskState::Cancelled);
    if (wasStopped)
        m_semaphore.signal();
}

void AbstractTask::runWorker()
{
    // The log's folder as the work finds it, held open so that the log follows it when the user
    // renames or moves it meanwhile (see writeErrorLogFile).
    if (m_errorLogURL && m_logFolderFd < 0)
        m_logFolderFd = ::open(m_errorLogURL->path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (canContinue()) {
        if (checkSettings())
            performTask();
        else
            m_didFailled = true;
    }
    finishWork();
}

void AbstractTask::finishWork()
{
    // The end of the work and a cancel are ordered by the lock: a cancel that came first ends
    // the task silently, one that comes later finds it finished.
    std::lock_guard lock(m_mutex);
    if (state() == TaskState::Cancelled)
        return;
    if (m_didFailled) {
        writeErrorLogFile();
        changeStateLocked(TaskState::Failed);
    } else {
        changeStateLocked(TaskState::Succeeded);
    }
}
