#pragma once

#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSObject.h"

#include <concepts>
#include <memory>

// A value type archived through an object that holds its state: T names its coding-state class
// (an NSObject adopting NSCoding, registered with NSKeyedArchiver::registerClass), makes one from
// itself and is made from one:
//
//     struct MovieEdition {
//         using CodingState = MovieEditionCodingState;
//         std::shared_ptr<MovieEditionCodingState> codingState() const;
//         explicit MovieEdition(const MovieEditionCodingState& state);
//     };
//
// Archived with encodeCodableStuct / decodeCodableStuctForKey (NSCoder+Archiving.h).
template <class T>
concept CodableStruct = std::derived_from<typename T::CodingState, NSObject> && std::derived_from<
    typename T::CodingState, NSCoding> && requires(const T& value, const typename T::CodingState& state)
{
    {
        value.codingState()
        } -> std::convertible_to<std::shared_ptr<typename T::CodingState>>;
    T(state);
};
