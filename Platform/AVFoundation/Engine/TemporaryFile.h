#pragma once

// Private to the media engine: a hidden file beside a target, renamed over it when complete
// and removed otherwise, so that a failed write never destroys what stood at the target.

#include "Platform/Foundation/NSError.h"

#include <filesystem>
#include <string>

namespace MediaEngine {

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes ".<name>.XXXXXX" in the target's folder (readable by all, as a plain new file).
    bool create(const std::filesystem::path& target, NSError* error);
    const std::string& path() const { return m_path; }
    // Renames the file over the target.
    bool commit(NSError* error);

private:
    std::filesystem::path m_target;
    std::string m_path;
};

} // namespace MediaEngine
