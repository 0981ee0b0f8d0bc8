/*
 * Makes a private folder beside a target, keeps it open and locked while in use, and empties and
 * removes it when the object goes. create() draws random names until mkdirat() accepts one, then
 * hands the parent's and the folder's descriptors to the object. It holds the creation mutex
 * shared from before the folder exists until it is locked, and the clean-up takes that mutex
 * exclusively, so no clean-up in this process meets a folder made but not yet locked.
 */
#include "Platform/ImageIO/StagingFolder.h"

#include "Platform/ImageIO/TemporaryName.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<StagingFolder> StagingFolder::create(const std::filesystem::path& target, int* errorNumber)
{
    const auto fail = [errorNumber](int code) -> std::unique_ptr<StagingFolder> {
        if (errorNumber)
            *errorNumber = code;
        return nullptr;
    };
    try {
        if (target.filename().empty())
            return fail(EINVAL);
        // A bare name such as "a.tif" has an empty parent path, which open() would refuse.
        const auto parent = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        const int parentFd = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parentFd < 0)
            return fail(errno);
        // Has to run before the shared lock below: it takes the same mutex exclusively, and this
        // thread would wait for itself.
        TemporaryName::removeAbandoned(parent);
        const std::size_t limit = TemporaryName::nameLimit(parentFd);
        std::shared_lock creating(TemporaryName::creationMutex());
        bool keepName = true;
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::string name =
                TemporaryName::make(target.filename().string(), limit, TemporaryName::folderSuffix, keepName);
            if (::mkdirat(parentFd, name.c_str(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                // The file system refuses the characters of the name, so the next attempts leave
                // the target's name out. A second refusal is reported, since keepName is false by
                // then.
                if (keepName && (errno == EINVAL || errno == EILSEQ)) {
                    keepName = false;
                    continue;
                }
                // Saved first, because close() may change errno.
                const int error = errno;
                ::close(parentFd);
                return fail(error);
            }
            const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                const int error = errno;
                ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
                ::close(parentFd);
                return fail(error);
            }
            // Held as long as the folder is in use; a later clean-up finds it unlocked once the
            // process is gone.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return std::unique_ptr<StagingFolder>(new StagingFolder(parent / name, parentFd, fd));
        }
        ::close(parentFd);
        return fail(EEXIST);
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM);
    } catch (const std::exception&) {
        return fail(EINVAL);
    }
}

StagingFolder::StagingFolder(std::filesystem::path path, int parentFd, int fd)
    : m_path(std::move(path)), m_parentFd(parentFd), m_fd(fd)
{
}

StagingFolder::~StagingFolder()
{
    // Through the folders held open: wherever they went, the staging folder goes. A writer
    // makes plain files only.
    const int listed = ::dup(m_fd);
    // fdopendir() takes over the duplicate and closedir() closes it, so m_fd stays open for the
    // unlinkat() calls.
    if (DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* entry = ::readdir(entries))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                ::unlinkat(m_fd, entry->d_name, 0);
        ::closedir(entries);
    } else if (listed >= 0) {
        ::close(listed);
    }
    ::unlinkat(m_parentFd, m_path.filename().c_str(), AT_REMOVEDIR);
    ::close(m_fd);
    ::close(m_parentFd);
}
