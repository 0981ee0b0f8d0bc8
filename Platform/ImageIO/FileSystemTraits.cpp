#include "Platform/ImageIO/FileSystemTraits.h"

#include "Platform/ImageIO/TemporaryName.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File-system types (statfs f_type), from the kernel's magic numbers.
constexpr long msdosMagic = 0x4d44; // msdos and vfat
constexpr long exfatMagic = 0x2011BAB0;
constexpr long fuseMagic = 0x65735546; // exfat-fuse, fusefat, ntfs-3g...
constexpr long cifsMagic = static_cast<long>(0xFF534D42);
constexpr long smb2Magic = static_cast<long>(0xFE534D42);
constexpr long smbMagic = 0x517B;
constexpr long ntfsMagic = 0x5346544e; // ntfs, ntfs3 ("NTFS")
constexpr long v9fsMagic = 0x01021997;

std::mutex& traitsMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}

std::function<std::optional<FileSystemTraits>(const std::filesystem::path&)>& traitsForTesting()
{
    static auto* const traits = new std::function<std::optional<FileSystemTraits>(const std::filesystem::path&)>;
    return *traits;
}

// What each device answered to the probe of its names: whether it refuses them.
std::map<dev_t, bool>& probedDevices()
{
    static auto* const devices = new std::map<dev_t, bool>;
    return *devices;
}

// Errors that say nothing about the name: the folder takes no new file at all.
bool saysNothingOfTheName(int error)
{
    switch (error) {
    case EACCES:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOENT:
    case ENOTDIR:
    case EINTR: return true;
    default: return false;
    }
}

// Makes and removes at once a hidden file of ours whose name holds every character Windows
// refuses (save "/" and the control characters, which a file system may take for another
// reason): none when the folder takes no file whatever its name.
std::optional<bool> probeRefusesWindowsCharacters(int folderDescriptor)
{
    const std::string name = TemporaryName::makeWithStem("\"*:<>?\\|", TemporaryName::fileSuffix);
    const int fd = ::openat(folderDescriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlinkat(folderDescriptor, name.c_str(), 0);
        return false;
    }
    if (errno == EEXIST || saysNothingOfTheName(errno))
        return std::nullopt;
    return true;
}

} // namespace

void FileSystemTraits::setForTesting(
    std::function<std::optional<FileSystemTraits>(const std::filesystem::path&)> traits)
{
    std::lock_guard lock(traitsMutex());
    traitsForTesting() = std::move(traits);
}

FileSystemTraits FileSystemTraits::ofFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const FileSystemTraits traits = ofFolder(fd, folder);
    if (fd >= 0)
        ::close(fd);
    return traits;
}

FileSystemTraits FileSystemTraits::ofFolder(int folderDescriptor, const std::filesystem::path& folder)
{
    {
        std::function<std::optional<FileSystemTraits>(const std::filesystem::path&)> forTesting;
        {
            std::lock_guard lock(traitsMutex());
            forTesting = traitsForTesting();
        }
        if (forTesting)
            if (const auto traits = forTesting(folder))
                return *traits;
    }
    FileSystemTraits traits;
    struct statfs system {};
    if (folderDescriptor < 0 || ::fstatfs(folderDescriptor, &system) != 0)
        return traits;
    switch (static_cast<long>(system.f_type)) {
    case msdosMagic:
    case exfatMagic:
        // The kernel's drivers leave RENAME_NOREPLACE to the common code, which honours it.
        traits.refusesWindowsCharacters = true;
        traits.hasHardLinks = false;
        return traits;
    case fuseMagic:
    case cifsMagic:
    case smb2Magic:
    case smbMagic:
    case ntfsMagic:
    case v9fsMagic: break;
    default: return traits;
    }
    struct stat identity {};
    if (::fstat(folderDescriptor, &identity) != 0)
        return traits;
    {
        std::lock_guard lock(traitsMutex());
        const auto known = probedDevices().find(identity.st_dev);
        if (known != probedDevices().end()) {
            traits.refusesWindowsCharacters = known->second;
            return traits;
        }
    }
    if (const auto refuses = probeRefusesWindowsCharacters(folderDescriptor)) {
        traits.refusesWindowsCharacters = *refuses;
        std::lock_guard lock(traitsMutex());
        probedDevices()[identity.st_dev] = *refuses;
    }
    return traits;
}

bool FileSystemTraits::isRefusedByWindows(char c)
{
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return static_cast<unsigned char>(c) < 0x20;
    }
}

bool FileSystemTraits::refuses(const std::string& name) const
{
    return acceptableName(name) != name;
}

std::string FileSystemTraits::acceptableCharacters(std::string text) const
{
    if (refusesWindowsCharacters)
        for (char& c : text)
            if (c != '/' && c != '\0' && isRefusedByWindows(c))
                c = '_';
    return text;
}

std::string FileSystemTraits::acceptableName(std::string name) const
{
    if (!refusesWindowsCharacters)
        return name;
    name = acceptableCharacters(std::move(name));
    for (auto c = name.rbegin(); c != name.rend() && (*c == '.' || *c == ' '); ++c)
        *c = '_';
    return name;
}
