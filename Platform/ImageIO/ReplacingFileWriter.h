#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Writes a file the safe way: into a hidden temporary file beside the target, put in place only
// once everything is written and flushed to disk. Until then, and whenever the write fails,
// whatever stood at the target stays as it was; a folder at the target is never replaced. A
// writer released without commit() or a successful claim() removes its temporary file, also
// when its folder was renamed or moved meanwhile (the writer holds the folder open).
//
// The finished file is put in place in one of two ways, both one step on the file system:
// commit() renames it over the target (what stood there is replaced, as the user asked), and
// claim() puts it under a name only when nothing stands there (so a name is never taken from
// anyone, and never held by an empty file while the contents are still being written). Either
// happens only while the folder is still where the target says: a file is never put into a
// folder the user has moved away or into the trash.
//
// The temporary file is named ".<target name>.orb<process id>-<8 hex digits>.tmp" and held with
// an exclusive flock() for its whole life. A process that dies while writing (killed, crashed)
// leaves it behind, unlocked: removeAbandonedTemporaries() clears those out of a folder, with the
// staging folders of the same kind (StagingFolder), and every writer made with the default
// options calls it on its folder first.
//
// Names are written as the folder's file system takes them (FileSystemTraits): a name it refuses
// (a ":" on a FAT memory card) is refused here with EINVAL, as the file system would, before
// anything is made; the temporary file's own name always does without such characters.
class ReplacingFileWriter {
public:
    // nullptr when the target is a folder, has no file name or one its file system refuses, or
    // no temporary file can be created beside it (a missing or unwritable folder, no free inode);
    // `errorNumber`, when given, then holds the errno that says why (EISDIR for a folder, EINVAL
    // for no file name or a refused one). Cleans the folder first (removeAbandonedTemporaries).
    static std::unique_ptr<ReplacingFileWriter> create(const std::filesystem::path& target, int* errorNumber = nullptr);

    struct Options {
        // Removes the abandoned temporaries of ours from the folder first. A writer of many
        // files into one folder cleans it once (removeAbandonedTemporaries) and not per file.
        bool cleansFolder = true;
        // The file is to go under a free name (claim()): whatever stands at the target, a folder
        // too, does not stop the writer; the target only names its temporary file.
        bool claimsItsName = false;
    };
    static std::unique_ptr<ReplacingFileWriter> create(const std::filesystem::path& target, const Options& options,
                                                       int* errorNumber = nullptr);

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
    // other than an existing entry (no space, quota, permission, too many open files, a name the
    // file system refuses, the folder gone: ENOENT) is Failed: a name is never taken over
    // because another could not be made.
    //
    // Where the file system can neither rename without replacing nor link (FAT through a
    // user-space file system), the name is looked up and the file renamed to it at once, under
    // an exclusive flock() of the folder that every writer of ours takes for this: no writer of
    // ours, of this process or another, can come between. Another program that makes a file of
    // that very name between the look-up and the rename (microseconds) loses it; the other way,
    // an empty file of ours reserving the name first, would stay under the real name if the
    // process were killed before the rename, and no later run could tell it from a user's.
    Claim claim(const std::filesystem::path& location);

    // Removes the temporary file; the target is left alone.
    void discard();
    // The errno of the first write or commit step that failed (ENOSPC for a full disk); 0 while
    // none has.
    int errorNumber() const { return m_errorNumber; }

    // Removes from `folder` (not below it) the temporary files of writers whose process ended
    // before they finished: files of this class's naming that no one holds locked and whose
    // process is gone, or is this one; and the staging folders of the same kind (StagingFolder),
    // with the plain files in them. Anything else stays, whatever its name; no file under a name
    // that is not of ours is ever removed.
    static void removeAbandonedTemporaries(const std::filesystem::path& folder);

    // For tests that stop a writer in the middle of its work (a killed process): called with the
    // temporary file's path before each write; nothing once reset with an empty function.
    static void setWriteHookForTesting(std::function<void(const std::filesystem::path&)> hook);
    // For tests of file systems that refuse a new name (no free inode, quota, permission): called
    // with the location before each claim; an answer other than 0 is the error the claim then
    // meets instead of trying. Nothing once reset with an empty function.
    static void setClaimFaultForTesting(std::function<int(const std::filesystem::path&)> fault);
    // For tests that stop a writer in the middle of putting its file in place: called with the
    // location right before the last step that makes the file appear there.
    static void setPlacingHookForTesting(std::function<void(const std::filesystem::path&)> hook);

private:
    ReplacingFileWriter(std::filesystem::path target, std::filesystem::path folder, int folderFd, std::string temporary,
                        int fd);
    // Flushes the temporary file to disk, once; false when the file cannot be kept.
    bool flush();
    // The temporary file is gone (renamed, linked or removed): closes the descriptor.
    void close();
    // 0 while the folder the writer holds is still the one its path names; ENOENT otherwise.
    int folderIsInPlace() const;
    // Puts the temporary file under `name` in the folder without replacing anything; the error
    // on failure.
    int placeWithoutReplacing(const std::string& name, const std::filesystem::path& location) const;

    std::filesystem::path m_target;
    std::filesystem::path m_folder;
    int m_folderFd = -1;
    std::string m_temporary; // the temporary file's name in the folder; empty once it is gone
    int m_fd = -1;
    bool m_failed = false;
    bool m_flushed = false;
    int m_errorNumber = 0;
};
