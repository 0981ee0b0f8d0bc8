/*
 * Wraps a callable as a shared function object, refusing an empty callable or a zero dimension
 * with null.
 */
#include "Platform/CoreGraphics/CGFunction.h"

CGFunctionRef CGFunctionCreate(std::size_t domainDimension, std::size_t rangeDimension, CGFunction::Evaluate evaluate)
{
    if (!evaluate || domainDimension == 0 || rangeDimension == 0)
        return nullptr;
    return std::make_shared<const CGFunction>(domainDimension, rangeDimension, std::move(evaluate));
}
