#include "Platform/Foundation/NSData.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* posixDomain = "NSPOSIXErrorDomain";

void setError(NSError* error, int code, const std::string& what)
{
    if (error)
        *error = NSError(posixDomain, code, what + ": " + std::strerror(code));
}

// Closes the descriptor it owns.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return m_fd; }
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The Qt file name of a URL: the path of a file URL, ":/..." for a resource URL.
std::optional<QString> qtFileName(const NSURL& url)
{
    if (url.isFileURL())
        return QString::fromStdString(url.path());
    if (const std::string path = url.resourcePath(); !path.empty())
        return QString::fromStdString(path);
    return std::nullopt;
}

} // namespace

std::optional<NSData> NSDataWithContentsOfURL(const NSURL& url, NSError* error)
{
    const auto name = qtFileName(url);
    if (!name) {
        setError(error, EINVAL, "Not a file location: " + url.absoluteString());
        return std::nullopt;
    }
    QFile file(*name);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, ENOENT, "Cannot open " + name->toStdString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, EIO, "Cannot read " + name->toStdString());
        return std::nullopt;
    }
    return NSData(bytes.begin(), bytes.end());
}

bool NSDataWriteToURLAtomically(const NSData& data, const NSURL& url, NSError* error)
{
    if (!url.isFileURL()) {
        setError(error, EINVAL, "Not a file location: " + url.absoluteString());
        return false;
    }
    const std::filesystem::path target = url.path();
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        setError(error, errno, "Cannot create a temporary file beside " + target.string());
        return false;
    }
    const std::string temporary = pattern;
    const auto fail = [&](int code, const std::string& what) {
        setError(error, code, what);
        fd.close();
        ::unlink(temporary.c_str());
        return false;
    };

    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd.get(), mode) != 0)
        return fail(errno, "Cannot set the permissions of " + temporary);

    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, "Cannot write " + temporary);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno, "Cannot flush " + temporary);
    if (fd.close() != 0)
        return fail(errno, "Cannot close " + temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno, "Cannot replace " + target.string());

    // Make the rename itself durable; a failure here loses nothing that was there before.
    FileDescriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}
