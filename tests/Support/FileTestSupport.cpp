/*
 * Gives tests fresh folders and whole-file access, and runs callbacks with their output captured
 * or in a forked child. File contents pass through unchanged, as the streams are binary.
 * becomeOrdinaryUser() is meant to run inside the callback given to inChildProcess(), since it
 * changes the whole process.
 */
#include "tests/Support/FileTestSupport.h"

#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OrbelTest {

std::filesystem::path freshFolder(const std::filesystem::path& name)
{
    const auto folder = sandboxDirectory() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void writeFile(const std::filesystem::path& file, std::string_view contents)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::vector<std::string> fileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so sorting makes the result comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

NSURL fileURL(const std::filesystem::path& path)
{
    return NSURL::fileURLWithPath(path.string());
}

std::string printedBy(const std::function<void()>& call)
{
    ::testing::internal::CaptureStdout();
    call();
    return ::testing::internal::GetCapturedStdout();
}

int inChildProcess(const std::function<int()>& check)
{
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(stdout);
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and static destructors inherited from the test process; it
    // does not flush buffered output either.
    if (child == 0)
        ::_exit(check());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by signal 9 gives 109. Exit codes of 100 and more would look the same, so
    // checks should return small ones.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

bool becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    // Groups first: once the user is changed, the process may no longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nogroup) == 0 && ::setuid(nobody) == 0 && ::geteuid() == nobody;
}

} // namespace OrbelTest
