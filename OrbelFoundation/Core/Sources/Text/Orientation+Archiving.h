/*
 * Supplies the raw-value conversions that let three orientation enums be archived as integers. The
 * type_identity argument carries no data; it only selects the overload for the wanted enum, since
 * a return type alone cannot do so.
 */
#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/HorizontalOrientation.h"
#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "OrbelFoundation/Core/Sources/Geometry/VerticalOrientation.h"
#include "OrbelFoundation/Core/Sources/Text/CodableIntEnum.h"

#include <optional>
#include <type_traits>

// The orientations are archived as their integer raw values (CodableIntEnum):
//     encodeCodableIntEnum(coder, edition.orientation, "orientation");
//     decodeCodableIntEnumForKey<Orientation>(coder, "orientation");

inline std::optional<Orientation> enumFromRawValue(std::type_identity<Orientation>, NSInteger raw)
{
    return orientationFromRawValue(raw);
}

inline std::optional<VerticalOrientation> enumFromRawValue(std::type_identity<VerticalOrientation>, NSInteger raw)
{
    return verticalOrientationFromRawValue(raw);
}

inline std::optional<HorizontalOrientation> enumFromRawValue(std::type_identity<HorizontalOrientation>, NSInteger raw)
{
    return horizontalOrientationFromRawValue(raw);
}

// Stops the build here if one of the enums no longer meets the concept, instead of at some later
// encode or decode call.
static_assert(
    CodableIntEnum<Orientation> && CodableIntEnum<VerticalOrientation> && CodableIntEnum<HorizontalOrientation>);
