#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

// Writes a file the safe way: into a hidden temporary file beside the target, put in place only
// once everything is written and flushed to disk. Until then, and whenever the write fails,
// whatever stood at the target stays as it was; a folder at the target is never replaced. A
// writer released without commit() or a successful claim() removes its temporary file.
//
// The finished file is put in place in one of two ways, both one step on the file system:
// commit() renames it over the target (what stood there is replaced, as the user asked), and
// claim() links it under a name only when nothing stands there (so a name is never taken from
// anyone, and never held by an empty file while the contents are still being written).
//
// The temporary file is named ".<target name>.orb<process id>-<8 hex digits>.tmp" and held with
// an exclusive flock() for its whole life. A process that dies while writing (killed, crashed)
// leaves it behind, unlocked: removeAbandonedTemporaries() clears those out of a folder.
class ReplacingFileWriter {
public:
    // nullptr when the target is a folder, has no file name, or no temporary file can be
    // created beside it (a missing or unwritable folder, no free inode); `errorNumber`, when given, then
    // holds the errno that says why (EISDIR for a folder, EINVAL for no file name).
    static std::unique_ptr<ReplacingFileWriter> create(const std::filesystem::path& target, int* errorNumber = nullptr);

    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    // The open temporary file, for writers that need a descriptor (still owned here).
    int descriptor() const { return m_fd; }
    // Where the file is meant to go; after a successful claim(), where it went.
    const std::filesystem::path& target() const { return m_target; }

    bool write(std::span<const std::uint8_t> bytes);
    // Flushes and renames over the target; false (and the temporary file removed) when any step
    // fails. Only the first call can succeed.
    bool commit();

    enum class Claim {
        Claimed, // the file now stands at the location; the writer is done
        Taken, // something stands at the location and stays: try another one
        Failed, // the file cannot be put anywhere; the temporary file is removed
    };
    // Flushes (once) and puts the file at `location`, a name in the target's folder, only when
    // nothing stands there at all: no file, folder or link, even a dangling one. Any failure
    // other than an existing entry (no space, quota, permission, too many open files) is
    // Failed: a name is never taken over because another could not be made.
    Claim claim(const std::filesystem::path& location);

    // Removes the temporary file; the target is left alone.
    void discard();
    // The errno of the first write or commit step that failed (ENOSPC for a full disk); 0 while
    // none has.
    int errorNumber() const { return m_errorNumber; }

    // Removes from `folder` (not below it) the temporary files of writers whose process ended
    // before they finished: files of this class's naming that no one holds locked and whose
    // process is gone, or is this one. Anything else stays, whatever its name.
    static void removeAbandonedTemporaries(const std::filesystem::path& folder);

    // For tests that stop a writer in the middle of its work (a killed process): called with the
    // temporary file's path before each write; nothing once reset with an empty function.
    static void setWriteHookForTesting(std::function<void(const std::filesystem::path&)> hook);
    // For tests of file systems that refuse a new name (no free inode, quota, permission): called
    // with the location before each claim; an answer other than 0 is the error the claim then
    // meets instead of trying. Nothing once reset with an empty function.
    static void setClaimFaultForTesting(std::function<int(const std::filesystem::path&)> fault);

private:
    ReplacingFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd);
    // Flushes the temporary file to disk, once; false when the file cannot be kept.
    bool flush();
    // The temporary file is gone (renamed, linked or removed): closes the descriptor.
    void close();
    // Puts the temporary file at `location` without replacing anything; the error on failure.
    int placeWithoutReplacing(const std::filesystem::path& location) const;

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    bool m_flushed = false;
    int m_errorNumber = 0;
};
