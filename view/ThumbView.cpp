// Page thumbnails: the navigator's matrix and the cell that draws one page
// picture with its label.

#include "view/ThumbView.h"

#include "appkit/ClipView.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/PageNumbers.h"
#include "graphics/DrawContext.h"
#include "graphics/Font.h"
#include "graphics/Image.h"

#include <cstddef>

// Draws page thumbnails for a page navigator. PageCell draws its image inset by 2 points and, when
// its window is a ThumbWindow with a document, labels it with the page number or range for its tag
// and copies that label into the window's number field. An off, unhighlighted cell is then washed
// out with half-transparent white. highlight() repaints only what the new state needs. ThumbView
// is a list-mode cell matrix whose prototype PageCell carries the image; copies keep the same
// image pointer.
std::unique_ptr<kit::Cell> PageCell::copy() const
{
    auto cell = std::make_unique<PageCell>();
    copySettingsTo(*cell);
    cell->image_ = image_;
    return cell;
}

void PageCell::dehighlight(const kit::Rect& cellFrame)
{
    // With no current drawing context there is nothing to paint on, so the call does nothing.
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    // Gray and alpha are set inside gsave/grestore so the wash leaves no colour or transparency
    // behind for later drawing.
    context->gsave();
    context->setgray(1.0f);
    context->setalpha(0.5f);
    context->compositerect(cellFrame.origin.x, cellFrame.origin.y, cellFrame.size.width, cellFrame.size.height,
                           kit::CompositeOp::SourceOver);
    context->setalpha(1.0f);
    context->grestore();
}

void PageCell::drawWithFrame(const kit::Rect& cellFrame, kit::View* controlView)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    // Cleared first so that a cell drawn without a document, or with a stale tag, keeps no label
    // from an earlier drawing.
    lastLabel_.clear();
    auto* holder = controlView ? dynamic_cast<ThumbWindow*>(controlView->window()) : nullptr;
    LayoutDocument* doc = holder ? holder->document() : nullptr;
    if (image_)
        image_->drawInRect(*context, kit::insetRect(cellFrame, 2.0f, 2.0f));
    // After pages were deleted a cell may outlast its entry: it shows no
    // label then.
    if (doc && tag() >= 0 && tag() < doc->canvas().numDisplayedPages()) {
        // The tag is the cell's index among displayed pages; it maps to the number shown to the
        // user.
        const int n = doc->canvas().numberOfDisplayedIndex(tag());
        const Page* entry = doc->canvas().displayedPageAt(tag());
        // A missing entry counts as one page. For n = 5 and an entry of 3 pages the range is 5 to
        // 7; with one page the end passed is 0.
        const int c = entry ? static_cast<int>(entry->count()) : 1;
        lastLabel_ = pageRangeString(n, c < 2 ? 0 : n + c - 1, doc->pageList().pageNumberFormat());
        kit::TextField* field = holder->numberField();
        if (field)
            field->setStringValue(lastLabel_);
        // Falls back to 9-point Helvetica when the field is absent or has no font.
        kit::Font* font = field && field->font() ? field->font() : kit::Font::fontWithName("Helvetica", 9.0f);
        if (font) {
            const float size = font->pointSize();
            const float width = font->widthOfString(lastLabel_);
            const float height = size;
            const bool flipped = controlView->isFlipped();
            const float x = cellFrame.origin.x + (cellFrame.size.width - width) / 2.0f;
            // The label's bottom 6 above the frame's bottom edge.
            const float y = flipped ? kit::maxY(cellFrame) - 6.0f : cellFrame.origin.y + 6.0f;
            context->gsave();
            context->setgray(1.0f);
            // White backing 2 points wider than the text on each side and one point size tall; in
            // a flipped view the box grows upward from y.
            context->rectfill(x - 2, flipped ? y - height : y, width + 4, height);
            context->setgray(0.0f);
            // The y scale is negated in a flipped view so the glyphs stand upright.
            context->setfont(font, kit::Matrix{size, 0, 0, flipped ? -size : size, 0, 0});
            // The baseline sits 2 points inside the white box.
            context->moveto(x, flipped ? y - 2.0f : y + 2.0f);
            context->show(lastLabel_);
            context->grestore();
        }
    }
    // Drawing at full strength first and then washing over keeps the same picture under the wash.
    if (state() == kit::OffState && !isHighlighted())
        dehighlight(cellFrame);
}

void PageCell::highlight(bool flag, const kit::Rect& cellFrame, kit::View* controlView)
{
    // An unchanged state needs no redraw.
    if (flag == isHighlighted())
        return;
    setHighlighted(flag);
    // The flag is stored even when the view cannot draw, so the next full drawing uses it.
    if (!controlView || !controlView->canDraw())
        return;
    controlView->lockFocus();
    // Washing out needs no new picture; full strength does.
    if (!isHighlighted() && state() == kit::OffState)
        dehighlight(cellFrame);
    else
        drawWithFrame(cellFrame, controlView);
    controlView->unlockFocus();
}

ThumbView::ThumbView(const kit::Rect& frame)
    : kit::CellMatrix(frame, kit::MatrixMode::List)
{
}

ThumbView* ThumbView::initWithImage(std::shared_ptr<kit::Image> image)
{
    // Fills the superview first so the cell height below follows its bounds; a frame 60 high gives
    // cells 47 by 58.
    if (kit::View* up = superview())
        setFrame(up->bounds());
    setCellFactory([] { return std::make_unique<PageCell>(); });
    setMode(kit::MatrixMode::List);
    setBackgroundColor(kit::Color::whiteColor());
    setIntercellSpacing(kit::makeSize(6.0f, 2.0f));
    setCellSize(kit::makeSize(47.0f, frame().size.height - 2.0f));
    auto prototype = std::make_unique<PageCell>();
    prototype->setImage(std::move(image));
    prototype->setBordered(false);
    prototype->setBezeled(false);
    prototype->setTag(0);
    setPrototype(std::move(prototype));
    // addColumn needs at least one row to add a cell to.
    if (numberOfRows() == 0)
        renewRows(1, 0);
    addColumn();
    return this;
}
