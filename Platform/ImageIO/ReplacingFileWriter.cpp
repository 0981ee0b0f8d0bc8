#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <climits>
#include <random>
#include <unistd.h>

namespace {

// The temporary file carries the target's name so that a user who sees it knows what it is, but
// a name already near the file system's limit must still leave room for the dot and the suffix:
// the name is cut, never in the middle of a UTF-8 character.
std::string temporaryStem(const std::string& name, const std::filesystem::path& folder)
{
    constexpr std::size_t added = 1 + 1 + 8 + 4; // "." name "." suffix ".tmp"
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

} // namespace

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
        const std::string stem = temporaryStem(target.filename().string(), folder);
        for (int attempt = 0; attempt < 64; ++attempt) {
            char suffix[20];
            std::snprintf(suffix, sizeof suffix, "%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
            auto candidate = folder / ("." + stem + "." + suffix + ".tmp");
            // The usual permissions of a new file (0666 less the umask), so that the renamed
            // result looks like any other file the user writes.
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                return std::unique_ptr<ReplacingFileWriter>(new ReplacingFileWriter(target, std::move(candidate), fd));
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
    if (m_fd < 0 || m_failed)
        return false;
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

bool ReplacingFileWriter::commit()
{
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    // A full disk may only show at the flush or the close (delayed allocation, network file
    // systems): their errors count as the write's.
    const auto step = [this](bool succeeded) {
        if (!succeeded && m_errorNumber == 0)
            m_errorNumber = errno;
        return succeeded;
    };
    bool done = step(::fsync(m_fd) == 0);
    done = step(::close(m_fd) == 0) && done;
    m_fd = -1;
    // rename() replaces a file but never a folder; a folder that appeared at the target since
    // the writer was made makes the write fail.
    std::error_code error;
    if (done && std::filesystem::is_directory(m_target, error)) {
        m_errorNumber = EISDIR;
        done = false;
    }
    done = done && step(::rename(m_temporary.c_str(), m_target.c_str()) == 0);
    if (done)
        m_temporary.clear();
    discard();
    return done;
}

void ReplacingFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}
