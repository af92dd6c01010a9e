/*
 * Gets runaround deltas for this column by asking the other item, passing every argument through
 * unchanged.
 */
#include "items/TextItem.h"

void TextItem::runaroundDeltas(const Item* item, kit::Point p1, kit::Point p2, kit::Point p3, kit::Point p4,
                               float* left, float* right) const
{
    item->getHorizontalDeltas(this, p1, p2, p3, p4, left, right);
}
