#pragma once

#include <optional>
#include <string>

// What a grab document is doing. The three processing states hold the window: it cannot close,
// and the grab, export and share buttons are hidden.
enum class DocumentState { Grabbing, Selecting, Exporting, Restoring, Generating };

// "Grabbing", "Selecting", "Exporting", "Restoring", "Generating".
std::string rawValue(DocumentState state);
// Exactly those five texts; nothing otherwise.
std::optional<DocumentState> documentStateFromRawValue(const std::string& raw);
// The text of "DocumentState.<raw value>" in the application's strings: the name the progress
// texts show.
std::string localizedName(DocumentState state);
bool isProcessingState(DocumentState state);
