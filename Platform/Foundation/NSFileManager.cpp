/*
 * Wraps std::filesystem calls so that a failure comes back as a return value plus an optional
 * NSError, never as a thrown filesystem error. The URL variants first refuse locations that are
 * not files, then hand the path to the path variant or do the work directly. Failures pass through
 * two helpers: one takes a ready code, the other derives code and wording from the system's error.
 * Existence is tested in two ways: the public check follows symbolic links, while removing,
 * creating and moving use a check that sees the link itself.
 */
#include "Platform/Foundation/NSFileManager.h"

#include <QStandardPaths>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kDomain[] = "NSCocoaErrorDomain";
constexpr long kUnsupportedSchemeError = 518;

// Only the last component is shown, between curly quotes: "/home/a/notes.txt" becomes “notes.txt”.
std::string quoted(const std::string& path)
{
    return "\xE2\x80\x9C" + fs::path(path).filename().string() + "\xE2\x80\x9D";
}

// Comparing with std::errc matches by meaning, so equivalent system codes are caught too. Causes
// without a branch here, such as a rename across file systems, end as NSFileWriteUnknownError.
long codeFor(const std::error_code& error)
{
    if (error == std::errc::no_such_file_or_directory)
        return NSFileNoSuchFileError;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted
        || error == std::errc::read_only_file_system)
        return NSFileWriteNoPermissionError;
    if (error == std::errc::file_exists)
        return NSFileWriteFileExistsError;
    if (error == std::errc::no_space_on_device)
        return NSFileWriteOutOfSpaceError;
    if (error == std::errc::filename_too_long)
        return NSFileWriteInvalidFileNameError;
    return NSFileWriteUnknownError;
}

// The result is false in all cases, so a caller can report and leave in one statement. A null
// error just drops the details.
bool fail(NSError* error, long code, const std::string& description)
{
    if (error)
        *error = NSError(kDomain, code, description);
    return false;
}

bool failWith(NSError* error, const std::error_code& cause, const std::string& description)
{
    return fail(error, codeFor(cause), description + " " + cause.message() + ".");
}

// symlink_status does not follow links, so a dangling link counts as present and can be removed,
// or can block a create or move. A path that cannot be examined answers false.
bool somethingAt(const std::string& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found && !ignored;
}

} // namespace

NSFileManager& NSFileManager::defaultManager()
{
    // Built on the first call and shared from then on; the language guarantees that concurrent
    // first calls construct it once.
    static NSFileManager manager;
    return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    // Cleared before the early returns, so the caller's flag is defined even when the answer is
    // false.
    if (isDirectory)
        *isDirectory = false;
    if (path.empty())
        return false;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return false;
    if (isDirectory)
        *isDirectory = status.type() == fs::file_type::directory;
    return true;
}

bool NSFileManager::removeItemAtURL(const NSURL& url, NSError* error) const
{
    if (!url.isFileURL())
        return fail(error, kUnsupportedSchemeError, "The location is not a file.");
    return removeItemAtPath(url.path(), error);
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSError* error) const
{
    const std::string description = quoted(path) + " couldn\xE2\x80\x99t be removed.";
    // remove_all treats a missing item as success with nothing removed, so absence has to be
    // detected beforehand to be reported.
    if (path.empty() || !somethingAt(path))
        return fail(error, NSFileNoSuchFileError, description + " No such file or directory.");
    std::error_code cause;
    // A folder is emptied item by item, so a failure midway can leave it partly removed.
    fs::remove_all(path, cause);
    if (cause)
        return failWith(error, cause, description);
    return true;
}

bool NSFileManager::createDirectoryAtURL(const NSURL& url, bool withIntermediateDirectories, NSError* error) const
{
    if (!url.isFileURL())
        return fail(error, kUnsupportedSchemeError, "The location is not a file.");
    return createDirectoryAtPath(url.path(), withIntermediateDirectories, error);
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          NSError* error) const
{
    const std::string description = "The folder " + quoted(path) + " couldn\xE2\x80\x99t be created.";
    if (path.empty())
        return fail(error, NSFileNoSuchFileError, description);
    std::error_code cause;
    if (withIntermediateDirectories) {
        // The returned bool is ignored because false without an error also means that the folder
        // was already there, which counts as success here.
        fs::create_directories(path, cause);
        if (cause)
            return failWith(error, cause, description);
        // is_directory follows links, so an existing link to a folder is accepted.
        if (!fs::is_directory(path, cause))
            return fail(error, NSFileWriteFileExistsError, description + " A file of that name exists.");
        return true;
    }
    // create_directory gives no error for a folder that already exists, so this check is what
    // makes an existing one a failure.
    if (somethingAt(path))
        return fail(error, NSFileWriteFileExistsError, description + " An item of that name exists.");
    // False with an empty cause means a folder appeared after the check above; file_exists is put
    // in its place so that codeFor yields NSFileWriteFileExistsError rather than the unknown code.
    if (!fs::create_directory(path, cause) || cause)
        return failWith(error, cause ? cause : std::make_error_code(std::errc::file_exists), description);
    return true;
}

bool NSFileManager::moveItemAtURL(const NSURL& source, const NSURL& destination, NSError* error) const
{
    if (!source.isFileURL() || !destination.isFileURL())
        return fail(error, kUnsupportedSchemeError, "The location is not a file.");
    const std::string description = quoted(source.path()) + " couldn\xE2\x80\x99t be moved.";
    if (!somethingAt(source.path()))
        return fail(error, NSFileNoSuchFileError, description + " No such file or directory.");
    // A POSIX rename silently replaces an existing file, hence the look at the destination first.
    // Moving an item onto its own path is refused here as well.
    if (somethingAt(destination.path()))
        return fail(error, NSFileWriteFileExistsError,
                    description + " An item named " + quoted(destination.path()) + " already exists.");
    std::error_code cause;
    fs::rename(source.path(), destination.path(), cause);
    if (cause)
        return failWith(error, cause, description);
    return true;
}

std::vector<NSURL> NSFileManager::URLsForDirectory(NSSearchPathDirectory directory,
                                                   NSSearchPathDomainMask domains) const
{
    // A mask is accepted when it contains the user bit: NSAllDomainsMask passes, while
    // NSLocalDomainMask (2 & 1 = 0) gives an empty list.
    if (!(domains & NSUserDomainMask))
        return {};
    QStandardPaths::StandardLocation location;
    switch (directory) {
    case NSDocumentDirectory: location = QStandardPaths::DocumentsLocation; break;
    case NSDesktopDirectory: location = QStandardPaths::DesktopLocation; break;
    // The Generic locations are the shared base folders, without the application's name appended;
    // callers add their own subfolder.
    case NSCachesDirectory: location = QStandardPaths::GenericCacheLocation; break;
    case NSApplicationSupportDirectory: location = QStandardPaths::GenericDataLocation; break;
    case NSDownloadsDirectory: location = QStandardPaths::DownloadLocation; break;
    case NSMoviesDirectory: location = QStandardPaths::MoviesLocation; break;
    case NSPicturesDirectory: location = QStandardPaths::PicturesLocation; break;
    // Values without a case leave here, so location is set whenever it is read below.
    default: return {};
    }
    const std::string path = QStandardPaths::writableLocation(location).toStdString();
    // Qt answers an empty string when it cannot determine the folder; that and relative paths are
    // treated as having no folder.
    if (path.empty() || path.front() != '/')
        return {};
    return {NSURL::fileURLWithPath(path, true)};
}

std::unique_ptr<NSDirectoryEnumerator>
NSFileManager::enumeratorAtURL(const NSURL& url, NSDirectoryEnumerationOptions options,
                               NSDirectoryEnumerator::ErrorHandler errorHandler) const
{
    // Callers must check for null before walking.
    if (!url.isFileURL() || url.path().empty())
        return nullptr;
    return std::make_unique<NSDirectoryEnumerator>(url, options, std::move(errorHandler));
}

std::vector<NSURL> NSFileManager::contentsOfDirectoryAtURL(const NSURL& url, NSDirectoryEnumerationOptions options,
                                                           NSError* error) const
{
    if (!url.isFileURL()) {
        fail(error, kUnsupportedSchemeError, "The location is not a file.");
        return {};
    }
    bool isDirectory = false;
    // Checked before the walk so that a missing folder, or a file in its place, gets the read
    // error code and a sentence naming it.
    if (!fileExistsAtPath(url.path(), &isDirectory) || !isDirectory) {
        fail(error, NSFileReadNoSuchFileError, "The folder " + quoted(url.path()) + " doesn\xE2\x80\x99t exist.");
        return {};
    }
    bool failed = false;
    // The added option keeps the walk at the folder's own items, whatever else the caller asked
    // for. The handler captures locals by reference, which holds because the walk ends within this
    // call.
    NSDirectoryEnumerator walk(url, options | NSDirectoryEnumerationSkipsSubdirectoryDescendants,
                               [&](const NSURL&, const NSError& cause) {
                                   failed = true;
                                   if (error)
                                       *error = cause;
                                   // Answering false stops the walk at the first failure, so the
                                   // error handed back is the first one.
                                   return false;
                               });
    std::vector<NSURL> items = walk.allObjects();
    // All or nothing: items gathered before the failure are dropped, so a partial list is not
    // mistaken for the whole folder.
    if (failed)
        return {};
    return items;
}

std::string NSFileManager::currentDirectoryPath() const
{
    std::error_code error;
    const fs::path path = fs::current_path(error);
    // Fails, for instance, when the current folder has been deleted; the empty string is the only
    // sign of it.
    return error ? std::string() : path.string();
}
