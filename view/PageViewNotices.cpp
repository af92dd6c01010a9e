// The page view's side of the document's notices and of the commands the
// document runs in it: clone and nudge.

#include "view/PageView.h"

#include "core/Archiver.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "document/ItemArrayEdits.h"
#include "document/ItemClipboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "items/TextItem.h"
#include "items/Item.h"
#include "view/InfoBarInset.h"
#include "view/PageFeedback.h"
#include "view/PagePrinting.h"
#include "view/PageScrollView.h"

#include <algorithm>

void PageView::notifyUpdatePageCache()
{
    // The cache is rebuilt for the visible rect, or the bounds, before the update is asked for, so
    // the redraw reads fresh page entries.
    cache_.buildPageCache(visibleOrBounds());
    notifyUpdateForRect(kit::Rect{});
}

void PageView::setDocument(LayoutDocument* document)
{
    document_ = document;
    // The printer is given the same document, null included, so printing follows the view's
    // document.
    printing_->printer().setDocument(document);
    // Document units are shown only when a document is set and the view sits in a page scroll
    // view.
    if (PageScrollView* scroll = document ? pageScrollView() : nullptr)
        scroll->showDocumentUnits();
}

void PageView::notifyUpdateUnits()
{
    // The window's frame shows the new units (its info bar too).
    if (PageScrollView* scroll = pageScrollView())
        scroll->notifyUpdateUnits();
    else if (InfoBarInset* bar = feedback_->infoBar())
        bar->inspect();
}

void PageView::notifyDocumentDidChangeSize(kit::Size size, bool redraw)
{
    // The frame is resized first so visibleOrBounds, and with it the rebuilt cache, reflect the
    // new size.
    setFrameSize(size);
    cache_.buildPageCache(visibleOrBounds());
    if (redraw)
        setNeedsDisplay(true);
    if (PageScrollView* scroll = pageScrollView())
        scroll->reflectSize();
}

void PageView::clone()
{
    if (!document_)
        return;
    // The block returns the undo record to register; an empty pointer means nothing was cloned.
    document_->undoInfo()->execute([&] {
        // The selection is read once up front, because it is replaced by the copies further down.
        const std::vector<Item*> originals = document_->selection().selected();
        std::vector<Item*> copies;
        std::vector<Page*> pages;
        for (Item* original : originals) {
            Page* page = original->page();
            // Items not on a page are skipped, since a copy needs a page to be added to.
            if (!page)
                continue;
            std::unique_ptr<Item> copy;
            std::vector<std::unique_ptr<kit::Object>> rest;
            try {
                // Each copy is an archive and unarchive round trip of its original; an item that
                // fails either way is skipped, not cloned.
                copy = kit::Unarchiver::unarchiveObjectWithData<Item>(
                    kit::Archiver::archivedDataWithRootObject(original), rest);
            } catch (const kit::Exception&) {
                continue;
            }
            if (!copy)
                continue;
            // What the copy refers to and nothing else claimed lives with the
            // view's document copies.
            for (auto& object : rest)
                cloneKeep_.push_back(std::move(object));
            // The copy starts unselected, gets its own link number and is cut out of the
            // original's chain before it is resolved against the document's text.
            copy->deselect();
            document_->links().numberCopy(copy.get());
            auto* column = dynamic_cast<TextItem*>(copy.get());
            ItemClipboard::leaveChainBehind(*copy, *original);
            copy->resolveInDocument(document_ ? document_->textDocument() : nullptr);
            // A text item resolves its styles and recomputes itself; any other item recomputes the
            // text items it holds.
            if (column) {
                column->resolveStyles(document_ ? document_->textDocument() : nullptr);
                column->recompute();
            } else {
                copy->recomputeTextItems();
            }
            // The raw pointer is taken before ownership moves to the page's shared pointer.
            Item* added = copy.get();
            page->addItems(std::shared_ptr<Item>(std::move(copy)));
            copies.push_back(added);
            // copies and pages stay parallel: each copy sits at the same position as the page it
            // was added to.
            pages.push_back(page);
        }
        if (copies.empty())
            return std::unique_ptr<Undo>();
        // The copies become the selection, are redrawn, and are recorded as added for undo.
        document_->selection().setSelection(copies, this);
        std::vector<kit::Object*> shown(copies.begin(), copies.end());
        document_->display().notifyUpdate(this, &shown);
        return recordAdded(copies, pages);
    });
}

void PageView::doNudge(float dx, float dy)
{
    if (!document_)
        return;
    std::vector<Item*> items = document_->selection().selected();
    // Locked items are left out; if every selected item is locked, nothing moves and no undo is
    // recorded.
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    if (items.empty())
        return;
    // Where they were and where they go.
    document_->display().invalidate(this, items);
    // The move runs inside the undo record so a nudge can be undone.
    document_->undoInfo()->execute([&] { return moveBy(items, dx, dy, true); });
    std::vector<kit::Object*> moved(items.begin(), items.end());
    document_->display().notifyUpdate(this, &moved);
}
