#include "Platform/ImageIO/ReplacingFileWriter.h"

#include "Platform/ImageIO/FileSystemTraits.h"
#include "Platform/ImageIO/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

std::function<void(const std::filesystem::path&)>& placingHook()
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

// The rename that must not replace, where the file system has none: look-ups and renames of
// the writers of this process take turns here, those of other processes through the folder's
// flock().
std::mutex& lookUpAndRenameMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

bool placementUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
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

void ReplacingFileWriter::setPlacingHookForTesting(std::function<void(const std::filesystem::path&)> hook)
{
    std::lock_guard lock(hookMutex());
    placingHook() = std::move(hook);
}

std::unique_ptr<ReplacingFileWriter> ReplacingFileWriter::create(const std::filesystem::path& target, int* errorNumber)
{
    return create(target, Options{}, errorNumber);
}

std::unique_ptr<ReplacingFileWriter> ReplacingFileWriter::create(const std::filesystem::path& target,
                                                                 const Options& options, int* errorNumber)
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
        if (!options.claimsItsName && std::filesystem::is_directory(target, error))
            return fail(EISDIR);
        const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return fail(errno);
        const auto closeFolder = [folderFd](int code) {
            ::close(folderFd);
            return code;
        };
        // The name is refused as the file system would refuse it, before anything is made.
        const FileSystemTraits traits = FileSystemTraits::ofFolder(folderFd, folder);
        if (!options.claimsItsName && traits.refuses(target.filename().string()))
            return fail(closeFolder(EINVAL));
        if (options.cleansFolder)
            removeAbandonedTemporaries(folder);
        const std::size_t limit = TemporaryName::nameLimit(folderFd);
        std::shared_lock creating(TemporaryName::creationMutex());
        bool keepName = true;
        for (int attempt = 0; attempt < 64; ++attempt) {
            std::string temporary =
                TemporaryName::make(target.filename().string(), limit, TemporaryName::fileSuffix, keepName);
            // The usual permissions of a new file (0666 less the umask), so that the placed
            // result looks like any other file the user writes.
            const int fd = ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                // Held until the file is in place or removed; released by the system when the
                // process dies, which is how a later clean-up knows the file is abandoned. A file
                // system without locks still writes: the process's own name guards the file.
                ::flock(fd, LOCK_EX | LOCK_NB);
                return std::unique_ptr<ReplacingFileWriter>(
                    new ReplacingFileWriter(target, folder, folderFd, std::move(temporary), fd));
            }
            if (errno == EEXIST)
                continue;
            // A name the file system takes in no form (a character set without the target's
            // letters): the temporary file does without it.
            if (keepName && (errno == EINVAL || errno == EILSEQ)) {
                keepName = false;
                continue;
            }
            return fail(closeFolder(errno));
        }
        return fail(closeFolder(EEXIST));
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM);
    } catch (const std::exception&) {
        return fail(EINVAL);
    }
}

ReplacingFileWriter::ReplacingFileWriter(std::filesystem::path target, std::filesystem::path folder, int folderFd,
                                         std::string temporary, int fd)
    : m_target(std::move(target)), m_folder(std::move(folder)), m_folderFd(folderFd), m_temporary(std::move(temporary)),
      m_fd(fd)
{
}

ReplacingFileWriter::~ReplacingFileWriter()
{
    discard();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool ReplacingFileWriter::write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0 || m_failed || m_flushed)
        return false;
    if (const auto hook = copied(writeHook()))
        hook(m_folder / m_temporary);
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

int ReplacingFileWriter::folderIsInPlace() const
{
    struct stat held {};
    struct stat named {};
    if (::fstat(m_folderFd, &held) != 0)
        return errno;
    if (::stat(m_folder.c_str(), &named) != 0)
        return errno == ENOTDIR ? ENOENT : errno;
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? 0 : ENOENT;
}

bool ReplacingFileWriter::commit()
{
    if (!flush()) {
        discard();
        return false;
    }
    // rename() replaces a file but never a folder; a folder that appeared at the target since
    // the writer was made makes the write fail.
    const std::string name = m_target.filename().string();
    struct stat standing {};
    int error = folderIsInPlace();
    if (error == 0 && FileSystemTraits::ofFolder(m_folderFd, m_folder).refuses(name))
        error = EINVAL;
    if (error == 0 && ::fstatat(m_folderFd, name.c_str(), &standing, 0) == 0 && S_ISDIR(standing.st_mode))
        error = EISDIR;
    if (error == 0) {
        if (const auto hook = copied(placingHook()))
            hook(m_target);
        if (::renameat(m_folderFd, m_temporary.c_str(), m_folderFd, name.c_str()) != 0)
            error = errno;
    }
    if (error != 0) {
        m_errorNumber = error;
        discard();
        return false;
    }
    m_temporary.clear();
    discard();
    return true;
}

int ReplacingFileWriter::placeWithoutReplacing(const std::string& name, const std::filesystem::path& location) const
{
    if (const auto fault = copied(claimFault()))
        if (const int error = fault(location))
            return error;
    if (const int error = folderIsInPlace())
        return error;
    const FileSystemTraits traits = FileSystemTraits::ofFolder(m_folderFd, m_folder);
    if (traits.refuses(name))
        return EINVAL;
    const auto hook = copied(placingHook());
    if (traits.renamesWithoutReplacing) {
        if (hook)
            hook(location);
        if (::renameat2(m_folderFd, m_temporary.c_str(), m_folderFd, name.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (!placementUnsupported(errno) || errno == EPERM)
            return errno;
    }
    // A file system that cannot rename without replacing (network file systems) can still link:
    // a link never replaces either. The temporary name goes once the file has its own.
    if (traits.hasHardLinks) {
        if (hook)
            hook(location);
        if (::linkat(m_folderFd, m_temporary.c_str(), m_folderFd, name.c_str(), 0) == 0) {
            ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
            return 0;
        }
        if (!placementUnsupported(errno))
            return errno;
    }
    // Neither (FAT through a user-space file system): a look-up, then the rename, with no writer
    // of ours between them (see claim()).
    std::lock_guard inProcess(lookUpAndRenameMutex());
    const int lockFd = ::openat(m_folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd >= 0)
        ::flock(lockFd, LOCK_EX);
    struct stat standing {};
    int error = 0;
    if (::fstatat(m_folderFd, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
        error = EEXIST;
    else if (errno != ENOENT)
        error = errno;
    if (error == 0) {
        if (hook)
            hook(location);
        if (::renameat(m_folderFd, m_temporary.c_str(), m_folderFd, name.c_str()) != 0)
            error = errno;
    }
    if (lockFd >= 0)
        ::close(lockFd);
    return error;
}

ReplacingFileWriter::Claim ReplacingFileWriter::claim(const std::filesystem::path& location)
{
    if (m_temporary.empty() || !flush()) {
        discard();
        return Claim::Failed;
    }
    // Names in the writer's own folder only: another folder is no place of this writer.
    const bool inFolder = location.parent_path() == m_target.parent_path() && !location.filename().empty();
    const int error = inFolder ? placeWithoutReplacing(location.filename().string(), location) : EXDEV;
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
    // Through the folder held open: wherever the folder went, the temporary file goes.
    if (!m_temporary.empty()) {
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
        m_temporary.clear();
    }
    close();
}

void ReplacingFileWriter::removeAbandonedTemporaries(const std::filesystem::path& folder)
{
    TemporaryName::removeAbandoned(folder);
}
