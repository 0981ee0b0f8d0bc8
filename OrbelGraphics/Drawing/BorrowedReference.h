#pragma once

#include <memory>

// A shared reference to a value the caller holds, for platform calls that take shared
// references but keep none beyond the call: it owns nothing, so the value must outlive every use.
template <class T>
std::shared_ptr<const T> borrowed(const T& value)
{
    return std::shared_ptr<const T>(std::shared_ptr<const T>(), &value);
}
