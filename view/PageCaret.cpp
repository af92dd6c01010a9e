// The text cursor of a page view: placed where the edited text shows it, a
// delayed message every 0.6 s that shows and hides it, and its area marked
// for the next display.

#include "view/PageCaret.h"

#include "appkit/Window.h"
#include "core/Color.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "graphics/DrawContext.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

#include <algorithm>
#include <cmath>

kit::Rect PageCaret::caretRectInColumn(const textPoint* point, TextItem* column, TextItem** holder)
{
    if (TextFlow* flow = column ? column->flow() : nullptr) {
        TextColumn* found = holder ? *holder : nullptr;
        const kit::Rect rect = flow->caretRectInColumn(point, column, holder ? &found : nullptr);
        if (holder)
            *holder = textItemOf(found);
        return rect;
    }
    if (holder)
        *holder = column;
    return {};
}

void PageCaret::moveCursorToTextPoint(const textPoint* point, TextColumn* textColumn, bool forceErase)
{
    TextItem* column = textItemOf(textColumn);
    if (!column || !point)
        return;
    TextItem* holder = column;
    kit::Rect caret = caretRectInColumn(point, column, &holder);
    if (!holder)
        holder = column;
    Page* page = holder->page();
    // A caret in a collapsed run opens the run first.
    if (LayoutDocument* document = view_.document(); page && page->isCollapsed() && document) {
        if (PageSet* run = document->canvas().pageSetForCollapsedPage(page))
            document->pageList().expandPages(-1, run->offset());
    }
    // Only the part of the caret inside its column shows; a caret wholly
    // outside it shows none.
    const float frameHeight = holder->frame().size.height;
    if (caret.origin.y >= frameHeight || (caret.origin.y < 0 && caret.origin.y + caret.size.height <= 0)) {
        eraseTextCursor();
        return;
    }
    if (caret.origin.y < 0) {
        caret.size.height += caret.origin.y;
        caret.origin.y = 0;
    }
    caret.size.height = std::min(caret.size.height, frameHeight - caret.origin.y);
    kit::Point origin = holder->frame().origin;
    holder->convertToView(&origin);
    if (caret.size.width <= 0)
        caret.size.width = 1;
    // A turned or scaled column's caret stands as its text does: through
    // the column's matrix about the frame's origin. Drawing keeps the caret
    // inside the column also sideways.
    cursorOrigin_ = origin;
    cursorLocal_ = caret;
    cursorMatrix_ = {1, 0, 0, 1};
    if (holder->isTransformed())
        holder->getMatrix(cursorMatrix_.data());
    const float columnWidth = holder->frame().size.width;
    if (holder->isTransformed()) {
        const kit::Point top = caretPointInView(caret.origin.x, kit::minY(caret));
        const kit::Point bottom = caretPointInView(caret.origin.x, kit::maxY(caret));
        caret = kit::makeRect(std::min(top.x, bottom.x), std::min(top.y, bottom.y), std::fabs(top.x - bottom.x),
                              std::fabs(top.y - bottom.y));
        caret.size.width = std::max(caret.size.width, 1.0f);
        caret.size.height = std::max(caret.size.height, 1.0f);
        cursorClip_ = caret;
    } else {
        caret.origin.x += origin.x;
        caret.origin.y += origin.y;
        cursorClip_ = kit::makeRect(origin.x, origin.y, columnWidth, frameHeight);
    }
    const kit::Rect old = cursorRect_;
    const bool wasShown = cursorShown_;
    const bool moved = !cursorShown_ || !kit::equalRects(old, caret);
    cursorRect_ = caret;
    cursorShown_ = true;
    // A caret that moved shows at once and blinks from there.
    if (moved || forceErase)
        restartBlink();
    if (wasShown && (moved || forceErase))
        refreshCaretArea(old);
    // Marking the caret's area while it is drawn would only draw it again.
    if (moved || forceErase || !placingCaretWhileDrawing_)
        refreshCaretArea(caret);
}

void PageCaret::eraseTextCursor()
{
    if (!cursorShown_)
        return;
    cursorShown_ = false;
    cursorCycle_ = false;
    kit::Receiver::cancelPreviousPerformRequestsWithTarget(&view_, "drawCursor:", &view_);
    refreshCaretArea(cursorRect_);
}

kit::Point PageCaret::caretPointInView(float x, float y) const
{
    const auto& m = cursorMatrix_;
    return kit::makePoint(cursorOrigin_.x + m[0] * x + m[2] * y, cursorOrigin_.y + m[1] * x + m[3] * y);
}

void PageCaret::restartBlink()
{
    cursorCycle_ = true;
    kit::Receiver::cancelPreviousPerformRequestsWithTarget(&view_, "drawCursor:", &view_);
    view_.performSelector("drawCursor:", &view_, BlinkInterval);
}

void PageCaret::drawCursor(kit::Object* sender)
{
    const LayoutDocument* document = view_.document();
    if (!cursorShown_ || (document && document->isReadOnly()))
        return;
    if (!sender)
        cursorCycle_ = false;
    else if (sender != &view_)
        cursorCycle_ = true;
    else
        cursorCycle_ = !cursorCycle_;
    refreshCaretArea(cursorRect_);
    if (sender) {
        kit::Receiver::cancelPreviousPerformRequestsWithTarget(&view_, "drawCursor:", &view_);
        view_.performSelector("drawCursor:", &view_, BlinkInterval);
    }
}

void PageCaret::refreshCaretArea(const kit::Rect& caret)
{
    view_.setNeedsDisplayInRect(kit::insetRect(caret, -1, -1));
}

void PageCaret::drawTextCursor(kit::DrawContext& context, const kit::Rect& rect) const
{
    const LayoutDocument* document = view_.document();
    if (!isCursorDrawn() || !document || document->isReadOnly())
        return;
    // Only in the key window, over an edited column with no text selected.
    const kit::Window* w = view_.window();
    TextItem* column = document->selection().activeTextItem();
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!w || !w->isKeyWindow() || !flow || !column->isEditing())
        return;
    if (const TextSelection* selection = flow->textSelection(); selection && !selection->isEmpty())
        return;
    const kit::Rect caret = kit::intersectionRect(cursorRect_, cursorClip_);
    if (kit::isEmptyRect(caret) || !kit::intersectsRect(kit::insetRect(caret, -1, -1), rect))
        return;
    const kit::Matrix& m = context.currentmatrix();
    const auto device = [&m](float x, float y) {
        return kit::makePoint(m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
    };
    if (cursorMatrix_ != std::array<float, 4>{1, 0, 0, 1}) {
        // Along the turned column's vertical, one device pixel thick.
        const kit::Point a = caretPointInView(kit::minX(cursorLocal_), kit::minY(cursorLocal_));
        const kit::Point b = caretPointInView(kit::minX(cursorLocal_), kit::maxY(cursorLocal_));
        const kit::Point from = device(a.x, a.y), to = device(b.x, b.y);
        context.gsave();
        context.setmatrix(kit::Matrix::identity());
        context.setColor(*kit::Color::blackColor());
        context.setlinewidth(1.0f);
        context.moveto(from.x, from.y);
        context.lineto(to.x, to.y);
        context.stroke();
        context.grestore();
        return;
    }
    // One whole device pixel wide whatever the zoom, so that a redraw of
    // part of the caret paints the same pixels as a redraw of all of it.
    const kit::Point top = device(kit::minX(caret), kit::minY(caret));
    const kit::Point bottom = device(kit::minX(caret), kit::maxY(caret));
    const float left = std::floor(std::min(top.x, bottom.x));
    const float low = std::round(std::min(top.y, bottom.y));
    const float high = std::round(std::max(top.y, bottom.y));
    if (high <= low)
        return;
    context.gsave();
    context.setmatrix(kit::Matrix::identity());
    context.setColor(*kit::Color::blackColor());
    context.rectfill(left, low, 1.0f, high - low);
    context.grestore();
}

void PageCaret::placeCursorInDrawnColumns(Page* page, const kit::Rect& rect)
{
    // The caret follows the text it stands in as that text is drawn: in an
    // edited column that showed the caret's paragraph, without a selection.
    // Drawing changes nothing: a caret on a collapsed page would open its
    // run in the middle of the drawing.
    if (page->isCollapsed())
        return;
    const kit::Rect onPage = kit::offsetRect(rect, -page->pageRect().origin.x, -page->pageRect().origin.y);
    for (const auto& item : page->pageItems()) {
        auto* column = dynamic_cast<TextItem*>(item.get());
        TextFlow* flow = column ? column->flow() : nullptr;
        if (!flow || !column->isEditing() || !column->shouldDrawInRect(onPage))
            continue;
        if (const TextSelection* selection = flow->textSelection(); selection && !selection->isEmpty())
            continue;
        textPoint caret{};
        flow->getCurrentTextPoint(&caret);
        const int first = column->startParagraph();
        if (first < 0 || caret.paragraph < first || caret.paragraph > column->endParagraph())
            continue;
        placingCaretWhileDrawing_ = true;
        view_.moveCursorToTextPoint(&caret, column, false);
        placingCaretWhileDrawing_ = false;
    }
}
