#pragma once

// NSArray is a plain value: see NSObjectValue.h.
#include "Platform/Foundation/NSObjectValue.h"
