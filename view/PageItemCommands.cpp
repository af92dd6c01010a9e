// The menu commands of the canvas that act on the selected items: delete,
// select, undo and redo, lock, the stacking order, transforms, shadows and
// colours. Each pushes the undo record that reverses it, where it has one.

#include "view/PageItemCommands.h"

#include "appkit/MenuItem.h"
#include "core/Alert.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/ItemGrouping.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "document/UndoParagraphs.h"
#include "foundation/CommonHelpers.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/DrawContext.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/StyleSource.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// Each item goes to exactly one of the two lists, by its lock, and keeps its order from the input
// within that list. Both lists are appended to and are not cleared first.
void split(const std::vector<Item*>& items, std::vector<Item*>* locked, std::vector<Item*>* unlocked)
{
    for (Item* item : items)
        (item->isLocked() ? locked : unlocked)->push_back(item);
}

// Index of each item of the page's list, in one walk.
std::unordered_map<const Item*, int> placesOn(const Page* page)
{
    std::unordered_map<const Item*, int> places;
    int i = 0;
    // The index is the item's place in pageItems(), counting from 0. If an item appeared twice,
    // emplace would keep its first index.
    for (const auto& item : page->pageItems())
        places.emplace(item.get(), i++);
    return places;
}

} // namespace

// document_ and editing_ bind to the view's own members rather than copying them, so every command
// reads the document and editing state the view holds at the time it runs. The view must outlive
// this object.
PageItemCommands::PageItemCommands(PageView& view) : view_(view), document_(view.document_), editing_(view.editing_) {}

void PageItemCommands::delete_(kit::Object* sender)
{
    if (!document_)
        return;
    // A read-only document beeps and is left untouched, even while text is being edited.
    if (document_->isReadOnly()) {
        kit::beep();
        return;
    }
    // While text is edited, Delete goes to the text of the active column instead of the items.
    // With no active column it does nothing.
    if (editing_) {
        if (TextItem* column = document_->selection().activeTextItem())
            column->delete_(sender, &view_);
        return;
    }
    std::vector<Item*> locked, unlocked;
    split(document_->selection().selected(), &locked, &unlocked);
    // Locked items are never deleted. With only locked items selected nothing changes, and no
    // record is pushed.
    if (unlocked.empty())
        return;
    const bool automatic = document_ && document_->prefersAutomaticTextItems();
    // Walking from the back lets erase drop entry k without shifting the entries not yet visited.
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
        // A column that is an auto-flow master is removed from every page's text masters before it
        // is deleted.
        if (column->autoFlowMaster())
            for (const auto& each : document_->pageList().pages())
                each->popTextMaster(column);
    }
    // The selection is removed from the page it stands on, which need not be
    // the active one (after Go To Page, a guide dropped on another page, a
    // page the text added); items on no page of the document stay.
    // Master items go from the document's list through the active page.
    const bool masterLayer = document_->pageList().getEditingLayer() == DocumentPages::MasterLayer;
    // pages lists each page once, in the order its first unlocked item appears. On the master
    // layer it holds only the active page, or nothing when there is none.
    std::vector<Page*> pages;
    if (masterLayer) {
        if (Page* active = document_->pageList().activePage())
            pages.push_back(active);
    } else {
        for (Item* item : unlocked)
            if (Page* on = item->page(); on && std::find(pages.begin(), pages.end(), on) == pages.end())
                pages.push_back(on);
    }
    // The whole removal runs inside execute, which takes the record the lambda returns.
    document_->undoInfo()->execute([&] {
        std::vector<std::unique_ptr<Undo>> records;
        for (Page* page : pages) {
            std::vector<Item*> onPage;
            // The places map is built again for each page, before anything is taken off it, so
            // every index in where is the item's place before the delete.
            const auto places = placesOn(page);
            std::vector<int> where;
            for (Item* item : unlocked) {
                const auto found = places.find(item);
                // On the master layer every unlocked item counts for the active page, and an item
                // missing from that page's list gets -1 in where. Otherwise an item counts only
                // when it stands on this page and is in the page's list.
                if (masterLayer || (item->page() == page && found != places.end())) {
                    onPage.push_back(item);
                    where.push_back(found == places.end() ? -1 : found->second);
                }
            }
            if (onPage.empty())
                continue;
            document_->display().invalidate(&view_, onPage);
            records.push_back(takeItemsOff(*page, onPage, std::move(where)));
        }
        // The locked items stay selected because they were not removed. The deleted items leave
        // the selection.
        document_->selection().setSelection(locked, &view_);
        for (Page* page : pages)
            page->handleOverlaps(nullptr, true);
        document_->display().notifyUpdate(&view_, static_cast<const std::vector<kit::Object*>*>(nullptr));
        // There is one record for each page that lost items, and they are combined so that a
        // single Undo puts back the items of all those pages.
        return UndoComposite::combined(std::move(records));
    });
}

void PageItemCommands::selectAll(kit::Object* sender)
{
    if (!document_)
        return;
    // In automatic mode, Select All outside editing first begins editing the main column of page
    // 1. editing_ reads the view's flag, so if that started editing, the test below sends Select
    // All to the column's text.
    if (document_ && document_->prefersAutomaticTextItems() && !editing_)
        view_.navigation().beginEditingPageNumber(1);
    if (editing_) {
        if (TextItem* column = document_->selection().activeTextItem())
            column->selectAll(sender, &view_);
        return;
    }
    Page* page = document_->pageList().activePage();
    if (!page)
        return;
    std::vector<Item*> items = page->items();
    // Locked items are left out, so Select All picks only the active page's unlocked items.
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    document_->selection().setSelection(items, &view_);
}

void PageItemCommands::selectNextItem(int step)
{
    Page* page = document_ ? document_->pageList().activePage() : nullptr;
    const std::vector<Item*> selection = document_ ? document_->selection().selected() : std::vector<Item*>{};
    if (!page || selection.empty()) {
        kit::beep();
        return;
    }
    const std::vector<Item*> items = page->items();
    // The step counts from the last item of the selection, at its place in page->items().
    const auto found = std::find(items.begin(), items.end(), selection.back());
    // A selection that is not on the active page has no next item.
    if (found == items.end()) {
        kit::beep();
        return;
    }
    // With five items and the last selected at index 4, step 1 gives 5, which is past the end, so
    // the command beeps. Step -1 gives 3, and that item alone becomes the selection.
    const long next = (found - items.begin()) + step;
    if (next < 0 || next >= static_cast<long>(items.size())) {
        kit::beep();
        return;
    }
    document_->selection().setSelection({items[static_cast<std::size_t>(next)]}, &view_);
}

void PageItemCommands::undo(kit::Object* sender)
{
    if (!document_)
        return;
    UndoInfo* stack = document_->undoInfo();
    // A Replace All or a style over the edited text comes back before the
    // deleted text.
    if (editing_ && !stackRecordToUndo()) {
        if (TextItem* column = document_->selection().activeTextItem())
            column->undelete(sender, &view_);
        return;
    }
    // With no undo stack, or nothing left to undo, the command beeps.
    if (!stack || !stack->undo())
        kit::beep();
}

bool PageItemCommands::stackRecordToUndo(bool quick) const
{
    // A stack record is weighed only while text is edited. Otherwise this returns false.
    UndoInfo* stack = editing_ && document_ ? document_->undoInfo() : nullptr;
    const Undo* record = stack ? stack->currentRecord() : nullptr;
    if (!record)
        return false;
    // A paragraphs record decides the matter only when it can still replay and belongs to the flow
    // being edited. A record of another flow falls through to the count test below.
    if (const auto* text = dynamic_cast<const UndoParagraphs*>(record)) {
        // Text typed since: it would give back nothing.
        if (!(quick ? text->mayReplay() : text->canReplay()))
            return false;
        if (text->flow() == document_->selection().activeTextFlow())
            return true;
    }
    // The record counts only when the stack holds more records than when editing began and the
    // kill pasteboard's change count is the same as then. Together these mean the newest record
    // came during this editing and no deleted text is waiting for Undelete.
    const int killChanges = kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL).changeCount();
    return stack->undoCount() > view_.undoCountAtEditing_ && killChanges == view_.killChangeAtEditing_;
}

void PageItemCommands::redo(kit::Object* sender)
{
    (void)sender;
    // Redo always goes to the stack, whether or not text is being edited, and beeps when nothing
    // can be redone.
    UndoInfo* stack = document_ ? document_->undoInfo() : nullptr;
    if (!stack || !stack->redo())
        kit::beep();
}

namespace {

void lockOrUnlock(PageView* view, LayoutDocument* document, bool lock)
{
    const std::vector<Item*> items = document ? document->selection().selected() : std::vector<Item*>{};
    if (items.empty())
        return;
    // lockItems gets the active page along with the items. Once the lock changes, the knobs
    // repaint and the selected items are reported as updated.
    document->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = lockItems(items, lock, document->pageList().activePage());
        view->itemCommands().redisplayKnobs();
        std::vector<kit::Object*> shown(items.begin(), items.end());
        document->display().notifyUpdate(view, &shown);
        return record;
    });
}

} // namespace

void PageItemCommands::lock(kit::Object* sender)
{
    (void)sender;
    lockOrUnlock(&view_, document_, true);
}

void PageItemCommands::unlock(kit::Object* sender)
{
    (void)sender;
    lockOrUnlock(&view_, document_, false);
}

void PageItemCommands::unlockAll(kit::Object* sender)
{
    (void)sender;
    if (!document_)
        return;
    Page* page = document_->pageList().activePage();
    std::vector<Item*> items;
    // On the master layer the candidates are the document's master items; otherwise they are the
    // active page's items. With neither, there are none and nothing happens.
    if (document_->pageList().getEditingLayer() == DocumentPages::MasterLayer)
        for (const auto& item : document_->masters().masterItems())
            items.push_back(item.get());
    else if (page)
        items = page->items();
    // The word processor lays its text in the pages' copies of the master
    // columns, where the masters put them: they stay locked, as they stay
    // on their pages when deleted.
    const bool automatic = document_ && document_->prefersAutomaticTextItems();
    // Only locked items are kept. In automatic mode, the page copies of master columns are dropped
    // from them.
    std::erase_if(items, [automatic](const Item* item) {
        const auto* column = dynamic_cast<const TextItem*>(item);
        return !item->isLocked() || (automatic && column && dynamic_cast<const TextItem*>(column->myMaster()));
    });
    if (items.empty())
        return;
    document_->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = lockItems(items, false, page);
        // The items just unlocked become the selection, replacing whatever was selected before.
        document_->selection().setSelection(items, &view_);
        return record;
    });
}

namespace {

// The stacking-order commands: the unlocked selection in page order, each
// item's place before the change for the record, the change, and the
// selection the command leaves.
void changeOrder(PageView* view, LayoutDocument* document, int type)
{
    Page* page = document ? document->pageList().activePage() : nullptr;
    if (!page)
        return;
    std::vector<Item*> locked, unlocked;
    split(document->selection().selected(), &locked, &unlocked);
    if (unlocked.empty())
        return;
    const auto places = placesOn(page);
    // Selected items missing from the active page's list are dropped, so places.at below always
    // finds its key.
    std::erase_if(unlocked, [&](const Item* item) { return !places.count(item); });
    if (unlocked.empty())
        return;
    // Items selected at indices 7, 2 and 5 sort to 2, 5, 7, and before becomes {2, 5, 7}, matching
    // unlocked one to one.
    std::sort(unlocked.begin(), unlocked.end(),
              [&](const Item* a, const Item* b) { return places.at(a) < places.at(b); });
    std::vector<int> before;
    before.reserve(unlocked.size());
    for (Item* item : unlocked)
        before.push_back(places.at(item));

    // The items are invalidated before the change, so their old area repaints.
    document->display().invalidate(view, unlocked);
    document->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = reorderItems(*page, unlocked, std::move(before), type);
        std::vector<Item*> selection;
        // Bring to Front lists the moved items after the locked ones, while every other order
        // lists them first. Locked items never move but stay selected.
        if (type == Undo::BroughtToFront) {
            selection = locked;
            selection.insert(selection.end(), unlocked.begin(), unlocked.end());
        } else {
            selection = unlocked;
            selection.insert(selection.end(), locked.begin(), locked.end());
        }
        document->selection().setSelection(selection, view);
        // Overlaps are handled again on the page after the new order is set.
        page->handleOverlaps(nullptr, true);
        std::vector<kit::Object*> shown(unlocked.begin(), unlocked.end());
        document->display().notifyUpdate(view, &shown);
        return record;
    });
}

} // namespace

void PageItemCommands::bringToFront(kit::Object* sender)
{
    (void)sender;
    changeOrder(&view_, document_, Undo::BroughtToFront);
}

void PageItemCommands::sendToBack(kit::Object* sender)
{
    (void)sender;
    changeOrder(&view_, document_, Undo::SentToBack);
}

void PageItemCommands::popForward(kit::Object* sender)
{
    (void)sender;
    changeOrder(&view_, document_, Undo::BroughtForward);
}

void PageItemCommands::pushBackward(kit::Object* sender)
{
    (void)sender;
    changeOrder(&view_, document_, Undo::SentBackward);
}

namespace {

std::vector<Item*> unlockedOf(const LayoutDocument* document)
{
    std::vector<Item*> items = document ? document->selection().selected() : std::vector<Item*>{};
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    return items;
}

// The same change on each unlocked selected item. No record holds it: the
// document is marked edited here, or a close would not offer to save it.
template <class Change>
void changeEachUnlocked(PageView& view, LayoutDocument* document, Change change)
{
    std::vector<Item*> items = unlockedOf(document);
    if (items.empty())
        return;
    document->display().invalidate(&view, items);
    for (Item* item : items)
        change(*item);
    std::vector<kit::Object*> shown(items.begin(), items.end());
    document->display().notifyUpdate(&view, &shown);
    document->setEdited(true);
}

} // namespace

void PageItemCommands::makeNatural(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    // The old bounds are invalidated first. runItemEdit then runs the change, and the record it
    // returns reverses it.
    document_->display().invalidate(&view_, items);
    runItemEdit(*document_, &view_, items, [&] { return makeItemsNatural(items, document_->pageList().activePage()); });
}

namespace {

void flipAll(PageView* view, LayoutDocument* document, int direction)
{
    std::vector<Item*> items = unlockedOf(document);
    if (items.empty())
        return;
    document->display().invalidate(view, items);
    // The direction is 1 for a horizontal flip and 2 for a vertical one, as the two commands below
    // pass it.
    runItemEdit(*document, view, items, [&] { return flipItems(items, direction, document->pageList().activePage()); });
}

} // namespace

void PageItemCommands::flipHorizontal(kit::Object* sender)
{
    (void)sender;
    flipAll(&view_, document_, 1);
}

void PageItemCommands::flipVertical(kit::Object* sender)
{
    (void)sender;
    flipAll(&view_, document_, 2);
}

void PageItemCommands::centerOnPage(int mode)
{
    std::vector<Item*> items = unlockedOf(document_);
    // Every item is centred against the rectangle of the first item's page. If that item is on no
    // page, nothing moves.
    if (items.empty() || !items.front()->page())
        return;
    const kit::Rect page = items.front()->page()->pageRect();
    document_->display().invalidate(&view_, items);
    runItemEdit(*document_, &view_, items,
                [&] { return centerItems(items, page, mode, document_->pageList().activePage()); });
}

void PageItemCommands::offsetDropShadow(float dx, float dy)
{
    // The shadow offset is added to each item's shadow, with no undo record.
    changeEachUnlocked(view_, document_, [dx, dy](Item& item) { item.bumpShadow(dx, dy); });
}

void PageItemCommands::toggleDropShadow(kit::Object* sender)
{
    (void)sender;
    // Each item's shadow flips on its own, so a mixed selection swaps its states rather than
    // becoming all on or all off.
    changeEachUnlocked(view_, document_, [](Item& item) { item.setDropShadow(!item.dropShadow()); });
}

kit::ColorRef PageItemCommands::getColorValue(int tag)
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

// The colour rows colour fills where a fill shows; a picture covers its
// own, so a selection of pictures takes the colour on its frame line.
bool someMayFill(const std::vector<Item*>& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const Item* item) { return item->canFill() && !item->coversItsFill(); });
}

} // namespace

bool PageItemCommands::hasColorToChange(bool text) const
{
    // While editing, only the text counts: there must be an active column, and text must be true.
    if (view_.isEditing())
        return text && document_ && document_->selection().activeTextItem();
    const std::vector<Item*> items = unlockedOf(document_);
    // Unlike someMayFill, here a line alone is enough, and a picture counts.
    return std::any_of(items.begin(), items.end(), [](const Item* item) { return item->canFill() || item->canLine(); });
}

void PageItemCommands::changeColor(int tag)
{
    // While text is edited the colour is the text's: the selection's, or
    // what is typed next at the caret.
    if (view_.isEditing()) {
        TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr;
        if (!column)
            return;
        // The text colour is set directly, with no undo record from this method.
        column->setTextColor(getColorValue(tag));
        document_->display().notifyUpdate(&view_, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return;
    }
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->display().invalidate(&view_, items);
    // The record type follows someMayFill: 61 when some item shows a fill, 64 otherwise.
    const int type = someMayFill(items) ? 61 : 64;
    runItemEdit(*document_, &view_, items, [&] { return modifyColor(items, getColorValue(tag), type, true); });
}

void PageItemCommands::removeColor(kit::Object* sender)
{
    (void)sender;
    // Remove Color does nothing while text is being edited.
    if (view_.isEditing())
        return;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->display().invalidate(&view_, items);
    // This makes the same choice as changeColor: 73 when some item shows a fill, 74 otherwise.
    runItemEdit(*document_, &view_, items,
                [&] { return modifyFlag(items, false, someMayFill(items) ? 73 : 74, true); });
}

void PageItemCommands::removeLine(kit::Object* sender)
{
    (void)sender;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->display().invalidate(&view_, items);
    // This always uses 74, the type removeColor falls back to when nothing shows a fill.
    runItemEdit(*document_, &view_, items, [&] { return modifyFlag(items, false, 74, true); });
}

namespace {

// The value the sending menu item stands for (the menu bar's own item, or
// one that carries a tag and a title); none for any other sender.
std::optional<float> menuValue(const kit::Object* sender)
{
    // Both kinds of sender hand over their tag together with their title, so an item whose value
    // is named by its title can be read.
    if (const auto* item = dynamic_cast<const kit::MenuItem*>(sender))
        return getValueFromMenu(item->tag(), std::optional<std::string>(item->title()));
    if (const auto* command = dynamic_cast<const CommandSender*>(sender))
        return getValueFromMenu(command->tag(), std::optional<std::string>(command->title()));
    return std::nullopt;
}

} // namespace

void PageItemCommands::changeLineWidth(kit::Object* sender)
{
    const std::optional<float> value = menuValue(sender);
    // -1 and -2 are the steps; any other value below 0 (an item of another
    // menu, a title of a negative number) is no width.
    if (!value || !(*value >= 0.0f || *value == -1.0f || *value == -2.0f))
        return;
    const float width = *value;
    std::vector<Item*> items = unlockedOf(document_);
    if (items.empty())
        return;
    document_->display().invalidate(&view_, items);
    runItemEdit(*document_, &view_, items, [&] { return modifyLineWidth(items, width, true); });
}

void PageItemCommands::reverseColor(kit::Object* sender)
{
    if (view_.isEditing())
        return;
    // Reversing colours does nothing while text is edited, and it leaves no record.
    changeEachUnlocked(view_, document_, [sender](Item& item) { item.reverseColor(sender); });
}

void PageItemCommands::removeColorLine(kit::Object* sender)
{
    changeEachUnlocked(view_, document_, [sender](Item& item) { item.removeColorLine(sender); });
}

void PageItemCommands::removeColorFill(kit::Object* sender)
{
    changeEachUnlocked(view_, document_, [sender](Item& item) { item.removeColorFill(sender); });
}

void PageItemCommands::redisplayKnobs()
{
    // The knobs are part of each page's drawing: their area repaints.
    if (!document_)
        return;
    // The selected items' areas are invalidated, then the visible part of the view is redisplayed.
    view_.invalidateItems(document_->selection().selected());
    view_.redisplayVisible(kit::Rect{});
}

// ---- Columns and styles.

void PageItemCommands::unlinkColumn(kit::Object* sender)
{
    (void)sender;
    const std::vector<Item*> items = unlockedOf(document_);
    std::vector<TextItem*> columns;
    for (Item* item : items)
        if (auto* column = dynamic_cast<TextItem*>(item))
            columns.push_back(column);
    if (columns.empty())
        return;
    // The column is unlinked only when exactly one column is selected and it has a column after
    // it.
    if (columns.size() == 1 && columns.front()->nextColumn()) {
        document_->display().invalidate(&view_, items);
        columns.front()->unlinkColumn();
        // The columns after it show other text now, wherever they are.
        document_->display().notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return;
    }
    // When one column is selected, the alert says it has no column after it. When there are more,
    // it says to select only one.
    kit::runAlertPanel(view_.text("UnlinkText"), view_.text(columns.size() == 1 ? "NoDownstream" : "SelectOneOnly"), "",
                       "", "");
    std::vector<kit::Object*> shown(items.begin(), items.end());
    // After the alert nothing has changed, but the selected items are still reported as updated.
    document_->display().notifyUpdate(&view_, &shown);
}

void PageItemCommands::applyStyle(kit::Object* sender)
{
    // The style comes from a sender that is a StyleSource. Any other sender, or a source with no
    // current style, does nothing.
    const auto* source = dynamic_cast<const StyleSource*>(sender);
    kit::Object* style = source ? source->currentStyle() : nullptr;
    const std::vector<Item*> items = document_ ? document_->selection().selected() : std::vector<Item*>{};
    if (!style || items.empty())
        return;
    DocumentPanels& panels = DocumentPanels::shared();
    // The panel the command came from decides whether the items' named styles are replaced.
    const auto* panel = dynamic_cast<const DocumentPanel*>(sender);
    document_->display().invalidate(&view_, items);
    runItemEdit(*document_, &view_, items, [&] {
        // Notification stays off while the style is applied and is turned back on before the
        // record returns.
        document_->display().disableNotify();
        // The page count is taken before the style is applied. If it differs afterwards, the
        // document is told its size changed.
        const int pages = document_->pageList().numPages();
        std::unique_ptr<Undo> record;
        if (auto* graphic = dynamic_cast<StyleGraphic*>(style)) {
            // A graphic style replaces named styles only when the graphic styles panel sent it and
            // it is not a named style.
            const bool remove =
                panel && panel == panels.graphicStylesPanel() && !dynamic_cast<StyleGraphicNamed*>(graphic);
            record = modifyStyle(items, graphic, true, remove);
        } else if (const auto* paragraph = dynamic_cast<const StyleParagraph*>(style)) {
            // The same rule holds for paragraph styles and their own panel.
            const bool remove = panel && panel == panels.paragraphStylesPanel() &&
                                !dynamic_cast<const StyleParagraphNamed*>(paragraph);
            record = applyParagraphStyle(items, paragraph, remove);
        }
        document_->display().reenableNotify();
        if (document_->pageList().numPages() != pages)
            document_->notifyDocumentDidChangeSize();
        return record;
    });
}

void PageItemCommands::runMoveBy(kit::Object* sender)
{
    // These commands are handed to the document's commands, and only when there is a document.
    if (document_)
        document_->commands().runMoveBy(sender);
}

void PageItemCommands::runPaper(kit::Object* sender)
{
    if (document_)
        document_->commands().runPaper(sender);
}

void PageItemCommands::generateResourceList(kit::Object* sender)
{
    if (document_)
        document_->commands().generateResourceList(sender);
}

void PageItemCommands::processTextMarkup(kit::Object* sender)
{
    if (!document_)
        return;
    document_->commands().processTextMarkup(sender);
    // After the markup is processed, the whole view is told to update.
    document_->display().notifyUpdate(&view_, static_cast<const std::vector<kit::Object*>*>(nullptr));
}

void PageItemCommands::viewPage(kit::Object* sender)
{
    (void)sender;
    if (document_)
        document_->display().newView(&view_, document_->pageList().activePageNumber());
}

// ---- Group and ungroup.

void PageItemCommands::group(kit::Object* sender)
{
    (void)sender;
    LayoutDocument* doc = document_;
    Page* page = doc ? doc->pageList().activePage() : nullptr;
    if (!page)
        return;
    // Editing ends before grouping, so that the text being edited is not part of the change.
    view_.endEditingIfNeeded();
    bool refused = false;
    // groupItems sets refused when it will not group the selection, and the beep comes after
    // execute returns.
    doc->undoInfo()->execute([&] { return groupItems(*doc, *page, doc->selection().selected(), &refused); });
    if (refused)
        kit::beep();
}

void PageItemCommands::ungroup(kit::Object* sender)
{
    (void)sender;
    LayoutDocument* doc = document_;
    Page* page = doc ? doc->pageList().activePage() : nullptr;
    if (!page)
        return;
    view_.endEditingIfNeeded();
    // Ungroup has no refusal flag and never beeps.
    doc->undoInfo()->execute([&] { return ungroupItems(*doc, *page, doc->selection().selected()); });
}
