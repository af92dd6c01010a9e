// The menu commands of the canvas that act on the selected items: delete,
// select, undo and redo, lock, the stacking order, transforms, shadows and
// colours. Each pushes the undo record that reverses it, where it has one.

#include "view/PageView.h"

#include "core/Alert.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "document/UndoOrder.h"
#include "document/UndoParagraphs.h"
#include "document/UndoTrans.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/DrawContext.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextReplacement.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Keeps the selection's order within each list; both pointers must be non-null.
void split(const std::vector<Item*>& items, std::vector<Item*>* locked, std::vector<Item*>* unlocked)
{
    for (Item* item : items)
        (item->isLocked() ? locked : unlocked)->push_back(item);
}

// Index of each item of the page's list, in one walk.
std::unordered_map<const Item*, int> placesOn(const Page* page)
{
    // The index is the item's stacking position in pageItems, starting at 0.
    std::unordered_map<const Item*, int> places;
    int i = 0;
    for (const auto& item : page->pageItems())
        places.emplace(item.get(), i++);
    return places;
}

} // namespace

// Removes the unlocked selected items from their pages as one undo step; locked ones stay and
// become the whole selection. While editing, the key deletes text in the active column instead.
void PageView::delete_(kit::Object* sender)
{
    if (!document_)
        return;
    if (document_->isReadOnly()) {
        kit::beep();
        return;
    }
    if (editing_) {
        if (TextItem* column = document_->activeTextItem())
            column->delete_(sender, this);
        return;
    }
    std::vector<Item*> locked, unlocked;
    split(document_->selected(), &locked, &unlocked);
    if (unlocked.empty())
        return;
    const bool automatic = document_ && document_->prefersAutomaticTextItems();
    // The walk runs backward so that erasing at k leaves the indices still to be visited
    // unchanged.
    for (std::size_t k = unlocked.size(); k-- > 0;) {
        auto* column = dynamic_cast<TextItem*>(unlocked[k]);
        if (!column)
            continue;
        // A page's copy of a master column stays where the word processor
        // lays its text.
        if ((automatic && dynamic_cast<TextItem*>(column->myMaster())) || document_->keepsItemOnDelete(column)) {
            unlocked.erase(unlocked.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        // A column that masters auto-flow is popped from every page's text masters before it is
        // removed.
        if (column->autoFlowMaster())
            for (const auto& each : document_->pages())
                each->popTextMaster(column);
    }
    // The selection is removed from the page it stands on, which need not be
    // the active one (after Go To Page, a guide dropped on another page, a
    // page the text added); items on no page of the document stay.
    // Master items go from the document's list through the active page.
    const bool masterLayer = document_->getEditingLayer() == LayoutDocument::MasterLayer;
    std::vector<Page*> pages;
    if (masterLayer) {
        if (Page* active = document_->activePage())
            pages.push_back(active);
    } else {
        // Each distinct page is collected once, in the order its first item appears.
        for (Item* item : unlocked)
            if (Page* on = item->page(); on && std::find(pages.begin(), pages.end(), on) == pages.end())
                pages.push_back(on);
    }
    std::vector<std::unique_ptr<Undo>> records;
    for (Page* page : pages) {
        std::vector<Item*> onPage;
        // The places are read before removal, so the record can keep each item's index for the
        // undo to put it back.
        const auto places = placesOn(page);
        std::vector<int> where;
        for (Item* item : unlocked) {
            const auto found = places.find(item);
            // On the master layer every unlocked item goes into the active page's record, with -1
            // where that page's list lacks it: for A at index 3 and B absent, where is {3, -1}.
            if (masterLayer || (item->page() == page && found != places.end())) {
                onPage.push_back(item);
                where.push_back(found == places.end() ? -1 : found->second);
            }
        }
        if (onPage.empty())
            continue;
        // The area is invalidated while the items still stand on the page.
        document_->invalidate(this, onPage);
        // Columns leave their flows, those inside a removed group too: their
        // words go to the rest of the chain.
        for (TextItem* column : textColumnsWithin(onPage))
            column->removeFromTextFlow();
        // The record keeps the removed items' shared pointers and indices, so an undo restores the
        // same objects at their places.
        auto record = std::make_unique<Undo>(onPage, page, Undo::ItemsRemoved);
        std::vector<std::shared_ptr<Item>> removed = page->removeItems(onPage);
        record->hold(std::move(removed), std::move(where));
        records.push_back(std::move(record));
    }
    document_->setSelection(locked, this);
    for (Page* page : pages)
        page->handleOverlaps(nullptr, true);
    document_->notifyUpdate(this, static_cast<const std::vector<kit::Object*>*>(nullptr));
    UndoInfo* undo = document_->undoInfo();
    // Without an undo stack, or when nothing was removed, the deletion stands with no record.
    if (!undo || records.empty())
        return;
    // The records of all the pages become one undo step.
    undo->push(UndoComposite::combined(std::move(records)));
}

void PageView::selectAll(kit::Object* sender)
{
    if (!document_)
        return;
    // With automatic text items preferred, editing of page number 1 begins first; if that puts the
    // view into editing, the text branch below selects text rather than items.
    if (document_ && document_->prefersAutomaticTextItems() && !editing_)
        beginEditingPageNumber(1);
    if (editing_) {
        if (TextItem* column = document_->activeTextItem())
            column->selectAll(sender, this);
        return;
    }
    Page* page = document_->activePage();
    if (!page)
        return;
    std::vector<Item*> items = page->items();
    // Locked items are never selected by Select All.
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    document_->setSelection(items, this);
}

// Steps from the last selected item through the active page's list, and leaves only the item it
// reaches selected.
void PageView::selectNextItem(int step)
{
    Page* page = document_ ? document_->activePage() : nullptr;
    const std::vector<Item*> selection = document_ ? document_->selected() : std::vector<Item*>{};
    if (!page || selection.empty()) {
        kit::beep();
        return;
    }
    const std::vector<Item*> items = page->items();
    const auto found = std::find(items.begin(), items.end(), selection.back());
    // A selection that is not on the active page has no next item.
    if (found == items.end()) {
        kit::beep();
        return;
    }
    // For items [A, B, C] with B last selected, a step of 1 gives C; a step of 1 from C reaches 3,
    // which is past the end, so it beeps.
    const long next = (found - items.begin()) + step;
    if (next < 0 || next >= static_cast<long>(items.size())) {
        kit::beep();
        return;
    }
    document_->setSelection({items[static_cast<std::size_t>(next)]}, this);
}

void PageView::undo(kit::Object* sender)
{
    if (!document_)
        return;
    UndoInfo* stack = document_->undoInfo();
    // A Replace All or a style over the edited text comes back before the
    // deleted text.
    if (editing_ && !stackRecordToUndo()) {
        if (TextItem* column = document_->activeTextItem())
            column->undelete(sender, this);
        return;
    }
    if (!stack || !stack->undo())
        kit::beep();
}

// Answers whether an undo while editing takes the stack's record instead of the column's deleted
// text. With quick set, a paragraph record is tested with mayReplay rather than canReplay.
bool PageView::stackRecordToUndo(bool quick) const
{
    UndoInfo* stack = editing_ && document_ ? document_->undoInfo() : nullptr;
    const Undo* record = stack ? stack->currentRecord() : nullptr;
    if (!record)
        return false;
    // A paragraph record for another flow falls through to the count test below.
    if (const auto* text = dynamic_cast<const UndoParagraphs*>(record)) {
        // Text typed since: it would give back nothing.
        if (!(quick ? text->mayReplay() : text->canReplay()))
            return false;
        if (text->flow() == document_->activeTextFlow())
            return true;
    }
    const int killChanges = kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL).changeCount();
    // Suppose editing began at undo count 4 and kill change count 7. After a Replace All pushes a
    // record, the count is 5 and the change count is still 7, so the stack wins. If the kill
    // pasteboard's change count has moved to 8, the column's undelete runs instead.
    return stack->undoCount() > undoCountAtEditing_ && killChanges == killChangeAtEditing_;
}

void PageView::redo(kit::Object* sender)
{
    (void)sender;
    // Redo always goes to the stack, whether or not text is being edited.
    UndoInfo* stack = document_ ? document_->undoInfo() : nullptr;
    if (!stack || !stack->redo())
        kit::beep();
}

namespace {

// Sets every selected item to the new state, but the undo record lists only those that changed.
// Locking a selection where A is locked and B is not records just B.
void lockOrUnlock(PageView* view, LayoutDocument* document, bool lock)
{
    const std::vector<Item*> items = document ? document->selected() : std::vector<Item*>{};
    if (items.empty())
        return;
    // The record holds only the items that change: its undo would change
    // those already in that state too.
    std::vector<Item*> changed;
    for (Item* item : items) {
        if (item->isLocked() != lock)
            changed.push_back(item);
        lock ? item->lock() : item->unlock();
    }
    // Every selected item is redisplayed and announced, including those whose state did not
    // change.
    view->redisplayKnobs();
    std::vector<kit::Object*> shown(items.begin(), items.end());
    document->notifyUpdate(view, &shown);
    if (UndoInfo* undo = document->undoInfo(); undo && !changed.empty())
        undo->push(std::make_unique<Undo>(changed, document->activePage(), lock ? Undo::Locked : Undo::Unlocked));
}

} // namespace

void PageView::lock(kit::Object* sender)
{
    (void)sender;
    lockOrUnlock(this, document_, true);
}

void PageView::unlock(kit::Object* sender)
{
    (void)sender;
    lockOrUnlock(this, document_, false);
}

void PageView::unlockAll(kit::Object* sender)
{
    (void)sender;
    // On the master layer the document's master items are considered; otherwise the active page's
    // items are, and there are none without an active page.
    if (!document_)
        return;
    Page* page = document_->activePage();
    std::vector<Item*> items;
    if (document_->getEditingLayer() == LayoutDocument::MasterLayer)
        for (const auto& item : document_->masterItems())
            items.push_back(item.get());
    else if (page)
        items = page->items();
    // The word processor lays its text in the pages' copies of the master
    // columns, where the masters put them: they stay locked, as they stay
    // on their pages when deleted.
    const bool automatic = document_ && document_->prefersAutomaticTextItems();
    // Only the locked items remain, less the pages' copies of master columns when automatic text
    // items are preferred.
    std::erase_if(items, [automatic](const Item* item) {
        const auto* column = dynamic_cast<const TextItem*>(item);
        return !item->isLocked() || (automatic && column && dynamic_cast<const TextItem*>(column->myMaster()));
    });
    if (items.empty())
        return;
    for (Item* item : items)
        item->unlock();
    document_->setSelection(items, this);
    if (UndoInfo* undo = document_->undoInfo())
        undo->push(std::make_unique<Undo>(items, page, Undo::Unlocked));
}

namespace {

// The stacking-order commands: the unlocked selection in page order, each
// item's place before the change for the record, the change, and the
// selection the command leaves.
void changeOrder(PageView* view, LayoutDocument* document, int type)
{
    Page* page = document ? document->activePage() : nullptr;
    if (!page)
        return;
    std::vector<Item*> locked, unlocked;
    split(document->selected(), &locked, &unlocked);
    if (unlocked.empty())
        return;
    const auto places = placesOn(page);
    // Selected items that are not on the active page's list are left out.
    std::erase_if(unlocked, [&](const Item* item) { return !places.count(item); });
    if (unlocked.empty())
        return;
    // The items are sorted by their current place, so before holds the indices in ascending order.
    std::sort(unlocked.begin(), unlocked.end(),
              [&](const Item* a, const Item* b) { return places.at(a) < places.at(b); });
    std::vector<int> before;
    before.reserve(unlocked.size());
    for (Item* item : unlocked)
        before.push_back(places.at(item));

    document->invalidate(view, unlocked);
    // The page's own list is rearranged in place.
    std::vector<std::shared_ptr<Item>>& list = page->editedItemList();
    const std::unordered_set<const Item*> moving(unlocked.begin(), unlocked.end());
    switch (type) {
    case Undo::BroughtToFront:
    case Undo::SentToBack: {
        std::vector<std::shared_ptr<Item>> taken, kept;
        // Splits the list while keeping the relative order within each part. With [A, B, C, D] and
        // B and D moving, to front gives [A, C, B, D] and to back gives [B, D, A, C].
        for (auto& item : list)
            (moving.count(item.get()) ? taken : kept).push_back(std::move(item));
        list = type == Undo::BroughtToFront ? std::move(kept) : std::move(taken);
        auto& rest = type == Undo::BroughtToFront ? taken : kept;
        list.insert(list.end(), rest.begin(), rest.end());
        break;
    }
    case Undo::BroughtForward:
    case Undo::SentBackward: {
        // Forward: the front-most first; backward: the back-most first, so
        // that a run of adjacent items moves as one.
        const bool forward = type == Undo::BroughtForward;
        // Each item is visited while still at its old index, because every item ahead of it in the
        // walk has already moved out of its way.
        const long last = static_cast<long>(list.size()) - 1;
        const auto step = [&](long i) {
            const long j = forward ? i + 1 : i - 1;
            if (j < 0 || j > last || moving.count(list[static_cast<std::size_t>(j)].get()))
                return;
            std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        };
        // With [A, B, C, D] and B and C moving forward, C swaps with D to give [A, B, D, C], then
        // B swaps with D to give [A, D, B, C]. A neighbour that is moving, or the end of the list,
        // stops the step.
        if (forward)
            for (auto it = before.rbegin(); it != before.rend(); ++it)
                step(*it);
        else
            for (int i : before)
                step(i);
        break;
    }
    default:
        break;
    }
    std::vector<Item*> selection;
    // After Bring to Front the moved items come last in the selection; for the other three
    // commands they come first.
    if (type == Undo::BroughtToFront) {
        selection = locked;
        selection.insert(selection.end(), unlocked.begin(), unlocked.end());
    } else {
        selection = unlocked;
        selection.insert(selection.end(), locked.begin(), locked.end());
    }
    document->setSelection(selection, view);
    page->handleOverlaps(nullptr, true);
    std::vector<kit::Object*> shown(unlocked.begin(), unlocked.end());
    document->notifyUpdate(view, &shown);
    auto record = std::make_unique<UndoOrder>(unlocked, page, type);
    record->setPlaces(std::move(before));
    if (UndoInfo* undo = document->undoInfo())
        undo->push(std::move(record));
}

} // namespace

void PageView::bringToFront(kit::Object* sender)
{
    (void)sender;
    changeOrder(this, document_, Undo::BroughtToFront);
}

void PageView::sendToBack(kit::Object* sender)
{
    (void)sender;
    changeOrder(this, document_, Undo::SentToBack);
}

void PageView::popForward(kit::Object* sender)
{
    (void)sender;
    changeOrder(this, document_, Undo::BroughtForward);
}

void PageView::pushBackward(kit::Object* sender)
{
    (void)sender;
    changeOrder(this, document_, Undo::SentBackward);
}

namespace {

// The selection without its locked items; it is empty when there is no document.
std::vector<Item*> unlockedOf(const LayoutDocument* document)
{
    std::vector<Item*> items = document ? document->selected() : std::vector<Item*>{};
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    return items;
}

// A null record still notifies, but with no item list and no undo push; otherwise the listed items
// are announced and the record is pushed.
void pushRecord(LayoutDocument* document, PageView* view, const std::vector<Item*>& items,
                std::unique_ptr<Undo> record)
{
    std::vector<kit::Object*> shown(items.begin(), items.end());
    if (!record) {
        document->notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return;
    }
    document->notifyUpdate(view, &shown);
    if (UndoInfo* undo = document->undoInfo())
        undo->push(std::move(record));
}

} // namespace

void PageView::makeNatural(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    // The last item's transform is saved first.
    std::vector<UndoTrans::Matrix> saved;
    std::vector<kit::Rect> frames;
    // The matrices and frames are gathered from the last item to the first, so their first entries
    // belong to items.back().
    for (std::size_t k = items.size(); k-- > 0;) {
        UndoTrans::Matrix m{};
        items[k]->getMatrix(m.data());
        saved.push_back(m);
        frames.push_back(items[k]->frame());
        items[k]->makeNatural();
    }
    auto record = std::make_unique<UndoTrans>(items, document_->activePage(), Undo::MadeNatural);
    record->setMatrixInfo(std::move(saved));
    record->setNaturalFrames(std::move(frames));
    pushRecord(document_, this, items, std::move(record));
}

namespace {

// Direction 1 is recorded as a horizontal flip; any other value is recorded as vertical.
void flipAll(PageView* view, LayoutDocument* document, int direction)
{
    std::vector<Item*> items = unlockedOf(document);
    if (items.empty())
        return;
    document->invalidate(view, items);
    for (std::size_t k = items.size(); k-- > 0;)
        items[k]->flip(direction);
    pushRecord(document, view, items,
               std::make_unique<UndoTrans>(items, document->activePage(),
                                           direction == 1 ? Undo::FlippedHorizontally : Undo::FlippedVertically));
}

} // namespace

void PageView::flipHorizontal(kit::Object* sender)
{
    (void)sender;
    flipAll(this, document_, 1);
}

void PageView::flipVertical(kit::Object* sender)
{
    (void)sender;
    flipAll(this, document_, 2);
}

// Mode 1 centres horizontally only and mode 2 vertically only; any other mode does both. Every
// item is centred against the size of the first item's page.
void PageView::centerOnPage(int mode)
{
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty() || !items.front()->page())
        return;
    const kit::Rect page = items.front()->page()->pageRect();
    document_->invalidate(this, items);
    std::vector<UndoTrans::TransformInfo> info;
    for (Item* item : items) {
        kit::Rect bounds = item->frame();
        // A transformed item is centred by its update bounds rather than its frame.
        if (item->isTransformed())
            item->getUpdateBounds(&bounds, nullptr);
        // With a page 600 wide and an item 100 wide at x 50, dx is 300 - 50 - 50 = 200, which puts
        // the item at x 250.
        float dx = page.size.width / 2 - bounds.size.width / 2 - bounds.origin.x;
        float dy = page.size.height / 2 - bounds.size.height / 2 - bounds.origin.y;
        if (mode == 1)
            dy = 0;
        else if (mode == 2)
            dx = 0;
        item->moveBy(dx, dy);
        UndoTrans::TransformInfo entry;
        entry.oldOrigin = bounds.origin;
        entry.newOrigin = kit::makePoint(bounds.origin.x + dx, bounds.origin.y + dy);
        info.push_back(entry);
    }
    auto record = std::make_unique<UndoTrans>(items, document_->activePage(), Undo::Centred);
    record->setPointDataFromTInfo(info);
    pushRecord(document_, this, items, std::move(record));
}

// The shadows move without an undo record.
void PageView::offsetDropShadow(float dx, float dy)
{
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    for (Item* item : items)
        item->bumpShadow(dx, dy);
    std::vector<kit::Object*> shown(items.begin(), items.end());
    document_->notifyUpdate(this, &shown);
}

void PageView::toggleDropShadow(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    // Each item inverts its own shadow state, so a selection with mixed states stays mixed.
    for (Item* item : items)
        item->setDropShadow(!item->dropShadow());
    std::vector<kit::Object*> shown(items.begin(), items.end());
    document_->notifyUpdate(this, &shown);
}

// Tags 1 to 6 each map to a fixed colour; any other tag gives gray 1.0.
kit::ColorRef PageView::getColorValue(int tag)
{
    switch (tag) {
    case 1: return kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1);
    case 2: return kit::Color::colorWithGray(2.0f / 3.0f);
    case 3: return kit::Color::colorWithGray(1.0f / 3.0f);
    case 4: return kit::Color::colorWithDeviceCyan(1, 0, 0, 0, 1);
    case 5: return kit::Color::colorWithDeviceCyan(0, 1, 0, 0, 1);
    case 6: return kit::Color::colorWithDeviceCyan(0, 0, 1, 0, 1);
    default: return kit::Color::colorWithGray(1.0f);
    }
}

namespace {

bool someMayFill(const std::vector<Item*>& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const Item* item) { return item->canFill(); });
}

} // namespace

void PageView::changeColor(int tag)
{
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    // The record type depends on whether any item can take a fill.
    const int type = someMayFill(items) ? 61 : 64;
    pushRecord(document_, this, items, modifyColor(items, getColorValue(tag), type, true));
}

void PageView::removeColor(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    pushRecord(document_, this, items, modifyFlag(items, false, someMayFill(items) ? 73 : 74, true));
}

void PageView::removeLine(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    pushRecord(document_, this, items, modifyFlag(items, false, 74, true));
}

void PageView::redisplayKnobs()
{
    // The knobs are part of each page's drawing: their area repaints.
    if (!document_)
        return;
    // The selected items are invalidated before the visible area is redisplayed.
    invalidateItems(document_->selected());
    redisplayVisible(kit::Rect{});
}

// ---- Columns and styles.

void PageView::unlinkColumn(kit::Object* sender)
{
    (void)sender;
    const std::vector<Item*> items = unlockedOf(document_);
    std::vector<TextItem*> columns;
    for (Item* item : items)
        if (auto* column = dynamic_cast<TextItem*>(item))
            columns.push_back(column);
    if (columns.empty())
        return;
    // A column is unlinked only when it is the one selected column and has a next one; otherwise
    // an alert explains why. One column without a next one gets NoDownstream, and several get
    // SelectOneOnly; items that are not columns are not counted.
    if (columns.size() == 1 && columns.front()->nextColumn()) {
        document_->invalidate(this, items);
        columns.front()->unlinkColumn();
        // The columns after it show other text now, wherever they are.
        document_->notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return;
    }
    kit::runAlertPanel(text("UnlinkText"), text(columns.size() == 1 ? "NoDownstream" : "SelectOneOnly"), "", "", "");
    std::vector<kit::Object*> shown(items.begin(), items.end());
    document_->notifyUpdate(this, &shown);
}

namespace {

// The paragraphs a paragraph style given to the text frames changes, kept
// before the change: those of each flow's text selection, or its current
// paragraph. One record a flow.
std::vector<std::unique_ptr<TextReplacement>> keepStyledParagraphs(const std::vector<Item*>& items)
{
    std::vector<std::unique_ptr<TextReplacement>> kept;
    std::unordered_set<const TextFlow*> seen;
    for (Item* item : items) {
        auto* column = dynamic_cast<TextItem*>(item);
        TextFlow* flow = column && column->canAcceptStyle("StyleParagraph") ? column->flow() : nullptr;
        // The seen set gives one record per flow, even when several selected columns share that
        // flow.
        if (!flow || !seen.insert(flow).second)
            continue;
        // When the flow has neither a selection nor a current paragraph, from stays at -1 and no
        // record is made.
        int from = -1, to = -1;
        if (const TextSelection* selection = flow->textSelection()) {
            from = selection->start().paragraph;
            to = selection->end().paragraph;
        } else if (const TextParagraph* current = flow->currentParagraph()) {
            from = to = flow->indexOfParagraph(current);
        }
        auto record = std::make_unique<TextReplacement>(*flow);
        bool sound = from >= 0;
        // A selection over paragraphs 2 to 4 marks 2, 3 and 4 in turn; the loop ends at the first
        // paragraph willChange refuses, and then the record is dropped.
        for (int i = from; sound && i <= to; ++i) {
            sound = record->willChange(i);
            record->didChange(i);
        }
        if (sound && !record->isEmpty())
            kept.push_back(std::move(record));
    }
    return kept;
}

std::unique_ptr<Undo> styledParagraphsRecord(std::vector<std::unique_ptr<TextReplacement>> kept)
{
    std::vector<std::unique_ptr<Undo>> records;
    for (auto& record : kept) {
        // Each record is finished before it is wrapped, and all the wrapped records are combined
        // into one step.
        record->finish();
        records.push_back(std::make_unique<UndoParagraphs>(std::move(record), UndoParagraphs::ParagraphStyleApplied));
    }
    return UndoComposite::combined(std::move(records));
}

} // namespace

void PageView::applyStyle(kit::Object* sender)
{
    // The sender must be a StyleSource, and the kind of its current style chooses the path.
    const auto* source = dynamic_cast<const StyleSource*>(sender);
    kit::Object* style = source ? source->currentStyle() : nullptr;
    const std::vector<Item*> items = document_ ? document_->selected() : std::vector<Item*>{};
    if (!style || items.empty())
        return;
    DocumentPanels& panels = DocumentPanels::shared();
    const auto* panel = dynamic_cast<const DocumentPanel*>(sender);
    document_->invalidate(this, items);
    // Notifications stay off while the items change, and the page count is compared afterwards to
    // report a change in the document's size.
    document_->disableNotify();
    const int pages = document_->numPages();
    std::unique_ptr<Undo> record;
    if (auto* graphic = dynamic_cast<StyleGraphic*>(style)) {
        // The style is removed, rather than applied, when the sender is the panel of its own kind
        // and the style is not a named one.
        const bool remove = panel && panel == panels.graphicStylesPanel() && !dynamic_cast<StyleGraphicNamed*>(graphic);
        record = modifyStyle(items, graphic, true, remove);
    } else if (const auto* paragraph = dynamic_cast<const StyleParagraph*>(style)) {
        const bool remove =
            panel && panel == panels.paragraphStylesPanel() && !dynamic_cast<const StyleParagraphNamed*>(paragraph);
        // The text keeps no record of its own: the paragraphs as they were
        // are the step's undo.
        std::vector<std::unique_ptr<TextReplacement>> kept = keepStyledParagraphs(items);
        record = modifyTextStyle(items, paragraph, true, remove);
        // The paragraphs kept beforehand are used only when modifyTextStyle returns no record; a
        // style of neither kind leaves record null, so the items are notified with no undo step.
        if (!record)
            record = styledParagraphsRecord(std::move(kept));
    }
    document_->reenableNotify();
    if (document_->numPages() != pages)
        document_->notifyDocumentDidChangeSize();
    pushRecord(document_, this, items, std::move(record));
}

void PageView::runMoveBy(kit::Object* sender)
{
    if (document_)
        document_->runMoveBy(sender);
}

void PageView::runPaper(kit::Object* sender)
{
    if (document_)
        document_->runPaper(sender);
}

void PageView::generateResourceList(kit::Object* sender)
{
    if (document_)
        document_->generateResourceList(sender);
}

void PageView::processTextMarkup(kit::Object* sender)
{
    if (!document_)
        return;
    document_->processTextMarkup(sender);
    // After the markup runs, the whole document is notified with no item list.
    document_->notifyUpdate(this, static_cast<const std::vector<kit::Object*>*>(nullptr));
}

void PageView::viewPage(kit::Object* sender)
{
    (void)sender;
    // A new view opens on the active page's number.
    if (document_)
        document_->newView(this, document_->activePageNumber());
}
