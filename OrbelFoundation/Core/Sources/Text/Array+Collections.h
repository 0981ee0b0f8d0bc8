#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Int+Number.h"
#include "Platform/Foundation/NSIndexSet.h"
#include "Platform/Foundation/NSObjCRuntime.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Operations on arrays (std::vector) that keep lists of items and the table rows showing them in
// step. Indexes outside the array are passed over: they read nothing and remove nothing.

// count elements copied from memory at pointer; empty for a null pointer or a count of 0 or less.
template <class T>
std::vector<T> arrayWithPointer(const T* pointer, NSInteger count)
{
    if (!pointer || count <= 0)
        return {};
    return std::vector<T>(pointer, pointer + count);
}

namespace OrbelFoundation {

// Exchanges two elements; nothing when an index lies outside the array.
template <class T>
void swap(std::vector<T>& array, NSInteger i, NSInteger j)
{
    const auto n = static_cast<NSInteger>(array.size());
    if (i < 0 || j < 0 || i >= n || j >= n)
        return;
    T first = std::move(array[static_cast<std::size_t>(i)]);
    array[static_cast<std::size_t>(i)] = std::move(array[static_cast<std::size_t>(j)]);
    array[static_cast<std::size_t>(j)] = std::move(first);
}

// A random permutation, forward Fisher-Yates: for i = 0 ... n - 2, exchange element i with the
// element at random(i, n), an index from i up to, not including, n. Nothing is drawn for fewer
// than two elements. Without a source of its own, randomInt draws.
template <class T, class Random>
void shuffle(std::vector<T>& array, Random&& random)
{
    const auto n = static_cast<NSInteger>(array.size());
    if (n < 2)
        return;
    for (NSInteger i = 0; i < n - 1; ++i)
        OrbelFoundation::swap(array, i, static_cast<NSInteger>(random(i, n)));
}

template <class T>
void shuffle(std::vector<T>& array)
{
    OrbelFoundation::shuffle(array,
                             [](NSInteger lower, NSInteger upper) { return OrbelFoundation::randomInt(lower, upper); });
}

} // namespace OrbelFoundation

template <class T>
std::vector<T> shuffled(const std::vector<T>& array)
{
    std::vector<T> copy = array;
    OrbelFoundation::shuffle(copy);
    return copy;
}

// The element at index, or none outside the array.
template <class T>
std::optional<T> safeAccess(const std::vector<T>& array, NSInteger index)
{
    if (index < 0 || index >= static_cast<NSInteger>(array.size()))
        return std::nullopt;
    return array[static_cast<std::size_t>(index)];
}

// The index of the first element for which the predicate holds.
template <class T, class Predicate>
std::optional<NSInteger> findWithPredicate(const std::vector<T>& array, Predicate predicate)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        if (predicate(array[i]))
            return static_cast<NSInteger>(i);
    return std::nullopt;
}

// Removes and answers the first element for which the predicate holds.
template <class T, class Predicate>
std::optional<T> removeWithPredicate(std::vector<T>& array, Predicate predicate)
{
    const auto index = findWithPredicate(array, predicate);
    if (!index)
        return std::nullopt;
    T removed = std::move(array[static_cast<std::size_t>(*index)]);
    array.erase(array.begin() + *index);
    return removed;
}

// The elements at the set's indexes, in ascending index order (also what subscripting an array
// with an index set answers).
template <class T>
std::vector<T> filterIndexes(const std::vector<T>& array, const NSIndexSet& indexes)
{
    std::vector<T> selected;
    for (NSInteger index : indexes) {
        if (index >= static_cast<NSInteger>(array.size()))
            break;
        selected.push_back(array[static_cast<std::size_t>(index)]);
    }
    return selected;
}

// Removes the elements at the set's indexes, from the highest index down, so that each index
// keeps its meaning until its turn.
template <class T>
void removeAtIndexes(std::vector<T>& array, const NSIndexSet& indexes)
{
    indexes.enumerateRangesWithOptions(NSEnumerationReverse, [&array](NSRange range, bool*) {
        const auto n = static_cast<NSInteger>(array.size());
        const NSInteger end = NSMaxRange(range) < n ? NSMaxRange(range) : n;
        if (range.location < end)
            array.erase(array.begin() + range.location, array.begin() + end);
    });
}

// The index of the first element that is that very object (identity, not equality).
template <class T>
std::optional<NSInteger> findObject(const std::vector<std::shared_ptr<T>>& array, const T* object)
{
    return findWithPredicate(array, [object](const std::shared_ptr<T>& element) { return element.get() == object; });
}

template <class T>
std::optional<NSInteger> findObject(const std::vector<T*>& array, const T* object)
{
    return findWithPredicate(array, [object](const T* element) { return element == object; });
}

// Removes and answers the first element that is that very object; null when there is none.
template <class T>
std::shared_ptr<T> removeObject(std::vector<std::shared_ptr<T>>& array, const T* object)
{
    auto removed =
        removeWithPredicate(array, [object](const std::shared_ptr<T>& element) { return element.get() == object; });
    return removed ? std::move(*removed) : nullptr;
}

template <class T>
T* removeObject(std::vector<T*>& array, const T* object)
{
    auto removed = removeWithPredicate(array, [object](const T* element) { return element == object; });
    return removed ? *removed : nullptr;
}

// The index of the first element equal to the value.
template <class T>
std::optional<NSInteger> findEquatable(const std::vector<T>& array, const T& value)
{
    return findWithPredicate(array, [&value](const T& element) { return value == element; });
}

// Removes and answers the first element equal to the value.
template <class T>
std::optional<T> removeEquatable(std::vector<T>& array, const T& value)
{
    return removeWithPredicate(array, [&value](const T& element) { return value == element; });
}
