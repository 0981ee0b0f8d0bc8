#pragma once

// A marker object: only its identity counts. Contours and edges keep lists of them for the
// boolean operations to fill in.
class BezierIntersectRange {
public:
    BezierIntersectRange() = default;
    BezierIntersectRange(const BezierIntersectRange&) = delete;
    BezierIntersectRange& operator=(const BezierIntersectRange&) = delete;
};
