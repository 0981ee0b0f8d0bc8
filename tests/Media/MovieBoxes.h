#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

// The boxes of an MP4 or QuickTime file held in memory, for tests that damage or extend a movie
// made by ffmpeg. Sizes are 32-bit: the movies are small.
namespace MediaTest {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at);
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value);

// The offset of the first box of the type among the boxes from `start` to `end`; npos (and a
// test failure) when there is none.
std::size_t findBox(const std::string& bytes, std::size_t start, std::size_t end, const char* type);

// The offset of the box reached from the top level through the types in turn, each the first of
// its type inside the one before ({"moov", "trak", "mdia"...}); npos when one is missing.
std::size_t findBoxPath(const std::string& bytes, std::initializer_list<const char*> types);

} // namespace MediaTest
