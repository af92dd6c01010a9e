// The document window's scroll view as "Page.nib" builds it: tiling of
// scrollers, controls, rulers and info bar; the zoom commands; the page
// field; rulers that count each page from its own zero; ruler drags that end
// outside the page view and on the page.

#include "ScrollViewTestSupport.h"

#include "appkit/Box.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/ClipView.h"
#include "appkit/Form.h"
#include "appkit/FormCell.h"
#include "appkit/Panel.h"
#include "appkit/RunLoop.h"
#include "appkit/MenuItem.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/Scroller.h"
#include "appkit/TextField.h"
#include "document/CanvasView.h"
#include "document/DocumentPanels.h"
#include "document/Guide.h"
#include "document/UndoInfo.h"
#include "foundation/Preferences.h"
#include "foundation/UnitsInfo.h"
#include "graphics/RecordingContext.h"
#include "items/ItemBox.h"
#include "platform/appkit/tests/FreshRepaint.h"
#include "view/PageFeedback.h"
#include "view/PageGestures.h"
#include "view/PageItemCommands.h"
#include "view/PageNavigation.h"
#include "view/PageScrollView.h"
#include "view/PageWindowServices.h"
#include "view/RulerViewInset.h"

#include <cmath>
#include <optional>

namespace {

// Compares each of the four rect fields on its own with a tolerance of 0.01, so layout results
// that differ only by float rounding still match.
bool sameRect(const kit::Rect& a, const kit::Rect& b)
{
    return std::fabs(a.origin.x - b.origin.x) < 0.01f && std::fabs(a.origin.y - b.origin.y) < 0.01f &&
           std::fabs(a.size.width - b.size.width) < 0.01f && std::fabs(a.size.height - b.size.height) < 0.01f;
}

} // namespace

// The frames below assume a 400 by 300 scroll view. The page buttons sit at y 267 (300 minus 33)
// and are 32 tall, and the vertical scroller ends at 267, just where the buttons begin.
TEST_F(ScrollViewTest, TilingGivesEachMixOfRulersAndInfoBarItsFrames)
{
    makePages(3);
    openScrollWindow();
    const kit::Rect buttons = scroll_->pageButtons()->frame();
    ASSERT_TRUE(scroll_->pageButtons()->superview() == scroll_);
    // The content view's height leaves this scroller width free at the bottom, for the row that
    // holds the horizontal scroller and the controls.
    const float below = kit::ScrollView::scrollerWidth();
    // The scrollers: vertical on the left over the page buttons, horizontal
    // along the bottom up to the controls.
    EXPECT_TRUE(sameRect(buttons, kit::makeRect(0, 300 - 33, 16, 32))) << kit::stringFromRect(buttons);
    EXPECT_TRUE(sameRect(scroll_->verticalScroller()->frame(), kit::makeRect(0, 0, 16, 267)));
    EXPECT_TRUE(sameRect(scroll_->contentView()->frame(), kit::makeRect(16, 0, 384, 300 - below)));
    // The controls take 76 + 60 + 70 + 60 + 86 = 352 points, which leaves the horizontal scroller
    // 384 - 352 = 32. The units popup is last in the row, at 400 - 86 = 314.
    const float controls = 76 + 60 + 70 + 60 + 86;
    EXPECT_TRUE(sameRect(scroll_->horizontalScroller()->frame(), kit::makeRect(16, 284, 384 - controls, 16)));
    EXPECT_TRUE(sameRect(scroll_->unitsPopup()->frame(), kit::makeRect(400 - 86, 284, 86, 16)));

    // One rulers and info bar mix, with the frames it should give. An empty rect stands for a
    // piece that is not shown, and its check is skipped.
    struct Case {
        bool h, v, bar;
        kit::Rect content, hClip, vClip, corner, scroller, infoBar;
    };
    // Worked numbers: the horizontal ruler takes 11 points off the top of the content (y 11,
    // height 284 - 11 = 273). The vertical ruler takes 11 off its left (x 16 + 11 = 27, width 384
    // - 11 = 373). The info bar takes 13, and with both rulers the content starts at 13 + 11 = 24.
    // The vertical scroller shrinks by the same offset: 267 - 11 = 256, 267 - 13 = 254, 267 - 24 =
    // 243. The corner box spans the scroller column and the vertical ruler, 16 + 11 = 27 wide.
    const Case cases[] = {
        {true, false, false, {16, 11, 384, 273}, {16, 0, 384, 11}, {}, {}, {0, 0, 16, 267}, {}},
        {false, true, false, {27, 0, 373, 284}, {}, {16, 0, 11, 284}, {}, {0, 0, 16, 267}, {}},
        {true, true, false, {27, 11, 373, 273}, {27, 0, 373, 11}, {16, 11, 11, 273}, {0, 0, 27, 11}, {0, 11, 16, 256}, {}},
        {false, false, true, {16, 13, 384, 271}, {}, {}, {}, {0, 13, 16, 254}, {0, 0, 400, 13}},
        {true, true, true, {27, 24, 373, 260}, {27, 13, 373, 11}, {16, 24, 11, 260}, {0, 13, 27, 11}, {0, 24, 16, 243}, {0, 0, 400, 13}},
    };
    for (const Case& c : cases) {
        // Labels a failure with the three flags run together, such as "110" for both rulers
        // without the bar.
        SCOPED_TRACE(std::to_string(c.h) + std::to_string(c.v) + std::to_string(c.bar));
        // Index 0 drives the horizontal ruler and index 1 the vertical one, as the clip checks
        // below show.
        scroll_->showRuler(0, c.h);
        scroll_->showRuler(1, c.v);
        scroll_->showInfoBar(c.bar);
        // Tiles once, after all three toggles, so the frames reflect the whole mix and not just
        // the last change.
        scroll_->tile();
        EXPECT_TRUE(sameRect(scroll_->contentView()->frame(), c.content))
            << kit::stringFromRect(scroll_->contentView()->frame());
        EXPECT_TRUE(sameRect(scroll_->verticalScroller()->frame(), c.scroller))
            << kit::stringFromRect(scroll_->verticalScroller()->frame());
        if (c.h) {
            EXPECT_TRUE(sameRect(scroll_->horizontalRulerClip()->frame(), c.hClip));
            // At zoom 1 the horizontal ruler is exactly as long as the page view is wide, so it
            // scrolls in step with it.
            EXPECT_FLOAT_EQ(scroll_->horizontalRuler()->frame().size.width, page_->frame().size.width);
        }
        if (c.v) {
            EXPECT_TRUE(sameRect(scroll_->verticalRulerClip()->frame(), c.vClip));
        }
        // The corner box must exist and sit in the scroll view only when both rulers show. ASSERT
        // stops the case here, so the frame check below never reads a missing box.
        ASSERT_EQ(scroll_->cornerBox() && scroll_->cornerBox()->superview() == scroll_, c.h && c.v);
        if (c.h && c.v) {
            EXPECT_TRUE(sameRect(scroll_->cornerBox()->frame(), c.corner));
        }
        // Showing the bar hooks it into the page view's feedback, and hiding it unhooks it.
        EXPECT_EQ(page_->feedback().infoBar() != nullptr, c.bar);
        if (c.bar) {
            EXPECT_TRUE(sameRect(scroll_->infoBar()->frame(), c.infoBar));
        }
    }
}

// Toggling acts on the pair: with one ruler showing it brings up the other, and with both showing
// it hides both.
TEST_F(ScrollViewTest, TogglingRulersShowsTheHiddenOneBeforeHidingBoth)
{
    makePages(2);
    openScrollWindow();
    // showRuler returns true only when it changes the ruler's state. A repeat call with the same
    // value returns false.
    EXPECT_TRUE(scroll_->showRuler(0, true));
    EXPECT_FALSE(scroll_->showRuler(0, true));
    // Only the horizontal ruler shows here, so this toggle shows both rather than hiding.
    scroll_->toggleRulers(nullptr);
    EXPECT_TRUE(scroll_->horizontalRulerIsVisible());
    EXPECT_TRUE(scroll_->verticalRulerIsVisible());
    scroll_->toggleRulers(nullptr);
    EXPECT_FALSE(scroll_->rulerIsVisible());
    // Hidden rulers are kept, not made again.
    RulerViewInset* kept = scroll_->horizontalRuler();
    scroll_->toggleRulers(nullptr);
    EXPECT_EQ(scroll_->horizontalRuler(), kept);
    // The page view finds them by tag for live feedback.
    EXPECT_EQ(page_->liveFrameDisplays().size(), 2u);
}

// The popup holds at most one entry for a zoom that is not listed. That entry is placed in
// ascending order and is reused rather than added again.
TEST_F(ScrollViewTest, TheZoomPopupKeepsOneCustomEntryInOrder)
{
    makePages(1);
    openScrollWindow();
    kit::PopUpButton* popup = scroll_->zoomPopup();
    // The number of entries before any custom one has been added.
    const int listed = popup->numberOfItems();
    // Worked example: 1.25 is not listed, so "125%" appears with the custom tag, right after
    // "100%".
    scroll_->updateZoomPopup(1.25f);
    ASSERT_EQ(popup->numberOfItems(), listed + 1);
    EXPECT_EQ(popup->titleOfSelectedItem(), "125%");
    EXPECT_EQ(popup->selectedItem()->tag(), PageScrollView::CustomZoomTag);
    EXPECT_EQ(popup->itemTitleAtIndex(popup->indexOfSelectedItem() - 1), "100%");
    // 0.8 replaces the custom entry rather than adding one: the count stays listed + 1, "125%" is
    // gone, and the new entry sits after "75%".
    scroll_->updateZoomPopup(0.8f);
    EXPECT_EQ(popup->numberOfItems(), listed + 1);
    EXPECT_EQ(popup->indexOfItemWithTitle("125%"), -1);
    EXPECT_EQ(popup->itemTitleAtIndex(popup->indexOfSelectedItem() - 1), "75%");
    // A listed zoom selects its entry and adds none.
    scroll_->updateZoomPopup(2.0f);
    EXPECT_EQ(popup->titleOfSelectedItem(), "200%");
    EXPECT_EQ(popup->numberOfItems(), listed + 1);

    // Picking an entry zooms the page view and follows with the rulers.
    scroll_->toggleRulers(nullptr);
    // chooseItemAtIndex fires the popup's action as a user pick would.
    popup->chooseItemAtIndex(popup->indexOfItemWithTitle("400%"));
    EXPECT_FLOAT_EQ(page_->zoom(), 4.0f);
    // The ruler's length now follows the zoom: four times the page view's frame width.
    EXPECT_FLOAT_EQ(scroll_->horizontalRuler()->frame().size.width, 4.0f * page_->frame().size.width);
}

// The title of the chosen entry is parsed as a percentage. Text, trailing junk, 0, 5 and 1700 are
// all refused, and the lowest accepted value, 10, gives 0.1.
TEST_F(ScrollViewTest, AZoomEntryThatIsNoPercentageInRangeChangesNothing)
{
    makePages(1);
    openScrollWindow();
    kit::PopUpButton* popup = scroll_->zoomPopup();
    for (const char* title : {"abc", "0%", "5%", "1700%", "12x%"}) {
        SCOPED_TRACE(title);
        popup->addItemWithTitle(title);
        popup->selectItemWithTitle(title);
        scroll_->zoomAction(popup);
        EXPECT_FLOAT_EQ(page_->zoom(), 1.0f);
        // After a refused entry the popup goes back to showing the zoom that stayed, here "100%".
        EXPECT_EQ(popup->titleOfSelectedItem(), "100%");
    }
    popup->addItemWithTitle("10%");
    popup->selectItemWithTitle("10%");
    scroll_->zoomAction(popup);
    EXPECT_FLOAT_EQ(page_->zoom(), 0.1f);
}

TEST_F(ScrollViewTest, FitSelectionStaysInsideTheZoomRange)
{
    makePages(1);
    openScrollWindow();
    const kit::Rect paper = pages_[0]->pageRect();
    struct Case {
        kit::Rect frame;
        float zoom;
    };
    // A hairline would need thousands; a selection larger than the canvas
    // at 10 % less than a tenth.
    const Case cases[] = {{kit::makeRect(100, 100, 0.01f, 0.01f), 16.0f}, {kit::makeRect(0, 0, 10000, 10000), 0.1f}};
    for (const Case& c : cases) {
        auto box = std::make_shared<ItemBox>();
        box->setFrame(c.frame, false);
        Item* item = box.get();
        pages_[0]->addItems(std::move(box));
        document_->selection().setSelection({item}, page_);
        // Resets to zoom 1 before each fit, so the result depends only on the selected box.
        page_->navigation().zoomTo(1.0f);
        scroll_->fitSelection(nullptr);
        EXPECT_FLOAT_EQ(page_->zoom(), c.zoom);
        // The popup follows the clamped zoom and selects the listed end entry.
        EXPECT_EQ(scroll_->zoomPopup()->titleOfSelectedItem(), c.zoom > 1 ? "1600%" : "10%");
        // Takes the box off the page and clears the selection, so the next case fits its own box
        // alone.
        pages_[0]->removeItems(std::vector<Item*>{item});
        document_->selection().setSelection({}, page_);
    }
    (void)paper;
    // Nothing selected: a beep and the alert, and the zoom stays.
    const std::size_t shown = alerts_->shown().size();
    scroll_->fitSelection(nullptr);
    ASSERT_EQ(alerts_->shown().size(), shown + 1);
    EXPECT_EQ(alerts_->shown().back().title, "Zoom");
}

// Shrink-wrapping to a 4 by 4 box would call for a tiny window, but the window keeps a floor of
// 256 by 140. A width under 300 shows that it did shrink from 400.
TEST_F(ScrollViewTest, ShrinkWrapKeepsTheWindowAtLeast256By140)
{
    makePages(1);
    openScrollWindow();
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(100, 100, 4, 4), false);
    Item* item = box.get();
    pages_[0]->addItems(std::move(box));
    document_->selection().setSelection({item}, page_);
    // An inset of 0, 0 leaves the page rect as it is, so the whole page is scrolled into view
    // before the shrink.
    page_->scrollRectToVisible(kit::insetRect(pages_[0]->pageRect(), 0, 0));
    scroll_->shrinkWrap(nullptr);
    EXPECT_GE(window_->frame().size.width, 256.0f);
    EXPECT_GE(window_->frame().size.height, 140.0f);
    EXPECT_LT(window_->frame().size.width, 300.0f);
}

// With numbering from 1 the field shows only the number. Otherwise it shows the number, then the
// page's position in parentheses.
TEST_F(ScrollViewTest, ThePageFieldShowsTheNumberAndThePositionWhenNumberingStartsElsewhere)
{
    makePages(3);
    openScrollWindow();
    document_->pageList().setActivePage(pages_[1]);
    EXPECT_EQ(scroll_->pageNumberField()->stringValue(), "2");
    EXPECT_EQ(scroll_->pageCountField()->stringValue(), "3");
    // Worked example: with the first page numbered 5, page 1 shows "5(1)".
    document_->pageList().setFirstPageNum(5);
    document_->pageList().setActivePage(pages_[0]);
    EXPECT_EQ(scroll_->pageNumberField()->stringValue(), "5(1)");
    // The page buttons and the field go through the page view.
    EXPECT_EQ(scroll_->pageNumberField()->action(), "gotoPage:");
    // The field is read as a page number, not a position. With numbering from 5, "7" is the third
    // page (5, 6, 7), so it shows "7(3)".
    scroll_->pageNumberField()->setStringValue("7");
    page_->performSelector("gotoPage:", scroll_->pageNumberField());
    EXPECT_EQ(document_->pageList().activePage(), pages_[2]);
    EXPECT_EQ(scroll_->pageNumberField()->stringValue(), "7(3)");
}

// The units popup's tag becomes the document's unit kind. The rulers are marked dirty so their
// ticks are drawn again.
TEST_F(ScrollViewTest, UnitsAndLayerPopupsReachTheDocument)
{
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    kit::PopUpButton* units = scroll_->unitsPopup();
    units->selectItemWithTag(3);
    scroll_->unitsAction(units);
    EXPECT_EQ(document_->unitsInfo()->units(), 3);
    EXPECT_TRUE(scroll_->horizontalRuler()->isDirty());
    kit::PopUpButton* layer = scroll_->layerPopup();
    // The layer popup's tag is mapped to the page list's editing layer; here tag 0 gives 2.
    layer->selectItemWithTag(0);
    scroll_->layerAction(layer);
    EXPECT_EQ(document_->pageList().getEditingLayer(), 2);
}

// ---- Rulers.

TEST_F(ScrollViewTest, TickLayoutByUnitAndZoom)
{
    // Each case sets a unit kind and a zoom, then checks the tick spacing in that unit and the
    // lengths of one cycle of ticks, starting with the major tick of length 10.
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    RulerViewInset* ruler = scroll_->horizontalRuler();
    struct Case {
        int units;
        float zoom;
        float tick;
        std::vector<float> lengths;
    };
    // Worked cases: kind 2 at zoom 1 gives eighths, 10, 2, 4, 2, 6, 2, 4, 2, with 6 at the half
    // and 4 at the quarters. Kind 3 gives tenths at zoom 2 but only whole units at zoom 1, so the
    // zoom decides how finely a unit is split.
    const Case cases[] = {
        {2, 1.0f, 0.125f, {10, 2, 4, 2, 6, 2, 4, 2}},
        {3, 2.0f, 0.1f, {10, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {0, 1.0f, 1.0f, {10, 2, 2}},
        {3, 1.0f, 1.0f, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        document_->unitsInfo()->setUnits(c.units);
        page_->navigation().zoomTo(c.zoom);
        // Recomputes the ticks after the unit and zoom change, before the spacing and lengths are
        // read.
        ruler->calcTickMarks();
        EXPECT_NEAR(ruler->tickUnits(), c.tick, 1e-5);
        EXPECT_EQ(ruler->lengths(), c.lengths);
    }
}

TEST_F(ScrollViewTest, EachPageCountsFromItsOwnZero)
{
    makePages(3);
    // A 600 by 400 window, wide enough for the gap between two pages to show.
    openScrollWindow(kit::Size{600, 400});
    scroll_->toggleRulers(nullptr);
    document_->unitsInfo()->setUnits(2);
    // The pages lie side by side: the gap between pages 1 and 2 in the
    // middle of the window.
    const kit::Rect first = pages_[0]->pageRect();
    const kit::Rect second = pages_[1]->pageRect();
    ASSERT_GT(second.origin.x, kit::maxX(first));
    // Scrolls so the second page's left edge sits 250 points into the view, with the end of the
    // first page to its left.
    page_->scrollPoint(kit::makePoint(second.origin.x - 250, second.origin.y));
    kit::RecordingContext context;
    RulerViewInset* ruler = scroll_->horizontalRuler();
    drawRuler(ruler, context);
    // Drawing records one zero for each page in view, at that page's own left edge.
    ASSERT_EQ(ruler->lastPageZeros().size(), 2u);
    EXPECT_NEAR(ruler->lastPageZeros()[0], first.origin.x, 0.01);
    EXPECT_NEAR(ruler->lastPageZeros()[1], second.origin.x, 0.01);
    // Counts labels that read exactly "0". Both pages have a zero recorded, yet only one zero is
    // labelled.
    int zeros = 0;
    for (const auto& label : ruler->lastLabels())
        zeros += label.text == "0";
    EXPECT_EQ(zeros, 1) << "the second page's zero";
    // Ticks are stroked once and the numbers shown once per page.
    EXPECT_EQ(context.count("stroke"), 2u);
    EXPECT_EQ(context.count("xyshow"), 2u);
}

TEST_F(ScrollViewTest, NumbersKeepEveryDigitAndACutNumberIsStillDrawn)
{
    // A page 1300 wide, so that numbers of four digits appear on the ruler.
    makePages(1, kit::Size{1300, 400});
    openScrollWindow(kit::Size{600, 500});
    scroll_->toggleRulers(nullptr);
    document_->unitsInfo()->setUnits(1);
    RulerViewInset* ruler = scroll_->horizontalRuler();
    const kit::Rect paper = pages_[0]->pageRect();
    // Scrolls 900 points into the page, so labels above 1000 come into view.
    page_->scrollPoint(kit::makePoint(paper.origin.x + 900.0f, paper.origin.y));
    kit::RecordingContext context;
    drawRuler(ruler, context);
    std::vector<std::string> texts;
    for (const auto& label : ruler->lastLabels())
        texts.push_back(label.text);
    // "1224" must be drawn whole, and the cut form "224" must not appear.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1224"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "224"), texts.end());
    // Numbers stand apart by at least the widest number.
    const auto& labels = ruler->lastLabels();
    // Each label must stand at least five digit widths from the one before it.
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i].position - labels[i - 1].position, 5 * RulerViewInset::digitWidth() - 0.01);
    // Left of the units origin the minus sign is dropped.
    EXPECT_EQ(RulerViewInset::getLabelFrom(-12.0), "12");

    // Scrolled so that the 36 tick lies just left of what shows: its number
    // is drawn all the same.
    page_->scrollPoint(kit::makePoint(paper.origin.x + 37.0f, paper.origin.y));
    drawRuler(ruler, context);
    ASSERT_FALSE(ruler->lastLabels().empty());
    EXPECT_EQ(ruler->lastLabels().front().text, "36");
}

TEST_F(ScrollViewTest, FarDownALongDocumentAtHighZoomTheZeroMeetsThePageEdge)
{
    // 400 pages at 16 times zoom put the last page very far from the origin, where the ruler's
    // zero and the page edge have to keep agreeing.
    makePages(400);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    page_->navigation().zoomTo(16.0f);
    Page* far = pages_[399];
    // Scrolls to 5 points above the last page's top edge, so that edge lies in view.
    page_->scrollPoint(kit::makePoint(far->pageRect().origin.x, far->pageRect().origin.y - 5));
    kit::RecordingContext context;
    RulerViewInset* vertical = scroll_->verticalRuler();
    drawRuler(vertical, context);
    ASSERT_FALSE(vertical->lastPageZeros().empty());
    // Where the page's top edge lies in the window, by the page view and by
    // the ruler's own zero.
    const kit::Point edge = page_->convertPointToView(far->pageRect().origin, nullptr);
    // The last zero recorded belongs to the far page, the lowest one in view.
    const double zero = vertical->lastPageZeros().back();
    const kit::Point rulerZero = vertical->convertPointToView(
        kit::makePoint(0, static_cast<float>(zero - vertical->bounds().origin.y) + vertical->bounds().origin.y),
        nullptr);
    // The ruler's zero and the page's edge must agree to within one window point.
    EXPECT_NEAR(rulerZero.y, edge.y, 1.0);
}

TEST_F(ScrollViewTest, ARulerDragReleasedOutsideThePageViewMakesNoGuide)
{
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    RulerViewInset* ruler = scroll_->horizontalRuler();
    // A point 50 along the ruler and 5 into it, in window coordinates.
    const kit::Point onRuler = ruler->convertPointToView(kit::makePoint(50, 5), nullptr);
    const std::size_t guides = pages_[0]->guides().size();
    // Dragged along the ruler and let go there.
    post(kit::EventType::LeftMouseDragged, kit::makePoint(onRuler.x + 20, onRuler.y));
    post(kit::EventType::LeftMouseUp, kit::makePoint(onRuler.x + 30, onRuler.y));
    ruler->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, onRuler, 0, kit::Clock::now(),
                                                    window_->windowNumber()));
    // The drag ended on the ruler, so no guide was added.
    EXPECT_EQ(pages_[0]->guides().size(), guides);
    // A drag whose mouse-up never comes ends when the events run out.
    post(kit::EventType::LeftMouseDragged, kit::makePoint(onRuler.x + 20, onRuler.y));
    ruler->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, onRuler, 0, kit::Clock::now(),
                                                    window_->windowNumber()));
    EXPECT_EQ(pages_[0]->guides().size(), guides);
}

// A drag from the measuring rulers of a page-layout window onto the page
// leaves a guide where it is let go: horizontal from the ruler above,
// vertical from the ruler at the side; one record each, which undo takes
// away.
TEST_F(ScrollViewTest, ARulerDraggedOntoThePageLeavesAGuideThere)
{
    makePages(1);
    // A 600 by 500 window, so both rulers and the dropped points fit.
    openScrollWindow({600, 500});
    scroll_->toggleRulers(nullptr);
    // Tiles and displays so the rulers have real frames and the hit test below finds them.
    scroll_->tile();
    window_->display();
    const kit::Point origin = pages_[0]->pageRect().origin;
    page_->scrollPoint(origin);
    // Turns a point given relative to the page's origin into window coordinates.
    const auto onPage = [&](float x, float y) {
        return page_->convertPointToView(kit::makePoint(origin.x + x, origin.y + y), nullptr);
    };
    struct Case {
        const char* name;
        RulerViewInset* ruler;
        char orientation;
        kit::Point drop; // page coordinates
    };
    // The orientation each ruler is expected to give its guide: 1 from the ruler above, 2 from the
    // ruler at the side. Each drop point lies on the page.
    const Case cases[] = {{"from the ruler above", scroll_->horizontalRuler(), 1, {150, 120}},
                          {"from the ruler at the side", scroll_->verticalRuler(), 2, {130, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.ruler, nullptr);
        // The middle of the ruler's visible part, so the press lands on the ruler whatever the
        // scrolling.
        const kit::Rect bounds = c.ruler->visibleRect();
        const kit::Point onRuler =
            c.ruler->convertPointToView(kit::makePoint(kit::midX(bounds), kit::midY(bounds)), nullptr);
        // Checks that the window's hit test routes the press to this ruler, since the press goes
        // through sendEvent below.
        ASSERT_EQ(window_->contentView()->hitTest(onRuler), c.ruler);
        const std::size_t guides = pages_[0]->guides().size();
        const int records = document_->undoInfo()->undoCount();
        // A drag halfway to the drop point, then one onto it, then the release there.
        post(kit::EventType::LeftMouseDragged, onPage(c.drop.x / 2, c.drop.y / 2));
        post(kit::EventType::LeftMouseDragged, onPage(c.drop.x, c.drop.y));
        post(kit::EventType::LeftMouseUp, onPage(c.drop.x, c.drop.y));
        window_->sendEvent(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, onRuler, 0, kit::Clock::now(),
                                                          window_->windowNumber()));
        ASSERT_EQ(pages_[0]->guides().size(), guides + 1);
        const Guide* made = pages_[0]->guides().back().get();
        EXPECT_EQ(made->orientation(), c.orientation);
        // A guide from the ruler above keeps the drop's y and one from the side keeps its x, to
        // within half a point.
        EXPECT_NEAR(made->location(), c.orientation == 1 ? c.drop.y : c.drop.x, 0.5f);
        // One undo record per guide. Undoing it removes the guide, so the next case starts from
        // the same count.
        ASSERT_EQ(document_->undoInfo()->undoCount(), records + 1);
        ASSERT_TRUE(document_->undoInfo()->undo());
        EXPECT_EQ(pages_[0]->guides().size(), guides);
    }
}

TEST_F(ScrollViewTest, PositionMarksFollowARectangleAndClear)
{
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    // The marks are placed in ruler coordinates, which scale with the zoom.
    page_->navigation().zoomTo(2.0f);
    RulerViewInset* ruler = scroll_->horizontalRuler();
    ruler->setRect(kit::makeRect(100, 50, 40, 20));
    EXPECT_TRUE(ruler->areTrackMarksVisible());
    // Worked numbers at zoom 2: low = 100 × 2 = 200, mid = (100 + 20) × 2 = 240, high = (100 + 40)
    // × 2 = 280.
    EXPECT_FLOAT_EQ(ruler->lowCoord(), 200);
    EXPECT_FLOAT_EQ(ruler->midCoord(), 240);
    EXPECT_FLOAT_EQ(ruler->highCoord(), 280);
    // An empty rect hides the marks.
    ruler->setRect({});
    EXPECT_FALSE(ruler->areTrackMarksVisible());
}

TEST_F(ScrollViewTest, AUnitKindOutOfRangeIsTakenAsPoints)
{
    // The preferences file says 7: a window made for no document selects
    // points, not an entry past its end.
    delegate_->preferences()->setUnits(7);
    {
        // Loads the window's nib with only the preferences and no document, so the units come from
        // the preferences.
        PageNibOwner owner(delegate_->preferences());
        std::vector<std::unique_ptr<kit::Object>> made;
        ASSERT_TRUE(kit::NibLoader::loadNibFile("Page.nib", &owner, &made));
        // An out-of-range 7 selects index 1 rather than an index past the end.
        EXPECT_EQ(owner.scroll->unitsPopup()->indexOfSelectedItem(), 1);
    }
    delegate_->preferences()->setUnits(2);
    PageNibOwner owner(delegate_->preferences());
    std::vector<std::unique_ptr<kit::Object>> made;
    ASSERT_TRUE(kit::NibLoader::loadNibFile("Page.nib", &owner, &made));
    // An in-range value selects the entry with that index.
    EXPECT_EQ(owner.scroll->unitsPopup()->indexOfSelectedItem(), 2);
    // A document's window shows the document's own unit, whatever the
    // preferences say.
    delegate_->preferences()->setUnits(7);
    makePages(1);
    document_->unitsInfo()->setUnits(3);
    openScrollWindow();
    EXPECT_EQ(scroll_->unitsPopup()->indexOfSelectedItem(), 3);
}

TEST_F(ScrollViewTest, ADraggedBoxIsMarkedOnTheRulersUntilItIsDropped)
{
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    RulerViewInset* ruler = scroll_->horizontalRuler();
    const kit::Rect paper = pages_[0]->pageRect();
    page_->scrollPoint(paper.origin);
    window_->display();
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(20, 20, 60, 40), false);
    Item* item = box.get();
    pages_[0]->addItems(std::move(box));
    document_->selection().setSelection({item}, page_);
    document_->pageList().setActivePage(pages_[0]);
    // Worked numbers: page point (50, 40) lies inside the box, which spans 20 to 80 across and 20
    // to 60 down, so the press grabs the box.
    const kit::Point down = page_->convertPointToView(kit::makePoint(paper.origin.x + 50, paper.origin.y + 40), nullptr);
    // The drop point, 30 points to the right of the press.
    const kit::Point to = kit::makePoint(down.x + 30, down.y);
    // The marks shown while the drag runs, seen from the info bar's place.
    post(kit::EventType::LeftMouseDragged, to);
    post(kit::EventType::LeftMouseDragged, kit::makePoint(to.x + 1, to.y));
    post(kit::EventType::LeftMouseUp, kit::makePoint(to.x + 1, to.y));
    // doDrag runs its own loop over the queued events. It is given the press point in page
    // coordinates as the drag's start.
    page_->gestures().doDrag(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDragged, to, 0, kit::Clock::now(),
                                                 window_->windowNumber()),
                  page_->convertPointFromView(down, nullptr));
    // The marks are hidden once the box is dropped.
    EXPECT_FALSE(ruler->areTrackMarksVisible());
    // Last shown around the box's new place on the canvas, knobs and all.
    EXPECT_NEAR(ruler->lowCoord(), paper.origin.x + item->frame().origin.x, 3.0f);
    EXPECT_NEAR(ruler->highCoord(), paper.origin.x + kit::maxX(item->frame()), 3.0f);
}

namespace {

// The zoom panel as its interface file makes it: OK and Cancel (tags 1 and
// 0) tagged 5, a one-entry form tagged 6.
class ZoomPanelServices : public PageWindowServices {
public:
    // Builds a 200 by 100 panel, then adds a one-row matrix of two buttons and a form with one
    // entry. The pointers kept to them are not owning; the panel's content view owns them, so they
    // stay valid as long as the panel lives.
    ZoomPanelServices()
        : panel(std::make_unique<kit::Panel>(kit::makeRect(0, 0, 200, 100)))
    {
        auto buttons = std::make_unique<kit::CellMatrix>(kit::makeRect(10, 10, 160, 20), kit::MatrixMode::Track);
        // One row of two columns. Each button goes in the column that equals its tag, so Cancel is
        // in column 0 and OK in column 1.
        buttons->renewRows(1, 2);
        for (int tag : {0, 1}) {
            auto cell = std::make_unique<kit::ButtonCell>(tag ? "OK" : "Cancel");
            cell->setTag(tag);
            buttons->putCell(std::move(cell), 0, tag);
        }
        buttons->setTag(5);
        // addSubview takes ownership and returns the view it added, which is kept so tests can
        // type into it and press it.
        this->buttons = static_cast<kit::CellMatrix*>(panel->contentView()->addSubview(std::move(buttons)));
        auto form = std::make_unique<kit::Form>(kit::makeRect(10, 50, 160, 20));
        form->addEntry("Zoom");
        form->setTag(6);
        this->form = static_cast<kit::Form*>(panel->contentView()->addSubview(std::move(form)));
    }
    bool prefersEmbeddedTabRulers() const override { return false; }
    // Returns the same panel whatever the argument.
    kit::Object* zoomPanel(bool) override { return panel.get(); }
    kit::Object* tabsPanel(bool) override { return nullptr; }

    std::unique_ptr<kit::Panel> panel;
    kit::CellMatrix* buttons = nullptr;
    kit::Form* form = nullptr;
};

} // namespace

TEST_F(ScrollViewTest, TheZoomPanelTakesAZoomInRangeOnly)
{
    makePages(1);
    openScrollWindow();
    // Installs these services so the scroll view's zoom command opens this panel. The delegate is
    // put back at the end so later tests do not reach this local object.
    ZoomPanelServices services;
    PageWindowServices::setShared(&services);
    struct Case {
        const char* typed;
        int button;
        float zoom;
    };
    // OK with 10 gives 10 %; 1700 and words are ignored; Cancel keeps it.
    const Case cases[] = {{"10", 1, 0.1f}, {"1700", 1, 0.1f}, {"abc", 1, 0.1f}, {"300", 0, 0.1f}, {"250", 1, 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The panel shows the present zoom; the user types over it and
        // presses a button while it runs.
        auto press = kit::Timer::timerWithTimeInterval(
            0.01,
            [&](kit::Timer&) {
                EXPECT_EQ(services.form->cellAtIndex(0)->stringValue(),
                          std::to_string(std::lround(page_->zoom() * 100.0f)));
                services.form->cellAtIndex(0)->setStringValue(c.typed);
                services.buttons->selectCellWithTag(c.button);
                scroll_->zButtonAction(services.buttons);
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(press, kit::ModalPanelRunLoopMode);
        scroll_->zoom(nullptr);
        EXPECT_FLOAT_EQ(page_->zoom(), c.zoom);
    }
    // The popup follows the panel's last zoom, 2.5, shown as the custom "250%".
    EXPECT_EQ(scroll_->zoomPopup()->titleOfSelectedItem(), "250%");
    PageWindowServices::setShared(delegate_.get());
}

TEST_F(ScrollViewTest, TheInfoBarComesFromItsInterfaceFileOnce)
{
    int loads = 0;
    InfoBarInset* made = nullptr;
    // Registers a builder for "InfoBarInset.nib". Each load counts itself, makes a window holding
    // a 300 by 13 info bar, hands the window over as a top-level object and connects the bar to
    // the "infoBar" outlet.
    kit::NibLoader::registerNib("InfoBarInset.nib", [&](kit::NibLoad& load) {
        ++loads;
        auto window = std::make_unique<kit::Window>(kit::makeRect(0, 0, 300, 20));
        made = static_cast<InfoBarInset*>(
            window->contentView()->addSubview(std::make_unique<InfoBarInset>(kit::makeRect(0, 0, 300, 13))));
        load.addTopLevelObject(std::move(window));
        return load.connectOutlet("infoBar", made);
    });
    makePages(1);
    openScrollWindow();
    // The first show returns true, and a second show, with nothing to change, returns false.
    EXPECT_TRUE(scroll_->showInfoBar(true));
    EXPECT_FALSE(scroll_->showInfoBar(true));
    ASSERT_EQ(scroll_->infoBar(), made);
    // The loaded bar is moved out of its window into the scroll view.
    EXPECT_EQ(made->superview(), scroll_);
    EXPECT_EQ(page_->feedback().infoBar(), made);
    // Hiding unhooks the bar from the page view's feedback; showing it again hooks the same bar
    // back.
    scroll_->toggleInfoBar(nullptr);
    EXPECT_EQ(page_->feedback().infoBar(), nullptr);
    scroll_->toggleInfoBar(nullptr);
    EXPECT_EQ(page_->feedback().infoBar(), made);
    // The nib was loaded once across show, hide and show: the bar is kept, not made again.
    EXPECT_EQ(loads, 1);
    // Unregisters the builder so later tests load the info bar the usual way.
    kit::NibLoader::unregisterNib("InfoBarInset.nib");
}

namespace {

// A toolbar whose active tool takes its mouse downs from the scroll view.
class ScrollViewTool : public DocumentTool {
public:
    // Its purpose tells the scroll view to take the mouse downs over the pages itself. doTool
    // records each view it was run in.
    int purpose() const override { return DocumentTool::ScrollViewPurpose; }
    kit::Cursor* currentCursor(CanvasView*) const override { return nullptr; }
    void doTool(CanvasView* view, const kit::Event&) override { runIn.push_back(view); }
    std::vector<CanvasView*> runIn;
};

class OneToolPalette : public ToolPalette {
public:
    // Always reports the given tool as active. The select and text tools are null.
    explicit OneToolPalette(DocumentTool* tool) : tool_(tool) {}
    DocumentTool* activeTool() const override { return tool_; }
    DocumentTool* selectTool() const override { return nullptr; }
    DocumentTool* textTool() const override { return nullptr; }
    bool isSelectToolForced() const override { return false; }
    void toggleSelectToolForced() override {}
    kit::Cursor* correctCursor(const kit::Event*, CanvasView*) const override { return nullptr; }

private:
    DocumentTool* tool_;
};

class ToolPanels : public DocumentPanels {
public:
    explicit ToolPanels(ToolPalette* palette) : palette_(palette) {}
    // Supplies the given palette as the toolbar that the scroll view consults.
    ToolPalette* toolbar() override { return palette_; }

private:
    ToolPalette* palette_;
};

} // namespace

TEST_F(ScrollViewTest, AToolOfTheScrollViewTakesTheMouseDownsOverThePages)
{
    makePages(1);
    openScrollWindow();
    ScrollViewTool tool;
    OneToolPalette palette(&tool);
    ToolPanels panels(&palette);
    // Makes the scroll view see this toolbar. It is cleared at the end, and the last check shows
    // the effect of clearing it.
    DocumentPanels::setShared(&panels);
    const kit::Rect visible = page_->visibleRect();
    // The middle of the visible page, in the coordinates of the scroll view's superview, which
    // hitTest takes.
    const kit::Point inside =
        page_->convertPointToView(kit::makePoint(kit::midX(visible), kit::midY(visible)), scroll_->superview());
    // With the tool active, the scroll view claims the point itself rather than passing it to the
    // page view.
    EXPECT_EQ(scroll_->hitTest(inside), scroll_);
    scroll_->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown,
                                                      page_->convertPointToView(inside, nullptr), 0,
                                                      kit::Clock::now(), window_->windowNumber()));
    // The tool ran once, and in the page view, not the scroll view.
    ASSERT_EQ(tool.runIn.size(), 1u);
    EXPECT_EQ(tool.runIn[0], page_);
    // The scrollers and controls stay the user's.
    const kit::Point onScroller = kit::makePoint(8, 100);
    EXPECT_NE(scroll_->hitTest(scroll_->convertPointToView(onScroller, scroll_->superview())), scroll_);
    DocumentPanels::setShared(nullptr);
    // With no panels installed, the scroll view no longer claims points over the pages.
    EXPECT_NE(scroll_->hitTest(inside), scroll_);
}

TEST_F(ScrollViewTest, TheCornerBoxMovesTheOriginAndUndoPutsItBack)
{
    makePages(1);
    openScrollWindow();
    scroll_->toggleRulers(nullptr);
    const kit::Rect paper = pages_[0]->pageRect();
    page_->scrollPoint(paper.origin);
    window_->display();
    RulerViewInset* corner = scroll_->cornerBox();
    ASSERT_NE(corner, nullptr);
    // A point inside the corner box, where the rulers meet.
    const kit::Point onCorner = corner->convertPointToView(kit::makePoint(5, 5), nullptr);
    const kit::Point onPage =
        page_->convertPointToView(kit::makePoint(paper.origin.x + 100, paper.origin.y + 120), nullptr);
    // Drags from the corner to page point (100, 120) and releases there.
    post(kit::EventType::LeftMouseDragged, onPage);
    post(kit::EventType::LeftMouseDragged, onPage);
    post(kit::EventType::LeftMouseUp, onPage);
    corner->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, onCorner, 0, kit::Clock::now(),
                                                     window_->windowNumber()));
    UnitsInfo* units = document_->unitsInfo();
    // The units origin moves to the drop point and is stored negated: -100 across and -120 down.
    EXPECT_NEAR(-units->horizontalUnitsOrigin(), 100, 1.0f);
    EXPECT_NEAR(-units->verticalUnitsOrigin(), 120, 1.0f);
    // One undo puts both axes of the origin back to 0.
    page_->itemCommands().undo(nullptr);
    EXPECT_FLOAT_EQ(units->horizontalUnitsOrigin(), 0);
    EXPECT_FLOAT_EQ(units->verticalUnitsOrigin(), 0);
}

TEST_F(ScrollViewTest, TheStatusLineAndThePageButtons)
{
    makePages(3);
    openScrollWindow();
    // The status text is shown in the page number field.
    scroll_->setStatus("Reading page 4");
    EXPECT_EQ(scroll_->pageNumberField()->stringValue(), "Reading page 4");
    document_->pageList().setActivePage(pages_[0]);
    EXPECT_EQ(scroll_->pageButtons()->action(), "gotoNextPage:");
    auto* buttons = dynamic_cast<kit::CellMatrix*>(scroll_->pageButtons());
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->cellWithTag(-1), nullptr);
    // Selects the button tagged 1. gotoNextPage then steps from page 1 to page 2, and the field
    // follows.
    ASSERT_TRUE(buttons->selectCellWithTag(1));
    page_->performSelector("gotoNextPage:", buttons);
    EXPECT_EQ(document_->pageList().activePage(), pages_[1]);
    EXPECT_EQ(scroll_->pageNumberField()->stringValue(), "2");
}

// ---- The page in view.

namespace {

// The page's relative number as text, or "none" for no page, so a failed check prints something
// readable.
std::string numberOf(const Page* page)
{
    return page ? std::to_string(page->relativePageNumber()) : "none";
}

} // namespace

// Every way of scrolling leaves the page field naming the page most in view,
// and the page keys step from that page.
TEST_F(ScrollViewTest, ThePageFieldFollowsThePageInViewAndThePageKeysStepFromIt)
{
    makePages(5);
    openScrollWindow();
    // Makes the page view first responder, so the page keys sent through the window reach it.
    window_->makeFirstResponder(page_);
    kit::TextField* field = scroll_->pageNumberField();
    // Sends one key-down event with the given character through the window, as typing would.
    const auto key = [&](char16_t c) {
        const std::u16string chars(1, c);
        window_->sendEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                        window_->windowNumber(), chars, chars, false));
    };
    // The page most in view, the number field and the document's active page must all name the
    // same page.
    const auto inView = [&](const char* step, const std::string& number) {
        SCOPED_TRACE(step);
        EXPECT_EQ(numberOf(page_->mostVisiblePage()), number);
        EXPECT_EQ(field->stringValue(), number);
        EXPECT_EQ(document_->pageList().activePage(), page_->mostVisiblePage());
    };
    field->setStringValue("3");
    // Numbering starts at 1 here, so the number typed is also the page's position.
    page_->performSelector("gotoPage:", field);
    inView("go to page 3", "3");
    // Page down goes from 3 to 4. Two page ups then go back to 2.
    key(kit::PageDownFunctionKey);
    inView("page down", "4");
    key(kit::PageUpFunctionKey);
    key(kit::PageUpFunctionKey);
    inView("page up twice", "2");

    // The pages stand side by side. The wheel, through the window to the
    // view under the pointer.
    const kit::Rect shown = page_->visibleRect();
    const kit::Point over = page_->convertPointToView(kit::makePoint(kit::midX(shown), kit::midY(shown)), nullptr);
    // Sends wheel notches over the middle of the view, up to 60 and stopping as soon as the page
    // in view changes. The page should then be 3.
    for (int notch = 0; notch < 60 && numberOf(page_->mostVisiblePage()) == "2"; ++notch)
        window_->sendEvent(kit::Event::scrollWheelEvent(over, 0, kit::Clock::now(), window_->windowNumber(), -1, 0));
    inView("wheel", "3");

    // The horizontal scroller's knob dragged to the end of its track.
    kit::Scroller* scroller = scroll_->horizontalScroller();
    // Grabs the middle of the knob. The drag goes 1000 points to the right, past the end of the
    // track, so the last page comes into view.
    const kit::Rect knob = scroller->knobRect();
    const kit::Point grab = scroller->convertPointToView(kit::makePoint(kit::midX(knob), kit::midY(knob)), nullptr);
    const kit::Point end = kit::makePoint(grab.x + 1000, grab.y);
    post(kit::EventType::LeftMouseDragged, end);
    post(kit::EventType::LeftMouseUp, end);
    scroller->mouseDown(kit::Event::mouseEventWithType(kit::EventType::LeftMouseDown, grab, 0, kit::Clock::now(),
                                                       window_->windowNumber()));
    inView("scroller dragged to the end", "5");
    // Page down on the last page leaves it in view.
    key(kit::PageDownFunctionKey);
    inView("page down on the last page", "5");
    // A page clicked on stays active through a tiling that does not scroll.
    document_->pageList().setActivePage(pages_[3]);
    scroll_->tile();
    EXPECT_EQ(document_->pageList().activePage(), pages_[3]);
    EXPECT_EQ(field->stringValue(), "4");
}

// A count or a page number longer than the page box was made for widens its
// field, and the box with it, so that no digit is cut off; the box takes its
// room from the scroller and goes back to its own widths once they fit.
TEST_F(ScrollViewTest, ThePageBoxWidensToShowItsNumbersWholeAndNarrowsAgain)
{
    // 10001 pages give the count five digits.
    makePages(10001);
    // 640 wide, so the box can widen and the scroller still has room.
    openScrollWindow({640, 300});
    document_->pageList().setActivePage(pages_[0]);
    kit::Box* box = scroll_->pageBox();
    kit::TextField* number = scroll_->pageNumberField();
    kit::TextField* count = scroll_->pageCountField();
    // The box as "Page.nib" makes it.
    const float madeBox = 76, madeNumber = 40, madeCount = 34;
    ASSERT_GT(count->widthToShow("10001"), madeCount) << "five digits fit the count as made: nothing to show here";

    // Checks the layout: each field is wide enough for its text, the number sits left of the
    // count, the count sits inside the box, and the box sits flush between the scroller on its
    // left and the layer popup on its right.
    const auto placed = [&](const char* step) {
        SCOPED_TRACE(step);
        for (kit::TextField* field : {number, count})
            EXPECT_GE(kit::width(field->frame()), field->widthToShow(field->stringValue())) << field->stringValue();
        EXPECT_LE(kit::maxX(number->frame()), kit::minX(count->frame()));
        EXPECT_LE(kit::maxX(count->frame()), kit::width(box->contentView()->bounds()) + 0.01f);
        EXPECT_NEAR(kit::maxX(box->frame()), kit::minX(scroll_->layerPopup()->frame()), 0.01f);
        EXPECT_NEAR(kit::maxX(scroll_->horizontalScroller()->frame()), kit::minX(box->frame()), 0.01f);
    };
    // Refreshes the fields, so the count shows the five-digit page total.
    scroll_->notifyUpdatePageStatus();
    EXPECT_EQ(count->stringValue(), "10001");
    EXPECT_GT(kit::width(box->frame()), madeBox);
    placed("five digits of pages");

    const float withCount = kit::width(box->frame());
    // Worked number: with the first page numbered 32760, the second page shows "32761(2)", which
    // widens the number field.
    ASSERT_TRUE(document_->pageList().setFirstPageNum(32760));
    document_->pageList().setActivePage(pages_[1]);
    EXPECT_EQ(number->stringValue(), "32761(2)");
    EXPECT_GT(kit::width(number->frame()), madeNumber);
    placed("a first page number of five digits");

    // Back to numbering from 1: the number field returns to its 40 as made. The box returns to the
    // width it had with only the wide count, because the count still shows 10001.
    document_->pageList().setFirstPageNum(1);
    document_->pageList().setActivePage(pages_[0]);
    EXPECT_EQ(number->stringValue(), "1");
    EXPECT_FLOAT_EQ(kit::width(number->frame()), madeNumber);
    EXPECT_FLOAT_EQ(kit::width(box->frame()), withCount);
    placed("the first page number back to 1");
}

// Zoomed out through the panel until the page is smaller than the view:
// what the page no longer covers shows the background, not the old picture.
TEST_F(ScrollViewTest, AZoomOutThroughThePanelRepaintsWhatThePageNoLongerCovers)
{
    // A 300 by 400 page in a 900 by 700 window, so at 75% the page no longer covers the view.
    makePages(1, {300, 400});
    openScrollWindow({900, 700});
    ZoomPanelServices services;
    PageWindowServices::setShared(&services);
    // Zooms in to 200 first, then out to 75, so the zoom-out leaves areas the page no longer
    // covers.
    for (const char* typed : {"200", "75"}) {
        SCOPED_TRACE(typed);
        auto press = kit::Timer::timerWithTimeInterval(
            0.01,
            [&](kit::Timer&) {
                services.form->cellAtIndex(0)->setStringValue(typed);
                services.buttons->selectCellWithTag(1);
                scroll_->zButtonAction(services.buttons);
            },
            false);
        kit::RunLoop::currentRunLoop().addTimer(press, kit::ModalPanelRunLoopMode);
        scroll_->zoom(nullptr);
        // Draws only what was invalidated. The comparison with a full fresh repaint of the content
        // view then shows any stale pixels left behind.
        window_->displayIfNeeded();
        const repaint::Mismatch m = repaint::compareWithFreshRepaint(*window_, *scroll_->contentView());
        EXPECT_FALSE(m.any()) << m.describe();
    }
    EXPECT_FLOAT_EQ(page_->zoom(), 0.75f);
    // Puts back the delegate's services, so later tests do not reach the local panel.
    PageWindowServices::setShared(delegate_.get());
}
