// The insert-merge panel over a word-processor document: the names it lists,
// its buttons, the user's names, and the tokens it types into the text,
// through the panel's own controls and events where a person would use them.

#include "app/tests/WordProcessorFixture.h"

#include "panels/PanelInsertMerge.h"

#include "foundation/ArrayExtensions.h"

#include "appkit/Browser.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/EventScript.h"
#include "appkit/Panel.h"
#include "appkit/RunLoop.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "core/Encoding.h"
#include "document/CanvasView.h"
#include "text/DocumentView.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"
#include "view/PageViewCommands.h"

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The merge tokens of the document's text as bytes, in order.
Names tokenTexts(const ScrivlyDocument& document)
{
    Names texts;
    for (TextWord* word : document.wordsOfType(TextWordMergeToken))
        texts.emplace_back(word->text(), std::size_t(word->textLength()));
    return texts;
}

std::string token(const std::string& name) { return "\xAB" + name + "\xBB"; }

// UTF-8 to the documents' set.
std::string ns(const std::string& utf8) { return kit::fromUTF8(kit::Encoding::NeXTSTEP, utf8).value(); }

kit::Point centre(const kit::View& view)
{
    const kit::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return {kit::midX(r), kit::midY(r)};
}

class PanelInsertMergeTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        PanelInsertMerge::initialize();
        kit::Application::sharedApplication().setActiveQuery([] { return true; });
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
    }

    void TearDown() override
    {
        kit::Application::sharedApplication().setActiveQuery(nullptr);
        WordProcessorTest::TearDown();
    }

    // The document's main text being edited, its page view the main one.
    void editDocument(ScrivlyDocument* document)
    {
        DocumentView* view = document->display().mainView();
        view->endEditingIfNeeded();
        ASSERT_TRUE(document->keyDown(key(u"\x1b"), dynamic_cast<CanvasView*>(view)));
        ASSERT_TRUE(view->isEditing());
        delegate_->setMainPageView(dynamic_cast<PageView*>(view));
    }

    PanelInsertMerge* openPanel()
    {
        auto* panel = dynamic_cast<PanelInsertMerge*>(delegate_->tokenPanel(true));
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // Runs the application until the script has played and a little more
    // (the caret's blinking keeps it from ever being idle).
    static void play(kit::EventScript& script, double seconds)
    {
        script.schedule();
        kit::Application& application = kit::Application::sharedApplication();
        auto stop = kit::Timer::timerWithTimeInterval(seconds, [&application](kit::Timer&) { application.stop(nullptr); },
                                                      false);
        kit::RunLoop::currentRunLoop().addTimer(stop, kit::DefaultRunLoopMode);
        application.run();
    }

    // Runs the IF dialog with the script played in it; a dialog that the
    // script does not end is aborted rather than waited for.
    static void runIfDialog(PanelInsertMerge& panel, kit::EventScript& script)
    {
        script.schedule();
        kit::Application& application = kit::Application::sharedApplication();
        auto stop = kit::Timer::timerWithTimeInterval(5.0, [&application](kit::Timer&) { application.abortModal(); },
                                                      false);
        kit::RunLoop::currentRunLoop().addTimer(stop, kit::ModalPanelRunLoopMode);
        panel.clickedIF(nullptr);
        stop->invalidate();
    }

    static Names rows(const PanelInsertMerge& panel)
    {
        Names out;
        const kit::CellMatrix* matrix = panel.controls().browser->matrixInColumn(0);
        for (int r = 0; matrix && r < matrix->numberOfRows(); ++r)
            out.push_back(matrix->cellAtRow(r, 0)->stringValue());
        return out;
    }

    static void type(PanelInsertMerge& panel, const std::string& name)
    {
        panel.controls().textfield->setStringValue(name);
        panel.controlTextDidBeginEditing(panel.controls().textfield);
        panel.controlTextDidChange(panel.controls().textfield);
    }

    static void choose(PanelInsertMerge& panel, const std::string& name)
    {
        ASSERT_TRUE(panel.controls().browser->setPath("/" + name)) << name;
        panel.pickToken(panel.controls().browser);
    }

    ScrivlyDocument* document_ = nullptr;
};

} // namespace

TEST_F(PanelInsertMergeTest, EveryNameIsListedOnceAndAnIFGivesItsField)
{
    editDocument(document_);
    TextItem* text = document_->selection().activeTextItem();
    DocumentView* view = document_->display().mainView();
    // Tokens already in the letter.
    for (const char* name : {"City", "IF Age > 30", "ENDIF", "NEXTREC", "Zo\xC3\xAB", "IF First Name == Bob", "IF",
                             "IF Solo", "City"})
        ASSERT_NE(text->insertMergeTokenNamed(ns(name), view), nullptr) << name;
    delegate_->setMergeTokens({"Age", "City", "First Name", "Name"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    type(*panel, "Note");
    panel->clickedAdd(nullptr);
    type(*panel, "City"); // a field name typed again adds no row
    panel->clickedAdd(nullptr);

    const Names expected{"Age", "City", "First Name", "Name", "Note", "Solo", "Zo\xC3\xAB"};
    EXPECT_EQ(panel->tokenList(), expected);
    EXPECT_EQ(rows(*panel), expected);
    EXPECT_EQ(panel->userTokenList(), (Names{"City", "Note"}));

    // New field names reach the open panel, the user's name stays.
    delegate_->setMergeTokens({"Town"});
    EXPECT_EQ(rows(*panel), (Names{"Age", "City", "First", "Note", "Solo", "Town", "Zo\xC3\xAB"}));
}

TEST_F(PanelInsertMergeTest, TheButtonsFollowTheChosenAndTheTypedName)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age", "City"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"Mine", "City"}) {
        type(*panel, name);
        panel->clickedAdd(nullptr);
    }
    const auto& c = panel->controls();

    struct Chosen {
        const char* name; // "" chooses nothing
        bool remove;
        const char* ifTitle;
    };
    const Chosen chosen[] = {
        {"Mine", true, "\xC2\xAB" "IF Mine ..."},
        {"City", false, "\xC2\xAB" "IF City ..."}, // the user's, but also a field
        {"Age", false, "\xC2\xAB" "IF Age ..."},
        {"", false, "\xC2\xAB" "IF no selection"},
    };
    for (const Chosen& row : chosen) {
        SCOPED_TRACE(row.name);
        if (*row.name)
            choose(*panel, row.name);
        else
            c.browser->setPath("/");
        panel->selectToken(row.name);
        EXPECT_EQ(c.textfield->stringValue(), row.name);
        EXPECT_FALSE(c.addButton->isEnabled());
        EXPECT_FALSE(c.editButton->isEnabled());
        EXPECT_EQ(c.removeButton->isEnabled(), row.remove);
        EXPECT_EQ(c.ifButton->title(), row.ifTitle);
        EXPECT_EQ(c.ifButton->isEnabled(), *row.name != '\0');
        EXPECT_EQ(c.insertButton->isEnabled(), *row.name != '\0');
        EXPECT_TRUE(c.endifButton->isEnabled());
        EXPECT_TRUE(c.nextrecButton->isEnabled());
    }

    // Typing: chosen row, typed name, then Add, Edit, Insert.
    struct Typed {
        const char* chosen;
        const char* typed;
        bool add, edit, insert;
    };
    const Typed typed[] = {
        {"Mine", "", false, false, false},
        {"Mine", "Other", true, true, true},
        {"Mine", "Age", false, false, true},  // a field name is there already
        {"Mine", "Mine", false, false, true},
        {"Age", "Other", true, false, true},  // a field is not renamed
        {"City", "Other", true, false, true}, // nor a user's name that is a field
    };
    for (const Typed& row : typed) {
        SCOPED_TRACE(std::string(row.chosen) + " / " + row.typed);
        choose(*panel, row.chosen);
        panel->selectToken(row.chosen);
        ASSERT_TRUE(c.removeButton->isEnabled() == (std::string(row.chosen) == "Mine"));
        type(*panel, row.typed);
        EXPECT_EQ(c.addButton->isEnabled(), row.add);
        EXPECT_EQ(c.editButton->isEnabled(), row.edit);
        EXPECT_EQ(c.insertButton->isEnabled(), row.insert);
        // Typing leaves nothing to remove or insert around the name.
        EXPECT_FALSE(c.removeButton->isEnabled());
        EXPECT_FALSE(c.ifButton->isEnabled());
        EXPECT_FALSE(c.endifButton->isEnabled());
    }

    // Without a document nothing can go in.
    delegate_->setMainPageView(nullptr);
    panel->mainPageViewChanged(nullptr);
    choose(*panel, "Age");
    panel->selectToken("Age");
    EXPECT_FALSE(c.ifButton->isEnabled());
    EXPECT_FALSE(c.insertButton->isEnabled());
    EXPECT_FALSE(c.endifButton->isEnabled());
    EXPECT_FALSE(c.nextrecButton->isEnabled());
}

TEST_F(PanelInsertMergeTest, RenamingAndRemovingTouchOnlyTheUsersNames)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    type(*panel, "Note");
    panel->clickedAdd(nullptr);

    // Renamed to nothing: only the selection changes.
    choose(*panel, "Note");
    type(*panel, "");
    panel->clickedEdit(nullptr);
    EXPECT_EQ(panel->userTokenList(), Names{"Note"});
    EXPECT_EQ(rows(*panel), (Names{"Age", "Note"}));
    EXPECT_EQ(panel->selectedName(), "");
    EXPECT_TRUE(alerts_->shown().empty());

    choose(*panel, "Note");
    type(*panel, "Memo");
    panel->clickedEdit(nullptr);
    EXPECT_EQ(panel->userTokenList(), Names{"Memo"});
    EXPECT_EQ(rows(*panel), (Names{"Age", "Memo"}));
    EXPECT_EQ(panel->selectedName(), "Memo");

    // A field is never removed; the user's name is, and the first row is
    // chosen after.
    choose(*panel, "Age");
    panel->clickedRemove(nullptr);
    EXPECT_EQ(rows(*panel), (Names{"Age", "Memo"}));
    choose(*panel, "Memo");
    panel->clickedRemove(nullptr);
    EXPECT_TRUE(panel->userTokenList().empty());
    EXPECT_EQ(rows(*panel), Names{"Age"});
    EXPECT_EQ(panel->selectedName(), "Age");
    EXPECT_EQ(panel->controls().textfield->stringValue(), "Age");
}

TEST_F(PanelInsertMergeTest, ANameThatCannotBeATokenIsRefusedWithWhy)
{
    editDocument(document_);
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    type(*panel, "Old");
    panel->clickedAdd(nullptr);

    struct Case {
        const char* typed;
        bool rename;
        const char* title;   // a key; "" when taken
        const char* message;
    };
    const Case cases[] = {
        {"First Name", false, "AddToken", "SpacesNotAllowed"},
        {"First Name", true, "EditToken", "SpacesNotAllowed"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", false, "AddToken", "TokenCharacters"}, // not in the documents' set
        {"Zo\xC3\xAB", false, "", ""},
        {"IF Age", false, "", ""}, // an IF of the user's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        alerts_->reset();
        const Names before = panel->userTokenList();
        choose(*panel, "Old");
        type(*panel, c.typed);
        if (c.rename)
            panel->clickedEdit(nullptr);
        else
            panel->clickedAdd(nullptr);
        if (*c.title) {
            ASSERT_EQ(alerts_->shown().size(), 1u);
            EXPECT_EQ(alerts_->shown()[0].title, stringFor(delegate_.get(), c.title));
            EXPECT_EQ(alerts_->shown()[0].message, stringFor(delegate_.get(), c.message));
            EXPECT_EQ(panel->userTokenList(), before);
            EXPECT_EQ(panel->controls().textfield->stringValue(), c.typed);
        } else {
            EXPECT_TRUE(alerts_->shown().empty());
            EXPECT_TRUE(stringExists(panel->userTokenList(), std::string(c.typed)));
        }
    }
    EXPECT_TRUE(PanelInsertMerge::checkForSpace("A B"));
    EXPECT_FALSE(PanelInsertMerge::checkForSpace("IF A > B"));
    EXPECT_FALSE(PanelInsertMerge::checkForSpace("AB"));
}

TEST_F(PanelInsertMergeTest, ADoubleClickOnTheTypedNameInsertsItWithoutAddingIt)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age", "City"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    const kit::CellMatrix* matrix = panel->controls().browser->matrixInColumn(0);
    const kit::Rect cell = matrix->convertRectToView(matrix->cellFrameAtRow(1, 0), nullptr);
    const kit::Point city{kit::midX(cell), kit::midY(cell)};
    kit::EventScript clicks(*panel);
    clicks.at(0.1).mouseDown(city).after(0.05).mouseUp(city).after(0.1).mouseDown(city, 0, 2).after(0.05).mouseUp(city);
    play(clicks, 1.0);
    EXPECT_EQ(panel->controls().textfield->stringValue(), "City");
    EXPECT_EQ(tokenTexts(*document_), Names{token("City")});
    EXPECT_TRUE(panel->userTokenList().empty());
    EXPECT_EQ(document_->mergeTokenList(), Names{"City"});

    // A typed name that differs from the row is added first, then inserted.
    type(*panel, "Town");
    panel->insertToken(nullptr);
    EXPECT_EQ(tokenTexts(*document_), (Names{token("City"), token("Town")}));
    EXPECT_EQ(panel->userTokenList(), Names{"Town"});
    EXPECT_EQ(panel->selectedName(), "Town");

    // A typed name that is refused puts nothing in, not the row chosen.
    type(*panel, "New Town");
    panel->insertToken(nullptr);
    EXPECT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(tokenTexts(*document_).size(), 2u);

    // ENDIF and NEXTREC leave no name chosen.
    panel->clickedENDIF(nullptr);
    panel->clickedNEXTREC(nullptr);
    EXPECT_EQ(panel->selectedName(), "");
    EXPECT_EQ(panel->controls().textfield->stringValue(), "");
    EXPECT_EQ(tokenTexts(*document_), (Names{token("City"), token("Town"), token("ENDIF"), token("NEXTREC")}));

    // Not editing: nothing goes in, and nothing breaks.
    document_->display().mainView()->endEditingIfNeeded();
    type(*panel, "City");
    panel->insertToken(nullptr);
    EXPECT_EQ(tokenTexts(*document_).size(), 4u);
}

TEST_F(PanelInsertMergeTest, TheIFDialogPreviewsWhatIsTypedAndInsertsIt)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    choose(*panel, "Age");
    const auto& c = panel->controls();
    c.comparatorButton->selectItemAtIndex(2);
    ASSERT_EQ(c.comparatorButton->titleOfSelectedItem(), ">");
    c.valueField->setStringValue("");

    // Typed in the dialog while it runs, then Insert clicked.
    kit::EventScript typing(*panel->ifPanel());
    typing.at(0.1).keyDown(u"3").after(0.05).keyDown(u"0");
    typing.after(0.1).mouseDown(centre(*c.ifInsertButton)).after(0.05).mouseUp(centre(*c.ifInsertButton));
    runIfDialog(*panel, typing);
    EXPECT_FALSE(panel->fromIFBuilder());
    EXPECT_FALSE(panel->ifPanel()->isVisible());
    EXPECT_EQ(c.valueField->stringValue(), "30");
    EXPECT_EQ(c.resultField->stringValue(), "\xC2\xAB" "IF Age > 30\xC2\xBB");
    EXPECT_EQ(tokenTexts(*document_), Names{token("IF Age > 30")});

    // Cancel puts nothing in.
    c.comparatorButton->selectItemAtIndex(0);
    kit::EventScript cancel(*panel->ifPanel());
    cancel.at(0.1).mouseDown(centre(*c.ifCancelButton)).after(0.05).mouseUp(centre(*c.ifCancelButton));
    runIfDialog(*panel, cancel);
    EXPECT_FALSE(panel->fromIFBuilder());
    EXPECT_EQ(c.resultField->stringValue(), "\xC2\xAB" "IF Age == 30\xC2\xBB");
    EXPECT_EQ(tokenTexts(*document_).size(), 1u);
    EXPECT_EQ(PanelInsertMerge::comparators(), (Names{"==", "!=", ">", ">=", "<", "<="}));
}

TEST_F(PanelInsertMergeTest, TheMenuCommandBringsThePanelAndItFollowsTheMainDocument)
{
    editDocument(document_);
    kit::Application::sharedApplication().setDelegate(delegate_.get());
    auto* view = dynamic_cast<PageView*>(document_->display().mainView());
    ASSERT_NE(view, nullptr);
    kit::MenuItem item("Merge Token...", "insertMergeToken:");
    EXPECT_TRUE(view->commands().validateMenuItem(&item));
    view->performSelector("insertMergeToken:", nullptr);
    auto* panel = dynamic_cast<PanelInsertMerge*>(delegate_->tokenPanel(false));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->theDocument(), document_);
    EXPECT_EQ(panel->firstResponder(), panel->controls().browser);

    TextItem* text = document_->selection().activeTextItem();
    ASSERT_NE(text->insertMergeTokenNamed("Mine", document_->display().mainView()), nullptr);
    ScrivlyDocument* other = newDocument();
    editDocument(other);
    ASSERT_NE(other->selection().activeTextItem()->insertMergeTokenNamed("Theirs", other->display().mainView()),
              nullptr);
    delegate_->setMainPageView(nullptr);
    delegate_->setMainPageView(dynamic_cast<PageView*>(other->display().mainView()));
    EXPECT_EQ(panel->theDocument(), other);
    EXPECT_EQ(panel->tokenList(), Names{"Theirs"});

    // The command needs text being edited.
    document_->display().mainView()->endEditingIfNeeded();
    EXPECT_FALSE(view->commands().validateMenuItem(&item));
    kit::Application::sharedApplication().setDelegate(nullptr);
}

TEST_F(PanelInsertMergeTest, ArrowKeysWalkTheNamesAndShowEachOne)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age", "City", "Name"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->firstResponder(), panel->controls().browser);
    const std::u16string down(1, char16_t(kit::DownArrowFunctionKey));
    const std::u16string up(1, char16_t(kit::UpArrowFunctionKey));
    struct Step {
        std::u16string key;
        const char* shown;
    };
    const Step steps[] = {{down, "Age"}, {down, "City"}, {down, "Name"}, {down, "Name"}, {up, "City"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        kit::EventScript keys(*panel);
        keys.at(0.05).keyDown(step.key);
        play(keys, 0.3);
        EXPECT_EQ(panel->selectedName(), step.shown);
        EXPECT_EQ(panel->controls().textfield->stringValue(), step.shown);
    }
    // The name chosen by the keys goes in as a double click would put it.
    panel->insertToken(nullptr);
    EXPECT_EQ(tokenTexts(*document_), Names{token("City")});
    EXPECT_TRUE(panel->userTokenList().empty());
}

// A name typed into the field as a user types it (a click in the empty
// field, or the chosen name in it selected as Tab selects it; keys) and
// added with the Add button stays in the field, its row chosen, ready for
// Insert.
TEST_F(PanelInsertMergeTest, AnAddedNameStaysTypedAndChosen)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const auto& c = panel->controls();
    struct Case {
        const char* typed;
        const char* chosenBefore; // "" chooses nothing
    };
    const Case cases[] = {{"City", ""}, {"Town", "Age"}, {"Zone", "City"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        kit::EventScript script(*panel);
        if (*k.chosenBefore) {
            choose(*panel, k.chosenBefore);
            ASSERT_EQ(c.textfield->stringValue(), k.chosenBefore);
            c.textfield->selectText(nullptr);
            script.at(0.1);
        } else {
            script.at(0.1).mouseDown(centre(*c.textfield)).after(0.05).mouseUp(centre(*c.textfield));
        }
        for (const char* letter = k.typed; *letter; ++letter)
            script.after(0.05).keyDown(std::u16string(1, char16_t(*letter)));
        script.after(0.1).mouseDown(centre(*c.addButton)).after(0.05).mouseUp(centre(*c.addButton));
        play(script, 1.5);
        EXPECT_EQ(c.textfield->stringValue(), k.typed);
        ASSERT_NE(c.browser->selectedCell(), nullptr);
        EXPECT_EQ(c.browser->selectedCell()->stringValue(), k.typed);
        EXPECT_TRUE(c.insertButton->isEnabled());
    }
}

// A token inserted with the mouse, as with a key, gives the keyboard back to
// the document window, so that typing goes on in the text.
TEST_F(PanelInsertMergeTest, AfterAnInsertTheDocumentWindowHasTheKeyboardAgain)
{
    editDocument(document_);
    kit::Window* text = document_->display().mainView()->window();
    ASSERT_NE(text, nullptr);
    text->makeKeyAndOrderFront(nullptr);
    delegate_->setMergeTokens({"Name"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isKeyWindow());
    choose(*panel, "Name");
    panel->selectToken("Name");
    kit::Button* insert = panel->controls().insertButton;
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(insert->isEnabled());
    kit::EventScript click(*panel);
    click.at(0.1).mouseDown(centre(*insert)).after(0.05).mouseUp(centre(*insert));
    play(click, 0.5);
    EXPECT_EQ(tokenTexts(*document_), Names{token("Name")});
    EXPECT_TRUE(text->isKeyWindow());
    EXPECT_FALSE(panel->isKeyWindow());
    // The control tokens too.
    for (const auto& [button, name] : {std::pair{panel->controls().endifButton, "ENDIF"},
                                       std::pair{panel->controls().nextrecButton, "NEXTREC"}}) {
        panel->makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(panel->isKeyWindow());
        button->performClick(nullptr);
        EXPECT_TRUE(text->isKeyWindow()) << name;
    }
    EXPECT_EQ(tokenTexts(*document_), (Names{token("Name"), token("ENDIF"), token("NEXTREC")}));
}

// A name chosen with a click, as a user chooses one, is ready for the Insert
// button, which puts it into the text; a click that chooses no row leaves
// nothing to insert.
TEST_F(PanelInsertMergeTest, ANameClickedInTheListGoesInWithTheInsertButton)
{
    editDocument(document_);
    delegate_->setMergeTokens({"Age", "City", "Name"});
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const auto& c = panel->controls();
    kit::CellMatrix* matrix = c.browser->matrixInColumn(0);
    ASSERT_NE(matrix, nullptr);
    ASSERT_FALSE(c.insertButton->isEnabled());
    const kit::Rect row = matrix->convertRectToView(matrix->cellFrameAtRow(1, 0), nullptr);
    const kit::Point at{kit::midX(row), kit::midY(row)};
    kit::EventScript pick(*panel);
    pick.at(0.1).mouseDown(at).after(0.05).mouseUp(at);
    play(pick, 0.5);
    EXPECT_EQ(c.textfield->stringValue(), "City");
    ASSERT_TRUE(c.insertButton->isEnabled());
    EXPECT_TRUE(c.ifButton->isEnabled());
    EXPECT_EQ(c.ifButton->title(), "\xC2\xAB" "IF City ...");
    kit::EventScript insert(*panel);
    insert.at(0.1).mouseDown(centre(*c.insertButton)).after(0.05).mouseUp(centre(*c.insertButton));
    play(insert, 0.5);
    EXPECT_EQ(tokenTexts(*document_), Names{token("City")});
    EXPECT_TRUE(panel->userTokenList().empty());
}

// The panel floats above the document windows: a click into a document,
// which may end the text editing its menu command needs, leaves it in view.
TEST_F(PanelInsertMergeTest, ThePanelStaysAboveTheDocumentWindows)
{
    editDocument(document_);
    PanelInsertMerge* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isFloatingPanel());
}
