// The Graphics pane over a word-processor document: what it shows for a
// selection, each change with its one undo record, OK with rotation and
// scale, the in-line graphics of edited text, refused field texts and the
// preview's ground.

#include "app/tests/WordProcessorFixture.h"

#include "appkit/Button.h"
#include "appkit/Event.h"
#include "appkit/ColorWell.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoInfo.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "graphics/RecordingContext.h"
#include "items/ItemBox.h"
#include "items/PlacedItem.h"
#include "panels/GraphicsInspector.h"
#include "panels/ZynInspectorPanel.h"
#include "text/TextSelection.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"
#include "view/PageViewCommands.h"

#include <cmath>
#include <functional>

namespace {

// The inspector window as the document reaches it: each notice shows the
// selection in the pane again, and is counted.
class ReloadingWindow : public DocumentPanel {
public:
    bool isVisible() const override { return true; }
    // It counts every notice, even one that comes before the inspector is set; the tests only
    // compare counts taken before and after an action.
    void inspect(const std::vector<Item*>& selection) override
    {
        ++notices;
        if (inspector)
            inspector->inspectSelection(&selection);
    }
    // Not owned; the fixture points it at its own inspector_.
    GraphicsInspector* inspector = nullptr;
    int notices = 0;
};

// Given to DocumentPanels::setShared, so that whatever asks the shared panels for the inspector
// window gets the counting window.
class ReloadingPanels : public DocumentPanels {
public:
    DocumentPanel* inspectorPanel() override { return &window; }
    ReloadingWindow window;
};

class GraphicsInspectorTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        // initialize runs before the pane is constructed, in this fixture and in the standalone
        // tests below.
        GraphicsInspector::initialize();
        document_ = newDocument();
        ASSERT_NE(document_, nullptr);
        inspector_ = std::make_unique<GraphicsInspector>();
        // The host is set before init; a later test shows that init with a host makes the pane the
        // delegate's graphics inspector.
        inspector_->setPanelHost(delegate_.get());
        inspector_->init(nullptr);
        ASSERT_NE(inspector_->inspectorView(), nullptr);
        // The shared panels are installed only after init, and the window's inspector pointer is
        // set last, so notices reach the pane from then on.
        DocumentPanels::setShared(&panels_);
        panels_.window.inspector = inspector_.get();
    }
    void TearDown() override
    {
        // The shared panels are cleared before the inspector is destroyed, and both happen before
        // the base TearDown, so no notice during teardown goes through the window to a destroyed
        // pane.
        DocumentPanels::setShared(nullptr);
        inspector_.reset();
        WordProcessorTest::TearDown();
    }

    ItemBox* addBox(const kit::Rect& frame, kit::ColorRef fill = kit::Color::whiteColor(), float width = 1.0f)
    {
        // The page takes the shared pointer; the raw pointer returned stays usable only while the
        // box is on the page.
        auto box = std::make_shared<ItemBox>();
        box->setFrame(frame, false);
        box->setHasFill(true);
        box->setFillColor(std::move(fill));
        box->setHasLine(true);
        box->setLineWidth(width);
        box->setLineColor(kit::Color::blackColor());
        ItemBox* raw = box.get();
        document_->pageList().pageAt(0)->addItems(std::move(box));
        return raw;
    }
    void select(const std::vector<Item*>& items)
    {
        // The document selection is set first and the same items are then shown directly, so the
        // pane's fields are current whether or not a notice arrived.
        document_->selection().setSelection(items, delegate_->mainPageView());
        inspector_->inspectSelection(&items);
    }
    // undoInfo() is dereferenced without a check; the fixture's document is asserted non-null in
    // SetUp.
    UndoInfo& undo() { return *document_->undoInfo(); }

    ScrivlyDocument* document_ = nullptr;
    std::unique_ptr<GraphicsInspector> inspector_;
    ReloadingPanels panels_;
};

// Compares the three components getRed yields, each within 0.01; any alpha is not compared.
bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b)
{
    float ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
    a->getRed(ar, ag, ab);
    b->getRed(br, bg, bb);
    return std::fabs(ar - br) < 0.01f && std::fabs(ag - bg) < 0.01f && std::fabs(ab - bb) < 0.01f;
}

TEST_F(GraphicsInspectorTest, MixedValuesShowEmptyOrLightGrey)
{
    ItemBox* red = addBox(kit::makeRect(50, 50, 40, 40), kit::Color::redColor(), 2.0f);
    ItemBox* black = addBox(kit::makeRect(150, 50, 40, 40), kit::Color::blackColor(), 2.0f);
    select({red, black});
    // The fills differ, red and black, so the fill well shows light grey; both lines are black, so
    // the line well shows black.
    EXPECT_TRUE(sameColor(inspector_->fillColor()->color(), kit::Color::lightGrayColor()));
    EXPECT_TRUE(sameColor(inspector_->lineColor()->color(), kit::Color::blackColor()));
    EXPECT_EQ(inspector_->widthField()->stringValue(), "2.0");
    EXPECT_EQ(inspector_->nameField()->stringValue(), "Multiple Selection");
    EXPECT_FALSE(inspector_->nameField()->isEnabled());

    // The width is changed on the item directly, so the pair is selected again to reload it; 2 and
    // 3 differ, so the field is empty.
    black->setLineWidth(3.0f);
    select({red, black});
    EXPECT_EQ(inspector_->widthField()->stringValue(), "");

    select({red});
    EXPECT_TRUE(sameColor(inspector_->fillColor()->color(), kit::Color::redColor()));
    EXPECT_EQ(inspector_->widthField()->stringValue(), "2.0");
    // addBox turns fill on, so a single box shows the fill button in state 1.
    EXPECT_EQ(inspector_->fillButton()->state(), 1);

    // Nothing selected: the fields empty, no pane to show.
    const std::vector<Item*> none;
    // inspectSelection returns the view to show, and null for an empty selection.
    EXPECT_EQ(inspector_->inspectSelection(&none), nullptr);
    EXPECT_EQ(inspector_->rotationField()->stringValue(), "");
    EXPECT_EQ(inspector_->scaleField()->stringValue(), "");
}

// Each immediate change: the items take it, one record of its type is
// pushed, undo and redo move it, and the document's notice does not show
// the selection again while the change runs.
TEST_F(GraphicsInspectorTest, EachImmediateChangeMakesOneRecord)
{
    // type is the undo type the change must push; changed is checked on both boxes and must be
    // false on a fresh box, which is also what undo must restore.
    struct Case {
        const char* name;
        int type;
        std::function<void(GraphicsInspector&)> act;
        std::function<bool(const Item&)> changed;
    };
    // A box from addBox is white, with fill and line on and a black line of width 1, so each
    // predicate below starts false: fill off, red fill, line off, red line, width 4, 0.15, 0.5 and
    // above 1.
    const Case cases[] = {
        {"fill off", Undo::HasFillSet,
         [](GraphicsInspector& g) {
             g.fillButton()->setState(0);
             g.changeFill(g.fillButton());
         },
         [](const Item& item) { return !item.graphicStyle()->hasFill(); }},
        {"fill colour", Undo::FillColorSet,
         [](GraphicsInspector& g) {
             g.fillColor()->setColor(kit::Color::redColor());
             g.changeFillColor(g.fillColor());
         },
         [](const Item& item) { return sameColor(item.graphicStyle()->fillColor(), kit::Color::redColor()); }},
        {"line off", Undo::HasLineSet,
         [](GraphicsInspector& g) {
             g.lineButton()->setState(0);
             g.changeLine(g.lineButton());
         },
         [](const Item& item) { return !item.graphicStyle()->hasLine(); }},
        {"line colour", Undo::LineColorSet,
         [](GraphicsInspector& g) {
             g.lineColor()->setColor(kit::Color::redColor());
             g.changeLineColor(g.lineColor());
         },
         [](const Item& item) { return sameColor(item.graphicStyle()->lineColor(), kit::Color::redColor()); }},
        {"typed width", Undo::LineWidthSet,
         [](GraphicsInspector& g) {
             g.widthField()->setStringValue("4");
             g.changeLineWidth(g.widthField());
         },
         [](const Item& item) { return item.graphicStyle()->lineWidth() == 4.0f; }},
        {"hairline", Undo::LineWidthSet,
         [](GraphicsInspector& g) {
             kit::PopUpButton* pullDown = g.widthPullDown();
             // The entry tagged -3 is the one this case calls hairline; it sets a width of 0.15.
             pullDown->selectItemWithTag(-3);
             g.changeLineWidthFromPopup(pullDown);
         },
         [](const Item& item) { return std::fabs(item.graphicStyle()->lineWidth() - 0.15f) < 1e-6f; }},
        {"width 0.5 from the pull-down", Undo::LineWidthSet,
         [](GraphicsInspector& g) {
             kit::PopUpButton* pullDown = g.widthPullDown();
             pullDown->selectItemWithTitle("0.5");
             g.changeLineWidthFromPopup(pullDown);
         },
         [](const Item& item) { return item.graphicStyle()->lineWidth() == 0.5f; }},
        {"one step thicker", Undo::LineWidthSet,
         [](GraphicsInspector& g) {
             // A stack button tagged 1 steps the width up, so the result must exceed the starting
             // 1.0.
             kit::Button step(kit::makeRect(0, 0, 10, 10), "+");
             step.setTag(1);
             g.nudgeLineWidth(&step);
         },
         [](const Item& item) { return item.graphicStyle()->lineWidth() > 1.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its own two boxes and removes them at its end, so no case sees another's
        // items or changes.
        ItemBox* a = addBox(kit::makeRect(50, 50, 40, 40));
        ItemBox* b = addBox(kit::makeRect(150, 50, 40, 40));
        select({a, b});
        const int before = undo().count();
        const int noticesBefore = panels_.window.notices;
        // A name typed but not applied survives only if nothing reloads.
        inspector_->nameField()->setStringValue("typed");
        c.act(*inspector_);
        EXPECT_GT(panels_.window.notices, noticesBefore);
        EXPECT_EQ(inspector_->nameField()->stringValue(), "typed");
        ASSERT_EQ(undo().count(), before + 1);
        EXPECT_EQ(undo().currentRecord()->undoType(), c.type);
        EXPECT_TRUE(c.changed(*a));
        EXPECT_TRUE(c.changed(*b));
        // undo and redo must each report success, and each must move both boxes.
        ASSERT_TRUE(undo().undo());
        EXPECT_FALSE(c.changed(*a));
        EXPECT_FALSE(c.changed(*b));
        ASSERT_TRUE(undo().redo());
        EXPECT_TRUE(c.changed(*a));
        EXPECT_TRUE(c.changed(*b));
        // The selection is cleared before the boxes leave the page, so it holds no removed items.
        document_->selection().setSelection({}, delegate_->mainPageView());
        document_->pageList().pageAt(0)->removeItems({a, b});
    }
}

TEST_F(GraphicsInspectorTest, DisplaysRotationScaleAndWidth)
{
    struct Angle {
        float given;
        const char* shown;
    };
    // Angles are shown within 0 to 360 with one decimal: -30 becomes 330 and 400 becomes 40, but
    // 360 stays 360, and 12.25 shows as "12.2".
    for (const Angle& c : {Angle{-30, "330.0"}, Angle{400, "40.0"}, Angle{360, "360.0"}, Angle{12.25f, "12.2"}}) {
        inspector_->setRotate(c.given);
        EXPECT_EQ(inspector_->rotationField()->stringValue(), c.shown) << c.given;
    }
    struct Scale {
        float x, y;
        const char* shown;
    };
    // Equal x and y show one percent; unequal ones show both percents as x/y, so 0.5 and 0.75 give
    // "50/75".
    for (const Scale& c : {Scale{0.5f, 0.5f, "50.0"}, Scale{0.5f, 0.75f, "50/75"}, Scale{2, 1, "200/100"}}) {
        inspector_->setScale(c.x, c.y);
        EXPECT_EQ(inspector_->scaleField()->stringValue(), c.shown);
    }
    struct Width {
        float width;
        const char* shown;
    };
    // 0.15 keeps two decimals while 2, 12.5 and 0 show one.
    for (const Width& c : {Width{2, "2.0"}, Width{0.15f, "0.15"}, Width{12.5f, "12.5"}, Width{0, "0.0"}})
        EXPECT_EQ(GraphicsInspector::formatWidth(c.width), c.shown);
}

TEST_F(GraphicsInspectorTest, OkRotatesAndScalesInOneUndoStep)
{
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    select({box});
    // A fresh box shows a 100 percent scale and no rotation.
    EXPECT_EQ(inspector_->scaleField()->stringValue(), "100.0");
    EXPECT_EQ(inspector_->rotationField()->stringValue(), "0.0");
    const int before = undo().count();
    inspector_->scaleField()->setStringValue("200/100");
    inspector_->rotationField()->setStringValue("30");
    // OK applies both fields as one Composite record, so one undo takes back scale and rotation
    // together.
    inspector_->ok(nullptr);
    ASSERT_EQ(undo().count(), before + 1);
    EXPECT_EQ(undo().currentRecord()->undoType(), Undo::Composite);
    // A box takes a scale as its size.
    EXPECT_NEAR(box->size().width, 80.0f, 1e-3);
    // A y scale of 100 leaves the height at 20.
    EXPECT_NEAR(box->size().height, 20.0f, 1e-3);
    // Selecting again reloads the rotation field from the item.
    select({box});
    EXPECT_EQ(inspector_->rotationField()->stringValue(), "30.0");

    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(box->size().width, 40.0f, 1e-3);
    float angle = 0;
    // The rotation is read from the item itself: 0 after undo, 30 after redo.
    ASSERT_TRUE(getRotation({box}, &angle));
    EXPECT_NEAR(angle, 0.0f, 1e-3);
    ASSERT_TRUE(undo().redo());
    EXPECT_NEAR(box->size().width, 80.0f, 1e-3);
    ASSERT_TRUE(getRotation({box}, &angle));
    EXPECT_NEAR(angle, 30.0f, 1e-3);
}

TEST_F(GraphicsInspectorTest, UnchangedOrEmptyRotationRotatesNothing)
{
    ItemBox* a = addBox(kit::makeRect(100, 100, 40, 20));
    ItemBox* b = addBox(kit::makeRect(200, 100, 40, 20));
    // rotateTo with -20 reads back as 20, both in the field and from getRotation.
    rotateTo({a}, -20, false);
    select({a});
    EXPECT_EQ(inspector_->rotationField()->stringValue(), "20.0");
    const int before = undo().count();
    // With the field showing the item's own angle, OK has nothing to apply and makes no record.
    inspector_->ok(nullptr);
    EXPECT_EQ(undo().count(), before);
    float angle = 0;
    ASSERT_TRUE(getRotation({a}, &angle));
    EXPECT_NEAR(angle, 20.0f, 1e-3);

    // Different rotations: the field is empty, and OK keeps both.
    select({a, b});
    EXPECT_EQ(inspector_->rotationField()->stringValue(), "");
    inspector_->ok(nullptr);
    EXPECT_EQ(undo().count(), before);
    ASSERT_TRUE(getRotation({a}, &angle));
    EXPECT_NEAR(angle, 20.0f, 1e-3);
    ASSERT_TRUE(getRotation({b}, &angle));
    EXPECT_NEAR(angle, 0.0f, 1e-3);
}

// Texts that are no number the document takes beep and change nothing:
// before, a typo read as 0 (a hairline on every item) and "nan" passed.
TEST_F(GraphicsInspectorTest, RefusedFieldTextsBeepAndChangeNothing)
{
    // Five thousand sevens, a number text far beyond any float.
    const std::string huge(5000, '7');
    struct Case {
        std::string typed;
        bool width, scale, rotation; // refused by that field
    };
    // The columns say which field refuses the text: "-50" is accepted only as a rotation,
    // "99999999999" is refused only as a width (the scale case is clamped, below), and "200/100"
    // is accepted only as a scale.
    const Case cases[] = {
        {"abc", true, true, true},         {"1e40", true, true, true},         {"0/0", true, true, true},
        {"-50", true, true, false},        {"nan", true, true, true},          {"inf", true, true, true},
        {"2abc", true, true, true},        {"99999999999", true, false, false}, {huge, true, true, true},
        {"200/100", true, false, true},
    };
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20), kit::Color::whiteColor(), 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        auto check = [&](kit::TextField* field, bool refused, const std::function<void()>& act) {
            // Selecting again reloads every field from the box, so only the field under test holds
            // the typed text when act runs.
            select({box});
            const int before = undo().undoCount();
            const int beeps = alerts_->beeps();
            const kit::Size size = box->size();
            field->setStringValue(c.typed);
            act();
            // A refusal beeps once and leaves the record count, the width of 3 and the size as
            // they were.
            if (refused) {
                EXPECT_EQ(alerts_->beeps(), beeps + 1);
                EXPECT_EQ(undo().undoCount(), before);
                EXPECT_EQ(box->graphicStyle()->lineWidth(), 3.0f);
                EXPECT_EQ(box->size(), size);
            } else if (undo().undoCount() > before) {
                ASSERT_TRUE(undo().undo());
            }
        };
        // Width is checked through its own action and through OK; scale and rotation only through
        // OK.
        check(inspector_->widthField(), c.width, [&] { inspector_->changeLineWidth(inspector_->widthField()); });
        check(inspector_->widthField(), c.width, [&] { inspector_->ok(nullptr); });
        check(inspector_->scaleField(), c.scale, [&] { inspector_->ok(nullptr); });
        check(inspector_->rotationField(), c.rotation, [&] { inspector_->ok(nullptr); });
    }
    // A scale far too large is limited to what an item may measure.
    select({box});
    inspector_->scaleField()->setStringValue("99999999999");
    inspector_->ok(nullptr);
    // 40 points times the huge scale is clamped: the width grows past 40 but stays at or below
    // 20000.5.
    EXPECT_LE(box->size().width, 20000.5f);
    EXPECT_GT(box->size().width, 40.0f);

    // An empty width field applies no width and is no error.
    select({box});
    const int beeps = alerts_->beeps();
    const float width = box->graphicStyle()->lineWidth();
    inspector_->widthField()->setStringValue("");
    inspector_->ok(nullptr);
    EXPECT_EQ(alerts_->beeps(), beeps);
    EXPECT_EQ(box->graphicStyle()->lineWidth(), width);
}

TEST_F(GraphicsInspectorTest, StandoffArrowsStepOnePointAndTurnRunaroundOn)
{
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    select({box});
    // The document is marked unedited so the last check shows the arrows mark it edited.
    document_->setEdited(false);
    inspector_->standoffLeft()->setStringValue("3.00");
    inspector_->runaround()->setState(0);
    // The arrow adds one point to "3.00", shows "4.00", turns the runaround box on and applies it
    // at once, with no OK.
    inspector_->increaseStandoffLeft(nullptr);
    EXPECT_EQ(inspector_->standoffLeft()->stringValue(), "4.00");
    EXPECT_EQ(inspector_->runaround()->state(), 1);
    ASSERT_TRUE(box->hasRunaround());
    float l = 0, r = 0, t = 0, b = 0;
    int side = -1;
    box->getRunaroundValues(nullptr, &l, &r, &t, &b, &side);
    // The value from the left field reaches both the left and the bottom margins read here.
    EXPECT_EQ(l, 4.0f);
    EXPECT_EQ(b, 4.0f);
    inspector_->decreaseStandoffLeft(nullptr);
    // Two decreases go from 4 to 3 to 2, and the right margin reads 2 as well.
    inspector_->decreaseStandoffLeft(nullptr);
    EXPECT_EQ(inspector_->standoffLeft()->stringValue(), "2.00");
    box->getRunaroundValues(nullptr, &l, &r, &t, &b, &side);
    EXPECT_EQ(r, 2.0f);
    EXPECT_TRUE(document_->isEdited());
}

// The runaround box is off for a text column: OK leaves the column's
// runaround as it is, whatever an earlier selection left in the box.
TEST_F(GraphicsInspectorTest, OkLeavesTheRunaroundOfATextColumnAlone)
{
    ItemBox* box = addBox(kit::makeRect(300, 300, 40, 20));
    // The box's runaround, on with margins of 6, leaves the checkbox on when the column is
    // selected next.
    box->setRunaround(true, 6, 6, 6, 6, 0);
    select({box});
    ASSERT_EQ(inspector_->runaround()->state(), 1);
    TextItem* column = document_->mainTextItemForPage(document_->pageList().pageAt(0));
    ASSERT_NE(column, nullptr);
    ASSERT_FALSE(column->hasRunaround());
    select({column});
    // For a text column the runaround box is disabled.
    EXPECT_FALSE(inspector_->runaround()->isEnabled());
    inspector_->ok(nullptr);
    EXPECT_FALSE(column->hasRunaround());
    // A plain item still takes the box's state.
    select({box});
    inspector_->runaround()->setState(0);
    // For a plain item the box is enabled, so OK applies its state 0 and turns the runaround off.
    inspector_->ok(nullptr);
    EXPECT_FALSE(box->hasRunaround());
}

TEST_F(GraphicsInspectorTest, NamesOnlyAnUnlockedSingleItem)
{
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    select({box});
    document_->setEdited(false);
    inspector_->nameField()->setStringValue("Logo");
    // changeName applies the name at once, with no OK.
    inspector_->changeName(inspector_->nameField());
    EXPECT_EQ(box->name().value_or(""), "Logo");
    // No undo record holds the name: the document asks to be saved.
    EXPECT_TRUE(document_->isEdited());
    box->lock();
    // The box is selected again after locking, so the lock button and name field show the lock.
    select({box});
    EXPECT_EQ(inspector_->lockButton()->state(), 1);
    inspector_->nameField()->setStringValue("Other");
    // A locked box keeps its name: changeName leaves "Logo".
    inspector_->changeName(inspector_->nameField());
    EXPECT_EQ(box->name().value_or(""), "Logo");
}

TEST_F(GraphicsInspectorTest, PreviewGroundIsGreyBehindWhite)
{
    kit::RecordingContext recording;
    // The recording context takes the preview's drawing as named operations with their numbers.
    kit::DrawContext::setCurrent(&recording);
    struct Case {
        kit::ColorRef fill;
        float ground;
    };
    // Fills at or near white, white and grey 0.97, get the WhiteGround grey behind them; a black
    // fill gets a ground of 1.0.
    for (const Case& c : {Case{kit::Color::whiteColor(), GraphicsInspector::WhiteGround},
                          Case{kit::Color::colorWithGray(0.97f), GraphicsInspector::WhiteGround},
                          Case{kit::Color::blackColor(), 1.0f}}) {
        ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20), c.fill);
        select({box});
        recording.reset();
        inspector_->drawPreview(kit::makeRect(0, 0, 200, 40));
        // At least two rectfill operations must appear, and the first setgray with a number is
        // taken as the ground's grey.
        ASSERT_GE(recording.count("rectfill"), 2u);
        bool groundSeen = false;
        for (const kit::RecordedOp& op : recording.ops())
            if (op.name == "setgray" && !op.numbers.empty()) {
                EXPECT_NEAR(op.numbers.front(), c.ground, 1e-4);
                groundSeen = true;
                break;
            }
        EXPECT_TRUE(groundSeen);
    }
    // The current context is reset so nothing draws into this stack object after the test.
    kit::DrawContext::setCurrent(nullptr);
}

TEST_F(GraphicsInspectorTest, FileLineNamesWhatIsSelected)
{
    // The query answers true for this test and is replaced by an empty function at its end.
    kit::Application::sharedApplication().setActiveQuery([] { return true; });
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    auto placed = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
    placed->setFrame(kit::makeRect(200, 200, 40, 40), false);
    placed->setFilename(std::string("/pictures/shots/logo.tiff"));
    PlacedItem* picture = placed.get();
    document_->pageList().pageAt(0)->addItems(std::move(placed));
    Item* column = document_->mainTextItemForPage(document_->pageList().pageAt(0));

    select({box});
    // A plain box has no file: the title reads "None" and there is no icon.
    EXPECT_EQ(inspector_->fileTitle()->stringValue(), "None");
    EXPECT_EQ(inspector_->iconButton()->image(), nullptr);
    select({picture});
    // The file name splits into its last component, shown as the title, and its directory, shown
    // as the path.
    EXPECT_EQ(inspector_->fileTitle()->stringValue(), "logo.tiff");
    EXPECT_EQ(inspector_->pathField()->stringValue(), "/pictures/shots");
    EXPECT_NE(inspector_->iconButton()->image(), nullptr);
    // The main text column shows "Text", a path of "None", and a disabled name field.
    select({column});
    EXPECT_EQ(inspector_->fileTitle()->stringValue(), "Text");
    EXPECT_EQ(inspector_->pathField()->stringValue(), "None");
    EXPECT_FALSE(inspector_->nameField()->isEnabled());
    select({picture, column});
    EXPECT_EQ(inspector_->fileTitle()->stringValue(), "Multiple Selection");
    kit::Application::sharedApplication().setActiveQuery({});
}

// With a text selection holding an in-line picture, the pane works on the
// picture: runaround, lock and rotation are off, and OK scales the picture.
TEST_F(GraphicsInspectorTest, InlineGraphicsOfTheEditedText)
{
    auto* column = document_->mainTextItemForPage(document_->pageList().pageAt(0));
    TextFlow* flow = column->flow();
    auto picture = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
    picture->setFrame(kit::makeRect(0, 0, 30, 20), false);
    picture->setHasLine(true);
    picture->setLineWidth(1.0f);
    Item* held = picture.get();
    auto word = std::make_unique<TextWordSpecial>(TextWordGraphic);
    // The picture goes into the text as a graphic special word that holds it through a shared
    // pointer; it is inserted at index 0 of the first paragraph.
    word->setObjectReference(std::shared_ptr<kit::Object>(picture));
    flow->firstParagraph()->insertWord(std::move(word), 0);
    // Selecting all makes a text selection whose embedded graphics list holds the picture.
    flow->selectAll(column, delegate_->mainPageView());
    ASSERT_NE(flow->textSelection(), nullptr);
    ASSERT_FALSE(flow->textSelection()->embeddedGraphicsList().empty());

    select({column});
    // workingSelection swaps the column for the picture it embeds.
    EXPECT_EQ(inspector_->workingSelection({column}), (std::vector<Item*>{held}));
    EXPECT_FALSE(inspector_->runaround()->isEnabled());
    EXPECT_FALSE(inspector_->lockButton()->isEnabled());
    EXPECT_FALSE(inspector_->rotationField()->isEnabled());
    // The width shown is the picture's 1.0.
    EXPECT_EQ(inspector_->widthField()->stringValue(), "1.0");

    const int before = undo().count();
    inspector_->lineColor()->setColor(kit::Color::redColor());
    inspector_->changeLineColor(inspector_->lineColor());
    ASSERT_EQ(undo().count(), before + 1);
    EXPECT_TRUE(sameColor(held->graphicStyle()->lineColor(), kit::Color::redColor()));
    // The column's line colour, or black when it has no style, must not have turned red.
    EXPECT_FALSE(sameColor(column->graphicStyle() ? column->graphicStyle()->lineColor() : kit::Color::blackColor(),
                           kit::Color::redColor()));

    // OK gives the picture the typed width directly.
    inspector_->widthField()->setStringValue("3");
    inspector_->ok(nullptr);
    EXPECT_EQ(held->graphicStyle()->lineWidth(), 3.0f);
    // The column must not have taken the width of 3.
    EXPECT_FALSE(column->graphicStyle() && column->graphicStyle()->lineWidth() == 3.0f);
}

// The frame clicked into and no text edited: the Edit menu's Undo is the
// stack's, and takes back a change the pane made; once text is deleted
// while editing, it is Undelete again, which gives that text back.
TEST_F(GraphicsInspectorTest, WhileTheFrameIsEditedUndoTakesBackTheGraphicsChange)
{
    auto* column = document_->mainTextItemForPage(document_->pageList().pageAt(0));
    auto* view = dynamic_cast<PageView*>(delegate_->mainPageView());
    ASSERT_TRUE(column && view);
    // Any earlier editing is ended first, so beginEditingItem starts editing the column afresh.
    view->endEditingIfNeeded();
    view->beginEditingItem(column);
    ASSERT_TRUE(view->isEditing());
    select({column});
    const bool hadLine = column->graphicStyle() && column->graphicStyle()->hasLine();
    // The button is set to the opposite of the current line state, so changeLine flips it.
    inspector_->lineButton()->setState(hadLine ? 0 : 1);
    inspector_->changeLine(inspector_->lineButton());
    auto hasLine = [&] { return column->graphicStyle() && column->graphicStyle()->hasLine(); };
    ASSERT_NE(hasLine(), hadLine);

    // A menu item titled "Undelete" with action undo: and tag 1; validation retitles it.
    kit::MenuItem item("Undelete", "undo:");
    item.setTag(1);
    EXPECT_TRUE(view->commands().validateMenuItem(&item));
    // With no text edited, validation retitles it with the delegate's "Undo" string, and undo:
    // takes back the line change.
    EXPECT_EQ(item.title(), delegate_->valueForStringKey("Undo"));
    view->performSelector("undo:", nullptr);
    EXPECT_EQ(hasLine(), hadLine);
    view->performSelector("redo:", nullptr);
    EXPECT_NE(hasLine(), hadLine);

    // Text typed and deleted in the frame: the deleted text comes first.
    view->endEditingIfNeeded();
    view->beginEditingItem(column);
    // The line is set back to hadLine so that the later undo can be seen to restore the text while
    // the line stays.
    inspector_->lineButton()->setState(hadLine ? 1 : 0);
    inspector_->changeLine(inspector_->lineButton());
    ASSERT_EQ(hasLine(), hadLine);
    TextFlow* flow = column->flow();
    for (char c : std::string("gone"))
        flow->currentParagraph()->addByte(static_cast<unsigned char>(c));
    flow->selectAll(column, view);
    view->performSelector("delete:", nullptr);
    ASSERT_EQ(flow->firstParagraph()->wordAtIndex(0)->length(), 0);
    (void)view->commands().validateMenuItem(&item);
    EXPECT_EQ(item.title(), delegate_->valueForStringKey("Undelete"));
    view->performSelector("undo:", nullptr);
    EXPECT_EQ(hasLine(), hadLine);
    EXPECT_GT(flow->firstParagraph()->wordAtIndex(0)->length(), 0);
    // Declaring no types on the private kill pasteboard empties it, so the deleted text is not
    // left for later tests.
    kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL).declareTypes({}, nullptr);
}

// A named style shown in the popup is redefined from the pane's values
// with one record (58) that gives the old values back; choosing a style
// applies it to the selection.
TEST_F(GraphicsInspectorTest, RedefinesAndAppliesNamedStyles)
{
    StyleInfo* sheet = document_->styleInfo();
    ASSERT_NE(sheet, nullptr);
    // A new named graphic style with a white fill; the box uses it, so the popup shows its name.
    auto* named = dynamic_cast<StyleGraphic*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(named, nullptr);
    named->setHasFill(true);
    named->setFillColor(kit::Color::whiteColor());
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    box->setGraphicStyle(named);
    select({box});
    ASSERT_NE(inspector_->styles().size(), 0u);
    EXPECT_EQ(inspector_->stylePopupButton()->titleOfSelectedItem(), named->styleName().value_or("?"));

    // The pane's current style is turned red, and applyStyle redefines the named style from it.
    inspector_->currentGraphicStyle()->setFillColor(kit::Color::redColor());
    const int before = undo().undoCount();
    inspector_->applyStyle(nullptr);
    ASSERT_EQ(undo().undoCount(), before + 1);
    EXPECT_EQ(undo().currentRecord()->undoType(), Undo::GraphicStyleRedefined);
    EXPECT_TRUE(sameColor(named->fillColor(), kit::Color::redColor()));
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(sameColor(named->fillColor(), kit::Color::whiteColor()));

    // Choosing the style in the popup gives a plain box its values.
    ItemBox* plain = addBox(kit::makeRect(200, 100, 40, 20), kit::Color::blackColor());
    select({plain});
    inspector_->stylePopupButton()->selectItemWithTitle(named->styleName().value_or("?"));
    inspector_->setStyle(inspector_->stylePopupButton());
    EXPECT_TRUE(sameColor(plain->graphicStyle()->fillColor(), kit::Color::whiteColor()));
}

TEST_F(GraphicsInspectorTest, LeavingTheWindowDeactivatesTheWells)
{
    // One well is activated with true and the other with false; swapOut must leave both inactive.
    inspector_->fillColor()->activate(true);
    inspector_->lineColor()->activate(false);
    inspector_->swapOut(nullptr);
    EXPECT_FALSE(inspector_->fillColor()->isActive());
    EXPECT_FALSE(inspector_->lineColor()->isActive());
}

// The pane keeps no pointer into items that go: showing, changing and OK
// after the shown item was deleted touch nothing freed.
TEST_F(GraphicsInspectorTest, ItemDeletedWhileShown)
{
    ItemBox* box = addBox(kit::makeRect(100, 100, 40, 20));
    select({box});
    document_->selection().setSelection({}, delegate_->mainPageView());
    // The box is removed after it was shown, while the pane still shows its values.
    document_->pageList().pageAt(0)->removeItems({box});
    const int before = undo().count();
    inspector_->fillColor()->setColor(kit::Color::redColor());
    inspector_->changeFillColor(inspector_->fillColor());
    inspector_->scaleField()->setStringValue("50");
    inspector_->ok(nullptr);
    inspector_->applyStyle(nullptr);
    // None of the fill change, OK or applyStyle makes a record once the item is gone.
    EXPECT_EQ(undo().count(), before);
    // With no selection, inspect returns no view.
    EXPECT_EQ(inspector_->inspect(nullptr), nullptr);
}

} // namespace

namespace {

// The application makes the pane by its class name with the other
// inspectors, and reaches it as its graphics inspector, as the text
// engine's selection panel and as the documents' panel.
TEST_F(WordProcessorTest, TheInspectorsGroupMakesTheGraphicsPane)
{
    GraphicsInspector::initialize();
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    // The pane is made by class name with the other inspectors; the checks below show one object
    // in all three roles.
    delegate_->loadClasses("Inspectors", nullptr);
    auto* made = dynamic_cast<GraphicsInspector*>(delegate_->graphicsInspector());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->inspectorView(), nullptr);
    EXPECT_EQ(delegate_->graphicsInspectorPanel(), static_cast<SelectionPanel*>(made));
    EXPECT_EQ(DocumentPanels::shared().graphicsInspector(), static_cast<DocumentPanel*>(made));

    // The text engine's notice shows the document's selection.
    Item* column = document->mainTextItemForPage(document->pageList().pageAt(0));
    const std::vector<Item*> items{column};
    // A notice with the main column shows it as "Text".
    made->inspectSelectedItems(&items);
    EXPECT_EQ(made->fileTitle()->stringValue(), "Text");
    // Closing the document leaves the pane showing no style of it.
    made->inspectStyle(nullptr);
    EXPECT_EQ(made->oldStyle(), nullptr);
}

} // namespace

namespace {

// A pane made outside the registry (a tool, the fuzzer) names itself to the
// delegate that hosts it; once it goes the delegate names none, so that
// showing the main document in the panels reaches nothing freed.
TEST_F(WordProcessorTest, AGoneGraphicsPaneIsNoLongerTheDelegates)
{
    GraphicsInspector::initialize();
    auto pane = std::make_unique<GraphicsInspector>();
    pane->setPanelHost(delegate_.get());
    pane->init(nullptr);
    // init with a host registers the pane with the delegate, and destroying it clears that
    // registration.
    EXPECT_EQ(delegate_->graphicsInspector(), pane.get());
    pane.reset();
    EXPECT_EQ(delegate_->graphicsInspector(), nullptr);
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    // The main view is set, or null, after the pane is gone; the test passes if this reaches
    // nothing freed.
    delegate_->setMainPageView(document->display().mainView() ? dynamic_cast<PageView*>(document->display().mainView())
                                                              : nullptr);
}

} // namespace

namespace {

// A runaround margin, a scale or a rotation typed into its field as a user
// types it is an edit not applied yet: the inspector window's OK comes on,
// and OK, or Return in the field, applies it and turns OK off again.
TEST_F(WordProcessorTest, ValuesTypedIntoTheGraphicsPaneAreAppliedByOKOrReturn)
{
    GraphicsInspector::initialize();
    ZynInspectorPanel::initialize();
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    auto* view = dynamic_cast<PageView*>(document->display().mainView());
    ASSERT_NE(view, nullptr);
    // Editing is ended so that the keys sent below go to the pane's fields and not into text.
    view->endEditingIfNeeded();
    delegate_->setMainPageView(view);
    auto made = std::make_shared<ItemBox>();
    made->setFrame(kit::makeRect(100, 100, 40, 20), false);
    ItemBox* box = made.get();
    document->pageList().pageAt(0)->addItems(std::move(made));
    const std::vector<Item*> items{box};
    document->selection().setSelection(items, view);
    // inspect: goes through the delegate, which opens the inspector window and makes the pane.
    delegate_->performSelector("inspect:", nullptr);
    auto* window = dynamic_cast<ZynInspectorPanel*>(DocumentPanels::shared().inspectorPanel());
    auto* pane = dynamic_cast<GraphicsInspector*>(delegate_->graphicsInspector());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(pane, nullptr);
    // The pane is made key and put in front so that key events sent to the window reach its
    // fields.
    pane->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(pane->isVisible());
    kit::Button* ok = window->okButton();
    ASSERT_NE(ok, nullptr);
    // The field's whole text is selected first, so the keys replace it; each character goes to the
    // window as its own key-down.
    auto typeInto = [&](kit::TextField* field, const std::u16string& keys) {
        ASSERT_NE(field, nullptr);
        field->selectText(nullptr);
        for (char16_t c : keys) {
            const std::u16string one(1, c);
            window->sendEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                           window->windowNumber(), one, one, false));
        }
    };
    auto standoff = [&] {
        float l = 0, r = 0, t = 0, b = 0;
        int side = 0;
        box->getRunaroundValues(nullptr, &l, &r, &t, &b, &side);
        return l;
    };
    EXPECT_FALSE(ok->isEnabled());

    // Typed, then OK.
    pane->runaround()->setState(1);
    typeInto(pane->standoffLeft(), u"6");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(box->hasRunaround());
    ok->performClick(nullptr);
    EXPECT_TRUE(box->hasRunaround());
    EXPECT_FLOAT_EQ(standoff(), 6);
    EXPECT_FALSE(ok->isEnabled());
    // A scale of 200 takes the 40-point width to 80.
    typeInto(pane->scaleField(), u"200");
    EXPECT_TRUE(ok->isEnabled());
    ok->performClick(nullptr);
    EXPECT_NEAR(box->size().width, 80.0f, 1e-3);
    EXPECT_FALSE(ok->isEnabled());

    // Typed, then Return in the field.
    typeInto(pane->standoffLeft(), u"9\r");
    EXPECT_FLOAT_EQ(standoff(), 9);
    EXPECT_FALSE(ok->isEnabled());
    // 50 percent of the current 80 gives 40, so a typed scale works on the item's current size.
    typeInto(pane->scaleField(), u"50\r");
    EXPECT_NEAR(box->size().width, 40.0f, 1e-3);
    EXPECT_FALSE(ok->isEnabled());
    typeInto(pane->rotationField(), u"90\r");
    // The scale typed before is applied once.
    EXPECT_NEAR(box->size().width, 40.0f, 1e-3);
    float angle = 0;
    ASSERT_TRUE(getRotation({box}, &angle));
    EXPECT_NEAR(angle, 90.0f, 1e-3);
    EXPECT_FALSE(ok->isEnabled());
}

} // namespace
