/*
 * Builds and measures a path made of consecutive edges. Curves enter through addCurve, which wraps
 * them in edges, numbers them and empties the cached measurements; close, copy and reversed build
 * on it. Bounds and direction are computed on first request and held until the next clearCache, so
 * whatever changes the geometry must call that. Copies and reversals are new contours that take
 * over the cached rectangles but not the direction or the overlaps.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierContour.h"

#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+Description.h"

#include <algorithm>

namespace {

// Unlike a union started from the empty rectangle at the origin, this hugs the parts.
template <typename Parts, typename RectOf>
CGRect unionOfParts(const Parts& parts, RectOf&& rectOf)
{
    if (parts.empty())
        return CGRectMake(0, 0, 0, 0);
    // Starts from the first part and not from a zero rectangle: one edge spanning x from 10 to 20
    // gives 10 to 20, where a start at the origin would give 0 to 20. Uniting the first part again
    // in the loop changes nothing.
    CGRect result = rectOf(*parts.front());
    for (const auto& part : parts)
        result = CGRectUnion(result, rectOf(*part));
    return result;
}

} // namespace

std::shared_ptr<BezierContour> BezierContour::make()
{
    // The constructor is protected, which std::make_shared can't reach, hence the plain new. The
    // shared pointer is required, since addCurve calls shared_from_this().
    return std::shared_ptr<BezierContour>(new BezierContour());
}

std::shared_ptr<BezierContour> BezierContour::make(std::shared_ptr<BezierCurve> curve)
{
    std::shared_ptr<BezierContour> contour = make();
    contour->addCurve(std::move(curve));
    return contour;
}

std::optional<CGPoint> BezierContour::firstPoint() const
{
    if (edges().empty())
        return std::nullopt;
    return edges().front()->endPoint1();
}

std::optional<CGPoint> BezierContour::lastPoint() const
{
    if (edges().empty())
        return std::nullopt;
    return edges().back()->endPoint2();
}

CGRect BezierContour::bounds() const
{
    if (!bounds_)
        bounds_ = unionOfParts(edges(), [](const BezierEdge& edge) { return edge.bounds(); });
    return *bounds_;
}

CGRect BezierContour::boundingRect() const
{
    if (!boundingRect_)
        boundingRect_ = unionOfParts(edges(), [](const BezierEdge& edge) { return edge.boundingRect(); });
    return *boundingRect_;
}

// Curves count by their end points alone. For the closed triangle (0,0), (1,0), (1,1) the edges
// add 0, 1 and 0; the sum 1 is twice the area and positive, so AntiClockwise.
ClockDirection BezierContour::direction() const
{
    if (direction_)
        return *direction_;
    CGFloat sum = 0;
    if (!edges().empty()) {
        CGPoint previous = edges().front()->endPoint1();
        for (const std::shared_ptr<BezierEdge>& edge : edges()) {
            const CGPoint p = edge->endPoint2();
            sum += previous.x * p.y - p.x * previous.y;
            previous = p;
        }
    }
    // A sum of exactly 0, as with no edges or a line traced there and back, counts as Clockwise.
    direction_ = sum > 0 ? ClockDirection::AntiClockwise : ClockDirection::Clockwise;
    return *direction_;
}

// The getters return a held value without comparing it with the edges, so this must follow a
// change to them.
void BezierContour::clearCache()
{
    bounds_.reset();
    boundingRect_.reset();
    direction_.reset();
}

void BezierContour::addCurve(std::shared_ptr<BezierCurve> curve)
{
    auto edge = std::make_shared<BezierEdge>(std::move(curve));
    edge->setContour(shared_from_this());
    // The size before the push is the new edge's position: the first edge gets 0.
    edge->setIndex(static_cast<Int>(edges_.size()));
    edges_.push_back(std::move(edge));
    clearCache();
}

void BezierContour::addReversedCurve(const std::shared_ptr<BezierCurve>& curve)
{
    addCurve(curve->reversed());
}

void BezierContour::close()
{
    if (edges().empty())
        return;
    const CGPoint first = edges().front()->endPoint1();
    const CGPoint last = edges().back()->endPoint2();
    if (overlap(last, first))
        return;
    // Runs from the last point to the first, which continues the chain in its own direction. Going
    // through addCurve also numbers the edge and empties the caches.
    addCurve(std::make_shared<BezierCurve>(Segment(last, first)));
}

void BezierContour::removeAllCrossings()
{
    for (const std::shared_ptr<BezierEdge>& edge : edges())
        edge->removeAllCrossings();
}

void BezierContour::addOverlap(std::shared_ptr<BezierOverlap> overlap)
{
    overlaps_.push_back(std::move(overlap));
}

void BezierContour::removeAllOverlaps()
{
    overlaps_.clear();
}

std::optional<ParameterDistance> BezierContour::distanceFromPoint(const CGPoint& point) const
{
    std::optional<ParameterDistance> best;
    for (const std::shared_ptr<BezierEdge>& edge : edges()) {
        const ParameterDistance found = edge->curve()->distanceFromPoint(point);
        if (!best || found.value < best->value)
            best = found;
    }
    return best;
}

std::shared_ptr<BezierContour> BezierContour::copy() const
{
    std::shared_ptr<BezierContour> result = make();
    for (const std::shared_ptr<BezierEdge>& edge : edges())
        result->BezierContour::addCurve(edge->curve()->copy());
    // Set after the loop because each addCurve empties the caches. An empty cache is copied as
    // empty and filled on demand.
    result->bounds_ = bounds_;
    result->boundingRect_ = boundingRect_;
    return result;
}

std::shared_ptr<BezierContour> BezierContour::reversed() const
{
    std::shared_ptr<BezierContour> result = make();
    // Both the order and the curves are turned, which keeps the chain connected: A to B, B to C
    // becomes C to B, B to A.
    for (auto edge = edges().rbegin(); edge != edges().rend(); ++edge)
        result->BezierContour::addCurve((*edge)->curve()->reversed());
    // Reversal covers the same points, so the rectangles still hold. The direction may flip and is
    // left to be computed anew.
    result->bounds_ = bounds_;
    result->boundingRect_ = boundingRect_;
    return result;
}

// A clockwise contour is returned as the same object, not a copy, so changing the result then
// changes this contour too. A zero sum counts as clockwise and takes this route.
std::shared_ptr<BezierContour> BezierContour::reversedIfAntiClockwise()
{
    if (direction() == ClockDirection::Clockwise)
        return shared_from_this();
    return reversed();
}

std::string BezierContour::description() const
{
    std::string text = "<BezierContour: bounds = " + rectDescription(bounds()) + " edges = [";
    for (std::size_t k = 0; k < edges().size(); ++k)
        text += (k ? ", " : "") + edges()[k]->curve()->description();
    return text + "]>";
}

bool operator==(const BezierContour& x, const BezierContour& y)
{
    // With both ends given, std::equal answers false for different lengths and does not read past
    // the shorter list. Order matters: the same loop begun at another edge normally compares
    // unequal.
    return std::equal(x.edges().begin(), x.edges().end(), y.edges().begin(), y.edges().end(),
                      [](const std::shared_ptr<BezierEdge>& a, const std::shared_ptr<BezierEdge>& b) {
                          return *a->curve() == *b->curve();
                      });
}
