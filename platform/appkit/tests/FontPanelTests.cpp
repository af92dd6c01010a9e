/*
 * Tests the shared font panel against a document window whose only view, a FontUser, is first
 * responder, records who sends it changeFont:, and converts its fonts through the font manager.
 * The fixture installs the panel's font manager hooks and fetches the shared panel, then makes the
 * document key. Each test drives the panel either through the font manager (setSelectedFont,
 * orderFrontFontPanel, pending changes) or through its own controls (the family, face and size
 * pop-ups, the size field, and the Set and Revert buttons), then checks both what the panel shows
 * and what reached the view. The panel outlives each test, so teardown clears its font and orders
 * it out.
 */
#include "AppKitTesting.h"

#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/EventScript.h"
#include "appkit/FontPanel.h"
#include "appkit/MenuItem.h"
#include "appkit/Panel.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace kit;

namespace {

// A text view's part: its fonts follow the font panel through changeFont:.
class FontUser : public View {
public:
    explicit FontUser(const Rect& r) : View(r)
    {
        // Each font is converted by the font manager at the time of the call, and the sender is
        // recorded; the tests use this to check that the panel sent the action exactly once, or
        // not at all when nothing changed.
        setAction("changeFont:", [this](Object* sender) -> Object* {
            senders.push_back(sender);
            for (Font*& f : fonts)
                f = FontManager::sharedFontManager().convertFont(f);
            return nullptr;
        });
    }
    // Without this the view could not be made first responder, and changeFont: would not reach it
    // through the chain.
    bool acceptsFirstResponder() const override { return true; }
    std::vector<Font*> fonts;
    std::vector<Object*> senders;
};

class FontPanelTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The tests reach the panel through the font manager's setSelectedFont and
        // orderFrontFontPanel, so the hooks are installed first.
        FontPanel::installFontManagerHooks();
        panel = FontPanel::sharedFontPanel();
        document = std::make_unique<Window>(makeRect(0, 0, 300, 200));
        // The view fills the content view; SetUp makes it first responder once the window is key.
        user = static_cast<FontUser*>(document->contentView()->addSubview(std::make_unique<FontUser>(makeRect(0, 0, 300, 200))));
        document->makeKeyAndOrderFront();
        document->makeFirstResponder(user);
    }
    void TearDown() override
    {
        // The shared panel keeps its state between tests, so its font is cleared and it is hidden
        // before the document window goes.
        panel->setPanelFont(nullptr, false);
        panel->orderOut();
        document.reset();
        AppKitTest::TearDown();
    }

public:
    // Tests compare fonts by pointer, so the same name and size are expected to give the same Font
    // object each time.
    static Font* font(const char* name, float size) { return Font::fontWithName(name, size); }
    void choose(PopUpButton* popup, const std::string& title)
    {
        // An ASSERT in this void helper returns only from choose; the calling test then goes on
        // with the item left unpicked.
        int i = popup->indexOfItemWithTitle(title);
        ASSERT_GE(i, 0) << title;
        popup->chooseItemAtIndex(i);
    }

    FontPanel* panel = nullptr;
    std::unique_ptr<Window> document;
    FontUser* user = nullptr;
};

} // namespace

TEST_F(FontPanelTest, ThePanelShowsTheSelectionsFont)
{
    // With false, the selection counts as a single font, so isMultiple is checked to be false.
    FontManager::sharedFontManager().setSelectedFont(font("Times-Bold", 14), false);
    EXPECT_EQ(panel->familyPopUp()->titleOfSelectedItem(), "Times");
    ASSERT_NE(font("Times-Bold", 14), nullptr);
    EXPECT_NE(panel->facePopUp()->titleOfSelectedItem().find("Bold"), std::string::npos);
    EXPECT_EQ(panel->sizeField()->stringValue(), "14");
    EXPECT_EQ(panel->panelFont(), font("Times-Bold", 14));
    EXPECT_FALSE(panel->isMultiple());
    EXPECT_NE(panel->preview()->stringValue().find("Times"), std::string::npos);

    // Ordered front through the font manager, as runFontPanel: does.
    panel->orderOut();
    // The panel is hidden first, so its being visible can only come from the font manager's call.
    FontManager::sharedFontManager().orderFrontFontPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isFloatingPanel());
}

// The size list shows the size of the selection, whatever was picked in
// it before; a size it does not list comes in among the others, alone.
TEST_F(FontPanelTest, TheSizeListShowsTheSelectionsSize)
{
    struct Step {
        const char* font;
        float size;
        const char* shown;
    };
    // 13 and 9.5 are sizes the list need not hold; each must appear in the list in order and be
    // the one shown.
    const Step steps[] = {
        {"Times-Roman", 14, "14"}, {"Courier", 10, "10"}, {"Times-Roman", 13, "13"},
        {"Helvetica", 9.5f, "9.5"}, {"Times-Roman", 72, "72"},
    };
    // 36 is picked first, so each step shows that the selection's size replaces what was picked
    // before.
    choose(panel->sizePopUp(), "36");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        FontManager::sharedFontManager().setSelectedFont(font(step.font, step.size), false);
        EXPECT_EQ(panel->sizeField()->stringValue(), step.shown);
        EXPECT_EQ(panel->sizePopUp()->titleOfSelectedItem(), step.shown);
        // In order, one odd size at most.
        std::vector<float> sizes;
        // stof throws on a title that is not a number, so every title must parse as a size.
        for (const std::string& title : panel->sizePopUp()->itemTitles())
            sizes.push_back(std::stof(title));
        EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
        EXPECT_LE(sizes.size(), 14u);
    }
    // What Set sets is shown.
    panel->sizeField()->setStringValue("20");
    // The typed 20 goes through Set, and the pop-up then shows it as selected.
    panel->setButton()->performClick();
    EXPECT_EQ(panel->sizePopUp()->titleOfSelectedItem(), "20");
}

TEST_F(FontPanelTest, SetChangesOnlyWhatTheUserChanged)
{
    struct Case {
        const char* what;
        std::function<void(FontPanelTest&)> act;
        std::vector<std::string> after; // of Times-Roman 12, Courier 10, Helvetica-Bold 9
        // The preview is searched for this text, so "12 pt" is what is expected when the size was
        // not changed.
        const char* previewed = "12 pt"; // what the panel shows after Set
    } cases[] = {
        {"family",
         [](FontPanelTest& t) { t.choose(t.panel->familyPopUp(), "Helvetica"); },
         {"Helvetica 12", "Helvetica 10", "Helvetica-Bold 9"}},
        {"typeface",
         [](FontPanelTest& t) {
             PopUpButton* faces = t.panel->facePopUp();
             // The loop picks the last face whose title contains "Bold Italic"; each font then
             // becomes Times-BoldItalic at its own size, Courier and Helvetica included.
             for (int i = 0; i < faces->numberOfItems(); ++i)
                 if (faces->itemTitleAtIndex(i).find("Bold Italic") != std::string::npos)
                     faces->chooseItemAtIndex(i);
         },
         {"Times-BoldItalic 12", "Times-BoldItalic 10", "Times-BoldItalic 9"}},
        {"size typed",
         [](FontPanelTest& t) {
             t.panel->sizeField()->setStringValue("18");
             // performClick enters the typed size, as Return would.
             t.panel->sizeField()->performClick();
         },
         {"Times-Roman 18", "Courier 18", "Helvetica-Bold 18"},
         "18 pt"},
        // Typed and not entered: Set takes it, and shows what it set.
        {"size typed alone",
         [](FontPanelTest& t) { t.panel->sizeField()->setStringValue("18"); },
         {"Times-Roman 18", "Courier 18", "Helvetica-Bold 18"},
         "18 pt"},
        {"size picked",
         [](FontPanelTest& t) { t.choose(t.panel->sizePopUp(), "24"); },
         {"Times-Roman 24", "Courier 24", "Helvetica-Bold 24"},
         "24 pt"},
        {"nothing", [](FontPanelTest&) {}, {"Times-Roman 12", "Courier 10", "Helvetica-Bold 9"}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same three fonts and the same panel font, so no case depends
        // on the one before it.
        user->fonts = {font("Times-Roman", 12), font("Courier", 10), font("Helvetica-Bold", 9)};
        user->senders.clear();
        // true marks the selection as holding more than one font, matching the three fonts the
        // view keeps.
        panel->setPanelFont(font("Times-Roman", 12), true);
        c.act(*this);
        panel->setButton()->performClick();
        std::vector<std::string> names;
        for (Font* f : user->fonts)
            names.push_back(f->fontName() + " " + std::to_string(static_cast<int>(f->pointSize())));
        EXPECT_EQ(names, c.after) << c.what;
        EXPECT_NE(panel->preview()->stringValue().find(c.previewed), std::string::npos)
            << c.what << ": " << panel->preview()->stringValue();
        // When nothing was changed, Set sends no changeFont: at all; otherwise the panel is the
        // only sender.
        if (std::string(c.what) == "nothing")
            EXPECT_TRUE(user->senders.empty());
        else
            EXPECT_EQ(user->senders, (std::vector<Object*>{panel})) << c.what;
        // Nothing stays pending in the font manager.
        EXPECT_EQ(FontManager::sharedFontManager().pendingChange().action, FontAction::NoFontChange);
    }
}

TEST_F(FontPanelTest, TheFontMenuAndRevertWorkThroughThePanel)
{
    user->fonts = {font("Times-Roman", 12)};
    MenuItem bold("Bold", "addFontTrait:");
    // The tag gives the trait: addFontTrait: makes Times-Roman 12 into Times-Bold.
    bold.setTag(BoldFontMask);
    bold.setTarget(panel);
    ASSERT_TRUE(app->sendAction(bold.action(), bold.target(), &bold));
    EXPECT_EQ(user->fonts[0]->fontName(), "Times-Bold");
    MenuItem larger("Larger", "modifyFont:");
    // The tag holds the FontAction, so modifyFont: with SizeUp takes the bold font from 12 to 13
    // points.
    larger.setTag(static_cast<int>(FontAction::SizeUp));
    app->sendAction(larger.action(), panel, &larger);
    EXPECT_EQ(user->fonts[0]->pointSize(), 13.0f);

    // Revert brings back the font shown before the user's changes.
    panel->setPanelFont(font("Palatino-Roman", 11), false);
    choose(panel->familyPopUp(), "Courier");
    EXPECT_EQ(panel->panelFont()->familyName(), "Courier");
    panel->revertButton()->performClick();
    EXPECT_EQ(panel->panelFont(), font("Palatino-Roman", 11));
    EXPECT_EQ(panel->familyPopUp()->titleOfSelectedItem(), font("Palatino-Roman", 11)->familyName());
}

TEST_F(FontPanelTest, AnAccessoryLiesBelowTheControls)
{
    // Adding the 40-point-high accessory makes the content 40 higher and moves the Set button up
    // by 40, so the accessory lies below the controls.
    float before = height(panel->contentRect());
    Rect setBefore = panel->setButton()->frame();
    auto accessory = std::make_unique<View>(makeRect(0, 0, 320, 40));
    View* a = accessory.get();
    EXPECT_EQ(panel->setAccessoryView(std::move(accessory)), nullptr);
    EXPECT_EQ(panel->accessoryView(), a);
    EXPECT_EQ(a->window(), panel);
    EXPECT_EQ(height(panel->contentRect()), before + 40);
    EXPECT_EQ(panel->setButton()->frame().origin.y, setBefore.origin.y + 40);
    // The view handed back is the same one, and the panel's height and the Set button's frame
    // return to what they were.
    std::unique_ptr<View> back = panel->setAccessoryView(nullptr);
    EXPECT_EQ(back.get(), a);
    EXPECT_EQ(height(panel->contentRect()), before);
    EXPECT_EQ(panel->setButton()->frame(), setBefore);
}

// Set given after the size was typed in the panel (the panel key for its
// field) gives the keys back to the window being worked in, where the caret
// shows.
TEST_F(FontPanelTest, SetGivesTheKeysBackToTheMainWindow)
{
    user->fonts = {font("Times-Roman", 12)};
    panel->setPanelFont(font("Times-Roman", 12), false);
    panel->makeKeyAndOrderFront();
    ASSERT_TRUE(panel->isKeyWindow());
    ASSERT_EQ(Application::sharedApplication().mainWindow(), document.get());
    // The typed 18 is applied by Set without Return, and the document is key again afterwards,
    // with the view still first responder.
    panel->sizeField()->setStringValue("18");
    panel->setButton()->performClick();
    ASSERT_EQ(user->fonts.front(), font("Times-Roman", 18));
    EXPECT_TRUE(document->isKeyWindow());
    EXPECT_FALSE(panel->isKeyWindow());
    EXPECT_EQ(document->firstResponder(), user);
}

// While a panel has the keyboard (an inspector's field being typed into),
// the font panel's change still reaches the text of the window being
// edited: the main window's first responder.
TEST_F(FontPanelTest, AChangeReachesTheMainWindowWhileAPanelIsKey)
{
    user->fonts = {font("Times-Roman", 12)};
    Panel inspector(makeRect(400, 0, 200, 100));
    auto* field = static_cast<TextField*>(inspector.contentView()->addSubview(
        std::make_unique<TextField>(makeRect(10, 10, 120, 22), "1.0")));
    // The inspector's delegate is an ActionRecorder for windowDidBecomeKey: only, so it does not
    // answer changeFont: in this first part.
    ActionRecorder inspectorDelegate({"windowDidBecomeKey:"});
    inspector.setDelegate(&inspectorDelegate);
    inspector.makeKeyAndOrderFront();
    field->selectText(nullptr);
    ASSERT_TRUE(inspector.isKeyWindow());
    ASSERT_EQ(inspector.firstResponder(), field);
    ASSERT_EQ(app->mainWindow(), document.get());

    panel->setPanelFont(font("Times-Roman", 12), false);
    panel->orderFront();
    choose(panel->familyPopUp(), "Helvetica");
    // Set clicked with the mouse, as the user does.
    Rect set = panel->setButton()->frame();
    Point at{midX(set), midY(set)};
    // The mouse goes down at the Set button's centre at 0.1 s and up 0.1 s later, and app->run
    // processes these events.
    EventScript(*panel).at(0.1).mouseDown(at).after(0.1).mouseUp(at).schedule();
    app->run();
    // The change skipped the key inspector and its field and reached the main window's view once,
    // with the panel as sender.
    ASSERT_EQ(user->senders, (std::vector<Object*>{panel}));
    EXPECT_EQ(user->fonts.front(), font("Helvetica", 12));
    // The panel keeps the keyboard and its field what was typed.
    EXPECT_TRUE(inspector.isKeyWindow());
    EXPECT_EQ(field->stringValue(), "1.0");

    // A key panel whose own chain answers changeFont: (a pane choosing a
    // font for itself) takes it first.
    ActionRecorder pane({"changeFont:"});
    inspector.setDelegate(&pane);
    choose(panel->sizePopUp(), "24");
    panel->setButton()->performClick();
    EXPECT_EQ(pane.count("changeFont:"), 1);
    EXPECT_EQ(user->fonts.front(), font("Helvetica", 12));
    // pane lives on the stack, so it is detached before the test ends.
    inspector.setDelegate(nullptr);
}
