// The paragraph style editor over a document whose text uses a named style:
// what it shows of the style, what Save writes, what the apply buttons do to
// the paragraphs, and what it refuses. Modal runs are driven by scripted
// clicks and keys in the editor's window.

#include "view/tests/EditingTestSupport.h"

#include "panels/AutoLead.h"
#include "panels/PanelStylesEditor.h"
#include "panels/PanelTabs.h"
#include "panels/tests/OwnStringsHost.h"
#include "text/tests/LayoutInvariant.h"

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/EventScript.h"
#include "appkit/PopUpButton.h"
#include "appkit/RunLoop.h"
#include "appkit/TextField.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/FontManager.h"

#include <cmath>
#include <functional>

namespace {

// A mask with only bit b set, used beside the named masks to spell the definedFlags a save must
// leave.
constexpr int bit(int b) { return 1 << b; }

// Fixture: three typed paragraphs, lengths in points so shown values equal stored ones, two named
// paragraph styles, Body (given font_) and Other, and an editor made with delegate_ as its host.
// The force switch and the tabs working state are class-wide, so both are reset in SetUp and again
// in TearDown, which keeps one test's leftovers out of the next.
class PanelStylesEditorTest : public EditingTest {
public:
    void SetUp() override
    {
        EditingTest::SetUp();
        PanelTabs::resetWorkingState();
        StyleParagraph::setForceParagraphStyleDefinitions(false);
        type(flow_, "one\ntwo\nthree");
        ASSERT_EQ(flow_->paragraphCount(), 3);
        document_->unitsInfo()->setUnits(UNITS_POINTS);
        StyleInfo* sheet = document_->styleInfo();
        ASSERT_NE(sheet, nullptr);
        // Each new entry must be a named style; the two are renamed only once both exist.
        body_ = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        ASSERT_NE(body_, nullptr);
        ASSERT_TRUE(body_->isNamedStyle());
        body_->setFont(font_);
        other_ = dynamic_cast<StyleParagraph*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        ASSERT_NE(other_, nullptr);
        ASSERT_EQ(sheet->renameStyle(body_, std::string("Body"), sheet->paragraphStyles()),
                  StyleInfo::RenameResult::Renamed);
        ASSERT_EQ(sheet->renameStyle(other_, std::string("Other"), sheet->paragraphStyles()),
                  StyleInfo::RenameResult::Renamed);
        editor_ = makePanelStylesEditor(delegate_.get());
        ASSERT_NE(editor_, nullptr);
    }
    void TearDown() override
    {
        // The editor goes first, while the host it was made with still exists.
        editor_.reset();
        StyleParagraph::setForceParagraphStyleDefinitions(false);
        PanelTabs::resetWorkingState();
        EditingTest::TearDown();
    }

    // Controls are found by outlet name; a box counts as ticked when its int value is non-zero.
    kit::Control* field(const char* name) const { return editor_->control(name); }
    std::string shown(const char* name) const { return field(name)->stringValue(); }
    void set(const char* name, const std::string& text) const { field(name)->setStringValue(text); }
    void setTicked(const char* name, bool flag) const { field(name)->setIntValue(flag ? 1 : 0); }
    bool ticked(const char* name) const { return field(name)->intValue() != 0; }
    // Every defined checkbox cleared.
    void untickAll() const
    {
        // Goes through the editor's table of defined boxes, so a case starts with nothing ticked
        // but what it ticks itself.
        for (const auto& box : PanelStylesEditor::definedBoxes())
            setTicked(box.outlet, false);
    }
    // Every paragraph based on Body, with the layout recomputed so later layout checks start from
    // a full one.
    void useBodyEverywhere()
    {
        for (const auto& paragraph : flow_->paragraphList())
            paragraph->setBasedOnStyle(body_);
        flow_->recomputeAll();
    }

    // Searches only the content view's direct subviews, matching on the action name; null when
    // none matches.
    kit::Button* buttonFor(const std::string& action) const
    {
        for (const auto& view : editor_->contentView()->subviews())
            if (auto* button = dynamic_cast<kit::Button*>(view.get()); button && button->action() == action)
                return button;
        return nullptr;
    }
    // The view's bounds taken to window coordinates and their middle, the point a scripted click
    // uses.
    static kit::Point centre(kit::View* view)
    {
        const kit::Rect frame = view->convertRectToView(view->bounds(), nullptr);
        return {kit::midX(frame), kit::midY(frame)};
    }

    // A script in the editor's window; each step a little after the last.
    struct Script {
        explicit Script(kit::Window& window) : events(window) {}
        // Each key is a key-down 0.01 after the last step; every byte becomes one UTF-16 key, read
        // through unsigned char so bytes above 0x7f stay positive. Control bytes such as Return,
        // Tab, Escape and 0x7f go as keys like any other.
        Script& type(const std::string& keys)
        {
            for (char key : keys)
                events.at(at += 0.01).keyDown(std::u16string(1, char16_t(static_cast<unsigned char>(key))));
            return *this;
        }
        // A click is a down 0.1 after the last step and an up 0.05 later; at then moves to the up
        // so the next step follows it.
        Script& click(kit::Point p)
        {
            events.at(at += 0.1).mouseDown(p).after(0.05).mouseUp(p);
            at += 0.05;
            return *this;
        }
        // Something done in the run as the user's hand would (a ruler drag).
        Script& then(std::function<void()> step)
        {
            // The step runs from a one-shot timer 0.05 after the last step, added in the modal
            // panel mode so it fires while the editor's modal run is going. Keys, clicks and steps
            // all advance the same at, so they run in the order written; the timers stay held in
            // steps for the script's life.
            at += 0.05;
            steps.push_back(kit::Timer::timerWithTimeInterval(
                at, [step](kit::Timer&) { step(); }, false));
            kit::RunLoop::currentRunLoop().addTimer(steps.back(), kit::ModalPanelRunLoopMode);
            return *this;
        }
        kit::EventScript events;
        std::vector<std::shared_ptr<kit::Timer>> steps;
        // The first step lands 0.1 in.
        double at = 0.1;
    };

    // The editor's modal run on the style while the script plays; a run the
    // script cannot end is aborted (and the test says so).
    void runEditor(StyleParagraph* style, Script& script)
    {
        // The events are scheduled before the run; runModalForStyle then blocks until a scripted
        // step ends it. The guard, 30 after the script's last step, aborts a run the script failed
        // to end and records that it had to.
        script.events.schedule();
        bool aborted = false;
        auto guard = kit::Timer::timerWithTimeInterval(
            script.at + 30.0,
            [&aborted](kit::Timer&) {
                aborted = true;
                kit::Application::sharedApplication().abortModal();
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(guard, kit::ModalPanelRunLoopMode);
        editor_->runModalForStyle(style);
        // Invalidated so the guard cannot fire in a later run of the same test.
        guard->invalidate();
        EXPECT_FALSE(aborted) << "the script did not end the run";
        EXPECT_FALSE(editor_->isVisible());
    }

    StyleParagraph* body_ = nullptr;
    StyleParagraph* other_ = nullptr;
    std::unique_ptr<PanelStylesEditor> editor_;
};

TEST_F(PanelStylesEditorTest, TheBuilderConnectsEveryControlInTheWindow)
{
    // Every outlet the editor reads must exist and sit in the editor's own window.
    const char* const outlets[] = {"ligatures", "hungPunctuation", "autoKern", "hyphenate", "wordSpace", "tracking",
                                   "leading", "autoLeading", "lineSpacing", "indentLeft", "indentRight",
                                   "indentDeltaFirst", "spaceBefore", "spaceAfter", "spaceBetween",
                                   "startColumnTop", "autonumberLevel", "bulletText", "bulletX", "bulletY",
                                   "fontField", "nameField"};
    for (const char* name : outlets) {
        SCOPED_TRACE(name);
        ASSERT_NE(field(name), nullptr);
        EXPECT_EQ(field(name)->window(), editor_.get());
    }
    // The table behind untickAll and the flag checks holds 19 boxes, each with an outlet in the
    // window.
    ASSERT_EQ(PanelStylesEditor::definedBoxes().size(), 19u);
    for (const auto& box : PanelStylesEditor::definedBoxes()) {
        SCOPED_TRACE(box.outlet);
        ASSERT_NE(field(box.outlet), nullptr);
        EXPECT_EQ(field(box.outlet)->window(), editor_.get());
    }
    // The invisible name fields are cells of their own, off the window.
    ASSERT_NE(field("incomingNameField"), nullptr);
    EXPECT_EQ(field("incomingNameField")->window(), nullptr);
    for (const char* action : {"cancel:", "saveOnly:", "saveAndApplyUnforced:", "saveAndApplyForced:"})
        EXPECT_NE(buttonFor(action), nullptr) << action;
    // The editor's tabs panel has its apply disabled and works on the editor's own ruler.
    ASSERT_NE(editor_->tabsPanel(), nullptr);
    EXPECT_TRUE(editor_->tabsPanel()->disableApply());
    EXPECT_EQ(editor_->tabsPanel()->ruler(), editor_->ruler());
}

// Every caption is drawn whole: its frame (or its matrix cell) holds its
// text in the captions' font with the box beside it, no two controls
// overlap, and all lie inside the window.
TEST_F(PanelStylesEditorTest, EveryCaptionFitsItsFrameAndNoControlsOverlap)
{
    kit::Font* font = PanelStylesEditor::captionFont();
    ASSERT_NE(font, nullptr);
    // The room a caption needs: its text width in the caption font, plus the box's width for
    // switches and radio cells; plain labels have no box.
    const auto needs = [](const std::string& caption, bool box) {
        return PanelStylesEditor::captionWidth(caption) + (box ? PanelStylesEditor::CaptionBoxWidth : 0.0f);
    };
    kit::View* content = editor_->contentView();
    const kit::Rect bounds = content->bounds();
    std::vector<kit::Rect> frames;
    int captions = 0;
    for (const auto& view : content->subviews()) {
        const kit::Rect frame = view->frame();
        frames.push_back(frame);
        EXPECT_TRUE(kit::containsRect(bounds, frame)) << "a view leaves the window at x " << frame.origin.x;
        // Only switch and radio buttons carry captions; other buttons are skipped here but their
        // frames still enter the overlap check.
        if (auto* button = dynamic_cast<kit::Button*>(view.get())) {
            const kit::ButtonType type = button->buttonType();
            if (type != kit::ButtonType::Switch && type != kit::ButtonType::Radio)
                continue;
            SCOPED_TRACE(button->title());
            EXPECT_EQ(button->font(), font);
            EXPECT_GE(frame.size.width, needs(button->title(), true));
            ++captions;
        } else if (auto* matrix = dynamic_cast<kit::CellMatrix*>(view.get())) {
            for (int row = 0; row < matrix->numberOfRows(); ++row)
                for (int column = 0; column < matrix->numberOfColumns(); ++column) {
                    kit::Cell* cell = matrix->cellAtRow(row, column);
                    SCOPED_TRACE(cell->title());
                    EXPECT_EQ(cell->font(), font);
                    EXPECT_GE(matrix->cellSize().width, needs(cell->title(), true));
                    ++captions;
                }
            EXPECT_GE(frame.size.width, matrix->cellSize().width * float(matrix->numberOfColumns()));
        } else if (auto* label = dynamic_cast<kit::TextField*>(view.get()); label && !label->isEditable() &&
                                                                             !label->isBordered() && !label->isBezeled()) {
            // Labels are the text fields that cannot be edited and have no border or bezel.
            SCOPED_TRACE(label->stringValue());
            EXPECT_EQ(label->font(), font);
            EXPECT_GE(frame.size.width, needs(label->stringValue(), false));
            ++captions;
        }
    }
    // The 19 defined boxes, the flags, the two radio rows and the labels.
    EXPECT_GE(captions, 19 + 4 + 8);
    // Two frames overlap only when they share positive width and height: frames spanning x 0 to 50
    // and 50 to 100 give an across of 0 and pass, so touching edges are allowed.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            const float across = std::min(kit::maxX(frames[i]), kit::maxX(frames[j])) -
                                 std::max(frames[i].origin.x, frames[j].origin.x);
            const float down = std::min(kit::maxY(frames[i]), kit::maxY(frames[j])) -
                               std::max(frames[i].origin.y, frames[j].origin.y);
            EXPECT_FALSE(across > 0 && down > 0)
                << "views " << i << " and " << j << " overlap at " << frames[j].origin.x << "," << frames[j].origin.y;
        }
}

// A builder that leaves controls out still gives a working editor.
TEST_F(PanelStylesEditorTest, MissingControlsBecomeEmptyCells)
{
    // No builder runs here; awakeFromNib must fill the outlets the editor reads with empty cells,
    // so inspect and save still work on them.
    PanelStylesEditor bare;
    bare.setPanelHost(delegate_.get());
    bare.awakeFromNib();
    for (const char* name : {"leading", "autoLeading", "bulletX", "nameField", "isFontDefined"})
        ASSERT_NE(bare.control(name), nullptr) << name;
    // The same stored leading as the first display case below, shown as +2.0.
    body_->setLeading(111112.0f);
    bare.inspectStyle(body_);
    EXPECT_EQ(bare.control("leading")->stringValue(), "+2.0");
    EXPECT_EQ(bare.control("nameField")->stringValue(), "Body");
    // Tracking is saved only because its box is ticked.
    bare.control("isTrackingDefined")->setIntValue(1);
    bare.control("tracking")->setStringValue("3");
    ASSERT_EQ(bare.updateStyleFromPanel(), &bare);
    EXPECT_FLOAT_EQ(body_->tracking(), 3.0f);
}

// What each field shows of the style and which checkboxes are ticked.
TEST_F(PanelStylesEditorTest, AStyleShowsInTheFieldsWithItsDefinedBits)
{
    // change alters Body; outlet and text are the field and what it must show; definedOutlet is
    // the box that must be ticked.
    struct Case {
        const char* name;
        std::function<void(StyleParagraph*)> change;
        const char* outlet;
        const char* text;
        const char* definedOutlet;
    };
    const Case cases[] = {
        {"automatic +2", [](StyleParagraph* s) { s->setLeading(111112.0f); }, "leading", "+2.0", "isLeadingDefined"},
        {"automatic -1.5", [](StyleParagraph* s) { s->setLeading(111108.5f); }, "leading", "-1.5", "isLeadingDefined"},
        {"absolute 14", [](StyleParagraph* s) { s->setLeading(14.0f); }, "leading", "14", "isLeadingDefined"},
        {"column top", [](StyleParagraph* s) { s->setColumnStart(3); }, "startColumnTop", "1",
         "isColumnStartDefined"},
        {"level", [](StyleParagraph* s) { s->setAutonumberLevel(4); }, "autonumberLevel", "4",
         "isAutonumberLevelDefined"},
        {"indent", [](StyleParagraph* s) { s->setIndentLeft(36.0f); }, "indentLeft", "36", "isIndentDefined"},
        {"space after", [](StyleParagraph* s) { s->setSpaceAfter(6.0f); }, "spaceAfter", "6", "isSpaceAfterDefined"},
        {"bullet", [](StyleParagraph* s) { s->makeBullet("*", nullptr, 9, 1.5f, nullptr); s->setDefinedFlags(s->definedFlags() | StyleBulletMask); },
         "bulletX", "9.00", "isBulletDefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is on while the case changes Body, so the setter marks its attribute defined,
        // and off again before inspecting. The changes build up on Body from case to case, so the
        // check of every box against definedFlags also covers the boxes earlier cases ticked.
        StyleParagraph::setForceParagraphStyleDefinitions(true);
        c.change(body_);
        StyleParagraph::setForceParagraphStyleDefinitions(false);
        editor_->inspectStyle(body_);
        EXPECT_EQ(shown(c.outlet), c.text);
        EXPECT_TRUE(ticked(c.definedOutlet));
        for (const auto& box : PanelStylesEditor::definedBoxes())
            EXPECT_EQ(ticked(box.outlet), (body_->definedFlags() & bit(box.bit)) != 0) << box.outlet;
    }
    // The bullet case runs last, so its text and vertical offset are still shown here.
    EXPECT_EQ(shown("bulletY"), "1.50");
    EXPECT_EQ(shown("bulletText"), "*");
    // Ticking automatic leading on an absolute leading starts at +0.0.
    field("autoLeading")->setIntValue(1);
    // windowChanged is told which control changed, as that control's action would tell it.
    editor_->windowChanged(field("autoLeading"));
    EXPECT_EQ(shown("leading"), "+0.0");
    EXPECT_TRUE(ticked("isLeadingDefined"));
}

// What Save writes: the ticked attributes only, in their stored form.
TEST_F(PanelStylesEditorTest, SaveWritesTheTickedAttributes)
{
    // fill sets the fields, check reads Body back, and flags is the exact definedFlags the save
    // must leave.
    struct Case {
        const char* name;
        std::function<void(PanelStylesEditorTest&)> fill;
        std::function<void(const StyleParagraph*)> check;
        int flags;
    };
    const Case cases[] = {
        {"automatic leading 1.5",
         [](PanelStylesEditorTest& t) {
             t.setTicked("isLeadingDefined", true);
             t.setTicked("autoLeading", true);
             t.set("leading", "1.5");
         },
         [](const StyleParagraph* s) { EXPECT_FLOAT_EQ(s->absoluteLeading(), 111111.5f); }, bit(4)},
        {"absolute leading 10000",
         [](PanelStylesEditorTest& t) {
             t.setTicked("isLeadingDefined", true);
             t.setTicked("autoLeading", false);
             // 10000 absolute is accepted; the refused cases of a later test hold 10000.5 and
             // 20000.
             t.set("leading", "10000");
         },
         [](const StyleParagraph* s) { EXPECT_FLOAT_EQ(s->absoluteLeading(), 10000.0f); }, bit(4)},
        {"only the font",
         [](PanelStylesEditorTest& t) { t.setTicked("isFontDefined", true); },
         [this](const StyleParagraph* s) { EXPECT_EQ(s->font(), font_); }, StyleFontMask | StyleSizeMask},
        {"column top and level",
         [](PanelStylesEditorTest& t) {
             t.setTicked("isColumnStartDefined", true);
             // Ticking startColumnTop stores a column start of 3, the value the display test sets
             // to see this box ticked.
             t.setTicked("startColumnTop", true);
             t.setTicked("isAutonumberLevelDefined", true);
             // 32 is accepted; 33 is among the refused values of a later test.
             t.set("autonumberLevel", "32");
         },
         [](const StyleParagraph* s) {
             EXPECT_EQ(s->columnStart(), 3);
             EXPECT_EQ(s->autonumberLevel(), 32);
         },
         bit(26) | bit(29)},
        {"spaces and indents",
         [](PanelStylesEditorTest& t) {
             // One box covers the left, right and first-line indents.
             t.setTicked("isIndentDefined", true);
             t.set("indentLeft", "18");
             t.set("indentRight", "9");
             t.set("indentDeltaFirst", "-9");
             t.setTicked("isSpaceBetweenDefined", true);
             t.set("spaceBetween", "4.5");
         },
         [](const StyleParagraph* s) {
             EXPECT_FLOAT_EQ(s->indentLeft(), 18.0f);
             EXPECT_FLOAT_EQ(s->indentRight(), 9.0f);
             EXPECT_FLOAT_EQ(s->indentDeltaFirst(), -9.0f);
             EXPECT_FLOAT_EQ(s->spaceBetween(), 4.5f);
         },
         bit(24) | bit(19)},
        {"based on and next",
         [this](PanelStylesEditorTest& t) {
             t.setTicked("isBasedOnStyleDefined", true);
             // Pop-ups are chosen by title; Other is both the based-on and the next style.
             editor_->basedOnStylePopupButton()->selectItemWithTitle("Other");
             t.setTicked("isNextStyleDefined", true);
             editor_->styleAfterPopupButton()->selectItemWithTitle("Other");
         },
         [this](const StyleParagraph* s) {
             EXPECT_EQ(s->basedOnStyle(), other_);
             EXPECT_EQ(s->nextParagraphStyle(), other_);
         },
         bit(25) | bit(23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from Body shown fresh with every box cleared, so the flags must equal
        // exactly what the case ticked.
        editor_->inspectStyle(body_);
        untickAll();
        c.fill(*this);
        ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
        EXPECT_EQ(body_->definedFlags(), c.flags);
        c.check(body_);
    }
}

// Only the font defined: a paragraph of the style takes every other
// attribute from the style it is based on.
TEST_F(PanelStylesEditorTest, OnlyTheFontDefinedLeavesTheRestToTheBasedOnStyle)
{
    // Other's alignment and space before are first set through the switch; the editor then
    // redefines Other with only those two ticked.
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    other_->setAlignment(2);
    other_->setSpaceBefore(12.0f);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    editor_->inspectStyle(body_);
    untickAll();
    setTicked("isFontDefined", true);
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    // After this save Body defines nothing but its font and size.
    ASSERT_EQ(body_->definedFlags(), StyleFontMask | StyleSizeMask);
    // Body is based on Other; a paragraph based on Body follows Other where
    // Body defines nothing.
    editor_->inspectStyle(other_);
    untickAll();
    setTicked("isAlignmentDefined", true);
    editor_->alignmentMatrix()->selectCellWithTag(2);
    setTicked("isSpaceBeforeDefined", true);
    set("spaceBefore", "12");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    // Body shown again keeps its font box ticked from that save; the based-on choice adds one bit
    // to it.
    editor_->inspectStyle(body_);
    setTicked("isBasedOnStyleDefined", true);
    editor_->basedOnStylePopupButton()->selectItemWithTitle("Other");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    EXPECT_EQ(body_->definedFlags(), StyleFontMask | StyleSizeMask | bit(25));
    TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    paragraph->setBasedOnStyle(other_);
    paragraph->setBasedOnStyle(body_);
    // Alignment and space before come from Other through Body's based-on link, while the font
    // comes from Body.
    EXPECT_EQ(paragraph->paragraphStyle()->alignment(), 2);
    EXPECT_FLOAT_EQ(paragraph->paragraphStyle()->spaceBefore(), 12.0f);
    EXPECT_EQ(paragraph->paragraphStyle()->font(), font_);
}

TEST_F(PanelStylesEditorTest, AnEmptiedBulletIsRemoved)
{
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    // A bullet with offsets 18 and 0, made with the switch on so the bullet counts as defined.
    body_->updateBullet("*", font_, 18, 0, nullptr);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    ASSERT_NE(body_->bullet(), nullptr);
    editor_->inspectStyle(body_);
    ASSERT_TRUE(ticked("isBulletDefined"));
    set("bulletText", "");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    EXPECT_EQ(body_->bullet(), nullptr);
    // And a typed one comes back with its offsets.
    set("bulletText", "\xe2\x80\xa2"); // a bullet the documents' set holds
    set("bulletX", "12");
    set("bulletY", "-2");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    ASSERT_NE(body_->bullet(), nullptr);
    EXPECT_EQ(body_->bullet()->text.size(), 1u);
    EXPECT_FLOAT_EQ(body_->bullet()->offset.x, 12.0f);
    EXPECT_FLOAT_EQ(body_->bullet()->offset.y, -2.0f);
    EXPECT_TRUE(body_->definedFlags() & StyleBulletMask);
}

TEST_F(PanelStylesEditorTest, LengthsFollowTheDocumentsUnit)
{
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body_->setIndentLeft(72.0f);
    body_->setSpaceBefore(36.0f);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    editor_->inspectStyle(body_);
    EXPECT_EQ(shown("indentLeft"), "72");
    // Switching the document to inches and refreshing the panel reshows the same stored lengths:
    // 72 points as 1, 36 as 0.5.
    document_->unitsInfo()->setUnits(UNITS_INCHES);
    editor_->updatePanel(nullptr);
    EXPECT_EQ(shown("indentLeft"), "1");
    EXPECT_EQ(shown("spaceBefore"), "0.5");
    // Saved in inches, stored in points.
    set("indentLeft", "2");
    // 2 typed in inches is stored as 144 points.
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    EXPECT_FLOAT_EQ(body_->indentLeft(), 144.0f);
    // The ruler is as wide as the page.
    EXPECT_FLOAT_EQ(editor_->ruler()->frame().size.width, document_->pageList().pageSize().width);
}

// In a document counted in inches the lengths are labelled, shown and taken
// in inches. A value past the page is refused with a beep at the Return and
// stays in the field, the editor open; the Return after the value is put
// right enters it and then saves through the default button.
TEST_F(PanelStylesEditorTest, LengthFieldsTakeTheDocumentsUnitAndReturnEntersTheValueFirst)
{
    document_->unitsInfo()->setUnits(UNITS_INCHES);
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body_->setIndentLeft(72.0f);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    editor_->inspectStyle(body_);
    EXPECT_EQ(shown("indentLeft"), "1");
    std::vector<std::string> captions;
    // The unit captions are the controls tagged UNITS_LABEL_TAG: six of them, each the inches
    // abbreviation.
    for (const auto& view : editor_->contentView()->subviews())
        if (auto* label = dynamic_cast<kit::Control*>(view.get()); label && label->tag() == UNITS_LABEL_TAG)
            captions.push_back(label->stringValue());
    EXPECT_EQ(captions, std::vector<std::string>(6, UnitsAbbreviationText(UNITS_INCHES, delegate_.get())));

    // Beeps are counted from here, so only the run's own beeps are checked.
    const int beeps = alerts_->beeps();
    std::string refusedText;
    bool openAfterRefusal = false;
    int beepsAtRefusal = 0;
    Script script(*editor_);
    // The field's text is selected first, so the typed digits replace it.
    script.then([&] { field("indentLeft")->selectText(nullptr); });
    // 9 inches is past the page, so this Return is refused with a beep and the run goes on.
    script.type("9\r");
    // Read inside the run, after the refusal: the field still shows 9 and the editor is still
    // open.
    script.then([&] {
        refusedText = shown("indentLeft");
        openAfterRefusal = editor_->isVisible();
        beepsAtRefusal = alerts_->beeps();
        field("indentLeft")->selectText(nullptr);
    });
    // 2 inches is in range; this Return enters it and then saves through the default button,
    // ending the run.
    script.type("2\r");
    runEditor(body_, script);
    EXPECT_EQ(refusedText, "9");
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(beepsAtRefusal, beeps + 1);
    EXPECT_FLOAT_EQ(body_->indentLeft(), 144.0f);
    // Only the refusal beeped in the whole run.
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
}

// Bad input: the save is refused, a refused name shows the last accepted
// name again, a refused value stays in its field to be put right, and
// neither the style nor its name has changed.
TEST_F(PanelStylesEditorTest, RefusedValuesChangeNothing)
{
    // Body defines leading 14, indent 10, level 2 and tracking 1, the values a refused field must
    // leave in place.
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body_->setLeading(14.0f);
    body_->setIndentLeft(10.0f);
    body_->setAutonumberLevel(2);
    body_->setTracking(1.0f);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    const std::string tooLong(256, 'a');
    struct Case {
        const char* outlet; // the field typed into
        std::string typed;
        const char* restored; // what a refused name shows after
        bool alert;           // a name refused with an alert, a value with a beep
    };
    // Names are refused with an alert and shown again as Body; values with a beep, their typed
    // text kept. restored is read only when alert is set, so the null of the wordSpace case is
    // never used.
    const Case cases[] = {
        {"nameField", "", "Body", true},
        {"nameField", "No Style", "Body", true},
        {"nameField", "Other", "Body", true},
        {"nameField", tooLong, "Body", true},
        {"nameField", "\xe6\x97\xa5\xe6\x9c\xac", "Body", true},
        {"nameField", "Bo\tdy", "Body", true},
        {"nameField", "Bo\x7f" "dy", "Body", true},
        {"nameField", "\xff\xfe", "Body", true},
        {"tracking", "nan", "1", false},
        {"tracking", "inf", "1", false},
        {"tracking", "-inf", "1", false},
        {"tracking", "abc", "1", false},
        {"tracking", "1e40", "1", false},
        {"tracking", "", "1", false},
        {"indentLeft", "10000", "10", false},
        {"indentLeft", "-700", "10", false},
        {"indentRight", "620", "0", false},
        {"autonumberLevel", "33", "2", false},
        {"autonumberLevel", "-1", "2", false},
        {"autonumberLevel", "2.5", "2", false},
        {"leading", "-1", "14", false},
        {"leading", "10000.5", "14", false},
        {"leading", "20000", "14", false},
        {"leading", "nan", "14", false},
        {"lineSpacing", "0", "1", false},
        {"spaceBefore", "1e9", "0", false},
        {"wordSpace", "inf", nullptr, false},
        {"bulletText", "\xe6\x97\xa5", "", false},
        {"bulletX", "nan", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outlet) + " " + c.typed.substr(0, 20));
        editor_->inspectStyle(body_);
        // A copy taken before the save, compared after it to show the refused save changed no
        // attribute.
        const std::unique_ptr<StyleParagraph> before = body_->copy();
        const int flags = body_->definedFlags();
        const int beeps = alerts_->beeps();
        const std::size_t alerts = alerts_->shown().size();
        // Everything ticked, so that every field is read.
        for (const auto& box : PanelStylesEditor::definedBoxes())
            setTicked(box.outlet, true);
        set(c.outlet, c.typed);
        // With every box ticked, one bad field is enough for updateStyleFromPanel to return null.
        EXPECT_EQ(editor_->updateStyleFromPanel(), nullptr);
        EXPECT_EQ(shown(c.outlet), c.alert ? std::string(c.restored) : c.typed);
        EXPECT_EQ(body_->styleName(), std::optional<std::string>("Body"));
        EXPECT_EQ(body_->definedFlags(), flags);
        EXPECT_EQ(body_->differencesFromStyle(before.get()), 0);
        // The leading is also checked on its own, at the 14 set above.
        EXPECT_FLOAT_EQ(body_->absoluteLeading(), 14.0f);
        EXPECT_EQ(alerts_->shown().size(), alerts + (c.alert ? 1 : 0));
        EXPECT_EQ(alerts_->beeps(), beeps + (c.alert ? 0 : 1));
        // The switch is off again after every refused save.
        EXPECT_FALSE(StyleParagraph::forceParagraphStyleDefinitions());
    }
}

// A based-on style that would close a loop is refused; the style itself
// chosen stands for none.
TEST_F(PanelStylesEditorTest, BasedOnStylesNeverLoop)
{
    // Other based on Body is accepted first; Body based on Other would then close a loop.
    editor_->inspectStyle(other_);
    setTicked("isBasedOnStyleDefined", true);
    editor_->basedOnStylePopupButton()->selectItemWithTitle("Body");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    ASSERT_EQ(other_->basedOnStyle(), body_);
    editor_->inspectStyle(body_);
    setTicked("isBasedOnStyleDefined", true);
    editor_->basedOnStylePopupButton()->selectItemWithTitle("Other");
    const int beeps = alerts_->beeps();
    EXPECT_EQ(editor_->updateStyleFromPanel(), nullptr);
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    // The refusal left Body's based-on style unset.
    EXPECT_EQ(body_->basedOnStyle(), nullptr);
    // Choosing Body for Body itself is taken as no based-on style, and the save goes through.
    editor_->basedOnStylePopupButton()->selectItemWithTitle("Body");
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    EXPECT_EQ(body_->basedOnStyle(), nullptr);
}

// The class-wide switch that makes every setter mark its attribute is back
// to what it was after every save, refused or not.
TEST_F(PanelStylesEditorTest, TheForceSwitchIsRestoredOnEveryExit)
{
    struct Case {
        const char* name;
        std::function<void(PanelStylesEditorTest&)> fill;
        std::function<bool(PanelStylesEditor&)> save;
        bool succeeds;
    };
    // save returns the editor or null, and comparing it with succeeds treats non-null as success;
    // the name and value cases are refused.
    const Case cases[] = {
        {"save", [](PanelStylesEditorTest&) {}, [](PanelStylesEditor& e) { return e.updateStyleFromPanel(); }, true},
        {"apply", [](PanelStylesEditorTest&) {},
         [](PanelStylesEditor& e) { return e._saveAndApply(nullptr, false); }, true},
        {"apply to all", [](PanelStylesEditorTest&) {},
         [](PanelStylesEditor& e) { return e._saveAndApply(nullptr, true); }, true},
        {"refused name", [](PanelStylesEditorTest& t) { t.set("nameField", "Other"); },
         [](PanelStylesEditor& e) { return e.updateStyleFromPanel(); }, false},
        {"refused value",
         [](PanelStylesEditorTest& t) {
             t.setTicked("isTrackingDefined", true);
             t.set("tracking", "x");
         },
         [](PanelStylesEditor& e) { return e.updateStyleFromPanel(); }, false},
    };
    // Each case runs with the switch off and then on before the save, and the switch must come
    // back to that value; it is cleared after each so the next case sets it itself.
    for (const bool was : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (was ? " (on before)" : " (off before)"));
            editor_->inspectStyle(body_);
            c.fill(*this);
            StyleParagraph::setForceParagraphStyleDefinitions(was);
            EXPECT_EQ(c.save(*editor_), c.succeeds);
            EXPECT_EQ(StyleParagraph::forceParagraphStyleDefinitions(), was);
            StyleParagraph::setForceParagraphStyleDefinitions(false);
        }
}

// Apply keeps what a paragraph set itself; Apply to All replaces it. Both
// leave the layout as a full one and the document edited.
TEST_F(PanelStylesEditorTest, ApplyForcedAndUnforced)
{
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "unforced");
        // Each pass resets Body's alignment and space before to 0 and bases every paragraph on
        // Body again.
        StyleParagraph::setForceParagraphStyleDefinitions(true);
        body_->setAlignment(0);
        body_->setSpaceBefore(0.0f);
        StyleParagraph::setForceParagraphStyleDefinitions(false);
        useBodyEverywhere();
        // The second paragraph aligns itself to the right.
        StyleParagraph* own = flow_->paragraphAtIndex(1)->paragraphStyle();
        own->setDefinedFlags(own->definedFlags() | StyleAlignmentMask);
        own->setAlignment(1);
        document_->setEdited(false);

        Script script(*editor_);
        // The fields are filled inside the run, after runModalForStyle has shown Body; the apply
        // button clicked next ends the run.
        script.then([this] {
            setTicked("isAlignmentDefined", true);
            editor_->alignmentMatrix()->selectCellWithTag(2);
            setTicked("isSpaceBeforeDefined", true);
            set("spaceBefore", "6");
        });
        script.click(centre(buttonFor(forced ? "saveAndApplyForced:" : "saveAndApplyUnforced:")));
        runEditor(body_, script);

        EXPECT_EQ(flow_->paragraphAtIndex(0)->paragraphStyle()->alignment(), 2);
        EXPECT_EQ(flow_->paragraphAtIndex(1)->paragraphStyle()->alignment(), forced ? 2 : 1);
        EXPECT_EQ(flow_->paragraphAtIndex(2)->paragraphStyle()->alignment(), 2);
        // No paragraph defines its own space before, so all three take 6 either way.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(flow_->paragraphAtIndex(i)->paragraphStyle()->spaceBefore(), 6.0f) << i;
        // An empty difference means the layout after the apply matches a full one.
        EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
        EXPECT_FALSE(StyleParagraph::forceParagraphStyleDefinitions());
    }
}

// A level changed by the editor renumbers the paragraphs that use it.
TEST_F(PanelStylesEditorTest, AChangedLevelRenumbers)
{
    useBodyEverywhere();
    editor_->inspectStyle(body_);
    // Level 1 is given to every paragraph through the forced apply.
    setTicked("isAutonumberLevelDefined", true);
    set("autonumberLevel", "1");
    ASSERT_EQ(editor_->_saveAndApply(nullptr, true), editor_.get());
    EXPECT_TRUE(editor_->autonumberingChanged());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(flow_->paragraphAtIndex(i)->autonumberLevel(), 1) << i;
    EXPECT_EQ(layoutcheck::differenceFromFullLayout(*flow_), "");
    // Applying again with the level unchanged reports no autonumbering change.
    ASSERT_EQ(editor_->_saveAndApply(nullptr, true), editor_.get());
    EXPECT_FALSE(editor_->autonumberingChanged());
}

// Cancel, and closing with Escape, after a rename give the style its old
// name back; a Tab out of the name field renamed it meanwhile.
TEST_F(PanelStylesEditorTest, CancelAfterARenameRestoresTheName)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        std::optional<std::string> during;
        Script script(*editor_);
        // 0x7f clears the name field's text, Heading is typed, and the Tab out of the field
        // renames the style during the run.
        script.type("\x7f" "Heading\t");
        // Read after the Tab and before Escape or Cancel.
        script.then([&] { during = body_->styleName(); });
        if (escape)
            script.type("\x1b");
        else
            script.click(centre(buttonFor("cancel:")));
        runEditor(body_, script);
        EXPECT_EQ(during, std::optional<std::string>("Heading"));
        EXPECT_EQ(body_->styleName(), std::optional<std::string>("Body"));
        // No style named Heading is left in the sheet.
        EXPECT_EQ(document_->styleInfo()->styleWithName(std::string("Heading"), document_->styleInfo()->paragraphStyles()),
                  nullptr);
    }
}

// A rename keeps what the pop-ups chose; Save after it keeps the name.
TEST_F(PanelStylesEditorTest, ARenameKeepsThePopupsChoices)
{
    editor_->inspectStyle(body_);
    setTicked("isBasedOnStyleDefined", true);
    editor_->basedOnStylePopupButton()->selectItemWithTitle("Other");
    set("nameField", "Text");
    // changeName renames from the name field at once, without a save.
    editor_->changeName(nullptr);
    EXPECT_EQ(body_->styleName(), std::optional<std::string>("Text"));
    EXPECT_EQ(editor_->basedOnStylePopupButton()->titleOfSelectedItem(), "Other");
    // The new name appears in the based-on pop-up while its selection stays on Other.
    EXPECT_NE(editor_->basedOnStylePopupButton()->indexOfItemWithTitle("Text"), -1);
    ASSERT_EQ(editor_->updateStyleFromPanel(), editor_.get());
    EXPECT_EQ(body_->basedOnStyle(), other_);
    EXPECT_EQ(body_->styleName(), std::optional<std::string>("Text"));
}

// The ruler edits the shared tab records; when the run ends they hold the
// edited paragraph's stops again, not the style's.
TEST_F(PanelStylesEditorTest, TheTabRecordsGoBackToTheEditedParagraph)
{
    // Two stops for Body; the paragraph being edited has none.
    const StyleTabStop stops[] = {{100.0f, 0, 0}, {200.0f, 2, 0}};
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body_->setTabs(stops, 2);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    // Editing begins so there is a current paragraph whose stops the shared records go back to.
    first_->beginEditing(nullptr, view_);
    ASSERT_TRUE(view_->isEditing());
    PanelTabs& shared = *editor_->tabsPanel();
    for (const char* ending : {"cancel:", "saveOnly:"}) {
        SCOPED_TRACE(ending);
        int duringRun = -1;
        Script script(*editor_);
        // Read during the run, when the shared records hold Body's two stops.
        script.then([&] { duringRun = shared.numTabs(); });
        script.click(centre(buttonFor(ending)));
        runEditor(body_, script);
        EXPECT_EQ(duringRun, 2);
        // After both Cancel and Save the records match the current paragraph again, which has 0
        // stops.
        EXPECT_EQ(shared.numTabs(), flow_->currentParagraph()->paragraphStyle()->numTabs());
        EXPECT_EQ(shared.numTabs(), 0);
    }
    // Saved, the stops are the style's.
    EXPECT_EQ(body_->numTabs(), 2);
}

// Typing ticks the field's checkbox; a value that cannot be taken keeps the
// field from being left, its text kept.
TEST_F(PanelStylesEditorTest, TypingTicksAndLeavingRefuses)
{
    editor_->inspectStyle(body_);
    untickAll();
    struct Case {
        const char* outlet;
        const char* box;
    };
    // Each field and the box its typing ticks; the indent fields share one box, and the bullet
    // offsets tick the bullet box.
    const Case cases[] = {{"wordSpace", "isWordSpaceDefined"},   {"tracking", "isTrackingDefined"},
                          {"leading", "isLeadingDefined"},       {"lineSpacing", "isLineSpacingDefined"},
                          {"indentRight", "isIndentDefined"},    {"spaceAfter", "isSpaceAfterDefined"},
                          {"autonumberLevel", "isAutonumberLevelDefined"}, {"bulletY", "isBulletDefined"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outlet);
        EXPECT_FALSE(ticked(c.box));
        // Beginning to edit a field ticks its box.
        editor_->controlTextShouldBeginEditing(field(c.outlet));
        EXPECT_TRUE(ticked(c.box));
    }
    // Once the bullet box is ticked through bulletY, bulletX shows 18.00.
    EXPECT_EQ(shown("bulletX"), "18.00");
    // These edits mark the editor's window as edited.
    EXPECT_TRUE(editor_->isDocumentEdited());
    set("tracking", "abc");
    const int beeps = alerts_->beeps();
    // Leaving tracking with abc is refused with one beep, and the text stays to be put right.
    EXPECT_FALSE(editor_->controlTextShouldEndEditing(field("tracking")));
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    EXPECT_EQ(shown("tracking"), "abc");
    set("tracking", "2");
    // A number lets the field be left.
    EXPECT_TRUE(editor_->controlTextShouldEndEditing(field("tracking")));
}

// Typed keys tick a field's checkbox before the text changes: a bullet
// offset typed as 0 over another value stays 0.
TEST_F(PanelStylesEditorTest, TheFirstKeyTicksBeforeTheTextChanges)
{
    std::string bulletXTyped, trackingTyped;
    bool bulletTicked = false, trackingTicked = false;
    Script script(*editor_);
    // Inside the run: every box cleared, bulletX set to 5 and its text selected, so the typed 0
    // replaces it.
    script.then([&] {
        untickAll();
        set("bulletX", "5");
        field("bulletX")->selectText(nullptr);
    });
    script.type("0\t");
    // Read after the Tab: bulletX must show 0.00 with the bullet box ticked; a tick that filled
    // the field after the key would leave it no longer 0.
    script.then([&] {
        bulletXTyped = shown("bulletX");
        bulletTicked = ticked("isBulletDefined");
        field("tracking")->selectText(nullptr);
    });
    script.type("2\t");
    script.then([&] {
        trackingTyped = shown("tracking");
        trackingTicked = ticked("isTrackingDefined");
    });
    script.click(centre(buttonFor("cancel:")));
    runEditor(body_, script);
    EXPECT_EQ(bulletXTyped, "0.00");
    EXPECT_TRUE(bulletTicked);
    EXPECT_EQ(trackingTyped, "2");
    EXPECT_TRUE(trackingTicked);
}

// Other styles than a named paragraph style are not edited.
TEST_F(PanelStylesEditorTest, OnlyNamedStylesOfTheSheetAreEdited)
{
    // A style the sheet does not hold as a named style: the modal run returns at once without
    // showing the editor.
    StyleParagraph local;
    editor_->runModalForStyle(&local);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(editor_->currentStyle(), nullptr);
    // A null style is ignored as well.
    editor_->runModalForStyle(nullptr);
    // A paragraph's own style is not taken either.
    editor_->inspectStyle(flow_->paragraphAtIndex(0)->paragraphStyle());
    EXPECT_EQ(editor_->currentStyle(), nullptr);
    editor_->inspectStyle(body_);
    EXPECT_EQ(editor_->currentStyle(), body_);
    // Gone from the sheet, it is no longer edited.
    std::unique_ptr<StyleSheetEntry> removed =
        document_->styleInfo()->removeStyle(body_, document_->styleInfo()->paragraphStyles());
    // Once removed from the sheet, Body is no longer the current style and a save is refused.
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(editor_->currentStyle(), nullptr);
    EXPECT_EQ(editor_->updateStyleFromPanel(), nullptr);
    // The removed entry owns Body and frees it at the end of the test, so the pointer is dropped.
    body_ = nullptr;
}

// The font panel's choice while the bullet text is edited is the bullet's,
// taken when its editing ends; the paragraph font stays as it was. With the
// (selectable only) font field chosen instead, the choice is the paragraph
// font's.
TEST_F(PanelStylesEditorTest, TheFontPanelSetsTheBulletsFontWhileTheBulletIsEdited)
{
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    body_->updateBullet("*", font_, 18, 0, nullptr);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
    kit::FontChange bigger;
    bigger.action = kit::FontAction::SizeUp;
    // Sends changeFont: through the application with a pending size-up change, then clears it so
    // no later choice reuses it.
    const auto choose = [&bigger] {
        kit::FontManager& fonts = kit::FontManager::sharedFontManager();
        fonts.setPendingChange(bigger);
        kit::Application::sharedApplication().sendAction("changeFont:", nullptr, nullptr);
        fonts.clearPendingChange();
    };
    std::string fontShownBefore, fontShownAfter, fontShownLater;
    float bulletSize = 0, bulletSizeLater = 0;
    bool bulletTicked = false, fontTicked = false;
    Script script(*editor_);
    // All in one run: a choice with the bullet text selected goes to the bullet, and one with the
    // font field selected goes to the paragraph font.
    script.then([&] {
        untickAll();
        fontShownBefore = shown("fontField");
        field("bulletText")->selectText(nullptr);
        choose();
        fontShownAfter = shown("fontField");
        // Selecting the font field ends the bullet's editing, which is when its font is taken, so
        // bulletSize is read after it.
        field("fontField")->selectText(nullptr);
        bulletSize = field("bulletText")->font() ? field("bulletText")->font()->pointSize() : 0;
        bulletTicked = ticked("isBulletDefined");
        // Read before the second choice: an unticked font box shows the first choice left the
        // paragraph font alone.
        fontTicked = ticked("isFontDefined");
        choose();
        fontShownLater = shown("fontField");
        bulletSizeLater = field("bulletText")->font() ? field("bulletText")->font()->pointSize() : 0;
    });
    script.click(centre(buttonFor("cancel:")));
    runEditor(body_, script);
    // The size-up raised the bullet one point above font_ and ticked the bullet box.
    EXPECT_FLOAT_EQ(bulletSize, font_->pointSize() + 1);
    EXPECT_TRUE(bulletTicked);
    EXPECT_FALSE(fontTicked) << "the paragraph font was changed";
    EXPECT_EQ(fontShownAfter, fontShownBefore);
    EXPECT_NE(fontShownLater, fontShownBefore) << "the paragraph font did not take the later choice";
    // The second choice left the bullet at the size the first one gave it.
    EXPECT_FLOAT_EQ(bulletSizeLater, bulletSize);
}

// The editor takes its texts and the font panel from the host that made it,
// not from the application running beside it; without a host it shows its
// fallback texts.
TEST_F(PanelStylesEditorTest, TextsAndTheFontPanelComeFromTheHostThatMadeIt)
{
    // A host with its own texts for the title and the two font panel messages.
    OwnStringsHost host({{"EditStyle", "Absatzformat"},
                         {"SetFontParagraph", "Pick the paragraph font"},
                         {"SetFontBullet", "Pick the bullet font"}});
    std::unique_ptr<PanelStylesEditor> hosted = makePanelStylesEditor(&host);
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->title(), "Absatzformat");
    // The font panel runs through the host, with the paragraph message.
    hosted->runFontPanel(nullptr);
    EXPECT_EQ(host.fontPanelRuns, 1);
    EXPECT_EQ(host.accessory.message, "Pick the paragraph font");
    auto* bullet = dynamic_cast<kit::Responder*>(hosted->control("bulletText"));
    ASSERT_NE(bullet, nullptr);
    // Making the bullet text first responder switches the message to the bullet's.
    hosted->makeFirstResponder(bullet);
    EXPECT_EQ(host.accessory.message, "Pick the bullet font");

    // With no host, the title is the fallback text, and running the font panel does not reach the
    // other host.
    std::unique_ptr<PanelStylesEditor> alone = makePanelStylesEditor(nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->title(), "Paragraph Style");
    alone->runFontPanel(nullptr);
    EXPECT_EQ(host.fontPanelRuns, 1);
}

} // namespace
