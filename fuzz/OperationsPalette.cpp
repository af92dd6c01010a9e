// The tool palette in the operations fuzzer: a tool chosen through its cell,
// Command and Escape forcing the selection tool, a press and drag on a page
// through the page view with the active tool, and a text frame drawn on a
// page by a tool's creation drag, with its one record undone and redone.

#include "FuzzInput.h"
#include "OperationsModel.h"

#include "appkit/Application.h"
#include "appkit/Event.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "items/TextItem.h"
#include "view/LayvaneTool.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/PanelToolbar.h"

#include <algorithm>
#include <string>

namespace fuzz::ops {

namespace {

// A null tool, or any tool other than the selection or text tool, is named "none".
std::string toolName(const PanelToolbar& palette, const DocumentTool* tool)
{
    return tool == palette.selectTool() ? "selection" : tool == palette.textTool() ? "text" : "none";
}

// Only each page's pageItems list is searched, by pointer identity.
bool onPages(const LayoutDocument& doc, const Item* item)
{
    for (const auto& page : doc.pageList().pages())
        for (const auto& each : page->pageItems())
            if (each.get() == item)
                return true;
    return false;
}

// A page point in the window's coordinates, as a mouse event carries it.
kit::Point inWindow(Model& model, Page* page, kit::Point at)
{
    // First converts from page to view coordinates, then from the view to the window, the point a
    // mouse event carries.
    page->convertToView(&at);
    return model.view()->convertPointToView(at, nullptr);
}

// Posts the drag to `end` and the release there, for the press's tracking.
void postDragTo(kit::Point end)
{
    // The events are queued behind any others, so that the press's tracking loop reads the drag
    // and then the release.
    kit::Application& app = kit::Application::sharedApplication();
    app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDragged, end, 0, 0, 0, 1), false);
    app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, end, 0, 0, 0, 1), false);
}

void discardMouse()
{
    // Any drag or release that tracking left in the queue is dropped, so that it cannot reach the
    // next operation.
    kit::Application::sharedApplication().discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask,
                                                                    nullptr);
}

} // namespace

void palette(Model& model, fuzz::Input& in)
{
    // Six bytes are read for every action, keeping each palette operation the same length in the
    // input.
    const std::uint8_t action = in.byte() % 6, which = in.byte(), x = in.byte(), y = in.byte(), w = in.byte(),
                       h = in.byte();
    PanelToolbar& palette = model.toolbar();
    LayoutDocument& doc = model.document();
    PageView* view = model.view();
    Page* page = doc.pageList().pageAt(which % doc.pageList().numPages());
    // Start spans 0 to 510 across and 0 to 765 down. End is offset by w - 64 and h - 32, so with x
    // 10, y 20, w 100 and h 40 the drag runs from 20,60 to 56,88.
    const kit::Point start = kit::makePoint(float(x) * 2, float(y) * 3);
    const kit::Point end = kit::makePoint(start.x + float(w) - 64, start.y + float(h) - 32);
    switch (action) {
    case 0:
    case 1: {
        DocumentTool* tool = action == 0 ? palette.selectTool() : palette.textTool();
        Trace::add("palette: choose the " + toolName(palette, tool) + " tool");
        palette.makeActiveTool(tool);
        // Choosing a tool must make it active and leave the selection tool unforced.
        if (palette.activeTool() != tool || palette.isSelectToolForced())
            failed("the palette's chosen tool is not the active one");
        break;
    }
    case 2: {
        Trace::add("palette: Command held, the toggle tried");
        const DocumentTool* was = palette.activeTool();
        const DocumentTool* previous = palette.previousTool();
        // Reset so that the beep count afterwards counts only the toggle's.
        model.alerts().reset();
        // With Command in the current modifiers, the selection tool must already read as active
        // and forced. The toggle must then change neither the active nor the previous tool and
        // beep exactly once. The flags are cleared afterwards so that later operations see no
        // Command.
        kit::setCurrentEventModifierFlags(kit::CommandKeyMask);
        const bool forced = palette.activeTool() == palette.selectTool() && palette.isSelectToolForced();
        palette.toggleSelectToolForced();
        kit::setCurrentEventModifierFlags(0);
        if (!forced)
            failed("Command held does not force the selection tool");
        if (palette.activeTool() != was || palette.previousTool() != previous || model.alerts().beeps() != 1)
            failed("the toggle with Command held did more than beep");
        model.alerts().reset();
        break;
    }
    case 3: {
        const DocumentTool* was = palette.activeTool();
        // A remembered previous tool is how the palette marks the selection tool as forced.
        const bool forcedBefore = palette.previousTool() != nullptr;
        Trace::add("palette: Escape on the page (" + toolName(palette, was) + " tool" +
                   (forcedBefore ? ", forced)" : ")"));
        const std::u16string escape(1, kit::EscapeCharacter);
        view->keyDown(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, 0, 0, escape, escape, false));
        const bool forcedNow = palette.previousTool() != nullptr;
        // Escape must flip the forced state, and when forcing is now on, the selection tool must
        // be active.
        if (forcedNow == forcedBefore || (forcedNow && palette.activeTool() != palette.selectTool()))
            failed("Escape does not toggle the forced selection tool");
        break;
    }
    case 4: {
        Trace::add("palette: " + toolName(palette, palette.activeTool()) + " tool pressed on page " +
                   std::to_string(which % doc.pageList().numPages()) + " at " + std::to_string(int(start.x)) + "," +
                   std::to_string(int(start.y)) + " and dragged to " + std::to_string(int(end.x)) + "," +
                   std::to_string(int(end.y)));
        // The user scrolls the page into view first: only pages shown are hit.
        view->navigation().showPage(page);
        // The drag and release are posted before the press, because mouseDown tracks the mouse
        // until it reads a release from the queue.
        postDragTo(inWindow(model, page, end));
        view->mouseDown(
            kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, inWindow(model, page, start), 0, 0, 0, 1));
        discardMouse();
        break;
    }
    default: {
        // Bit 0 asks for undo and bit 1 for redo; redo is tried only after an undo.
        const bool undo = which & 1, redo = which & 2;
        Trace::add("palette: draw a text frame on page " + std::to_string(which % doc.pageList().numPages()) +
                   " from " + std::to_string(int(start.x)) + "," + std::to_string(int(start.y)) + " to " +
                   std::to_string(int(end.x)) + "," + std::to_string(int(end.y)) + (undo ? ", undone" : "") +
                   (undo && redo ? " and redone" : ""));
        // The creation drag runs through the selection tool as a LayvaneTool. Without one, or
        // without undo information, the operation ends quietly.
        auto* tool = dynamic_cast<LayvaneTool*>(palette.selectTool());
        UndoInfo* info = doc.undoInfo();
        if (!tool || !info)
            return;
        // A drawing tool ends text editing before it draws.
        view->endEditingIfNeeded();
        // The record count is taken here so that exactly one new record can be demanded after
        // drawing.
        const int records = info->undoCount();
        view->navigation().showPage(page);
        postDragTo(inWindow(model, page, end));
        const kit::Event down =
            kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, inWindow(model, page, start), 0, 0, 0, 1);
        // The factory makes a TextItem of text type 1 from the press. If its frame has no positive
        // width and height, it returns null and nothing is drawn. Otherwise it takes the input's
        // font and reports the frame's far corner as the drag's end.
        Item* made = tool->createInView(view, down,
                                        [&model](PageView* on, const kit::Event& event,
                                                 kit::Point* endPoint) -> std::unique_ptr<Item> {
                                            auto column = std::make_unique<TextItem>();
                                            column->setTextType(1);
                                            column->initWithMouseDown(event, on);
                                            const kit::Rect frame = column->frame();
                                            // Written as negated comparisons so that a NaN size is
                                            // rejected as well.
                                            if (!(frame.size.width > 0) || !(frame.size.height > 0))
                                                return nullptr;
                                            model.dressColumn(*column);
                                            kit::Point far = kit::makePoint(kit::maxX(frame), kit::maxY(frame));
                                            // The corner is converted into view coordinates only
                                            // when the press is over a page; otherwise it stays in
                                            // the frame's coordinates.
                                            if (Page* under = on->hitPageAt(on->pointOfEvent(event)))
                                                under->convertToView(&far);
                                            *endPoint = far;
                                            return column;
                                        });
        discardMouse();
        if (!made) {
            Trace::add("  (nothing drawn)");
            // A drag that drew nothing must leave the undo count unchanged.
            if (info->undoCount() != records)
                failed("a frame not drawn left a record");
            return;
        }
        Trace::add("  drew " + model.where(made));
        const ::Undo* record = info->currentRecord();
        // The one new record must be the current one and of the items-added type.
        if (info->undoCount() != records + 1 || !record || record->undoType() != ::Undo::ItemsAdded)
            failed("a drawn frame did not leave one items-added record");
        if (!undo)
            return;
        // A weak link, so that a frame released by undo reads as gone instead of being touched.
        kit::WeakLink<Item> drawn(made);
        info->undo();
        // After undo the frame must either be gone or be on no page.
        if (drawn && onPages(doc, drawn.get()))
            failed("undo left the drawn frame on its page");
        if (!redo)
            return;
        info->redo();
        // After redo the same frame must be alive and back on a page.
        if (!drawn || !onPages(doc, drawn.get()))
            failed("redo did not bring the drawn frame back");
        break;
    }
    }
}

} // namespace fuzz::ops
