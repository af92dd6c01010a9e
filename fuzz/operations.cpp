// One seeded sequence of operations over the whole model: pages, items and
// master items, column chains, typing and editing, character and paragraph
// styles, the style sheet, pictures and their links, the tool palette, undo
// and redo, saving and reading back. After
// every operation the model's invariants are checked (OperationsChecks.cpp).
// The input format is in Operations.h; SCRIVLY_FUZZ_TRACE=1 prints each
// operation as it runs (=only: the trace alone, without the checks).

#include "FuzzInput.h"
#include "Operations.h"
#include "OperationsModel.h"

#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/TextField.h"
#include "appkit/Event.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/EventState.h"
#include "core/Geometry.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "items/Item.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "view/PageView.h"
#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/ColorWell.h"
#include "appkit/TextField.h"
#include "panels/GraphicsInspector.h"
#include "panels/PanelTabs.h"
#include "panels/ParagraphInspector.h"
#include "view/TimeDateTokenController.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

using namespace fuzz::ops;

namespace {

// A menu item or control sending a command: its tag and title.
class Sender : public kit::Object, public CommandSender {
public:
    Sender(int tag, std::string title) : tag_(tag), title_(std::move(title)) {}
    std::string className() const override { return "NSMenuItem"; }
    int tag() const override { return tag_; }
    std::string title() const override { return title_; }

private:
    int tag_;
    std::string title_;
};

// Returns null for an empty list and otherwise wraps the choice around the list; with 5 entries a
// choice of 12 gives index 2.
template <class T>
T* pick(const std::vector<T*>& list, std::uint8_t choice)
{
    return list.empty() ? nullptr : list[choice % list.size()];
}

// Formats a text point as paragraph/word/letter for the trace.
std::string point(const textPoint& p)
{
    return std::to_string(p.paragraph) + "/" + std::to_string(p.word) + "/" + std::to_string(p.letter);
}

// A point of the flow from three choices, always inside it.
textPoint pointIn(const TextFlow& flow, std::uint8_t p, std::uint8_t w, std::uint8_t l)
{
    // Each index wraps inside what exists: the paragraph modulo at least one, the word modulo the
    // paragraph's word count (0 if it has none), and the letter modulo the word's length plus one,
    // so the caret may sit after the last letter; in "words" a choice of 13 gives letter 13 % 6 =
    // 1.
    textPoint point{};
    point.paragraph = p % std::max(1, flow.paragraphCount());
    const TextParagraph* paragraph = flow.paragraphAtIndex(point.paragraph);
    const int words = paragraph ? paragraph->wordCount() : 0;
    point.word = words > 0 ? w % words : 0;
    const TextWord* word = paragraph && words > 0 ? paragraph->wordAtIndex(point.word) : nullptr;
    point.letter = word ? l % (word->length() + 1) : 0;
    return point;
}

// The byte wraps around the table of typeable keys.
char typed(std::uint8_t b) { return TypedKeys[b % TypedKeyCount]; }

// Maps a byte onto 0..1, so 0 is the near edge and 255 the far edge.
float fraction(std::uint8_t b) { return float(b) / 255.0f; }

// Runs one operation per op byte, reading its operands from the same input; the methods defined
// here read all their operand bytes before deciding whether they can act, so a refused operation
// still consumes the same bytes and the rest of the input stays aligned.
class Runner {
public:
    Runner(Model& model, fuzz::Input& in) : m_(model), in_(in), doc_(model.document()) {}

    void run(std::uint8_t op)
    {
        // The op byte wraps over the operation count; a value with no case does nothing.
        switch (op % fuzz::ops::OpCount) {
        case fuzz::ops::Type: type(); break;
        case fuzz::ops::Key: key(); break;
        case fuzz::ops::Click: click(); break;
        case fuzz::ops::Select: select(); break;
        case fuzz::ops::Command: command(); break;
        case fuzz::ops::CharStyle: charStyle(); break;
        case fuzz::ops::ParagraphStyle: paragraphStyle(); break;
        case fuzz::ops::Variable: variable(); break;
        case fuzz::ops::AddPages: addPages(); break;
        case fuzz::ops::DeletePages: deletePages(); break;
        case fuzz::ops::CollapsePages: collapsePages(); break;
        case fuzz::ops::AddItem: addItem(); break;
        case fuzz::ops::MoveItem: moveItem(); break;
        case fuzz::ops::DeleteItem: deleteItem(); break;
        case fuzz::ops::Runaround: runaround(); break;
        case fuzz::ops::MasterItem: masterItem(); break;
        case fuzz::ops::Link: link(); break;
        case fuzz::ops::Unlink: unlink(); break;
        case fuzz::ops::Styles: styles(); break;
        case fuzz::ops::Undo: undoRedo(true); break;
        case fuzz::ops::Redo: undoRedo(false); break;
        case fuzz::ops::SaveAndRead: saveAndRead(); break;
        case fuzz::ops::Editing: editing(); break;
        case fuzz::ops::HitTest: hitTest(); break;
        case fuzz::ops::GraphicsPane: graphicsPane(); break;
        case fuzz::ops::Inspector: inspector(); break;
        case fuzz::ops::IndentStep: indentStep(); break;
        case fuzz::ops::Picture: placePicture(m_, in_); break;
        case fuzz::ops::LinkBreak: linkBreak(m_, in_); break;
        case fuzz::ops::LinkReplace: linkReplace(m_, in_); break;
        case fuzz::ops::Palette: palette(m_, in_); break;
        case fuzz::ops::Navigator: navigator(m_, in_); break;
        case fuzz::ops::AutonumberingOK: autonumberingOK(m_, in_); break;
        case fuzz::ops::Interchange: saveAsInterchange(m_, in_); break;
        case fuzz::ops::MergeToken: mergeToken(); break;
        default: break;
        }
    }

private:
    // Adds a line to the trace.
    void note(const std::string& line) { Trace::add(line); }
    std::uint8_t b() { return in_.byte(); }

    // Asks the model for a column to edit and records in the trace when there is none.
    TextItem* edited(std::uint8_t choice)
    {
        TextItem* column = m_.editedColumn(choice);
        if (!column)
            note("  (no column to edit)");
        return column;
    }

    // ---- Text.

    void type()
    {
        // Between 1 and 16 keys are typed.
        const int count = 1 + b() % 16;
        std::string text;
        for (int i = 0; i < count; ++i)
            text += typed(b());
        note("type \"" + text + "\"");
        TextItem* column = edited(0);
        if (!column)
            return;
        // Pressed and released as the keyboard queues them, handed to the
        // flow as the document hands over key downs: a burst takes the keys
        // queued behind the first.
        kit::Application& app = kit::Application::sharedApplication();
        for (unsigned char c : text) {
            // Bytes past ASCII become a character in U+00C0..U+00FF from their low six bits; 0x85
            // becomes U+00C5.
            const std::u16string chars(1, char16_t(c < 0x80 ? c : 0xC0 + (c & 0x3F)));
            // A key down and a key up are queued for each character, as a real keyboard would
            // produce them.
            for (kit::EventType t : {kit::EventType::KeyDown, kit::EventType::KeyUp})
                app.postEvent(kit::Event::keyEventWithType(t, {}, 0, 0, 0, chars, chars, false), false);
        }
        // The key downs are taken off the queue without waiting, each handed to whichever text
        // item is editing at that moment; the loop stops once editing has ended, since a key may
        // end it.
        while (auto e = app.nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(), kit::DefaultRunLoopMode,
                                                  true)) {
            TextItem* now = doc_.selection().activeTextItem();
            if (!now || !now->flow() || !now->isEditing())
                break;
            now->flow()->processKeyEvent(*e, m_.view(), now);
        }
        // Leftover key ups, and any key downs not handed over, are dropped so the next operation
        // starts with an empty queue.
        app.discardEventsMatchingMask(kit::KeyUpMask | kit::KeyDownMask, nullptr);
    }

    void key()
    {
        // The special keys the flow handles, chosen by a byte modulo the table's size; the names
        // are only for the trace.
        static const struct {
            std::uint16_t code;
            const char* name;
        } keys[] = {
            {13, "Return"},
            {0xF7EB, "Enter (page break)"},
            {TextParagraph::DeleteBackwardKey, "Backspace"},
            {TextParagraph::DeleteForwardKey, "Delete"},
            {9, "Tab"},
            {0xF700, "Up"},
            {0xF701, "Down"},
            {0xF702, "Left"},
            {0xF703, "Right"},
            {0xF7E0, "Word left"},
            {0xF7E1, "Word right"},
            {0xF7E2, "Paragraph back"},
            {0xF7E3, "Paragraph forward"},
            {0xF7E5, "Flow start"},
            {0xF7E7, "Flow end"},
            {0xF7EC, "Paragraph start"},
            {0xF7ED, "Paragraph end"},
            {0xF72C, "Page up"},
            {0xF72D, "Page down"},
            {0xF7E9, "Transpose"},
        };
        const auto& k = keys[b() % std::size(keys)];
        // Bit 0 of the second byte adds shift, bit 1 adds alternate.
        const std::uint8_t mods = b();
        unsigned flags = 0;
        if (mods & 1)
            flags |= kit::ShiftKeyMask;
        if (mods & 2)
            flags |= kit::AlternateKeyMask;
        note(std::string("key ") + k.name + ((flags & kit::ShiftKeyMask) ? " +shift" : "") +
             ((flags & kit::AlternateKeyMask) ? " +alternate" : ""));
        TextItem* column = edited(0);
        if (!column)
            return;
        // The modifier flags are global event state, so they are set only around the key and
        // cleared afterwards so later operations do not see them.
        kit::setCurrentEventModifierFlags(flags);
        column->flow()->processKey(k.code, m_.view(), column);
        kit::setCurrentEventModifierFlags(0);
    }

    void click()
    {
        // Five bytes: the column, the point across and down it, a click count of 1 to 3, and shift
        // from the low bit.
        const std::uint8_t which = b(), x = b(), y = b(), clicks = 1 + b() % 3, shift = b() & 1;
        TextItem* column = pick(m_.columns(), which);
        if (!column) {
            note("click (no column)");
            return;
        }
        const kit::Rect frame = column->frame();
        // The click lands inside the column's frame in page coordinates; x = 255 falls on its
        // right edge.
        kit::Point at = kit::makePoint(frame.origin.x + fraction(x) * frame.size.width,
                                       frame.origin.y + fraction(y) * frame.size.height);
        note("click " + std::to_string(clicks) + "x on " + m_.where(column) + " at " + std::to_string(int(at.x)) +
             "," + std::to_string(int(at.y)) + (shift ? " +shift" : ""));
        // The point goes from page to view coordinates, then into the window's coordinates that
        // mouse events carry.
        if (column->page())
            column->page()->convertToView(&at);
        const kit::Point inWindow = m_.view()->convertPointToView(at, nullptr);
        const unsigned flags = shift ? kit::ShiftKeyMask : 0;
        kit::Application& app = kit::Application::sharedApplication();
        // The mouse up is queued before the down is handled, so the release is already waiting
        // when the down is processed.
        app.postEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseUp, inWindow, flags, 0, 0, clicks),
                      false);
        const kit::Event down =
            kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, inWindow, flags, 0, 0, clicks);
        kit::setCurrentEventModifierFlags(flags);
        // An editing column handles the click in its flow; otherwise the click begins editing at
        // that point.
        if (column->isEditing())
            column->flow()->mouseHandle(down, m_.view(), column);
        else
            column->beginEditing(&down, m_.view());
        kit::setCurrentEventModifierFlags(0);
        // Any mouse ups and drags left unread are discarded so they cannot reach later operations.
        app.discardEventsMatchingMask(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask, nullptr);
    }

    void select()
    {
        // Eight bytes: the column, two points of three choices each, and how the selection ends.
        const std::uint8_t which = b(), p1 = b(), w1 = b(), l1 = b(), p2 = b(), w2 = b(), l2 = b(), end = b();
        TextItem* column = edited(which);
        if (!column)
            return;
        TextFlow* flow = column->flow();
        const textPoint a = pointIn(*flow, p1, w1, l1), z = pointIn(*flow, p2, w2, l2);
        // The selection's unit; only a paragraph selection passes the extra flag as true.
        static const int ends[] = {SelectionChar, SelectionWord, SelectionPara};
        const int endAs = ends[end % std::size(ends)];
        note("select " + point(a) + " to " + point(z) + " in " + m_.where(column) + " ending " +
             std::to_string(endAs));
        flow->drawAndSetSelectionType(endAs, &a, &z, endAs == SelectionPara, m_.view(), 0);
    }

    void command()
    {
        // Ten commands: the byte modulo 10 picks one, and the byte divided by 10 gives a tag, used
        // as tag % 3 only by change case; byte 239 gives change case with tag 23 % 3 = 2.
        static const char* const names[] = {"cut",      "copy",       "paste",      "delete",      "undelete",
                                            "kill to line end", "kill to paragraph end", "page break",
                                            "select all", "change case"};
        const std::uint8_t choice = b(), which = choice % std::size(names), tag = choice / std::size(names);
        note(std::string("command ") + names[which]);
        TextItem* column = edited(0);
        if (!column)
            return;
        PageView* view = m_.view();
        Sender sender(tag % 3, "");
        switch (which) {
        case 0: column->cut(nullptr, view); break;
        case 1: column->copy(nullptr, view); break;
        case 2: column->paste(view); break;
        case 3: column->delete_(nullptr, view); break;
        case 4: column->undelete(nullptr, view); break;
        case 5: column->killToEOL(nullptr, view); break;
        case 6: column->killToEOP(nullptr, view); break;
        case 7: column->insertPageBreak(nullptr, view); break;
        case 8: column->selectAll(nullptr, view); break;
        default: column->changeCase(&sender, view); break;
        }
    }

    void charStyle()
    {
        // The second byte is interpreted by each of the nine attribute changes in its own way.
        const std::uint8_t which = b() % 9, value = b();
        TextItem* column = edited(0);
        static const char* const fonts[] = {"Fixed-Test", "Times-Roman", "Helvetica-Bold", "Courier", "Symbol"};
        // Sizes include the extremes of 1 and 127 points besides common ones.
        static const float sizes[] = {10, 6, 14, 24, 48, 1, 127};
        PageView* view = m_.view();
        switch (which) {
        case 0: {
            const float size = sizes[value % std::size(sizes)];
            note("font size " + std::to_string(int(size)));
            if (column) {
                // The size travels as the sender's title text, as a menu item's title would carry
                // it.
                Sender sender(0, std::to_string(size));
                column->setMenuFontSize(&sender, view);
            }
            break;
        }
        case 1:
        case 2: {
            // The style flag travels as the sender's tag.
            const unsigned short flag = which == 1 ? StyleBoldFlag : StyleItalicFlag;
            note(which == 1 ? "bold" : "italic");
            if (column) {
                Sender sender(flag, "");
                column->changeFontAttribute(&sender, view);
            }
            break;
        }
        case 3: note("subscript"); if (column) column->subscript(nullptr, view); break;
        case 4: note("superscript"); if (column) column->superscript(nullptr, view); break;
        case 5: note("unscript"); if (column) column->unscript(nullptr, view); break;
        case 6: {
            // Kerning tags run from -4 to 4.
            const int tag = int(value % 9) - 4;
            note("kerning " + std::to_string(tag));
            if (column) {
                Sender sender(tag, "");
                column->changeKerning(&sender, view);
            }
            break;
        }
        case 7: {
            const char* name = fonts[value % std::size(fonts)];
            // One byte picks both the font and the size; 41 gives Times-Roman (41 % 5 = 1) at size
            // 1 (41 / 8 = 5).
            const float size = sizes[(value / 8) % std::size(sizes)];
            note(std::string("font ") + name + " " + std::to_string(int(size)));
            if (column)
                if (kit::Font* font = kit::Font::fontWithName(name, size))
                    column->setFont(font, view);
            break;
        }
        default: {
            note("text colour " + std::to_string(value % 4));
            static const float grays[] = {0, 0.5f, 0.75f, 1};
            if (column) {
                // As the page view's command: the column redrawn after, or
                // everything when the selection spans columns.
                column->setTextColor(kit::Color::colorWithGray(grays[value % 4]));
                TextItem* from = column;
                TextItem* to = column;
                // With a selection, the columns holding its two ends are found, so a selection
                // that spans columns can be told apart.
                if (const TextSelection* selection = column->flow()->textSelection()) {
                    from = textItemOf(column->flow()->item(column, &selection->start()));
                    to = textItemOf(column->flow()->item(column, &selection->end()));
                }
                const std::vector<kit::Object*> changed{from};
                // A list with just that column is passed only when both ends lie in one column;
                // otherwise null asks for everything to be redrawn.
                doc_.display().notifyUpdate(view, from == to && from ? &changed : nullptr);
            }
            break;
        }
        }
    }

    // What the paragraph inspector changes: one field of a copy of the
    // current paragraph's style, applied to the selection or the caret's
    // paragraph.
    void paragraphStyle()
    {
        // Nine fields; the amount from the second byte is 0 to 63.
        const std::uint8_t field = b() % 9, value = b();
        static const char* const names[] = {"alignment",  "widow control", "space before", "space after",
                                            "left indent", "first indent", "leading",      "hyphenation",
                                            "column start"};
        note(std::string("paragraph ") + names[field] + " " + std::to_string(value));
        TextItem* column = edited(0);
        if (!column || !column->flow()->currentParagraph())
            return;
        // The current paragraph's style is copied, one field changed, and the copy applied through
        // the column, so the document's style itself is never edited in place.
        std::unique_ptr<StyleParagraph> style = column->flow()->currentParagraph()->paragraphStyle()->copy();
        const float amount = float(value % 64);
        switch (field) {
        case 0: style->setAlignment(value % 4); break;
        // Widow control runs from -2 to 2.
        case 1: style->setWidowControl(short(int(value % 5) - 2)); break;
        case 2: style->setSpaceBefore(amount); break;
        case 3: style->setSpaceAfter(amount); break;
        case 4: style->setIndentLeft(amount); break;
        // First-line indent runs from -32 to 31 and leading from -8 to 55.
        case 5: style->setIndentDeltaFirst(amount - 32); break;
        case 6: style->setLeading(amount - 8); break;
        case 7: style->setHyphenate(value & 1); break;
        default: style->setColumnStart(short(value % 3)); break;
        }
        column->setStylePara(style.get());
        column->redrawQuickInView(m_.view());
    }

    // The paragraph inspector's controls as a user sets them: a text typed
    // into a field (sound or not), a stepper, a menu item.
    void inspector()
    {
        const std::uint8_t action = b() % 10, value = b();
        // Field texts both sound and unsound: empty, letters, not-a-number, infinity, overflowing
        // values, prefixed and signed numbers, and a non-ASCII bullet.
        static const char* const texts[] = {"",   "abc", "nan",  "inf",   "1e40", "12abc", "1,5",
                                            "<abc", ">1e40", "+-2", "99999", "0",   "6",    "12",
                                            "-3", "<3",  ">3",   "+2",    "-2",   "36",    "\xE2\x80\xA2"};
        const char* text = texts[value % std::size(texts)];
        static const char* const names[] = {"alignment", "indents", "spaces",    "leading", "tracking",
                                            "step",      "level",   "bullet",    "menu",    "widows"};
        note(std::string("inspector ") + names[action] + " " + std::to_string(value) + " '" + text + "'");
        // The same byte that picks the text also picks the column.
        TextItem* column = edited(value);
        if (!column || !column->flow()->currentParagraph())
            return;
        ParagraphInspector& inspector = m_.inspector();
        // The inspector is loaded from the current paragraph first, so the fields not changed hold
        // the paragraph's own values.
        inspector.updateFromParagraph(column->flow()->currentParagraph());
        switch (action) {
        case 0:
            inspector.alignmentMatrix()->selectCellWithTag(value % 4);
            inspector.changeAlignment(nullptr);
            break;
        case 1:
            inspector.control(value & 1 ? "indentLeft" : "indentDeltaFirst")->setStringValue(text);
            inspector.changeIndents(nullptr);
            break;
        case 2:
            inspector.control(value & 1 ? "spaceBefore" : "spaceAfter")->setStringValue(text);
            inspector.changeParagraphSpacing(nullptr);
            break;
        case 3:
            inspector.control("autoLeading")->setIntValue(value & 1);
            inspector.control("leading")->setStringValue(text);
            inspector.changeLineSpacing(nullptr);
            break;
        case 4:
            inspector.control("tracking")->setStringValue(text);
            inspector.changeTracking(nullptr);
            break;
        // The stepper: control value % 9, stepping down when the high bit is set.
        case 5: inspector.step(value % 9, value & 0x80 ? -1 : 1, nullptr); break;
        case 6:
            inspector.control("autonumberLevel")->setStringValue(text);
            inspector.changeAutonumberLevel(nullptr);
            break;
        case 7:
            inspector.bulletField()->setStringValue(text);
            inspector.changeBullet(nullptr);
            break;
        case 8: {
            // The menu item's tag is 0 when value % 3 is 0, otherwise 71 to 75; its title is the
            // chosen text.
            Sender item(value % 3 == 0 ? 0 : 71 + value % 5, text);
            inspector.setLeadingFromMenu(&item);
            break;
        }
        default:
            // Widow control tags run from -2 to 1.
            inspector.widowControlMatrix()->selectCellWithTag(int(value % 4) - 2);
            inspector.changeWidowControl(nullptr);
            break;
        }
    }

    // A text frame's indent command, carried out by the tabs panel.
    void indentStep()
    {
        // The selector names are sent as they stand to the tabs panel.
        const std::uint8_t step = b() % 6, choice = b();
        static const char* const names[] = {"indentLeftIn:",  "indentLeftOut:",      "indentRightIn:",
                                            "indentRightOut:", "hangingIndentExpand:", "hangingIndentReduce:"};
        note(std::string("indent step ") + names[step]);
        // The step is only sent when there is a column being edited.
        if (!edited(choice))
            return;
        m_.tabs().performSelector(names[step], nullptr);
    }

    void variable()
    {
        const std::uint8_t which = b() % 6, value = b();
        static const char* const names[] = {"page number", "last page number", "header", "footer", "date", "time"};
        note(std::string("insert ") + names[which] + " " + std::to_string(value % 4));
        TextItem* column = edited(0);
        if (!column)
            return;
        PageView* view = m_.view();
        // The sender's tag is 1 to 3.
        Sender sender(1 + value % 3, "");
        switch (which) {
        case 0: column->insertPageNumber(&sender, view); break;
        case 1: column->insertLastPageNumber(&sender, view); break;
        case 2: column->insertHeader(&sender, view); break;
        case 3: column->insertFooter(&sender, view); break;
        default: {
            // The date and time dialog is replaced by an answer chosen from the low bit and
            // cleared again after the insert, so no dialog runs and no answer carries over.
            const int answer = (value & 1) ? TimeDateTokenController::InsertUpdating
                                           : TimeDateTokenController::InsertFixed;
            TimeDateTokenController::runner() = [answer](TimeDateTokenController&) { return answer; };
            if (which == 4)
                column->insertDate(nullptr, view);
            else
                column->insertTime(nullptr, view);
            TimeDateTokenController::runner() = nullptr;
            break;
        }
        }
    }

    // A merge token as the insert panel types it: a field, the control
    // words, a name with a blank, letters of the upper half, an empty name
    // and one longer than a word holds. Over a selection it replaces it.
    void mergeToken()
    {
        static const char* const names[] = {"Name", "City", "IF City == Paris", "ENDIF", "NEXTREC",
                                            "First Name", "Zo\xeb", "", "IF Age > 30"};
        // Every merge token name comes from the table, except that bytes of 200 and above replace
        // it with a run of 300 + byte letters, so 500 to 555 in all.
        const std::uint8_t which = b(), count = b();
        std::string name = names[which % std::size(names)];
        if (which >= 200)
            name.assign(300 + which, 'n');
        // Only the first 20 characters go into the trace, with the full length after them.
        note("merge token \"" + name.substr(0, 20) + "\" (" + std::to_string(name.size()) + ")");
        TextItem* column = edited(0);
        if (!column)
            return;
        column->insertMergeTokenNamed(name, m_.view());
        // An odd second byte also counts the words afterwards.
        if (count & 1)
            column->countWords(nullptr, m_.view());
    }

    // ---- Pages.

    void addPages()
    {
        // Between 1 and 3 pages, at any index up to and including the page count, so pages can be
        // appended at the end.
        const int count = 1 + b() % 3, index = b() % (doc_.pageList().numPages() + 1);
        note("add " + std::to_string(count) + " pages at " + std::to_string(index));
        doc_.pageList().addPages(count, index);
        // The canvas size goes to the views, as after any command on pages.
        doc_.notifyDocumentDidChangeSize();
    }

    void deletePages()
    {
        // The index always names an existing page.
        const int count = 1 + b() % 3, index = b() % std::max(1, doc_.pageList().numPages());
        note("delete " + std::to_string(count) + " pages at " + std::to_string(index) + " of " +
             std::to_string(doc_.pageList().numPages()));
        // The page view's command asks first and keeps one page.
        if (doc_.pageList().numPages() - std::min(count, doc_.pageList().numPages() - index) < 1) {
            note("  (refused: the last page stays)");
            return;
        }
        // Editing ends before pages go, as it does before any removal in this runner.
        m_.view()->endEditingIfNeeded();
        (void)doc_.pageList().deletePages(count, index);
        doc_.notifyDocumentDidChangeSize();
    }

    void collapsePages()
    {
        const std::uint8_t how = b();
        // Bit 0 of the first byte chooses expand, and the next bits give a count of 1 to 3.
        const int count = 1 + (how >> 1) % 3, index = b() % std::max(1, doc_.pageList().numPages());
        const bool expand = how & 1;
        note(std::string(expand ? "expand " : "collapse ") + std::to_string(count) + " pages at " +
             std::to_string(index));
        if (expand)
            doc_.pageList().expandPages(count, index);
        else
            doc_.pageList().collapsePages(count, index);
        doc_.notifyDocumentDidChangeSize();
    }

    // ---- Items.

    kit::Rect rect(std::uint8_t x, std::uint8_t y, std::uint8_t w, std::uint8_t h)
    {
        // Frames run from x 0..510 and y 0..765, with width 12..522 and height 12..267, so no item
        // is ever smaller than 12 by 12.
        return kit::makeRect(float(x) * 2, float(y) * 3, 12 + float(w) * 2, 12 + float(h));
    }

    // An item added to a page (in the pages layer) the way the page view
    // adds what a tool drew: selected, with its undo record, and the page's
    // text laid out around it.
    void addItem()
    {
        const std::uint8_t kind = b() % 3, which = b(), x = b(), y = b(), w = b(), h = b();
        // The page is taken modulo the page count; deletePages always leaves at least one page.
        Page* page = doc_.pageList().pageAt(which % doc_.pageList().numPages());
        const kit::Rect frame = rect(x, y, w, h);
        static const char* const kinds[] = {"box", "column", "headline"};
        note(std::string("add ") + kinds[kind] + " on page " + std::to_string(which % doc_.pageList().numPages()) +
             " at " + kit::stringFromRect(frame));
        std::shared_ptr<Item> item;
        if (kind == 0) {
            item = std::make_shared<ItemBox>();
            item->setFrame(frame, false);
        } else {
            std::shared_ptr<TextItem> column = m_.newColumn(frame);
            if (kind == 2)
                column->setTextType(TextItem::DisplayText);
            item = column;
        }
        Item* raw = item.get();
        // A drawing tool ends text editing before it draws.
        m_.view()->endEditingIfNeeded();
        page->addItems(item);
        doc_.selection().setSelection({raw}, m_.view());
        // An undo record is pushed only when the document keeps undo information.
        if (UndoInfo* undo = doc_.undoInfo())
            undo->push(std::make_unique<::Undo>(std::vector<Item*>{raw}, page, ::Undo::ItemsAdded));
        // Text on the page is laid out again around the new item.
        page->handleOverlaps(raw, true);
    }

    void moveItem()
    {
        const std::uint8_t which = b(), dx = b(), dy = b(), w = b(), h = b();
        Item* item = pick(m_.items(), which);
        if (!item) {
            note("move (no item)");
            return;
        }
        // The page view moves and deletes no locked item (master copies).
        if (item->isLocked()) {
            note("move " + m_.where(item) + " (refused: locked)");
            return;
        }
        // Each offset runs from -128 to 127.
        const float mx = float(int(dx) - 128), my = float(int(dy) - 128);
        note("move " + m_.where(item) + " by " + std::to_string(int(mx)) + "," + std::to_string(int(my)) +
             (w || h ? " to size " + std::to_string(12 + 2 * w) + "x" + std::to_string(12 + h) : ""));
        item->moveBy(mx, my);
        // The item is resized only when either size byte is nonzero.
        if (w || h)
            item->sizeTo(12 + 2.0f * w, 12.0f + h, true);
        if (Page* page = item->page())
            page->handleOverlaps(item, false);
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    void deleteItem()
    {
        Item* item = pick(m_.items(), b());
        if (!item) {
            note("delete item (none)");
            return;
        }
        if (item->isLocked()) {
            note("delete " + m_.where(item) + " (refused: locked)");
            return;
        }
        note("delete " + m_.where(item));
        m_.view()->endEditingIfNeeded();
        // An emptied headline goes, with its record, as its editing ends.
        if (const std::vector<Item*> left = m_.items(); std::find(left.begin(), left.end(), item) == left.end()) {
            note("  (gone as its editing ended)");
            return;
        }
        Page* page = item->page();
        // The selection is cleared before removal so it holds no removed item.
        doc_.selection().setSelection({}, m_.view());
        // The record is made before the removal and then takes ownership of the removed items,
        // which keeps them alive for undo.
        auto record = std::make_unique<::Undo>(std::vector<Item*>{item}, page, ::Undo::ItemsRemoved);
        std::vector<std::shared_ptr<Item>> removed = page->removeItems({item});
        // A removed text column also leaves its flow.
        if (auto* column = dynamic_cast<TextItem*>(item))
            column->removeFromTextFlow();
        record->hold(std::move(removed));
        if (UndoInfo* undo = doc_.undoInfo())
            undo->push(std::move(record));
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    void runaround()
    {
        const std::uint8_t which = b(), on = b(), margin = b();
        Item* item = pick(m_.items(), which);
        if (!item) {
            note("runaround (no item)");
            return;
        }
        // One margin of 0 to 31 is used on all four sides, with the side taken from bits 1 and 2
        // of the second byte.
        const float g = float(margin % 32);
        note("runaround " + std::string(on & 1 ? "on " : "off ") + m_.where(item) + " margin " +
             std::to_string(int(g)) + " side " + std::to_string(on >> 1 & 3));
        item->setRunaround(on & 1, g, g, g, g, on >> 1 & 3);
        if (Page* page = item->page())
            page->handleOverlaps(item, false);
        // As the inspector's command: the text that moved is shown.
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    // Master items: added or removed in the master layer, as the page view
    // does it there.
    void masterItem()
    {
        const std::uint8_t action = b(), which = b(), x = b(), y = b(), w = b(), h = b();
        // Editing ends and the master layer is chosen before any change, and the pages layer is
        // chosen again at the end, on both branches.
        m_.view()->endEditingIfNeeded();
        doc_.pageList().setEditingLayer(DocumentPages::MasterLayer);
        Page* page = doc_.pageList().pageAt(which % doc_.pageList().numPages());
        // An action of 3 modulo 4 removes a master item, picked with the same byte that picks the
        // page.
        if (action % 4 == 3) {
            std::vector<Item*> masters;
            for (const auto& item : doc_.masters().masterItems())
                masters.push_back(item.get());
            Item* item = pick(masters, which);
            note("remove " + (item ? m_.where(item) : std::string("(no master item)")));
            if (item)
                (void)page->removeItems({item});
        } else {
            const kit::Rect frame = rect(x, y, w, h);
            static const char* const kinds[] = {"box", "automatic column", "manual column"};
            // The pages the master goes on are 1 to 3, taken from the action's higher bits.
            const int placement = 1 + (action >> 2) % 3;
            note("add master " + std::string(kinds[action % 4]) + " on pages " + std::to_string(placement) +
                 " at " + kit::stringFromRect(frame));
            std::shared_ptr<Item> item;
            if (action % 4 == 0) {
                item = std::make_shared<ItemBox>();
                item->setFrame(frame, false);
            } else {
                auto column = std::make_shared<TextItem>();
                column->setFrame(frame, false);
                if (action % 4 == 1)
                    column->setAutoFlowText(true);
                else
                    column->setManualFlowText(true);
                item = column;
            }
            item->setMasterFlags(placement);
            Item* raw = item.get();
            page->addItems(item);
            // Flowing masters are copied onto the pages that take them, and
            // the flows are laid out again, as a new master column of the
            // page setup is.
            if (auto* master = dynamic_cast<TextItem*>(raw)) {
                // Each page takes a copy of the new master column; then the flows of those copies
                // are collected and laid out again.
                for (const auto& each : doc_.pageList().pages())
                    each->pushTextMaster(&doc_, master, false);
                std::vector<std::shared_ptr<TextFlow>> flows;
                for (const auto& each : doc_.pageList().pages())
                    for (const auto& item : each->pageItems())
                        if (auto* copy = dynamic_cast<TextItem*>(item.get()); copy && copy->myMaster() == master &&
                                                                               copy->sharedFlow())
                            flows.push_back(copy->sharedFlow());
                for (const auto& flow : flows)
                    flow->recomputeAll();
            }
        }
        doc_.pageList().setEditingLayer(DocumentPages::PagesLayer);
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    // Linking by dragging from a column's marker to another column, with
    // the drag's checks (the word processor offers no linking).
    void link()
    {
        const std::uint8_t from = b(), to = b();
        const std::vector<TextItem*> all = m_.columns();
        TextItem* a = pick(all, from);
        TextItem* z = pick(all, to);
        note("link " + m_.where(a) + " to " + m_.where(z));
        // Linking is refused for a missing or identical pair, in the word processor, from a column
        // that already has a next one, or with any display column.
        if (!a || !z || a == z || m_.wordProcessor() || a->nextColumn() || a->isDisplay() || z->isDisplay()) {
            note("  (refused)");
            return;
        }
        // Walking z's chain forward and finding a means the link would close a loop.
        for (TextItem* c = z; c; c = c->nextColumn())
            if (c == a) {
                note("  (refused: circular)");
                return;
            }
        // A column that already has a previous one cannot take another.
        if (z->prevColumn()) {
            note("  (refused: already connected)");
            return;
        }
        m_.view()->endEditingIfNeeded();
        a->joinColumn(z);
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    void unlink()
    {
        TextItem* column = pick(m_.columns(), b());
        note("unlink after " + m_.where(column));
        // Nothing is unlinked without a column or in the word processor.
        if (!column || m_.wordProcessor())
            return;
        m_.view()->endEditingIfNeeded();
        column->unlinkColumn();
        doc_.display().notifyUpdate(nullptr, nullptr);
    }

    // ---- The style sheet.

    void styles()
    {
        // Actions 2 and 3 both reach the default case, which applies a style.
        const std::uint8_t action = b() % 4, list = b() & 1, which = b(), target = b();
        StyleInfo* sheet = doc_.styleInfo();
        StyleList* styles = list ? sheet->graphicStyles() : sheet->paragraphStyles();
        const char* kind = list ? "graphic" : "paragraph";
        std::vector<StyleSheetEntry*> named;
        // Only styles with a name can be picked.
        for (const auto& style : *styles)
            if (style->styleName())
                named.push_back(style.get());
        StyleSheetEntry* style = pick(named, which);
        switch (action) {
        case 0:
            note(std::string("add a ") + kind + " style");
            sheet->addNewStyleInStyles(styles);
            break;
        case 1:
            note(std::string("remove ") + kind + " style " + (style ? *style->styleName() : "(none)"));
            if (style)
                (void)sheet->removeStyle(style, styles);
            break;
        default:
            if (list) {
                Item* item = pick(m_.items(), target);
                note("graphic style " + (style ? *style->styleName() : "(none)") + " for " + m_.where(item));
                // As the page view's commands change what items look like:
                // marked for redrawing before, redrawn after.
                if (item && style) {
                    // The item is marked for redrawing before the style changes and redrawn after
                    // it, so both its old and its new area are drawn.
                    doc_.display().invalidate(m_.view(), {item});
                    item->setGraphicStyle(dynamic_cast<StyleGraphic*>(style));
                    const std::vector<kit::Object*> changed{item};
                    doc_.display().notifyUpdate(m_.view(), &changed);
                }
            } else {
                note("paragraph style " + (style ? *style->styleName() : "(none)"));
                // Only a named paragraph style is applied, and only when there is a column being
                // edited.
                if (auto* named = dynamic_cast<StyleParagraphNamed*>(style)) {
                    if (edited(target))
                        doc_.setCurrentParagraphBasedOnStyle(named);
                }
            }
            break;
        }
    }

    // ---- Undo, saving, editing, hit tests.

    void undoRedo(bool undo)
    {
        // Without undo information the counts show as 0 and nothing is undone.
        UndoInfo* info = doc_.undoInfo();
        note(std::string(undo ? "undo" : "redo") + " (" + std::to_string(info ? info->undoCount() : 0) + " to undo, " +
             std::to_string(info ? info->redoCount() : 0) + " to redo)");
        if (!info)
            return;
        m_.view()->endEditingIfNeeded();
        if (undo)
            info->undo();
        else
            info->redo();
    }

    void saveAndRead()
    {
        note("save and read back");
        // Saving runs only with the save check enabled and the checks running, not in trace-only
        // mode.
        if (Checks::enabled().save && Trace::checking())
            m_.saveAndRead();
    }

    void editing()
    {
        const std::uint8_t which = b();
        // One choice in four ends editing; the rest begin editing in a picked column.
        if (which % 4 == 0) {
            note("end editing");
            m_.view()->endEditingIfNeeded();
            return;
        }
        TextItem* column = pick(m_.columns(), which);
        note("edit " + m_.where(column));
        if (column)
            column->beginEditing(nullptr, m_.view());
    }

    void hitTest()
    {
        const std::uint8_t which = b(), x = b(), y = b();
        Page* page = doc_.pageList().pageAt(which % doc_.pageList().numPages());
        // The point lies inside the page's size and is converted to view coordinates before the
        // hit test.
        kit::Point at = kit::makePoint(fraction(x) * page->size().width, fraction(y) * page->size().height);
        note("hit page " + std::to_string(which % doc_.pageList().numPages()) + " at " + std::to_string(int(at.x)) +
             "," + std::to_string(int(at.y)));
        page->convertToView(&at);
        if (Item* item = page->hitAt(at, m_.view()))
            note("  hit " + m_.where(item));
    }

    // The Graphics pane shows one or more items and changes them as the
    // user's controls do.
    void graphicsPane()
    {
        const std::uint8_t which = b(), count = b(), what = b(), value = b();
        const std::vector<Item*> all = m_.items();
        if (all.empty()) {
            note("graphics pane (no item)");
            return;
        }
        std::vector<Item*> chosen;
        // Up to count % 3 + 1 consecutive items from the chosen one, wrapping, but never more than
        // exist; with 2 items and count 2, three are wanted and two are taken.
        for (std::size_t k = 0; k < std::size_t(count % 3 + 1) && k < all.size(); ++k)
            chosen.push_back(all[(which + k) % all.size()]);
        // The pane and its host are made on first use and kept for the rest of the run.
        if (!pane_) {
            paneHost_ = std::make_unique<PaneHost>(m_);
            pane_ = std::make_unique<GraphicsInspector>();
            pane_->setPanelHost(paneHost_.get());
            pane_->init(nullptr);
        }
        m_.view()->endEditingIfNeeded();
        doc_.selection().setSelection(chosen, m_.view());
        GraphicsInspector& g = *pane_;
        g.inspectSelection(&chosen);
        static const char* const names[] = {"fill",  "fill colour", "line",          "line colour",
                                            "width", "OK",          "standoff arrow", "name"};
        note("graphics pane: " + std::string(names[what % 8]) + " " + std::to_string(value) + " on " +
             std::to_string(chosen.size()) + " from " + m_.where(chosen.front()));
        switch (what % 8) {
        case 0:
            g.fillButton()->setState(value & 1);
            g.changeFill(g.fillButton());
            break;
        case 1:
            g.fillColor()->setColor(kit::Color::colorWithGray(fraction(value)));
            g.changeFillColor(g.fillColor());
            break;
        case 2:
            g.lineButton()->setState(value & 1);
            g.changeLine(g.lineButton());
            break;
        case 3:
            g.lineColor()->setColor(kit::Color::colorWithGray(fraction(value)));
            g.changeLineColor(g.lineColor());
            break;
        case 4:
            g.widthField()->setStringValue(std::to_string(float(value) / 16));
            g.changeLineWidth(g.widthField());
            break;
        case 5:
            // OK applies rotation value * 3 % 360, a scale written as two numbers, a left standoff
            // of 0 to 19 and runaround from the high bit, all in one step.
            g.rotationField()->setStringValue(std::to_string(value * 3 % 360));
            g.scaleField()->setStringValue(std::to_string(50 + value % 150) + "/" + std::to_string(50 + value / 2));
            g.standoffLeft()->setStringValue(std::to_string(value % 20));
            g.runaround()->setState(value >> 7);
            g.ok(nullptr);
            break;
        case 6:
            if (value & 1)
                g.increaseStandoffLeft(nullptr);
            else
                g.decreaseStandoffLeft(nullptr);
            break;
        default:
            g.nameField()->setStringValue("item " + std::to_string(value));
            g.changeName(g.nameField());
            break;
        }
    }

    // Answers the pane's questions from the model: its document, its view and the document's style
    // sheet.
    class PaneHost : public PanelHost {
    public:
        explicit PaneHost(Model& model) : m_(model) {}
        LayoutDocument* mainDocument() const override { return &m_.document(); }
        PageView* mainPageView() const override { return m_.view(); }
        StyleInfo* styleInfo() const override { return m_.document().styleInfo(); }
        bool prefersEmbeddedTabRulers() const override { return false; }

    private:
        Model& m_;
    };

    Model& m_;
    fuzz::Input& in_;
    LayoutDocument& doc_;
    std::unique_ptr<PaneHost> paneHost_;
    // Declared after its host, so it is destroyed before the host it points to.
    std::unique_ptr<GraphicsInspector> pane_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Process-wide set-up runs once, before any input.
    Model::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Long inputs only repeat what short ones do, slower.
    constexpr std::size_t MaxOperations = 64;
    fuzz::Input in(data, size);
    Trace::reset();
    // The first byte's bits choose the kind of document, its font and its column height.
    const std::uint8_t header = in.byte();
    Trace::add(std::string("document:") + ((header & WordProcessor) ? " word processor" : " page layout") +
               ((header & TimesFont) ? ", Times 12" : ", fixed font") +
               ((header & TallColumns) ? ", tall columns" : ", short columns"));
    {
        // The model lives in its own scope so it is destroyed before the trace is reset.
        Model model(header);
        // The invariants are checked once before any operation and again after each one.
        model.check();
        Runner runner(model, in);
        // At most 64 operations run, and fewer if the input ends first.
        for (std::size_t n = 0; n < MaxOperations && !in.atEnd(); ++n) {
            runner.run(in.byte());
            model.check();
        }
    }
    Trace::reset();
    return 0;
}
