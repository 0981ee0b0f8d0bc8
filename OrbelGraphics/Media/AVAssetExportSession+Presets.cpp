/*
 * Names and sorts export presets and maps export file types to extensions, using two constant
 * tables built on first use. The preset table does double duty: its text gives the displayed name,
 * and a row's position gives the rank that orderedPresetsForPresets sorts by.
 */
#include "OrbelGraphics/Media/AVAssetExportSession+Presets.h"

#include <map>
#include <utility>

namespace {

// The order of the rows is the sort order, so moving or inserting a row changes how presets are
// listed. A vector is used because a map would sort by key and lose that order.
const std::vector<std::pair<std::string, std::string>>& presetTable()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {AVAssetExportPresetPassthrough, "Passthrough"},
        {"AVAssetExportPresetLowQuality", "Low Quality"},
        {"AVAssetExportPresetMediumQuality", "Medium Quality"},
        {"AVAssetExportPresetHighestQuality", "Highest Quality"},
        {"AVAssetExportPresetLowQuality_16x9", "Low Quality 16x9"},
        {"AVAssetExportPresetMediumQuality_16x9", "Medium Quality 16x9"},
        {AVAssetExportPreset640x480, "640 x 480"},
        {AVAssetExportPreset960x540, "960 x 540"},
        {AVAssetExportPreset1280x720, "1280 x 720"},
        {AVAssetExportPreset1920x1080, "1920 x 1080"},
        {AVAssetExportPreset3840x2160, "3840 x 2160"},
        {AVAssetExportPresetAppleM4A, "M4A"},
        {AVAssetExportPresetAppleM4V480pSD, "M4V 480p SD"},
        {AVAssetExportPresetAppleM4V720pHD, "M4V 720p HD"},
        {AVAssetExportPresetAppleM4V1080pHD, "M4V 1080p HD"},
        {AVAssetExportPresetAppleM4VWiFi, "M4V WiFi"},
        {AVAssetExportPresetAppleM4ViPod, "M4V iPod"},
        {AVAssetExportPresetAppleM4VCellular, "M4V Cellular"},
        {AVAssetExportPresetAppleM4VAppleTV, "M4V AppleTV"},
        {AVAssetExportPresetAppleProRes422LPCM, "Pro Res422 LPCM"},
    };
    return table;
}

const std::map<std::string, std::string>& fileTypesExtensions()
{
    static const std::map<std::string, std::string> table = {
        {AVFileTypeAIFC, "aifc"},
        {AVFileTypeAIFF, "aif"},
        {AVFileTypeCoreAudioFormat, "caf"},
        {AVFileTypeAppleM4V, "m4v"},
        {AVFileTypeMPEG4, "mp4"},
        {AVFileTypeAppleM4A, "m4a"},
        {AVFileTypeQuickTimeMovie, "mov"},
        {AVFileTypeWAVE, "wav"},
        {AVFileTypeAMR, "amr"},
        {AVFileTypeAC3, "ac3"},
        {AVFileTypeMPEGLayer3, "mp3"},
        {AVFileTypeSunAU, "au"},
    };
    return table;
}

// Answers the row's index, 0 for Passthrough and 11 for M4A, or -1 for a preset outside the table.
// As -1 is below every index, unknown presets sort to the front.
int rankOf(const std::string& preset)
{
    const auto& table = presetTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].first == preset)
            return static_cast<int>(i);
    return -1;
}

} // namespace

std::optional<std::string> displayedNameForPreset(const std::string& preset)
{
    for (const auto& [name, displayed] : presetTable())
        if (name == preset)
            return displayed;
    return std::nullopt;
}

std::optional<std::string> extensionForFileType(const std::string& fileType)
{
    const auto& table = fileTypesExtensions();
    const auto found = table.find(fileType);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> orderedPresetsForPresets(const std::vector<std::string>& presets)
{
    // An insertion sort over pairs of preset and rank. Given M4A (11), an unknown X (-1) and
    // Passthrough (0), the list grows from M4A to X, M4A and then to X, Passthrough, M4A.
    std::vector<std::pair<std::string, int>> result;
    for (const std::string& preset : presets) {
        const int rank = rankOf(preset);
        auto it = result.begin();
        for (; it != result.end(); ++it) {
            if (it->second == -1)
                continue;
            // Stops at the first strictly greater rank. The strict comparison puts a preset after
            // those of equal rank, which keeps the given order for unknown presets and duplicates;
            // without a greater rank it goes to the end.
            if (it->second > rank)
                break;
        }
        result.insert(it, {preset, rank});
    }
    std::vector<std::string> ordered;
    ordered.reserve(result.size());
    // The strings are moved out of result, which is not read again; the presets passed in stay
    // untouched.
    for (auto& [preset, rank] : result)
        ordered.push_back(std::move(preset));
    return ordered;
}

// The answer arrives through the handler, not as a return value, so whatever the handler captures
// must still be alive when the session calls it.
void determineCompatibleFileTypes(AVAssetExportSession& session, std::function<void(std::vector<std::string>)> handler)
{
    session.determineCompatibleFileTypesWithCompletionHandler(std::move(handler));
}
