#pragma once

// What is dragged onto a page view, owned by the view: it tells what a drop
// would do where the pointer is, frames where it lands, and does each kind
// of drop (files, pictures at the point, onto an item, a paragraph style
// onto a paragraph, a colour onto an item or text) through its view. The
// window finds it through its view's "draggingDestination" message.

#include "appkit/DraggingDestination.h"
#include "core/Color.h"
#include "core/Geometry.h"
#include "core/Object.h"

#include <string>

namespace kit {
class DrawContext;
}
class PageView;

class PageDropTarget : public kit::Object, public kit::DraggingDestination {
public:
    explicit PageDropTarget(PageView& view) : view_(view) {}

    std::string className() const override { return "PageDropTarget"; }

    // Operations: 0 none, 1 copy, 2 link, 4 generic.
    int draggingEntered(kit::DraggingInfo& info) override;
    int draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo& info) override;
    bool prepareForDragOperation(kit::DraggingInfo& info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;
    void concludeDragOperation(kit::DraggingInfo& info) override;
    // The operation a drop at the drag's location would do, and the frame
    // (view coordinates; empty for none) that shows where it lands.
    int calcDragInfo(kit::DraggingInfo& info, kit::Rect* rect);
    // point: in window coordinates.
    void acceptColor(const kit::ColorRef& color, kit::Point point);
    kit::Rect dropRect() const { return dropRect_; }
    // The frame of the drop rectangle over what rect shows.
    void drawDropHighlight(kit::DrawContext& context, const kit::Rect& rect) const;

private:
    void toggleDropHighlight(const kit::Rect& rect);

    PageView& view_;
    kit::Rect dropRect_{};
};

// Colours as they travel on the colour pasteboard type; nil for data that
// holds no colour.
std::string PageViewColorData(const kit::ColorRef& color);
kit::ColorRef PageViewColorFromData(const std::string& data);
