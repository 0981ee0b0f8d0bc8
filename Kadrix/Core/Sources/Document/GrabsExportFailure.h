#pragma once

// Why an export of grabs did not write everything, for the message the user reads.
enum class GrabsExportFailure {
    None, // everything was written
    FrameUnreadable, // the movie has no picture that can be read at a grab's time
    FolderNotWritable, // no file can be made in the folder (permissions, a read-only disk, gone)
    DiskFull, // the disk or the user's quota is full
    WriteFailed, // the file could not be written for another reason
};

// The failure a file operation's errno stands for (0: none).
GrabsExportFailure grabsExportFailureForError(int errorNumber);
