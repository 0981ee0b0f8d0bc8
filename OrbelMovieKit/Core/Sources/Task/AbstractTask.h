#pragma once

#include "OrbelFoundation/Core/Sources/Dispatch/GCDSemaphore.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"
#include "OrbelMovieKit/Core/Sources/Task/TaskState.h"
#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSURL.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class Movie;
class TaskDelegate;
class TasksManager;

// The base of the movie library's background tasks: a movie, a destination, an error log, a
// state and a progress, and the life every task shares. A task is made Pending; launched, its
// work runs as one block on a concurrent queue shared by all tasks; it can be stopped (the work
// then waits between two units), resumed and cancelled; it ends Cancelled, Failed or Succeeded.
//
// Every state change is stored at once and reported later, on the main queue, first to the
// manager and then to the delegate, in the order of the changes; progress steps go to the
// delegate alone. One lock per task covers every transition, so a stop or cancel racing the end
// of the work is either seen by it or comes after it: a cancelled task never then succeeds, and
// a task whose work has ended never waits.
//
// Tasks are always held by shared pointers (make them with std::make_shared): the worker and
// the reports keep their task alive until they have run.
//
// A concrete task overrides taskName (from its own static name()), checkSettings and
// performTask, and may override isStoppable, isCancellable and the perform hooks. Inside
// performTask it asks canContinue() before each unit of work, reports failures with
// declareError, progress with updateProgress, and names its files with outputURLForName or
// writes them with writeOutputFile.
class AbstractTask : public NSObject, public std::enable_shared_from_this<AbstractTask> {
public:
    explicit AbstractTask(std::shared_ptr<Movie> movie, std::optional<NSURL> exportURL = std::nullopt);
    ~AbstractTask() override;

    // The display name of the task kind; the base has none and stops the program.
    static std::string name();
    virtual std::string taskName() const;
    // The task's name and its state in lower case, as the library's texts put them.
    std::string taskInfo() const;

    const std::shared_ptr<Movie>& movie() const { return m_movie; }

    // Main thread only.
    std::shared_ptr<TasksManager> manager() const { return m_manager.lock(); }
    void setManager(const std::shared_ptr<TasksManager>& manager) { m_manager = manager; }
    std::shared_ptr<TaskDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TaskDelegate>& delegate) { m_delegate = delegate; }

    // Set before the task is handed to the manager; read by the work.
    const std::optional<NSURL>& exportURL() const { return m_exportURL; }
    void setExportURL(std::optional<NSURL> url) { m_exportURL = std::move(url); }
    bool useAlternativeName() const { return m_useAlternativeName; }
    void setUseAlternativeName(bool use) { m_useAlternativeName = use; }
    const std::optional<NSURL>& errorLogURL() const { return m_errorLogURL; }
    void setErrorLogURL(std::optional<NSURL> url) { m_errorLogURL = std::move(url); }

    // The location for a file of that name in the export folder: with useAlternativeName the
    // first name at which nothing stands at the time of the call (nothing is created: see
    // writeOutputFile); without, the name itself (what stands there is replaced). The name is
    // outside input: "/" and NUL are taken out, a name cut to the file system's limit keeps its
    // extension, and none is answered for a name that cannot name a file in the folder ("", ".",
    // ".."). A task without exportURL stops the program.
    virtual std::optional<NSURL> outputURLForName(const std::string& name);

    // Writes the bytes as a file of that name in the export folder, the file appearing under its
    // name only once complete. Without useAlternativeName it replaces what stands there; with
    // it, the file takes the first of the name's candidates (TaskOutputName::candidate) at which
    // nothing stands, claimed as the file is put in place, so that no two writers, of this
    // process or another, ever share a name and nothing is ever replaced. Answers where the file
    // went; none when it cannot be written (the name refused, the folder unwritable or full, no
    // free inode, no free name, the folder moved away: ENOENT), with the errno in `errorNumber`
    // when given. The export folder is not cleaned of abandoned temporaries here: a task that
    // writes there does that once per run (ReplacingFileWriter::removeAbandonedTemporaries). A
    // task without exportURL stops the program.
    std::optional<NSURL> writeOutputFile(const TaskOutputName::Pieces& name, std::span<const std::uint8_t> bytes,
                                         int* errorNumber = nullptr);

    bool didFailled() const { return m_didFailled.load(); }
    // The declared messages, each followed by a line feed.
    std::string errorLog() const;
    // Marks the task failed and, with a message, adds it to the log.
    virtual void declareError(const std::optional<std::string>& message = std::nullopt);
    // Writes the log as "<title>-<taskName>-log.txt" in errorLogURL (UTF-8, atomically); without
    // errorLogURL, nothing. Named and put in place as the task's files are: with
    // useAlternativeName it takes the first free name (" (0)" before ".txt"...) and replaces
    // nothing, without it replaces a file of that name. A folder that the user renamed or moved
    // while the task worked gets the log where it went. A failure prints a line.
    virtual void writeErrorLogFile();
    // The log file's location: where it was written, once it was; before, the name it is given
    // first. None without errorLogURL.
    std::optional<NSURL> errorLogFileURL() const;

    TaskState state() const { return m_state.load(); }
    double progress() const { return m_progress.load(); }
    bool isFinished() const { return ::isFinished(state()); }
    virtual bool isStoppable() const { return true; }
    virtual bool isCancellable() const { return true; }

    // Main thread: the manager launches; the batch window stops, resumes and cancels.
    void launch();
    void stop();
    void resume();
    void cancel();

    std::string className() const override { return "AbstractTask"; }

protected:
    // Stores the state and reports the change; no transition is refused, and a state that stays
    // as it was is no change: nothing is reported.
    virtual void updateState(TaskState state);
    // Ignored once the task is finished.
    virtual void updateProgress(double progress);
    // Waits while the task is Stopped; false once it is Cancelled.
    virtual bool canContinue();

    virtual bool checkSettings();
    virtual void performTask();
    // Run by stop, resume and cancel on the caller's thread, before the state changes.
    virtual void performStop() {}
    virtual void performResume() {}
    virtual void performCancel() {}

private:
    friend class TasksManager;

    // With m_mutex held.
    void changeStateLocked(TaskState state);
    void launchLocked();
    void runWorker();
    void finishWork();
    TaskOutputName::Pieces errorLogNamePieces() const;

    const std::shared_ptr<Movie> m_movie;
    std::weak_ptr<TasksManager> m_manager;
    std::weak_ptr<TaskDelegate> m_delegate;
    std::optional<NSURL> m_exportURL;
    bool m_useAlternativeName = true;
    std::optional<NSURL> m_errorLogURL;
    std::atomic<bool> m_didFailled{false};
    std::string m_errorLog;
    std::optional<NSURL> m_writtenErrorLogURL; // under m_mutex
    int m_logFolderFd = -1; // the worker's

    // Guards every transition and the log (recursive: the overridable members it calls may read
    // the log). The worker waits for the state to leave Stopped by
    // re-checking it after each signal of the semaphore: a resume signalled before the wait only
    // makes the next check come sooner, and the dispatch pool sees the waiting thread as blocked
    // and starts another for the other tasks.
    mutable std::recursive_mutex m_mutex;
    GCDSemaphore m_semaphore;
    std::atomic<TaskState> m_state{TaskState::Pending};
    std::atomic<double> m_progress{0};

    // The manager's bookkeeping (main thread): whether it announced the task's end.
    bool m_finishAnnounced = false;
};

using AbstractTaskRef = std::shared_ptr<AbstractTask>;
