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

#include <cstdint>
#include <span>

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

AbstractTask::~AbstractTask() = default;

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

std::optional<NSURL> AbstractTask::writeOutputFile(const TaskOutputName::Pieces& name,
                                                   std::span<const std::uint8_t> bytes)
{
    if (!m_exportURL)
        fatalError("writeOutputFile(_:_:) needs an exportURL");
    const std::size_t limit = TaskOutputName::nameLimit(*m_exportURL);
    const auto first = TaskOutputName::candidate(name, limit, -1);
    if (!first)
        return std::nullopt;
    const NSURL firstLocation = m_exportURL->URLByAppendingPathComponent(*first);
    const auto writer = ReplacingFileWriter::create(firstLocation.path());
    if (!writer || !writer->write(bytes))
        return std::nullopt;
    if (!m_useAlternativeName)
        return writer->commit() ? std::optional(firstLocation) : std::nullopt;
    for (int n = -1; n < TaskOutputName::mostAlternatives; ++n) {
        const auto candidate = n < 0 ? first : TaskOutputName::candidate(name, limit, n);
        if (!candidate)
            return std::nullopt;
        const NSURL location = m_exportURL->URLByAppendingPathComponent(*candidate);
        switch (writer->claim(location.path())) {
        case ReplacingFileWriter::Claim::Claimed: return location;
        case ReplacingFileWriter::Claim::Taken: break;
        case ReplacingFileWriter::Claim::Failed: return std::nullopt;
        }
    }
    return std::nullopt;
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

std::optional<NSURL> AbstractTask::errorLogFileURL() const
{
    if (!m_errorLogURL)
        return std::nullopt;
    // The title and the task's name are taken as text, never as a path; the title gives way
    // when the whole would pass the file system's limit.
    const auto clean = [](const std::string& text) { return TaskOutputName::sanitized(text).value_or(""); };
    const std::string tail = "-" + clean(taskName()) + errorLogSuffix;
    const std::size_t limit = TaskOutputName::nameLimit(*m_errorLogURL);
    const std::string title =
        TaskOutputName::truncatedUTF8(clean(m_movie->title()), limit > tail.size() ? limit - tail.size() : 0);
    return m_errorLogURL->URLByAppendingPathComponent(TaskOutputName::truncatedUTF8(title + tail, limit));
}

void AbstractTask::writeErrorLogFile()
{
    const auto url = errorLogFileURL();
    if (!url)
        return;
    const std::string log = errorLog();
    auto writer = ReplacingFileWriter::create(url->path());
    const bool written = writer
        && writer->write(std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size())) && writer->commit();
    if (!written)
        consolePrintLine("Cannot write error log at URL " + url->absoluteString());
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
