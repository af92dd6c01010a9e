/*
 * Builds the page view from helper objects, each of which is handed the view itself. It is built
 * from feedback, navigation, gestures, window delegate, drop target, printing and four command
 * groups. Named actions route drag-destination and menu-validation lookups to the drop target and
 * the command table, and the cursor blink to the caret. Ruler and info-bar state come from the
 * enclosing PageScrollView, and page-status notices are forwarded to it. Locking focus resets item
 * drawing state and publishes the view's zoom in CMZoomStatus.
 */
#include "view/PageView.h"
#include "view/PageScrollView.h"

#include "appkit/Event.h"
#include "appkit/MenuItem.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/CMGeometry.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/DrawContext.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageClipboardCommands.h"
#include "view/PageDropTarget.h"
#include "view/PageFeedback.h"
#include "view/PageGestures.h"
#include "view/PageItemCommands.h"
#include "view/PageNavigation.h"
#include "view/PagePrinting.h"
#include "view/PageTextCommands.h"
#include "view/PageViewCommands.h"
#include "view/PageWindowDelegate.h"

PageView::PageView(const kit::Rect& frameRect)
    : kit::View(frameRect), feedback_(std::make_unique<PageFeedback>(*this)),
      navigation_(std::make_unique<PageNavigation>(*this)), gestures_(std::make_unique<PageGestures>(*this)),
      windowDelegate_(std::make_unique<PageWindowDelegate>(*this)),
      dropTarget_(std::make_unique<PageDropTarget>(*this)), printing_(std::make_unique<PagePrinting>(*this))
{
    // The command groups are made after the helpers. commands_ must exist before the
    // menuValidation action can return it and before registerActions runs.
    commands_ = std::make_unique<PageViewCommands>(*this);
    itemCommands_ = std::make_unique<PageItemCommands>(*this);
    textCommands_ = std::make_unique<PageTextCommands>(*this);
    clipboardCommands_ = std::make_unique<PageClipboardCommands>(*this);
    setAction("draggingDestination", [this](kit::Object*) -> kit::Object* { return dropTarget_.get(); });
    setAction("menuValidation", [this](kit::Object*) -> kit::Object* { return commands_.get(); });
    commands_->registerActions();
    setAction("drawCursor:", [this](kit::Object* sender) -> kit::Object* {
        caret_.drawCursor(sender);
        return nullptr;
    });
}

// Pending perform requests aimed at this view are cancelled so none fires after it is gone.
PageView::~PageView()
{
    // The window's tracking rectangle holds the view weakly; a blink still
    // pending must not reach it.
    cancelPreviousPerformRequestsWithTarget(this);
}

// Turning on replaces the held page. Turning off clears it only when this page is the one held, so
// switching off an older page leaves a newer highlight in place.
void PageView::highlight(Page* page, bool flag)
{
    if (flag)
        highlighted_ = page;
    else if (highlighted_ == page)
        highlighted_.reset();
    // The page draws its frame as the document's active page: its edges
    // repaint, to show the frame or take it away.
    if (page)
        page->highlight(flag, this);
}

void PageView::notifyUpdatePageStatus()
{
    if (PageScrollView* scroll = pageScrollView())
        scroll->notifyUpdatePageStatus();
}

// Null when the enclosing scroll view is not a PageScrollView; the queries below then answer false
// and the notice is dropped.
PageScrollView* PageView::pageScrollView() const
{
    return dynamic_cast<PageScrollView*>(enclosingScrollView());
}

bool PageView::rulersAreVisible() const
{
    const PageScrollView* scroll = pageScrollView();
    return scroll && scroll->rulerIsVisible();
}

bool PageView::infoBarIsVisible() const
{
    const PageScrollView* scroll = pageScrollView();
    return scroll && scroll->infoBarIsVisible();
}

// Without a document, graphics count as shown.
bool PageView::showGraphics() const { return !document_ || document_->display().showGraphics(); }

// Resets the items' drawing state on the given context and stores this view's zoom in
// CMZoomStatus.
void PageView::lockFocus(kit::DrawContext& context)
{
    Item::resetAll(context);
    CMZoomStatus = zoom_;
}

// Locks the view first, then applies the same set-up to the current context if one exists.
void PageView::lockFocus()
{
    kit::View::lockFocus();
    if (kit::DrawContext* context = kit::DrawContext::current())
        lockFocus(*context);
}

// Converts the event's window location into this view's coordinates.
kit::Point PageView::locationInView(const kit::Event& event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

