// The page view's services to text editing: opening and closing editing, hit
// tests and scrolling to pages, the info bar, redisplay on the document's
// notifications and the partial redraw of text.

#include "view/PageView.h"

#include "appkit/Window.h"
#include "core/Color.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/Paint.h"
#include "foundation/Services.h"
#include "graphics/DrawContext.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/InfoBarInset.h"
#include "view/PageDropTarget.h"
#include "view/PagePrinting.h"
#include "view/PageScrollView.h"
#include "view/RulerViewInset.h"

#include <algorithm>
#include <cmath>

namespace {

kit::Rect grown(const kit::Rect& r, float d) { return kit::insetRect(r, -d, -d); }

// The window's tab ruler shows the indent markers only while its text is
// edited: it is drawn again when editing begins or ends. Its panel redraws
// it only when the stops change.
void redisplayTabRuler(PageView& view)
{
    PageScrollView* scroll = view.pageScrollView();
    RulerViewInset* ruler = scroll ? scroll->horizontalRuler() : nullptr;
    if (ruler && ruler->isTabRuler())
        ruler->setNeedsDisplay(true);
}

} // namespace

// ---- Editing.

void PageView::beginEditingItem(TextColumn* textColumn)
{
    if (TextItem* column = textItemOf(textColumn))
        column->beginEditing(nullptr, this);
}

Page* PageView::editedPage() const
{
    TextItem* active = editing_ && document_ ? document_->selection().activeTextItem() : nullptr;
    return active ? active->page() : nullptr;
}

void PageView::redisplayOverhangs(const Page* was, const Page* now)
{
    if (was == now)
        return;
    // The edited page is drawn last, and drawn even inside a collapsed run:
    // its paper, and where its items reach past it over a neighbour's, are
    // drawn in another order now.
    kit::Rect area{};
    for (const Page* page : {was, now}) {
        if (!page)
            continue;
        area = kit::isEmptyRect(area) ? page->pageRect() : kit::unionRect(area, page->pageRect());
        for (const auto& item : page->pageItems()) {
            kit::Rect r{};
            item->getUpdateBounds(&r, this, true);
            if (!kit::containsRect(page->pageRect(), r))
                area = kit::isEmptyRect(area) ? r : kit::unionRect(area, r);
        }
    }
    area = kit::intersectionRect(grown(area, 1.0f), visibleOrBounds());
    if (!kit::isEmptyRect(area))
        setNeedsDisplayInRect(area);
}

void PageView::notifyItemIsEditing(TextColumn* textColumn)
{
    TextItem* column = textItemOf(textColumn);
    if (!document_ || !column)
        return;
    const kit::WeakLink<Page> was(editedPage());
    TextItem* active = document_->selection().activeTextItem();
    if (active && active->flow() == column->flow()) {
        if (active->isEditing() && active->editPageView())
            active->transferEditingInView(active->editPageView());
    } else {
        endEditingIfNeeded();
    }
    if (!editing_) {
        killChangeAtEditing_ = kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL).changeCount();
        UndoInfo* stack = document_->undoInfo();
        undoCountAtEditing_ = stack ? stack->undoCount() : 0;
        redisplayTabRuler(*this);
    }
    editing_ = true;
    document_->selection().setActiveTextItem(column);
    document_->selection().setSelection({column}, this);
    redisplayOverhangs(was.get(), editedPage());
}

void PageView::endEditingIfNeeded()
{
    if (!document_)
        return;
    const kit::WeakLink<Page> was(editedPage());
    if (editing_) {
        std::vector<Item*> selected = document_->selection().selected();
        if (!selected.empty()) {
            if (auto* column = dynamic_cast<TextItem*>(selected.front()))
                column->finishEditingInView(this);
            // While editing the list holds only the edited column.
            selected.pop_back();
            document_->selection().setSelection(selected, this);
        }
        editing_ = false;
        redisplayTabRuler(*this);
    }
    eraseTextCursor();
    if (document_->selection().activeTextItem())
        document_->selection().setActiveTextItem(nullptr);
    redisplayOverhangs(was.get(), editedPage());
}

// ---- Pages and hit tests.

kit::Rect PageView::adjustScroll(const kit::Rect& proposedVisibleRect)
{
    cache_.buildPageCache(proposedVisibleRect);
    return proposedVisibleRect;
}

std::vector<Page*> PageView::visiblePages() const
{
    // Drawn and asked from the cache's last entry to its first.
    const std::vector<kit::WeakLink<Page>>& cache = cache_.validPageCache();
    std::vector<Page*> pages;
    pages.reserve(cache.size());
    for (auto it = cache.rbegin(); it != cache.rend(); ++it)
        pages.push_back(it->get());
    return pages;
}

TextDocument* PageView::textDocument() const { return document_ ? document_->textDocument() : nullptr; }

Services* PageView::services() const { return document_ ? document_->services() : nullptr; }

std::string PageView::text(const std::string& key) const
{
    return tableString(services(), key);
}

ItemHost* PageView::hitHostAt(kit::Point point) const { return hitPageAt(point); }

Page* PageView::hitPageAt(kit::Point point) const
{
    const std::vector<Page*> pages = visiblePages();
    for (Page* page : pages) {
        kit::Rect r = page->pageRect();
        r.size.width += 1;
        r.size.height += 1;
        if (mouseInRect(point, r))
            return page;
    }
    return nullptr;
}

Item* PageView::hitItemAt(kit::Point point)
{
    // The page being edited lies on top: ask it first.
    std::vector<Page*> pages = visiblePages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Item* item = (*it)->hitAt(point, this))
            return item;
    return nullptr;
}

TextColumn* PageView::hitColumnAt(kit::Point point) { return dynamic_cast<TextItem*>(hitItemAt(point)); }

Page* PageView::mostVisiblePage() const
{
    const kit::Rect visible = visibleOrBounds();
    Page* best = nullptr;
    float bestArea = 0;
    for (Page* page : visiblePages()) {
        const kit::Rect r = kit::intersectionRect(page->pageRect(), visible);
        const float area = r.size.width * r.size.height;
        if (area > bestArea) {
            best = page;
            bestArea = area;
        }
    }
    return best;
}

kit::Rect PageView::visibleOrBounds() const
{
    const kit::Rect visible = visibleRect();
    return kit::isEmptyRect(visible) ? bounds() : visible;
}

// ---- Scrolling.

kit::Rect PageView::scrollRectForPage(const Page* page) const
{
    const kit::Rect visible = visibleOrBounds();
    if (!page)
        return visible;
    const kit::Rect p = page->pageRect();
    kit::Rect r = visible;
    // Along an axis where the page fits it is centred; where it does not,
    // the view shows the same place of the page the most visible page shows,
    // or the page's top, 5 points above it.
    const Page* reference = canDraw() ? mostVisiblePage() : nullptr;
    const bool keepPlace = reference && reference != page;
    const float width = visible.size.width, height = visible.size.height;
    if (p.size.width <= width)
        r.origin.x = p.origin.x - (width - p.size.width) / 2;
    else if (keepPlace && visible.origin.x >= reference->pageRect().origin.x)
        r.origin.x = p.origin.x + (visible.origin.x - reference->pageRect().origin.x);
    else
        r.origin.x = p.origin.x - (width - p.size.width) / 2;
    if (p.size.height <= height)
        r.origin.y = p.origin.y - (height - p.size.height) / 2;
    else if (keepPlace && visible.origin.y >= reference->pageRect().origin.y)
        r.origin.y = p.origin.y + (visible.origin.y - reference->pageRect().origin.y);
    else
        r.origin.y = p.origin.y - 5.0f;
    return r;
}

Item* PageView::hitItemAt(kit::Point point, std::string_view memberOf)
{
    std::vector<Page*> pages = visiblePages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Item* item = (*it)->hitAt(point, this, memberOf))
            return item;
    return nullptr;
}

kit::Rect PageView::centerScanRect(const kit::Rect& rect) const
{
    return convertRectFromView(kit::integralRect(convertRectToView(rect, nullptr)), nullptr);
}

// ---- Redisplay.

void PageView::invalidateRect(const kit::Rect& rect) { invalidRect_ = kit::unionRect(invalidRect_, rect); }

void PageView::invalidateItems(const std::vector<Item*>& items)
{
    for (Item* item : items) {
        kit::Rect r{};
        if (item)
            item->getUpdateBounds(&r, this, true);
        invalidateRect(r);
    }
}

void PageView::redisplayVisible(const kit::Rect& rect)
{
    const kit::Rect visible = visibleOrBounds();
    const kit::Rect area = kit::intersectionRect(kit::unionRect(rect, invalidRect_), visible);
    invalidRect_ = {};
    if (!kit::isEmptyRect(area))
        setNeedsDisplayInRect(area);
}

void PageView::notifyUpdateForRect(const kit::Rect& rect)
{
    redisplayVisible(kit::isEmptyRect(rect) ? visibleOrBounds() : rect);
}

void PageView::notifyUpdateForItems(const std::vector<kit::Object*>* items)
{
    if (!items) {
        redisplayVisible(visibleOrBounds());
        return;
    }
    kit::Rect area{};
    bool everywhere = document_ && document_->pageList().getEditingLayer() == DocumentPages::MasterLayer;
    for (kit::Object* object : *items) {
        auto* item = dynamic_cast<Item*>(object);
        if (!item)
            continue;
        // Master items show on many pages.
        everywhere = everywhere || item->masterFlags() != 0;
        kit::Rect r{};
        item->getUpdateBounds(&r, this, true);
        area = kit::unionRect(area, r);
    }
    redisplayVisible(everywhere ? visibleOrBounds() : area);
}

void PageView::notifyPlacedFiles(std::vector<GraphicLink*>& links, const kit::Rect& update)
{
    if (!document_)
        return;
    const kit::Rect visible = visibleOrBounds();
    const std::vector<Page*>& pages = document_->canvas().displayedPages();
    for (auto page = pages.rbegin(); page != pages.rend() && !links.empty(); ++page)
        (*page)->checkFiles(links, this, visible, update);
}

kit::Rect PageView::columnAreaOnPage(TextItem* column, const Page* page) const
{
    kit::Rect r{};
    column->getUpdateBounds(&r, this);
    return kit::offsetRect(r, page->pageRect().origin.x, page->pageRect().origin.y);
}

bool PageView::drawSelf(const kit::Rect& rect, bool useRect, TextColumn* fromColumn, TextColumn* toColumn,
                        int fromParagraph, int toParagraph)
{
    TextItem* fromItem = textItemOf(fromColumn);
    TextItem* toItem = textItemOf(toColumn);
    // Text is drawn in whole words: painted over what shows, it would
    // thicken, and an item under or over the column would be lost. So the
    // area is repainted whole, paper and items in their order, clipped to
    // it; every paragraph there is drawn, whatever the range.
    (void)fromParagraph;
    (void)toParagraph;
    if (!canDraw() || !fromItem || !document_)
        return true;
    const kit::Rect visible = visibleOrBounds();
    const kit::Rect area = grown(useRect && !kit::isEmptyRect(rect) ? rect : visible, 1.0f);
    const std::vector<Page*> pages = visiblePages();
    // The pages in view that the area meets, asked once: the walk below may
    // run along the whole chain (to its end after an idle layout).
    std::vector<const Page*> meeting;
    for (const Page* page : pages)
        if (page && kit::intersectsRect(page->pageRect(), area))
            meeting.push_back(page);
    const auto shown = [&](const Page* page) {
        return page && std::find(meeting.begin(), meeting.end(), page) != meeting.end();
    };
    kit::Rect damaged{};
    const auto add = [&](TextItem* column, const Page* page) {
        const kit::Rect r = kit::intersectionRect(columnAreaOnPage(column, page), area);
        if (!kit::isEmptyRect(r))
            damaged = kit::isEmptyRect(damaged) ? r : kit::unionRect(damaged, r);
    };
    if (meeting.empty()) {
        // No column shows in the area.
    } else if (fromItem->masterFlags() == 0) {
        for (TextItem* column = fromItem; column; column = column->nextColumn()) {
            if (shown(column->page()))
                add(column, column->page());
            if (column == toItem || column->nextColumn() == fromItem)
                break;
        }
    } else {
        // A master column shows on every page it may appear on.
        const int layer = document_->pageList().getEditingLayer();
        for (Page* page : pages)
            if (kit::intersectsRect(page->pageRect(), area) &&
                fromItem->canAppearOnPageNumber(page->absolutePageNumber(), layer))
                add(fromItem, page);
    }
    // What was invalidated before (a headline's old frame) goes with it.
    const kit::Rect invalid = kit::intersectionRect(invalidRect_, visible);
    invalidRect_ = {};
    if (!kit::isEmptyRect(invalid))
        damaged = kit::isEmptyRect(damaged) ? invalid : kit::unionRect(damaged, invalid);
    if (!kit::isEmptyRect(damaged))
        setNeedsDisplayInRect(damaged);
    return true;
}

kit::Rect PageView::textSelectionArea(TextFlow* flow) const
{
    TextSelection* selection = flow ? flow->textSelection() : nullptr;
    kit::Rect area{};
    if (!selection || !document_)
        return area;
    const kit::Rect visible = visibleOrBounds();
    const int layer = document_->pageList().getEditingLayer();
    for (Page* page : visiblePages()) {
        if (!kit::intersectsRect(page->pageRect(), visible))
            continue;
        // The page's columns and the master columns that show on it (more
        // than the page draws the highlight in does no harm: the area is
        // only repainted).
        std::vector<Item*> items;
        for (const auto& item : page->pageItems())
            items.push_back(item.get());
        for (const auto& item : document_->masters().masterItems())
            if (item->canAppearOnPageNumber(page->absolutePageNumber(), layer))
                items.push_back(item.get());
        for (Item* item : items) {
            auto* column = dynamic_cast<TextItem*>(item);
            if (!column || column->flow() != flow)
                continue;
            float m[4] = {1, 0, 0, 1};
            if (column->isTransformed())
                column->getMatrix(m);
            const kit::Point origin = kit::makePoint(page->pageRect().origin.x + column->frame().origin.x,
                                                     page->pageRect().origin.y + column->frame().origin.y);
            for (const kit::Rect& r : selection->highlightRectsInItem(column)) {
                // The corners as the column's matrix places them.
                float left = 0, top = 0, right = 0, bottom = 0;
                for (int corner = 0; corner < 4; ++corner) {
                    const float x = corner & 1 ? kit::maxX(r) : kit::minX(r);
                    const float y = corner & 2 ? kit::maxY(r) : kit::minY(r);
                    const float vx = m[0] * x + m[2] * y, vy = m[1] * x + m[3] * y;
                    left = corner ? std::min(left, vx) : vx;
                    right = corner ? std::max(right, vx) : vx;
                    top = corner ? std::min(top, vy) : vy;
                    bottom = corner ? std::max(bottom, vy) : vy;
                }
                const kit::Rect placed = kit::makeRect(origin.x + left, origin.y + top, right - left, bottom - top);
                area = kit::isEmptyRect(area) ? placed : kit::unionRect(area, placed);
            }
        }
    }
    return area;
}

void PageView::redisplayTextSelection(const kit::Rect& area)
{
    if (!canDraw() || kit::isEmptyRect(area))
        return;
    // Whole pixels around the highlight: it inverts every pixel it touches.
    const kit::Rect shown = kit::intersectionRect(grown(area, 1.0f), visibleOrBounds());
    if (kit::isEmptyRect(shown))
        return;
    setNeedsDisplayInRect(shown);
    if (kit::Window* w = window())
        w->displayIfNeeded();
}

void PageView::drawRect(const kit::Rect& rect)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    // Everything the area showed before goes: the canvas around the pages
    // first, then each page's paper, so that nothing is drawn over itself
    // and a highlight goes with its selection.
    if (context->isDrawingToScreen()) {
        context->gsave();
        context->setColor(*kit::Color::lightGrayColor());
        context->rectfill(rect);
        context->grestore();
    }
    if (!document_)
        return;
    // A printed page that bleeds shows what crosses its edges a little way
    // past them: the print operation's clip at the page's edge is widened.
    kit::Rect drawn = rect;
    if (!context->isDrawingToScreen() && PagePrinting::printingBleeds()) {
        drawn = kit::insetRect(rect, -DocumentPrinter::BleedMargin, -DocumentPrinter::BleedMargin);
        context->initclip();
        context->rectclip(drawn);
    }
    // Earliest page first, the edited one last; master items and page
    // decorations are the page's drawing.
    const Paint paint = this->paint(*context, drawn);
    const std::vector<Page*> found = context->isDrawingToScreen() ? visiblePages() : printing_->pagesMeeting(rect);
    // A layout finished while a page is drawn may make the collapsed runs
    // anew: the pages are held weakly.
    const std::vector<kit::WeakLink<Page>> pages(found.begin(), found.end());
    for (const auto& page : pages)
        if (page)
            page->drawSelfInView(paint, drawn);
    if (context->isDrawingToScreen()) {
        for (const auto& page : pages)
            if (page)
                caret_.placeCursorInDrawnColumns(page.get(), rect);
        caret_.drawTextCursor(*context, rect);
        dropTarget_->drawDropHighlight(*context, rect);
    }
}

Paint PageView::paint(kit::DrawContext& context, const kit::Rect& rect) const
{
    Paint paint = Paint::into(context, zoom_, rect);
    paint.showGraphics = showGraphics();
    return paint;
}
