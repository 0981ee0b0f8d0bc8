#pragma once

// A marker object: only its identity counts. Contours and edges keep lists of them for the
// boolean operations to fill in.
class BezierCrossing {
public:
    BezierCrossing() = default;
    BezierCrossing(const BezierCrossing&) = delete;
    BezierCrossing& operator=(const BezierCrossing&) = delete;
};
