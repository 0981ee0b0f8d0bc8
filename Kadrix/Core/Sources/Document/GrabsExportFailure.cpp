/*
 * Sorts the errno of a failed file operation into the cause told to the user; a number not listed
 * counts as WriteFailed.
 */
#include "Kadrix/Core/Sources/Document/GrabsExportFailure.h"

#include <cerrno>

GrabsExportFailure grabsExportFailureForError(int errorNumber)
{
    switch (errorNumber) {
    case 0: return GrabsExportFailure::None;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR: return GrabsExportFailure::FolderNotWritable;
    case ENOSPC:
    case EDQUOT: return GrabsExportFailure::DiskFull;
    default: return GrabsExportFailure::WriteFailed;
    }
}
