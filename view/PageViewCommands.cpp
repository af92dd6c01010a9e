/*
 * Builds one shared table of the page view's menu commands and answers the view's menu lookups
 * from it. Each row holds an action name, a run function, an optional enabled check, an optional
 * title function and two flags. The six add functions fill the table once, in order, on first use,
 * and find indexes the rows by action. perform runs a row and, when the row asks, retitles the
 * sending menu item; validateMenuItem uses the checks and updateCommand uses the title functions.
 * Titles are string keys that the view turns into text, and several checks retitle the item as a
 * side effect of validating it.
 */
#include "view/PageViewCommands.h"

#include "appkit/Application.h"
#include "appkit/Control.h"
#include "appkit/MenuItem.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "foundation/PageNumbers.h"
#include "foundation/StyleChar.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPanels.h"
#include "text/TextWordSpecial.h"
#include "view/PageClipboardCommands.h"
#include "view/PageFeedback.h"
#include "view/PageItemCommands.h"
#include "view/PageNavigation.h"
#include "view/PagePrinting.h"
#include "view/PageScrollView.h"
#include "view/PageTextCommands.h"
#include "view/PageView.h"

#include <unordered_map>
#include <utility>

namespace {

using Run = std::function<void(PageView&, kit::Object*)>;
using Check = std::function<bool(PageView&, kit::MenuItem*)>;
using Title = std::function<const char*(PageView&, kit::MenuItem*)>;

bool whileEditing(PageView& view, kit::MenuItem*) { return view.isEditing(); }

bool withSelection(PageView& view, kit::MenuItem*)
{
    return view.document() && !view.document()->selection().selected().empty();
}

// A view toggle shows the title of its state whenever it is validated.
bool toggle(PageView& view, kit::MenuItem* item)
{
    view.commands().updateCommand(item);
    return true;
}

// The key of the state's title: onKey while on.
const char* choose(bool on, const char* offKey, const char* onKey) { return on ? onKey : offKey; }

// The document's flag the title follows (no document: the title stays).
Title documentState(bool (*state)(const LayoutDocument&), const char* offKey, const char* onKey)
{
    // A null key makes updateCommand leave the title alone. For example, showGraphics: with
    // graphics shown yields "HideGraphics".
    return [state, offKey, onKey](PageView& view, kit::MenuItem*) -> const char* {
        LayoutDocument* document = view.document();
        return document ? choose(state(*document), offKey, onKey) : nullptr;
    };
}

// A switch of the document's display.
template <bool (DocumentDisplay::*Switch)() const>
bool displaySwitch(const LayoutDocument& document)
{
    // One instance per display getter, so each becomes a plain function that fits the table's
    // state pointer.
    return (document.display().*Switch)();
}

// The font-metrics toggle reads the text services, not the display: preferring screen metrics
// gives the title "PrinterMetrics".
bool screenMetrics(const LayoutDocument& document) { return document.textServices().prefersScreenMetrics(); }

// A command of the view's own that takes the sender.
Run viewCommand(void (PageView::*operation)(kit::Object*))
{
    return [operation](PageView& view, kit::Object* sender) { (view.*operation)(sender); };
}

// A command of one of the view's roles that takes the sender.
template <class Role>
Run roleCommand(Role& (PageView::*role)() const, void (Role::*operation)(kit::Object*))
{
    // The role is fetched through its accessor at each call, so the operation runs on whatever
    // role object the view holds then.
    return [role, operation](PageView& view, kit::Object* sender) { ((view.*role)().*operation)(sender); };
}

Run itemCommand(void (PageItemCommands::*operation)(kit::Object*))
{
    return roleCommand(&PageView::itemCommands, operation);
}

Run clipboardCommand(void (PageClipboardCommands::*operation)(kit::Object*))
{
    return roleCommand(&PageView::clipboardCommands, operation);
}

Run textRoleCommand(void (PageTextCommands::*operation)(kit::Object*))
{
    return roleCommand(&PageView::textCommands, operation);
}

// The menu item's tag, 0 for any other sender.
int tagOf(const kit::Object* sender)
{
    // A control or any other sender yields 0, so changeColor: or a font-manager row sent from a
    // button passes tag 0.
    const auto* item = dynamic_cast<const kit::MenuItem*>(sender);
    return item ? item->tag() : 0;
}

// Handed to the column being edited, with the sender.
Run textCommand(PageTextCommands::TextCommand command)
{
    return [command](PageView& view, kit::Object* sender) {
        view.textCommands()._passThroughTextMethod(command, sender);
    };
}

// Handed to the column being edited with the scratch item carrying the
// choice in its tag.
Run taggedTextCommand(PageTextCommands::TextCommand command, int tag)
{
    // The incoming sender is dropped. The scratch item from fakeMenu carries the tag instead, so
    // alignCenter: reaches setMenuAlign with a sender whose tag is 2. The tag stays on the scratch
    // item afterwards.
    return [command, tag](PageView& view, kit::Object*) {
        PageTextCommands& commands = view.textCommands();
        commands.fakeMenu()->setTag(tag);
        commands._passThroughTextMethod(command, commands.fakeMenu());
    };
}

void addViewToggles(std::vector<PageViewCommand>& table)
{
    // Each entry makes one row. The run flips the display switch only when a document exists, the
    // check retitles and enables, the title follows the switch, and the last field asks perform to
    // retitle the sender after the flip.
    static const struct {
        const char* action;
        void (DocumentDisplay::*toggle)(kit::Object*);
        bool (*state)(const LayoutDocument&);
        const char* offKey;
        const char* onKey;
    } documentToggles[] = {
        {"showGraphics:", &DocumentDisplay::toggleShowGraphics, displaySwitch<&DocumentDisplay::showGraphics>,
         "ShowGraphics", "HideGraphics"},
        {"showGuides:", &DocumentDisplay::toggleShowGuides, displaySwitch<&DocumentDisplay::showGuides>, "ShowGuides",
         "HideGuides"},
        {"showTextRects:", &DocumentDisplay::toggleShowTextRects, displaySwitch<&DocumentDisplay::showTextRects>,
         "ShowTextRects", "HideTextRects"},
        {"snapToGuides:", &DocumentDisplay::toggleSnapToGuides, displaySwitch<&DocumentDisplay::snapToGuides>,
         "SnapGuides", "UnsnapGuides"},
        {"snapToRulers:", &DocumentDisplay::toggleSnapToRulers, displaySwitch<&DocumentDisplay::snapToRulers>,
         "SnapRulers", "UnsnapRulers"},
        {"toggleFontMetrics:", &DocumentDisplay::toggleFontMetrics, screenMetrics, "ScreenMetrics",
         "PrinterMetrics"},
        {"toggleTextMarkers:", &DocumentDisplay::toggleTextMarkers, displaySwitch<&DocumentDisplay::showTextMarkers>,
         "ShowTextMarkers", "HideTextMarkers"},
    };
    // Rows are appended in array order. Since find keeps the first row for an action, the order
    // matters only if an action repeats.
    for (const auto& entry : documentToggles)
        table.push_back({entry.action,
                         [flip = entry.toggle](PageView& view, kit::Object* sender) {
                             if (LayoutDocument* document = view.document())
                                 (document->display().*flip)(sender);
                         },
                         toggle, documentState(entry.state, entry.offKey, entry.onKey), true});
    table.push_back({"toggleTextEditing:",
                     [](PageView& view, kit::Object*) {
                         if (LayoutDocument* document = view.document())
                             document->toggleTextEditing(&view);
                     },
                     toggle,
                     [](PageView& view, kit::MenuItem*) {
                         // While editing the item reads "EndEditing", otherwise "BeginEditing".
                         return choose(view.isEditing(), "BeginEditing", "EndEditing");
                     },
                     true});
    // With no check and no title function, the item is always enabled, and the retitle flag finds
    // no title to set.
    table.push_back({"showObjectLinks:", viewCommand(&PageView::toggleShowObjectLinks), {}, {}, true});
    table.push_back({"toggleRulers:",
                     [](PageView& view, kit::Object* sender) {
                         if (PageScrollView* scroll = view.pageScrollView())
                             scroll->toggleRulers(sender);
                     },
                     toggle,
                     [](PageView& view, kit::MenuItem*) -> const char* {
                         PageScrollView* scroll = view.pageScrollView();
                         // Outside the document window's scroll view there is no ruler state, so
                         // the title stays as it is.
                         return scroll ? choose(scroll->rulerIsVisible(), "ShowRulers", "HideRulers") : nullptr;
                     },
                     true});
    table.push_back({"toggleInfoBar:",
                     [](PageView& view, kit::Object* sender) {
                         if (PageScrollView* scroll = view.pageScrollView())
                             scroll->toggleInfoBar(sender);
                     },
                     toggle,
                     [](PageView& view, kit::MenuItem*) {
                         // The state comes from whether the feedback holds an info bar, not from
                         // the scroll view, so the title is "HideInfobar" whenever one exists.
                         return choose(view.feedback().infoBar() != nullptr, "ShowInfobar", "HideInfobar");
                     },
                     true});
}

void addItemCommands(std::vector<PageViewCommand>& table)
{
    // needsSelection gives a row the withSelection check; every other row here is always enabled
    // by validateMenuItem.
    static const struct {
        const char* action;
        void (PageItemCommands::*operation)(kit::Object*);
        bool needsSelection;
    } commands[] = {
        {"selectAll:", &PageItemCommands::selectAll, false},
        {"lock:", &PageItemCommands::lock, true},
        {"unlock:", &PageItemCommands::unlock, true},
        {"unlockAll:", &PageItemCommands::unlockAll, false},
        {"bringToFront:", &PageItemCommands::bringToFront, true},
        {"sendToBack:", &PageItemCommands::sendToBack, true},
        {"popForward:", &PageItemCommands::popForward, true},
        {"pushBackward:", &PageItemCommands::pushBackward, true},
        {"makeNatural:", &PageItemCommands::makeNatural, true},
        {"flipHorizontal:", &PageItemCommands::flipHorizontal, false},
        {"flipVertical:", &PageItemCommands::flipVertical, false},
        {"toggleDropShadow:", &PageItemCommands::toggleDropShadow, false},
        {"removeLine:", &PageItemCommands::removeLine, false},
        {"changeLineWidth:", &PageItemCommands::changeLineWidth, false},
        {"removeColorLine:", &PageItemCommands::removeColorLine, false},
        {"removeColorFill:", &PageItemCommands::removeColorFill, false},
        {"unlinkColumn:", &PageItemCommands::unlinkColumn, false},
        {"applyStyle:", &PageItemCommands::applyStyle, false},
        {"runMoveBy:", &PageItemCommands::runMoveBy, false},
        {"runPaper:", &PageItemCommands::runPaper, false},
        {"generateResourceList:", &PageItemCommands::generateResourceList, false},
        {"processTextMarkup:", &PageItemCommands::processTextMarkup, false},
        {"viewPage:", &PageItemCommands::viewPage, false},
    };
    for (const auto& entry : commands)
        table.push_back(
            {entry.action, itemCommand(entry.operation), entry.needsSelection ? Check(withSelection) : Check()});
    // Deleting is the canvas's own operation, which a view may take over.
    table.push_back({"delete:", viewCommand(&PageView::delete_), withSelection});
    // Printing has no check, so it stays enabled even without a selection.
    table.push_back({"printDocument:", roleCommand(&PageView::printing, &PagePrinting::printDocument)});
    table.push_back({"group:", itemCommand(&PageItemCommands::group), withSelection});
    table.push_back({"ungroup:", itemCommand(&PageItemCommands::ungroup), withSelection});

    table.push_back({"undo:", itemCommand(&PageItemCommands::undo),
                     [](PageView& view, kit::MenuItem* item) {
                         const bool editing = view.isEditing();
                         // Undelete mode means editing text with no stack record to undo. The
                         // item's tag records which title it shows (1 for Undelete), and the item
                         // is retitled only when that tag disagrees with the current mode.
                         const bool undelete = editing && !view.itemCommands().stackRecordToUndo(true);
                         if (item->tag() != (undelete ? 1 : 0))
                             view.commands().updateCommand(item);
                         if (editing)
                             return !undelete || PageViewCommands::killPasteboardHasPasteType();
                         LayoutDocument* document = view.document();
                         // Outside editing the document's undo count decides; with no document or
                         // no undo info the item is disabled.
                         return document && document->undoInfo() && document->undoInfo()->undoCount() > 0;
                     },
                     [](PageView& view, kit::MenuItem* item) {
                         const bool undelete = view.isEditing() && !view.itemCommands().stackRecordToUndo(true);
                         // The tag is written here so that the check can see next time whether the
                         // title already matches the mode.
                         item->setTag(undelete ? 1 : 0);
                         // undelete true gives "Undelete", false gives "Undo".
                         return choose(undelete, "Undo", "Undelete");
                     }});
    table.push_back({"redo:", itemCommand(&PageItemCommands::redo), [](PageView& view, kit::MenuItem*) {
                         LayoutDocument* document = view.document();
                         return document && document->undoInfo() && document->undoInfo()->redoCount() > 0;
                     }});
    // A colour goes to the edited text too; reversing and taking colours
    // away are for items only.
    table.push_back({"changeColor:",
                     [](PageView& view, kit::Object* sender) { view.itemCommands().changeColor(tagOf(sender)); },
                     [](PageView& view, kit::MenuItem*) { return view.itemCommands().hasColorToChange(true); }});
    const Check itemColors = [](PageView& view, kit::MenuItem*) { return view.itemCommands().hasColorToChange(false); };
    table.push_back({"reverseColor:", itemCommand(&PageItemCommands::reverseColor), itemColors});
    table.push_back({"removeColor:", itemCommand(&PageItemCommands::removeColor), itemColors});
    // The argument picks the axis, as the three actions show: 1 horizontal, 2 vertical, -1 both.
    table.push_back({"centerOnPageHoriz:", [](PageView& view, kit::Object*) { view.itemCommands().centerOnPage(1); }});
    table.push_back({"centerOnPageVert:", [](PageView& view, kit::Object*) { view.itemCommands().centerOnPage(2); }});
    table.push_back({"centerOnPageBoth:", [](PageView& view, kit::Object*) { view.itemCommands().centerOnPage(-1); }});
    // Both offsets move together: the increase shifts the shadow by 1 in x and in y, and the
    // decrease by -1 in each.
    table.push_back({"dropShadowXincrease:",
                     [](PageView& view, kit::Object*) { view.itemCommands().offsetDropShadow(1.0f, 1.0f); }});
    table.push_back({"dropShadowXdecrease:",
                     [](PageView& view, kit::Object*) { view.itemCommands().offsetDropShadow(-1.0f, -1.0f); }});
}

void addPasteboardCommands(std::vector<PageViewCommand>& table)
{
    table.push_back({"copy:", clipboardCommand(&PageClipboardCommands::copy), withSelection});
    table.push_back({"cut:", clipboardCommand(&PageClipboardCommands::cut), withSelection});
    using Paste = void (PageClipboardCommands::*)(kit::Object*);
    // The cast selects the paste overload that takes a sender. The check asks only the general
    // pasteboard, so paste is enabled even with no document.
    table.push_back({"paste:", clipboardCommand(static_cast<Paste>(&PageClipboardCommands::paste)),
                     [](PageView&, kit::MenuItem*) { return PageViewCommands::generalPasteboardHasPasteType(); }});
    table.push_back({"pasteAndLink:", clipboardCommand(&PageClipboardCommands::pasteAndLink)});
    table.push_back({"pasteRuler:", clipboardCommand(&PageClipboardCommands::pasteRuler), whileEditing});
    table.push_back(
        {"pasteParagraphStyle:", clipboardCommand(&PageClipboardCommands::pasteParagraphStyle), whileEditing});
    table.push_back({"copyDimensions:", clipboardCommand(&PageClipboardCommands::copyDimensions)});
    table.push_back({"copyGraphics:", clipboardCommand(&PageClipboardCommands::copyGraphics)});
    table.push_back(
        {"copyParagraphStyle:", clipboardCommand(&PageClipboardCommands::copyParagraphStyle), whileEditing});
    table.push_back({"copyRuler:", clipboardCommand(&PageClipboardCommands::copyRuler), whileEditing});
    // With the word processor's automatic columns, files are placed only
    // into the text being edited.
    table.push_back({"place:", clipboardCommand(&PageClipboardCommands::place), [](PageView& view, kit::MenuItem*) {
                         LayoutDocument* document = view.document();
                         // Enabled with no document, in a document without automatic columns, or
                         // while editing in one that has them.
                         return !(document && document->prefersAutomaticTextItems()) || view.isEditing();
                     }});
}

void addNavigation(std::vector<PageViewCommand>& table)
{
    table.push_back({"runGotoPage:", roleCommand(&PageView::navigation, &PageNavigation::runGotoPage)});
    // The page buttons and the page-number field of the scroll view.
    table.push_back({"gotoNextPage:", [](PageView& view, kit::Object* sender) {
                         // A control passes its selected tag as the step. A menu item steps back
                         // for tag -1 and forward by 1 for any other tag, so tag 5 still moves one
                         // page. Other senders do nothing.
                         if (const auto* control = dynamic_cast<const kit::Control*>(sender))
                             view.navigation().gotoNextPage(control->selectedTag());
                         else if (const auto* item = dynamic_cast<const kit::MenuItem*>(sender))
                             view.navigation().gotoNextPage(item->tag() == -1 ? -1 : 1);
                     }});
    table.push_back({"gotoPage:", [](PageView& view, kit::Object* sender) {
                         // Only a control's string is read, parsed with the document's page number
                         // format, or format 0 when there is no document.
                         if (const auto* control = dynamic_cast<const kit::Control*>(sender)) {
                             LayoutDocument* document = view.document();
                             view.navigation().gotoPage(ConvertPageStringToNumber(
                                 control->stringValue(), document ? document->pageList().pageNumberFormat() : 0));
                         }
                     }});
}

// The keys typed after a header or footer is inserted are its own, on the
// first page that shows it; with no page showing it yet (a header of even
// pages in a document of one page) they go nowhere. They stayed in the
// main text, in the word the marker had gone before.
void editInsertedColumn(PageView& view, LayoutDocument& document, const TextWordSpecial& marker, bool header)
{
    // When the marker's reference is not a text item, the search is skipped and editing ends.
    auto* made = dynamic_cast<TextItem*>(marker.objectReference());
    DocumentPages& pages = document.pageList();
    // Index i is page number i + 1. The first page whose header or footer is this column becomes
    // the active page before editing begins, so the caret lands on a page that shows it.
    for (int i = 0; made && i < pages.numPages(); ++i) {
        const Item* shown = header ? document.masters().headerItemForPageNumber(i + 1)
                                   : document.masters().footerItemForPageNumber(i + 1);
        if (shown == made && pages.pageAt(i)) {
            pages.setActivePage(pages.pageAt(i));
            view.beginEditingItem(made);
            return;
        }
    }
    view.endEditingIfNeeded();
}

void addTextCommands(std::vector<PageViewCommand>& table)
{
    // Forwarded as they come, with the sender; some only while editing.
    static const struct {
        const char* action;
        PageTextCommands::TextCommand command;
        bool editingOnly;
    } forwarded[] = {
        {"setMenuAlign:", &TextItem::setMenuAlign, true},
        {"changeCase:", &TextItem::changeCase, true},
        {"changeKerning:", &TextItem::changeKerning, true},
        {"findEnterSelection:", &TextItem::findEnterSelection, false},
        {"jumpToSelection:", &TextItem::jumpToSelection, false},
        {"hangingIndentExpand:", &TextItem::hangingIndentExpand, false},
        {"hangingIndentReduce:", &TextItem::hangingIndentReduce, false},
        {"indentLeftIn:", &TextItem::indentLeftIn, false},
        {"indentLeftOut:", &TextItem::indentLeftOut, false},
        {"indentRightIn:", &TextItem::indentRightIn, false},
        {"indentRightOut:", &TextItem::indentRightOut, false},
        {"insertPageBreak:", &TextItem::insertPageBreak, true},
        {"insertPageNumber:", &TextItem::insertPageNumber, true},
        {"insertLastPageNumber:", &TextItem::insertLastPageNumber, true},
        {"insertDate:", &TextItem::insertDate, true},
        {"insertTime:", &TextItem::insertTime, true},
        {"setMenuFontSize:", &TextItem::setMenuFontSize, false},
        {"setMenuLeading:", &TextItem::setMenuLeading, false},
        {"superscript:", &TextItem::superscript, false},
        {"subscript:", &TextItem::subscript, false},
        {"unscript:", &TextItem::unscript, false},
        {"killToEOL:", &TextItem::killToEOL, false},
        {"killToEOP:", &TextItem::killToEOP, false},
        {"countWords:", &TextItem::countWords, true},
    };
    // editingOnly rows get the whileEditing check; the rest are always enabled.
    for (const auto& entry : forwarded)
        table.push_back({entry.action, textCommand(entry.command), entry.editingOnly ? Check(whileEditing) : Check()});
    // The paragraph inspector's tracking sends it; the view only says when.
    table.push_back({"changeTracking:", {}, whileEditing});
    static const struct {
        const char* action;
        PageTextCommands::TextCommand command;
        int tag;
    } tagged[] = {
        {"alignLeft:", &TextItem::setMenuAlign, 0},         {"alignRight:", &TextItem::setMenuAlign, 1},
        {"alignCenter:", &TextItem::setMenuAlign, 2},       {"alignSelJustify:", &TextItem::setMenuAlign, 3},
        {"convertSelUpperCase:", &TextItem::changeCase, 1}, {"convertSelLowerCase:", &TextItem::changeCase, 2},
        {"convertSelMixedCase:", &TextItem::changeCase, 3},
    };
    // The tag is the choice the text method reads: for alignment 0 left, 1 right, 2 centre, 3
    // justify; for case 1 upper, 2 lower, 3 mixed.
    for (const auto& entry : tagged)
        table.push_back({entry.action, taggedTextCommand(entry.command, entry.tag)});
    // The check retitles on every validation and enables only while editing. The false flag keeps
    // perform from retitling the sender, and the true flag makes updateCommand report a changed
    // title.
    table.push_back({"changeFontAttribute:", textCommand(&TextItem::changeFontAttribute),
                     [](PageView& view, kit::MenuItem* item) {
                         view.commands().updateCommand(item);
                         return view.isEditing();
                     },
                     [](PageView& view, kit::MenuItem* item) -> const char* {
                         if (!view.isEditing())
                             return nullptr;
                         // Each tag is one bit of the character style's special flags; a tag
                         // matching no entry leaves the title untouched.
                         static constexpr struct {
                             int tag;
                             const char* off;
                             const char* on;
                         } attributes[] = {{0x10, "Underline", "UnUnderline"},
                                           {0x20, "DoubleUnderline", "UnDoubleUnderline"},
                                           {0x80, "Redline", "UnRedline"},
                                           {0x100, "Strikeout", "UnStrikeout"},
                                           {0x800, "WordUnderline", "UnWordUnderline"}};
                         LayoutDocument* document = view.document();
                         TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
                         const StyleChar* style = flow ? flow->charStyle() : nullptr;
                         // Example: with tag 0x10 and flags 0x30 the bit is set, so the title
                         // becomes "UnUnderline". With no active flow or style it reads
                         // "Underline".
                         for (const auto& attribute : attributes)
                             if (attribute.tag == item->tag())
                                 return choose(style && (style->special() & attribute.tag), attribute.off,
                                               attribute.on);
                         return nullptr;
                     },
                     false, true});
    // The headers and footers show on many pages: all repaints. Only a
    // column of the main text takes them.
    for (const char* action : {"insertHeader:", "insertFooter:"}) {
        // Index 6 is the first letter after "insert": 'H' in "insertHeader:", 'F' in
        // "insertFooter:".
        const bool header = action[6] == 'H';
        table.push_back({action,
                         [header](PageView& view, kit::Object* sender) {
                             LayoutDocument* document = view.document();
                             TextItem* column = document ? document->selection().activeTextItem() : nullptr;
                             // With no active column nothing happens, and focus is never locked.
                             if (!column)
                                 return;
                             // The insertion runs inside a drawing pass of the view that starts
                             // here and ends right after it.
                             view.lockFocus();
                             const TextWordSpecial* marker = header ? column->insertHeader(sender, &view)
                                                                    : column->insertFooter(sender, &view);
                             view.unlockFocus();
                             // The update notice, with a null item list, is sent only when the
                             // text services are not dispatching.
                             if (!document->textServices().isDispatching())
                                 document->display().notifyUpdate(&view,
                                                        static_cast<const std::vector<kit::Object*>*>(nullptr));
                             if (marker)
                                 editInsertedColumn(view, *document, *marker, header);
                         },
                         [](PageView& view, kit::MenuItem*) {
                             LayoutDocument* document = view.document();
                             TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
                             const TextItem* first = flow ? textItemOf(flow->firstTextItem()) : nullptr;
                             // Enabled only when the active flow's first column is named
                             // "MainText"; a column without a name disables the item.
                             return first && first->name() && *first->name() == "MainText";
                         }});
    }
}

void addFontCommands(std::vector<PageViewCommand>& table)
{
    // The font argument is unused: each paragraph takes back its own font.
    table.push_back({"setParagraphDefaultFont:", [](PageView& view, kit::Object*) {
                         LayoutDocument* document = view.document();
                         TextItem* column = document ? document->selection().activeTextItem() : nullptr;
                         if (!column)
                             return;
                         // Focus is locked around the change, as for inserting headers, so the
                         // column works inside the view's drawing pass.
                         view.lockFocus();
                         column->setParagraphDefaultFont(nullptr, &view);
                         view.unlockFocus();
                     }});
    // The font panel serves the paragraph inspector while it chooses a
    // paragraph font there.
    table.push_back({"changeFont:", [](PageView& view, kit::Object* sender) {
                         // Unless a visible inspector is choosing a paragraph font, the change
                         // goes to the edited text through changeFont.
                         ParagraphInspectorPanel* inspector = DocumentPanels::shared().paragraphInspectorPanel();
                         if (inspector && inspector->paragraphPanelIsVisible() && inspector->settingParaFont())
                             inspector->changeFont(sender);
                         else
                             view.textCommands()._passThroughTextMethod(&TextItem::changeFont, sender);
                     }});
    // The insert-merge panel does the insertion; the delegate shows it.
    table.push_back({"insertMergeToken:",
                     [](PageView&, kit::Object* sender) {
                         // Sent with a null target, which leaves the choice of receiver to the
                         // application. The view only enables the item while editing.
                         kit::Application::sharedApplication().sendAction("runTokenData:", nullptr, sender);
                     },
                     whileEditing});
    // The font menu's traits and sizes go through the font manager, which
    // sends changeFont: back along the responder chain with its change. They
    // are enabled without editing too: a paragraph font being set in the
    // inspector takes the change then.
    static const struct {
        const char* action;
        void (kit::FontManager::*send)(int);
    } fontManager[] = {{"addFontTrait:", &kit::FontManager::addFontTrait},
                       {"removeFontTrait:", &kit::FontManager::removeFontTrait},
                       {"modifyFont:", &kit::FontManager::modifyFont}};
    // The sender's tag becomes the argument the font manager receives; a sender that is not a menu
    // item passes 0.
    for (const auto& entry : fontManager)
        table.push_back({entry.action,
                         [send = entry.send](PageView&, kit::Object* sender) {
                             (kit::FontManager::sharedFontManager().*send)(tagOf(sender));
                         }});
    // These rows have no check, so validateMenuItem always enables them.
    table.push_back({"increasePointSize:", textRoleCommand(&PageTextCommands::increasePointSize)});
    table.push_back({"decreasePointSize:", textRoleCommand(&PageTextCommands::decreasePointSize)});
    table.push_back({"copyFont:", textRoleCommand(&PageTextCommands::copyFont)});
    table.push_back({"pasteFont:", textRoleCommand(&PageTextCommands::pasteFont)});
    table.push_back({"findNext:", textRoleCommand(&PageTextCommands::findNext)});
    table.push_back({"findPrevious:", textRoleCommand(&PageTextCommands::findPrevious)});
}

} // namespace

const std::vector<PageViewCommand>& PageViewCommands::table()
{
    // Built on the first call and never changed afterwards, so the row addresses that find hands
    // out stay valid.
    static const std::vector<PageViewCommand> rows = [] {
        std::vector<PageViewCommand> made;
        addViewToggles(made);
        addItemCommands(made);
        addPasteboardCommands(made);
        addNavigation(made);
        addTextCommands(made);
        addFontCommands(made);
        return made;
    }();
    return rows;
}

const PageViewCommand* PageViewCommands::find(std::string_view action)
{
    // The keys view the rows' action strings, which are string literals and outlive the map. For a
    // repeated action, emplace keeps the first row.
    static const std::unordered_map<std::string_view, const PageViewCommand*> byAction = [] {
        std::unordered_map<std::string_view, const PageViewCommand*> made;
        for (const PageViewCommand& command : table())
            made.emplace(command.action, &command);
        return made;
    }();
    const auto found = byAction.find(action);
    // Null for an action the table does not hold.
    return found == byAction.end() ? nullptr : found->second;
}

kit::Object* PageViewCommands::perform(const PageViewCommand& command, kit::Object* sender)
{
    // A row without a run, such as changeTracking:, does nothing here.
    if (command.run)
        command.run(view_, sender);
    // Only rows flagged to retitle do so. A sender that is not a menu item becomes null, which
    // updateCommand rejects.
    if (command.retitlesSender)
        updateCommand(dynamic_cast<kit::MenuItem*>(sender));
    return nullptr;
}

bool PageViewCommands::validateMenuItem(kit::MenuItem* item)
{
    if (!item)
        return false;
    const PageViewCommand* command = find(item->action());
    // Unknown actions and rows without a check are enabled; only a check can disable an item, and
    // some checks retitle it while answering.
    return !command || !command->enabled || command->enabled(view_, item);
}

bool PageViewCommands::updateCommand(kit::MenuItem* item)
{
    const PageViewCommand* command = item ? find(item->action()) : nullptr;
    // A row without a title function, or one that returns a null key, leaves the item's title
    // untouched.
    const char* key = command && command->title ? command->title(view_, item) : nullptr;
    if (!key)
        return false;
    const std::string title = view_.text(key);
    // Comparing first skips setting an unchanged title. The result is true only when the title
    // changed on the row flagged as the font-attribute one.
    if (title == item->title())
        return false;
    item->setTitle(title);
    return command->fontAttribute;
}
