/*
 * Tests for the character palette loaded from its interface file. They check each code's cell
 * title, enabling and tag, the palette's size limits and key behaviour. They check that clicking a
 * cell types that byte into the key document without taking the keyboard away. They check that the
 * palette follows the font manager's font only while it is on screen. The fixture loads the file
 * with a PaletteOwner that catches the "characterSetPanel" outlet and keeps the top-level objects
 * in made_. TearDown clears the selected font and drops those objects.
 */
#include "view/tests/EditingTestSupport.h"

#include "panels/CharacterSetPanel.h"

#include "appkit/CellMatrix.h"
#include "appkit/EventScript.h"
#include "appkit/NibLoader.h"
#include "appkit/RunLoop.h"
#include "core/Encoding.h"
#include "graphics/FontManager.h"

namespace {

// Fills the owner's outlet as the application delegate's registry does.
class PaletteOwner : public kit::Responder, public kit::NibOwner {
public:
    std::string className() const override { return "PaletteOwner"; }
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        // Any other outlet is refused, and a non-palette object answers false, so SetUp's
        // assertions fail on a wrong file.
        if (name != "characterSetPanel")
            return false;
        panel = dynamic_cast<CharacterSetPanel*>(object);
        return panel != nullptr;
    }
    CharacterSetPanel* panel = nullptr;
};

class CharacterSetPanelTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        CharacterSetPanel::initialize();
        // made_ receives the file's top-level objects and owns them until TearDown clears it.
        ASSERT_TRUE(kit::NibLoader::loadNibFile("CharacterSetPanel.nib", &owner_, &made_));
        ASSERT_NE(owner_.panel, nullptr);
        matrix_ = owner_.panel->characterMatrix();
        ASSERT_NE(matrix_, nullptr);
    }
    void TearDown() override
    {
        // Resetting the font manager keeps one test's chosen font from reaching the next fixture's
        // palette.
        kit::FontManager::sharedFontManager().setSelectedFont(nullptr, false);
        made_.clear();
        EditingTest::TearDown();
    }

    // Codes run row by row: with 16 columns, code 65 would be row 65/16 = 4, column 65%16 = 1.
    kit::Cell* cellFor(int code) const
    {
        const int columns = matrix_->numberOfColumns();
        return matrix_->cellAtRow(code / columns, code % columns);
    }
    kit::Point centreOf(int code) const
    {
        const int columns = matrix_->numberOfColumns();
        // A nil view converts to window coordinates, which is where EventScript places the mouse.
        const kit::Rect r = matrix_->convertRectToView(matrix_->cellFrameAtRow(code / columns, code % columns), nullptr);
        return {kit::midX(r), kit::midY(r)};
    }

    PaletteOwner owner_;
    std::vector<std::unique_ptr<kit::Object>> made_;
    kit::CellMatrix* matrix_ = nullptr;
};

TEST_F(CharacterSetPanelTest, EachCodeIsTitledWithItsCharacterAndControlsAreInactive)
{
    // One cell for each byte code, 0 to 255.
    ASSERT_EQ(matrix_->numberOfRows() * matrix_->numberOfColumns(), 256);
    struct Case {
        int code;
        const char* title;
        bool active;
    };
    // Control codes and codes with no character have empty titles and are inactive. Each cell's
    // tag equals its code, so the action can get the byte back.
    const Case cases[] = {
        {0, "", false},    {8, "", false},    {13, "", false}, {27, "", false},  {31, "", false},
        {32, " ", true},   {65, "A", true},   {126, "~", true}, {127, "", false},
        // Past ASCII the documents' set, not Latin-1.
        {0xA9, "\u2019", true}, {0xFE, "", false}, {0xFF, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(cellFor(c.code)->title(), c.title);
        EXPECT_EQ(cellFor(c.code)->isEnabled(), c.active);
        EXPECT_EQ(cellFor(c.code)->tag(), c.code);
    }
    // Every code with a character is active and shows it.
    int active = 0;
    for (int code = 0; code < 256; ++code) {
        const std::optional<char32_t> ch = CharacterSetPanel::characterForCode(code);
        active += cellFor(code)->isEnabled();
        if (ch) {
            std::string utf8;
            kit::appendUTF8(utf8, *ch);
            EXPECT_EQ(cellFor(code)->title(), utf8) << code;
        }
    }
    // 256 codes, less the 33 control codes (0–31 and 127) and two more inactive ones, leaves 221
    // active cells.
    EXPECT_EQ(active, 256 - 33 - 2);
    EXPECT_EQ(matrix_->target(), owner_.panel);
    EXPECT_EQ(matrix_->action(), "takeCharacterFrom:");
    // The palette cannot become key, even with becomesKeyOnlyIfNeeded requested; the click test
    // relies on this to keep the document's window key.
    EXPECT_FALSE(owner_.panel->canBecomeKeyWindow());
    owner_.panel->setBecomesKeyOnlyIfNeeded(true);
    EXPECT_FALSE(owner_.panel->becomesKeyOnlyIfNeeded());
    EXPECT_EQ(owner_.panel->frameAutosaveName(), "CharacterSetPanel");
    // Never wider or taller than the palette needs.
    const kit::Size big = owner_.panel->windowWillResize(owner_.panel, {1000, 1000});
    const kit::Rect content = kit::Window::contentRectForFrameRect(kit::makeRect(0, 0, big.width, big.height),
                                                                   owner_.panel->styleMask());
    EXPECT_FLOAT_EQ(content.size.width, CharacterSetPanel::MaxWidth);
    EXPECT_FLOAT_EQ(content.size.height, CharacterSetPanel::MaxHeight);
}

TEST_F(CharacterSetPanelTest, AClickTypesTheCodesByteAtTheCaretAndAControlTypesNothing)
{
    type(flow_, "ab");
    first_->beginEditing(nullptr, view_);
    caretAt(0, 0, 1);
    window_->makeKeyAndOrderFront(nullptr);
    window_->makeFirstResponder(view_);
    owner_.panel->orderFront(nullptr);
    // The bytes are worked out through the encoding, so the test follows whatever table the
    // palette uses.
    const unsigned char eAcute = *kit::fromUnicode(kit::Encoding::NeXTSTEP, U'\u00e9');
    const unsigned char dagger = *kit::fromUnicode(kit::Encoding::NeXTSTEP, U'\u2020');

    struct Case {
        int code;
        std::string after;
    };
    // The cases share one text: "ab" with the caret after "a" becomes "aéb", then "aé†b". Codes 8
    // and 127 leave it unchanged.
    const Case cases[] = {
        {eAcute, std::string("a") + char(eAcute) + "b"},
        {dagger, std::string("a") + char(eAcute) + char(dagger) + "b"},
        // Backspace and Delete do not reach the text.
        {8, std::string("a") + char(eAcute) + char(dagger) + "b"},
        {127, std::string("a") + char(eAcute) + char(dagger) + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const kit::Point at = centreOf(c.code);
        kit::EventScript(*owner_.panel).at(0.1).mouseDown(at).after(0.05).mouseUp(at).schedule();
        // The caret's blinking keeps the loop busy: it stops after the click.
        auto stop = kit::Timer::timerWithTimeInterval(0.5, [this](kit::Timer&) { app_->stop(nullptr); }, false);
        kit::RunLoop::currentRunLoop().addTimer(stop, kit::DefaultRunLoopMode);
        app_->run();
        EXPECT_EQ(text(flow_), c.after);
        // The palette never took the keyboard from the document.
        EXPECT_EQ(app_->keyWindow(), window_.get());
    }
}

TEST_F(CharacterSetPanelTest, ThePaletteFollowsTheFontOnlyWhileItIsOnTheScreen)
{
    kit::Font* start = owner_.panel->font();
    ASSERT_NE(start, nullptr);
    const std::string startTitle = owner_.panel->title();
    // The font is chosen before the palette is ever shown.
    kit::FontManager::sharedFontManager().setSelectedFont(font_, false);

    // Hidden: ignored.
    app_->updateWindows();
    // Even a direct update notice is ignored while the palette is off screen.
    owner_.panel->windowDidUpdate(nullptr);
    EXPECT_EQ(owner_.panel->font(), start);
    EXPECT_EQ(owner_.panel->title(), startTitle);

    // Shown and updated: the face of the font in use at the palette's own size.
    owner_.panel->orderFront(nullptr);
    app_->updateWindows();
    kit::Font* followed = owner_.panel->font();
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->fontName(), font_->fontName());
    // Only the face follows the chosen font; the point size stays the palette's own.
    EXPECT_FLOAT_EQ(followed->pointSize(), start->pointSize());
    // Cell 200 is checked as one sample that the cells take the followed font.
    EXPECT_EQ(cellFor(200)->font(), followed);
    EXPECT_NE(owner_.panel->title(), startTitle);
    const std::string followedTitle = owner_.panel->title();

    // Hidden again, a change waits until the palette shows and updates.
    owner_.panel->orderOut();
    kit::FontManager::sharedFontManager().setSelectedFont(start, false);
    app_->updateWindows();
    EXPECT_EQ(owner_.panel->font(), followed);
    EXPECT_EQ(owner_.panel->title(), followedTitle);
    owner_.panel->orderFront(nullptr);
    app_->updateWindows();
    EXPECT_EQ(owner_.panel->font(), start);
}

} // namespace
