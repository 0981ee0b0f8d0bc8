#pragma once

#include <filesystem>
#include <optional>

// A file the program keeps for itself (settings, the windows of the last run) that it cannot
// use is never written over: the user may still recover something from it. It is moved aside
// within its folder as "<name>.damaged", or "<name>.damaged-2", "-3"... when earlier ones are
// there (never replacing one). Answers where it went; none when it could not be moved (the
// caller must then leave the file alone).
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file);
