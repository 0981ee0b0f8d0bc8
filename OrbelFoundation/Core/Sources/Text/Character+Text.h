#pragma once

#include <optional>
#include <string>

// One user-perceived character (an extended grapheme cluster: a letter with its combining marks,
// a flag, an emoji sequence), as its UTF-8 text.
using Character = std::string;

// 0 to 9 for the ASCII digits "0" to "9"; none for anything else (signs, letters, the digits of
// other scripts, a digit carrying a combining mark).
std::optional<int> toInt(const Character& character);
