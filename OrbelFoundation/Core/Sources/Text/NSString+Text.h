#pragma once

#include <string_view>

// True when the text has no characters ("isEmpty", the same name as the index sets' query).
inline bool isEmpty(std::string_view text)
{
    return text.empty();
}
