#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

// Writes a file the safe way: into a hidden temporary file beside the target, renamed over
// the target only once everything is written and flushed to disk. Until then, and whenever
// the write fails, whatever stood at the target stays as it was; a folder at the target is
// never replaced. A writer released without commit() removes its temporary file.
class ReplacingFileWriter {
public:
    // nullptr when the target is a folder, has no file name, or no temporary file can be
    // created beside it (a missing or unwritable folder); `errorNumber`, when given, then
    // holds the errno that says why (EISDIR for a folder, EINVAL for no file name).
    static std::unique_ptr<ReplacingFileWriter> create(const std::filesystem::path& target,
                                                       int* errorNumber = nullptr);

    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    // The open temporary file, for writers that need a descriptor (still owned here).
    int descriptor() const { return m_fd; }
    const std::filesystem::path& target() const { return m_target; }

    bool write(std::span<const std::uint8_t> bytes);
    // Flushes, closes and renames over the target; false (and the temporary file removed)
    // when any step fails. Only the first call can succeed.
    bool commit();
    // Removes the temporary file; the target is left alone.
    void discard();
    // The errno of the first write or commit step that failed (ENOSPC for a full disk); 0 while
    // none has.
    int errorNumber() const { return m_errorNumber; }

private:
    ReplacingFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    int m_errorNumber = 0;
};
