// The paragraph styles list over a document whose text uses named styles:
// which row follows the caret, what the commands do to the sheet and the
// text, and how keys move and apply.

#include "view/tests/EditingTestSupport.h"

#include "panels/PanelFind.h"
#include "panels/PanelStyles.h"
#include "panels/PanelTabs.h"
#include "panels/StyleEditPanel.h"
#include "panels/ParagraphInspector.h"

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "foundation/StyleInfo.h"
#include "document/UndoInfo.h"
#include "foundation/StyleParagraphNamed.h"

#include <cstdio>
#include <functional>
#include <random>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "view/PageViewCommands.h"
#include "view/PageItemCommands.h"

namespace {

// Which named style each paragraph is based on and its next style (nil for
// none), and the text.
struct ParagraphState {
    // Parallel to next and to the paragraph list: entry i is the named style paragraph i is based
    // on, or nullptr for none.
    std::vector<const StyleParagraph*> basedOn;
    std::vector<const StyleParagraph*> next;
    std::string text;
    bool operator==(const ParagraphState&) const = default;
    // Gives test failures a readable value: each paragraph's based-on and next pointers as
    // addresses, then the quoted text.
    friend void PrintTo(const ParagraphState& state, std::ostream* out)
    {
        for (std::size_t i = 0; i < state.basedOn.size(); ++i)
            *out << "[" << static_cast<const void*>(state.basedOn[i]) << " next "
                 << static_cast<const void*>(state.next[i]) << "] ";
        *out << '"' << state.text << '"';
    }
};

// Builds a three-paragraph document, adds the named styles Body and Heading to its sheet, and
// opens the paragraph styles list. The helpers read the list's rows and the paragraphs' styles.
class PanelStylesTest : public EditingTest {
public:
    // Later steps need the document, window and flow that the base fixture creates, so the base
    // SetUp runs first.
    void SetUp() override
    {
        EditingTest::SetUp();
        // A document set up as a window shows it: its edits are marked.
        document_->setup();
        // Both panel classes are initialized before delegate_ is asked for the styles panel.
        PanelTabs::initialize();
        PanelStyles::initialize();
        // The two newlines split the typed text into three paragraphs, which the next line checks.
        type(flow_, "one\ntwo\nthree");
        ASSERT_EQ(flow_->paragraphCount(), 3);
        sheet_ = document_->styleInfo();
        ASSERT_NE(sheet_, nullptr);
        // Body and Heading are appended after the entries the sheet already holds. In the delete
        // test the list drops to 2 once Body is gone, so it starts with 3 entries, and row 0 is
        // the unnamed root.
        body_ = addNamed("Body");
        heading_ = addNamed("Heading");
        ASSERT_TRUE(body_ && heading_);
        // PanelStylesOpenTest clears makePanel_ in its constructor, which runs before SetUp. It
        // leaves panel_ null here and opens the panel later through the menu command.
        if (!makePanel_)
            return;
        panel_ = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(true));
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(panel_->styleMatrix(), nullptr);
        // Modal runs of the editor are not what these tests look at.
        panel_->setEditPanel(nullptr);
    }

    // Returns nullptr if the sheet makes no named paragraph style or refuses the name. SetUp then
    // fails its check on both pointers.
    StyleParagraphNamed* addNamed(const char* name)
    {
        auto* made = dynamic_cast<StyleParagraphNamed*>(sheet_->addNewStyleInStyles(sheet_->paragraphStyles()));
        if (!made || sheet_->renameStyle(made, std::string(name), sheet_->paragraphStyles()) ==
                         StyleInfo::RenameResult::Refused)
            return nullptr;
        return made;
    }
    StyleList& list() const { return *sheet_->paragraphStyles(); }
    // Matrix rows match list indices, since the first test checks that the titles equal the list's
    // names in order. The loop returns -1 when the style is not in the list. The delete tests rely
    // on that -1 to show a style is gone.
    int rowOf(const StyleSheetEntry* style) const
    {
        for (std::size_t i = 0; i < list().size(); ++i)
            if (list()[i].get() == style)
                return int(i);
        return -1;
    }
    // Puts the first frame into text editing in view_ and places the caret at the start of the
    // given paragraph.
    void editAt(int paragraph)
    {
        first_->beginEditing(nullptr, view_);
        ASSERT_TRUE(view_->isEditing());
        caretAt(paragraph, 0, 0);
    }
    int selectedRow() const { return panel_->styleMatrix()->selectedRow(); }
    // Reads column 0 of every matrix row, in row order, so it can be compared with the list's
    // style names.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        kit::CellMatrix* matrix = panel_->styleMatrix();
        for (int row = 0; row < matrix->numberOfRows(); ++row)
            out.push_back(matrix->cellAtRow(row, 0)->title());
        return out;
    }
    // Captures what document_->audit prints on standard output. stdout is flushed before
    // descriptor 1 is pointed at a temporary file, so earlier buffered output stays out of the
    // capture. It is flushed again before the old descriptor is restored, so all audit output
    // lands in the file. The file is then read back and removed.
    std::string audit() const
    {
        std::fflush(stdout);
        char path[] = "/tmp/styles-panel-audit-XXXXXX";
        const int fd = mkstemp(path);
        // A failed mkstemp is recorded as a test failure, but the redirection still runs.
        EXPECT_GE(fd, 0);
        // dup keeps a copy of the real standard output so that dup2 can put it back after the
        // audit.
        const int saved = dup(1);
        dup2(fd, 1);
        document_->audit(0);
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        close(fd);
        std::ifstream in(path);
        std::stringstream out;
        out << in.rdbuf();
        std::remove(path);
        return out.str();
    }
    // A KeyDown event carrying one character. It is addressed to the panel's window number, so it
    // goes to the panel and not to the document window.
    kit::Event key(char16_t character) const
    {
        const std::u16string keys(1, character);
        return kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                            panel_->windowNumber(), keys, keys, false);
    }

    // Takes a snapshot of every paragraph's based-on and next style, plus the whole text. Undo and
    // redo results are compared against these snapshots.
    ParagraphState stateOf(const TextFlow* flow) const
    {
        ParagraphState state;
        for (const auto& paragraph : flow->paragraphList()) {
            state.basedOn.push_back(paragraph->paragraphStyle()->basedOnStyle());
            state.next.push_back(paragraph->paragraphStyle()->nextParagraphStyle());
        }
        state.text = text(flow);
        return state;
    }

    // The document's style sheet. Its paragraphStyles list is what the panel shows.
    StyleInfo* sheet_ = nullptr;
    StyleParagraphNamed* body_ = nullptr;
    StyleParagraphNamed* heading_ = nullptr;
    PanelStyles* panel_ = nullptr;
    // Read in SetUp. Only the fixture constructor can change it before SetUp runs.
    bool makePanel_ = true;
};

TEST_F(PanelStylesTest, TheListShowsEveryParagraphStyleAndKeepsItsCellsWhenNothingChanged)
{
    // -1 reloads the matrix with no row asked for.
    panel_->reloadMatrix(-1);
    std::vector<std::string> names;
    for (const auto& style : list())
        names.push_back(style->styleName().value_or(""));
    EXPECT_EQ(titles(), names);
    EXPECT_EQ(panel_->panelName(), "PanelStyleParagraph");
    // Reloading with the list unchanged must reuse the same cell objects; only the selection
    // moves, here to row 1.
    const std::vector<kit::Cell*> before = panel_->styleMatrix()->cells();
    panel_->reloadMatrix(1);
    EXPECT_EQ(panel_->styleMatrix()->cells(), before);
    EXPECT_EQ(selectedRow(), 1);
}

TEST_F(PanelStylesTest, TheRowFollowsTheCaretParagraphsStyle)
{
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->paragraphAtIndex(2)->setBasedOnStyle(heading_);
    flow_->recomputeAll();
    // Paragraph 0 is based on no named style, so its row is the root's. The last case goes back to
    // paragraph 0 to check that the row also moves up again.
    struct Case {
        int paragraph;
        const StyleSheetEntry* expected; // nil: the unnamed root, row 0
    };
    const Case cases[] = {{0, nullptr}, {1, body_}, {2, heading_}, {0, nullptr}};
    editAt(0);
    for (const Case& c : cases) {
        caretAt(c.paragraph, 0, 0);
        panel_->inspect();
        EXPECT_EQ(selectedRow(), c.expected ? rowOf(c.expected) : 0) << "paragraph " << c.paragraph;
        // For paragraph 0 the panel's current style is the list's first entry, the unnamed root,
        // not nullptr.
        EXPECT_EQ(panel_->currentStyle(), dynamic_cast<const kit::Object*>(
                                              c.expected ? c.expected : list().front().get()));
    }
}

TEST_F(PanelStylesTest, TheArrowKeysInTheTextMoveTheListToTheCaretsStyle)
{
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->paragraphAtIndex(2)->setBasedOnStyle(heading_);
    flow_->recomputeAll();
    editAt(0);
    panel_->reloadMatrix(-1);
    struct Case {
        char16_t key;
        const StyleSheetEntry* expected; // nil: the unnamed root, row 0
    };
    // Each key moves the caret one paragraph from where the last key left it: 0 to 1 to 2, then
    // back to 1 and 0. The list follows with no inspect call.
    const Case cases[] = {{kit::DownArrowFunctionKey, body_},
                          {kit::DownArrowFunctionKey, heading_},
                          {kit::UpArrowFunctionKey, body_},
                          {kit::UpArrowFunctionKey, nullptr}};
    for (const Case& c : cases) {
        const std::u16string keys(1, c.key);
        // Sent to view_ with the document window's number, unlike key(), which targets the panel.
        view_->keyDown(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                    window_->windowNumber(), keys, keys, false));
        EXPECT_EQ(selectedRow(), c.expected ? rowOf(c.expected) : 0) << "key " << int(c.key);
    }
}

TEST_F(PanelStylesTest, AStyleFromAnotherDocumentIsListedOnceUnderItsName)
{
    // A separate local sheet, destroyed at the end of the test. Its Quote style is never in the
    // document's list.
    StyleInfo foreign;
    auto* quote = dynamic_cast<StyleParagraphNamed*>(foreign.addNewStyleInStyles(foreign.paragraphStyles()));
    ASSERT_NE(quote, nullptr);
    ASSERT_EQ(foreign.renameStyle(quote, std::string("Quote"), foreign.paragraphStyles()),
              StyleInfo::RenameResult::Renamed);
    flow_->paragraphAtIndex(1)->setBasedOnStyle(quote);
    editAt(1);
    const std::size_t count = list().size();
    // Inspecting a paragraph based on a style from another sheet adds one entry to the document's
    // list under the same name. The entry is a different object from quote.
    panel_->inspect();
    ASSERT_EQ(list().size(), count + 1);
    const StyleSheetEntry* listed = sheet_->styleWithName(std::string("Quote"), &list());
    ASSERT_NE(listed, nullptr);
    EXPECT_NE(listed, quote);
    EXPECT_EQ(selectedRow(), rowOf(listed));
    EXPECT_EQ(titles().at(std::size_t(selectedRow())), "Quote");
    // Seen again: the name is already listed.
    panel_->inspect();
    EXPECT_EQ(list().size(), count + 1);
    EXPECT_EQ(selectedRow(), rowOf(listed));
    // Our text must not keep pointing into the other sheet.
    flow_->paragraphAtIndex(1)->setBasedOnStyle(nullptr);
}

TEST_F(PanelStylesTest, DeleteAsksAboutTheNamedStylesOnlyAndLeavesNoReference)
{
    flow_->paragraphAtIndex(0)->setBasedOnStyle(body_);
    flow_->paragraphAtIndex(2)->setBasedOnStyle(body_);
    // The flow's own paragraph style also names Body as its next style, so deletion must clear
    // next references as well as based-on ones.
    flow_->paragraphStyle()->setNextParagraphStyle(body_);
    flow_->recomputeAll();
    panel_->reloadMatrix(-1);
    kit::CellMatrix* matrix = panel_->styleMatrix();
    // The unnamed root and Body both on.
    matrix->cellAtRow(0, 0)->setIntValue(1);
    matrix->cellAtRow(rowOf(body_), 0)->setIntValue(1);
    ASSERT_EQ(panel_->currentStyles().size(), 2u);

    // Cancel keeps everything.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    panel_->performSelector("delete:", panel_);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(rowOf(body_) >= 0, true);

    // The cells are turned on again before the second delete, as the first one was cancelled.
    matrix->cellAtRow(0, 0)->setIntValue(1);
    matrix->cellAtRow(rowOf(body_), 0)->setIntValue(1);
    // This time the alert is confirmed. Only Body, the named one of the two selected styles, is
    // deleted.
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    // The pointer is kept only to compare with; the style it points to has been removed from the
    // sheet.
    const StyleSheetEntry* gone = body_;
    panel_->performSelector("delete:", panel_);
    ASSERT_EQ(alerts_->shown().size(), 2u);
    const auto& asked = alerts_->shown().back();
    EXPECT_EQ(asked.title, delegate_->valueForStringKey("DeleteStyle"));
    // The singular message, naming the style.
    EXPECT_NE(asked.message.find("Body"), std::string::npos) << asked.message;
    EXPECT_EQ(rowOf(gone), -1);
    EXPECT_EQ(list().size(), 2u);
    for (int i = 0; i < flow_->paragraphCount(); ++i)
        EXPECT_NE(flow_->paragraphAtIndex(i)->paragraphStyle()->basedOnStyle(), gone);
    EXPECT_EQ(flow_->paragraphStyle()->nextParagraphStyle(), nullptr);
    EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
    EXPECT_TRUE(document_->isEdited());
    EXPECT_EQ(titles().size(), list().size());
}

// The inspector showing the caret's paragraph no longer names a style that
// was deleted under it.
TEST_F(PanelStylesTest, DeleteShowsTheCaretsParagraphWithoutItsStyleInTheInspector)
{
    ParagraphInspector::initialize();
    auto inspector = std::make_unique<ParagraphInspector>();
    inspector->setPanelHost(delegate_.get());
    inspector->init(nullptr);
    flow_->paragraphAtIndex(0)->setBasedOnStyle(body_);
    editAt(0);
    flow_->inspectParagraph(flow_->currentParagraph());
    ASSERT_EQ(inspector->stylePopupButton()->titleOfSelectedItem(), "Body");

    panel_->reloadMatrix(rowOf(body_));
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    panel_->performSelector("delete:", panel_);
    ASSERT_EQ(rowOf(body_), -1);
    EXPECT_NE(inspector->stylePopupButton()->titleOfSelectedItem(), "Body");
    EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
}

TEST_F(PanelStylesTest, DeleteOrDuplicateWithoutANamedStyleBeeps)
{
    panel_->reloadMatrix(0);
    const std::size_t count = list().size();
    for (const char* command : {"delete:", "duplicate:"}) {
        const int beeps = alerts_->beeps();
        // For delete the root row 0 is selected; for duplicate no row is. Each case beeps once,
        // shows no alert and leaves the list unchanged.
        panel_->reloadMatrix(std::string(command) == "delete:" ? 0 : -1);
        panel_->performSelector(command, panel_);
        EXPECT_EQ(alerts_->beeps(), beeps + 1) << command;
    }
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(list().size(), count);
}

TEST_F(PanelStylesTest, NewTakesTheCaretsStyleAndDuplicateCopiesTheSelected)
{
    // Body is given an unusual leading so the test can see where New takes its attributes from.
    body_->setLeading(31.0f);
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->recomputeAll();
    editAt(1);
    const std::size_t count = list().size();
    // New copies the style of the caret's paragraph, which is based on Body. The new named style
    // therefore has leading 31 while being a different object from Body.
    panel_->performSelector("new:", panel_);
    ASSERT_EQ(list().size(), count + 1);
    auto* made = dynamic_cast<StyleParagraph*>(panel_->currentStyle());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, body_);
    EXPECT_TRUE(made->isNamedStyle());
    EXPECT_EQ(made->leading(), 31.0f);
    EXPECT_EQ(titles().size(), list().size());
    EXPECT_TRUE(document_->isEdited());

    // Duplicate copies the selected row, Heading, not the caret's style. The copy gets a name
    // different from Heading's.
    panel_->reloadMatrix(rowOf(heading_));
    panel_->performSelector("duplicate:", panel_);
    ASSERT_EQ(list().size(), count + 2);
    const StyleSheetEntry* copy = dynamic_cast<StyleSheetEntry*>(panel_->currentStyle());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<const StyleSheetEntry*>(heading_));
    EXPECT_NE(copy->styleName(), heading_->styleName());
}

// The editor as the list reaches it: the user saves or cancels at once.
class AnsweringEditor : public StyleEditPanel {
public:
    // saves is the fixed answer that every call of runModalForStyle returns.
    explicit AnsweringEditor(bool saves) : saves_(saves) {}
    bool runModalForStyle(StyleParagraph* style) override
    {
        // Records each style the list opens, so the test can check that exactly one modal run
        // happened.
        edited.push_back(style);
        return saves_;
    }
    // Does nothing, so the editor shows no style outside the modal run.
    void inspectStyle(StyleParagraph*) override {}
    std::vector<StyleParagraph*> edited;

private:
    bool saves_;
};

// Cancel in the editor that New or Duplicate opened takes the command back:
// no style is left of it, the caret's paragraph keeps the style it had, and
// a document that was not edited is not. Saving keeps the style.
TEST_F(PanelStylesTest, CancelAfterNewOrDuplicateLeavesNoStyle)
{
    struct Case {
        const char* name;
        const char* command;
        bool saves;
    };
    // Heading's row is selected, while the caret's paragraph is based on Body. That way a
    // cancelled Duplicate of Heading and a cancelled New from Body both have to restore Body's
    // row.
    const Case cases[] = {
        {"new, cancelled", "new:", false},
        {"duplicate, cancelled", "duplicate:", false},
        {"new, saved", "new:", true},
    };
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->recomputeAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editAt(1);
        panel_->reloadMatrix(rowOf(heading_));
        AnsweringEditor editor(c.saves);
        // editor is local to this loop pass. The panel is pointed back at nullptr right after the
        // command, before the editor is destroyed.
        panel_->setEditPanel(&editor);
        // The document starts each case unedited, so a cancelled command must leave it unedited.
        document_->setEdited(false);
        const std::size_t count = list().size();
        const ParagraphState before = stateOf(flow_);
        panel_->performSelector(c.command, panel_);
        panel_->setEditPanel(nullptr);
        ASSERT_EQ(editor.edited.size(), 1u);
        if (c.saves) {
            EXPECT_EQ(list().size(), count + 1);
            // After saving, the style the editor received is the list's selected row.
            EXPECT_EQ(rowOf(dynamic_cast<StyleSheetEntry*>(editor.edited.front())), selectedRow());
            EXPECT_TRUE(document_->isEdited());
        } else {
            EXPECT_EQ(list().size(), count);
            EXPECT_EQ(titles().size(), count);
            EXPECT_EQ(stateOf(flow_), before);
            // After a cancel the row goes back to the caret's paragraph's style, Body, not to the
            // Heading row selected before the command.
            EXPECT_EQ(selectedRow(), rowOf(body_));
            EXPECT_FALSE(document_->isEdited());
            EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
        }
        // Editing ends so that the next case's editAt starts a fresh edit.
        view_->endEditingIfNeeded();
    }
}

TEST_F(PanelStylesTest, ClipboardCommandsBeepAndImportDoesNothing)
{
    struct Case {
        const char* command;
        int beeps;
    };
    // The four clipboard-style commands each beep once. import neither beeps nor alerts.
    for (const Case& c : {Case{"cut:", 1}, Case{"copy:", 1}, Case{"paste:", 1}, Case{"clone:", 1},
                          Case{"import:", 0}}) {
        const int before = alerts_->beeps();
        panel_->performSelector(c.command, panel_);
        EXPECT_EQ(alerts_->beeps(), before + c.beeps) << c.command;
    }
}

TEST_F(PanelStylesTest, TheArrowsMoveOneRowAndStopAtTheEnds)
{
    panel_->reloadMatrix(-1);
    const int last = int(list().size()) - 1;
    ASSERT_GE(last, 2);
    struct Case {
        int from;
        char16_t key;
        int to;
    };
    // From row 0 one key stays at 0, and from row 1 it moves to 0. The other key moves 0 to 1 and
    // stays at last. Back from last, the first key gives last - 1.
    const Case cases[] = {{0, 0xF700, 0}, {1, 0xF700, 0}, {0, 0xF701, 1}, {last, 0xF701, last}, {last, 0xF700, last - 1}};
    for (const Case& c : cases) {
        // Each case sets its start row itself, so cases do not depend on one another.
        panel_->selectCellAtRow(c.from, 0);
        panel_->keyDown(key(c.key));
        EXPECT_EQ(selectedRow(), c.to) << "from " << c.from << " key " << int(c.key);
    }
}

TEST_F(PanelStylesTest, ReturnAppliesTheStyleAndGivesTheKeyboardBackToTheDocument)
{
    editAt(2);
    // The document window is made key before the panel, so it is there to take the keyboard back
    // once Return applies.
    window_->makeKeyAndOrderFront(nullptr);
    panel_->reloadMatrix(rowOf(heading_));
    panel_->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(panel_->isKeyWindow());
    ASSERT_NE(panel_->applyButton(), nullptr);
    EXPECT_EQ(panel_->applyButton()->keyEquivalent(), "\r");
    // The event goes through the application, so Return reaches the apply button through its key
    // equivalent.
    app_->sendEvent(key(u'\r'));
    EXPECT_EQ(flow_->paragraphAtIndex(2)->paragraphStyle()->basedOnStyle(), heading_);
    EXPECT_TRUE(window_->isKeyWindow());
    EXPECT_FALSE(panel_->isKeyWindow());
}

TEST_F(PanelStylesTest, ReturnIsTheApplyKeyOnlyWhileThePanelIsKey)
{
    editAt(2);
    window_->makeKeyAndOrderFront(nullptr);
    panel_->reloadMatrix(rowOf(heading_));
    panel_->orderFront(nullptr);
    ASSERT_NE(panel_->applyButton(), nullptr);
    // Each step changes which window is key. The apply button carries Return as its key equivalent
    // only while the panel is key, and an empty string otherwise.
    const struct {
        const char* step;
        std::function<void()> act;
        bool key;
    } steps[] = {
        {"shown beside the document", [] {}, false},
        {"made key", [&] { panel_->makeKeyWindow(); }, true},
        {"the document made key", [&] { window_->makeKeyWindow(); }, false},
        {"made key again", [&] { panel_->makeKeyWindow(); }, true},
        {"ordered out", [&] { panel_->orderOut(nullptr); }, false},
    };
    for (const auto& step : steps) {
        step.act();
        ASSERT_EQ(panel_->isKeyWindow(), step.key) << step.step;
        EXPECT_EQ(panel_->applyButton()->keyEquivalent(), step.key ? "\r" : "") << step.step;
    }
    // A Return that reaches the panel while it is not key applies nothing.
    EXPECT_FALSE(panel_->performKeyEquivalent(key(u'\r')));
    EXPECT_NE(flow_->paragraphAtIndex(2)->paragraphStyle()->basedOnStyle(), heading_);
}

// The undo of Replace All puts back paragraphs read from their stored form:
// they refer to the sheet's own styles, by name, not to the copies read
// with them (which go with their reader), and Redo does the replacement
// again.
TEST_F(PanelStylesTest, UndoOfReplaceAllLeavesTheParagraphsOnTheSheetsStylesAndRedoDoesItAgain)
{
    PanelFind::initialize();
    auto* find = dynamic_cast<PanelFind*>(delegate_->panel("findPanel", true));
    ASSERT_NE(find, nullptr);
    // Heading names Body as its next style, and paragraph 0's own style does too, so next
    // references are restored along with based-on ones.
    heading_->setNextParagraphStyle(body_);
    flow_->paragraphAtIndex(0)->setBasedOnStyle(heading_);
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->paragraphAtIndex(2)->setBasedOnStyle(body_);
    flow_->paragraphAtIndex(0)->paragraphStyle()->setNextParagraphStyle(body_);
    flow_->recomputeAll();
    editAt(1);
    // Selecting the frame itself makes Replace All work on the whole flow, not on a text
    // selection.
    document_->selection().setSelection({first_}, view_);
    const ParagraphState before = stateOf(flow_);

    // Three replacements: one e in one and two in three.
    ASSERT_EQ(find->replaceAllText("e", "E"), 3);
    const ParagraphState replaced = stateOf(flow_);
    EXPECT_EQ(replaced.text, "onE\ntwo\nthrEE");
    // Two rounds check that a second Undo and Redo behave like the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        view_->itemCommands().undo(nullptr);
        EXPECT_EQ(stateOf(flow_), before);
        // The list reads the caret's paragraph's style at once.
        caretAt(2, 0, 0);
        panel_->inspect();
        EXPECT_EQ(selectedRow(), rowOf(body_));
        EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);

        // The Redo menu item must be validated as enabled before redo: is sent.
        kit::MenuItem redo("Redo", "redo:");
        ASSERT_TRUE(view_->commands().validateMenuItem(&redo));
        view_->performSelector("redo:", nullptr);
        EXPECT_EQ(stateOf(flow_), replaced);
        caretAt(0, 0, 0);
        panel_->inspect();
        EXPECT_EQ(selectedRow(), rowOf(heading_));
        EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
    }
    EXPECT_EQ(alerts_->beeps(), 0);
}

// A style removed from the sheet while the replacement's undo keeps the
// paragraphs that were based on it: they come back based on no style.
TEST_F(PanelStylesTest, AParagraphWhoseStyleWasDeletedSinceComesBackOnNoStyle)
{
    PanelFind::initialize();
    auto* find = dynamic_cast<PanelFind*>(delegate_->panel("findPanel", true));
    ASSERT_NE(find, nullptr);
    flow_->paragraphAtIndex(0)->setBasedOnStyle(heading_);
    flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
    flow_->recomputeAll();
    editAt(0);
    document_->selection().setSelection({first_}, view_);
    // Two replacements: the o in one and the o in two.
    ASSERT_EQ(find->replaceAllText("o", "0"), 2);
    // Heading is removed from the sheet after the replacement, while Undo still holds paragraphs
    // that referred to it. The pointer is cleared so nothing later uses the removed style.
    ASSERT_NE(sheet_->removeStyle(heading_, nullptr), nullptr);
    heading_ = nullptr;
    view_->itemCommands().undo(nullptr);
    EXPECT_EQ(text(flow_), "one\ntwo\nthree");
    EXPECT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->basedOnStyle(), nullptr);
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->basedOnStyle(), body_);
    caretAt(0, 0, 0);
    panel_->inspect();
    // Paragraph 0 now has no named style, so the list shows the root row.
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
}

// Apply, a double click and Return in the list each give the paragraphs
// the style in one step that Undo takes back (titled Undo while the text is
// edited) and Redo gives again; with the frame selected and no text edited
// it is the stack's Undo as well.
TEST_F(PanelStylesTest, ApplyingANamedStyleFromTheListIsOneUndoableStep)
{
    const struct {
        const char* route;
        bool editing;
    } cases[] = {
        {"apply:", true}, {"doubleAction:", true}, {"return", true}, {"apply:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + (c.editing ? " editing" : " frame selected"));
        // Each case resets the paragraphs: 0 and 2 without a named style, 1 on Body.
        flow_->paragraphAtIndex(0)->localizeNamedParaStyle();
        flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
        flow_->paragraphAtIndex(2)->localizeNamedParaStyle();
        flow_->recomputeAll();
        // Clearing the undo stack lets each case check that applying adds exactly one record.
        document_->undoInfo()->empty();
        editAt(1);
        // Paragraphs 1 and 2 selected.
        const textPoint from{1, 0, 1}, to{2, 0, 2};
        flow_->selectBetween(&from, &to, int(SelectionChar));
        // The frame case ends text editing and selects the frame, which leaves paragraph 1 as the
        // frame's current paragraph.
        if (!c.editing) {
            view_->endEditingIfNeeded();
            ASSERT_FALSE(view_->isEditing());
            document_->selection().setSelection({first_}, view_);
        }
        window_->makeKeyAndOrderFront(nullptr);
        const ParagraphState before = stateOf(flow_);
        panel_->reloadMatrix(rowOf(heading_));
        if (std::string(c.route) == "return") {
            panel_->makeKeyAndOrderFront(nullptr);
            app_->sendEvent(key(u'\r'));
        } else {
            // The matrix is passed as sender, as a click or double click in the list would pass
            // it.
            panel_->performSelector(c.route, panel_->styleMatrix());
        }
        const ParagraphState applied = stateOf(flow_);
        // Without editing the frame's current paragraph takes it.
        EXPECT_EQ(applied.basedOn,
                  (std::vector<const StyleParagraph*>{nullptr, heading_, c.editing ? heading_ : nullptr}));
        EXPECT_EQ(document_->undoInfo()->undoCount(), 1);

        // The item starts with a different title. Validation must retitle it to the localized Undo
        // string.
        kit::MenuItem undo("Undelete", "undo:");
        undo.setTag(1);
        EXPECT_TRUE(view_->commands().validateMenuItem(&undo));
        EXPECT_EQ(undo.title(), delegate_->valueForStringKey("Undo"));
        view_->performSelector("undo:", nullptr);
        EXPECT_EQ(stateOf(flow_), before);
        EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
        // Redo, then Undo again, check that the single record can be replayed in both directions.
        view_->performSelector("redo:", nullptr);
        EXPECT_EQ(stateOf(flow_), applied);
        view_->performSelector("undo:", nullptr);
        EXPECT_EQ(stateOf(flow_), before);
        EXPECT_EQ(alerts_->beeps(), 0);
        view_->endEditingIfNeeded();
    }
}

// Attribute changes in the paragraph inspector record nothing.
TEST_F(PanelStylesTest, AnInspectorAttributeChangeRecordsNoUndo)
{
    ParagraphInspector::initialize();
    auto inspector = std::make_unique<ParagraphInspector>();
    inspector->setPanelHost(delegate_.get());
    inspector->init(nullptr);
    editAt(1);
    // The frame is selected while the caret is in paragraph 1, which is the paragraph inspected.
    document_->selection().setSelection({first_}, view_);
    flow_->inspectParagraph(flow_->currentParagraph());
    // The undo count is recorded before the change, which must leave it as it is.
    const int records = document_->undoInfo()->undoCount();
    inspector->alignmentMatrix()->selectCellWithTag(2);
    inspector->changeAlignment(nullptr);
    // The alignment of the cell tagged 2 reaches paragraph 1's style, but no undo record is added.
    EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->alignment(), 2);
    EXPECT_EQ(document_->undoInfo()->undoCount(), records);
}

// Seeded sequences of Replace All, named styles applied from the list,
// Undo and Redo, with the list reading the caret's paragraph after each
// step: no paragraph ever refers to a style outside the sheet, undoing
// everything gives back the first text and styles, and redoing everything
// the last.
TEST_F(PanelStylesTest, SeededReplaceAllStylesUndoAndRedoKeepTheParagraphsOnTheSheet)
{
    PanelFind::initialize();
    auto* find = dynamic_cast<PanelFind*>(delegate_->panel("findPanel", true));
    ASSERT_NE(find, nullptr);
    // The replacement words include text that appears in the typed paragraphs and text that does
    // not, a newline and an uppercase E. A replacement can therefore change nothing, split text or
    // undo an earlier one.
    static const char* const words[] = {"o", "e", "t", "one", "tw", "x", "a\nb", "E", "th"};
    // nullptr stands for the root row: rowOf(nullptr) is -1, and std::max turns that into row 0.
    const StyleParagraph* const named[] = {nullptr, body_, heading_};
    heading_->setNextParagraphStyle(body_);
    // Each seed resets the undo stack and the flow to the same three paragraphs, so every seed's
    // first state is the same.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        document_->undoInfo()->empty();
        // Every paragraph but the first is removed, and the first is cleared word by word, so the
        // retyped text starts from an empty flow.
        while (flow_->paragraphCount() > 1)
            flow_->removeParagraph(flow_->lastParagraph());
        flow_->firstParagraph()->localizeNamedParaStyle();
        for (const auto& word : flow_->firstParagraph()->wordList())
            word->setText("");
        caretAt(0, 0, 0);
        type(flow_, "one two\nthree four\nfive six");
        flow_->paragraphAtIndex(0)->setBasedOnStyle(heading_);
        flow_->paragraphAtIndex(2)->setBasedOnStyle(body_);
        flow_->recomputeAll();
        editAt(0);
        document_->selection().setSelection({first_}, view_);
        const ParagraphState first = stateOf(flow_);
        // The generator is seeded per case, so a failing seed reruns the same steps.
        std::mt19937 random(seed);
        // The modulo gives a value from 0 to n - 1. For example, pick(3) with random() returning 7
        // gives 1.
        auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Values 0 to 4: 0 is Replace All, 1 applies a style, 2 and 3 undo or redo, and 4 does
            // nothing.
            switch (pick(5)) {
            case 0:
                (void)find->replaceAllText(words[pick(int(std::size(words)))], words[pick(int(std::size(words)))]);
                break;
            case 1: {
                // The selection is removed before the caret moves, so apply acts on the caret's
                // paragraph alone.
                flow_->removeSelection();
                caretAt(pick(flow_->paragraphCount()), 0, 0);
                // Applying nullptr from named selects row 0 and applies the root.
                panel_->reloadMatrix(std::max(0, rowOf(named[pick(3)])));
                panel_->apply(nullptr);
                break;
            }
            case 2:
            case 3: {
                // With a record to take, Undo and Redo take it: never the
                // deleted text, never nothing.
                UndoInfo* stack = document_->undoInfo();
                const bool back = pick(2) == 0;
                const int records = back ? stack->undoCount() : stack->redoCount();
                // An empty stack is skipped rather than sent a command.
                if (records == 0)
                    break;
                view_->performSelector(back ? "undo:" : "redo:", nullptr);
                // Each Undo or Redo must take exactly one record off its stack.
                ASSERT_EQ(back ? stack->undoCount() : stack->redoCount(), records - 1);
                break;
            }
            default: break;
            }
            // The list reads the caret's paragraph, the audit every one.
            flow_->removeSelection();
            // The caret moves to a random paragraph after every step, so the list reads a
            // different paragraph's style each time.
            caretAt(pick(flow_->paragraphCount()), 0, 0);
            panel_->inspect();
            ASSERT_EQ(audit().find("Stale style reference"), std::string::npos);
        }
        // Each Undo and Redo of the menu takes one record: none is skipped
        // as no longer holding. The last state is the one with every record
        // done.
        UndoInfo* stack = document_->undoInfo();
        // Replays Undo or Redo until that stack is empty, checking that each command takes one
        // record.
        const auto replayAll = [&](bool back) {
            while ((back ? stack->undoCount() : stack->redoCount()) > 0) {
                const int before = back ? stack->undoCount() : stack->redoCount();
                view_->performSelector(back ? "undo:" : "redo:", nullptr);
                ASSERT_EQ(back ? stack->undoCount() : stack->redoCount(), before - 1);
            }
        };
        // Redoing everything first reaches the state with every record done, even if the random
        // steps ended partway through undone records.
        replayAll(false);
        const ParagraphState last = stateOf(flow_);
        // Undoing every record must give back the state right after setup, and redoing all again
        // must give the same last state.
        replayAll(true);
        EXPECT_EQ(stateOf(flow_), first);
        replayAll(false);
        EXPECT_EQ(stateOf(flow_), last);
        EXPECT_EQ(audit().find("Stale style reference"), std::string::npos);
        // Editing ends before the next seed resets the flow.
        view_->endEditingIfNeeded();
    }
}

TEST_F(PanelStylesTest, ANilEditPanelMakesEditDoNothing)
{
    panel_->reloadMatrix(rowOf(body_));
    const std::size_t count = list().size();
    // SetUp left the edit panel nullptr, so edit: changes neither the list nor the selection, and
    // does not beep.
    panel_->performSelector("edit:", panel_);
    EXPECT_EQ(list().size(), count);
    EXPECT_EQ(selectedRow(), rowOf(body_));
    EXPECT_EQ(alerts_->beeps(), 0);
}

} // namespace


// The panel opened from the menu, the way a user first sees it.
class PanelStylesOpenTest : public PanelStylesTest {
public:
    // Clearing makePanel_ before SetUp keeps SetUp from creating the panel. openAndCheck then
    // opens it through the menu command instead.
    PanelStylesOpenTest() { makePanel_ = false; }

    // Opens the list with the caret in the paragraph (-1: no text edited):
    // every style is listed by name, and the row is that of the paragraph's
    // style (nil: the unnamed root, row 0).
    void openAndCheck(int paragraph, const StyleSheetEntry* expected)
    {
        flow_->paragraphAtIndex(1)->setBasedOnStyle(body_);
        flow_->recomputeAll();
        std::vector<std::string> names;
        for (const auto& style : list())
            names.push_back(style->styleName().value_or(""));
        ASSERT_EQ(names.front(), delegate_->valueForStringKey("No Style"));
        // With -1 no text is edited, and the panel must open on row 0.
        if (paragraph >= 0)
            editAt(paragraph);
        // The menu command opens the panel. Only after that is panel_ fetched from the delegate
        // and checked.
        delegate_->performSelector("runParaStyles:", delegate_.get());
        panel_ = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(false));
        ASSERT_NE(panel_, nullptr);
        EXPECT_EQ(titles(), names);
        EXPECT_EQ(selectedRow(), expected ? rowOf(expected) : 0);
    }
};

TEST_F(PanelStylesOpenTest, OpenedWithNoTextEditedItListsEveryStyleOnRowZero) { openAndCheck(-1, nullptr); }

TEST_F(PanelStylesOpenTest, OpenedWhileTextIsEditedItListsEveryStyleOnTheCaretsRow) { openAndCheck(1, body_); }

