#include "Platform/Foundation/NSDirectoryEnumerator.h"

#include "Platform/Foundation/UTType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

bool isPackage(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    const auto type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension, name.substr(dot + 1));
    return type && UTTypeConformsTo(*type, kUTTypePackage);
}

} // namespace

NSDirectoryEnumerator::NSDirectoryEnumerator(const NSURL& folder, NSDirectoryEnumerationOptions options,
    ErrorHandler errorHandler)
    : m_options(options), m_errorHandler(std::move(errorHandler))
{
    if (folder.isFileURL() && !folder.path().empty())
        enter(folder.path());
}

bool NSDirectoryEnumerator::enter(const std::string& path)
{
    const auto report = [&](int code, const std::string& reason) {
        NSError error("NSCocoaErrorDomain", code,
            "The folder \xE2\x80\x9C" + std::filesystem::path(path).filename().string()
                + "\xE2\x80\x9D couldn\xE2\x80\x99t be opened. " + reason);
        if (m_errorHandler && !m_errorHandler(NSURL::fileURLWithPath(path, true), error))
            m_stopped = true;
    };

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        report(260, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode))
        return false;
    if (!m_visited.insert({static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)}).second)
        return false;

    std::error_code error;
    std::filesystem::directory_iterator items(path, error);
    if (error) {
        report(257, error.message());
        return false;
    }
    Frame frame;
    frame.path = path == "/" ? std::string() : path;
    // Stepping with an error code: a folder that fails while being read keeps what was read.
    for (; !error && items != std::filesystem::directory_iterator(); items.increment(error)) {
        Entry entry;
        entry.name = items->path().filename().string();
        std::error_code statusError;
        entry.isDirectory = items->symlink_status(statusError).type() == std::filesystem::file_type::directory;
        frame.entries.push_back(std::move(entry));
    }
    if (error)
        report(257, error.message());
    std::sort(frame.entries.begin(), frame.entries.end(),
        [](const Entry& a, const Entry& b) { return a.name < b.name; });
    m_stack.push_back(std::move(frame));
    return true;
}

std::optional<NSURL> NSDirectoryEnumerator::nextObject()
{
    if (m_descendPending) {
        m_descendPending = false;
        enter(m_pendingPath);
    }
    while (!m_stack.empty() && !m_stopped) {
        Frame& frame = m_stack.back();
        if (frame.next >= frame.entries.size()) {
            m_stack.pop_back();
            continue;
        }
        const Entry entry = frame.entries[frame.next++];
        if ((m_options & NSDirectoryEnumerationSkipsHiddenFiles) && !entry.name.empty() && entry.name[0] == '.')
            continue;
        const std::string path = frame.path + "/" + entry.name;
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
