#include "Platform/Foundation/NSPropertyListSerialization.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// What is read is written and read back to the same value, so that no value is read as another
// and nothing read keeps the list from being saved again.
void expectWrittenBack(const NSObjectValue& value)
{
    const auto written = NSPropertyListSerialization::dataWithPropertyList(value);
    if (!written) {
        std::fprintf(stderr, "a property list that was read cannot be written\n");
        std::abort();
    }
    const auto reread = NSPropertyListSerialization::propertyListWithData(*written);
    if (!reread || !(*reread == value)) {
        std::fprintf(stderr, "a property list reads back as another value\n");
        std::abort();
    }
}

} // namespace

// Whatever the bytes, reading answers or refuses, exactly or salvaging what it can.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const NSData data(bytes, bytes + size);
    const auto value = NSPropertyListSerialization::propertyListWithData(data);
    if (value)
        expectWrittenBack(*value);
    std::size_t altered = 0;
    const auto salvaged = NSPropertyListSerialization::propertyListSalvagedFromData(
        data, std::numeric_limits<std::size_t>::max(), altered);
    if (salvaged) {
        expectWrittenBack(*salvaged);
        if (value && (altered != 0 || !(*salvaged == *value))) {
            std::fprintf(stderr, "a list read exactly is salvaged as another\n");
            std::abort();
        }
    } else if (value) {
        std::fprintf(stderr, "a list read exactly cannot be salvaged\n");
        std::abort();
    }
    return 0;
}
