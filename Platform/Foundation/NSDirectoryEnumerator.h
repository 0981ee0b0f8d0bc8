#pragma once

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSObjCRuntime.h"
#include "Platform/Foundation/NSURL.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

enum NSDirectoryEnumerationOptions : NSUInteger {
    NSDirectoryEnumerationSkipsSubdirectoryDescendants = 1,
    NSDirectoryEnumerationSkipsPackageDescendants = 2,
    NSDirectoryEnumerationSkipsHiddenFiles = 4,
};
constexpr NSDirectoryEnumerationOptions operator|(NSDirectoryEnumerationOptions a, NSDirectoryEnumerationOptions b)
{
    return NSDirectoryEnumerationOptions(NSUInteger(a) | NSUInteger(b));
}

// A depth-first walk of a folder: each item comes before its contents, the items of a folder in
// the byte order of their names. The folder itself is not answered.
//
// Symbolic links are answered as items but never followed (a link to a folder is not entered),
// and no folder is entered twice, so a walk always ends. Hidden items are those whose name starts
// with "."; with SkipsHiddenFiles they are left out with all they hold. Packages are folders of a
// type that conforms to com.apple.package (an application bundle, for instance). A folder that
// cannot be read, or an item whose kind cannot be told, is reported to the error handler, if
// any (the item is still answered; a folder is passed over); the walk goes on unless the handler
// answers false. Paths of any length are walked, and names are bytes, UTF-8 or not.
class NSDirectoryEnumerator {
public:
    using ErrorHandler = std::function<bool(const NSURL& url, const NSError& error)>;

    NSDirectoryEnumerator(const NSURL& folder, NSDirectoryEnumerationOptions options, ErrorHandler errorHandler = {});

    // The next item, or none at the end.
    std::optional<NSURL> nextObject();
    // Every item that remains.
    std::vector<NSURL> allObjects();
    // Leaves out the contents of the folder answered last.
    void skipDescendants() { m_descendPending = false; }
    // The depth of the item answered last: 1 for the folder's own items.
    NSUInteger level() const { return m_level; }

private:
    struct Entry {
        std::string name;
        bool isDirectory = false; // a real folder, not a link to one
    };
    // An open folder, by which its items are looked at and its subfolders opened: the walk
    // never hands the system a whole path, which may be longer than it takes.
    class FolderHandle {
    public:
        explicit FolderHandle(int fd = -1) : m_fd(fd) {}
        FolderHandle(FolderHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
        FolderHandle& operator=(FolderHandle&& other) noexcept;
        ~FolderHandle();
        int get() const { return m_fd; }

    private:
        int m_fd;
    };
    struct Frame {
        std::string path;
        FolderHandle folder;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };
    bool enter(const std::string& path, int parent, const std::string& name);

    NSDirectoryEnumerationOptions m_options;
    ErrorHandler m_errorHandler;
    std::vector<Frame> m_stack;
    std::set<std::pair<unsigned long long, unsigned long long>> m_visited; // device and inode
    std::string m_pendingPath;
    bool m_descendPending = false;
    bool m_stopped = false;
    NSUInteger m_level = 0;
};
