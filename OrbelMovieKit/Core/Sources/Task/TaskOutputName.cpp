#include "OrbelMovieKit/Core/Sources/Task/TaskOutputName.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t fallbackNameLimit = 255;
// Files are written through a temporary file beside the target, named "." + name +
// ".xxxxxxxx.tmp": a name must leave room for it, or the write fails at the very limit.
constexpr std::size_t temporaryNameOverhead = 14;
// An extension longer than this is no extension worth keeping: the name is cut as a whole.
constexpr std::size_t longestKeptExtension = 32;
// Enough alternatives for any folder a person fills; past this the folder is taken as full.
constexpr int mostAlternatives = 100000;

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Splits "clip.final.png" into ("clip.final", ".png"); a leading dot starts no extension.
std::pair<std::string, std::string> splitExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > longestKeptExtension)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string alternativeName(const std::string& stem, const std::string& extension, int n, std::size_t limit)
{
    const std::string mark = " (" + std::to_string(n) + ")";
    const std::size_t fixed = mark.size() + extension.size();
    const std::size_t room = limit > fixed ? limit - fixed : 0;
    return TaskOutputName::truncatedUTF8(stem, room) + mark + extension;
}

std::mutex& reservationMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

} // namespace

std::optional<std::string> TaskOutputName::sanitized(const std::string& name)
{
    std::string clean;
    clean.reserve(name.size());
    for (const char c : name)
        if (c != '/' && c != '\0')
            clean.push_back(c);
    if (clean.empty() || clean == "." || clean == "..")
        return std::nullopt;
    return clean;
}

std::size_t TaskOutputName::nameLimit(const NSURL& folder)
{
    const long reported = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    const std::size_t limit = reported > 0 ? static_cast<std::size_t>(reported) : fallbackNameLimit;
    return limit > 2 * temporaryNameOverhead ? limit - temporaryNameOverhead : limit;
}

std::string TaskOutputName::truncatedUTF8(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    return text.substr(0, end);
}

std::string TaskOutputName::shortened(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    const auto [stem, extension] = splitExtension(name);
    if (extension.empty() || extension.size() >= limit)
        return truncatedUTF8(name, limit);
    return truncatedUTF8(stem, limit - extension.size()) + extension;
}

std::optional<NSURL> TaskOutputName::locationInFolder(const NSURL& folder, const std::string& name)
{
    const auto clean = sanitized(name);
    if (!clean)
        return std::nullopt;
    const std::string fitted = shortened(*clean, nameLimit(folder));
    if (!sanitized(fitted))
        return std::nullopt;
    return folder.URLByAppendingPathComponent(fitted);
}

std::optional<NSURL> TaskOutputName::reserveFreeLocationInFolder(const NSURL& folder, const std::string& name)
{
    const auto first = locationInFolder(folder, name);
    if (!first)
        return std::nullopt;
    const std::size_t limit = nameLimit(folder);
    const auto [stem, extension] = splitExtension(first->lastPathComponent());

    std::lock_guard lock(reservationMutex());
    NSURL candidate = *first;
    for (int n = -1; n < mostAlternatives; ++n) {
        if (n >= 0)
            candidate = folder.URLByAppendingPathComponent(alternativeName(stem, extension, n, limit));
        const int fd = ::open(candidate.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            return *first;
    }
    return std::nullopt;
}

void TaskOutputName::releaseUnfilledReservation(const NSURL& location)
{
    struct stat info {};
    if (::lstat(location.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        ::unlink(location.path().c_str());
}
