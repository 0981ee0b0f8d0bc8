/*
 * Unarchives arbitrary bytes and drops the result, so just a crash or escaping exception fails.
 */
#include "Platform/Foundation/NSCoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    NSKeyedUnarchiver::unarchiveObjectWithData(NSData(bytes, bytes + size));
    return 0;
}
