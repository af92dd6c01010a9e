#pragma once

// Edits of a whole selection of items. Each walks the items from the last to
// the first, changes every item that takes the change, and, when asked for
// undo and the selection is not empty, answers the undo record that reverses
// it (UndoTrans for geometry, UndoStyleGraphic for graphic attributes); the
// caller pushes it on the document's undo stack. Without undo, or when no
// item took a colour or flag change, the answer is nil.

#include "items/ItemArray.h"

#include "core/Color.h"

#include <memory>
#include <vector>

namespace kit {
class Object;
}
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

// ---- Paragraph settings of text columns (no undo record: always nil).
std::unique_ptr<Undo> modifyRuler(const std::vector<Item*>& items, const StyleParagraph* ruler, bool undo);
std::unique_ptr<Undo> modifyTextStyle(const std::vector<Item*>& items, const StyleParagraph* style, bool undo,
                                      bool remove);
