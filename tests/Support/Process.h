#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Runs a command-line tool (ffmpeg, ffprobe) for tests: started directly with an argument vector,
// never through a shell, with standard input from /dev/null.
namespace OrbelTest {

struct ProcessOptions {
    // Standard output goes to this file (created or truncated) instead of being collected.
    std::optional<std::filesystem::path> standardOutputFile;
    // The process is killed when it runs longer; a tool waiting for something never blocks a test.
    std::chrono::seconds timeout{120};
};

struct ProcessResult {
    // The exit status; 128 + the signal number when a signal ended it; -1 when it did not start or
    // was killed for running too long (standardError then says why).
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;

    bool succeeded() const { return exitCode == 0; }
};

// argv[0] is looked up in PATH when it holds no slash. Never throws for a failing tool.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// For programs other than tests (the benchmarks): true when the tool succeeds; otherwise its
// errors go to standard error.
bool runShowingErrors(const std::vector<std::string>& argv, std::chrono::seconds timeout);

} // namespace OrbelTest
