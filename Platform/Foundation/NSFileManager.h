#pragma once

#include "Platform/Foundation/NSDirectoryEnumerator.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjCRuntime.h"
#include "Platform/Foundation/NSURL.h"

#include <memory>
#include <string>
#include <vector>

enum NSSearchPathDirectory : NSUInteger {
    NSDocumentDirectory = 9,
    NSDesktopDirectory = 12,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
    NSDownloadsDirectory = 15,
    NSMoviesDirectory = 17,
    NSPicturesDirectory = 19,
};

enum NSSearchPathDomainMask : NSUInteger {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff,
};

// Error codes of the file operations, in the domain "NSCocoaErrorDomain".
enum : long {
    NSFileNoSuchFileError = 4,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteInvalidFileNameError = 514,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
};

// The file system, through std::filesystem. Failures are answered as false or an empty result,
// with an NSError when the caller asks for one; nothing throws. The members are virtual so that a
// caller can hand an operation a file manager of its own.
class NSFileManager {
public:
    NSFileManager() = default;
    virtual ~NSFileManager() = default;
    NSFileManager(const NSFileManager&) = delete;
    NSFileManager& operator=(const NSFileManager&) = delete;

    static NSFileManager& defaultManager();

    // Whether something exists at the path, following a symbolic link to what it points at (a
    // dangling link does not exist); isDirectory tells whether that is a folder.
    virtual bool fileExistsAtPath(const std::string& path, bool* isDirectory) const;
    bool fileExistsAtPath(const std::string& path) const { return fileExistsAtPath(path, nullptr); }

    // Removes a file, a link (not what it points at) or a folder with all it holds.
    virtual bool removeItemAtURL(const NSURL& url, NSError* error) const;
    bool removeItemAtPath(const std::string& path, NSError* error) const;

    // Without intermediate folders the parent must exist and the folder must not; with them,
    // missing parents are made and an existing folder is no failure.
    virtual bool createDirectoryAtURL(const NSURL& url, bool withIntermediateDirectories, NSError* error) const;
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, NSError* error) const;

    // Renames an item; fails when something already exists at the destination.
    virtual bool moveItemAtURL(const NSURL& source, const NSURL& destination, NSError* error) const;

    // The folders of the standard kind for this user (XDG folders): application support is the
    // XDG data folder, caches the XDG cache folder. Other domains have none.
    virtual std::vector<NSURL> URLsForDirectory(NSSearchPathDirectory directory, NSSearchPathDomainMask domains) const;

    // A walk of the folder; none for a location that is not a file location.
    virtual std::unique_ptr<NSDirectoryEnumerator>
    enumeratorAtURL(const NSURL& url, NSDirectoryEnumerationOptions options,
                    NSDirectoryEnumerator::ErrorHandler errorHandler = {}) const;

    // The folder's direct items, in name order; an empty list and an error when it cannot be read.
    std::vector<NSURL> contentsOfDirectoryAtURL(const NSURL& url, NSDirectoryEnumerationOptions options,
                                                NSError* error) const;

    std::string currentDirectoryPath() const;
};
