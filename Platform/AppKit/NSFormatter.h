#pragma once

#include "Platform/Foundation/NSObjectValue.h"

#include <optional>
#include <string>

// Turns a control's object value into the text it shows and the user's text back into a value.
class NSFormatter : public NSObject {
public:
    std::string className() const override { return "NSFormatter"; }

    virtual std::string stringForObjectValue(const NSObjectValue& value) const { return value.description(); }
    // The value of a text the user typed; nothing when the text is not acceptable (the error
    // then describes why, as the platform's error string would).
    virtual std::optional<NSObjectValue> getObjectValue(const std::string& text, std::string* error) const
    {
        (void)error;
        return NSObjectValue(text);
    }
};
