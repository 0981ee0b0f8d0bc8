#pragma once

#include <string>
#include <vector>

// The file extensions the main bundle declares for its document types, in the order declared,
// duplicates kept; a type without a list of strings there adds nothing.
std::vector<std::string> supportedFileExtensions();
