#pragma once

#include "Platform/Foundation/NSURL.h"

#include <filesystem>
#include <memory>
#include <optional>

class StagingFolder;

// A place beside a task's output file for writers that make their file whole themselves but
// insist on a free location (the export session, the movie writer). The writer gets a location
// of the output's name inside a hidden folder of ours next to the output (StagingFolder);
// commit() moves the finished file over the output. Until then the user's file at the output
// stays as it was, and a staging released without commit (a failed or cancelled write) leaves
// nothing behind; one left by a process killed in the middle goes at the next write of ours into
// that folder.
class TaskOutputStaging {
public:
    // None when no folder can be made beside the output (missing or read-only folder).
    static std::optional<TaskOutputStaging> create(const NSURL& output);

    TaskOutputStaging(TaskOutputStaging&& other) noexcept;
    TaskOutputStaging& operator=(TaskOutputStaging&& other) noexcept;
    TaskOutputStaging(const TaskOutputStaging&) = delete;
    TaskOutputStaging& operator=(const TaskOutputStaging&) = delete;
    ~TaskOutputStaging();

    // Where the writer makes the file (nothing stands there at first).
    NSURL writerURL() const;
    // Moves the written file over the output in one step; false when there is no file to move or
    // the output cannot be replaced (a folder stands there). The staging folder goes either way.
    bool commit();

    // Whether two locations name the same file: the same path, or two names of one existing file.
    static bool isSameFile(const NSURL& a, const NSURL& b);

private:
    TaskOutputStaging(std::filesystem::path output, std::unique_ptr<StagingFolder> folder);

    std::filesystem::path m_output;
    std::unique_ptr<StagingFolder> m_folder;
};
