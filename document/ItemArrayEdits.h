#pragma once

// Edits of a whole selection of items. Each walks the items from the last to
// the first, changes every item that takes the change, and, when asked for
// undo and the selection is not empty, answers the undo record that reverses
// it (UndoTrans for geometry, UndoStyleGraphic for graphic attributes); the
// caller pushes it on the document's undo stack. Without undo, or when no
// item took a colour or flag change, the answer is nil.

#include "items/ItemArray.h"

#include "core/Color.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Object;
}
class DocumentView;
class LayoutDocument;
class Page;
class Undo;
struct GxArrow;
struct GxDash;
struct GxFill;
struct GxLine;

// ---- Geometry (UndoTrans).
std::unique_ptr<Undo> moveBy(const std::vector<Item*>& items, float dx, float dy, bool undo);
// About the centre of the items' drawn bounds.
std::unique_ptr<Undo> rotateBy(const std::vector<Item*>& items, float degrees, bool undo);
std::unique_ptr<Undo> sizeBy(const std::vector<Item*>& items, float dw, float dh, bool undo);
// About the centre of the items' drawn bounds; a factor of 0 changes nothing.
std::unique_ptr<Undo> scaleBy(const std::vector<Item*>& items, float sx, float sy, bool undo);
// The fields the type names (28 x, 29 y, 30 width, 31 height, 32 origin,
// 33 size, 34 all) taken from the rectangle; other types change nothing.
std::unique_ptr<Undo> setFrame(const std::vector<Item*>& items, const kit::Rect& rect, int type, bool undo);
// Each item to the absolute angle, about its own visual centre.
std::unique_ptr<Undo> rotateTo(const std::vector<Item*>& items, float degrees, bool undo);
// Each item to the absolute scale, about its own visual centre.
std::unique_ptr<Undo> scaleTo(const std::vector<Item*>& items, float sx, float sy, bool undo);

// ---- Graphic attributes (UndoStyleGraphic).
// With remove, the items' named styles become local ones instead.
std::unique_ptr<Undo> modifyStyle(const std::vector<Item*>& items, StyleGraphic* style, bool undo, bool remove);
// nil: no fill (no line).
std::unique_ptr<Undo> modifyFill(const std::vector<Item*>& items, const GxFill* fill, bool undo);
std::unique_ptr<Undo> modifyLine(const std::vector<Item*>& items, const GxLine* line, bool undo);
// Type 61 fill colour, 64 line colour, 40 text colour of text columns.
std::unique_ptr<Undo> modifyColor(const std::vector<Item*>& items, const kit::ColorRef& color, int type, bool undo);
// Whether the item shows a fill (line) of the colour.
bool fillHasColor(const Item& item, const kit::ColorRef& color);
bool lineHasColor(const Item& item, const kit::ColorRef& color);
// The unlocked items whose fill or line has the old colour take the new one
// there, as one record; changed gets each item recoloured once.
std::unique_ptr<Undo> recolor(const std::vector<Item*>& items, const kit::ColorRef& oldColor,
                              const kit::ColorRef& newColor, std::vector<Item*>& changed);
std::unique_ptr<Undo> modifyPattern(const std::vector<Item*>& items, std::shared_ptr<const kit::Object> pattern,
                                    bool undo);
// -1 thinner and -2 thicker by the preferences' line-width step; any other
// value is the width itself (a negative one is 0).
std::unique_ptr<Undo> modifyLineWidth(const std::vector<Item*>& items, float width, bool undo);
// Every item's width changed by the step (never below 0).
std::unique_ptr<Undo> changeLineWidthBy(const std::vector<Item*>& items, float step, bool undo);
// Type 63 fill overprint, 66 line overprint, 70 crop, 73 has fill, 74 has line.
std::unique_ptr<Undo> modifyFlag(const std::vector<Item*>& items, bool flag, int type, bool undo);
// nil: the solid line.
std::unique_ptr<Undo> modifyDash(const std::vector<Item*>& items, const GxDash* dash, bool undo);
// Type 68 the start (left) arrow, any other the end (right) arrow; nil: none.
std::unique_ptr<Undo> modifyArrow(const std::vector<Item*>& items, const GxArrow* arrow, int type, bool undo);

// The record of items just put on their pages (1): one for each page, in
// the order the pages first come, the page of item k being pages[k].
std::unique_ptr<Undo> recordAdded(const std::vector<Item*>& items, const std::vector<Page*>& pages);
std::unique_ptr<Undo> recordAdded(const std::vector<Item*>& items, Page* page);
// The items leave the first page for the second, on top of its items (80);
// the record keeps where they stood in the first page's order.
std::unique_ptr<Undo> moveItemsToPage(Page& from, Page& to, const std::vector<Item*>& items);
// The items leave the page (2), their text columns, those inside groups
// too, leaving their flows first: their words go to the rest of the chain.
// The record holds them, with the places they had in the page's list.
std::unique_ptr<Undo> takeItemsOff(Page& page, const std::vector<Item*>& items, std::vector<int> places);

// Runs the edit of the items through the document's undo stack; the views
// hear of the items when it left a record, else of everything. Answers
// whether it left one.
bool runItemEdit(LayoutDocument& document, DocumentView* view, const std::vector<Item*>& items,
                 const std::function<std::unique_ptr<Undo>()>& edit);

// ---- The arrange commands. Each changes the items and answers its record
// on the page given (nil for no items).
std::unique_ptr<Undo> makeItemsNatural(const std::vector<Item*>& items, Page* page);
// Direction 1 flips horizontally, 2 vertically.
std::unique_ptr<Undo> flipItems(const std::vector<Item*>& items, int direction, Page* page);
// Mode 1 centres across only, 2 down only, any other both ways.
std::unique_ptr<Undo> centerItems(const std::vector<Item*>& items, const kit::Rect& pageRect, int mode, Page* page);
// The record holds only the items that change (nil when none does): its
// undo would change those already in that state too.
std::unique_ptr<Undo> lockItems(const std::vector<Item*>& items, bool lock, Page* page);
// The items of the page's edited list, in their order there with their
// places in before, brought to the front or sent to the back (10, 11), or
// one step forward or backward (12, 13), a run of neighbours as one.
std::unique_ptr<Undo> reorderItems(Page& page, const std::vector<Item*>& items, std::vector<int> before, int type);

// ---- Paragraph settings of text columns (no undo record: always nil).
// A paragraph style given to the text columns among the items: the record
// is the paragraphs it changed as they were, for the current paragraph or
// the text selection of each flow.
std::unique_ptr<Undo> applyParagraphStyle(const std::vector<Item*>& items, const StyleParagraph* style, bool remove);
std::unique_ptr<Undo> modifyRuler(const std::vector<Item*>& items, const StyleParagraph* ruler, bool undo);
std::unique_ptr<Undo> modifyTextStyle(const std::vector<Item*>& items, const StyleParagraph* style, bool undo,
                                      bool remove);
