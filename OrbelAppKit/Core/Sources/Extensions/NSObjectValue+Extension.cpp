#include "OrbelAppKit/Core/Sources/Extensions/NSObjectValue+Extension.h"

#include "Platform/Foundation/NSBoxedValue.h"

NSObjectValue weakObjectValue(NSObject* object)
{
    if (!object)
        return {};
    return NSObjectValue::box(NSWeak<NSObject>(object));
}

std::optional<NSObject*> referencedObject(const NSObjectValue& value)
{
    // Null answers an optional that holds nullptr, which callers can tell from the empty optional
    // given for a refused kind. The cast is what selects the pointer.
    if (value.isNull())
        return static_cast<NSObject*>(nullptr);
    if (const auto* weak = value.boxedValue<NSWeak<NSObject>>())
        return weak->get();
    if (const auto* object = value.object())
        return object->get();
    return std::nullopt;
}
