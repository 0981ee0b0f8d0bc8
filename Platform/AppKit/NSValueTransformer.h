#pragma once

#include "Platform/Foundation/NSObjectValue.h"

#include <memory>
#include <string>

// Turns a model value into the value a control shows (and back, when it allows), for
// bindings. Transformers are found by the name they were registered under.
class NSValueTransformer : public NSObject {
public:
    virtual bool allowsReverseTransformation() const { return false; }
    // The identity unless a subclass says better.
    virtual NSObjectValue transformedValue(const NSObjectValue& value) const { return value; }
    // Only meaningful when allowsReverseTransformation; the identity by default.
    virtual NSObjectValue reverseTransformedValue(const NSObjectValue& value) const { return value; }

    // The registry of named transformers. Registering under a name replaces what was there;
    // a null transformer removes the name.
    static void setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name);
    static std::shared_ptr<NSValueTransformer> valueTransformerForName(const std::string& name);

    std::string className() const override { return "NSValueTransformer"; }
};
