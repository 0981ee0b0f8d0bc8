/*
 * Carries a picture edition through keyed archiving: encodeWithCoder writes three keys and
 * initWithCoder reads the same three back, checking the orientation before it builds anything.
 */
#include "OrbelMovieKit/Core/Sources/Movie/MovieEditionCodingState.h"

#include "OrbelFoundation/Core/Sources/Text/NSCoder+Archiving.h"
#include "OrbelFoundation/Core/Sources/Text/Orientation+Archiving.h"

namespace {

// Both directions share these names; changing one would make existing archives read as if the key
// were absent.
const char kOrientationKey[] = "orientation";
const char kHorizontalFlippedKey[] = "horizontalFlipped";
const char kVerticalFlippedKey[] = "verticalFlipped";

// Registers the class as a side effect of initialising a constant, so no caller has to do it.
const bool registered = NSKeyedArchiver::registerClass<MovieEditionCodingState>("MovieEditionCodingState");

} // namespace

std::shared_ptr<MovieEditionCodingState> MovieEditionCodingState::initWithCoder(NSCoder& coder)
{
    (void)registered;
    const auto orientation = decodeCodableIntEnumForKey<Orientation>(coder, kOrientationKey);
    if (!orientation)
        return nullptr;
    auto state = std::make_shared<MovieEditionCodingState>();
    state->setOrientation(*orientation);
    state->setHorizontalFlipped(coder.decodeBoolForKey(kHorizontalFlippedKey));
    state->setVerticalFlipped(coder.decodeBoolForKey(kVerticalFlippedKey));
    return state;
}

void MovieEditionCodingState::encodeWithCoder(NSCoder& coder) const
{
    encodeCodableIntEnum(coder, orientation(), kOrientationKey);
    coder.encodeBool(horizontalFlipped(), kHorizontalFlippedKey);
    coder.encodeBool(verticalFlipped(), kVerticalFlippedKey);
}
