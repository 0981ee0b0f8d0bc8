#pragma once

#include <filesystem>
#include <memory>
#include <string>

// A hidden folder of ours beside a target, for writers that make their file whole themselves but
// insist on a location where nothing stands (the export session, the movie writer): they write
// inside it, and the finished file is then moved out. It is named like the temporary files of
// ReplacingFileWriter, ".<target name>.orb<process id>-<8 hex digits>.staging", and held locked
// for its whole life, so that the clean-up of a folder (removeAbandonedTemporaries) removes it
// once its process is gone (killed in the middle of a write). Released, it goes with what is in
// it.
class StagingFolder {
public:
    // Cleans the abandoned temporaries of ours out of the target's folder first. None, with the
    // errno, when no folder can be made there (a missing or read-only folder, no free inode).
    static std::unique_ptr<StagingFolder> create(const std::filesystem::path& target, int* errorNumber = nullptr);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Where the folder is (its parent's path as given, the folder's own name).
    const std::filesystem::path& path() const { return m_path; }

private:
    StagingFolder(std::filesystem::path path, int parentFd, int fd);

    std::filesystem::path m_path;
    int m_parentFd = -1;
    int m_fd = -1;
};
