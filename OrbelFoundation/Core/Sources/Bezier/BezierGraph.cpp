/*
 * Gathers contours and answers for the whole set by asking each contour in turn and combining the
 * answers. Reads go through the virtual contours(), so a subclass can supply its own list, while
 * addContour() appends to the stored one. Contours are dereferenced without a check, so the list
 * must not hold null pointers.
 */
#include "OrbelFoundation/Core/Sources/Bezier/BezierGraph.h"

#include "OrbelFoundation/Core/Sources/Bezier/CGPoint+Description.h"

#include <algorithm>

const std::shared_ptr<const BezierGraph>& BezierGraph::zero()
{
    // Built once, on the first call; the const element type keeps addContour() out of callers'
    // reach.
    static const std::shared_ptr<const BezierGraph> graph = std::make_shared<const BezierGraph>();
    return graph;
}

CGRect BezierGraph::bounds() const
{
    if (!bounds_) {
        // A contour without edges has no place to add.
        std::optional<CGRect> result;
        // Skipping empty contours keeps their rectangle from stretching the union. Bounds (0, 0,
        // 2, 2) and (3, 3, 1, 1) together give (0, 0, 4, 4).
        for (const std::shared_ptr<BezierContour>& contour : contours())
            if (!contour->edges().empty())
                result = result ? CGRectUnion(*result, contour->bounds()) : contour->bounds();
        bounds_ = result.value_or(CGRectMake(0, 0, 0, 0));
    }
    return *bounds_;
}

void BezierGraph::addContour(std::shared_ptr<BezierContour> contour)
{
    // The stored bounds do not cover the new contour, so they are dropped and found again on the
    // next read.
    clearCache();
    contours_.push_back(std::move(contour));
}

std::optional<ParameterDistance> BezierGraph::distanceFromPoint(const CGPoint& point) const
{
    std::optional<ParameterDistance> best;
    for (const std::shared_ptr<BezierContour>& contour : contours()) {
        const std::optional<ParameterDistance> found = contour->distanceFromPoint(point);
        // The strict comparison keeps the earlier contour when two are equally near. Contours
        // without an answer are passed over.
        if (found && (!best || found->value < best->value))
            best = found;
    }
    return best;
}

std::shared_ptr<BezierGraph> BezierGraph::unionWithBezierGraph(const BezierGraph&) const
{
    return std::make_shared<BezierGraph>();
}

std::shared_ptr<BezierGraph> BezierGraph::intersectWithBezierGraph(const BezierGraph&) const
{
    return std::make_shared<BezierGraph>();
}

std::shared_ptr<BezierGraph> BezierGraph::differenceWithBezierGraph(const BezierGraph&) const
{
    return std::make_shared<BezierGraph>();
}

std::shared_ptr<BezierGraph> BezierGraph::xorWithBezierGraph(const BezierGraph&) const
{
    return std::make_shared<BezierGraph>();
}

void BezierGraph::removeAllOverlaps()
{
    for (const std::shared_ptr<BezierContour>& contour : contours())
        contour->removeAllOverlaps();
}

void BezierGraph::removeAllCrossings()
{
    for (const std::shared_ptr<BezierContour>& contour : contours())
        contour->removeAllCrossings();
}

std::string BezierGraph::description() const
{
    std::string text = "<BezierGraph: bounds = " + rectDescription(bounds()) + " curves = [";
    for (std::size_t k = 0; k < contours().size(); ++k)
        text += (k ? ", " : "") + contours()[k]->description();
    return text + "]>";
}

bool operator==(const BezierGraph& x, const BezierGraph& y)
{
    // Given both end iterators, std::equal answers false for lists of different length. The lambda
    // compares the contours themselves, not their pointers.
    return std::equal(
        x.contours().begin(), x.contours().end(), y.contours().begin(), y.contours().end(),
        [](const std::shared_ptr<BezierContour>& a, const std::shared_ptr<BezierContour>& b) { return *a == *b; });
}
