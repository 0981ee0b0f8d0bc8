/*
 * Starts a program with its output redirected, collects what it writes and turns its end into one
 * exit code. runProcess() makes the pipes, describes the child's descriptors to posix_spawnp, then
 * polls the read ends until both close or the deadline passes, and last reaps the child.
 * FileDescriptor and SpawnFileActions release their resources on every early return. Failures are
 * reported through the result's standardError.
 */
#include "tests/Support/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace OrbelTest {
namespace {

// Sole owner of a descriptor, with -1 for none. It can be moved but not copied, so no descriptor
// is closed twice.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // release() empties the source before reset() closes the old descriptor, so moving an
        // object onto itself keeps its descriptor.
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

bool makePipe(Pipe& pipe)
{
    int fds[2];
    // Close-on-exec keeps the pipe ends out of the started program; the copies that dup2 makes on
    // descriptors 1 and 2 lack the flag and stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.readEnd.reset(fds[0]);
    pipe.writeEnd.reset(fds[1]);
    return true;
}

class SpawnFileActions {
public:
    SpawnFileActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnFileActions()
    {
        // Only a successful init may be paired with destroy.
        if (m_ok)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool ok() const { return m_ok; }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

std::string describeErrno(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Blocks until the child ends and reaps it. A child ended by SIGKILL (9) gives 137.
int waitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal handled by this process can interrupt the wait, which is then simply repeated.
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessResult result;
    if (argv.empty() || argv.front().empty()) {
        result.standardError = "no program to run";
        return result;
    }

    Pipe out;
    Pipe err;
    // With an output file, out stays empty: no pipe is made, and the polling loop below watches
    // standard error alone.
    if ((!options.standardOutputFile && !makePipe(out)) || !makePipe(err)) {
        result.standardError = describeErrno("cannot make a pipe", errno);
        return result;
    }

    SpawnFileActions actions;
    if (!actions.ok()) {
        result.standardError = "cannot prepare the process";
        return result;
    }
    // These calls return 0 or an error number, so or-ing them together leaves failed nonzero when
    // any of them failed.
    int failed = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.standardOutputFile) {
        failed |= ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, options.standardOutputFile->c_str(),
                                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        failed |= ::posix_spawn_file_actions_adddup2(actions.get(), out.writeEnd.get(), STDOUT_FILENO);
    }
    failed |= ::posix_spawn_file_actions_adddup2(actions.get(), err.writeEnd.get(), STDERR_FILENO);
    if (failed) {
        result.standardError = "cannot prepare the process's files";
        return result;
    }

    std::vector<char*> arguments;
    // The pointers refer to the strings in argv, which outlive the spawn; the extra place is for
    // the null pointer that ends the list.
    arguments.reserve(argv.size() + 1);
    for (const auto& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // The tools are outside witnesses and run as a user runs them: the heap checks preloaded into
    // the tests (scripts/test.sh) stay out of them (the ffmpeg tool's libx265 aborts under them).
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("LD_PRELOAD=") && !variable.starts_with("GLIBC_TUNABLES="))
            environment.push_back(*entry);
    }
    environment.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError =
        ::posix_spawnp(&pid, arguments[0], actions.get(), nullptr, arguments.data(), environment.data());
    // The parent must drop its write ends: while it held them, the read ends would never report
    // end of file and the loop would run until the deadline.
    out.writeEnd.reset();
    err.writeEnd.reset();
    if (spawnError != 0) {
        // posix_spawnp returns its error number, so errno is not consulted here.
        result.standardError = describeErrno(("cannot start " + argv.front()).c_str(), spawnError);
        return result;
    }

    // Both pipes are drained together: a tool that fills one while we block on the other would hang.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool timedOut = false;
    char buffer[65536];
    while (out.readEnd.valid() || err.readEnd.valid()) {
        pollfd fds[2];
        nfds_t count = 0;
        // sinks and owners run parallel to fds. Once standard output has closed, standard error
        // moves to index 0, so the index alone does not tell the stream.
        std::string* sinks[2];
        FileDescriptor* owners[2];
        if (out.readEnd.valid()) {
            fds[count] = {out.readEnd.get(), POLLIN, 0};
            sinks[count] = &result.standardOutput;
            owners[count++] = &out.readEnd;
        }
        if (err.readEnd.valid()) {
            fds[count] = {err.readEnd.get(), POLLIN, 0};
            sinks[count] = &result.standardError;
            owners[count++] = &err.readEnd;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // Waits in slices of at most a second, which also keeps the value within an int: with 2500
        // ms left it waits up to 1000, 1000 and 500 ms. A slice without events leaves revents at
        // 0, and the time left is worked out again.
        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            timedOut = true; // cannot watch it any more: stop it rather than hang
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // A hang-up can arrive while data is still buffered, so it leads to a read as well,
            // and the pipe is closed only when read reports the end.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                owners[i]->reset();
        }
    }

    if (timedOut) {
        ::kill(pid, SIGKILL);
        // Reaps the killed child so that no zombie remains; its status is dropped in favour of -1.
        waitForExit(pid);
        result.exitCode = -1;
        // Appended, so whatever the tool had written before it was stopped is kept.
        result.standardError +=
            "\n" + argv.front() + " was stopped after running " + std::to_string(options.timeout.count()) + " s";
        return result;
    }
    result.exitCode = waitForExit(pid);
    return result;
}

bool runShowingErrors(const std::vector<std::string>& argv, std::chrono::seconds timeout)
{
    ProcessOptions options;
    options.timeout = timeout;
    const ProcessResult result = runProcess(argv, options);
    // The collected standard output is discarded; an empty argv has no name to print, hence the
    // check.
    if (!result.succeeded())
        std::fprintf(stderr, "%s: %s\n", argv.empty() ? "" : argv.front().c_str(), result.standardError.c_str());
    return result.succeeded();
}

} // namespace OrbelTest
