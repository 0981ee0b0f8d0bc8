#pragma once

#include "Platform/Foundation/NSBundle.h"

#include <memory>

// The interface library's own bundle (":/OrbelAppKit"), never the application's: every text
// the library shows is a localized string of its default table.
struct OAKit {
    static std::shared_ptr<NSBundle> bundle();
};
