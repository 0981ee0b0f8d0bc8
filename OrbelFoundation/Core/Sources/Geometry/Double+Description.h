#pragma once

#include <string>

namespace OrbelFoundation {

// The standard text of a 64-bit floating-point number, as interval and angle descriptions and
// colour-model descriptions write numbers: the shortest digits that read back as the same value;
// a whole number keeps one decimal zero ("1.0", "-0.0"); magnitudes below 1e-4 or above 2^53 are
// written with an exponent of at least two digits ("1e-05", "1e+16", "1.5e+300"); "inf", "-inf"
// and "nan" for the special values.
std::string doubleDescription(double value);

} // namespace OrbelFoundation
