#pragma once

// Grouping and ungrouping on a page, each answering the record of what it
// did for the document's undo stack to run.

#include <memory>
#include <vector>

class Item;
class LayoutDocument;
class Page;
class Undo;

// The unlocked selected items of the page's edited list become one group
// at the place of the front-most, which is selected (8). Nil when fewer
// than two take part, or when they cannot be grouped (refused is then set).
std::unique_ptr<Undo> groupItems(LayoutDocument& document, Page& page, const std::vector<Item*>& selected,
                                 bool* refused);
// The groups among the items give their places to their members, which are
// selected in the groups' stead (9); the record keeps the groups. Nil when
// no group was undone.
std::unique_ptr<Undo> ungroupItems(LayoutDocument& document, Page& page, const std::vector<Item*>& items);
