/*
 * Reads a whole file or compiled-in resource into memory, and writes bytes out by replacing the
 * target in one step. A read goes by the kind of URL: resources through Qt, files through a
 * descriptor that is opened, examined and then read. A write first finds the real target, then
 * fills a temporary file beside it, and only then puts that in place. Failures are reported as an
 * errno code with a text, and answered with none or false.
 */
#include "Platform/Foundation/NSData.h"

#include "Platform/Foundation/NSFileManager+Links.h"
#include "Platform/ImageIO/ReplacingFileWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* posixDomain = "NSPOSIXErrorDomain";

// The code comes in as an argument, so that failures without an errno of their own, such as a file
// over the limit, are reported the same way. A null `error` drops the details.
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
    // Resetting the field to -1 makes a second call, such as the destructor's after an explicit
    // one, do nothing and answer 0.
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The bytes of a resource compiled into the program.
std::optional<NSData> resourceContents(const std::string& path, std::size_t maximumLength, NSError* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, ENOENT, "Cannot open " + path);
        return std::nullopt;
    }
    // Checked before readAll, so that an oversized resource is refused without being loaded; one
    // of exactly maximumLength bytes passes.
    if (std::uint64_t(file.size()) > maximumLength) {
        setError(error, EFBIG, "Cannot read " + path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, EIO, "Cannot read " + path);
        return std::nullopt;
    }
    return NSData(bytes.begin(), bytes.end());
}

} // namespace

std::optional<NSData> NSDataWithContentsOfURL(const NSURL& url, NSError* error, std::size_t maximumLength)
{
    if (!url.isFileURL()) {
        if (const std::string path = url.resourcePath(); !path.empty())
            return resourceContents(path, maximumLength, error);
        setError(error, EINVAL, "Not a file location: " + url.absoluteString());
        return std::nullopt;
    }
    // The path's bytes go to the system as they are: a name need not be UTF-8. Opening does not
    // wait for a writer, so that a FIFO is refused rather than read forever.
    const std::string& path = url.path();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        setError(error, errno, "Cannot open " + path);
        return std::nullopt;
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so that the checks below hold for the file
    // that is read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &status) != 0) {
        setError(error, errno, "Cannot read " + path);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        setError(error, S_ISDIR(status.st_mode) ? EISDIR : EINVAL, "Not a regular file: " + path);
        return std::nullopt;
    }
    if (std::uint64_t(status.st_size) > maximumLength) {
        setError(error, EFBIG, "Cannot read " + path);
        return std::nullopt;
    }
    // The reported size is only a first guess; the loop reads until the end of the file, and the
    // buffer is cut to what arrived.
    NSData data(static_cast<std::size_t>(status.st_size));
    std::size_t length = 0;
    for (;;) {
        // One byte more than the limit tells a file that grew past it while being read.
        if (length == data.size())
            data.resize(std::min<std::size_t>(std::max<std::size_t>(data.size() * 2, 4096), maximumLength + 1));
        // With room left in the buffer, 0 bytes can only mean the end. A 10-byte file fills its 10
        // bytes, has the buffer grown to 4096, reads 0 and is cut back to 10. With a limit of 100
        // the buffer stops at 101, and a 101st byte gives EFBIG.
        const ssize_t n = ::read(fd.get(), data.data() + length, data.size() - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, errno, "Cannot read " + path);
            return std::nullopt;
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
        if (length > maximumLength) {
            setError(error, EFBIG, "Cannot read " + path);
            return std::nullopt;
        }
    }
    data.resize(length);
    return data;
}

bool NSDataWriteToURLAtomically(const NSData& data, const NSURL& url, NSError* error)
{
    if (!url.isFileURL()) {
        setError(error, EINVAL, "Not a file location: " + url.absoluteString());
        return false;
    }
    // Resolved before the writer is created, so that the temporary file lies beside the real file
    // and the rename replaces that file, not the link.
    const auto target = fileBehindSymbolicLinks(url.path());
    if (!target) {
        setError(error, ELOOP, "Cannot follow the links of " + url.path());
        return false;
    }
    int code = 0;
    const auto writer = ReplacingFileWriter::create(*target, &code);
    if (!writer) {
        setError(error, code, "Cannot create a temporary file beside " + target->string());
        return false;
    }
    // The file keeps the permissions it had: settings the user made private stay private.
    if (struct stat existing{};
        ::stat(target->c_str(), &existing) == 0 && ::fchmod(writer->descriptor(), existing.st_mode & 07777) != 0) {
        setError(error, errno, "Cannot set the permissions of a temporary file beside " + target->string());
        return false;
    }
    // The writer's own error number is preferred; EIO stands in when it has none, so that a
    // failure never carries code 0.
    const auto failure = [&](const std::string& what) {
        setError(error, writer->errorNumber() != 0 ? writer->errorNumber() : EIO, what);
        return false;
    };
    if (!writer->write(data))
        return failure("Cannot write beside " + target->string());
    if (!writer->commit())
        return failure("Cannot replace " + target->string());

    // Make the rename itself durable; a failure here loses nothing that was there before.
    FileDescriptor folder(::open(target->parent_path().empty() ? "." : target->parent_path().c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}
