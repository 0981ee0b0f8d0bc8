/*
 * Builds an edge around a shared curve, initially outside any contour.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierEdge.h"

BezierEdge::BezierEdge(std::shared_ptr<BezierCurve> curve) : curve_(std::move(curve)) {}
