#pragma once

#include "Platform/AppKit/NSFormatter.h"

#include <optional>

enum class NSNumberFormatterStyle : NSUInteger {
    NoStyle = 0,
    Decimal = 1,
};

// Numbers in the C locale's form ("1234.5", no grouping): the text is made with the fraction
// digits asked for; a typed text must be a whole number (a real when allowsFloats) within the
// minimum and maximum, with spaces around allowed.
class NSNumberFormatter : public NSFormatter {
public:
    std::string className() const override { return "NSNumberFormatter"; }

    NSNumberFormatterStyle numberStyle = NSNumberFormatterStyle::NoStyle;
    bool allowsFloats = true;
    NSUInteger minimumFractionDigits = 0;
    // With NoStyle numbers show no fraction; with Decimal up to this many digits.
    NSUInteger maximumFractionDigits = 3;
    std::optional<double> minimum;
    std::optional<double> maximum;

    std::string stringForObjectValue(const NSObjectValue& value) const override;
    std::optional<NSObjectValue> getObjectValue(const std::string& text, std::string* error) const override;
};
