#pragma once

// The text cursor of a page view, owned by the view: where the caret of the
// column being edited stands in view coordinates, its blink (a delayed
// "drawCursor:" message to the view) and its painting over what a drawing
// pass showed. The caret is drawn, never kept as an image.

#include "core/Geometry.h"

#include <array>

namespace kit {
class DrawContext;
class Object;
}
class Page;
class PageView;
class TextColumn;
class TextItem;
struct textPoint;

class PageCaret {
public:
    explicit PageCaret(PageView& view) : view_(view) {}

    // Moving it to a point of a column shows that column's page first (a
    // collapsed run opens); forceErase takes the old cursor off the screen
    // even when it did not move.
    void moveCursorToTextPoint(const textPoint* point, TextColumn* column, bool forceErase);
    void eraseTextCursor();
    // In view coordinates; empty while no cursor is shown.
    kit::Rect textCursorRect() const { return cursorShown_ ? cursorRect_ : kit::Rect{}; }
    // Where the caret was last placed, shown or not.
    const kit::Rect& cursorRect() const { return cursorRect_; }
    bool isTextCursorShown() const { return cursorShown_; }
    // The caret blinks every 0.6 s: the view as sender toggles it, another
    // sender shows it, nil takes it away.
    void drawCursor(kit::Object* sender);
    // Whether the blink shows the caret now.
    bool isCursorDrawn() const { return cursorShown_ && cursorCycle_; }
    static constexpr double BlinkInterval = 0.6;
    // The caret of the point in the column, in the column's coordinates; the
    // column that holds the point is answered through the last argument.
    static kit::Rect caretRectInColumn(const textPoint* point, TextItem* column, TextItem** holder);
    // The caret's area joins the next display.
    void refreshCaretArea(const kit::Rect& caret);
    // After drawing, the caret is where the edited text drawn shows it.
    void placeCursorInDrawnColumns(Page* page, const kit::Rect& rect);
    // Paints the caret over what rect shows when the blink has it on.
    void drawTextCursor(kit::DrawContext& context, const kit::Rect& rect) const;

private:
    void restartBlink();
    kit::Point caretPointInView(float x, float y) const;

    PageView& view_;
    kit::Rect cursorRect_{};
    bool cursorShown_ = false;
    bool cursorCycle_ = false; // the blink shows the caret
    // Set while drawing places the caret: a caret that stays where it was
    // needs no other drawing than the one under way.
    bool placingCaretWhileDrawing_ = false;
    kit::Rect cursorClip_{};   // the caret's column, in view coordinates
    // The caret in its column's coordinates, the column's origin in view
    // coordinates and its matrix (identity unless turned or scaled).
    kit::Rect cursorLocal_{};
    kit::Point cursorOrigin_{};
    std::array<float, 4> cursorMatrix_{1, 0, 0, 1};
};
