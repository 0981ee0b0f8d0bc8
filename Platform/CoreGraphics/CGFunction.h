#pragma once

#include "Platform/CoreGraphics/CGGeometry.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

// A function from `domainDimension` inputs to `rangeDimension` outputs, as shadings use to
// compute their colours (one input from 0 to 1; the colour space's components and the alpha
// out).
class CGFunction {
public:
    using Evaluate = std::function<void(std::span<const CGFloat> in, std::span<CGFloat> out)>;

    CGFunction(std::size_t domainDimension, std::size_t rangeDimension, Evaluate evaluate)
        : m_domainDimension(domainDimension), m_rangeDimension(rangeDimension), m_evaluate(std::move(evaluate))
    {
    }

    std::size_t domainDimension() const { return m_domainDimension; }
    std::size_t rangeDimension() const { return m_rangeDimension; }
    void evaluate(std::span<const CGFloat> in, std::span<CGFloat> out) const
    {
        if (m_evaluate && in.size() == m_domainDimension && out.size() == m_rangeDimension)
            m_evaluate(in, out);
    }

private:
    std::size_t m_domainDimension;
    std::size_t m_rangeDimension;
    Evaluate m_evaluate;
};

using CGFunctionRef = std::shared_ptr<const CGFunction>;

// nullptr without an evaluation or with a zero dimension.
CGFunctionRef CGFunctionCreate(std::size_t domainDimension, std::size_t rangeDimension, CGFunction::Evaluate evaluate);
