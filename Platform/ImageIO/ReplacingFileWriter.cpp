#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view ownMark = ".orb";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t randomDigits = 8;

// The temporary file carries the target's name so that a user who sees it knows what it is, but
// a name already near the file system's limit must still leave room for the dot and the suffix:
// the name is cut, never in the middle of a UTF-8 character.
std::string temporaryStem(const std::string& name, const std::filesystem::path& folder, std::size_t added)
{
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    if (static_cast<std::size_t>(limit) <= added)
        return {};
    std::size_t keep = std::min(name.size(), static_cast<std::size_t>(limit) - added);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// The process that made a temporary file of ours, read from its name; 0 for any other name.
pid_t ownerOfTemporary(std::string_view name)
{
    if (!name.starts_with('.') || !name.ends_with(temporarySuffix))
        return 0;
    name.remove_suffix(temporarySuffix.size());
    if (name.size() < 1 + ownMark.size() + 1 + 1 + randomDigits)
        return 0;
    const std::string_view digits = name.substr(name.size() - randomDigits);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return 0;
    name.remove_suffix(randomDigits);
    if (!name.ends_with('-'))
        return 0;
    name.remove_suffix(1);
    std::size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    const std::string_view pid = name.substr(start);
    if (pid.empty() || pid.size() > 9 || pid.front() == '0' || !name.substr(0, start).ends_with(ownMark)
        || start < 1 + ownMark.size())
        return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool processIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A temporary file is made and locked under this lock shared; the clean-up of a folder holds it
// alone, so that it never finds a file of this process between its creation and its lock.
std::shared_mutex& creationMutex()
{
    static auto* const mutex = new std::shared_mutex;
    return *mutex;
}

std::mutex& hookMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::function<void(const std::filesystem::path&)>& writeHook()
{
    static auto* const hook = new std::function<void(const std::filesystem::path&)>;
    return *hook;
}

std::function<int(const std::filesystem::path&)>& claimFault()
{
    static auto* const fault = new std::function<int(const std::filesystem::path&)>;
    return *fault;
}

template <typename Hook>
Hook copied(const Hook& hook)
{
    std::lock_guard lock(hookMutex());
    return hook;
}

} // namespace

void ReplacingFileWriter::setWriteHookForTesting(std::function<void(const std::filesystem::path&)> hook)
{
    std::lock_guard lock(hookMutex());
    writeHook() = std::move(hook);
}

void ReplacingFileWriter::setClaimFaultForTesting(std::function<int(const std::filesystem::path&)> fault)
{
    std::lock_guard lock(hookMutex());
    claimFault() = std::move(fault);
}

std::unique_ptr<ReplacingFileWriter> ReplacingFileWriter::create(const std::filesystem::path& target, int* errorNumber)
{
    const auto fail = [errorNumber](int code) -> std::unique_ptr<ReplacingFileWriter> {
        if (errorNumber)
            *errorNumber = code;
        return nullptr;
    };
    try {
        std::error_code error;
        if (target.filename().empty())
            return fail(EINVAL);
        if (std::filesystem::is_directory(target, error))
            return fail(EISDIR);
        thread_local std::mt19937_64 random{std::random_device{}()};
        const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        const std::string owner = std::string(ownMark.substr(1)) + std::to_string(::getpid()) + "-";
        const std::size_t added = 1 + 1 + owner.size() + randomDigits + temporarySuffix.size();
        const std::string stem = temporaryStem(target.filename().string(), folder, added);
        std::shared_lock creating(creationMutex());
        for (int attempt = 0; attempt < 64; ++attempt) {
            char suffix[20];
            std::snprintf(suffix, sizeof suffix, "%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
            auto candidate = folder / ("." + stem + "." + owner + suffix + std::string(temporarySuffix));
            // The usual permissions of a new file (0666 less the umask), so that the placed
            // result looks like any other file the user writes.
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                // Held until the file is in place or removed; released by the system when the
                // process dies, which is how a later clean-up knows the file is abandoned. A file
                // system without locks still writes: the process's own name guards the file.
                ::flock(fd, LOCK_EX | LOCK_NB);
                return std::unique_ptr<ReplacingFileWriter>(new ReplacingFileWriter(target, std::move(candidate), fd));
            }
            if (errno != EEXIST)
                return fail(errno);
        }
        return fail(EEXIST);
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM);
    } catch (const std::exception&) {
        return fail(EINVAL);
    }
}

ReplacingFileWriter::ReplacingFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_fd(fd)
{
}

ReplacingFileWriter::~ReplacingFileWriter()
{
    discard();
}

bool ReplacingFileWriter::write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0 || m_failed || m_flushed)
        return false;
    if (const auto hook = copied(writeHook()))
        hook(m_temporary);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errorNumber = errno;
            m_failed = true;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

bool ReplacingFileWriter::flush()
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!m_flushed) {
        m_flushed = true;
        // A full disk may only show here (delayed allocation, network file systems).
        m_failed = ::fsync(m_fd) != 0;
        if (m_failed && m_errorNumber == 0)
            m_errorNumber = errno;
    }
    return !m_failed;
}

void ReplacingFileWriter::close()
{
    // Closed only once the file is in place: until then the lock says it is being written.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool ReplacingFileWriter::commit()
{
    if (!flush()) {
        discard();
        return false;
    }
    // rename() replaces a file but never a folder; a folder that appeared at the target since
    // the writer was made makes the write fail.
    std::error_code error;
    bool done = true;
    if (std::filesystem::is_directory(m_target, error)) {
        m_errorNumber = EISDIR;
        done = false;
    } else if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_errorNumber = errno;
        done = false;
    }
    if (done)
        m_temporary.clear();
    discard();
    return done;
}

int ReplacingFileWriter::placeWithoutReplacing(const std::filesystem::path& location) const
{
    if (const auto fault = copied(claimFault()))
        if (const int error = fault(location))
            return error;
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, location.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // A file system that cannot rename without replacing (network file systems) can still link:
    // a link never replaces either. The temporary name goes once the file has its own.
    if (::link(m_temporary.c_str(), location.c_str()) == 0) {
        ::unlink(m_temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
    // Neither (FAT and the like): the name is taken by an exclusive creation first, then the
    // file renamed over that empty one. A crash in between leaves an empty file, the price of
    // such a file system; nothing of anyone else's is ever replaced.
    const int placeholder = ::open(location.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return errno;
    struct stat made {};
    const bool known = ::fstat(placeholder, &made) == 0;
    ::close(placeholder);
    if (::rename(m_temporary.c_str(), location.c_str()) == 0)
        return 0;
    const int error = errno;
    struct stat now {};
    if (known && ::lstat(location.c_str(), &now) == 0 && now.st_ino == made.st_ino && now.st_dev == made.st_dev
        && now.st_size == 0)
        ::unlink(location.c_str());
    return error;
}

ReplacingFileWriter::Claim ReplacingFileWriter::claim(const std::filesystem::path& location)
{
    if (m_temporary.empty() || !flush()) {
        discard();
        return Claim::Failed;
    }
    const int error = placeWithoutReplacing(location);
    if (error == EEXIST)
        return Claim::Taken;
    if (error != 0) {
        if (m_errorNumber == 0)
            m_errorNumber = error;
        discard();
        return Claim::Failed;
    }
    m_target = location;
    m_temporary.clear();
    close();
    return Claim::Claimed;
}

void ReplacingFileWriter::discard()
{
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    close();
}

void ReplacingFileWriter::removeAbandonedTemporaries(const std::filesystem::path& folder)
{
    std::unique_lock cleaning(creationMutex());
    const pid_t self = ::getpid();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            return;
        const auto& path = entries->path();
        const pid_t owner = ownerOfTemporary(path.filename().native());
        if (owner <= 0 || (owner != self && !processIsGone(owner)))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Only a regular file that no one holds, still under that name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}
