/*
 * Adds header and footer insertion to the page view and text frame, forwards a font attribute to
 * the flow, and clamps window frames. On the page-view path the document's active text frame is
 * found, and a marker is inserted through the text-frame hook while focus is locked on the view.
 * The master flags are set on the frame the marker refers to, then the whole view is redrawn.
 * install points the window's frame-constraint hook at constrainFrameRect.
 */
#include "bundles/remotix/APIOverride.h"

#include "appkit/Window.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "document/LayoutDocument.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"

TextItem* PageViewAPIOverride::insertHeaderFooter(PageView& view, int type, int masterFlags)
{
    LayoutDocument* document = view.document();
    TextItem* column = document ? document->selection().activeTextItem() : nullptr;
    TextItem* made = nullptr;
    // With no active frame nothing is inserted and nullptr is answered, yet the view still
    // repaints whenever a document exists.
    if (column) {
        // Focus is held only around the insertion and released whether or not a frame came back.
        view.lockFocus();
        made = TextItemAPIOverride::_insertFooterHeader(*column, type, masterFlags, &view);
        view.unlockFocus();
    }
    // Headers and footers show on many pages: all of the view repaints.
    if (document && !document->textServices().isDispatching())
        document->display().notifyUpdate(&view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    return made;
}

TextItem* TextItemAPIOverride::_insertFooterHeader(TextItem& item, int type, int masterFlags, PageView* view)
{
    TextWordSpecial* marker = item.insertMarker(type, nullptr, view);
    if (!marker)
        return nullptr;
    // If the marker's referenced object is not a TextItem, no flags are set and nullptr is
    // answered.
    auto* frame = dynamic_cast<TextItem*>(marker->objectReference());
    if (frame)
        frame->setMasterFlags(masterFlags);
    return frame;
}

void TextFlowAPIOverride::setFontAttribute(TextFlow& flow, int attribute, bool onOrOff, TextItem* item)
{
    // The attribute is narrowed to unsigned short, so a value outside that range wraps.
    flow.setFontAttribute(static_cast<unsigned short>(attribute), onOrOff, item);
}

kit::Rect NSWindowAPIOverride::constrainFrameRect(const kit::Rect& frame, const kit::Rect& screen)
{
    kit::Rect r = frame;
    // The point test counts the right and top edges as outside.
    const kit::Point topLeft{r.origin.x, r.origin.y + r.size.height};
    // For example, with a screen at (0,0) sized 1440 by 900 and a frame at (50,800) with height
    // 200, the top-left y is 1000, which is 900 or more, so the frame counts as outside and moves
    // to x 100, y 700.
    const bool inside = topLeft.x >= screen.origin.x && topLeft.x < screen.origin.x + screen.size.width &&
                        topLeft.y >= screen.origin.y && topLeft.y < screen.origin.y + screen.size.height;
    if (RemotixGlobals::constrainWindow() && !inside) {
        r.origin.x = 100;
        // The y comes from the screen's height alone; the screen origin is not added.
        r.origin.y = screen.size.height - r.size.height;
    }
    // The size is clamped after the move, so a 1000-high frame on a 900-high screen first gets y
    // -100 and then height 900.
    if (screen.size.height < r.size.height)
        r.size.height = screen.size.height;
    if (screen.size.width < r.size.width)
        r.size.width = screen.size.width;
    return r;
}

void NSWindowAPIOverride::install()
{
    kit::Window::constrainFrameRectHook() = [](const kit::Rect& frame, const kit::Rect& screen) {
        return NSWindowAPIOverride::constrainFrameRect(frame, screen);
    };
}
