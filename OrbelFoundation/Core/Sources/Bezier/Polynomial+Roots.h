#pragma once

#include "OrbelFoundation/Core/Sources/Bezier/Polynomial.h"
#include "OrbelFoundation/Core/Sources/Bezier/Solver.h"

#include <optional>

// Consumed once, front to back; after the end every request answers nothing.
class Polynomial::ComplexRoots {
public:
    explicit ComplexRoots(const Polynomial& polynomial);
    std::optional<Complex> next();

private:
    Polynomial working_;
    std::optional<Complex> lastRoot_;
    Solver solver_;
};

class Polynomial::RealRoots {
public:
    explicit RealRoots(const Polynomial& polynomial);
    std::optional<CGFloat> next();

private:
    ComplexRoots roots_;
    Int places_;
};
