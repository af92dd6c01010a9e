// The zoom commands of the document window (popup, panel, fit selection,
// shrink-wrap) and the units, layer and visibility popups.

#include "view/PageScrollView.h"

#include "appkit/Application.h"
#include "appkit/ClipView.h"
#include "appkit/Form.h"
#include "appkit/FormCell.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/UnitsInfo.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "view/PageGestures.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/PageWindowServices.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Beeps and shows a one-button alert with the Zoom title and the no-selection message.
// fitSelection and shrinkWrap call it when the selection has no area.
void noSelection(const PageView& view)
{
    const Strings* strings = view.services();
    kit::beep();
    kit::runAlertPanel(stringFor(strings, "Zoom"), stringFor(strings, "ZoomNoSelection"), stringFor(strings, "OK"), "",
                       "");
}

// Formats a factor as a whole percentage, e.g. 1.5 gives "150%" and 0.333 gives "33%". Popup
// titles are matched against this exact text.
std::string zoomTitle(float zoom)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", double(zoom) * 100.0);
    return text;
}

// A percentage as typed or listed: digits, an optional "%", nothing else.
bool readPercent(const std::string& title, long* percent)
{
    const char* begin = title.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // No digits, or a number outside long's range, rejects the title.
    if (end == begin || errno != 0)
        return false;
    // Spaces may stand between number and sign, so "150 %" reads as 150, while "150x" fails at the
    // final check.
    while (*end == ' ')
        ++end;
    if (*end == '%')
        ++end;
    if (*end != '\0')
        return false;
    *percent = value;
    return true;
}

// Stays a zero rect when the view has no document; callers treat zero width or height as no
// selection.
kit::Rect selectionRect(PageView* view)
{
    kit::Rect rect{};
    if (LayoutDocument* doc = view->document())
        view->gestures().getSelectedBounds(doc->selection().selected(), &rect);
    return rect;
}

} // namespace

// Selects the entry already titled with this zoom. Otherwise it replaces the custom entry with a
// freshly inserted one.
void PageScrollView::updateZoomPopup(float zoom)
{
    kit::PopUpButton* popup = zoomPopup_;
    if (!popup)
        return;
    const std::string title = zoomTitle(zoom);
    if (kit::MenuItem* item = popup->itemWithTitle(title)) {
        popup->selectItem(item);
        return;
    }
    // The previous custom entry, searched from the end, goes first, so custom zooms do not pile
    // up.
    for (int i = popup->numberOfItems() - 1; i >= 0; --i)
        if (popup->itemAtIndex(i)->tag() == CustomZoomTag) {
            popup->removeItemAtIndex(i);
            break;
        }
    // Inserts after the last percentage entry not above the zoom. E.g. with 50%, 100%, 200% listed
    // and zoom 1.5, 200% fails, 100% matches at index 1, and "150%" goes in at 2. With no smaller
    // entry it goes first.
    int at = 0;
    for (int i = popup->numberOfItems() - 1; i >= 0; --i) {
        long percent = 0;
        // Entries that are no percentage ("Other...") are passed over.
        if (readPercent(popup->itemTitleAtIndex(i), &percent) && double(percent) / 100.0 <= double(zoom)) {
            at = i + 1;
            break;
        }
    }
    kit::MenuItem* item = popup->insertItemWithTitle(title, at);
    // If the insertion yields no item, the selection stays as it was.
    if (item) {
        item->setTag(CustomZoomTag);
        popup->selectItem(item);
    }
}

// The popup is only rebuilt when its selected title differs from the view's zoom, so a matching
// custom or listed entry stays untouched.
void PageScrollView::notifyUpdateZoomTitle()
{
    PageView* view = pageView();
    if (!view || !zoomPopup_)
        return;
    if (zoomPopup_->titleOfSelectedItem() != zoomTitle(view->zoom()))
        updateZoomPopup(view->zoom());
}

void PageScrollView::zoomAction(kit::Object* sender)
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
    PageView* view = pageView();
    if (!popup || !view)
        return;
    long percent = 0;
    // A title that does not read as a percentage of the zoom range changes
    // nothing (it once gave a zoom of 0).
    if (!readPercent(popup->titleOfSelectedItem(), &percent) || percent < 10 || percent > 1600) {
        // Reselects the entry for the current zoom so the popup does not keep showing the rejected
        // choice.
        updateZoomPopup(view->zoom());
        return;
    }
    // E.g. "200%" becomes 2.0. The popup is updated before zooming.
    const float zoom = static_cast<float>(percent) / 100.0f;
    updateZoomPopup(zoom);
    view->navigation().zoomTo(zoom);
    // Retiles and redraws after the zoom so the scroll view's layout and controls follow the
    // zoomed page view.
    tile();
    setNeedsDisplay(true);
    // A choice in the list may come between events: show it now.
    if (kit::Window* w = window())
        w->displayIfNeeded();
    // An all-zero cursor rect means there is no caret to follow, and the scroll stays where zoomTo
    // left it.
    const kit::Rect cursor = view->textCursorRect();
    LayoutDocument* doc = view->document();
    if (!doc || (cursor.size.width == 0 && cursor.size.height == 0 && cursor.origin.x == 0 && cursor.origin.y == 0))
        return;
    const std::vector<Item*> selected = doc->selection().selected();
    // The caret is brought into view, with 10 units of margin per side, only while a single text
    // item is selected and being edited.
    if (selected.size() == 1 && dynamic_cast<TextItem*>(selected.front()) && view->isEditing())
        view->scrollRectToVisible(kit::insetRect(cursor, -10.0f, -10.0f));
}

// Runs the shared zoom panel modally. The view tagged 5 holds the buttons, wired to zButtonAction,
// and the view tagged 6 is a form whose first cell starts with the current zoom in percent.
void PageScrollView::zoom(kit::Object* sender)
{
    (void)sender;
    PageView* view = pageView();
    PageWindowServices* services = PageWindowServices::shared();
    auto* panel = dynamic_cast<kit::Window*>(services ? services->zoomPanel(true) : nullptr);
    if (!view || !panel || !panel->contentView())
        return;
    auto* buttons = dynamic_cast<kit::Control*>(panel->contentView()->viewWithTag(5));
    auto* form = dynamic_cast<kit::Form*>(panel->contentView()->viewWithTag(6));
    if (!form || !form->cellAtIndex(0))
        return;
    if (buttons) {
        buttons->setTarget(this);
        buttons->setAction("zButtonAction:");
    }
    // E.g. a zoom of 1.25 shows "125".
    form->cellAtIndex(0)->setStringValue(std::to_string(std::lround(double(view->zoom()) * 100.0)));
    form->selectText(nullptr);
    // zButtonAction ends the modal run with 1 for a confirming button and 0 otherwise. Only 1
    // applies the typed value.
    const int code = kit::Application::sharedApplication().runModalForWindow(panel);
    if (code != 1)
        return;
    // The typed percent becomes a factor: "250" gives 2.5. The small tolerance still admits 10 and
    // 1600 after float rounding.
    const double zoom = double(form->cellAtIndex(0)->floatValue()) / 100.0;
    // Outside the zoom range (or no number at all) the typed value is
    // ignored without a word.
    if (!(zoom >= 0.1 - 1e-9 && zoom <= 16.0 + 1e-9))
        return;
    updateZoomPopup(static_cast<float>(zoom));
    view->navigation().zoomTo(static_cast<float>(zoom));
    tile();
    setNeedsDisplay(true);
}

// A selected tag of -1 is ignored and the panel stays up. Any other nonzero tag confirms, while 0
// or a sender that is not a control cancels. Either way the panel is then ordered out.
void PageScrollView::zButtonAction(kit::Object* sender)
{
    auto* control = dynamic_cast<kit::Control*>(sender);
    const int tag = control ? control->selectedTag() : 0;
    if (tag == -1)
        return;
    kit::Application::sharedApplication().stopModalWithCode(tag != 0 ? 1 : 0);
    PageWindowServices* services = PageWindowServices::shared();
    if (auto* panel = dynamic_cast<kit::Window*>(services ? services->zoomPanel(false) : nullptr))
        panel->orderOut(nullptr);
}

// Chooses the largest zoom, rounded down to whole percents, at which the selection plus a margin
// fills the visible area, then centres on it.
void PageScrollView::fitSelection(kit::Object* sender)
{
    (void)sender;
    PageView* view = pageView();
    if (!view)
        return;
    const float zoom = view->zoom();
    kit::Rect sel = selectionRect(view);
    const kit::Rect visible = view->visibleRect();
    if (sel.size.width <= 0 || sel.size.height <= 0) {
        updateZoomPopup(zoom);
        noSelection(*view);
        return;
    }
    // Adds 5 on-screen units per side; dividing by the zoom turns that into page units.
    sel = kit::insetRect(sel, -5.0f / zoom, -5.0f / zoom);
    // visible is measured in page units at the current zoom, so f scales that zoom. E.g. at zoom
    // 1, a 400x300 area and a selection grown to 110x110 give min(3.63, 2.72), so the new zoom is
    // floor(272.7)/100 = 2.72.
    double f = double(visible.size.width) / sel.size.width;
    f = std::min(f, double(visible.size.height) / sel.size.height);
    double fitted = std::floor(f * zoom * 100.0) / 100.0;
    // A hairline would zoom thousands of times: the zoom range holds.
    fitted = std::clamp(fitted, double(PageNavigation::MinZoom), double(PageNavigation::MaxZoom));
    const auto newZoom = static_cast<float>(fitted);
    // w and h are the visible size in page units at the new zoom. Insetting by half the difference
    // yields a rect of that size centred on the selection, which is zoomTo's target.
    const float w = visible.size.width * zoom / newZoom;
    const float h = visible.size.height * zoom / newZoom;
    const kit::Rect target = kit::insetRect(sel, (sel.size.width - w) / 2.0f, (sel.size.height - h) / 2.0f);
    updateZoomPopup(newZoom);
    view->navigation().zoomTo(newZoom, target);
    tile();
}

// Resizes the window to show just the selection plus margin at the unchanged zoom. A selection
// larger than the visible area leaves the window as it is.
void PageScrollView::shrinkWrap(kit::Object* sender)
{
    (void)sender;
    PageView* view = pageView();
    kit::Window* w = window();
    if (!view || !w)
        return;
    const float zoom = view->zoom();
    kit::Rect sel = selectionRect(view);
    const kit::Rect visible = view->visibleRect();
    if (sel.size.width <= 0 || sel.size.height <= 0) {
        noSelection(*view);
        updateZoomPopup(zoom);
        return;
    }
    if (sel.size.width > visible.size.width || sel.size.height > visible.size.height) {
        updateZoomPopup(zoom);
        return;
    }
    constexpr unsigned style = kit::ResizableWindowMask;
    // Each scroller the view has adds its width, since it takes room beside the clip view.
    const float extraW = hasVerticalScroller() ? scrollerWidth() : 0.0f;
    const float extraH = hasHorizontalScroller() ? scrollerWidth() : 0.0f;
    const kit::Rect content = w->contentRect();
    // Turns a page rect into a window frame. The rect is grown 5 screen units per side, passed
    // through centerScanRect, converted to window coordinates, shifted by the content origin and
    // widened for the scrollers.
    const auto frameFor = [&](const kit::Rect& r) {
        const kit::Rect grown = view->centerScanRect(kit::insetRect(r, -5.0f / zoom, -5.0f / zoom));
        const kit::Rect base = view->convertRectToView(grown, nullptr);
        // The scrollers sit left of and below the selection.
        const kit::Rect onScreen =
            kit::makeRect(content.origin.x + base.origin.x - extraW, content.origin.y + base.origin.y - extraH,
                          base.size.width + extraW, base.size.height + extraH);
        return kit::Window::frameRectForContentRect(onScreen, style);
    };
    kit::Rect frame = frameFor(sel);
    // A frame below 256x140 is handled here. The least content size is turned into page units, and
    // the selection grows evenly by half the shortfall beyond its 10-unit margin. The rebuilt
    // frame is then raised to at least 256x140.
    if (frame.size.width < 256.0f || frame.size.height < 140.0f) {
        const kit::Rect least = kit::Window::contentRectForFrameRect(kit::makeRect(0, 0, 256, 140), style);
        const float minW = (least.size.width - extraW) / zoom;
        const float minH = (least.size.height - extraH) / zoom;
        const float growW = sel.size.width + 10.0f / zoom < minW ? (minW - sel.size.width - 10.0f / zoom) / 2 : 0;
        const float growH = sel.size.height + 10.0f / zoom < minH ? (minH - sel.size.height - 10.0f / zoom) / 2 : 0;
        sel = kit::insetRect(sel, -growW, -growH);
        frame = frameFor(sel);
        frame.size.width = std::max(frame.size.width, 256.0f);
        frame.size.height = std::max(frame.size.height, 140.0f);
    }
    // Flushing is held off so the resize and the scroll appear together in a single flush.
    w->disableFlushWindow();
    w->setFrame(frame, true);
    view->scrollRectToVisible(sel);
    w->enableFlushWindow();
    w->flushWindow();
    // The zoom did not change; the popup is reselected to match it.
    updateZoomPopup(zoom);
}

// ---- Units, layer, visibility.

void PageScrollView::unitsAction(kit::Object* sender)
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
    kit::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    PageView* view = pageView();
    LayoutDocument* doc = view ? view->document() : nullptr;
    // Tag -1 marks an entry that is not a unit. Choosing the unit already set does nothing;
    // otherwise the units change and the document's display passes the notice on.
    if (!item || item->tag() == -1 || !doc || !doc->unitsInfo())
        return;
    if (item->tag() == doc->unitsInfo()->units())
        return;
    doc->unitsInfo()->setUnits(item->tag());
    doc->display().notifyUpdateUnits(view);
}

void PageScrollView::layerAction(kit::Object* sender)
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
    kit::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    PageView* view = pageView();
    LayoutDocument* doc = view ? view->document() : nullptr;
    if (!item || !doc)
        return;
    int layer = 0;
    // Popup tag 0 edits layer 2 and tag 1 edits layer 1.
    switch (item->tag()) {
    case 0: layer = 2; break;
    case 1: layer = 1; break;
    default:
        std::cerr << "you forgot to add cases to layerAction for layer popup\n";
        return;
    }
    if (doc->pageList().getEditingLayer() == layer)
        return;
    // On a real change the selection is emptied and both the scroll view and the page view redraw.
    doc->pageList().setEditingLayer(layer);
    doc->selection().setSelection({}, view);
    setNeedsDisplay(true);
    view->setNeedsDisplay(true);
}

// Sets only the popup's title, not its selection: value 0 shows the LayerPages string, and any
// other value shows LayerMaster.
void PageScrollView::setLayerValue(int value)
{
    if (layerPopup_)
        layerPopup_->setTitle(stringFor(pageView() ? pageView()->services() : nullptr,
                                        value == 0 ? "LayerPages" : "LayerMaster"));
}

void PageScrollView::visibilityAction(kit::Object* sender)
{
    auto* popup = dynamic_cast<kit::PopUpButton*>(sender);
    kit::MenuItem* item = popup ? popup->selectedItem() : nullptr;
    PageView* view = pageView();
    LayoutDocument* doc = view ? view->document() : nullptr;
    if (!item || !doc)
        return;
    // The item's tag becomes the page list's element visibility.
    doc->pageList().setVisibilityOfElements(static_cast<short>(item->tag()));
    std::vector<Item*> kept;
    bool dropped = false;
    // Each selected item is checked against the master items. Masters leave the selection, and the
    // selection is reset only if one was removed.
    for (Item* selectedItem : doc->selection().selected()) {
        const bool master = std::any_of(doc->masters().masterItems().begin(), doc->masters().masterItems().end(),
                                        [&](const auto& m) { return m.get() == selectedItem; });
        if (master)
            dropped = true;
        else
            kept.push_back(selectedItem);
    }
    if (dropped)
        doc->selection().setSelection(kept, view);
    setNeedsDisplay(true);
    view->setNeedsDisplay(true);
}
