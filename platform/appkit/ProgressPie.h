#pragma once

#include "appkit/View.h"

namespace kit {

// A disc that fills clockwise from the top as work advances: the part done
// is dark, the rest white, under a black rim.
class ProgressPie : public View {
public:
    explicit ProgressPie(const Rect& frame = {});

    std::string className() const override { return "ProgressPie"; }

    // The fraction done: kept between 0 and 1 (what is not a number is 0).
    void setRatio(float ratio);
    float ratio() const { return ratio_; }

    void drawRect(const Rect& rect) override;

private:
    float ratio_ = 0;
};

} // namespace kit
