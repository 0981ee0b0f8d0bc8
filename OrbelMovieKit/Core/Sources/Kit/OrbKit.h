#pragma once

#include "Platform/Foundation/NSBundle.h"

// The movie library's own bundle: its localized texts (task states, task names) come from here,
// whatever the application's bundle holds.
class OrbKit {
public:
    static const NSBundle& bundle();
};
