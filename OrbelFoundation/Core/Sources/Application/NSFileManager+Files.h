#pragma once

#include "OrbelFoundation/Core/Sources/Application/NSDirectoryEnumerationOptions+Files.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSURL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The default file manager: FM->fileExistsAtPath(path), alternativeForURL(FM, url).
struct FileManagerShortcut {
    operator NSFileManager&() const { return NSFileManager::defaultManager(); }
    NSFileManager* operator->() const { return &NSFileManager::defaultManager(); }
    NSFileManager& operator*() const { return NSFileManager::defaultManager(); }
};
inline constexpr FileManagerShortcut FM{};

// What stands at a location: exist, and isDir when that is a folder.
struct ContentExistence {
    bool exist = false;
    bool isDir = false;

    friend bool operator==(const ContentExistence&, const ContentExistence&) = default;
};

// Removes the file or folder at the location with the default file manager, whatever manager is
// given; a missing item or any other failure is ignored ("tryToRemoveItemAtURL:").
void tryToRemoveItemAtURL(const NSFileManager& fileManager, const NSURL& url);

// (false, false) for a location without a file path or with nothing at it.
ContentExistence contentExistsAtURL(const NSFileManager& fileManager, const NSURL& url);

// The location itself when nothing stands at it; otherwise the first free name in the same
// folder made of the name without its extension, " (n)" and the extension, for n = 0, 1, 2...:
// "a.png" gives "a (0).png", "b.tar.gz" gives "b.tar (0).gz", "Exports" gives "Exports (0)".
// A folder counts as taken, and so does a symbolic link, even one that points at nothing.
// Nothing is created or reserved. A location without a file path comes back unchanged
// ("alternativeForURL:").
NSURL alternativeForURL(const NSFileManager& fileManager, const NSURL& url);

// The user's application-support folder (the XDG data folder); none when the system has none.
std::optional<NSURL> allApplicationsSupportDirectoryURL(const NSFileManager& fileManager);
// The folder named after the main bundle (its "CFBundleName") inside it; nothing is created. A
// main bundle without a name stops the program, as the bundle's name does.
std::optional<NSURL> applicationSupportDirectoryURL(const NSFileManager& fileManager);
// The same for the bundle of that name.
std::optional<NSURL> applicationSupportDirectoryURL(const NSFileManager& fileManager, const std::string& bundleName);

// Creates the folder and its missing parents; an existing folder is no failure
// ("createDirectoryAtURL:error:"). False with the error handed back on failure.
bool createDirectoryAtURL(const NSFileManager& fileManager, const NSURL& url, NSError* error = nullptr);
// The same with the caller's choice of intermediate folders
// ("createDirectoryAtURL:withIntermediateDirectories:error:").
bool createDirectoryAtURL(const NSFileManager& fileManager, const NSURL& url, bool withIntermediateDirectories,
                          NSError* error = nullptr);
// Creates the folder of that name inside the location, with its missing parents, and answers it
// ("createDirectoryAtURL:appendPathComponent:error:"); none with the error handed back on failure.
std::optional<NSURL> createDirectoryAtURLAppendingPathComponent(const NSFileManager& fileManager, const NSURL& url,
                                                                const std::string& component, NSError* error = nullptr);

// The main bundle's application-support folder, and a folder of that name inside it, created
// with their parents ("createApplicationSupportDirectory",
// "createApplicationSupportDirectoryWithComponent:"); none on failure, the error dropped.
std::optional<NSURL> createApplicationSupportDirectory(const NSFileManager& fileManager);
std::optional<NSURL> createApplicationSupportDirectoryWithComponent(const NSFileManager& fileManager,
                                                                    const std::string& component);
// The same for the bundle of that name.
std::optional<NSURL> createApplicationSupportDirectory(const NSFileManager& fileManager, const std::string& bundleName);
std::optional<NSURL> createApplicationSupportDirectoryWithComponent(const NSFileManager& fileManager,
                                                                    const std::string& bundleName,
                                                                    const std::string& component);

// A walk of the folder with the options, errors passed over ("enumeratorAtURL:options:").
std::unique_ptr<NSDirectoryEnumerator> enumeratorAtURL(const NSFileManager& fileManager, const NSURL& url,
                                                       NSDirectoryEnumerationOptions options);

// For each location in order: a file (or a link to one) is handed to the block; a folder (or a
// link to one) is walked with the options and each item it yields, files and folders alike, is
// handed to the block, never the folder itself; a location without a file path or with nothing
// at it is passed over. With SkipsSubdirectoryDescendants a folder yields its direct items only;
// SkipsHiddenFiles leaves out hidden items inside folders, not a hidden location given in the
// list ("enumerateForURLs:options:usingBlock:").
void enumerateForURLs(const NSFileManager& fileManager, const std::vector<NSURL>& urls,
                      NSDirectoryEnumerationOptions options, const std::function<void(const NSURL&)>& block);
