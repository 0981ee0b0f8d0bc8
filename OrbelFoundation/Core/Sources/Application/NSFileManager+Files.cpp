/*
 * Finds free file names, locates and creates folders under the user's application-support folder,
 * and walks lists of locations. The lookups only answer a location; the create functions pass that
 * answer to two small helpers, which hand a missing folder on as nullopt and otherwise create it.
 * Every creation ends in the createDirectoryAtURL overload that takes the choice of intermediate
 * folders, the one place that asks the file manager for it. Nothing is kept between calls, so each
 * answer reflects the disk at the moment of asking.
 */
#include "OrbelFoundation/Core/Sources/Application/NSFileManager+Files.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include <filesystem>
#include <system_error>

namespace {

// A path is taken when the file manager sees something there or a symbolic link stands there:
// a dangling link is no free name, since writing there would replace the user's link.
bool isTaken(const NSFileManager& fileManager, const std::string& path)
{
    if (fileManager.fileExistsAtPath(path))
        return true;
    std::error_code error;
    // symlink_status looks at the link itself instead of following it, which is what finds a
    // dangling one. With the error_code it reports failure without throwing, and a path whose
    // status cannot be read then counts as not taken.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

bool hasFilePath(const NSURL& url)
{
    // Both tests are needed, because a web address can have a path too.
    return url.isFileURL() && !url.path().empty();
}

std::optional<NSURL> createdFolder(const NSFileManager& fileManager, const std::optional<NSURL>& folder)
{
    // The test for a missing folder must stand first, since the call after it dereferences the
    // optional.
    if (!folder || !createDirectoryAtURL(fileManager, *folder))
        return std::nullopt;
    return folder;
}

std::optional<NSURL> createdFolderWithComponent(const NSFileManager& fileManager, const std::optional<NSURL>& folder,
                                                const std::string& component)
{
    if (!folder)
        return std::nullopt;
    // Only the inner folder is asked for; the folder around it need not exist yet, as the same
    // call makes the missing parents.
    return createDirectoryAtURLAppendingPathComponent(fileManager, *folder, component);
}

} // namespace

void tryToRemoveItemAtURL(const NSFileManager&, const NSURL& url)
{
    FM->removeItemAtURL(url, nullptr);
}

ContentExistence contentExistsAtURL(const NSFileManager& fileManager, const NSURL& url)
{
    if (!hasFilePath(url))
        return {};
    ContentExistence existence;
    existence.exist = fileManager.fileExistsAtPath(url.path(), &existence.isDir);
    return existence;
}

NSURL alternativeForURL(const NSFileManager& fileManager, const NSURL& url)
{
    if (!hasFilePath(url) || !isTaken(fileManager, url.path()))
        return url;
    const NSURL folder = url.URLByDeletingLastPathComponent();
    // The base is taken once from the original name, so the numbers do not pile up: with "a.png"
    // and "a (0).png" both taken, the result is "a (1).png". A number already in the given name is
    // not recognised, so a taken "a (0).png" leads to "a (0) (0).png".
    const std::string base = url.URLByDeletingPathExtension().lastPathComponent();
    const std::string extension = url.pathExtension();
    // There is no upper limit; the loop ends at the first free name.
    for (NSUInteger n = 0;; ++n) {
        const NSURL candidate = folder.URLByAppendingPathComponent(base + " (" + std::to_string(n) + ")")
                                    .URLByAppendingPathExtension(extension);
        // A candidate without a file path cannot be looked up on disk, so it ends the search at
        // once.
        if (!hasFilePath(candidate) || !isTaken(fileManager, candidate.path()))
            return candidate;
    }
}

std::optional<NSURL> allApplicationsSupportDirectoryURL(const NSFileManager& fileManager)
{
    const std::vector<NSURL> folders = fileManager.URLsForDirectory(NSApplicationSupportDirectory, NSUserDomainMask);
    if (folders.empty())
        return std::nullopt;
    return folders.front();
}

std::optional<NSURL> applicationSupportDirectoryURL(const NSFileManager& fileManager, const std::string& bundleName)
{
    const auto folder = allApplicationsSupportDirectoryURL(fileManager);
    if (!folder)
        return std::nullopt;
    // `true` marks the component as a folder without a look at the disk, where it may not exist
    // yet.
    return folder->URLByAppendingPathComponent(bundleName, true);
}

std::optional<NSURL> applicationSupportDirectoryURL(const NSFileManager& fileManager)
{
    const auto folder = allApplicationsSupportDirectoryURL(fileManager);
    if (!folder)
        return std::nullopt;
    // The bundle's name is asked only once the folder is known, so that without a folder a
    // nameless main bundle does not stop the program.
    return folder->URLByAppendingPathComponent(name(MB), true);
}

std::optional<NSURL> createApplicationSupportDirectory(const NSFileManager& fileManager)
{
    return createdFolder(fileManager, applicationSupportDirectoryURL(fileManager));
}

std::optional<NSURL> createApplicationSupportDirectoryWithComponent(const NSFileManager& fileManager,
                                                                    const std::string& component)
{
    return createdFolderWithComponent(fileManager, applicationSupportDirectoryURL(fileManager), component);
}

bool createDirectoryAtURL(const NSFileManager& fileManager, const NSURL& url, NSError* error)
{
    // The `true` is also what selects the other overload; without it this function would call
    // itself without end.
    return createDirectoryAtURL(fileManager, url, true, error);
}

bool createDirectoryAtURL(const NSFileManager& fileManager, const NSURL& url, bool withIntermediateDirectories,
                          NSError* error)
{
    return fileManager.createDirectoryAtURL(url, withIntermediateDirectories, error);
}

std::optional<NSURL> createDirectoryAtURLAppendingPathComponent(const NSFileManager& fileManager, const NSURL& url,
                                                                const std::string& component, NSError* error)
{
    // The location is built before the creation and handed back only when that succeeds, so a
    // caller never receives a folder that could not be made.
    const NSURL folder = url.URLByAppendingPathComponent(component, true);
    if (!createDirectoryAtURL(fileManager, folder, true, error))
        return std::nullopt;
    return folder;
}

std::optional<NSURL> createApplicationSupportDirectory(const NSFileManager& fileManager, const std::string& bundleName)
{
    return createdFolder(fileManager, applicationSupportDirectoryURL(fileManager, bundleName));
}

std::optional<NSURL> createApplicationSupportDirectoryWithComponent(const NSFileManager& fileManager,
                                                                    const std::string& bundleName,
                                                                    const std::string& component)
{
    return createdFolderWithComponent(fileManager, applicationSupportDirectoryURL(fileManager, bundleName), component);
}

std::unique_ptr<NSDirectoryEnumerator> enumeratorAtURL(const NSFileManager& fileManager, const NSURL& url,
                                                       NSDirectoryEnumerationOptions options)
{
    return fileManager.enumeratorAtURL(url, options, {});
}

void enumerateForURLs(const NSFileManager& fileManager, const std::vector<NSURL>& urls,
                      NSDirectoryEnumerationOptions options, const std::function<void(const NSURL&)>& block)
{
    for (const NSURL& url : urls) {
        // Each location is looked up when its turn comes, so a file that the block removed earlier
        // in the run is passed over. Duplicates are not filtered: a file listed twice, or listed
        // along with its folder, can reach the block twice.
        const ContentExistence existence = contentExistsAtURL(fileManager, url);
        if (!existence.exist)
            continue;
        if (!existence.isDir) {
            block(url);
            continue;
        }
        // The options matter only from here on; a file given directly has already gone to the
        // block without them. A folder that yields no walk is skipped and the rest of the list
        // goes on.
        const auto walk = enumeratorAtURL(fileManager, url, options);
        if (!walk)
            continue;
        // The block runs between the steps of the walk, not after it, so changes it makes inside
        // the folder happen while the walk is still open. An exception from the block ends the
        // whole run, and the walk is released on the way out.
        while (const auto item = walk->nextObject())
            block(*item);
    }
}
