/*
 * Decides, while a drag moves over the page view, what a drop would do and which rectangle to
 * frame, and carries out the drop when it concludes. draggingEntered and draggingUpdated both ask
 * calcDragInfo, keep its rectangle in dropRect_, and invalidate and redisplay the old and new
 * rectangles so the frame that drawDropHighlight paints moves with the pointer. draggingExited and
 * prepareForDragOperation clear it. concludeDragOperation reads the pasteboard again and branches
 * on its type: file names are imported, pictures pasted at the point, paragraph styles pasted into
 * a text column, colours handed to acceptColor, and anything else pasted onto the item hit.
 * acceptColor picks a text, line or fill colour and records one undo step, and colours travel as
 * data through PageViewColorData and PageViewColorFromData.
 */
#include "view/PageDropTarget.h"

#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/Color.h"
#include "core/Exception.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/PboardTypes.h"
#include "graphics/DrawContext.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

#include <algorithm>

namespace {

// The type of a drag: the first of the paste order that it offers.
std::string dragType(kit::DraggingInfo& info) { return getPasteType(info.draggingPasteboard().types()); }

// Answers whether the type is one of the eleven listed text, style, font, ruler or colour types;
// calcDragInfo accepts these even where the pointer is over no page.
bool isTextLike(const std::string& type)
{
    // Static, so the list is built once, on the first call.
    static const std::vector<std::string> types{
        LayvanePboardTypeTEXT, GxDimensionsPboardType, GxGraphicsPboardType,       GxParagraphPboardType,
        kit::RTFPboardType,    kit::HTMLPboardType,    kit::StringPboardType,      kit::TabularTextPboardType,
        kit::FontPboardType,   kit::RulerPboardType,   kit::ColorPboardType,
    };
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Link, then copy, then generic, among what the source allows.
int preferredOperation(int mask)
{
    // Example: a mask of 5 (copy and generic) answers copy (1); a mask holding none of the three
    // answers none (0).
    if (mask & kit::DragOperationLink)
        return kit::DragOperationLink;
    if (mask & kit::DragOperationCopy)
        return kit::DragOperationCopy;
    if (mask & kit::DragOperationGeneric)
        return kit::DragOperationGeneric;
    return kit::DragOperationNone;
}

// Page coordinates to the item's own, by subtracting its frame origin: page point (120, 80) over a
// frame at (100, 50) gives (20, 30).
kit::Point relativeTo(const Item* item, kit::Point pagePoint)
{
    return kit::makePoint(pagePoint.x - item->frame().origin.x, pagePoint.y - item->frame().origin.y);
}

// View coordinates to the page's, by subtracting the page rectangle's origin; with no page the
// point stays in view coordinates.
kit::Point inPage(const Page* page, kit::Point viewPoint)
{
    return page ? kit::makePoint(viewPoint.x - page->pageRect().origin.x, viewPoint.y - page->pageRect().origin.y)
                : viewPoint;
}

} // namespace

// Colours travel as one archived colour.
std::string PageViewColorData(const kit::ColorRef& color)
{
    kit::Archiver archiver;
    archiver.encodeColor(color);
    return archiver.data();
}

kit::ColorRef PageViewColorFromData(const std::string& data)
{
    // Any std::exception thrown while reading malformed data becomes a null colour, so callers
    // test the result instead of catching.
    try {
        kit::Unarchiver unarchiver(data);
        return unarchiver.decodeColor();
    } catch (const std::exception&) {
        return nullptr;
    }
}

int PageDropTarget::calcDragInfo(kit::DraggingInfo& info, kit::Rect* rect)
{
    *rect = kit::Rect{};
    if (!view_.document())
        return kit::DragOperationNone;
    // An empty type means the pasteboard offers nothing from the paste order, and the drag is
    // refused.
    const std::string type = dragType(info);
    if (type.empty())
        return kit::DragOperationNone;
    // The drag location is in window coordinates; nullptr converts from the window's base.
    const kit::Point point = view_.convertPointFromView(info.draggingLocation(), nullptr);
    Page* page = view_.hitPageAt(point);
    Item* item = view_.hitItemAt(point);
    const int operation = preferredOperation(info.draggingSourceOperationMask());
    // Over no item, text-like types are accepted anywhere; any other type needs a page under the
    // pointer and must not be LayvanePboardType.
    if (!item) {
        if ((!page || type == LayvanePboardType) && !isTextLike(type))
            return kit::DragOperationNone;
        return operation;
    }
    // Stays empty unless one of the cases below finds something to frame, in page coordinates.
    kit::Rect found{};
    int answer = operation;
    // A paragraph style is offered only onto a text column with a flow. With no selection, or an
    // empty one, the paragraph under the pointer is framed, its border moved from column to page
    // coordinates by the column's frame origin. With a selection nothing is framed. Either way the
    // answer is generic.
    if (type == GxParagraphPboardType) {
        auto* column = dynamic_cast<TextItem*>(item);
        if (!column || !column->flow())
            return kit::DragOperationNone;
        TextFlow* flow = column->flow();
        if (!flow->textSelection() || flow->textSelection()->isEmpty()) {
            const kit::Point local = relativeTo(column, inPage(page, point));
            if (TextParagraph* paragraph = flow->hitParagraphAtLoc(local, column, false))
                found = kit::offsetRect(paragraph->borderInItem(column), column->frame().origin.x,
                                        column->frame().origin.y);
        }
        answer = kit::DragOperationGeneric;
    } else if (type == kit::ColorPboardType) {
        // A colour can land on any item; it is answered as generic and never framed.
        return kit::DragOperationGeneric;
    } else if (auto* column = dynamic_cast<TextItem*>(item); column && view_.isEditing() && column->isEditing()) {
        found = column->frame();
    }
    // The page-coordinate frame is moved into view coordinates: with the page at (40, 60) and a
    // column frame of (10, 20, 200, 300), rect becomes (50, 80, 200, 300). Without a page nothing
    // is framed.
    if (page && !kit::isEmptyRect(found))
        *rect = kit::offsetRect(found, page->pageRect().origin.x, page->pageRect().origin.y);
    return answer;
}

void PageDropTarget::toggleDropHighlight(const kit::Rect& rect)
{
    // A zero width or height, including the cleared rectangle, means there is no frame to show or
    // erase.
    if (rect.size.width == 0 || rect.size.height == 0)
        return;
    // Outset by 2 on each side, so (50, 80, 200, 300) invalidates (48, 78, 204, 304), which covers
    // the frame drawn inside the rectangle.
    view_.invalidateRect(kit::insetRect(rect, -2, -2));
    // Redraws at once, so the frame appears or vanishes while the drag goes on rather than after
    // it.
    if (kit::Window* w = view_.window())
        w->displayIfNeeded();
}

void PageDropTarget::drawDropHighlight(kit::DrawContext& context, const kit::Rect& rect) const
{
    // Draws only while there is a frame and it crosses the area being drawn.
    if (dropRect_.size.width == 0 || dropRect_.size.height == 0 || !kit::intersectsRect(dropRect_, rect))
        return;
    // gsave and grestore keep the gray from leaking into later drawing.
    context.gsave();
    context.setColor(*kit::Color::darkGrayColor());
    const kit::Rect inner = kit::insetRect(dropRect_, 2, 2);
    // A frame 2 points wide inside the rectangle.
    context.rectfill(kit::makeRect(dropRect_.origin.x, dropRect_.origin.y, dropRect_.size.width, 2));
    // For (50, 80, 200, 300) the inner rectangle is (52, 82, 196, 296), so the strips run at y 80
    // and 378 and at x 50 and 248, each 2 wide.
    context.rectfill(kit::makeRect(dropRect_.origin.x, inner.origin.y + inner.size.height, dropRect_.size.width, 2));
    context.rectfill(kit::makeRect(dropRect_.origin.x, dropRect_.origin.y, 2, dropRect_.size.height));
    context.rectfill(kit::makeRect(inner.origin.x + inner.size.width, dropRect_.origin.y, 2, dropRect_.size.height));
    context.grestore();
}

int PageDropTarget::draggingEntered(kit::DraggingInfo& info)
{
    // An empty type is refused here before calcDragInfo runs, leaving dropRect_ untouched.
    if (dragType(info).empty())
        return kit::DragOperationNone;
    kit::Rect rect{};
    const int operation = calcDragInfo(info, &rect);
    // Stored even when no operation is offered, so the next update compares against what
    // calcDragInfo found.
    dropRect_ = rect;
    if (operation != kit::DragOperationNone)
        toggleDropHighlight(dropRect_);
    return operation;
}

int PageDropTarget::draggingUpdated(kit::DraggingInfo& info)
{
    kit::Rect rect{};
    const int operation = calcDragInfo(info, &rect);
    // Redraws only when the frame changes, so a pointer moving within one paragraph causes no
    // redraw.
    if (!kit::equalRects(rect, dropRect_)) {
        const kit::Rect old = dropRect_;
        dropRect_ = rect;
        // The old frame is erased first, then the new one drawn; dropRect_ is already the new one,
        // so the erase redraws without it.
        toggleDropHighlight(old);
        toggleDropHighlight(dropRect_);
    }
    return operation;
}

void PageDropTarget::draggingExited(kit::DraggingInfo& info)
{
    (void)info;
    // Cleared before the redraw, so the area repaints without a frame.
    const kit::Rect old = dropRect_;
    dropRect_ = kit::Rect{};
    toggleDropHighlight(old);
}

bool PageDropTarget::prepareForDragOperation(kit::DraggingInfo& info)
{
    // Removes the highlight before the drop happens, and always accepts the drop.
    draggingExited(info);
    return true;
}

bool PageDropTarget::performDragOperation(kit::DraggingInfo& info)
{
    (void)info;
    // Accepts without work; the drop itself is done in concludeDragOperation.
    return true;
}

void PageDropTarget::concludeDragOperation(kit::DraggingInfo& info)
{
    LayoutDocument* document = view_.document();
    if (!document)
        return;
    kit::Pasteboard& pboard = info.draggingPasteboard();
    // The type, page and item are worked out afresh from the drop location, not taken from the
    // last calcDragInfo.
    const std::string type = dragType(info);
    const kit::Point point = view_.convertPointFromView(info.draggingLocation(), nullptr);
    Page* page = view_.hitPageAt(point);
    Item* item = view_.hitItemAt(point);

    // File names arrive as a property list; missing data, an unreadable list or an empty one ends
    // the drop with no change.
    if (type == kit::FilenamesPboardType) {
        const std::optional<std::string> data = pboard.dataForType(type);
        const std::optional<std::vector<std::string>> paths =
            data ? kit::filenamesFromPropertyList(*data) : std::nullopt;
        if (!paths || paths->empty())
            return;
        // The page under the point becomes active. The import is told whether the source allowed
        // linking, and gets the page, the item and the point in page coordinates.
        if (page)
            document->pageList().setActivePage(page);
        (void)view_.clipboardCommands()._importFiles(
            *paths, (info.draggingSourceOperationMask() & kit::DragOperationLink) != 0, page, item, true,
            inPage(page, point));
        return;
    }
    if (!item) {
        // Over no item only PostScript and TIFF pictures are pasted; every other type ends here
        // without change.
        if (type != kit::PostScriptPboardType && type != kit::TIFFPboardType)
            return;
        if (page)
            document->pageList().setActivePage(page);
        // Text editing ends and the select tool is made active before the picture is pasted at the
        // point in view coordinates.
        view_.endEditingIfNeeded();
        if (auto* toolbar = DocumentPanels::shared().toolbar())
            toolbar->makeActiveTool(toolbar->selectTool());
        view_.clipboardCommands().paste(pboard, false, point);
        return;
    }
    if (type == GxParagraphPboardType) {
        auto* column = dynamic_cast<TextItem*>(item);
        // A paragraph style dropped on anything but a text column with a flow only beeps.
        if (!column || !column->flow()) {
            kit::beep();
            return;
        }
        // Whether the column was already being edited is taken before beginEditingItem changes it.
        const bool wasEditing = view_.isEditing() && column->isEditing();
        if (!wasEditing)
            view_.beginEditingItem(column);
        TextFlow* flow = column->flow();
        textPoint noted{};
        // The current text point is saved so it can be put back after the paste.
        flow->getCurrentTextPoint(&noted);
        TextParagraph* paragraph = nullptr;
        // With no text selection, or an empty one, the insertion point moves to the start of the
        // paragraph under the pointer (paragraph index, word 0, letter 0), so the paste lands
        // there.
        if (!flow->textSelection() || flow->textSelection()->isEmpty()) {
            paragraph = flow->hitParagraphAtLoc(relativeTo(column, inPage(page, point)), column, false);
            if (paragraph) {
                const textPoint start{flow->indexOfParagraph(paragraph), 0, 0};
                flow->setCurrentPoint(&start);
            }
        }
        // The paste happens only while the view is editing.
        if (view_.isEditing())
            column->paste(pboard, false, &view_, TextItem::PasteSource::Drop);
        // If the column was already being edited and the insertion point was moved, the saved
        // point and the cursor are put back where they were.
        if (wasEditing && paragraph) {
            flow->setCurrentPoint(&noted);
            view_.moveCursorToTextPoint(&noted, column, true);
        }
        return;
    }
    if (type == kit::ColorPboardType) {
        const std::optional<std::string> data = pboard.dataForType(type);
        // Undecodable colour data does nothing; the colour is applied at the window location of
        // the drop.
        if (kit::ColorRef color = data ? PageViewColorFromData(*data) : nullptr)
            acceptColor(color, info.draggingLocation());
        return;
    }
    // A locked item takes a drop only when it is a text column being edited.
    if (item->isLocked() && !(dynamic_cast<TextItem*>(item) && view_.isEditing() && item->isEditing()))
        return;
    // Unless the item is being edited, it becomes the only selected item, so the paste applies to
    // it.
    if (!(view_.isEditing() && item->isEditing()))
        document->selection().setSelection({item}, &view_);
    view_.clipboardCommands().paste(pboard, false);
}

void PageDropTarget::acceptColor(const kit::ColorRef& color, kit::Point windowPoint)
{
    LayoutDocument* document = view_.document();
    // A null colour or no document ends the drop without change.
    if (!document || !color)
        return;
    const kit::Point point = view_.convertPointFromView(windowPoint, nullptr);
    Item* item = view_.hitItemAt(point);
    if (!item)
        return;
    // Page coordinates below come from the item's own page, not from the page hit under the
    // pointer.
    Page* page = item->page();
    auto* column = dynamic_cast<TextItem*>(item);
    TextFlow* flow = column ? column->flow() : nullptr;
    TextSelection* selection = flow ? flow->textSelection() : nullptr;
    // A text column with a non-empty text selection counts as a text target; only such a target
    // lets a locked item take the colour.
    const bool textTarget = selection && !selection->isEmpty();
    if (item->isLocked() && !textTarget)
        return;
    const kit::Point pagePoint = inPage(page, point);
    bool inText = false;
    // The paragraph, then the word and letter under the point, are hit; the colour goes to the
    // text only when that point lies inside the selection.
    if (textTarget) {
        const kit::Point local = relativeTo(column, pagePoint);
        if (TextParagraph* paragraph = flow->hitParagraphAtLoc(local, column, false)) {
            int letter = 0;
            bool deadspace = false;
            if (TextWord* word = paragraph->hitWordAtPoint(&letter, column, local, &deadspace)) {
                // A text point is the paragraph index, the word index within it and the letter
                // within the word.
                const textPoint hit{flow->indexOfParagraph(paragraph), paragraph->indexOfWord(word), letter};
                inText = selection->containsTextPoint(&hit);
            }
        }
    }
    const auto* box = dynamic_cast<ItemBox*>(item);
    const bool onBorder = box && box->inBorder(pagePoint, &view_);
    // Example: a drop on selected text gives TextColorDropped; on the border of an ItemBox,
    // LineColorSet; anywhere else, FillColorSet.
    const int kind = inText ? Undo::TextColorDropped : onBorder ? Undo::LineColorSet : Undo::FillColorSet;
    // The column becomes the active text item when it is not already and its flow has a first text
    // item.
    if (inText && document->selection().activeTextItem() != column && flow->firstTextItem())
        document->selection().setActiveTextItem(column);
    if (page)
        document->pageList().setActivePage(page);
    // The item under the point is what a colour dropped on it colours; an
    // edited frame keeps its text selection.
    document->display().disableNotify();
    if (!(column && view_.isEditing() && column->isEditing()))
        document->selection().setSelection({item}, &view_);
    document->display().reenableNotify();
    const std::vector<Item*> selected = document->selection().selected();
    // A text colour goes to the text items of the selection; line and fill colours go to its
    // unlocked items.
    std::vector<Item*> items = kind == Undo::TextColorDropped ? subsetCopyForTextItems(selected)
                                                             : subsetCopyForLockState(selected, false);
    // When no selected text item remains, the hit column alone takes the text colour.
    if (kind == Undo::TextColorDropped && items.empty() && column)
        items = {column};
    if (items.empty())
        return;
    // execute runs the lambda and keeps the undo record it returns; a text-colour drop passes no
    // item list to notifyUpdate, the others pass the changed items.
    document->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = modifyColor(items, color, kind, true);
        std::vector<kit::Object*> changed(items.begin(), items.end());
        document->display().notifyUpdate(&view_, kind == Undo::TextColorDropped ? nullptr : &changed);
        return record;
    });
}
