#pragma once

#include "Platform/Foundation/NSDirectoryEnumerator.h"

// No option: every item, hidden ones and package contents included, at every depth.
inline constexpr NSDirectoryEnumerationOptions SkipsNone = NSDirectoryEnumerationOptions(0);
// Package contents and hidden items left out; subfolders are still walked (6, not 7).
inline constexpr NSDirectoryEnumerationOptions SkipsAll =
    NSDirectoryEnumerationSkipsPackageDescendants | NSDirectoryEnumerationSkipsHiddenFiles;
