// What the page answers the items that stand on it, mostly on behalf of
// its document.

#include "document/Page.h"

#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "document/UndoPage.h"
#include "foundation/CMGeometry.h"
#include "items/TextItem.h"

#include <algorithm>
#include <typeinfo>

TextDocument* Page::textDocument() const { return document_ ? document_->textDocument() : nullptr; }

Item* Page::findItemNamed(const std::optional<std::string>& name) const
{
    return document_ ? document_->links().findItemNamed(name) : nullptr;
}

void Page::addNamedItem(Item* item)
{
    if (document_)
        document_->links().addNamedItem(item);
}

void Page::removeNamedItem(Item* item)
{
    if (document_)
        document_->links().removeNamedItem(item);
}

bool Page::hasDestinationLinkForSelection(const std::string& selection) const
{
    return document_ && document_->links().hasDestinationLinkForSelection(selection);
}

void Page::loadCellForItem(const Item* item)
{
    if (document_)
        document_->links().linksInfo().loadCellForItem(item);
}

int Page::getEditingLayer() const { return document_ ? document_->pageList().getEditingLayer() : PagesLayer; }

bool Page::showGraphics() const { return !document_ || document_->display().showGraphics(); }

bool Page::showTextRects() const { return document_ && document_->display().showTextRects(); }

bool Page::drawsContinueMarkers() const { return document_ && typeid(*document_) == typeid(LayoutDocument); }

Item* Page::headerOrFooterItemForPageNumber(int pageNumber, bool footer) const
{
    if (!document_)
        return nullptr;
    const DocumentMasters& masters = document_->masters();
    return footer ? masters.footerItemForPageNumber(pageNumber) : masters.headerItemForPageNumber(pageNumber);
}

int Page::placeOfItem(const Item* item) const
{
    const auto at = std::find_if(theItems_.begin(), theItems_.end(), [&](const auto& i) { return i.get() == item; });
    return int(at - theItems_.begin());
}

void Page::snapToGuidesOrRulers(kit::Point* point) const
{
    if (!document_)
        return;
    // Guides first; the rulers only when no guide took the point.
    int snapped = 0;
    if (document_->display().snapToGuides())
        snapped = snapPointToGuides(point);
    if (snapped == 0 && document_->display().snapToRulers())
        snapPointToRulers(point, 3);
}

void Page::invalidateItem(DocumentView* view, Item* item)
{
    if (document_)
        document_->display().invalidate(view, {item});
}

void Page::removeItemUndoably(Item* item)
{
    auto record = std::make_unique<Undo>(std::vector<Item*>{item}, this, Undo::ItemsRemoved);
    std::vector<int> places;
    const auto& list = editedItemList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            places.push_back(static_cast<int>(i));
    record->hold(removeItems({item}), std::move(places));
    if (document_ && document_->undoInfo())
        document_->undoInfo()->push(std::move(record));
}

bool Page::addPageForText(const Item* master, const std::function<bool()>& tookText)
{
    LayoutDocument* document = document_;
    // A master taken out of the document (an undo record may still hold
    // it) would give the new page no copy to continue in.
    if (document && std::none_of(document->masters().masterItems().begin(), document->masters().masterItems().end(),
                                 [&](const auto& item) { return item.get() == master; }))
        return false;
    const int at = document ? document->pageList().indexOfPage(this) : LayoutDocument::PageNotFound;
    // Not found is tested before the index is used: adding one to it would
    // overflow.
    if (at == LayoutDocument::PageNotFound || at < 0 || at >= document->pageList().numPages()) {
        kit::beep();
        return false;
    }
    // While an undo or redo runs, the records bring back the pages of
    // their step: the text waits for them rather than take a page of its own.
    if (UndoInfo* undo = document->undoInfo(); undo && undo->isReplaying()) {
        undo->layoutWaits(copyOfMaster(dynamic_cast<const TextItem*>(master)));
        return false;
    }
    const int index = at + 1;
    if (!document->pageList().addPages(1, index)) {
        kit::beep();
        return false;
    }
    // A page that takes no copy to go on in (a master of facing pages
    // only) gives the text no room: it goes again, or every layout would
    // add another.
    if (!tookText()) {
        (void)document->pageList().deletePages(1, index);
        return false;
    }
    if (UndoInfo* undo = document->undoInfo())
        undo->pushFromLayout(std::make_unique<UndoPage>(std::vector<Page*>{document->pageList().pageAt(index)}, index,
                                                        1, Undo::PagesAdded));
    return true;
}

FormatTarget* Page::formatTarget() const { return document_ ? &document_->file() : nullptr; }
