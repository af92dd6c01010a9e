/*
 * Keeps an item's text-runaround margins and works out how far a text column's lines are pushed
 * aside where the item overlaps the column. setRunaround stores or clears the margins and, when
 * asked, has the host lay text out again. getHorizontalDeltas decides which side of the item the
 * column lies on. It then asks for the leftmost or rightmost intersection, which walk the item's
 * corner knobs as a closed outline. intersectionPoint measures each edge of that outline against
 * the column's two line segments.
 */
#include "items/Item.h"

#include "foundation/CMGeometry.h"
#include "items/ItemBox.h"

#include <algorithm>
#include <cmath>

void Item::setRunaround(bool flag, float left, float right, float top, float bottom, int flowSide, bool recompute)
{
    // Turning off an absent runaround, or setting the same five values again, returns early, so
    // the host is not asked to lay text out for nothing.
    if (!flag && !textRunaround_)
        return;
    if (flag && textRunaround_) {
        const Runaround& r = *textRunaround_;
        if (r.left == left && r.right == right && r.top == top && r.bottom == bottom && r.flowSide == flowSide)
            return;
    }
    if (!flag) {
        textRunaround_.reset();
    } else {
        if (!textRunaround_)
            textRunaround_ = std::make_unique<Runaround>();
        *textRunaround_ = Runaround{left, right, top, bottom, flowSide};
    }
    // The page is told only when recompute is set and the weakly held host still exists.
    if (ItemHost* host = host_.get(); recompute && host)
        host->itemDidChange(this);
}

void Item::getRunaroundValues(const kit::Object* unused, float* left, float* right, float* top, float* bottom,
                              int* flowSide) const
{
    (void)unused;
    // Without a runaround every value reads as a default Runaround. Any out pointer may be null.
    const Runaround r = textRunaround_ ? *textRunaround_ : Runaround{};
    if (left)
        *left = r.left;
    if (right)
        *right = r.right;
    if (top)
        *top = r.top;
    if (bottom)
        *bottom = r.bottom;
    if (flowSide)
        *flowSide = r.flowSide;
}

void Item::getHorizontalDeltas(const Item* column, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                               float* leftDelta, float* rightDelta) const
{
    if (!column)
        return;
    float margin = 0.0f;
    // Only the left margin is read, and it is applied on whichever side the column lies.
    getRunaroundValues(nullptr, &margin, nullptr, nullptr, nullptr, nullptr);
    kit::Rect columnBounds{}, itemBounds{};
    column->getFrameBounds(&columnBounds);
    getFrameBounds(&itemBounds);
    const kit::Rect overlap = kit::intersectionRect(columnBounds, itemBounds);
    // When the frame bounds do not overlap, nothing is pushed and the deltas keep whatever the
    // caller put in them.
    if (kit::isEmptyRect(overlap))
        return;
    // Half a drawn line lies outside the outline. For example, a margin of 6 with a 4-point line
    // becomes 8.
    if (hasLine())
        margin += lineWidth() / 2.0f;
    kit::Point itemCentre{};
    if (dynamic_cast<const ItemBox*>(this))
        calcMidpoints(&itemCentre, false);
    else
        itemCentre = {kit::midX(overlap), kit::midY(overlap)};
    kit::Point columnCentre{};
    column->calcMidpoints(&columnCentre, true);
    // Absolute x values of the centres are compared. A column further out than the item gets a
    // left delta from the item's rightmost edge; otherwise it gets a right delta from the leftmost
    // edge. Either delta is clamped at zero.
    if (std::fabs(columnCentre.x) > std::fabs(itemCentre.x)) {
        if (leftDelta)
            *leftDelta = std::max(0.0f, rightmostIntersection(column, p1, p2, p3, p4, margin));
    } else {
        if (rightDelta)
            *rightDelta = std::max(0.0f, leftmostIntersection(column, p1, p2, p3, p4, margin));
    }
}

float Item::leftmostIntersection(const Item* column, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                                 float margin) const
{
    kit::Point outline[5];
    // Corner knobs 6, 0, 2, 4, then 6 again close the outline, giving four edges from five points.
    // The rightmost walk below goes the opposite way.
    for (int i = 0; const int knob : {6, 0, 2, 4, 6})
        getKnob(knob, &outline[i++]);
    return intersectionPoint(column, p1, p2, p3, p4, 1, outline, 5, margin);
}

float Item::rightmostIntersection(const Item* column, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                                  float margin) const
{
    kit::Point outline[5];
    for (int i = 0; const int knob : {6, 4, 2, 0, 6})
        getKnob(knob, &outline[i++]);
    return intersectionPoint(column, p1, p2, p3, p4, 2, outline, 5, margin);
}

float Item::intersectionPoint(const Item* column, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                              int side, const kit::Point* points, int count, float margin) const
{
    float result = 0.0f;
    if (!column || !points)
        return result;
    float inverse[4] = {1, 0, 0, 1};
    const bool transformed = column->isTransformed();
    if (transformed) {
        float m[4];
        column->getMatrix(m);
        invertMatrix(m, inverse);
    }
    const kit::Rect f = column->frame();
    // The outline is moved out by the margin: left for side 1, right for side 2.
    const float shift = side == 1 ? -margin : margin;
    for (int j = 0; j + 1 < count; ++j) {
        kit::Point a{points[j].x + shift, points[j].y};
        kit::Point b{points[j + 1].x + shift, points[j + 1].y};
        // For a transformed column the edge is taken, about the frame origin, into the column's
        // untransformed space, which is where the bands p1-p2 and p3-p4 lie.
        if (transformed) {
            applyMatrixToPoint(&a, &f.origin, inverse);
            applyMatrixToPoint(&b, &f.origin, inverse);
        }
        struct Band {
            kit::Point from, to, far;
            float testY;
        };
        // far is the band end the distance is measured from: the band's end point for side 1, its
        // start for side 2.
        const Band bands[2] = {{p1, p2, side == 1 ? p2 : p1, p1.y}, {p3, p4, side == 1 ? p4 : p3, p3.y}};
        for (const Band& band : bands) {
            kit::Point crossing{};
            const int kind = CMLineIntersection(&band.from, &band.to, &a, &b, &crossing);
            // The result is the largest distance from far, over every edge and both bands. A
            // crossing gives the distance to that point. A parallel edge gives the distance to its
            // start.
            if (kind == CMLinesIntersect) {
                result = std::max(result, CMDistance(&band.far, &crossing));
            } else if (kind == CMLinesParallel) {
                result = std::max(result, CMDistance(&band.far, &a));
            } else if (count > 2) {
                const bool outside = side == 1 ? (a.x < f.origin.x || b.x < f.origin.x)
                                               : (a.x > kit::maxX(f) || b.x > kit::maxX(f));
                const float lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
                if (outside && band.testY > lowY && band.testY < highY)
                    result = f.size.width;
            }
        }
    }
    return result;
}
