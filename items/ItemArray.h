#pragma once

// Queries over a whole selection of items, and lists made from it. The
// edits of a selection, which answer their undo records, stand with the
// records (document/ItemArrayEdits.h).

#include "core/Geometry.h"

#include <vector>

namespace kit {
class Font;
}
class Item;
class DocumentView;
class StyleGraphic;
class StyleParagraph;
class TextItem;

// ---- Queries over a selection: the common value, or "mixed".
// The union of the frames (empty for none).
kit::Rect frame(const std::vector<Item*>& items);
// The union of the items' transformed frames.
void getFrameBounds(const std::vector<Item*>& items, kit::Rect* rect);
// The union of what the items draw, in the view's coordinates (through the
// last item's page), grown for knobs when the last item is selected.
void getUpdateBounds(const std::vector<Item*>& items, kit::Rect* rect, const DocumentView* view);
void getUpdateBounds(const std::vector<Item*>& items, kit::Rect* rect, const DocumentView* view, bool knobs);
// NO (mixed) when an item has no single angle or differs from the last
// item's; YES with the last item's angle (0 for none) otherwise.
bool getRotation(const std::vector<Item*>& items, float* degrees);
// The same for both scales (1, 1 for none).
bool getScale(const std::vector<Item*>& items, float* sx, float* sy);
// Every item locked (YES for none).
bool isLocked(const std::vector<Item*>& items);
// NO when a text column does not conform to its master.
bool conformsToMaster(const std::vector<Item*>& items);
// The OR of the items' master codes, and of their graphic permissions.
int masterFlags(const std::vector<Item*>& items);
int checkGraphicPermissions(const std::vector<Item*>& items, int* permissions);
// The graphic style the items share: the first item's, nil when a local
// style meets a named one; named styles of one root answer the root's
// derived style.
StyleGraphic* graphicStyle(const std::vector<Item*>& items);
// The style takes the first item's values; differences gets the mask of the
// attributes where another item's style differs (0x1f7f: all). Answers the
// shared style as graphicStyle does.
StyleGraphic* checkGraphicStyleValues(const std::vector<Item*>& items, StyleGraphic* style, int* differences);
// The font of the last text column's flow; mixed becomes 1 when another
// column's flow has another font. Nil without a column.
kit::Font* getFont(const std::vector<Item*>& items, int* mixed);
// The paragraph style of the text columns, nil when a local style meets
// one based on a named style.
StyleParagraph* paragraphStyle(const std::vector<Item*>& items);

// ---- New lists built from a selection.
// The items with every group followed by its members (and theirs).
std::vector<Item*> expandItemGroups(const std::vector<Item*>& items);
// The locked items into the first list, the others into the second.
const std::vector<Item*>& splitIntoLocked(const std::vector<Item*>& items, std::vector<Item*>* locked,
                                          std::vector<Item*>* unlocked);
// The items whose lock state is the flag; empty (nil) for none.
std::vector<Item*> subsetCopyForLockState(const std::vector<Item*>& items, bool flag);
// The text columns; empty (nil) for none.
std::vector<Item*> subsetCopyForTextItems(const std::vector<Item*>& items);
// The text columns, those inside groups (at any depth) too, in order: what
// leaves its flows when the items leave their page.
std::vector<TextItem*> textColumnsWithin(const std::vector<Item*>& items);
