#pragma once

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/NSObjectValue.h"

#include <functional>
#include <optional>

// Objects that a class holds weakly and answers by name (outlets, delegates, the views a view
// sits in): their value is a weak reference boxed in an object, which answers the object while
// it exists and never keeps it alive.

// The value of a weakly held object; null for none.
NSObjectValue weakObjectValue(NSObject* object);

// What a value written by name refers to: the object of a weak reference (nullptr once it is
// gone), the object the value holds, or nullptr for null. None for a value of another kind.
std::optional<NSObject*> referencedObject(const NSObjectValue& value);

// The same, as an object of class T: none also for an object of another class.
template <class T>
std::optional<T*> referencedObjectOfClass(const NSObjectValue& value)
{
    const std::optional<NSObject*> object = referencedObject(value);
    if (!object)
        return std::nullopt;
    if (!*object)
        return static_cast<T*>(nullptr);
    if (T* typed = dynamic_cast<T*>(*object))
        return typed;
    return std::nullopt;
}

// The writer by name of a weakly held object of class T, for a KeyValuePropertyTable: it takes
// a weak reference to such an object, the object itself, or null (none), and refuses any other
// value, keeping what the owner holds.
template <class Owner, class T>
std::function<bool(Owner&, const NSObjectValue&)> weakObjectSetter(void (*apply)(Owner&, T*))
{
    return [apply](Owner& owner, const NSObjectValue& value) {
        const std::optional<T*> object = referencedObjectOfClass<T>(value);
        if (object)
            apply(owner, *object);
        return object.has_value();
    };
}
