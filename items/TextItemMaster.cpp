// Master columns: the two flow kinds, what a column does when it joins a
// page layer, on which pages header and footer columns appear, and the page
// that overflowing text adds after the last automatic copy.

#include "items/TextItem.h"

#include "core/Alert.h"
#include "text/TextFlow.h"
#include "text/TextWordSpecial.h"

#include <algorithm>

void TextItem::setAutoFlowText(bool flag)
{
    itFlags_.autoFlowMaster = flag;
    if (flag) {
        itFlags_.manualFlowMaster = 0;
        // A master carries no text of its own.
        if (flow_)
            flow_->forgetItem(this);
        flow_.reset();
    }
    changed_ = true;
}

void TextItem::setManualFlowText(bool flag)
{
    itFlags_.manualFlowMaster = flag;
    if (flag) {
        itFlags_.autoFlowMaster = 0;
        if (flow_)
            flow_->forgetItem(this);
        flow_.reset();
    }
    changed_ = true;
}

void TextItem::didAddToPage(ItemHost* page, int layer)
{
    if (layer != ItemHost::PagesLayer) {
        // A master is not a copy of another master.
        if (masterColumn())
            myMaster_.reset();
        if (masterFlags() == 0)
            setMasterFlags(3);
    } else {
        itFlags_.autoFlowMaster = 0;
        itFlags_.manualFlowMaster = 0;
        setMasterFlags(0);
    }
    if (columnSeries_ == 0 && page)
        columnSeries_ = page->nextColumnSeriesInLayer(layer);
}

bool TextItem::canAppearOnPageNumber(int pageNumber, int layer) const
{
    if (const auto* marker = dynamic_cast<const TextWordSpecial*>(myMaster())) {
        const ItemHost* host = this->host();
        switch (marker->wordType()) {
        case TextWordFooterMarker:
            return host && host->headerOrFooterItemForPageNumber(pageNumber, true) == this;
        case TextWordHeaderMarker:
            return host && host->headerOrFooterItemForPageNumber(pageNumber, false) == this;
        case TextWordFootnoteMarker:
            return false;
        default:
            break;
        }
    }
    return Item::canAppearOnPageNumber(pageNumber, layer);
}

bool TextItem::addPageIfNeeded()
{
    const TextItem* master = masterColumn();
    if (!master || !master->autoFlowMaster())
        return false;
    ItemHost* host = this->host();
    if (!host) {
        kit::beep();
        return false;
    }
    // The page added takes a copy of the master that goes on with the text.
    return host->addPageForText(master, [this] { return nextColumn() != nullptr; });
}
