/*
 * Reads and patches 32-bit big-endian numbers in a movie held as a string, and walks its boxes by
 * their size fields, going one level deeper for each type of a path.
 */
#include "tests/Media/MovieBoxes.h"

#include <gtest/gtest.h>

namespace MediaTest {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Without the cast a signed char of 0x80 or more would be sign-extended and overwrite the
    // bytes already gathered.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

std::size_t findBox(const std::string& bytes, std::size_t start, std::size_t end, const char* type)
{
    for (std::size_t at = start; at + 8 <= end;) {
        if (bytes.compare(at + 4, 4, type) == 0)
            return at;
        const std::uint32_t size = bigEndian(bytes, at);
        // A size below the 8-byte header cannot lead to a next box; zero would loop forever.
        if (size < 8)
            break;
        at += size;
    }
    ADD_FAILURE() << "no " << type << " box";
    return std::string::npos;
}

std::size_t findBoxPath(const std::string& bytes, std::initializer_list<const char*> types)
{
    std::size_t start = 0, end = bytes.size(), box = std::string::npos;
    for (const char* type : types) {
        box = findBox(bytes, start, end, type);
        if (box == std::string::npos)
            return box;
        start = box + 8;
        end = box + bigEndian(bytes, box);
    }
    return box;
}

} // namespace MediaTest
