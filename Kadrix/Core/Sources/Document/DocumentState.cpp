/*
 * Converts document states to and from text through one table, so the two directions stay in step;
 * the same text also builds the key of the localized name.
 */
#include "Kadrix/Core/Sources/Document/DocumentState.h"

#include "OrbelFoundation/Core/Sources/Application/NSBundle+Information.h"
#include "OrbelFoundation/Core/Sources/Application/Shortcuts.h"

#include <array>
#include <utility>

namespace {

// The size is fixed at 5: a new state needs a row here and a larger size, or rawValue returns
// empty text for it.
constexpr std::array<std::pair<DocumentState, const char*>, 5> names = {{
    {DocumentState::Grabbing, "Grabbing"},
    {DocumentState::Selecting, "Selecting"},
    {DocumentState::Exporting, "Exporting"},
    {DocumentState::Restoring, "Restoring"},
    {DocumentState::Generating, "Generating"},
}};

} // namespace

std::string rawValue(DocumentState state)
{
    for (const auto& [value, name] : names)
        if (value == state)
            return name;
    return {};
}

// Matching is case-sensitive, so "grabbing" yields nothing.
std::optional<DocumentState> documentStateFromRawValue(const std::string& raw)
{
    for (const auto& [value, name] : names)
        if (raw == name)
            return value;
    return std::nullopt;
}

std::string localizedName(DocumentState state)
{
    return local(MB, "DocumentState." + rawValue(state));
}

bool isProcessingState(DocumentState state)
{
    return state == DocumentState::Exporting || state == DocumentState::Restoring || state == DocumentState::Generating;
}
