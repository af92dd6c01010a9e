// What the page answers the items that stand on it, mostly on behalf of
// its document.

#include "document/Page.h"

#include "document/LayoutDocument.h"
#include "foundation/CMGeometry.h"

TextDocument* Page::textDocument() const { return document_; }

Item* Page::findItemNamed(const std::optional<std::string>& name) const
{
    return document_ ? document_->findItemNamed(name) : nullptr;
}

void Page::addNamedItem(Item* item)
{
    if (document_)
        document_->addNamedItem(item);
}

void Page::removeNamedItem(Item* item)
{
    if (document_)
        document_->removeNamedItem(item);
}

bool Page::hasDestinationLinkForSelection(const std::string& selection) const
{
    return document_ && document_->hasDestinationLinkForSelection(selection);
}

void Page::loadCellForItem(const Item* item)
{
    if (document_)
        document_->linksInfo().loadCellForItem(item);
}

int Page::getEditingLayer() const { return document_ ? document_->getEditingLayer() : PagesLayer; }

bool Page::showGraphics() const { return document_ ? document_->showGraphics() : CMShowGraphics != 0.0f; }

bool Page::showTextRects() const { return document_ && document_->showTextRects(); }
