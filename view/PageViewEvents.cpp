// Events that enter the canvas, its cursor and tracking rectangles, and hit
// tests beyond the plain item hit.

#include "view/PageView.h"

#include "appkit/Application.h"
#include "appkit/Cursor.h"
#include "appkit/Event.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "document/CanvasView.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/PageGestures.h"
#include "view/PageNavigation.h"

#include <cstdio>

// A click on the canvas goes to the document to handle; with no document the click is dropped
// rather than passed up the responder chain.
void PageView::mouseDown(const kit::Event& event)
{
    if (document_)
        document_->mouseDown(event, this);
}

void PageView::keyDown(const kit::Event& event)
{
    // Page Up and Page Down step from the page in view; they move the caret
    // only while the caret is in view.
    const std::u16string& characters = event.characters();
    // If any of these modifiers is held, the page keys are left to the document and the responder
    // chain.
    const unsigned modifiers = kit::ShiftKeyMask | kit::ControlKeyMask | kit::AlternateKeyMask | kit::CommandKeyMask;
    // A key that arrives while the document's text services are dispatching is not read as a page
    // step.
    if (document_ && !document_->textServices().isDispatching() && characters.size() == 1 &&
        !(event.modifierFlags() & modifiers) &&
        (characters.front() == kit::PageUpFunctionKey || characters.front() == kit::PageDownFunctionKey) &&
        !(editing_ && kit::intersectsRect(caret_.cursorRect(), visibleOrBounds()))) {
        // Page Up steps back one page and Page Down steps forward one.
        navigation_->gotoNextPage(characters.front() == kit::PageUpFunctionKey ? -1 : 1);
        return;
    }
    // A key the document leaves goes up the responder chain.
    if (!document_ || !document_->keyDown(event, this))
        kit::View::keyDown(event);
}

void PageView::mouseEntered(const kit::Event& event)
{
    (void)event;
    kit::Cursor::setHiddenUntilMouseMoves(false);
}

void PageView::flagsChanged(const kit::Event& event)
{
    // A modifier may change the tool's cursor; not while typing.
    if (!editing_ && window())
        window()->invalidateCursorRectsForView(this);
    kit::View::flagsChanged(event);
}

void PageView::resetCursorRects()
{
    // The gestures' tracking rectangle is set up again on each reset, alongside the cursor
    // rectangle.
    gestures_->setTrackingRect();
    kit::Cursor* cursor = nullptr;
    if (ToolPalette* toolbar = DocumentPanels::shared().toolbar()) {
        const kit::Application& app = kit::Application::sharedApplication();
        // The palette chooses the cursor from the current event, so a modifier reported through
        // flagsChanged can change it; with no palette, or no cursor from it, the arrow is used.
        cursor = toolbar->correctCursor(app.currentEvent(), this);
    }
    const kit::Rect visible = visibleRect();
    // A view with nothing visible gets no cursor rectangle at all.
    if (!kit::isEmptyRect(visible))
        addCursorRect(visible, cursor ? cursor : kit::Cursor::arrowCursor());
}

void PageView::toggleShowObjectLinks(kit::Object* sender)
{
    (void)sender;
    showingObjectLinks_ = !showingObjectLinks_;
    setNeedsDisplay(true);
}

kit::Point PageView::pointOfEvent(const kit::Event& event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

// Sets *page to null first, so callers see null on every miss; a read-only document has no guide
// to hit.
Guide* PageView::hitGuideAt(kit::Point point, Page** page)
{
    if (page)
        *page = nullptr;
    if (!document_ || document_->isReadOnly())
        return nullptr;
    std::vector<Page*> pages = visiblePages();
    // Pages are tried from the last of visiblePages to the first, so the last listed page wins
    // where several hit.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Guide* guide = (*it)->hitGuideAt(point, this)) {
            if (page)
                *page = *it;
            return guide;
        }
    return nullptr;
}

// Only a knob of a selected item counts; a hit on an unselected item lets the search go on to the
// pages before it.
Item* PageView::hitKnobAt(kit::Point point, int* knob)
{
    if (!document_)
        return nullptr;
    std::vector<Page*> pages = visiblePages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Item* item = (*it)->hitKnobAt(point, this, knob); item && item->isSelected())
            return item;
    return nullptr;
}
