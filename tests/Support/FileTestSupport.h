#pragma once

// Files for tests: folders in the test's sandbox, whole-file reads and writes, and what a call
// printed.

#include "Platform/Foundation/NSURL.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace OrbelTest {

// A new empty folder (path relative to the test's sandbox), whatever was there before. Names
// other than those of the sandbox's own home and XDG folders ("home", "config", "data",
// "cache", "state", "runtime").
std::filesystem::path freshFolder(const std::filesystem::path& name);

// Writes the bytes as the whole file, making the folders above it.
void writeFile(const std::filesystem::path& file, std::string_view contents);
// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// The names of the entries in a folder, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder);

NSURL fileURL(const std::filesystem::path& path);

// What the call printed on the standard output.
std::string printedBy(const std::function<void()>& call);

// Runs `check` in a child process and answers its exit code (or 100 + the signal that ended
// it), so that a test can change what the whole process may do (user, file size limit).
int inChildProcess(const std::function<int()>& check);

// Turns the process into the unprivileged user and group "nobody" without supplementary groups,
// for checks of permissions that would not stop the superuser; an ordinary user stays as it is.
// False when the change fails. Call it in a child process (inChildProcess).
bool becomeOrdinaryUser();

} // namespace OrbelTest
