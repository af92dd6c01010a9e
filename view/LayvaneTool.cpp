/*
 * Tools that act on mouse presses in a page view. The base tool becomes its palette's active tool
 * through its "setActiveTool:" action, shows the arrow cursor and does nothing on a press by
 * default. Its createInView runs a creation drag, puts the made item on a page through the
 * document's undo record, and selects it. TextTool shows the I-beam and, for a press and for
 * creation alike, edits the text column under the press instead of making an item.
 */
#include "view/LayvaneTool.h"

#include "text/TextPanels.h"

#include "appkit/Cursor.h"
#include "appkit/Event.h"
#include "core/Alert.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/Services.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "view/PageGestures.h"
#include "view/PageView.h"

#include <cmath>

LayvaneTool::LayvaneTool()
{
    // With no palette the action does nothing but still returns the tool.
    setAction("setActiveTool:", [this](kit::Object*) -> kit::Object* {
        if (palette_)
            palette_->setActiveTool(this);
        return this;
    });
}

kit::Cursor* LayvaneTool::currentCursor(CanvasView* view) const
{
    (void)view;
    return kit::Cursor::arrowCursor();
}

void LayvaneTool::doTool(CanvasView* view, const kit::Event& mouseDown)
{
    (void)view, (void)mouseDown;
}

// The page under the end point wins, otherwise the one the gestures find in the spanned rect. With
// start (100, 50) and end (40, 80) the span is 60 by 30 at (40, 50), and that corner in page
// coordinates becomes the item's origin.
Page* getPage(PageView* view, Item* item, kit::Point start, kit::Point end)
{
    if (!view)
        return nullptr;
    const kit::Rect spanned = kit::makeRect(std::fmin(start.x, end.x), std::fmin(start.y, end.y),
                                            std::fabs(end.x - start.x), std::fabs(end.y - start.y));
    Page* page = view->hitPageAt(end);
    if (!page)
        page = view->gestures().hitPageIn(spanned);
    if (page && item) {
        kit::Point origin = spanned.origin;
        page->convertToPage(&origin);
        item->setFrameOrigin(origin);
    }
    return page;
}

Item* LayvaneTool::createInView(PageView* view, const kit::Event& mouseDown, const CreationDrag& creation)
{
    LayoutDocument* document = view ? view->document() : nullptr;
    if (!document || !creation)
        return nullptr;
    // The selection is emptied before the drag and stays empty if nothing is made or no page takes
    // the item.
    document->selection().setSelection({}, view);
    const kit::Point start = view->pointOfEvent(mouseDown);
    kit::Point end = start;
    std::unique_ptr<Item> made = creation(view, mouseDown, &end);
    if (!made)
        return nullptr;
    // A page under the press keeps the item's origin as the drag set it; only a press off the
    // pages lets getPage reposition it.
    Page* page = view->hitPageAt(start);
    if (!page) {
        // Begun off the pages: the page the drag overlaps most.
        page = getPage(view, made.get(), start, end);
    }
    if (!page)
        return nullptr;
    // Items made while editing the master layer get master flags before they join the page.
    if (document->pageList().getEditingLayer() == DocumentPages::MasterLayer)
        made->setMasterFlags(3);
    // The pointer is taken before ownership moves into the undo record.
    Item* item = made.get();
    document->undoInfo()->execute(Undo::adding(page, std::shared_ptr<Item>(std::move(made))));
    document->pageList().setActivePage(page);
    document->selection().setSelection({item}, view);
    page->handleOverlaps(item, true);
    return item;
}

kit::Cursor* TextTool::currentCursor(CanvasView* view) const
{
    (void)view;
    return kit::Cursor::IBeamCursor();
}

void TextTool::doTool(CanvasView* view, const kit::Event& mouseDown)
{
    editInView(view, mouseDown);
}

Item* TextTool::createInView(PageView* view, const kit::Event& mouseDown, const CreationDrag& creation)
{
    (void)creation;
    return editInView(view, mouseDown);
}

// The press hits an item; while editing, a miss tries 32 points right and then left. A non-column
// beeps. Outside editing, a master-layer column without a flow gets an alert, and any other column
// begins editing. While editing, the editing column continues and another column with a flow
// begins. The hit item is returned even when it is not a column.
Item* TextTool::editInView(CanvasView* canvas, const kit::Event& mouseDown)
{
    DocumentView* view = canvas ? canvas->documentView() : nullptr;
    LayoutDocument* document = view ? view->document() : nullptr;
    if (!document)
        return nullptr;
    const kit::Point point = canvas->pointOfEvent(mouseDown);
    Item* item = view->hitItemAt(point);
    auto* pageView = dynamic_cast<PageView*>(canvas);
    // A canvas that is not a PageView leaves no active page.
    document->pageList().setActivePage(pageView ? pageView->hitPageAt(point) : nullptr);
    const bool editing = view->isEditing();
    if (editing && !item) {
        item = view->hitItemAt(kit::makePoint(point.x + 32, point.y));
        if (!item)
            item = view->hitItemAt(kit::makePoint(point.x - 32, point.y));
    }
    auto* column = dynamic_cast<TextItem*>(item);
    if (!column) {
        // The text tool makes no column: a press off every column says so
        // and leaves the text and its caret as they were.
        kit::beep();
    } else {
        if (!editing) {
            if (document->pageList().getEditingLayer() == DocumentPages::MasterLayer && !column->flow()) {
                kit::beep();
                const std::string title = stringFor(document->services(), "LayerMaster");
                const std::string message = stringFor(document->services(), "MasterNoEditing");
                kit::runAlertPanel(title, message, "", "", "");
            } else {
                column->beginEditing(&mouseDown, view);
            }
        } else if (column->isEditing()) {
            column->continueEditing(&mouseDown, view);
        } else if (column->flow()) {
            column->beginEditing(&mouseDown, view);
        }
    }
    // A click in the text ends choosing a paragraph font.
    if (ParagraphInspectorPanel* inspector = DocumentPanels::shared().paragraphInspectorPanel())
        inspector->setSettingParaFont(false);
    return item;
}
