#pragma once

// A marker object: only its identity counts. Contours and edges keep lists of them for the
// boolean operations to fill in.
class BezierOverlap {
public:
    BezierOverlap() = default;
    BezierOverlap(const BezierOverlap&) = delete;
    BezierOverlap& operator=(const BezierOverlap&) = delete;
};
