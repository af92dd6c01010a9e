/*
 * Decides whether a column's text shows in the layer being edited. It checks whether the column is
 * among the master items, and treats a page-list visibility of 1 or 2 as the other layer not
 * showing text.
 */
#include "document/LayerText.h"

#include "document/LayoutDocument.h"
#include "items/TextItem.h"

#include <algorithm>

bool showsTextOf(const LayoutDocument& document, const TextItem* column)
{
    if (!column)
        return false;
    const auto& masters = document.masters().masterItems();
    const bool master =
        std::any_of(masters.begin(), masters.end(), [&](const auto& item) { return item.get() == column; });
    const int visibility = document.pageList().visibilityOfElements();
    const bool otherLayerShown = visibility != 1 && visibility != 2;
    if (document.pageList().getEditingLayer() == DocumentPages::MasterLayer)
        return master || (column->isDisplay() && otherLayerShown);
    return !master || otherLayerShown;
}
