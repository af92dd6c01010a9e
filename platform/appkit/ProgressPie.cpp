/*
 * Draws a progress disc into the current context. setRatio clamps the fraction and asks for a
 * redraw only when it changes; drawRect paints a white disc, then the done sector in grey, then a
 * black rim.
 */
#include "appkit/ProgressPie.h"

#include "graphics/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace kit {

ProgressPie::ProgressPie(const Rect& frame) : View(frame) {}

void ProgressPie::setRatio(float ratio)
{
    // NaN fails every comparison, so it becomes 0 before clamping; 1.7 is kept as 1 and -0.2 as 0.
    const float kept = std::isnan(ratio) ? 0.0f : std::clamp(ratio, 0.0f, 1.0f);
    if (kept == ratio_)
        return;
    ratio_ = kept;
    setNeedsDisplay(true);
}

void ProgressPie::drawRect(const Rect& rect)
{
    (void)rect;
    DrawContext* c = DrawContext::current();
    if (!c)
        return;
    const Rect b = bounds();
    // One less than half the shorter side keeps the rim's stroke inside the bounds; 20 by 12 gives
    // 5.
    const float radius = std::min(width(b), height(b)) / 2 - 1;
    if (radius <= 0)
        return;
    const float cx = minX(b) + width(b) / 2;
    const float cy = minY(b) + height(b) / 2;
    c->gsave();
    c->setgray(1);
    c->newpath();
    c->arc(cx, cy, radius, 0, 360);
    c->fill();
    if (ratio_ > 0) {
        // From twelve o'clock, clockwise (in y-up coordinates).
        c->setgray(0.333f);
        c->newpath();
        c->moveto(cx, cy);
        // Below 1, arcn runs clockwise from 90 degrees to 90 - 360 * ratio; 0.25 ends at 0
        // degrees, three o'clock.
        if (ratio_ >= 1)
            c->arc(cx, cy, radius, 0, 360);
        else
            c->arcn(cx, cy, radius, 90, 90 - 360 * ratio_);
        c->closepath();
        c->fill();
    }
    c->setgray(0);
    c->setlinewidth(1);
    c->newpath();
    c->arc(cx, cy, radius, 0, 360);
    c->stroke();
    c->grestore();
}

} // namespace kit
