/*
 * Finds and prepares private folders in which files can be handed to other programs. sharesFolder
 * works out the path from the environment, and makeFolderForSharing builds it from the outside in,
 * checking the application's folder before the one inside it. It then clears out old share folders
 * and makes a fresh one with a unique name. Nothing is kept between calls: the state is on the
 * disk.
 */
#include "Platform/AppKit/NSSharingService.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto sharesKeptFor = std::chrono::hours(1);
constexpr const char* shareFolderPrefix = "share-";

// An unset, empty or relative value gives an empty string, so the caller moves on to its next
// choice.
std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

void setError(NSError* error, int code, const std::string& description)
{
    if (error)
        *error = NSError("NSPOSIXErrorDomain", code, description + ".");
}

// Makes the folder (readable by the user alone) unless it exists, then checks that it is a
// folder of this user and not a link, and takes every right of the group and others away.
bool makePrivateFolder(const std::string& path, NSError* error)
{
    // EEXIST is no failure yet: a folder from an earlier run, a plain file or a link all report
    // it, and the checks below tell them apart.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        // Saved at once, because building the message makes calls that may change errno.
        const int code = errno;
        setError(error, code, "The folder " + path + " cannot be made: " + std::strerror(code));
        return false;
    }
    // Opened without following a link: what is checked and changed is the folder itself.
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const int code = errno;
        setError(error, code,
                 code == ELOOP || code == ENOTDIR ? path + " is not a folder"
                                                  : "The folder " + path + " cannot be opened: " + std::strerror(code));
        return false;
    }
    struct stat status {};
    bool usable = ::fstat(folder, &status) == 0;
    if (usable && status.st_uid != ::geteuid()) {
        setError(error, EPERM, "The folder " + path + " belongs to another user");
        usable = false;
    }
    // Mode 0755 has 055 left under the mask and is set to 0700; a folder already at 0700 is not
    // touched.
    if (usable && (status.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0) {
        const int code = errno;
        setError(error, code, "The folder " + path + " cannot be made private: " + std::strerror(code));
        usable = false;
    }
    ::close(folder);
    return usable;
}

} // namespace

std::string NSSharingService::sharesFolder()
{
    std::string base = absoluteVariable("XDG_RUNTIME_DIR");
    if (base.empty())
        base = absoluteVariable("XDG_CACHE_HOME");
    if (base.empty()) {
        const std::string home = absoluteVariable("HOME");
        if (home.empty())
            return {};
        base = home + "/.cache";
    }
    const QString application =
        QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Kadrix") : QCoreApplication::applicationName();
    // With XDG_RUNTIME_DIR at /run/user/1000 and an application named Viewer this gives
    // /run/user/1000/Viewer/Shared.
    return base + "/" + QFile::encodeName(application).toStdString() + "/Shared";
}

std::optional<std::string> NSSharingService::makeFolderForSharing(NSError* error)
{
    const std::string shares = sharesFolder();
    if (shares.empty()) {
        setError(error, ENOENT,
                 "No folder of the user's is known (XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME are unset)");
        return std::nullopt;
    }
    const std::string application = std::filesystem::path(shares).parent_path().string();
    // The runtime or cache folder itself is the desktop's; what we make in it must be ours.
    std::error_code ignored;
    // makePrivateFolder makes one level only, so the levels above must exist first. A failure here
    // shows up, with its reason, in the next step.
    std::filesystem::create_directories(std::filesystem::path(application).parent_path(), ignored);
    // The outer folder comes first, and its failure keeps the inner one from being attempted.
    if (!makePrivateFolder(application, error) || !makePrivateFolder(shares, error))
        return std::nullopt;
    removeOldFolders(shares, shareFolderPrefix, sharesKeptFor);
    std::string pattern = shares + "/" + shareFolderPrefix + "XXXXXX";
    // mkdtemp replaces the six X characters in place and makes the folder with mode 0700, so
    // pattern then holds the finished path.
    if (!::mkdtemp(pattern.data())) {
        const int code = errno;
        setError(error, code, "No folder can be made in " + shares + ": " + std::strerror(code));
        return std::nullopt;
    }
    return pattern;
}

void NSSharingService::removeOldFolders(const std::string& parent, const std::string& prefix, std::chrono::seconds age)
{
    const auto oldest = std::filesystem::file_time_type::clock::now() - age;
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error)
        return;
    for (const auto& entry : entries) {
        // Looks at the entry itself and not at what a link points to, so a link to a folder does
        // not count as a folder and is skipped.
        const auto status = entry.symlink_status(error);
        if (error || !std::filesystem::is_directory(status) || !entry.path().filename().string().starts_with(prefix))
            continue;
        // A folder's time moves when entries are added to or removed from it, not when a file
        // inside is rewritten.
        const auto time = entry.last_write_time(error);
        if (!error && time < oldest)
            std::filesystem::remove_all(entry.path(), error);
    }
}
