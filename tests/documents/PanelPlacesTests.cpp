// The word processor's panels as a user meets them, each opened through its
// menu row as the menu sends it: Close All Panels leaves every panel ready
// to come back from its row and its key; panels opened one after another
// without frames of their own take free places on the screen, none over
// another and all of them whole on it, the window manager's frame included;
// document windows never sit exactly over one another; a file opened over
// the untouched untitled document takes its place; and every text the
// panels' interface files show comes from the string table.

#include "DocumentTestSupport.h"

#include "app/Scrivly.h"
#include "appkit/Application.h"
#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/Clock.h"
#include "appkit/Control.h"
#include "appkit/Event.h"
#include "appkit/EventScript.h"
#include "appkit/FilePanelHandler.h"
#include "appkit/FontPanel.h"
#include "appkit/Menu.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "appkit/TextFieldCell.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "document/LayoutDocument.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/Preferences.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "panels/FontAccessory.h"
#include "panels/PanelInterfaceFiles.h"
#include "panels/PanelStyles.h"
#include "panels/PanelStylesEditor.h"
#include "panels/ZynInspectorPanel.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The word processor, remembering every key its string table lacked.
class KeyRecordingScrivly : public Scrivly {
public:
    const std::string& valueForStringKey(const std::string& key) const override
    {
        const std::string& value = Scrivly::valueForStringKey(key);
        if (value == "Missing String Key")
            missing.insert(key);
        return value;
    }
    mutable std::set<std::string> missing;
};

class ProgramPanels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Scrivly::initialize();
        registerPanelInterfaceFiles();
        TextWord::initialize();
        kit::Font::initialize();
    }

    void SetUp() override
    {
        folder_ = kit::FileManager::uniqueTemporaryPath("program-panels");
        kit::FileManager::createDirectoryAtPath(folder_);
        std::tie(alerts_, files_) = scriptTheUserIn(folder_);
        // Not the font panel a test before placed.
        kit::FontPanel::discardSharedFontPanelForTesting();
        app_.resetForTesting();
        kit::Clock::useVirtualClock();
    }

    // The program started on a screen of that size (its own without one),
    // with the window manager's frame around each titled window.
    void start(std::optional<kit::Rect> screen = std::nullopt,
               std::optional<kit::Window::FrameMargins> margins = std::nullopt)
    {
        kit::Window::setScreenForTesting(screen, std::nullopt);
        kit::Window::setDesktopFrameMarginsForTesting(margins);
        delegate_ = std::make_unique<KeyRecordingScrivly>();
        delegate_->preferences()->setNewSmartPunctuation(false);
        app_.setDelegate(delegate_.get());
        app_.setMainMenu(delegate_->makeMainMenu());
        document_ = delegate_->new_(true);
        settle();
    }

    void TearDown() override
    {
        if (kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false))
            fonts->close();
        if (delegate_)
            for (kit::Window* window : app_.windows())
                if (dynamic_cast<kit::Panel*>(window))
                    window->close();
        app_.setMainMenu(nullptr);
        app_.setDelegate(nullptr);
        delegate_.reset();
        // The program's next start has a font panel nothing placed yet.
        kit::FontPanel::discardSharedFontPanelForTesting();
        app_.resetForTesting();
        kit::Window::setScreenForTesting(std::nullopt, std::nullopt);
        kit::Window::setDesktopFrameMarginsForTesting(std::nullopt);
        kit::setFilePanelHandler(nullptr);
        kit::setAlertHandler(nullptr);
        kit::Clock::useRealClock();
        kit::FileManager::removeFileAtPath(folder_);
    }

    void settle(double seconds = 0.3)
    {
        auto stop = kit::Timer::scheduledTimerWithTimeInterval(seconds, [this](kit::Timer&) { app_.stop(); }, false);
        app_.run();
        stop->invalidate();
    }

    kit::MenuItem* menuItem(const std::string& action) const
    {
        std::function<kit::MenuItem*(kit::Menu*)> walk = [&](kit::Menu* menu) -> kit::MenuItem* {
            for (kit::MenuItem* item : menu->itemArray()) {
                if (item->submenu()) {
                    if (kit::MenuItem* found = walk(item->submenu()))
                        return found;
                } else if (item->action() == action) {
                    return item;
                }
            }
            return nullptr;
        };
        return app_.mainMenu() ? walk(app_.mainMenu()) : nullptr;
    }

    // The row chosen with the mouse, as the screen's menu reports it.
    void choose(const std::string& action)
    {
        kit::MenuItem* item = menuItem(action);
        ASSERT_NE(item, nullptr) << action;
        app_.postEvent(kit::Event::otherEventWithType(kit::EventType::AppKitDefined, {}, 0, kit::Clock::now(), 0,
                                                      kit::MenuItemChosenSubtype, long(item->serial())),
                       false);
        settle();
    }

    // Command and the key, typed in the document window.
    void commandKey(const std::u16string& key)
    {
        kit::Window* to = documentWindow();
        unsigned flags = kit::CommandKeyMask;
        if (key.size() == 1 && key[0] >= u'A' && key[0] <= u'Z')
            flags |= kit::ShiftKeyMask;
        app_.queueEventFromSource(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, flags, kit::Clock::now(),
                                                               to ? to->windowNumber() : 0, key, key, false));
        settle();
    }

    kit::Window* documentWindow() const
    {
        DocumentView* view = document_ ? document_->display().mainView() : nullptr;
        return view ? view->window() : nullptr;
    }

    std::vector<kit::Panel*> shownPanels() const
    {
        std::vector<kit::Panel*> shown;
        for (kit::Window* window : app_.windows())
            if (auto* panel = dynamic_cast<kit::Panel*>(window); panel && panel->isVisible() && !panel->isClosed())
                shown.push_back(panel);
        return shown;
    }

    // The panel a step brought on the screen (nil: none, or more than one).
    kit::Panel* shownBy(const std::function<void()>& step)
    {
        const std::vector<kit::Panel*> before = shownPanels();
        step();
        kit::Panel* shown = nullptr;
        for (kit::Panel* panel : shownPanels())
            if (std::find(before.begin(), before.end(), panel) == before.end()) {
                if (shown)
                    return nullptr;
                shown = panel;
            }
        return shown;
    }

    kit::Application& app_ = kit::Application::sharedApplication();
    std::string folder_;
    std::shared_ptr<kit::ScriptedAlertHandler> alerts_;
    std::shared_ptr<kit::ScriptedFilePanelHandler> files_;
    std::unique_ptr<KeyRecordingScrivly> delegate_;
    LayoutDocument* document_ = nullptr;
};

// The panels of the menus: the action of the row, and the key that does
// the same (none: the row alone).
struct PanelRowCase {
    const char* action;
    const char16_t* key;
};
const PanelRowCase kPanelRows[] = {
    {"inspect:", u"I"},
    {"runFind:", u"f"},
    {"runParaStyles:", u"y"},
    {"runFontPanel:", u"t"},
    {"runSpellCheck:", u":"},
    {"showCharacterSetPanel:", nullptr},
    {"runPages:", nullptr},
    {"runLinksPanel:", nullptr},
    {"runMergeData:", nullptr},
    {"insertMergeToken:", nullptr},
    {"runPreferences:", u","},
};

// Mended: a panel that Windows > Close All Panels had closed never came
// back: its row and its key did nothing until the program started again.
TEST_F(ProgramPanels, AfterCloseAllPanelsEveryPanelComesBackFromItsRowAndItsKey)
{
    start();
    std::vector<kit::Panel*> panels;
    for (const PanelRowCase& row : kPanelRows) {
        SCOPED_TRACE(row.action);
        kit::Panel* panel = shownBy([&] { choose(row.action); });
        ASSERT_NE(panel, nullptr) << "no panel came";
        panels.push_back(panel);
    }
    for (const bool byKey : {false, true}) {
        choose("closeAllPanels:");
        for (kit::Panel* panel : panels)
            EXPECT_FALSE(panel->isVisible()) << panel->title();
        EXPECT_TRUE(documentWindow() && documentWindow()->isVisible());
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const PanelRowCase& row = kPanelRows[i];
            if (byKey && !row.key)
                continue;
            SCOPED_TRACE(std::string(row.action) + (byKey ? " by its key" : " by its row"));
            if (byKey)
                commandKey(row.key);
            else
                choose(row.action);
            EXPECT_TRUE(panels[i]->isVisible());
            EXPECT_FALSE(panels[i]->isClosed());
        }
    }
}

std::string describe(const kit::Rect& r)
{
    return std::to_string(int(kit::minX(r))) + "," + std::to_string(int(kit::minY(r))) + " " +
           std::to_string(int(kit::width(r))) + "x" + std::to_string(int(kit::height(r)));
}

kit::Rect areaOf(const kit::Window& window) { return kit::Window::screenAreaForFrame(window.frame(), window.styleMask()); }

// Whether a place of that size was free on the visible screen: clear of its
// edge and of each of the others by a panel's gap, looked for in steps of
// two points.
bool freePlaceFor(const kit::Size& size, const std::vector<kit::Rect>& others)
{
    constexpr float Gap = 8;
    const kit::Rect inner = kit::insetRect(kit::Window::visibleScreenFrame(), Gap, Gap);
    for (float y = kit::minY(inner); y + size.height <= kit::maxY(inner); y += 2)
        for (float x = kit::minX(inner); x + size.width <= kit::maxX(inner); x += 2) {
            const kit::Rect r = kit::makeRect(x, y, size.width, size.height);
            if (std::none_of(others.begin(), others.end(), [&](const kit::Rect& o) {
                    return kit::intersectsRect(kit::insetRect(o, -Gap, -Gap), r);
                }))
                return true;
        }
    return false;
}

// The panel just shown: whole on the visible screen with its window
// manager's frame, and over no other panel shown (nor the menu bar) unless
// no free place was left for it.
void expectPlacedFreely(kit::Panel* panel, const std::string& name)
{
    ASSERT_NE(panel, nullptr) << name << " showed no panel";
    const kit::Rect visible = kit::Window::visibleScreenFrame();
    const kit::Rect a = areaOf(*panel);
    std::string all = "screen " + describe(visible);
    std::vector<kit::Rect> others;
    kit::Application& app = kit::Application::sharedApplication();
    for (kit::Window* window : app.windows()) {
        if (!window->isVisible())
            continue;
        all += "; " + window->title() + " " + describe(areaOf(*window));
        if (window != panel && dynamic_cast<kit::Panel*>(window))
            others.push_back(areaOf(*window));
    }
    if (app.mainMenu() && !kit::isEmptyRect(app.mainMenu()->menuBarFrame()))
        others.push_back(app.mainMenu()->menuBarFrame());
    SCOPED_TRACE(all);
    EXPECT_TRUE(kit::containsRect(visible, a)) << name << " reaches off the screen: " << describe(a);
    const bool over = std::any_of(others.begin(), others.end(),
                                  [&](const kit::Rect& o) { return !kit::isEmptyRect(kit::intersectionRect(a, o)); });
    if (over) {
        EXPECT_FALSE(freePlaceFor(a.size, others)) << name << " " << describe(a) << " lies over another panel";
    }
}

// Mended: panels opened one after another came over one another (Spelling
// over Find, Character Set over Spelling, Paragraph Styles over the merge
// panel and the style editor) and reached below the screen by their window
// manager's frame. Each now takes a free place whole on the screen while
// there is one, on a 1000-point-high screen framed as a window manager
// frames and on the test's own.
TEST_F(ProgramPanels, PanelsOpenedOneAfterAnotherTakeFreePlacesOnTheScreen)
{
    struct Screen {
        const char* name;
        std::optional<kit::Rect> frame;
        std::optional<kit::Window::FrameMargins> margins;
    };
    const Screen screens[] = {
        {"1280x1000 framed", kit::makeRect(0, 0, 1280, 1000), kit::Window::FrameMargins{1, 0, 1, 5}},
        {"the test's own", std::nullopt, std::nullopt},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        start(screen.frame, screen.margins);
        int apart = 0;
        for (const char* action : {"runFind:", "runSpellCheck:", "runParaStyles:", "runFontPanel:",
                                   "showCharacterSetPanel:", "runMergeData:", "insertMergeToken:"}) {
            kit::Panel* panel = shownBy([&] { choose(action); });
            expectPlacedFreely(panel, action);
            const std::vector<kit::Panel*> shown = shownPanels();
            if (panel && std::none_of(shown.begin(), shown.end(), [&](kit::Panel* other) {
                    return other != panel && kit::intersectsRect(areaOf(*other), areaOf(*panel));
                }))
                ++apart;
        }
        // The style editor, run from the styles list, as it first shows.
        auto* styles = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(false));
        ASSERT_NE(styles, nullptr);
        auto* editor = dynamic_cast<PanelStylesEditor*>(styles->editPanel());
        ASSERT_NE(editor, nullptr);
        StyleInfo* sheet = document_->styleInfo();
        auto* style = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        ASSERT_NE(style, nullptr);
        bool looked = false;
        auto look = kit::Timer::timerWithTimeInterval(
            0.2,
            [&](kit::Timer&) {
                looked = editor->isVisible();
                expectPlacedFreely(editor, "the style editor");
                app_.abortModal();
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(look, kit::ModalPanelRunLoopMode);
        editor->runModalForStyle(style);
        EXPECT_TRUE(looked);
        // On the framed screen there is room for the first five.
        if (screen.frame) {
            EXPECT_GE(apart, 5);
        }
        TearDown();
        SetUp();
    }
}

// Document windows cascade within the screen, the window manager's frame
// included, and a document saved from a window opens beside it, not
// exactly over it.
TEST_F(ProgramPanels, DocumentWindowsCascadeWithinTheScreenAndNeverShareACorner)
{
    start(kit::makeRect(0, 0, 1280, 1000), kit::Window::FrameMargins{1, 0, 1, 5});
    // Typed into, so that opening a file does not take its place.
    document_->setEdited(true);
    const std::string file = folder_ + "/letter.syb";
    ASSERT_TRUE(document_->saveFile(file, false));
    // A copy of the file under another name: the same place stored.
    ASSERT_TRUE(kit::FileManager::copyPath(file, folder_ + "/copy.syb"));
    files_->pushAnswer({1, {folder_ + "/copy.syb"}, {}});
    choose("open:");
    for (int i = 0; i < 6; ++i)
        choose("new:");
    const kit::Rect visible = kit::Window::visibleScreenFrame();
    std::vector<kit::Window*> windows;
    for (LayoutDocument* document : delegate_->documents())
        for (DocumentView* view : document->display().views())
            if (view->window() && view->window()->isVisible())
                windows.push_back(view->window());
    ASSERT_EQ(windows.size(), 8u);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const kit::Rect a = kit::Window::screenAreaForFrame(windows[i]->frame(), windows[i]->styleMask());
        EXPECT_TRUE(kit::containsRect(visible, a)) << windows[i]->title();
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(kit::minX(windows[i]->frame()) == kit::minX(windows[j]->frame()) &&
                         kit::maxY(windows[i]->frame()) == kit::maxY(windows[j]->frame()))
                << windows[i]->title() << " " << describe(windows[i]->frame()) << " lies exactly over "
                << windows[j]->title();
    }
}

// Mended: a panel closed and opened again came back at its own place though
// another panel had come there meanwhile (Paragraph Styles over the Font
// panel's fields, Merge Tokens over Character Set and Find). It comes back
// there only while the place is free, else it takes a free one.
TEST_F(ProgramPanels, APanelComingBackKeepsClearOfThePanelsShownMeanwhile)
{
    struct Case {
        const char* back;
        const char* meanwhile;
    };
    const Case cases[] = {{"runParaStyles:", "runFontPanel:"},
                          {"insertMergeToken:", "showCharacterSetPanel:"},
                          {"insertMergeToken:", "runFind:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.back) + " after " + c.meanwhile);
        start(kit::makeRect(0, 0, 1280, 1000), kit::Window::FrameMargins{1, 0, 1, 5});
        kit::Panel* back = shownBy([&] { choose(c.back); });
        ASSERT_NE(back, nullptr);
        const kit::Rect first = back->frame();
        back->performClose(nullptr);
        settle();
        ASSERT_FALSE(back->isVisible());
        kit::Panel* meanwhile = shownBy([&] { choose(c.meanwhile); });
        ASSERT_NE(meanwhile, nullptr);
        // Where the first had been (a remembered place it may not take).
        meanwhile->setFrameOrigin(first.origin);
        settle();
        choose(c.back);
        EXPECT_TRUE(back->isVisible());
        expectPlacedFreely(back, c.back);
        TearDown();
        SetUp();
    }
}

// Mended (by choice): a file opened from the Open panel came exactly over
// the untitled document the program had made and nobody had typed into. It
// now takes that document's place; an untitled document typed into stays.
TEST_F(ProgramPanels, AFileOpenedOverTheUntouchedUntitledDocumentTakesItsPlace)
{
    struct Case {
        const char* name;
        bool typedInto;
        std::size_t documentsAfter;
    };
    const Case cases[] = {{"untouched", false, 1u}, {"typed into", true, 2u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // A file saved from the same first place the untitled window has.
        LayoutDocument* saved = delegate_->new_(true);
        const std::string file = folder_ + "/letter.syb";
        ASSERT_TRUE(saved->saveFile(file, false));
        saved->close(nullptr);
        settle();
        ASSERT_EQ(delegate_->documents().size(), 1u);
        LayoutDocument* untitled = delegate_->documents().front();
        ASSERT_FALSE(untitled->named());
        if (c.typedInto)
            untitled->setEdited(true);
        files_->pushAnswer({1, {file}, {}});
        choose("open:");
        EXPECT_EQ(delegate_->documents().size(), c.documentsAfter);
        LayoutDocument* opened = delegate_->documents().back();
        EXPECT_TRUE(opened->named());
        if (c.typedInto) {
            kit::Window* a = untitled->display().mainView()->window();
            kit::Window* b = opened->display().mainView()->window();
            EXPECT_FALSE(kit::minX(a->frame()) == kit::minX(b->frame()) && kit::maxY(a->frame()) == kit::maxY(b->frame()));
            untitled->setEdited(false);
        }
        EXPECT_TRUE(alerts_->shown().empty());
        TearDown();
        SetUp();
    }
}

// Every text a panel's interface file shows, and the messages the style
// editor puts in the font accessory, come from the string table: no key a
// panel looks up is missing, and no view shows "Missing String Key".
TEST_F(ProgramPanels, NoPanelShowsAMissingStringKey)
{
    start();
    std::vector<std::string> rows;
    for (const PanelRow& row : delegate_->panelRegistry().rows())
        if (!row.file.empty() || !row.group.empty())
            rows.push_back(row.name);
    for (const std::string& name : rows)
        (void)delegate_->panel(name, true);
    (void)delegate_->inspectorPanel();
    (void)delegate_->mergePanel(true);
    (void)delegate_->tokenPanel(true);
    kit::Object* accessory = delegate_->fontAccessory(true);
    auto* values = dynamic_cast<FontAccessoryValues*>(accessory);
    ASSERT_NE(values, nullptr);
    for (const short language : {short(0), short(255), short(3)})
        values->setLangId(language);
    // The style editor's font field and bullet text tell the accessory
    // what the font panel sets.
    auto* styles = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(true));
    ASSERT_NE(styles, nullptr);
    auto* editor = dynamic_cast<PanelStylesEditor*>(styles->editPanel());
    ASSERT_NE(editor, nullptr);
    editor->runFontPanel(nullptr);
    if (auto* bullet = dynamic_cast<kit::Responder*>(editor->control("bulletText")))
        editor->makeFirstResponder(bullet);
    EXPECT_EQ(delegate_->missing, std::set<std::string>{});

    std::vector<std::string> shown;
    std::function<void(kit::View*)> walk = [&](kit::View* view) {
        if (!view)
            return;
        if (auto* control = dynamic_cast<kit::Control*>(view)) {
            shown.push_back(control->stringValue());
            shown.push_back(control->title());
        }
        if (auto* popup = dynamic_cast<kit::PopUpButton*>(view))
            for (int i = 0; i < popup->numberOfItems(); ++i)
                shown.push_back(popup->itemTitleAtIndex(i));
        if (auto* matrix = dynamic_cast<kit::CellMatrix*>(view))
            for (int r = 0; r < matrix->numberOfRows(); ++r)
                for (int c = 0; c < matrix->numberOfColumns(); ++c)
                    if (kit::Cell* cell = matrix->cellAtRow(r, c)) {
                        shown.push_back(cell->stringValue());
                        shown.push_back(cell->title());
                    }
        if (auto* box = dynamic_cast<kit::Box*>(view))
            shown.push_back(box->title());
        for (const auto& subview : view->subviews())
            walk(subview.get());
    };
    for (kit::Window* window : app_.windows()) {
        shown.push_back(window->title());
        walk(window->contentView());
    }
    walk(values ? dynamic_cast<FontAccessory*>(accessory)->viewSmall() : nullptr);
    walk(values ? dynamic_cast<FontAccessory*>(accessory)->viewLarge() : nullptr);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Missing String Key"), 0);
    EXPECT_GT(shown.size(), 100u);
}

// The words of every flow of the document, a space between words and "|"
// between paragraphs.
std::string wordsOf(const LayoutDocument& document)
{
    std::string out;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList()) {
            out += "|";
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial())
                    out.append(word->text(), std::size_t(std::max(0, word->length()))) += ' ';
        }
    return out;
}

// Mended: a click in the Tabs panel's position field never gave it the
// keyboard: "1.5" typed there went into the document at its caret, or over
// its selected words. A click in any text field of every panel the menus
// bring, and of every pane of the inspector, gives the field the keys: the
// digits typed are the field's, whichever window the desktop handed them
// to, and no document changes (its selected word stays).
TEST_F(ProgramPanels, KeysTypedIntoAnyPanelFieldStayInTheField)
{
    start();
    kit::Window* documentWindow = this->documentWindow();
    ASSERT_NE(documentWindow, nullptr);
    const auto typeIn = [&](kit::Window& window, const std::u16string& keys, unsigned flags = 0) {
        kit::EventScript script(window);
        for (char16_t c : keys) {
            const std::u16string one(1, c);
            script.after(0.01).keyDown(one, flags).keyUp(one, flags);
        }
        script.schedule();
        settle(0.3 + 0.01 * double(keys.size()));
    };
    // "alpha beta" typed, "beta" selected.
    typeIn(*documentWindow, u"alpha beta");
    typeIn(*documentWindow, std::u16string(4, char16_t(0xF702)), kit::ShiftKeyMask);
    const std::string words = wordsOf(*document_);
    ASSERT_EQ(words, "|alpha beta ");

    std::vector<std::string> actions;
    for (const PanelRowCase& row : kPanelRows)
        actions.push_back(row.action);
    actions.push_back("runTabs:");
    const auto centre = [](kit::View* view, kit::Rect r) {
        r = view->convertRectToView(r, nullptr);
        return kit::makePoint(kit::midX(r), kit::midY(r));
    };
    int fields = 0;
    std::set<std::string> panelsWithFields;
    // Every field of the panel's window as it shows now: a click at its
    // middle, "12" typed.
    const auto tryFields = [&](kit::Panel& panel, const std::string& name) {
        struct Target {
            kit::Control* control;
            kit::Point at;
        };
        std::vector<Target> targets;
        std::function<void(kit::View*)> walk = [&](kit::View* view) {
            if (!view)
                return;
            if (auto* field = dynamic_cast<kit::TextField*>(view); field && field->isEditable() &&
                                                                    field->acceptsFirstResponder())
                targets.push_back({field, centre(field, field->bounds())});
            if (auto* matrix = dynamic_cast<kit::CellMatrix*>(view))
                for (int r = 0; r < matrix->numberOfRows(); ++r)
                    for (int c = 0; c < matrix->numberOfColumns(); ++c)
                        if (kit::Cell* cell = matrix->cellAtRow(r, c);
                            dynamic_cast<kit::TextFieldCell*>(cell) && cell->isEnabled() && cell->isEditable())
                            targets.push_back({matrix, centre(matrix, matrix->cellFrameAtRow(r, c))});
            for (const auto& subview : view->subviews())
                walk(subview.get());
        };
        walk(panel.contentView());
        // Those a click reaches where the pane shows now.
        std::erase_if(targets, [&](const Target& t) {
            kit::View* hit = panel.contentView()->hitTest(t.at);
            return hit != t.control && !(hit && hit->superview() == t.control);
        });
        for (std::size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(name + ", field " + std::to_string(i + 1) + " of " + std::to_string(targets.size()));
            const std::string before = targets[i].control->stringValue();
            kit::EventScript(panel).mouseDown(targets[i].at).after(0.05).mouseUp(targets[i].at).schedule();
            settle();
            if (!panel.isVisible())
                break;
            EXPECT_EQ(app_.keyWindow(), &panel);
            // The keys as the desktop hands them over: to the document's
            // window, which kept the desktop's focus beside a panel that
            // never takes it.
            typeIn(*documentWindow, u"12");
            EXPECT_NE(targets[i].control->stringValue().find("12"), std::string::npos)
                << targets[i].control->stringValue();
            EXPECT_EQ(wordsOf(*document_), words);
            // As it was, so that the field lets the next one take the keys
            // (a value out of its range keeps it editing).
            targets[i].control->setStringValue(before);
            ++fields;
            panelsWithFields.insert(name);
        }
    };
    for (const std::string& action : actions) {
        SCOPED_TRACE(action);
        kit::Panel* panel = shownBy([&] { choose(action); });
        if (!panel)
            continue;
        if (action == "inspect:") {
            auto* inspector = dynamic_cast<ZynInspectorPanel*>(panel);
            ASSERT_NE(inspector, nullptr);
            for (int i = 0; i < inspector->popupButton()->numberOfItems(); ++i) {
                inspector->popupButton()->selectItemAtIndex(i);
                inspector->performClick(nullptr);
                settle();
                tryFields(*inspector, "inspector, " + inspector->popupButton()->itemTitleAtIndex(i));
            }
        } else {
            tryFields(*panel, action);
        }
        if (panel->isVisible())
            panel->performClose(nullptr);
        settle();
        // Back in the document: its text and selection as they were.
        documentWindow->makeKeyAndOrderFront();
        settle();
        EXPECT_EQ(wordsOf(*document_), words);
    }
    EXPECT_GE(panelsWithFields.count("runTabs:"), 1u);
    EXPECT_GE(panelsWithFields.count("runFind:"), 1u);
    EXPECT_GT(fields, 10);
    // The selected word is still the document's, for the next keys.
    typeIn(*documentWindow, u"Z");
    EXPECT_EQ(wordsOf(*document_), "|alpha Z ");
}

// Mended: the style editor's Set… showed the font panel, which took no
// click while the editor ran: the paragraph font of a style could not be
// chosen. The font panel's Set now reaches the editor, not the document
// behind it.
TEST_F(ProgramPanels, TheStyleEditorsFontComesFromTheFontPanel)
{
    start();
    choose("runParaStyles:");
    auto* styles = dynamic_cast<PanelStyles*>(delegate_->paragraphStylesPanel(false));
    ASSERT_NE(styles, nullptr);
    auto* editor = dynamic_cast<PanelStylesEditor*>(styles->editPanel());
    ASSERT_NE(editor, nullptr);
    StyleInfo* sheet = document_->styleInfo();
    auto* style = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
    ASSERT_NE(style, nullptr);
    // The font panel as the program shows it (with its accessory, which
    // moves its buttons up), then put away: the editor's Set… brings it.
    delegate_->runFontPanel(nullptr);
    kit::FontPanel* fonts = kit::FontPanel::sharedFontPanel(false);
    ASSERT_NE(fonts, nullptr);
    fonts->orderOut(nullptr);
    const std::string family = "Courier";
    ASSERT_GE(fonts->familyPopUp()->indexOfItemWithTitle(family), 0);

    const auto centre = [](kit::View* view) {
        const kit::Rect r = view->convertRectToView(view->bounds(), nullptr);
        return kit::makePoint(kit::midX(r), kit::midY(r));
    };
    kit::Control* set = nullptr;
    kit::Control* save = nullptr;
    std::function<void(kit::View*)> find = [&](kit::View* view) {
        if (auto* button = dynamic_cast<kit::Button*>(view)) {
            if (button->action() == "runFontPanel:")
                set = button;
            if (button->action() == "saveOnly:")
                save = button;
        }
        for (const auto& subview : view->subviews())
            find(subview.get());
    };
    find(editor->contentView());
    ASSERT_NE(set, nullptr);
    ASSERT_NE(save, nullptr);
    // Set… in the editor; a family chosen in the font panel, a size typed
    // into it (a click in the field gives it the keys) and its Set clicked; Save in the
    // editor. After Set the keys are the editor's again, not the
    // document's behind it.
    auto pickFamily = kit::Timer::timerWithTimeInterval(
        0.4,
        [&](kit::Timer&) {
            fonts->familyPopUp()->selectItemWithTitle(family);
            fonts->familyPopUp()->sendAction();
        },
        false);
    kit::RunLoop::currentRunLoop().addTimer(pickFamily, kit::ModalPanelRunLoopMode);
    kit::Window* keyDuringTyping = nullptr;
    kit::Window* keyAfterSet = nullptr;
    const auto keyAt = [&](double seconds, kit::Window** into) {
        auto look = kit::Timer::timerWithTimeInterval(
            seconds, [into](kit::Timer&) { *into = kit::Application::sharedApplication().keyWindow(); }, false);
        kit::RunLoop::currentRunLoop().addTimer(look, kit::ModalPanelRunLoopMode);
    };
    keyAt(0.9, &keyDuringTyping);
    keyAt(1.3, &keyAfterSet);
    kit::EventScript inEditor(*editor);
    inEditor.at(0.2).mouseDown(centre(set)).after(0.05).mouseUp(centre(set));
    inEditor.at(1.5).mouseDown(centre(save)).after(0.05).mouseUp(centre(save));
    kit::EventScript inFonts(*fonts);
    inFonts.at(0.6).mouseDown(centre(fonts->sizeField())).after(0.05).mouseUp(centre(fonts->sizeField()));
    auto typeSize = kit::Timer::timerWithTimeInterval(
        0.8,
        [&](kit::Timer&) {
            fonts->sizeField()->setStringValue("18");
            fonts->sizeField()->sendAction();
        },
        false);
    kit::RunLoop::currentRunLoop().addTimer(typeSize, kit::ModalPanelRunLoopMode);
    inFonts.at(1.1).mouseDown(centre(fonts->setButton())).after(0.05).mouseUp(centre(fonts->setButton()));
    inEditor.schedule();
    inFonts.schedule();
    auto guard = kit::Timer::timerWithTimeInterval(30.0, [](kit::Timer&) { kit::Application::sharedApplication().abortModal(); },
                                                   false);
    kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
    editor->runModalForStyle(style);
    guard->invalidate();
    EXPECT_TRUE(fonts->isVisible());
    ASSERT_NE(style->font(), nullptr);
    EXPECT_NE(style->font()->familyName().find(family), std::string::npos) << style->font()->fontName();
    EXPECT_EQ(style->font()->pointSize(), 18.0f);
    EXPECT_TRUE(style->definedFlags() & 1);
    EXPECT_EQ(keyDuringTyping, fonts);
    EXPECT_EQ(keyAfterSet, editor);
    EXPECT_EQ(delegate_->missing, std::set<std::string>{});
}

// Mended: the program's notice that it became active went to the delegate
// its main interface file made, still after that delegate was gone and
// another started in its place.
TEST_F(ProgramPanels, BecomingActiveReachesTheDelegateThereIsNotAGoneOne)
{
    {
        std::vector<std::unique_ptr<kit::Object>> made;
        ASSERT_TRUE(kit::NibLoader::loadNibFile("Scrivly.nib", &app_, &made));
        ASSERT_NE(dynamic_cast<Scrivly*>(app_.delegate()), nullptr);
        app_.setMainMenu(nullptr);
        app_.setDelegate(nullptr);
    }
    start();
    auto* qt = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(qt, nullptr);
    emit qt->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(app_.delegate(), delegate_.get());
    EXPECT_EQ(delegate_->documents().size(), 1u);
}

} // namespace
