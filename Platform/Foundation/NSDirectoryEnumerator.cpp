/*
 * Walks a folder tree depth first, handing out one item per call. Each open folder is a frame on a
 * stack, holding its sorted entries, its position and a descriptor through which its items are
 * examined and opened. A subfolder is returned first and entered only on the following call,
 * relative to its parent's descriptor. Errors go to the handler, and an answer of false from it
 * ends the walk.
 */
#include "Platform/Foundation/NSDirectoryEnumerator.h"

#include "Platform/Foundation/UTType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes by the name alone. The extension is what follows the last dot, so "a.b.app" is looked up as
// "app"; ".app" and "app." count as having none.
bool isPackage(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    const auto type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, name.substr(dot + 1));
    return type && UTTypeConformsTo(*type, kUTTypePackage);
}

} // namespace

NSDirectoryEnumerator::FolderHandle& NSDirectoryEnumerator::FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Leaves the other handle at -1, so that its destructor does not close the descriptor now
        // owned here.
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

NSDirectoryEnumerator::FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

NSDirectoryEnumerator::NSDirectoryEnumerator(const NSURL& folder, NSDirectoryEnumerationOptions options,
                                             ErrorHandler errorHandler)
    : m_options(options), m_errorHandler(std::move(errorHandler))
{
    // The starting folder may be a link to one; nothing below it is followed.
    if (folder.isFileURL() && !folder.path().empty())
        enter(folder.path(), AT_FDCWD, folder.path());
}

bool NSDirectoryEnumerator::enter(const std::string& path, int parent, const std::string& name)
{
    const auto report = [&](int code, const std::string& reason) {
        NSError error("NSCocoaErrorDomain", code,
                      "The folder \xE2\x80\x9C" + std::filesystem::path(path).filename().string()
                          + "\xE2\x80\x9D couldn\xE2\x80\x99t be opened. " + reason);
        if (m_errorHandler && !m_errorHandler(NSURL::fileURLWithPath(path, true), error))
            m_stopped = true;
    };

    // Subfolders come with their parent's open descriptor, so AT_FDCWD marks the starting folder,
    // the one place where a link may be followed.
    const bool top = parent == AT_FDCWD;
    FolderHandle folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
    if (folder.get() < 0) {
        if (top && errno == ENOTDIR)
            return false; // not a folder: nothing to walk
        report(errno == ENOENT ? 260 : 257, std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        report(257, std::strerror(errno));
        return false;
    }
    // Device and inode identify a folder whatever path leads to it. One that was already entered
    // is skipped without an error, which keeps a cycle from being walked forever.
    if (!m_visited.insert({static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)})
             .second)
        return false;

    // The listing reads through its own descriptor, so that the folder's stays for its items.
    const int listingFd = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        if (listingFd >= 0)
            ::close(listingFd);
        report(257, std::strerror(code));
        return false;
    }
    Frame frame;
    // Item paths are built as path + "/" + name, so the root is kept as an empty string to give
    // "/usr" rather than "//usr".
    frame.path = path == "/" ? std::string() : path;
    for (;;) {
        // readdir answers null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* item = ::readdir(listing);
        if (!item) {
            // A folder that fails while being read keeps what was read.
            if (errno != 0)
                report(257, std::strerror(errno));
            break;
        }
        const std::string itemName = item->d_name;
        if (itemName == "." || itemName == "..")
            continue;
        Entry entry;
        entry.name = itemName;
        struct stat itemInfo {};
        // Examines a link itself, not what it leads to, so a link to a folder is listed but not
        // entered.
        if (::fstatat(folder.get(), itemName.c_str(), &itemInfo, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isDirectory = S_ISDIR(itemInfo.st_mode);
        } else {
            const int code = errno;
            NSError error("NSCocoaErrorDomain", 257,
                          "The file \xE2\x80\x9C" + itemName + "\xE2\x80\x9D couldn\xE2\x80\x99t be examined. "
                              + std::strerror(code));
            if (m_errorHandler && !m_errorHandler(NSURL::fileURLWithPath(frame.path + "/" + itemName, false), error))
                m_stopped = true;
        }
        frame.entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    // Moved only now, since the loop above still examines items through this descriptor.
    frame.folder = std::move(folder);
    // Sorted by bytes, so the order does not depend on the file system; "B" comes before "a".
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    m_stack.push_back(std::move(frame));
    return true;
}

std::optional<NSURL> NSDirectoryEnumerator::nextObject()
{
    if (m_descendPending) {
        m_descendPending = false;
        // The frame that gave out the pending folder is still on top, even if that was its last
        // entry, because frames are popped only in the loop below.
        const int parent = m_stack.empty() ? -1 : m_stack.back().folder.get();
        if (parent >= 0)
            enter(m_pendingPath, parent, m_pendingPath.substr(m_pendingPath.rfind('/') + 1));
    }
    while (!m_stack.empty() && !m_stopped) {
        Frame& frame = m_stack.back();
        if (frame.next >= frame.entries.size()) {
            // Popping the frame also closes its folder's descriptor.
            m_stack.pop_back();
            continue;
        }
        const Entry entry = frame.entries[frame.next++];
        // A hidden folder is passed over before a descent is noted, so its contents are left out
        // too.
        if ((m_options & NSDirectoryEnumerationSkipsHiddenFiles) && !entry.name.empty() && entry.name[0] == '.')
            continue;
        const std::string path = frame.path + "/" + entry.name;
        // Items directly in the starting folder are at level 1.
        m_level = m_stack.size();
        m_descendPending = entry.isDirectory && !(m_options & NSDirectoryEnumerationSkipsSubdirectoryDescendants)
            && !((m_options & NSDirectoryEnumerationSkipsPackageDescendants) && isPackage(entry.name));
        m_pendingPath = path;
        return NSURL::fileURLWithPath(path, entry.isDirectory);
    }
    return std::nullopt;
}

std::vector<NSURL> NSDirectoryEnumerator::allObjects()
{
    std::vector<NSURL> objects;
    while (auto url = nextObject())
        objects.push_back(std::move(*url));
    return objects;
}
