/*
 * Builds the hidden names of temporary files and folders, reads the process id back out of such
 * names, and deletes the entries whose process has ended. make() and owner() have to agree on the
 * form, or leftovers would no longer be recognised. removeAbandoned() first judges by the name,
 * then deletes only what openUnheld() could lock, so an entry still locked by its writer stays.
 */
#include "Platform/ImageIO/TemporaryName.h"

#include "Platform/ImageIO/FileSystemTraits.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

constexpr std::string_view temporaryMark = ".orb";
constexpr std::size_t temporaryRandomDigits = 8;

// The mask and the padding give exactly eight digits, as owner() expects: 0x1f becomes "0000001f".
// Each thread has its own generator, so no lock is needed.
std::string temporaryOwnerPart()
{
    char random[16];
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::snprintf(random, sizeof random, "%08llx", static_cast<unsigned long long>(generator() & 0xffffffffu));
    return std::string(temporaryMark) + std::to_string(::getpid()) + "-" + random;
}

// Opens the entry of the folder when it is of the kind `mode` says and still under that name,
// and locks it; -1 when it is not, or when someone holds it.
int openUnheld(int folderFd, const std::string& name, mode_t kind)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe, and O_NOFOLLOW refuses a symbolic
    // link.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (kind == S_IFDIR ? O_DIRECTORY : 0);
    const int fd = ::openat(folderFd, name.c_str(), flags);
    if (fd < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    // The name is looked up again after locking, since it may have passed to another file since
    // the open; inode and device must both match. The descriptor returned still carries the lock,
    // so callers delete before they close it.
    if (::fstat(fd, &opened) == 0 && (opened.st_mode & S_IFMT) == kind && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino
        && named.st_dev == opened.st_dev)
        return fd;
    ::close(fd);
    return -1;
}

// The plain files in a staging folder go (what a writer left there); anything else stays, and
// with it the folder.
void removeStagingFolder(int folderFd, const std::string& name, int stagingFd)
{
    const int listed = ::dup(stagingFd);
    if (DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) {
            struct stat inside {};
            if (::fstatat(stagingFd, entry->d_name, &inside, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(inside.st_mode))
                ::unlinkat(stagingFd, entry->d_name, 0);
        }
        ::closedir(entries);
    } else if (listed >= 0) {
        ::close(listed);
    }
    ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
}

} // namespace

namespace TemporaryName {

std::shared_mutex& creationMutex()
{
    // Never freed, so code still running while the process exits finds a valid mutex.
    static auto* const mutex = new std::shared_mutex;
    return *mutex;
}

void removeAbandoned(const std::filesystem::path& folder)
{
    const std::filesystem::path place = folder.empty() ? "." : folder;
    const int folderFd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    // Waits for creators holding the mutex shared. A thread that holds it itself must not call
    // this.
    std::unique_lock cleaning(creationMutex());
    const pid_t self = ::getpid();
    // An owner of 0 means the name is not ours. This process's own id counts as abandoned too, as
    // an id can be reused after a crash; writers still at work are told apart by their lock.
    const auto abandoned = [self](pid_t owner) { return owner > 0 && (owner == self || processIsGone(owner)); };
    std::error_code error;
    std::filesystem::directory_iterator entries(place, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (abandoned(owner(name, fileSuffix))) {
            const int fd = openUnheld(folderFd, name, S_IFREG);
            if (fd >= 0) {
                ::unlinkat(folderFd, name.c_str(), 0);
                ::close(fd);
            }
        } else if (abandoned(owner(name, folderSuffix))) {
            const int fd = openUnheld(folderFd, name, S_IFDIR);
            if (fd >= 0) {
                removeStagingFolder(folderFd, name, fd);
                ::close(fd);
            }
        }
    }
    ::close(folderFd);
}

std::string makeWithStem(const std::string& stem, std::string_view suffix)
{
    return "." + stem + temporaryOwnerPart() + std::string(suffix);
}

std::string make(const std::string& name, std::size_t limit, std::string_view suffix, bool keepName)
{
    if (!keepName)
        return makeWithStem("", suffix);
    // Everything but the stem, with ten digits allowed for the process id. A suffix of four
    // characters gives 28, so a limit of 255 leaves 227 bytes for the stem.
    const std::size_t added = 1 + temporaryMark.size() + 10 + 1 + temporaryRandomDigits + suffix.size();
    if (limit <= added)
        return makeWithStem("", suffix);
    std::size_t keep = std::min(name.size(), limit - added);
    // Steps back while the first byte cut off is a UTF-8 continuation byte, so no character is
    // split: "é" after "a", cut at 2, is dropped whole and keep becomes 1.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::string stem = name.substr(0, keep);
    for (char& c : stem)
        if (FileSystemTraits::isRefusedByWindows(c))
            c = '_';
    return makeWithStem(stem, suffix);
}

// Works from the end, because the target's name in front may contain the same pattern:
// ".a.orb12.orb345-0000001f.tmp" with the suffix ".tmp" gives 345. Returns 0 for any other form.
pid_t owner(std::string_view name, std::string_view suffix)
{
    if (!name.starts_with('.') || !name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    // The shortest form has 15 characters: the dot, the mark, one digit, "-" and eight hex digits.
    // It also keeps the subtraction below from wrapping.
    if (name.size() < 1 + temporaryMark.size() + 1 + 1 + temporaryRandomDigits)
        return 0;
    const std::string_view digits = name.substr(name.size() - temporaryRandomDigits);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return 0;
    name.remove_suffix(temporaryRandomDigits);
    if (!name.ends_with('-'))
        return 0;
    name.remove_suffix(1);
    std::size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    const std::string_view pid = name.substr(start);
    // Nine digits at most fit a 32-bit pid_t and cannot make stol() throw. The last test wants a
    // leading dot besides the mark's own, so "..orb12-" can pass and ".orb12-" cannot.
    if (pid.empty() || pid.size() > 9 || pid.front() == '0' || !name.substr(0, start).ends_with(temporaryMark)
        || start < 1 + temporaryMark.size())
        return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool processIsGone(pid_t pid)
{
    // Signal 0 only asks whether the process exists. EPERM means it runs under another user, so
    // only ESRCH counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::size_t nameLimit(int folderDescriptor)
{
    const long limit = ::fpathconf(folderDescriptor, _PC_NAME_MAX);
    // fpathconf() gives -1 both on failure and when there is no fixed limit; NAME_MAX serves for
    // either.
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

} // namespace TemporaryName
