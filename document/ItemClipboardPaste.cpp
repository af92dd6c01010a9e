// Pasting items and attributes: items read back from their stream join the
// active page as one undo record, pictures become placed graphics, and
// dimensions and graphics apply to the selection through its edits.

#include "document/ItemClipboard.h"
#include "document/ItemClipboardDetail.h"

#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "document/DataLink.h"
#include "document/DocumentLinks.h"
#include "document/CanvasView.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/CMGeometry.h"
#include "foundation/PboardTypes.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "items/Item.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cmath>

using namespace item_clipboard_detail;

namespace {

// The items last pasted by any page view, as long as they exist.
std::vector<kit::WeakLink<Item>>& previousList()
{
    // Shared by every view. The weak links turn null once an item is destroyed, which the
    // repeated-paste test checks.
    static std::vector<kit::WeakLink<Item>> list;
    return list;
}

void makeSelectToolActive()
{
    // Does nothing when there is no toolbar.
    if (auto* toolbar = DocumentPanels::shared().toolbar())
        toolbar->makeActiveTool(toolbar->selectTool());
}

} // namespace

// Paste and Link needs a link form from another file, or it beeps. The items are then stepped on
// when this is the page of the last copy or paste, added as one undo record, linked, selected and
// remembered for the next paste.
void ItemClipboard::paste(kit::Pasteboard& pboard, bool link, const PicturePlaceFinder& place)
{
    Page* page = document_.pageList().activePage();
    // Paste and Link takes a picture of items copied from a document kept in
    // another file, which stays linked to them.
    std::optional<DataLink> source;
    if (link) {
        // The type is checked for availability before its data is read. No link type, or data that
        // does not parse, leaves no source.
        const std::optional<std::string> data = pboard.availableTypeFromArray({LayvaneLinkPboardType}).empty()
                                                    ? std::nullopt
                                                    : pboard.dataForType(LayvaneLinkPboardType);
        source = data ? DataLink::fromSourceData(*data) : std::nullopt;
        // A link to this document's own file is refused with a beep.
        if (!source || source->sourcePath == document_.filename()) {
            kit::beep();
            return;
        }
    }
    std::vector<std::shared_ptr<Item>> items = pasteFromPasteboard(pboard, link, place);
    // Attribute pastes return no items, so none of the rest runs for them; neither does it without
    // an active page.
    if (items.empty() || !page)
        return;
    std::vector<Item*> added;
    for (const auto& item : items)
        added.push_back(item.get());
    // pasteFromPasteboard clears pastedPage for pictures, so only items are stepped on. By default
    // they move 10 in x and y. A repeated paste places them 10 past the previous paste instead.
    // Example: previous at x=110 and new at x=100 give dx = 110 - 100 + 10 = 20, so the new item
    // lands at 120.
    if (state_.pastedPage.get() == page) {
        float dx = 10, dy = 10;
        const std::vector<Item*> selection = document_.selection().selected();
        std::vector<Item*> previous;
        for (const auto& link : previousList())
            previous.push_back(link.get());
        // Repeated only when the last action was an item paste, every remembered item still
        // exists, and the selection is still exactly those items, in the same order.
        const bool repeated = state_.previousPaste && !previous.empty() && previous.front() &&
                              std::find(previous.begin(), previous.end(), nullptr) == previous.end() &&
                              selection == previous;
        if (repeated) {
            dx = previous.front()->frame().origin.x - added.front()->frame().origin.x + 10;
            dy = previous.front()->frame().origin.y - added.front()->frame().origin.y + 10;
        }
        for (Item* item : added)
            item->moveBy(dx, dy);
    }
    // The record marks the document edited; undone, it finds it unedited
    // again where it was saved.
    document_.undoInfo()->execute(Undo::adding(page, std::move(items), true));
    // Only a single pasted picture is linked. It gets a serial number, the source file's
    // modification time (0 when its attributes can't be read), and its destination selection.
    if (source && added.size() == 1) {
        document_.links().assignSerialNumberToObjectLinkItem(added.front());
        const auto file = kit::FileManager::fileAttributesAtPath(source->sourcePath, true);
        source->sourceModified = file ? file->modificationDate : 0;
        source->destinationSelection = added.front()->createDestinationSelection();
        document_.links().addDestinationLink(std::move(*source));
    }
    document_.selection().setSelection(added, view_);
    makeSelectToolActive();
    state_.pastedPage = page;
    // The remembered list is replaced by the new items, and previousPaste is set, so pasting again
    // at once steps on from them.
    previousList().clear();
    for (Item* item : added)
        previousList().emplace_back(item);
    state_.previousPaste = true;
    std::vector<kit::Object*> shown(added.begin(), added.end());
    document_.display().notifyUpdate(view_, &shown);
}

void ItemClipboard::leaveChainBehind(TextItem& column)
{
    // Its links are not stored with it, so its text starting elsewhere,
    // going on elsewhere or held by another column tells.
    const textPoint& start = column.startPoint();
    // Chained means any link to another column, text going on past it, a start point other than
    // 0,0,0, or not being its flow's first item. Example: a column starting at paragraph 2 counts
    // as chained and is emptied, unless it is a display column.
    const bool chained = column.nextColumn() || column.prevColumn() || column.textContinues() ||
                         start.paragraph != 0 || start.word != 0 || start.letter != 0 ||
                         (column.flow() && column.flow()->firstTextItem() != &column);
    if (!column.isDisplay() && chained)
        column.emptyAndDisconnect();
}

void ItemClipboard::leaveChainBehind(Item& copy, const Item& original)
{
    // With the original at hand, the original's links decide directly; otherwise the single-column
    // test runs on the copy.
    auto* column = dynamic_cast<TextItem*>(&copy);
    const auto* source = dynamic_cast<const TextItem*>(&original);
    if (column && source) {
        if (!column->isDisplay() && (source->nextColumn() || source->prevColumn()))
            column->emptyAndDisconnect();
        else
            leaveChainBehind(*column);
        return;
    }
    auto* group = dynamic_cast<ItemGroup*>(&copy);
    const auto* sourceGroup = dynamic_cast<const ItemGroup*>(&original);
    // Groups are matched member by member by index; when the member counts differ, the group is
    // left as it is.
    if (!group || !sourceGroup || group->items().size() != sourceGroup->items().size())
        return;
    for (std::size_t k = 0; k < group->items().size(); ++k)
        leaveChainBehind(*group->items()[k], *sourceGroup->items()[k]);
}

std::vector<std::shared_ptr<Item>> ItemClipboard::pasteFromPasteboard(kit::Pasteboard& pboard, bool link,
                                                                      const PicturePlaceFinder& place)
{
    // getPasteType picks the preferred type. Items become a PostScript picture when the services
    // paste items as pictures, or for a link.
    std::string type = getPasteType(pboard.types());
    // A link is to a picture of the items.
    if (type == LayvanePboardType && ((services() && services()->pastesItemsAsPictures()) || link))
        type = kit::PostScriptPboardType;
    if (type.empty())
        return {};
    const bool attribute =
        type == GxDimensionsPboardType || type == GxGraphicsPboardType || type == GxParagraphPboardType;
    // A link can't carry attributes or bare items, so the paste beeps and does nothing.
    if ((type == LayvanePboardType || attribute) && link) {
        kit::beep();
        return {};
    }
    // Attribute pastes need a selection; without one they do nothing, silently.
    if (attribute && document_.selection().selected().empty())
        return {};
    const std::optional<std::string> data = pboard.dataForType(type);
    if (!data || data->empty())
        return {};

    if (type == LayvanePboardType) {
        std::optional<ReadSelection> read = readSelectionFromTypedStream(*data);
        if (!read) {
            damaged(services());
            return {};
        }
        // Styles are mapped on the active page, or on the first page when there is none. The items
        // are taken off it again, so they return on no page.
        Page* page =
            document_.pageList().activePage() ? document_.pageList().activePage() : document_.pageList().pageAt(0);
        // The styles are mapped with the items on this document's page, as
        // they will be.
        for (const auto& item : read->items)
            item->setPage(page);
        // Equal identities tell the check that the items came from this same document.
        const bool accepted = checkGraphicStylesInItems(read->items, read->identity == identityOf(&document_));
        for (const auto& item : read->items)
            item->setPage(nullptr);
        // Kept whether or not the user cancels, since the items may refer to these objects.
        for (auto& object : read->rest)
            state_.keep.push_back(std::move(object));
        if (!accepted)
            return {};
        // Per item: deselect, number the copy, empty a chained top-level column, resolve against
        // this document's text, then restyle and recompute a column, or recompute the text items
        // of any other item.
        for (const auto& item : read->items) {
            item->deselect();
            document_.links().numberCopy(item.get());
            if (auto* column = dynamic_cast<TextItem*>(item.get()))
                leaveChainBehind(*column);
            item->resolveInDocument(document_.textDocument());
            if (auto* column = dynamic_cast<TextItem*>(item.get())) {
                column->resolveStyles(document_.textDocument());
                column->recompute();
            } else {
                item->recomputeTextItems();
            }
        }
        return std::move(read->items);
    }
    if (type == GxDimensionsPboardType) {
        (void)pasteDimensionsFromTypedStream(*data);
        return {};
    }
    if (type == GxGraphicsPboardType) {
        (void)pasteGraphicsFromTypedStream(*data);
        return {};
    }
    if (type == GxParagraphPboardType) {
        // Acts only when the selection holds text items; a false from the paste shows the
        // damaged-data alert.
        std::vector<Item*> columns = subsetCopyForTextItems(document_.selection().selected());
        if (!columns.empty() && !pasteParagraphFromTypedStream(*data, false, nullptr))
            damaged(services());
        return {};
    }
    if (type == kit::PostScriptPboardType || type == kit::TIFFPboardType) {
        std::string error;
        std::shared_ptr<PlacedItem> picture = PlacedItem::initFromStream(*data, &error);
        if (!picture || !picture->sourceImage()) {
            // Bytes that hold no picture paste nothing.
            kit::beep();
            kit::runAlertPanel(tableString(services(), "Paste Error"), tableString(services(), "PasteNoPicture"),
                               tableString(services(), "OK"), "", "");
            return {};
        }
        // The place is asked for only here. A null finder gives a place with no page.
        const PicturePlace where = place ? place() : PicturePlace{};
        kit::Point at = where.point;
        kit::Rect area{};
        Page* under = where.page;
        // Over the active page, the point becomes page-relative and the page bounds the picture.
        // Example: page origin (100,50) and point (400,300) give (300,250). Otherwise the picture
        // is centred on the largest page.
        if (under && under == document_.pageList().activePage()) {
            area = kit::makeRect(0, 0, under->pageRect().size.width, under->pageRect().size.height);
            at = kit::makePoint(at.x - under->pageRect().origin.x, at.y - under->pageRect().origin.y);
        } else {
            const kit::Size largest = document_.pageList().maxPageSize();
            area = kit::makeRect(0, 0, largest.width, largest.height);
            at = kit::makePoint(largest.width / 2, largest.height / 2);
        }
        kit::Size size = picture->frame().size;
        // A picture larger than the area in either side is scaled by CMScaleSizeToSize against a
        // box 10 smaller than the area. Example: area 600×800 gives a box of 590×790.
        if (size.width > area.size.width || size.height > area.size.height) {
            const kit::Size box = kit::makeSize(area.size.width - 10, area.size.height - 10);
            CMScaleSizeToSize(&size, &box);
            picture->setFrameSize(size);
        }
        // Centred on the point and rounded to whole units. Example: point (300,250) with size
        // 200×100 gives origin (200,200).
        picture->setFrameOrigin(
            kit::makePoint(std::round(at.x - size.width / 2), std::round(at.y - size.height / 2)));
        // A null pastedPage keeps paste from stepping the picture on.
        state_.pastedPage = nullptr;
        state_.previousPaste = false;
        return {picture};
    }
    return {};
}

bool ItemClipboard::pasteDimensionsFromTypedStream(const std::string& data)
{
    // subsetCopyForLockState filters the selection. When nothing is left, it returns true without
    // reading the stream.
    std::vector<Item*> items = subsetCopyForLockState(document_.selection().selected(), false);
    if (items.empty())
        return true;
    int code = 0;
    kit::Rect rect{};
    float degrees = 0, sx = 1, sy = 1;
    try {
        kit::Unarchiver unarchiver(data);
        // Decoded in the order copyDimensionsToStream writes: code, rect, then angle and the two
        // scales.
        unarchiver.decodeValuesOfObjCTypes("i", &code);
        rect = unarchiver.decodeRect();
        unarchiver.decodeValuesOfObjCTypes("fff", &degrees, &sx, &sy);
    } catch (const std::exception&) {
        damaged(services());
        return false;
    }
    // Only the value the code uses is checked: the rect for frame codes, the angle for a rotation,
    // and both scales for scaling. Any other code counts as damaged.
    const bool ok = (code >= Undo::FrameXSet && code <= Undo::FrameSet && saneRect(rect)) ||
                    (code == Undo::RotatedTo && sane(degrees)) ||
                    (code == Undo::ScaledTo && saneScale(sx) && saneScale(sy));
    if (!ok) {
        damaged(services());
        return false;
    }
    // The items' present area is invalidated before they change.
    document_.display().invalidate(view_, items);
    runItemEdit(document_, view_, items, [&] {
        if (code <= Undo::FrameSet)
            return ::setFrame(items, rect, code, true);
        if (code == Undo::RotatedTo)
            return rotateTo(items, degrees, true);
        return scaleTo(items, sx, sy, true);
    });
    return true;
}

bool ItemClipboard::pasteGraphicsFromTypedStream(const std::string& data)
{
    std::vector<Item*> items = subsetCopyForLockState(document_.selection().selected(), false);
    if (items.empty())
        return true;
    // The head and the root come from readStyleStreamHead. A root that is not a StyleGraphic is
    // treated as damaged before it is claimed.
    StyleStreamHead head;
    int mask = 0;
    std::unique_ptr<StyleGraphic> style;
    std::vector<std::unique_ptr<kit::Object>> rest;
    try {
        kit::Unarchiver unarchiver(data);
        kit::Object* root = readStyleStreamHead(unarchiver, head);
        if (!dynamic_cast<StyleGraphic*>(root)) {
            damaged(services());
            return false;
        }
        style = unarchiver.claim<StyleGraphic>(root);
        unarchiver.decodeValuesOfObjCTypes("i", &mask);
        rest = unarchiver.releaseUnclaimed();
    } catch (const std::exception&) {
        damaged(services());
        return false;
    }
    document_.display().invalidate(view_, items);
    runItemEdit(document_, view_, items, [&] {
        std::unique_ptr<Undo> record;
        switch (head.code) {
        case Undo::GraphicStyleApplied: {
            // Items take the style mapped by name onto this document's sheet.
            StyleGraphic* mapped = nullptr;
            // An unnamed style applies as it is. A named one is installed when the sheet lacks its
            // name. When the sheet's style differs and the stream came from another document, the
            // user is asked: 0 installs it as a new style, and -1 leaves the items unchanged.
            if (!style->isNamedStyle()) {
                mapped = style.get();
            } else {
                StyleInfo* sheet = document_.styleInfo();
                StyleGraphicNamed* here = sheetGraphicStyle(sheet, style->rootName());
                int answer = 1;
                if (!here)
                    installNewGraphicStyle(sheet, style->rootStyle());
                else if (graphicStyleDiffers(sheet, style.get()) && !(head.from == identityOf(&document_)))
                    answer = askAboutGraphicStyles(services());
                if (answer == 0)
                    installNewGraphicStyle(sheet, style->rootStyle());
                if (answer != -1)
                    mapped = style.get();
            }
            if (mapped)
                record = modifyStyle(items, mapped, true,
                                     head.owner == PasteOwnerGraphicStylesPanel && !mapped->isNamedStyle());
            break;
        }
        case Undo::FillColorSet:
            // The colour codes change nothing when the style has no fill or no line. FillSet and
            // LineSet pass null in that case.
            if (style->hasFill())
                record = modifyColor(items, style->fillColor(), Undo::FillColorSet, true);
            break;
        case Undo::LineColorSet:
            if (style->hasLine())
                record = modifyColor(items, style->lineColor(), Undo::LineColorSet, true);
            break;
        case Undo::FillSet: record = modifyFill(items, style->hasFill() ? style->fill() : nullptr, true); break;
        case Undo::LineSet: record = modifyLine(items, style->hasLine() ? style->line() : nullptr, true); break;
        // Unknown codes make no record.
        default: break;
        }
        return record;
    });
    // The unclaimed objects and the style are kept after the edit, since the items may now refer
    // to them.
    for (auto& object : rest)
        state_.keep.push_back(std::move(object));
    state_.keep.push_back(std::move(style));
    return true;
}

