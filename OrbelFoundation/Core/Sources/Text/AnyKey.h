#pragma once

#include <any>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

// A hashable key whose value's type is erased. Two keys are equal only when they wrap values of
// the same type that compare equal: the integer 1, the text "1" and the real 1.0 are three
// different keys. A text literal is kept as a std::string.
class AnyKey {
public:
    template <class T>
    requires(
        !std::same_as<std::decay_t<T>,
                      AnyKey> && !std::same_as<std::decay_t<T>, const char*> && !std::same_as<std::decay_t<T>, char*>)
        && requires(const std::decay_t<T>& value)
    {
        {
            std::hash<std::decay_t<T>>{}(value)
            } -> std::convertible_to<std::size_t>;
        {
            value == value
            } -> std::convertible_to<bool>;
    }
    explicit AnyKey(T&& value)
    {
        using Value = std::decay_t<T>;
        underlying = Value(std::forward<T>(value));
        const Value copy = std::any_cast<const Value&>(underlying);
        hashValueFunc = [copy] { return std::hash<Value>{}(copy); };
        equalityFunc = [copy](const std::any& other) {
            const Value* otherValue = std::any_cast<Value>(&other);
            return otherValue && copy == *otherValue;
        };
    }
    explicit AnyKey(const char* text) : AnyKey(std::string(text)) {}

    std::size_t hashValue() const { return hashValueFunc(); }

    friend bool operator==(const AnyKey& a, const AnyKey& b) { return a.equalityFunc(b.underlying); }

    std::any underlying;
    std::function<std::size_t()> hashValueFunc;
    std::function<bool(const std::any&)> equalityFunc;
};

template <>
struct std::hash<AnyKey> {
    std::size_t operator()(const AnyKey& key) const { return key.hashValue(); }
};
