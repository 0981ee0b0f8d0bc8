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

} // namespace OrbelTest
