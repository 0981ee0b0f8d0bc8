#pragma once

#include <filesystem>
#include <optional>

// The file that a path names once the symbolic links of its last component are followed (a link
// to a link too, each relative to its own folder). A file the program keeps for itself is
// written and set aside there, so that a link the user made (settings kept in a dotfiles
// repository) stays a link and its destination gets the new contents. The path itself when it
// is no link; the last link's destination when nothing stands there yet (a dangling link); none
// for a loop, a chain longer than the system follows, or a link that cannot be read.
std::optional<std::filesystem::path> fileBehindSymbolicLinks(const std::filesystem::path& file);
