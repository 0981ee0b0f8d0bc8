#include "Platform/ImageIO/CGImageDestination.h"

#include "Platform/Foundation/UTType.h"
#include "Platform/ImageIO/JPEGImageCodec.h"
#include "Platform/ImageIO/PNGImageCodec.h"
#include "Platform/ImageIO/TIFFImageCodec.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns a file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }

    int get() const { return m_fd; }
    // Closes now; false when the close reported a write error.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool knownType(const std::string& type)
{
    return type == kUTTypePNG || type == kUTTypeJPEG || type == kUTTypeTIFF;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += std::size_t(n);
    }
    return true;
}

// A hidden, uniquely named file beside the target, created with the usual permissions
// (0666 less the umask) so that the renamed result looks like any new file.
FileDescriptor createTemporaryFile(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, "%08llx", static_cast<unsigned long long>(random() & 0xffffffffu));
        auto candidate = folder / ("." + target.filename().string() + "." + suffix + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary = std::move(candidate);
            return FileDescriptor(fd);
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

struct CGImageDestination::Private {
    std::string type;
    std::size_t count = 1;
    std::vector<std::pair<CGImageRef, CGImageDestinationProperties>> images;
    bool finalized = false;

    // A file destination.
    std::filesystem::path target;
    std::filesystem::path temporary;
    FileDescriptor file;

    // A data destination.
    std::shared_ptr<std::vector<std::uint8_t>> data;

    ~Private() { discardTemporary(); }

    void discardTemporary()
    {
        if (!temporary.empty()) {
            file.reset();
            ::unlink(temporary.c_str());
            temporary.clear();
        }
    }

    bool encode(std::vector<std::uint8_t>& out) const
    {
        if (images.empty() || !images.front().first)
            return false;
        const auto& [image, properties] = images.front();
        if (type == kUTTypePNG)
            return PNGImageCodec::encode(*image, out);
        if (type == kUTTypeJPEG)
            return JPEGImageCodec::encode(*image, properties.lossyCompressionQuality.value_or(1.0), out);
        if (type == kUTTypeTIFF) {
            const std::uint32_t compression = properties.tiffCompression.value_or(1);
            return compression <= 0xffff && TIFFImageCodec::encode(*image, std::uint16_t(compression), out);
        }
        return false;
    }

    bool finalizeFile(const std::vector<std::uint8_t>& bytes)
    {
        if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close())
            return false;
        // rename() replaces a file but never a folder; a folder that appeared at the location
        // since the destination was made makes the write fail.
        std::error_code error;
        if (std::filesystem::is_directory(target, error))
            return false;
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return false;
        temporary.clear();
        return true;
    }
};

CGImageDestination::CGImageDestination(std::unique_ptr<Private> d) : d(std::move(d)) {}

CGImageDestination::~CGImageDestination() = default;

CGImageDestinationRef CGImageDestinationCreateWithURL(const NSURL& url, const std::string& type, std::size_t count,
                                                      const CGImageDestinationOptions*)
{
    if (!knownType(type) || count != 1 || !url.isFileURL() || url.path().empty())
        return nullptr;
    try {
        auto d = std::make_unique<CGImageDestination::Private>();
        d->type = type;
        d->count = count;
        d->target = url.path();
        std::error_code error;
        if (std::filesystem::is_directory(d->target, error) || d->target.filename().empty())
            return nullptr;
        d->file = createTemporaryFile(d->target, d->temporary);
        if (d->file.get() < 0)
            return nullptr;
        return CGImageDestinationRef(new CGImageDestination(std::move(d)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

CGImageDestinationRef CGImageDestinationCreateWithData(std::shared_ptr<std::vector<std::uint8_t>> data,
                                                       const std::string& type, std::size_t count,
                                                       const CGImageDestinationOptions*)
{
    if (!data || !knownType(type) || count != 1)
        return nullptr;
    try {
        auto d = std::make_unique<CGImageDestination::Private>();
        d->type = type;
        d->count = count;
        d->data = std::move(data);
        return CGImageDestinationRef(new CGImageDestination(std::move(d)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CGImageDestinationAddImage(const CGImageDestinationRef& destination, const CGImageRef& image,
                                const CGImageDestinationProperties* properties)
{
    if (!destination || !image)
        return;
    auto& d = *destination->d;
    if (d.finalized || d.images.size() >= d.count)
        return;
    try {
        d.images.emplace_back(image, properties ? *properties : CGImageDestinationProperties{});
    } catch (const std::bad_alloc&) {
    }
}

bool CGImageDestinationFinalize(const CGImageDestinationRef& destination)
{
    if (!destination)
        return false;
    auto& d = *destination->d;
    if (d.finalized)
        return false;
    d.finalized = true;
    bool written = false;
    try {
        std::vector<std::uint8_t> bytes;
        if (d.encode(bytes)) {
            if (d.data) {
                *d.data = std::move(bytes);
                written = true;
            } else {
                written = d.finalizeFile(bytes);
            }
        }
    } catch (const std::exception&) {
        written = false;
    }
    d.discardTemporary();
    return written;
}
