#include "Platform/Foundation/NSFileManager+Links.h"

namespace {
// As many links in a row as the kernel follows before it answers ELOOP.
constexpr int maximumLinksFollowed = 40;
} // namespace

std::optional<std::filesystem::path> fileBehindSymbolicLinks(const std::filesystem::path& file)
{
    std::filesystem::path current = file;
    for (int followed = 0; followed <= maximumLinksFollowed; ++followed) {
        std::error_code error;
        // Anything that cannot be looked at is taken as it is: reading or writing it then fails
        // with the system's own reason.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
            return current;
        const std::filesystem::path destination = std::filesystem::read_symlink(current, error);
        if (error)
            return std::nullopt;
        current = destination.is_absolute() ? destination : current.parent_path() / destination;
    }
    return std::nullopt;
}
