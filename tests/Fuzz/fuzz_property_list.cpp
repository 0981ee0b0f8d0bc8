#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <cstdio>
#include <cstdlib>

// Whatever the bytes, reading answers or refuses; what it answers is written and read back to
// the same value, so that no value is read as another.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const auto value = NSPropertyListSerialization::propertyListWithData(NSData(bytes, bytes + size));
    if (!value)
        return 0;
    const auto written = NSPropertyListSerialization::dataWithPropertyList(*value);
    if (!written) {
        std::fprintf(stderr, "a property list that was read cannot be written\n");
        std::abort();
    }
    const auto reread = NSPropertyListSerialization::propertyListWithData(*written);
    if (!reread || !(*reread == *value)) {
        std::fprintf(stderr, "a property list reads back as another value\n");
        std::abort();
    }
    return 0;
}
