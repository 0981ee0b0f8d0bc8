/*
 * Creates a uniquely named file beside the target, then renames it into place on commit. A
 * non-empty m_path means the file is still owned here, so the destructor deletes it. commit needs
 * a successful create before it.
 */
#include "Platform/AVFoundation/Engine/TemporaryFile.h"

#include "Platform/AVFoundation/AVError.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace MediaEngine {

TemporaryFile::~TemporaryFile()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
}

bool TemporaryFile::create(const std::filesystem::path& target, NSError* error)
{
    m_target = target;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error)
            *error = AVErrorMake(AVErrorExportFailed, "No file can be written in \"" + folder.string() + "\".");
        return false;
    }
    ::fchmod(fd, 0644);
    ::close(fd);
    m_path = name.data();
    return true;
}

bool TemporaryFile::commit(NSError* error)
{
    std::error_code ec;
    std::filesystem::rename(m_path, m_target, ec);
    if (ec) {
        if (error)
            *error = AVErrorMake(AVErrorExportFailed,
                                 "The file cannot be moved to \"" + m_target.string() + "\": " + ec.message() + ".");
        return false;
    }
    // Gives up ownership; after a failed rename the path stays set for the destructor to remove.
    m_path.clear();
    return true;
}

} // namespace MediaEngine
