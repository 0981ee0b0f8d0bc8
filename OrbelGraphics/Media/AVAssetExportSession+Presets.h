#pragma once

#include "Platform/AVFoundation/AVAssetExportSession.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Export presets in a fixed order with displayed names, and export file types with their
// extensions.

// "Passthrough", "M4A"...; nothing for a preset outside the table.
std::optional<std::string> displayedNameForPreset(const std::string& preset);
// "mov", "aif"... (no dot); nothing for a file type outside the table.
std::optional<std::string> extensionForFileType(const std::string& fileType);
// The presets in rank order: those outside the table first, in the order given; equal ranks
// keep their order.
std::vector<std::string> orderedPresetsForPresets(const std::vector<std::string>& presets);
// The file types the session can write, handed to the handler on the session's thread.
void determineCompatibleFileTypes(AVAssetExportSession& session, std::function<void(std::vector<std::string>)> handler);
