#include "Platform/Foundation/NSFileManager+Damaged.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>

std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file)
{
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        // Claimed and moved in one step, so that an earlier damaged file is never replaced.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL) {
            // A file system without that flag: look first, then move.
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::symlink_status(aside, error)))
                continue;
            std::filesystem::rename(file, aside, error);
            return error ? std::nullopt : std::optional(aside);
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}
