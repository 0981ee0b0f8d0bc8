#pragma once

// A writer killed in the middle of its work, as kill -9 does to the program: one test of the
// test program runs in a child process, tells the parent when it has come to the point, and is
// killed there. The child's test is skipped in an ordinary run.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace KilledChild {

inline constexpr char signalVariable[] = "ORBEL_TEST_KILLED_CHILD_FD";

// A process id that names no process: one of a child that has ended and been reaped.
inline pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// In the child: whether this run is the child's (the parent gave it the descriptor).
inline bool isChild()
{
    return std::getenv(signalVariable) != nullptr;
}

// In the child: tells the parent that the point is reached, and waits to be killed.
[[noreturn]] inline void reachedThePoint()
{
    const char* variable = std::getenv(signalVariable);
    const int fd = variable ? std::atoi(variable) : -1;
    const char byte = 'k';
    if (fd >= 0)
        (void)!::write(fd, &byte, 1);
    for (;;)
        ::pause();
}

// Runs the test `childTest` ("Suite.Name") of this program in a child process with the extra
// environment, waits until it reaches its point and kills it with SIGKILL. False when the child
// ended without reaching it.
inline bool runAndKill(const std::string& childTest, const std::vector<std::pair<std::string, std::string>>& variables,
                       const std::filesystem::path& temporaryFolder)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    // The write end goes to the child without O_CLOEXEC, under another number.
    const int childEnd = ::fcntl(pipeEnds[1], F_DUPFD, 100);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("TMPDIR=") && !std::string(*e).starts_with("GTEST_"))
            environment.emplace_back(*e);
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    environment.push_back(std::string(signalVariable) + "=" + std::to_string(childEnd));
    environment.push_back("TMPDIR=" + temporaryFolder.string());
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + childTest;
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data());
    ::close(childEnd);
    ::close(pipeEnds[1]);
    char byte = 0;
    const ssize_t got = spawned == 0 ? ::read(pipeEnds[0], &byte, 1) : -1;
    ::close(pipeEnds[0]);
    if (spawned != 0)
        return false;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace KilledChild
