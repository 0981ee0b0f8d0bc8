/*
 * Parses arbitrary bytes as a strings file and ignores the result.
 */
#include "Platform/Foundation/NSStringsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    NSStringsFile::parse(NSData(bytes, bytes + size));
    return 0;
}
