// The steps of the page-view sequence: each reads its argument bytes,
// finds what it acts on in the document as it stands (modulo what there
// is), says in the trace what it does, and does it through the page view's
// commands, mouse loops and keys.

#include "PageViewSequence.h"
#include "PageViewSession.h"

#include "fuzz/OperationsModel.h"

#include "app/Layvane.h"
#include "appkit/Application.h"
#include "appkit/Event.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "document/DocumentMasters.h"
#include "view/LayvaneTool.h"
#include "view/PageGestures.h"
#include "view/PageNavigation.h"
#include "view/PageView.h"
#include "view/PageItemCommands.h"
#include "view/PageClipboardCommands.h"
#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/ColorWell.h"
#include "appkit/TextField.h"
#include "panels/GraphicsInspector.h"
#include "panels/LinksInspector.h"
#include "panels/LinksPanel.h"
#include "text/GraphicLink.h"
#include "panels/PanelPages.h"
#include "panels/PanelPagesAdd.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleSheetEntry.h"
#include "appkit/RunLoop.h"
#include "appkit/CellMatrix.h"
#include "appkit/Clock.h"
#include "appkit/FilePanelHandler.h"
#include "core/FileManager.h"
#include "document/DocumentPanels.h"
#include "panels/PanelMoveBy.h"
#include "view/ThumbView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace viewsequence {

// The steps a sequence can hold, in the order that indexes Weights and PaneWeights. A step's op
// byte is taken modulo OpCount in Runner::run, so any byte names a step. Moving or inserting an
// entry shifts both weight tables and changes the steps that every existing seed produces. OpCount
// stays last, as the count.
enum Op : std::uint8_t {
    Draw,
    Place,
    Click,
    ShiftClick,
    Marquee,
    SelectAll,
    Nudge,
    Drag,
    DragToPage,
    KnobDrag,
    Rotate,
    Flip,
    Group,
    Ungroup,
    Lock,
    Unlock,
    Order,
    Colour,
    Natural,
    Centre,
    Delete,
    Cut,
    Copy,
    Paste,
    Clone,
    CopyDimensions,
    PullGuide,
    DragGuide,
    GoToPage,
    Type,
    Returns,
    Backspaces,
    PageBreak,
    Marker,
    UndoSome,
    RedoSome,
    Inspector,
    GraphicsPane,
    RemovePages,
    AddPages,
    ReplaceAll,
    ParagraphStyle,
    ParagraphFormat,
    PageLayout,
    MoveBy,
    ReplaceAllEmpty,
    PasteAndLink,
    ChangeSource,
    Save,
    Margins,
    HeaderText,
    PasteCopy,
    BreakLink,
    OpCount
};

namespace {

// How often each step comes, out of the sum.
constexpr int Weights[OpCount] = {
    /*Draw*/ 6,  /*Place*/ 3,     /*Click*/ 8,       /*ShiftClick*/ 3, /*Marquee*/ 3,   /*SelectAll*/ 2,
    /*Nudge*/ 3, /*Drag*/ 4,      /*DragToPage*/ 3,  /*KnobDrag*/ 5,   /*Rotate*/ 2,    /*Flip*/ 2,
    /*Group*/ 3, /*Ungroup*/ 2,   /*Lock*/ 2,        /*Unlock*/ 2,     /*Order*/ 3,     /*Colour*/ 3,
    /*Natural*/ 1, /*Centre*/ 1,  /*Delete*/ 3,      /*Cut*/ 2,        /*Copy*/ 2,      /*Paste*/ 3,
    /*Clone*/ 2, /*CopyDims*/ 1,  /*PullGuide*/ 2,   /*DragGuide*/ 2,  /*GoToPage*/ 2,  /*Type*/ 4,
    /*Returns*/ 3, /*Backspaces*/ 2, /*PageBreak*/ 1, /*Marker*/ 2,    /*Undo*/ 2,      /*Redo*/ 1,
    /*Inspector*/ 1,
    // The seeds' sequences stay as they were: the pane has sequences of its own.
    /*GraphicsPane*/ 0,
    /*RemovePages*/ 3, /*AddPages*/ 2, /*ReplaceAll*/ 2,
    /*ParagraphStyle*/ 6, /*ParagraphFormat*/ 4, /*PageLayout*/ 2,
    /*MoveBy*/ 3, /*ReplaceAllEmpty*/ 2, /*PasteAndLink*/ 3, /*ChangeSource*/ 1, /*Save*/ 2, /*Margins*/ 3,
    /*HeaderText*/ 3, /*PasteCopy*/ 2, /*BreakLink*/ 1,
};

// The sequences of the Graphics pane: items made, selected, moved, rotated,
// grouped, coloured and deleted, and the pane's changes and OK among them;
// now and then headers, Replace All with nothing and pages added or deleted
// around margin changes.
constexpr int PaneWeights[OpCount] = {
    /*Draw*/ 6,  /*Place*/ 2,     /*Click*/ 6,       /*ShiftClick*/ 3, /*Marquee*/ 3,   /*SelectAll*/ 3,
    /*Nudge*/ 2, /*Drag*/ 2,      /*DragToPage*/ 0,  /*KnobDrag*/ 2,   /*Rotate*/ 2,    /*Flip*/ 1,
    /*Group*/ 2, /*Ungroup*/ 1,   /*Lock*/ 1,        /*Unlock*/ 1,     /*Order*/ 1,     /*Colour*/ 2,
    /*Natural*/ 0, /*Centre*/ 0,  /*Delete*/ 2,      /*Cut*/ 0,        /*Copy*/ 0,      /*Paste*/ 0,
    /*Clone*/ 1, /*CopyDims*/ 0,  /*PullGuide*/ 0,   /*DragGuide*/ 0,  /*GoToPage*/ 0,  /*Type*/ 0,
    /*Returns*/ 0, /*Backspaces*/ 0, /*PageBreak*/ 0, /*Marker*/ 1,    /*Undo*/ 2,      /*Redo*/ 1,
    /*Inspector*/ 0, /*GraphicsPane*/ 10, /*RemovePages*/ 1,
    /*AddPages*/ 1, /*ReplaceAll*/ 1, /*ParagraphStyle*/ 0, /*ParagraphFormat*/ 0, /*PageLayout*/ 0,
    /*MoveBy*/ 3, /*ReplaceAllEmpty*/ 1, /*PasteAndLink*/ 3, /*ChangeSource*/ 1, /*Save*/ 2, /*Margins*/ 1,
    /*HeaderText*/ 1, /*PasteCopy*/ 2, /*BreakLink*/ 1,
};

// Formats a coordinate for the trace with one decimal, so that traces from two runs can be
// compared as text. For example, 12.34f becomes "12.3" and -0.05f becomes "-0.1" or "-0.0",
// depending on how the float rounds. snprintf truncates to the 32-byte buffer rather than writing
// past it.
std::string num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    return text;
}

// Gives a point as "(x, y)" with one decimal each, for example "(20.0, 47.6)".
std::string pointText(kit::Point p) { return "(" + num(p.x) + ", " + num(p.y) + ")"; }

// Gives a text point as paragraph/word/letter, all zero-based, for example "2/0/5".
std::string textPointText(const textPoint& p)
{
    return std::to_string(p.paragraph) + "/" + std::to_string(p.word) + "/" + std::to_string(p.letter);
}

// A point of the flow from three choices, always inside it.
textPoint pointIn(const TextFlow& flow, std::uint8_t p, std::uint8_t w, std::uint8_t l)
{
    textPoint point{};
    // max(1, …) keeps the modulo from dividing by zero when the flow has no paragraphs, and the
    // point then falls back to paragraph 0. With 3 paragraphs, p = 7 gives paragraph 7 % 3 = 1.
    point.paragraph = p % std::max(1, flow.paragraphCount());
    const TextParagraph* paragraph = flow.paragraphAtIndex(point.paragraph);
    // A missing paragraph or an empty one counts as no words, and the point then stays at word 0,
    // letter 0.
    const int words = paragraph ? paragraph->wordCount() : 0;
    point.word = words > 0 ? w % words : 0;
    const TextWord* word = paragraph && words > 0 ? paragraph->wordAtIndex(point.word) : nullptr;
    // The letter runs from 0 to length inclusive, so the caret may sit just after the last letter.
    // For a 4-letter word, l = 9 gives 9 % 5 = 4, which is the end of the word.
    point.letter = word ? l % (word->length() + 1) : 0;
    return point;
}

// Flattens the flow into one string for the trace. Each ordinary word is written as its bytes
// followed by '_', and each paragraph ends with '|'. Two paragraphs, "a b" and an empty one, give
// "a_b_||". Special words are left out, and the word's length is used rather than a terminating
// nul.
std::string flowText(const TextFlow& flow)
{
    std::string text;
    for (const auto& paragraph : flow.paragraphList()) {
        for (const auto& word : paragraph->wordList())
            if (!word->isSpecial())
                text.append(word->text(), std::size_t(word->length())).push_back('_');
        text += "|";
    }
    return text;
}

// The path of a drag: two steps on the way and the end.
std::vector<Session::At> pathTo(const Page* from, kit::Point start, const Page* to, kit::Point end)
{
    // The first point is one unit off the press in each direction, so the first dragged event
    // already moves. The middle point is the plain average of start and end, and the last point is
    // on the target page, which lets a drag cross from one page to another.
    const kit::Point mid = kit::makePoint((start.x + end.x) / 2, (start.y + end.y) / 2);
    return {{from, kit::makePoint(start.x + 1, start.y + 1)}, {from, mid}, {to, end}};
}

// Turns each Step into actions on the session's page view: clicks, drags, menu rows, keys, panels
// and text edits. It writes a line to the trace for each step and appends the text edits that took
// effect to the caller's edits list. It also keeps a second "source" document alive across steps,
// for the object-link steps.
class Runner {
public:
    Runner(Session& session, std::vector<std::string>& trace, std::vector<TextEdit>& edits,
           const std::string& folder)
        : s_(session), doc_(session.document()), view_(session.view()), trace_(trace), edits_(edits),
          folder_(folder)
    {
    }

    void run(const Step& step)
    {
        // a_ points into the step's argument bytes and is read by every handler below. It is only
        // meaningful during this call, because the step is not copied.
        a_ = step.arg;
        // Taking the op modulo OpCount means any byte selects a step. The default branch is
        // therefore never reached by a valid value.
        switch (Op(step.op % OpCount)) {
        case Draw: draw(); break;
        case Place: place(); break;
        case Click: click(false); break;
        case ShiftClick: click(true); break;
        case Marquee: marquee(); break;
        case SelectAll: selectAll(); break;
        case Nudge: nudge(); break;
        case Drag: drag(); break;
        case DragToPage: dragToPage(); break;
        case KnobDrag: knobDrag(); break;
        case Rotate: rotate(); break;
        // Bit 0 of the first byte chooses between flipping vertically and flipping horizontally.
        // The same test is repeated inside the lambda, so the trace and the action always agree.
        case Flip: command(a_[0] & 1 ? "flip vertically" : "flip horizontally",
                           [&] {
                               a_[0] & 1 ? view_.itemCommands().flipVertical(nullptr)
                                         : view_.itemCommands().flipHorizontal(nullptr);
                           });
            break;
        case Group: menuCommand("group", "group:"); break;
        case Ungroup: menuCommand("ungroup", "ungroup:"); break;
        case Lock: command("lock", [&] { view_.itemCommands().lock(nullptr); }); break;
        case Unlock:
            // An odd first byte unlocks every item, and an even one unlocks only the selection.
            if (a_[0] & 1)
                command("unlock all", [&] { view_.itemCommands().unlockAll(nullptr); });
            else
                command("unlock", [&] { view_.itemCommands().unlock(nullptr); });
            break;
        case Order: order(); break;
        case Colour: colour(); break;
        case Natural: command("natural size", [&] { view_.itemCommands().makeNatural(nullptr); }); break;
        // The page number, 1 to 3, comes from a_[0] % 3. It is computed the same way for the trace
        // line and for the call, so the two match.
        case Centre: command("centre on page " + std::to_string(1 + a_[0] % 3),
                             [&] { view_.itemCommands().centerOnPage(1 + a_[0] % 3); });
            break;
        case Delete: command("delete", [&] { view_.delete_(nullptr); }); break;
        case Cut: command("cut", [&] { view_.clipboardCommands().cut(nullptr); }); break;
        case Copy: command("copy", [&] { view_.clipboardCommands().copy(nullptr); }); break;
        case Paste: command("paste", [&] { view_.clipboardCommands().paste(nullptr); }); break;
        case Clone: command("clone", [&] { view_.clone(); }); break;
        case CopyDimensions: copyDimensions(); break;
        case PullGuide: pullGuide(); break;
        case DragGuide: dragGuide(); break;
        case GoToPage: goToPage(); break;
        case Type: type(); break;
        case Returns: returns(); break;
        case Backspaces: backspaces(); break;
        case PageBreak: pageBreak(); break;
        case Marker: marker(); break;
        case UndoSome: undoRedo(true); break;
        case RedoSome: undoRedo(false); break;
        case Inspector: inspector(); break;
        case GraphicsPane: graphicsPane(); break;
        case RemovePages: removePages(); break;
        case AddPages: addPages(); break;
        case ReplaceAll: replaceAll(); break;
        case ParagraphStyle: paragraphStyle(); break;
        case ParagraphFormat: paragraphFormat(); break;
        case PageLayout: pageLayout(); break;
        case MoveBy: moveBy(); break;
        case ReplaceAllEmpty: replaceAllEmpty(); break;
        case PasteAndLink: pasteAndLink(); break;
        case ChangeSource: changeSource(); break;
        case Save: save(); break;
        case Margins: margins(); break;
        case HeaderText: headerText(); break;
        case PasteCopy: pasteCopy(); break;
        case BreakLink: breakLink(); break;
        default: break;
        }
        // Layout is completed after every step, so that the next step, and the caller's checks,
        // see pages and text as they stand.
        s_.completeLayout();
    }

private:
    // Every line is kept in the trace. It is also echoed to standard error while
    // SCRIVLY_VIEW_SEQUENCE_TRACE is set, which makes it possible to follow a run live.
    void note(const std::string& line)
    {
        if (std::getenv("SCRIVLY_VIEW_SEQUENCE_TRACE"))
            std::fprintf(stderr, "  %s\n", line.c_str());
        trace_.push_back(line);
    }
    // Outcomes of a step are indented and parenthesised under the step's line, so they read as
    // notes on it rather than as steps.
    void aside(const std::string& line) { note("    (" + line + ")"); }

    // The canvas's displayed pages, with empty entries dropped. Every step that picks a page by
    // byte picks from this list.
    std::vector<Page*> pages() const
    {
        std::vector<Page*> list;
        for (Page* page : doc_.canvas().displayedPages())
            if (page)
                list.push_back(page);
        return list;
    }
    Page* pageOf(std::uint8_t b) const
    {
        const std::vector<Page*> list = pages();
        // Null when nothing is displayed. Otherwise the byte wraps around the list: with 3 pages,
        // byte 200 gives index 200 % 3 = 2, the third page.
        return list.empty() ? nullptr : list[b % list.size()];
    }
    // The index is zero-based in the document's page list, and pageName adds one to it for the
    // trace.
    int indexOf(const Page* page) const { return doc_.pageList().indexOfPage(page); }
    std::string pageName(const Page* page) const { return "page " + std::to_string(indexOf(page) + 1); }

    // The items of the page a user can click: in the word processor no
    // text frame (a click there edits its text).
    std::vector<Item*> clickable(const Page* page) const
    {
        std::vector<Item*> list;
        if (!page)
            return list;
        for (const auto& item : page->pageItems()) {
            // A TextItem is skipped in the word processor, since clicking it would start text
            // editing instead of selecting it.
            if (s_.wordProcessor() && dynamic_cast<const TextItem*>(item.get()))
                continue;
            list.push_back(item.get());
        }
        return list;
    }
    Item* itemOf(std::uint8_t pageByte, std::uint8_t itemByte) const
    {
        // Null when the chosen page has no clickable item. The two bytes wrap independently, one
        // over the pages and one over that page's items.
        const std::vector<Item*> list = clickable(pageOf(pageByte));
        return list.empty() ? nullptr : list[itemByte % list.size()];
    }
    std::string itemName(const Item* item) const { return fuzz::ops::whereIn(doc_, item); }

    // A page point that a click finds the item at, and no knob at; the
    // middle first, then points along its outline.
    std::optional<kit::Point> pointOn(Item* item)
    {
        // An item that sits on no page cannot be clicked, so no point is returned for it.
        Page* page = item->page();
        if (!page)
            return std::nullopt;
        // The item's page is brought into view first, so the hit tests below look at the page
        // where the view now shows it.
        s_.show(page);
        kit::Point corners[4];
        // Knobs 0, 2, 4 and 6 are used as the four corners in order around the item. This makes
        // corners 0 and 2 opposite, and their midpoint is the item's middle.
        for (int k = 0; k < 4; ++k)
            item->getKnob(2 * k, &corners[k]);
        std::vector<kit::Point> tries;
        tries.push_back(kit::makePoint((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2));
        for (int k = 0; k < 4; ++k) {
            const kit::Point a = corners[k], b = corners[(k + 1) % 4];
            // Three fractions along each of the four edges give 12 outline points. Together with
            // the middle, that makes 13 tries in all.
            for (float t : {0.25f, 0.75f, 0.4f})
                tries.push_back(kit::makePoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
        }
        for (kit::Point p : tries) {
            kit::Point inView = p;
            page->convertToView(&inView);
            int knob = -1;
            // A point that a knob claims is skipped, because a press there would drag the knob
            // instead of selecting the item.
            if (view_.hitKnobAt(inView, &knob))
                continue;
            // The hit must be this very item. A point where another item lies above it does not
            // count.
            if (view_.hitItemAt(inView) == item)
                return p;
        }
        return std::nullopt;
    }

    // The trace records the selection count before the command runs. Text editing is ended first,
    // so that the command acts on the item selection and not on a text caret.
    void command(const std::string& name, const std::function<void()>& body)
    {
        const std::size_t selected = doc_.selection().selected().size();
        note(name + " (" + std::to_string(selected) + " selected)");
        s_.endEditing();
        body();
    }

    // A row of the menus chosen over the selection: Arrange > Group and the
    // like.
    void menuCommand(const std::string& name, const std::string& action, int tag = Session::AnyTag)
    {
        // The menu row is chosen through the session, which fails when the row is disabled. That
        // failure is only noted in the trace, and the step still counts.
        command(name, [&] {
            if (!s_.chooseMenuRow(action, tag))
                aside("the menu row is disabled");
        });
    }

    // ---- Making items.

    void draw()
    {
        Page* page = pageOf(a_[0]);
        if (!page)
            return;
        // The start point runs from 20 to 20 + 255 × 2.2 = 581 across and from 20 to 734 down. The
        // end point lies 8 to 212 units further in each direction, so the box is never empty.
        const kit::Point start = kit::makePoint(20 + a_[1] * 2.2f, 20 + a_[2] * 2.8f);
        kit::Point end = kit::makePoint(start.x + 8 + a_[3] * 0.8f, start.y + 8 + a_[4] * 0.8f);
        // A text column is only drawn outside the word processor, and only when a_[5] is a
        // multiple of 4, which is one fifth byte in four.
        const bool column = !s_.wordProcessor() && (a_[5] % 4 == 0);
        note(std::string("draw a ") + (column ? "text column" : "box") + " on " + pageName(page) + " from " +
             pointText(start) + " to " + pointText(end));
        s_.endEditing();
        s_.show(page);
        LayvaneTool tool;
        const std::vector<Session::At> path = pathTo(page, start, page, end);
        kit::Application& app = kit::Application::sharedApplication();
        // The drags and the release are queued before the press, so the mouse loop inside
        // createInView finds them waiting as if the user were moving the mouse.
        for (const Session::At& at : path)
            app.postEvent(s_.mouse(int(kit::EventType::LeftMouseDragged), s_.inWindow(at.page, at.point), 0), false);
        app.postEvent(s_.mouse(int(kit::EventType::LeftMouseUp), s_.inWindow(page, end), 0), false);
        const kit::Event down = s_.mouse(int(kit::EventType::LeftMouseDown), s_.inWindow(page, start), 0);
        // The factory makes the item from the press. It returns null when the item ends with no
        // width or no height. Otherwise it reports the item's far corner as the end point,
        // converted to view coordinates when the event falls on a page.
        Item* made = tool.createInView(&view_, down,
                                       [column](PageView* view, const kit::Event& event,
                                                kit::Point* endPoint) -> std::unique_ptr<Item> {
                                           std::unique_ptr<Item> item;
                                           if (column)
                                               item = std::make_unique<TextItem>();
                                           else
                                               item = std::make_unique<ItemBox>();
                                           item->initWithMouseDown(event, view);
                                           if (item->frame().size.width <= 0 || item->frame().size.height <= 0)
                                               return nullptr;
                                           kit::Point far = item->frame().origin;
                                           far.x += item->frame().size.width;
                                           far.y += item->frame().size.height;
                                           if (Page* on = view->hitPageAt(view->pointOfEvent(event)))
                                               on->convertToView(&far);
                                           *endPoint = far;
                                           return item;
                                       });
        // Mouse events left in the queue are discarded, so no stray drag or release reaches a
        // later step.
        app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask, nullptr);
        if (!made)
            aside("nothing made");
        else if (auto* text = dynamic_cast<TextItem*>(made)) {
            // Typed into at once, as the text tool leaves it.
            text->beginEditing(nullptr, &view_);
            for (char c : std::string("New text"))
                s_.key(std::u16string(1, char16_t(c)));
            s_.endEditing();
        }
    }

    std::string pictureFile(bool large)
    {
        // The picture files are expected in the run's folder, as large.tiff and small.tiff.
        const std::string path = folder_ + (large ? "/large.tiff" : "/small.tiff");
        return path;
    }

    void place()
    {
        Page* page = pageOf(a_[0]);
        if (!page)
            return;
        // A large picture is placed for one fourth byte in four, and a small one otherwise.
        const bool large = a_[3] % 4 == 0;
        // Offsets of 40 to 550 across and 40 to 703 down, in page coordinates, from the second and
        // third bytes.
        const kit::Point at = kit::makePoint(40 + a_[1] * 2, 40 + a_[2] * 2.6f);
        note(std::string("place a ") + (large ? "large" : "small") + " picture on " + pageName(page) + " at " +
             pointText(at));
        s_.endEditing();
        s_.show(page);
        // _importFiles returns false when nothing could be placed, and that case is noted in the
        // trace.
        if (!view_.clipboardCommands()._importFiles({pictureFile(large)}, false, page, nullptr, false, at))
            aside("nothing placed");
    }

    // ---- Selecting.

    void click(bool shift)
    {
        // With no clickable item on the chosen page, the step is still traced, but it does
        // nothing.
        Item* item = itemOf(a_[0], a_[1]);
        if (!item) {
            note(std::string(shift ? "shift-click" : "click") + " (no item)");
            return;
        }
        s_.endEditing();
        // Text editing ends before the point is searched for, so the search and the press act on
        // items and not on text.
        const std::optional<kit::Point> at = pointOn(item);
        note(std::string(shift ? "shift-click " : "click ") + itemName(item) +
             (at ? " at " + pointText(*at) : std::string(" (no point finds it)")));
        // The press happens only where pointOn found a point that reaches this item. Shift-click
        // adds to the selection through the shift flag.
        if (at)
            s_.press({item->page(), *at}, {}, shift ? kit::ShiftKeyMask : 0);
    }

    void marquee()
    {
        Page* page = pageOf(a_[0]);
        if (!page)
            return;
        // The two corners are independent, so the marquee may run in any direction. The bytes give
        // 0 to 612 across and 0 to 790.5 down.
        const kit::Point a = kit::makePoint(a_[1] * 2.4f, a_[2] * 3.1f);
        const kit::Point b = kit::makePoint(a_[3] * 2.4f, a_[4] * 3.1f);
        note("marquee on " + pageName(page) + " from " + pointText(a) + " to " + pointText(b));
        s_.endEditing();
        s_.show(page);
        kit::Point inView = a;
        page->convertToView(&inView);
        // An item under the start point makes this press select that item instead of drawing a
        // marquee. That is only noted in the trace, and the press goes ahead.
        if (view_.hitItemAt(inView)) {
            aside("an item lies there: the press selects it");
        }
        s_.press({page, a}, pathTo(page, a, page, b));
    }

    void selectAll()
    {
        // The word processor's Select All selects the text.
        if (s_.wordProcessor()) {
            note("select all (the text: left out)");
            return;
        }
        command("select all", [&] { view_.itemCommands().selectAll(nullptr); });
    }

    // Windows > Inspector, or the inspector closed: while it is up, every
    // later selection change re-runs its pane.
    void inspector()
    {
        // The panel is looked up before either branch. An odd first byte opens the inspector; an
        // even one closes it only if the window exists.
        auto* window = dynamic_cast<kit::Window*>(s_.delegate().outlet("inspectorPanel"));
        if (a_[0] & 1) {
            note("inspector");
            s_.delegate().performSelector("inspect:", nullptr);
        } else if (window) {
            note("inspector closed");
            window->performClose(nullptr);
        }
    }

    void nudge()
    {
        static const char16_t arrows[] = {kit::UpArrowFunctionKey, kit::DownArrowFunctionKey,
                                          kit::LeftArrowFunctionKey, kit::RightArrowFunctionKey};
        static const char* const names[] = {"up", "down", "left", "right"};
        // One of four arrows, pressed 1 to 3 times. Bit 0 of the third byte adds shift to every
        // press.
        const int which = a_[0] % 4, times = 1 + a_[1] % 3;
        note("nudge " + std::string(names[which]) + " x" + std::to_string(times) + " (" +
             std::to_string(doc_.selection().selected().size()) + " selected)");
        s_.endEditing();
        for (int i = 0; i < times; ++i)
            s_.key(std::u16string(1, arrows[which]), a_[2] & 1 ? kit::ShiftKeyMask : 0);
    }

    // ---- Dragging.

    void drag()
    {
        Item* item = itemOf(a_[0], a_[1]);
        if (!item) {
            note("drag (no item)");
            return;
        }
        s_.endEditing();
        const std::optional<kit::Point> at = pointOn(item);
        // Each offset runs from (0 − 128) × 0.6 = −76.8 to (255 − 128) × 0.6 = 76.2.
        const kit::Point by = kit::makePoint(float(int(a_[2]) - 128) * 0.6f, float(int(a_[3]) - 128) * 0.6f);
        // One drag in five holds the Alternate key, which the trace names a copy-drag.
        const bool copying = a_[4] % 5 == 0;
        note(std::string(copying ? "copy-drag " : "drag ") + itemName(item) + " by " + pointText(by) +
             (at ? "" : " (no point finds it)"));
        // The trace line is written even when no point reaches the item, and then nothing is
        // pressed.
        if (!at)
            return;
        const kit::Point end = kit::makePoint(at->x + by.x, at->y + by.y);
        const unsigned flags = copying ? kit::AlternateKeyMask : 0;
        s_.press({item->page(), *at}, pathTo(item->page(), *at, item->page(), end), flags);
    }

    void dragToPage()
    {
        Item* item = itemOf(a_[0], a_[1]);
        if (!item) {
            note("drag to another page (no item)");
            return;
        }
        s_.endEditing();
        Page* from = item->page();
        const std::vector<Page*> list = pages();
        // The item's position among the displayed pages. It equals the list's size when its page
        // is not among them.
        const int index = int(std::find(list.begin(), list.end(), from) - list.begin());
        // Bit 0 of the third byte picks the next page, otherwise the previous one. Outside the
        // list there is no page to drag to, and the step ends.
        const int other = (a_[2] & 1) ? index + 1 : index - 1;
        if (other < 0 || other >= int(list.size())) {
            note("drag " + itemName(item) + " to another page (none there)");
            return;
        }
        Page* to = list[std::size_t(other)];
        // The earlier of the two pages is shown. pointOn shows the item's own page, so the earlier
        // page is shown again after the point is found. That gives both pages the chance to be in
        // sight for the check below.
        s_.show(other < index ? to : from);
        const std::optional<kit::Point> at = pointOn(item);
        s_.show(other < index ? to : from);
        // The end point is 60 to 519 across and 60 to 672 down on the target page.
        const kit::Point end = kit::makePoint(60 + a_[3] * 1.8f, 60 + a_[4] * 2.4f);
        note("drag " + itemName(item) + " to " + pageName(to) + " at " + pointText(end) +
             (at ? "" : " (no point finds it)"));
        if (!at)
            return;
        // Both pages in sight.
        kit::Point check = end;
        to->convertToView(&check);
        // The drag only goes ahead when its end lands in the visible part of the view.
        if (!kit::pointInRect(check, view_.visibleRect())) {
            aside("the other page is out of sight");
            return;
        }
        // One drag in six, by the sixth byte, holds the Alternate key.
        s_.press({from, *at}, pathTo(from, *at, to, end), (a_[5] % 6 == 0) ? kit::AlternateKeyMask : 0);
    }

    void knobDrag()
    {
        std::vector<Item*> selected = doc_.selection().selected();
        // Locked items are dropped from the candidates before one is chosen.
        std::erase_if(selected, [](const Item* i) { return i->isLocked(); });
        if (selected.empty()) {
            note("knob drag (nothing selected)");
            return;
        }
        Item* item = selected[a_[0] % selected.size()];
        Page* page = item->page();
        if (!page) {
            note("knob drag (not on a page)");
            return;
        }
        s_.endEditing();
        s_.show(page);
        // Any of the eight knobs, taken from the second byte.
        const int knob = a_[1] % 8;
        kit::Point at{};
        item->getKnob(knob, &at);
        kit::Point by = kit::makePoint(float(int(a_[2]) - 128) * 0.7f, float(int(a_[3]) - 128) * 0.7f);
        // Now and then onto the opposite corner's line, and past it.
        if (a_[4] % 5 == 0) {
            kit::Point opposite{};
            item->getKnob((knob + 4) % 8, &opposite);
            by.x = opposite.x - at.x + (a_[4] % 2 ? 0 : float(int(a_[5] % 9) - 4));
        }
        const kit::Point end = kit::makePoint(at.x + by.x, at.y + by.y);
        // One knob drag in four holds shift.
        const unsigned flags = a_[6] % 4 == 0 ? kit::ShiftKeyMask : 0;
        note("knob " + std::to_string(knob) + " of " + itemName(item) + " from " + pointText(at) + " to " +
             pointText(end) + (flags ? " with shift" : ""));
        kit::Point inView = at;
        page->convertToView(&inView);
        int hit = -1;
        // When the knob point hits something other than this item, the trace notes it, but the
        // press is still made, so the sequence exercises that case too.
        if (view_.hitKnobAt(inView, &hit) != item)
            aside("another knob or item is found there");
        s_.press({page, at}, pathTo(page, at, page, end), flags);
    }

    // ---- Commands on the selection.

    void rotate()
    {
        // Six fixed angles, chosen by the first byte, all passed to the view's rotate nudge.
        static const float angles[] = {90, -90, 30, -15, 45, 180};
        const float angle = angles[a_[0] % 6];
        command("rotate by " + num(angle), [&] { view_.gestures().doRotateNudge(angle); });
    }


    void order()
    {
        static const char* const names[] = {"bring to front", "send to back", "bring forward", "send backward"};
        const int which = a_[0] % 4;
        command(names[which], [&] {
            switch (which) {
            case 0: view_.itemCommands().bringToFront(nullptr); break;
            case 1: view_.itemCommands().sendToBack(nullptr); break;
            case 2: view_.itemCommands().popForward(nullptr); break;
            default: view_.itemCommands().pushBackward(nullptr); break;
            }
        });
    }

    void colour()
    {
        // Choices 0 to 5 apply colours 1 to 6. Choice 6 removes the fill colour, and choice 7
        // removes the line.
        const int which = a_[0] % 8;
        if (which < 6)
            command("colour " + std::to_string(which + 1), [&] { view_.itemCommands().changeColor(which + 1); });
        else if (which == 6)
            command("remove colour", [&] { view_.itemCommands().removeColor(nullptr); });
        else
            command("remove line", [&] { view_.itemCommands().removeLine(nullptr); });
    }

    void copyDimensions()
    {
        // Nine tags are picked by a_[0] % 9 and handed to copyDimensions as the sender's tag. The
        // first two are undo codes named in Undo.
        static const int codes[] = {Undo::RotatedTo, Undo::ScaledTo, 28, 29, 30, 31, 32, 33, 34};
        const int code = codes[a_[0] % 9];
        command("copy dimensions " + std::to_string(code), [&] {
            // The command receives a sender whose tag() is the chosen code.
            TaggedMenuItem sender(code);
            view_.clipboardCommands().copyDimensions(&sender);
        });
    }

    // A sender that reports the class name NSMenuItem, the tag it was made with, and an empty
    // title. It lets the page view's commands be called as if from a menu row carrying a tag.
    class TaggedMenuItem : public kit::Object, public CommandSender {
    public:
        explicit TaggedMenuItem(int tag) : tag_(tag) {}
        std::string className() const override { return "NSMenuItem"; }
        int tag() const override { return tag_; }
        std::string title() const override { return {}; }

    private:
        int tag_;
    };

    // ---- Guides.

    void pullGuide()
    {
        Page* page = pageOf(a_[0]);
        if (!page)
            return;
        // Bit 0 of the second byte chooses a vertical guide, and otherwise a horizontal one.
        const char orientation = (a_[1] & 1) ? Guide::Vertical : Guide::Horizontal;
        const kit::Point end = kit::makePoint(30 + a_[2] * 2.1f, 30 + a_[3] * 2.8f);
        note(std::string("pull a ") + (orientation == Guide::Vertical ? "vertical" : "horizontal") +
             " guide to " + pageName(page) + " at " + pointText(end));
        s_.endEditing();
        s_.show(page);
        // From the ruler's edge of the visible area.
        const kit::Rect visible = view_.visibleRect();
        kit::Point endInView = end;
        page->convertToView(&endInView);
        // A horizontal guide starts one unit inside the top edge of the visible area, at the end
        // point's x. A vertical guide starts one unit inside the left edge, at the end point's y.
        // Both starts are in view coordinates, as a pull from the ruler would be.
        const kit::Point start = orientation == Guide::Horizontal
                                     ? kit::makePoint(endInView.x, kit::minY(visible) + 1)
                                     : kit::makePoint(kit::minX(visible) + 1, endInView.y);
        kit::Application& app = kit::Application::sharedApplication();
        const kit::Point startInWindow = view_.convertPointToView(start, nullptr);
        // The path is built with no starting page. Points without a page are treated as view
        // points, and only the last point goes through the target page.
        for (const Session::At& at : pathTo(nullptr, start, page, end)) {
            const kit::Point p = at.page ? s_.inWindow(at.page, at.point) : view_.convertPointToView(at.point, nullptr);
            app.postEvent(s_.mouse(int(kit::EventType::LeftMouseDragged), p, 0), false);
        }
        app.postEvent(s_.mouse(int(kit::EventType::LeftMouseUp), s_.inWindow(page, end), 0), false);
        // addGuide runs its own mouse loop over the events queued above. The leftovers are
        // discarded after it, so no stray events reach a later step.
        view_.gestures().addGuide(s_.mouse(int(kit::EventType::LeftMouseDown), startInWindow, 0), orientation);
        app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask, nullptr);
    }

    void dragGuide()
    {
        Page* page = pageOf(a_[0]);
        // A page with no guides, or no page at all, leaves nothing to drag.
        if (!page || page->guides().empty()) {
            note("drag a guide (none there)");
            return;
        }
        Guide* guide = page->guides()[a_[1] % page->guides().size()].get();
        const bool horizontal = guide->orientation() == Guide::Horizontal;
        // A point on the guide, clear of the page's edges.
        const kit::Point at = horizontal ? kit::makePoint(page->size().width / 2 + 3, guide->location())
                                         : kit::makePoint(guide->location(), page->size().height / 2 + 3);
        // The drag moves the guide across itself by −192 to 190.5 units.
        const float by = float(int(a_[2]) - 128) * 1.5f;
        const kit::Point end = horizontal ? kit::makePoint(at.x, at.y + by) : kit::makePoint(at.x + by, at.y);
        note("drag the guide at " + num(guide->location()) + " on " + pageName(page) + " by " + num(by));
        s_.endEditing();
        s_.show(page);
        kit::Point inView = at;
        page->convertToView(&inView);
        // An item at the press point may take the press instead of the guide. This is noted, and
        // the press still goes ahead.
        if (view_.hitItemAt(inView))
            aside("an item lies there: the press finds it");
        s_.press({page, at}, pathTo(page, at, page, end));
    }

    // View > Pages…: a run of thumbnails, now and then a second one, selected
    // and deleted, as the navigator's Delete does it.
    // View > Pages… over the document as it stands, nothing selected; nil
    // (and said) when it shows fewer than `least` thumbnails.
    PanelPages* navigator(const std::string& what, int least)
    {
        // The number of displayed pages, which the thumbnails must match, one column each.
        const int entries = doc_.canvas().numDisplayedPages();
        auto* panel = dynamic_cast<PanelPages*>(s_.delegate().pagesPanel(true));
        if (!panel || entries < least) {
            note(what + " (" + std::to_string(entries) + " in the navigator)");
            return nullptr;
        }
        s_.endEditing();
        // The panel is loaded and told the document's size changed, so its thumbnails are rebuilt
        // for the document as it stands.
        panel->load();
        panel->notifyDocumentDidChangeSize();
        ThumbView* thumbs = panel->thumbView();
        // Without exactly one thumbnail column per displayed page, the chosen indexes would not
        // match pages, so the step stops.
        if (!thumbs || thumbs->numberOfColumns() != entries) {
            note(what + " (the navigator shows no thumbnails)");
            return nullptr;
        }
        // Any earlier selection is cleared, so only the thumbnails this step chooses are acted on.
        thumbs->deselectAllCells();
        return panel;
    }

    void removePages()
    {
        // At least two thumbnails are required before pages can be deleted.
        PanelPages* panel = navigator("delete pages", 2);
        if (!panel)
            return;
        ThumbView* thumbs = panel->thumbView();
        const int entries = thumbs->numberOfColumns();
        std::vector<int> chosen;
        // Adds a run of thumbnails, cut off at the last one and without repeats. With 5 entries,
        // a_[0] = 13 and a_[1] = 4, the run starts at 3 with length 2, adding thumbnails 3 and 4.
        const auto choose = [&](int from, int length) {
            for (int d = from; d < std::min(entries, from + length); ++d)
                if (std::find(chosen.begin(), chosen.end(), d) == chosen.end())
                    chosen.push_back(d);
        };
        choose(a_[0] % entries, 1 + a_[1] % 3);
        // One time in four, a second run of 1 or 2 thumbnails is added, which may overlap the
        // first run.
        if (a_[2] % 4 == 0)
            choose(a_[3] % entries, 1 + a_[4] % 2);
        std::sort(chosen.begin(), chosen.end());
        std::string listed;
        for (int d : chosen) {
            // Each chosen thumbnail is turned on, and it is listed one-based in the trace.
            thumbs->cellAtRow(0, d)->setState(kit::OnState);
            listed += (listed.empty() ? "" : ", ") + std::to_string(d + 1);
        }
        note("delete pages " + listed + " of " + std::to_string(entries) + " in the navigator");
        const int before = doc_.pageList().numPages();
        panel->deletePages(nullptr);
        // An unchanged page count means the panel refused the deletion.
        if (doc_.pageList().numPages() == before)
            aside("nothing deleted");
    }

    // The navigator's Add: after the selected thumbnail's page (the last
    // page with none selected), one or two pages, OK in the dialog.
    void addPages()
    {
        // Both the Add dialog and the navigator are required, and the navigator must show at least
        // one thumbnail.
        auto* dialog = dynamic_cast<PanelPagesAdd*>(s_.delegate().addPagesPanel(true));
        PanelPages* panel = dialog ? navigator("add pages", 1) : nullptr;
        if (!panel)
            return;
        ThumbView* thumbs = panel->thumbView();
        const int entries = thumbs->numberOfColumns();
        // Three times in four a thumbnail is selected, and pages are added after it. Otherwise
        // none is selected, and pages are added after the last page.
        const bool selected = a_[0] % 4 != 0;
        const int at = a_[1] % entries;
        if (selected)
            thumbs->cellAtRow(0, at)->setState(kit::OnState);
        const int count = 1 + a_[2] % 2;
        note("add " + std::to_string(count) + " pages in the navigator after " +
             (selected ? "thumbnail " + std::to_string(at + 1) : std::string("the last page")) + " of " +
             std::to_string(entries));
        const int before = doc_.pageList().numPages();
        // The dialog runs modally: its answer is typed once the run has begun.
        auto answer = kit::Timer::timerWithTimeInterval(
            0.05,
            [dialog, count](kit::Timer&) {
                dialog->countField()->setStringValue(std::to_string(count));
                dialog->ok(nullptr);
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(answer, kit::ModalPanelRunLoopMode);
        // The 30-second guard aborts the modal run, so a dialog that never takes OK cannot hold
        // the step forever.
        auto guard = kit::Timer::timerWithTimeInterval(
            30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        // This runs the Add dialog modally, and it returns once OK or the guard ends the run.
        panel->addPages(nullptr);
        // Both timers are invalidated, so neither fires in a later modal run.
        answer->invalidate();
        guard->invalidate();
        if (doc_.pageList().numPages() == before)
            aside("nothing added");
    }

    // Find > Replace All in the text, a word of what the sequences type
    // for another.
    void replaceAll()
    {
        static const char* const finds[] = {"alpha", "be", "x", "gamma", "Words", "e"};
        static const char* const replacements[] = {"beta", "alpha alpha", "xx", "G", "be", "Replaced text here"};
        TextEdit edit;
        edit.kind = TextEdit::ReplaceAll;
        // The find comes from the eighth byte and the replacement from the fourth, so any pair of
        // the two lists can occur.
        edit.find = finds[a_[7] % 6];
        edit.replacement = replacements[a_[3] % 6];
        // Equal strings would make a Replace All with no change. For example, a_[7] % 6 = 1 ("be")
        // with a_[3] % 6 = 4 ("be") becomes "be" replaced with "bes".
        if (edit.replacement == edit.find)
            edit.replacement += "s";
        textEdit("replace all \"" + edit.find + "\" with \"" + edit.replacement + "\"", edit);
    }

    // The styles list over the caret's paragraphs: a named paragraph style
    // made (when there are few), applied or deleted.
    void paragraphStyle()
    {
        const StyleInfo* sheet = doc_.styleInfo();
        std::vector<std::string> named;
        // Only named styles that have a name are offered for applying or deleting.
        if (sheet)
            for (const auto& style : *sheet->paragraphStyles())
                if (style->isNamedStyle() && style->styleName())
                    named.push_back(*style->styleName());
        TextEdit edit;
        // A new style is made when there is none yet, or one time in three while there are fewer
        // than three.
        if (named.empty() || (named.size() < 3 && a_[6] % 3 == 0)) {
            edit.kind = TextEdit::NewStyle;
            textEdit("new paragraph style", edit);
            return;
        }
        // One seventh byte in four deletes the chosen style, and the others apply it.
        edit.kind = a_[6] % 4 == 1 ? TextEdit::DeleteStyle : TextEdit::ApplyStyle;
        edit.find = named[a_[5] % named.size()];
        textEdit(std::string(edit.kind == TextEdit::DeleteStyle ? "delete" : "apply") + " the paragraph style \"" +
                     edit.find + "\"",
                 edit);
    }

    // The paragraph inspector over the caret's paragraph or a selection.
    // Not once a Replace All or a style applied holds a record: the
    // inspector keeps none, and what Undo of that record then gives back of
    // the paragraphs the inspector changed since is not settled, so the text
    // edits made again would not say what the document should be.
    void paragraphFormat()
    {
        static const char* const what[] = {"alignment", "space before", "left indent", "leading"};
        // Any earlier Replace All or applied style that holds an undo record rules this step out.
        for (const TextEdit& earlier : edits_)
            if ((earlier.kind == TextEdit::ReplaceAll || earlier.kind == TextEdit::ApplyStyle) && earlier.record) {
                note("paragraph inspector left: a paragraph record is on the stack");
                return;
            }
        TextEdit edit;
        edit.kind = TextEdit::ParagraphFormat;
        // The full byte is passed on as the edit's tag, and the trace names it by tag % 4.
        edit.tag = a_[6];
        textEdit(std::string("paragraph inspector: ") + what[edit.tag % 4], edit);
    }

    void pageLayout()
    {
        static const char* const what[] = {"A4", "Letter landscape", "Letter", "first page number"};
        TextEdit edit;
        edit.kind = TextEdit::PageLayout;
        edit.tag = a_[6];
        note(std::string("page layout: ") + what[edit.tag % 4]);
        // The edit is kept for later checks only when the session carried it out.
        if (s_.edit(edit))
            edits_.push_back(edit);
    }

    void goToPage()
    {
        const int count = doc_.pageList().numPages();
        // A one-based number, 1 to the page count, from the first byte. With no pages it is always
        // 1.
        const int number = 1 + a_[0] % std::max(1, count);
        note("go to page " + std::to_string(number));
        // gotoPage takes a page number that counts from the document's first page number. With a
        // first page number of 5, number 2 goes to page 6.
        view_.navigation().gotoPage(doc_.pageList().firstPageNum() + number - 1);
    }


    // ---- Arrange > Move By…

    // Offsets typed in the document's unit, then Move; or Clone, after
    // which the panel comes back for the next copy: a second Clone now and
    // then, and Cancel.
    void moveBy()
    {
        // Each offset is a_[n] % 33 − 16 eighths, from −2 to 2 in steps of 0.125.
        const float x = float(int(a_[0] % 33) - 16) / 8, y = float(int(a_[1] % 33) - 16) / 8;
        // One time in three, the step makes 1 or 2 clones and then cancels. Otherwise it types the
        // offsets and moves.
        const int clones = a_[2] % 3 == 0 ? 1 + a_[3] % 2 : 0;
        char offsets[64];
        std::snprintf(offsets, sizeof offsets, "%.3f, %.3f", double(x), double(y));
        const std::string what = clones ? "clone x" + std::to_string(clones) : std::string("move");
        auto* panel = dynamic_cast<PanelMoveBy*>(DocumentPanels::shared().moveByPanel(true));
        if (!panel) {
            note("move by (no panel)");
            return;
        }
        kit::Application& app = kit::Application::sharedApplication();
        // Counts how many times the timer has answered the panel. The loop below watches this
        // count to know whether the panel will come back.
        int answered = 0;
        // The panel runs modally: each time it is up, the offsets are typed
        // and the next button clicked.
        auto answer = kit::Timer::timerWithTimeInterval(
            0.05,
            [&](kit::Timer&) {
                // Fires at times when the panel is not the modal window, or has no fields, are
                // skipped and do not count as answers.
                if (app.modalWindow() != panel || !panel->xField() || !panel->yField())
                    return;
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", double(x));
                panel->xField()->setStringValue(text);
                std::snprintf(text, sizeof text, "%.3f", double(y));
                panel->yField()->setStringValue(text);
                if (answered < clones)
                    panel->clone(nullptr);
                else if (clones)
                    panel->cancel(nullptr);
                else
                    panel->ok(nullptr);
                ++answered;
            },
            true);
        kit::RunLoop::currentRunLoop().addTimer(answer, kit::ModalPanelRunLoopMode);
        // The guard aborts a modal run that lasts 30 seconds, so the step cannot hang.
        auto guard = kit::Timer::timerWithTimeInterval(30.0, [&app](kit::Timer&) { app.abortModal(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        command("move by " + std::string(offsets) + ": " + what, [&] {
            // Choosing the menu row runs the panel modally for the first time.
            if (!s_.chooseMenuRow("runMoveBy:")) {
                aside("the menu row is disabled");
                return;
            }
            // After a clone the panel comes back from the run loop.
            for (int round = 0; round < 40 && answered > 0 && answered <= clones; ++round) {
                auto stop = kit::Timer::scheduledTimerWithTimeInterval(0.05, [&app](kit::Timer&) { app.stop(); }, false);
                app.run();
                stop->invalidate();
            }
        });
        // Both timers are invalidated, so neither acts on a later modal run.
        answer->invalidate();
        guard->invalidate();
    }

    // ---- Edit > Find… Replace All with an empty replacement.

    void replaceAllEmpty()
    {
        static const char* const finds[] = {"alpha", "be", "x", "gamma", "Words", "e", "The", "one"};
        TextEdit edit;
        edit.kind = TextEdit::ReplaceAll;
        // The replacement is left as the edit was made, and the trace calls it nothing.
        edit.find = finds[a_[7] % 8];
        textEdit("replace all \"" + edit.find + "\" with nothing", edit);
    }

    // ---- Object links: items of another document, kept in a file.

    // A second window's document, saved, with a picture or two on its first
    // page; nil when it cannot be made.
    PageView* source()
    {
        // The source is dropped once its document is no longer in the delegate's list, so a closed
        // source is made again.
        if (sourceView_ && std::find(s_.delegate().documents().begin(), s_.delegate().documents().end(), source_) ==
                               s_.delegate().documents().end())
            sourceView_ = nullptr;
        if (sourceView_)
            return sourceView_;
        source_ = s_.delegate().new_(false);
        // The new document's first view must be a page view. Without one there is no source, and
        // the call returns null.
        sourceView_ = source_ && !source_->display().views().empty()
                          ? dynamic_cast<PageView*>(source_->display().views().front())
                          : nullptr;
        if (!sourceView_)
            return nullptr;
        Page* page = source_->pageList().pageAt(0);
        // Two small pictures are placed at fixed points on the first page. A failed placement is
        // ignored here, and sourceItems later finds what is there.
        for (const kit::Point at : {kit::makePoint(90, 110), kit::makePoint(300, 160)})
            (void)sourceView_->clipboardCommands()._importFiles({pictureFile(false)}, false, page, nullptr, false, at);
        // The pictures left selected by placing them are deselected.
        source_->selection().setSelection({}, sourceView_);
        const std::string path = folder_ + "/source." + source_->documentExtension();
        // Any file left at the path is removed before the document is saved there.
        kit::FileManager::removeFileAtPath(path);
        // A source that could not be saved is not returned. Its view is forgotten, so the next
        // call makes a new document.
        if (!source_->saveFile(path, false))
            sourceView_ = nullptr;
        // The sequence's own window is brought back to the front after the source is made.
        s_.bringToFront();
        return sourceView_;
    }

    std::vector<Item*> sourceItems() const
    {
        std::vector<Item*> list;
        // Every item on the source's first page except text items. This expects source_ to be set
        // by a successful call to source() or checked by the caller.
        if (Page* page = source_->pageList().pageAt(0))
            for (const auto& item : page->pageItems())
                if (!dynamic_cast<TextItem*>(item.get()))
                    list.push_back(item.get());
        return list;
    }

    // The source's window in front, the items picked by a click and
    // Shift-clicks there.
    void pickInSource(const std::vector<Item*>& items)
    {
        kit::Window* window = sourceView_->window();
        // The source view is made the main page view, key window and first responder, so that the
        // menu rows chosen next act on the source.
        s_.delegate().setMainPageView(sourceView_);
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(sourceView_);
        kit::Application& app = kit::Application::sharedApplication();
        for (std::size_t k = 0; k < items.size(); ++k) {
            Page* page = items[k]->page();
            if (!page)
                continue;
            // Each item's page is scrolled into sight before the click.
            sourceView_->scrollRectToVisible(sourceView_->scrollRectForPage(page));
            // The item's frame middle is converted from page coordinates to view coordinates, then
            // to window coordinates for the events.
            kit::Point at = kit::makePoint(kit::midX(items[k]->frame()), kit::midY(items[k]->frame()));
            page->convertToView(&at);
            at = sourceView_->convertPointToView(at, nullptr);
            // The first item gets a plain click, and each later one a shift-click that adds it to
            // the selection.
            const unsigned flags = k ? kit::ShiftKeyMask : 0;
            // The release is queued before mouseDown, so the view's mouse loop finds it and ends
            // the click at once.
            app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, at, flags, kit::Clock::now(),
                                                         window->windowNumber()),
                          false);
            // The modifier flags are set only for the press and cleared after it, so shift does
            // not leak into later events.
            kit::setCurrentEventModifierFlags(flags);
            sourceView_->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, at, flags,
                                                                  kit::Clock::now(), window->windowNumber()));
            kit::setCurrentEventModifierFlags(0);
            app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask, nullptr);
        }
    }

    // Edit > Copy of one or both of the source's pictures, then Edit >
    // Paste and Link in this window.
    void pasteAndLink()
    {
        s_.endEditing();
        if (!source()) {
            note("paste and link (no source document)");
            return;
        }
        std::vector<Item*> items = sourceItems();
        // Two times in three, when there are several pictures, only one is copied. Otherwise all
        // are copied.
        if (a_[0] % 3 != 0 && items.size() > 1)
            items = {items[a_[1] % items.size()]};
        note("copy " + std::to_string(items.size()) + " of the source's pictures, paste and link (" +
             std::to_string(doc_.selection().selected().size()) + " selected here)");
        pickInSource(items);
        if (!s_.chooseMenuRow("copy:"))
            aside("copy is disabled in the source");
        s_.bringToFront();
        // The undo count before the paste shows whether Paste and Link made a record.
        UndoInfo* stack = doc_.undoInfo();
        const int before = stack ? stack->undoCount() : 0;
        if (!s_.chooseMenuRow("pasteAndLink:")) {
            aside("paste and link is disabled");
            return;
        }
        const std::vector<Item*> pasted = doc_.selection().selected();
        // A picture counts as linked only when the paste added an undo record and left exactly one
        // item selected. Such a picture is kept in the session's list of linked pictures.
        if (stack && stack->undoCount() > before && pasted.size() == 1) {
            s_.linkedPictures().emplace_back(pasted.front());
            aside("linked as " + itemName(pasted.front()));
        } else {
            aside("nothing linked");
        }
    }

    // Edit > Copy of one or both of the source's pictures, then a plain
    // Edit > Paste here: the page-layout program pastes the items
    // themselves (with the numbers they took in the source), the word
    // processor their picture.
    void pasteCopy()
    {
        s_.endEditing();
        if (!source()) {
            note("paste a copy (no source document)");
            return;
        }
        std::vector<Item*> items = sourceItems();
        // The same choice of one or all pictures as Paste and Link makes.
        if (a_[0] % 3 != 0 && items.size() > 1)
            items = {items[a_[1] % items.size()]};
        note("copy " + std::to_string(items.size()) + " of the source's pictures, paste here (" +
             std::to_string(doc_.selection().selected().size()) + " selected here)");
        pickInSource(items);
        if (!s_.chooseMenuRow("copy:"))
            aside("copy is disabled in the source");
        s_.bringToFront();
        // A plain paste keeps no record of links, so only a disabled row is noted.
        if (!s_.chooseMenuRow("paste:"))
            aside("paste is disabled");
    }

    // Arrange > Links…: a row of a picture that takes part in object links
    // (linked, or a copy of one), Break, and Break in the alert. Only a
    // linked one breaks, and only its own link.
    void breakLink()
    {
        s_.endEditing();
        s_.bringToFront();
        auto* panel = dynamic_cast<LinksPanel*>(s_.delegate().linksPanel(true));
        LinksInspector* links = panel ? panel->inspector() : nullptr;
        if (!links) {
            note("break a link (no links panel)");
            return;
        }
        // The links list is refreshed from the document before its rows are read.
        links->inspect(nullptr);
        std::vector<int> rows;
        // A row counts only when its item is not linked to a file and has a nonzero serial number.
        for (int row = 0; row < links->matrix()->numberOfRows(); ++row)
            // Not a picture linked to its file: Break copies that file in.
            if (GraphicLink* link = links->linkAtRow(row); link && !link->isLinked())
                if (const Item* item = link->linkItem(); item && item->itemSerialNumber())
                    rows.push_back(row);
        if (rows.empty()) {
            note("break a link (no picture of an object link listed)");
            return;
        }
        // The row is chosen from the candidates by the first byte.
        const int row = rows[a_[0] % rows.size()];
        Item* item = links->linkAtRow(row)->linkItem();
        // Whether the item is object-linked is read before Break. After Break, comparing the two
        // shows whether its link was broken.
        const bool linked = item && item->isObjectLinked();
        note("break the link of row " + std::to_string(row + 1) + ", " + itemName(item) +
             (linked ? " (linked)" : " (not linked)"));
        // Exactly this row is selected and shown before Break is pressed.
        links->matrix()->deselectAllCells();
        links->matrix()->selectCellAtRow(row, 0);
        links->showSelection(nullptr);
        s_.bringToFront();
        links->break_(nullptr);
        // The picture leaves the session's linked list only when it was linked before and is not
        // after.
        if (linked && item && !item->isObjectLinked())
            std::erase_if(s_.linkedPictures(), [&](const auto& picture) { return picture.get() == item; });
    }

    // A source picture moved by arrow keys, then Document > Save there: the
    // pictures linked to it are made again from its file.
    void changeSource()
    {
        // There is only a source once Paste and Link or Paste a Copy has made one.
        if (!sourceView_ || !source_) {
            note("change the source (none yet)");
            return;
        }
        s_.endEditing();
        const std::vector<Item*> items = sourceItems();
        if (items.empty()) {
            note("change the source (no picture there)");
            return;
        }
        static const char16_t arrows[] = {kit::UpArrowFunctionKey, kit::DownArrowFunctionKey,
                                          kit::LeftArrowFunctionKey, kit::RightArrowFunctionKey};
        // One arrow, chosen by the first byte, is pressed 1 to 4 times on the one picked picture.
        const int times = 1 + a_[2] % 4;
        note("move a source picture by " + std::to_string(times) + " arrow keys and save the source");
        pickInSource({items[a_[1] % items.size()]});
        for (int i = 0; i < times; ++i) {
            const std::u16string key(1, arrows[a_[0] % 4]);
            // Key events go straight to the source view's keyDown, and any queued key events are
            // then discarded.
            sourceView_->keyDown(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                               sourceView_->window()->windowNumber(), key, key,
                                                               false));
        }
        kit::Application::sharedApplication().discardEventsMatchingMask(kit::KeyDownMask | kit::KeyUpMask, nullptr);
        // The source view was made main by pickInSource, so Save here saves the source document.
        if (!s_.chooseMenuRow("save:"))
            aside("save is disabled in the source");
        s_.bringToFront();
    }

    // ---- Document > Save, the first one through the save panel.

    void save()
    {
        s_.endEditing();
        s_.bringToFront();
        // Only the first save of an unnamed document asks for a name.
        const bool named = doc_.named();
        note(named ? "save" : "save (the panel asked a name)");
        if (!named)
            if (auto* script = dynamic_cast<kit::ScriptedFilePanelHandler*>(&kit::filePanelHandler())) {
                kit::ScriptedFilePanelHandler::Answer answer;
                answer.paths = {folder_ + "/saved." + doc_.documentExtension()};
                kit::FileManager::removeFileAtPath(answer.paths.front());
                script->pushAnswer(answer);
            }
        if (!s_.chooseMenuRow("save:"))
            aside("the menu row is disabled");
    }

    // ---- Document > Page Layout… in the word processor: a margin, or a
    // header or footer distance, changed.

    void margins()
    {
        if (!s_.wordProcessor()) {
            note("margins (page layout: left out)");
            return;
        }
        static const char* const fields[] = {"left margin",     "right margin",  "top margin",
                                             "bottom margin",   "header margin", "header height",
                                             "footer margin",   "footer height"};
        static const char* const steps[] = {"+0.5", "-0.5", "+1", "-0.25"};
        TextEdit edit;
        edit.kind = TextEdit::PageLayout;
        // The tag carries the whole seventh byte on top of MarginChoice.
        edit.tag = Session::MarginChoice + a_[6];
        // The trace names the field by a_[6] % 8 and the step by a_[6] / 8 % 4. For example, a_[6]
        // = 19 reads as "bottom margin +1".
        note(std::string("page layout: ") + fields[a_[6] % 8] + " " + steps[a_[6] / 8 % 4]);
        s_.endEditing();
        if (s_.edit(edit))
            edits_.push_back(edit);
        else
            aside("the panel did not take it");
    }

    // ---- Text.

    void textEdit(const std::string& what, TextEdit edit)
    {
        // Without the main text flow and a column showing it, the edit has nowhere to go.
        TextFlow* flow = s_.mainFlow();
        if (!flow || !s_.mainColumn()) {
            note(what + " (no column shows the text)");
            return;
        }
        // The caret comes from the first three bytes, always inside the flow.
        edit.from = pointIn(*flow, a_[0], a_[1], a_[2]);
        edit.to = edit.from;
        // Typing and the inspector take a selection at times.
        if ((edit.kind == TextEdit::Keys || edit.kind == TextEdit::ParagraphFormat) && a_[3] % 5 == 0) {
            edit.to = pointIn(*flow, std::uint8_t(a_[0] + a_[4] % 3), a_[5], a_[6]);
            (void)TextPointSort(&edit.from, &edit.to);
        }
        // The range's end is shown only when it differs from the caret.
        note(what + " at " + textPointText(edit.from) +
             (TextPointCmp(&edit.to, &edit.from) == 0 ? std::string() : " to " + textPointText(edit.to)));
        UndoInfo* stack = doc_.undoInfo();
        // The Replace All record on top of the stack before the edit, so that a new record can be
        // told from an old one.
        const Undo* before = stack ? replacementIn(stack->currentRecord()) : nullptr;
        if (s_.edit(edit)) {
            if ((edit.kind == TextEdit::ReplaceAll || edit.kind == TextEdit::ApplyStyle) && stack) {
                // A Replace All or an applied style keeps the record it made, and its undo is
                // later matched against that record.
                if (const Undo* made = replacementIn(stack->currentRecord()); made != before) {
                    edit.record = made;
                } else {
                    // It changed nothing here; made again where an Undo took
                    // an earlier edit back, it could find what it did not.
                    aside("no record made");
                    // The edit is not kept when it made no record.
                    return;
                }
            }
            edits_.push_back(edit);
        } else
            aside("the text could not be edited");
        // The flow's text is added to the trace only while tracing to standard error.
        if (std::getenv("SCRIVLY_VIEW_SEQUENCE_TRACE"))
            aside("text now: " + flowText(*flow));
    }

    void type()
    {
        static const char* const words[] = {"alpha ", "be ", "gamma delta ", "x", "Words typed here. ",
                                            "longerwordthatwraps "};
        TextEdit edit;
        // One of six strings, chosen by the eighth byte and typed key by key.
        std::string text = words[a_[7] % 6];
        for (char c : text)
            edit.keys.push_back(char16_t(c));
        textEdit("type \"" + text + "\"", edit);
    }

    void returns()
    {
        TextEdit edit;
        const int count = 1 + a_[7] % 12;
        // 1 to 12 Returns in one edit.
        edit.keys.assign(std::size_t(count), u'\r');
        textEdit(std::to_string(count) + " Returns", edit);
    }

    void backspaces()
    {
        TextEdit edit;
        const int count = 1 + a_[7] % 6;
        // 1 to 6 delete characters in one edit.
        edit.keys.assign(std::size_t(count), char16_t(kit::DeleteCharacter));
        textEdit(std::to_string(count) + " Backspaces", edit);
    }

    void pageBreak()
    {
        TextEdit edit;
        edit.kind = TextEdit::PageBreak;
        textEdit("page break", edit);
    }

    void marker()
    {
        if (!s_.wordProcessor()) {
            note("header or footer (page layout: left out)");
            return;
        }
        TextEdit edit;
        // Bit 0 of the eighth byte chooses a footer, and the next bits give the page choice 1 to
        // 3. For example, a_[7] = 7 makes a footer with tag 1.
        edit.kind = (a_[7] & 1) ? TextEdit::Footer : TextEdit::Header;
        edit.tag = 1 + (a_[7] >> 1) % 3;
        textEdit(std::string(edit.kind == TextEdit::Footer ? "footer" : "header") + " on pages " +
                     std::to_string(edit.tag),
                 edit);
    }

    // Words typed into a header's or footer's column, or Format > Insert >
    // Page Number there; the column clicked where a page shows it.
    void headerText()
    {
        if (!s_.wordProcessor()) {
            note("header or footer text (page layout: left out)");
            return;
        }
        // Bit 0 of the sixth byte chooses the footers, and otherwise the headers.
        const bool footer = a_[5] & 1;
        const std::vector<TextWordSpecial*>& markers =
            footer ? doc_.masters().footers() : doc_.masters().headers();
        const char* const kind = footer ? "footer" : "header";
        if (markers.empty()) {
            note(std::string(kind) + " text (none in the document)");
            return;
        }
        TextEdit edit;
        edit.kind = TextEdit::MarkerText;
        // The tag 0 or 1 tells the session which list "which" indexes.
        edit.tag = footer ? 1 : 0;
        edit.which = a_[4] % int(markers.size());
        // The marker's object reference must be a text column with a flow, or there is nothing to
        // type into.
        auto* column = dynamic_cast<TextItem*>(markers[std::size_t(edit.which)]->objectReference());
        if (!column || !column->flow()) {
            note(std::string(kind) + " text (the marker holds no column)");
            return;
        }
        edit.from = edit.to = pointIn(*column->flow(), a_[0], a_[1], a_[2]);
        static const char* const words[] = {"Running head ", "x", "Chapter one ", "- "};
        // Two times in three, words are typed. Otherwise the keys stay empty, and the trace calls
        // it inserting a page number.
        if (a_[3] % 3 != 0)
            for (const char* c = words[a_[7] % 4]; *c; ++c)
                edit.keys.push_back(char16_t(*c));
        note(std::string(edit.keys.empty() ? "insert page number" : "type \"" + std::string(words[a_[7] % 4]) + "\"") +
             " in " + kind + " " + std::to_string(edit.which + 1) + " at " + textPointText(edit.from));
        if (s_.edit(edit))
            edits_.push_back(edit);
        else
            aside("the " + std::string(kind) + " could not be edited");
    }

    void undoRedo(bool undo)
    {
        UndoInfo* info = doc_.undoInfo();
        // Undo or Redo is chosen 1 to 3 times.
        const int times = 1 + a_[0] % 3;
        note(std::string(undo ? "undo" : "redo") + " x" + std::to_string(times) + " (" +
             std::to_string(info ? info->undoCount() : 0) + " to undo, " +
             std::to_string(info ? info->redoCount() : 0) + " to redo)");
        s_.endEditing();
        // Edit > Undo (Redo) as many times.
        for (int i = 0; i < times; ++i) {
            if (info)
                noteReplay(*info, undo, edits_);
            (void)s_.chooseMenuRow(undo ? "undo:" : "redo:");
        }
    }

    // The inspector's Graphics pane changes the selection: the changes that
    // carry undo records, runaround (its switch and its standoff arrows),
    // and OK with rotation and scale (which sets runaround too). Runaround
    // keeps no record: where it reaches items of the first document, which
    // Undo of everything leaves, it is one of the edits made again.
    void graphicsPane()
    {
        // The selection is copied first, because the pane is handed this list and the command may
        // change the live one.
        const std::vector<Item*> selection = doc_.selection().selected();
        GraphicsInspector& g = s_.graphicsPane();
        // Eight choices come from the first byte, and the value comes from the second.
        const int which = a_[0] % 8;
        const std::uint8_t value = a_[1];
        static const char* const names[] = {"fill",  "fill colour", "line",      "line colour",
                                            "width", "OK",          "runaround", "standoff"};
        // The runaround of the first document's items before the change, for comparison with
        // after.
        const std::vector<TextEdit> before = runaroundOfFirstItems();
        command(std::string("graphics pane: ") + names[which] + " " + std::to_string(value), [&] {
            g.inspectSelection(&selection);
            switch (which) {
            case 0:
                // Bit 0 of the value sets the switch, and the change is then sent as if from that
                // button.
                g.fillButton()->setState(value & 1);
                g.changeFill(g.fillButton());
                break;
            case 1:
                // The value is mapped to a grey from 0 to 1, for example 255 giving white.
                g.fillColor()->setColor(kit::Color::colorWithGray(float(value) / 255));
                g.changeFillColor(g.fillColor());
                break;
            case 2:
                g.lineButton()->setState(value & 1);
                g.changeLine(g.lineButton());
                break;
            case 3:
                g.lineColor()->setColor(kit::Color::colorWithGray(float(value) / 255));
                g.changeLineColor(g.lineColor());
                break;
            case 4:
                // The width is value % 64, then a point, then value % 10. For example, 137 gives
                // "9.7".
                g.widthField()->setStringValue(std::to_string(value % 64) + "." + std::to_string(value % 10));
                g.changeLineWidth(g.widthField());
                break;
            case 5:
                // The width field is emptied. The rotation is value × 7 % 360, so 255 gives 345.
                // The scale is "40 + value % 120 / 60 + value / 3", so 137 gives "57/105".
                g.widthField()->setStringValue("");
                g.rotationField()->setStringValue(std::to_string(value * 7 % 360));
                g.scaleField()->setStringValue(std::to_string(40 + value % 120) + "/" + std::to_string(60 + value / 3));
                g.ok(nullptr);
                break;
            case 6:
                // The left standoff is 0 to 23, typed before runaround is switched.
                g.standoffLeft()->setStringValue(std::to_string(value % 24));
                g.runaround()->setState(value & 1);
                g.runaroundToggle(g.runaround());
                break;
            default:
                // The standoff arrows: an odd value increases it, and an even value decreases it.
                value & 1 ? g.increaseStandoffLeft(nullptr) : g.decreaseStandoffLeft(nullptr);
                break;
            }
        });
        const std::vector<TextEdit> after = runaroundOfFirstItems();
        // Items are compared position by position, up to the shorter of the two lists.
        for (std::size_t k = 0; k < after.size() && k < before.size(); ++k) {
            const TextEdit &was = before[k], &now = after[k];
            // Items gone, or on no page, are skipped. So are items whose switch, four standoffs
            // and flow side are all unchanged.
            if (now.which < 0 || (was.flag == now.flag && std::equal(now.standoffs, now.standoffs + 4, was.standoffs) &&
                                  was.flowSide == now.flowSide))
                continue;
            aside("runaround of the first document's item " + std::to_string(k) + " set " +
                  (now.flag ? "on, " + num(now.standoffs[0]) : std::string("off")));
            // Each changed runaround is kept as an edit that sets it, since runaround makes no
            // undo record.
            edits_.push_back(now);
        }
    }

    // The runaround of each item the first document had, as an edit that
    // sets it (which -1 for an item gone or on no page).
    std::vector<TextEdit> runaroundOfFirstItems() const
    {
        std::vector<TextEdit> list;
        // There is one entry per item the session kept from the first document, in the same order,
        // so the entries line up across calls.
        for (std::size_t k = 0; k < s_.firstItems().size(); ++k) {
            TextEdit edit;
            edit.kind = TextEdit::Runaround;
            edit.which = int(k);
            const Item* item = s_.firstItems()[k].get();
            if (!item || !item->page()) {
                // which = −1 marks an item that is gone or on no page. Its runaround values are
                // then left unread.
                edit.which = -1;
            } else {
                edit.flag = item->hasRunaround();
                item->getRunaroundValues(nullptr, &edit.standoffs[0], &edit.standoffs[1], &edit.standoffs[2],
                                         &edit.standoffs[3], &edit.flowSide);
            }
            list.push_back(edit);
        }
        return list;
    }

    Session& s_;
    LayoutDocument& doc_;
    PageView& view_;
    std::vector<std::string>& trace_;
    std::vector<TextEdit>& edits_;
    // A reference, so the caller's string must outlive the runner.
    const std::string& folder_;
    // Null until run() sets it to the current step's argument bytes.
    const std::uint8_t* a_ = nullptr;
    // The source of object links: a document of the delegate's list, and
    // its page view.
    LayoutDocument* source_ = nullptr;
    // Kept across steps, so Paste and Link, Paste a Copy, Change Source and Break Link all act on
    // the same source document.
    PageView* sourceView_ = nullptr;
};

} // namespace

namespace {

Sequence weightedSequence(std::uint64_t seed, int length, const int (&weights)[OpCount])
{
    // The engine is seeded from the seed through a fixed multiply and an add, so the same seed
    // always gives the same steps.
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + 1);
    Sequence sequence;
    // Seeds with seed % 3 of 0 or 1 run in the word processor, and seeds of 2 run in the
    // page-layout program.
    sequence.wordProcessor = (seed % 3) != 2;
    // The weights' sum, which must be positive for the modulo below.
    int total = 0;
    for (int w : weights)
        total += w;
    for (int i = 0; i < length; ++i) {
        Step step;
        // pick is uniform over [0, total).
        int pick = int(random() % std::uint64_t(total));
        int op = 0;
        // Weights are subtracted until pick falls inside one, and a zero weight is never chosen.
        // With weights 6, 3, 8, pick 7 passes Draw (7 − 6 = 1) and stops at Place, since 1 < 3.
        while (pick >= weights[op])
            pick -= weights[op++];
        step.op = std::uint8_t(op);
        // Each argument byte is the low byte of its own draw, taken after the op.
        for (auto& b : step.arg)
            b = std::uint8_t(random());
        sequence.steps.push_back(step);
    }
    return sequence;
}

} // namespace

// Sequences built from the general weights.
Sequence sequenceForSeed(std::uint64_t seed, int length)
{
    return weightedSequence(seed, length, Weights);
}

// Sequences built from the Graphics-pane weights, the only ones that include the pane's step.
Sequence graphicsPaneSequenceForSeed(std::uint64_t seed, int length)
{
    return weightedSequence(seed, length, PaneWeights);
}

// Gives other files the same flattened text as the trace.
std::string flowTextOf(const TextFlow& flow) { return flowText(flow); }

// ---- Running, the invariants and shrinking: PageViewSequenceRun.cpp.
void runSteps(Session& session, const Sequence& sequence, std::vector<std::string>& trace,
              std::vector<TextEdit>& edits, const std::string& folder,
              const std::function<bool(std::size_t)>& afterStep)
{
    // One runner per run, so the source document it makes lives only for this sequence.
    Runner runner(session, trace, edits, folder);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        runner.run(sequence.steps[i]);
        // The run stops as soon as afterStep returns false for a step.
        if (!afterStep(i))
            return;
    }
}

} // namespace viewsequence
