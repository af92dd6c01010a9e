#pragma once

// Whether the pages show a column's text in the layer being edited, so that
// what is typed into it is seen: a master column in the master layer, or in
// the pages layer while that shows the master items; a page's column in the
// pages layer, or, display text only, in the master layer while that shows
// the pages' items. The other layer drawn as white shapes or hidden shows no
// text.

class LayoutDocument;
class TextItem;

bool showsTextOf(const LayoutDocument& document, const TextItem* column);
