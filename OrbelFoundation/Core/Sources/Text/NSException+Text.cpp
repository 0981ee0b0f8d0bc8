/*
 * Spells out an error's domain, code and localized text as the reason of a raised exception.
 */
#include "OrbelFoundation/Core/Sources/Text/NSException+Text.h"

namespace OrbelFoundation {

void raise(const std::string& name, const NSError& error)
{
    const std::string description = "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \""
        + error.localizedDescription + "\"";
    NSException::raise(name, "Reason: " + description);
}

} // namespace OrbelFoundation
