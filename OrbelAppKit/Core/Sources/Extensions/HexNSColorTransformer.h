#pragma once

#include "Platform/AppKit/NSValueTransformer.h"

// Binds a colour control to a hexadecimal colour string of the model: the model's string
// becomes a colour, the control's colour goes back as a string. Anything that is not a
// string (or not a colour, going back) stands for black.
class HexNSColorTransformer : public NSValueTransformer {
public:
    static constexpr const char* name = "HexNSColorTransformer";

    // Registers one transformer under `name` unless something is registered there already.
    static void registerIfNeeded();
    // The class of what transformedValue gives: colours.
    static std::string transformedValueClass() { return "NSColor"; }

    bool allowsReverseTransformation() const override { return true; }
    // A string gives its colour, or null when it does not parse; anything else black.
    NSObjectValue transformedValue(const NSObjectValue& value) const override;
    // A colour gives its hexadecimal string; anything else black's ("#000000").
    NSObjectValue reverseTransformedValue(const NSObjectValue& value) const override;

    std::string className() const override { return "HexNSColorTransformer"; }
};
