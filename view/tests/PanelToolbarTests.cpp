// The tool palette and its cell-drag matrix: the forced selection tool
// (Command, the toggle and its key), resizing by whole tools, and cells
// picked up with Command and dropped on another.

#include "EditingTestSupport.h"

#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "core/EventState.h"
#include "graphics/DrawContext.h"
#include "graphics/RasterContext.h"
#include "view/ENSMatrix.h"
#include "view/PanelToolbar.h"

#include <cmath>

namespace {

// Fixture for the palette tests: it gives the delegate the document view and fetches the toolbar
// panel, and SetUp stops if that panel is not a PanelToolbar. The document delegate is then handed
// to the toolbar.
class PaletteTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        delegate_->setMainDocumentView(view_);
        // dynamic_cast yields null when the "toolbar" panel is of another class, and the ASSERT
        // then ends SetUp before any test body runs.
        toolbar_ = dynamic_cast<PanelToolbar*>(delegate_->panel("toolbar", true));
        ASSERT_NE(toolbar_, nullptr);
        toolbar_->setDocumentDelegate(delegate_.get());
    }
    void TearDown() override
    {
        // Modifier flags are global state, and a held Command forces the selection tool, so they
        // are cleared here before the base fixture tears down.
        kit::setCurrentEventModifierFlags(0);
        EditingTest::TearDown();
    }
    kit::Event mouse(kit::EventType type, const kit::Window& window, kit::Point p, unsigned flags = 0) const
    {
        // Builds a mouse event at window point p, stamped with the current time and the window's
        // number. The default flags of 0 mean no modifier key is down.
        return kit::Event::mouseEventWithType(type, p, flags, kit::Clock::now(), window.windowNumber(), 1);
    }
    PanelToolbar* toolbar_ = nullptr;
};

// Row 0 holds the selection tool and row 1 the text tool, as the selectedRow checks below show.
// The forced state comes from the held Command key as well as from an explicit toggle.
TEST_F(PaletteTest, CommandAndTheToggleForceTheSelectionTool)
{
    DocumentTool* select = toolbar_->selectTool();
    DocumentTool* text = toolbar_->textTool();
    // The built palette's cells are its tools, tagged from 1.
    ASSERT_NE(toolbar_->toolMatrix(), nullptr);
    EXPECT_EQ(toolbar_->toolMatrix()->numberOfRows(), 2);
    // Tags start at 1, so the second row's cell has tag 2.
    EXPECT_EQ(toolbar_->toolMatrix()->cellAtRow(1, 0)->tag(), 2);
    EXPECT_FALSE(toolbar_->canBecomeKeyWindow());

    toolbar_->setActiveTool(text);
    // Only the global modifier flags change here, with no event sent, yet activeTool already
    // answers the selection tool, so the query reads the current flags.
    kit::setCurrentEventModifierFlags(kit::CommandKeyMask);
    EXPECT_EQ(toolbar_->activeTool(), select);
    EXPECT_TRUE(toolbar_->isSelectToolForced());
    // Toggling while Command is held only beeps.
    const int beeps = alerts_->beeps();
    // While Command forces the tool, a toggle beeps once and leaves previousTool unset.
    toolbar_->toggleSelectToolForced();
    EXPECT_EQ(alerts_->beeps(), beeps + 1);
    EXPECT_EQ(toolbar_->previousTool(), nullptr);
    // Releasing Command alone restores the text tool, with no toggle needed.
    kit::setCurrentEventModifierFlags(0);
    EXPECT_EQ(toolbar_->activeTool(), text);
    EXPECT_FALSE(toolbar_->isSelectToolForced());

    // Two toggles come back; a tool chosen between ends the forcing, so
    // the next toggle forces again.
    toolbar_->toggleSelectToolForced();
    EXPECT_EQ(toolbar_->activeTool(), select);
    EXPECT_TRUE(toolbar_->isSelectToolForced());
    EXPECT_EQ(toolbar_->previousTool(), text);
    EXPECT_EQ(toolbar_->toolMatrix()->selectedRow(), 0);
    toolbar_->toggleSelectToolForced();
    EXPECT_EQ(toolbar_->activeTool(), text);
    EXPECT_FALSE(toolbar_->isSelectToolForced());
    EXPECT_EQ(toolbar_->toolMatrix()->selectedRow(), 1);

    toolbar_->toggleSelectToolForced();
    // Choosing a tool while forced ends the forcing, so the next toggle forces again and records
    // text as the tool to return to.
    toolbar_->setActiveTool(text);
    EXPECT_FALSE(toolbar_->isSelectToolForced());
    toolbar_->toggleSelectToolForced();
    EXPECT_EQ(toolbar_->activeTool(), select);
    EXPECT_EQ(toolbar_->previousTool(), text);

    // A tool that is no cell's target changes nothing.
    LayvaneTool stranger;
    // The stranger is no cell's target, so the active tool stays the selection tool.
    toolbar_->makeActiveTool(&stranger);
    EXPECT_EQ(toolbar_->activeTool(), select);
}

// The Escape key is sent through the window, so it reaches the first responder, which is the view.
// Escape pressed during editing ends the editing, forces the selection tool and selects the edited
// frame. A second Escape toggles back and clears previousTool.
TEST_F(PaletteTest, EscapeOnThePageTogglesThePaletteAndTheEditedFrameStaysSelected)
{
    toolbar_->setActiveTool(toolbar_->textTool());
    // Editing the first column.
    window_->makeFirstResponder(view_);
    // Editing starts with no triggering event, and the ASSERT makes sure the view really is
    // editing before Escape is sent.
    first_->beginEditing(nullptr, view_);
    ASSERT_TRUE(view_->isEditing());
    window_->sendEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                    window_->windowNumber(), u"\x1b", u"\x1b", false, 53));
    EXPECT_EQ(toolbar_->activeTool(), toolbar_->selectTool());
    EXPECT_EQ(toolbar_->previousTool(), toolbar_->textTool());
    EXPECT_FALSE(view_->isEditing());
    EXPECT_EQ(document_->selection().selected(), std::vector<Item*>{first_});
    window_->sendEvent(kit::Event::keyEventWithType(kit::EventType::KeyDown, {}, 0, kit::Clock::now(),
                                                    window_->windowNumber(), u"\x1b", u"\x1b", false, 53));
    EXPECT_EQ(toolbar_->activeTool(), toolbar_->textTool());
    EXPECT_EQ(toolbar_->previousTool(), nullptr);
}

// A palette of its own: count cells of the height under a bar of 10.
struct BuiltPalette {
    // The palette is built here and owned by this object, apart from the application's toolbar.
    std::unique_ptr<PanelToolbar> palette = std::make_unique<PanelToolbar>();
    BuiltPalette(int count, float cellHeight)
    {
        // The content height is the rows plus the 10-point bar. For 6 cells of 36 that gives 216 +
        // 10 = 226. With no cells or no cell height, the max keeps the rows' part at 1, giving 11.
        palette->setContentSize({40, std::max(cellHeight * static_cast<float>(count), 1.0f) + 10});
        palette->setFrameOrigin({100, 200});
        auto matrix = std::make_unique<kit::CellMatrix>(
            kit::makeRect(0, 10, 40, cellHeight * static_cast<float>(count)), kit::MatrixMode::Radio, nullptr, 0, 0);
        matrix->setDrawsButtonCells(true);
        matrix->setCellSize({40, cellHeight});
        // With zero spacing every row is exactly cellHeight tall, which the whole-row heights
        // expected below rely on.
        matrix->setIntercellSpacing({0, 0});
        std::vector<std::unique_ptr<kit::Cell>> cells;
        for (int i = 0; i < count; ++i) {
            cells.push_back(std::make_unique<kit::ButtonCell>());
            cells.back()->setTag(i + 1);
        }
        // Cells are added only when there are any, so a count of 0 leaves an empty matrix for the
        // "no cells" case.
        if (count > 0)
            matrix->addColumnWithCells(std::move(cells));
        // addSubview hands back the placed view, cast back to its known type so the palette can be
        // given it.
        auto* placed = static_cast<kit::CellMatrix*>(palette->contentView()->addSubview(std::move(matrix)));
        auto* bar = static_cast<kit::Button*>(
            palette->contentView()->addSubview(std::make_unique<kit::Button>(kit::makeRect(0, 0, 40, 10))));
        palette->setToolMatrix(placed);
        palette->setToolResizeBar(bar);
    }
};

// Each case queues its drags and a release, then calls resize with no event. The expected frame
// heights are whole rows times cellHeight plus 32. For example, "far up" with 36-point rows gives
// 2 × 36 + 32 = 104, because one row would give 68, which is under the 103-point floor. "between
// rows" asks for 178 points, and 178 / 36 ≈ 4.94 rounds to 5 rows, giving 212.
TEST_F(PaletteTest, TheResizeBarShowsWholeToolsBetweenOneRowAndAll)
{
    const struct {
        const char* what;
        int count;
        float cellHeight;
        std::vector<float> drags; // mouse y in the window, then the release
        float height;             // of the frame; 0: unchanged
    } cases[] = {
        {"far down: never more rows than tools", 6, 36, {-3000}, 6 * 36 + 32},
        {"far up: never under 103 points", 6, 36, {5000}, 2 * 36 + 32},
        // 178 points of tools asked for: nearest whole rows, five.
        {"between rows rounds to the nearest", 6, 36, {-106}, 5 * 36 + 32},
        {"no drag: unchanged", 6, 36, {}, 0},
        {"tall tools far up keep one row", 3, 200, {5000}, 200 + 32},
        {"no cells: nothing", 0, 36, {-3000}, 0},
        {"no cell height: nothing", 4, 0, {-3000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltPalette built(c.count, c.cellHeight);
        PanelToolbar& palette = *built.palette;
        const kit::Rect before = palette.frame();
        for (float y : c.drags)
            app_->postEvent(mouse(kit::EventType::LeftMouseDragged, palette, {20, y}), false);
        // With no drags, the release lands at y 5, which lies within the bar's 10 points.
        app_->postEvent(mouse(kit::EventType::LeftMouseUp, palette, {20, c.drags.empty() ? 5 : c.drags.back()}),
                        false);
        palette.resize(nullptr);
        const kit::Rect after = palette.frame();
        if (c.height == 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_FLOAT_EQ(after.size.height, c.height);
        }
        // The top edge never moves.
        EXPECT_FLOAT_EQ(kit::maxY(after), kit::maxY(before));
        // Anything resize left in the queue is thrown away so it cannot feed the next case.
        app_->discardEventsMatchingMask(kit::AnyEventMask, nullptr);
    }
}

// Cells that fill themselves with one grey (0.1 a tag), so that where a
// cell's picture is shows on the screen.
class GreyCell : public kit::Cell {
public:
    std::string className() const override { return "GreyCell"; }
    // The grey is 0.1 per tag unit, so tag 1 draws 0.1, tag 2 draws 0.2 and tag 0 draws 0.
    void drawWithFrame(const kit::Rect& frame, kit::View*) override
    {
        // When there is no current drawing context, nothing is drawn.
        if (kit::DrawContext* c = kit::DrawContext::current()) {
            c->setgray(0.1f * static_cast<float>(tag()));
            c->rectfill(frame);
        }
    }
};

// The "picked:" action only counts its calls in *count, which must outlive this receiver.
struct Target : kit::Receiver {
    std::string className() const override { return "Target"; }
    explicit Target(int* count)
    {
        setAction("picked:", [count](kit::Object*) -> kit::Object* {
            ++*count;
            return nullptr;
        });
    }
};

// A 60 × 200 window holding a promoted matrix of four 40-point GreyCells tagged 1, 2, 0 and 4. Row
// 1 is selected and a target and action are set. The window is drawn and flushed at once, so
// flushedPixel already shows every cell's grey.
struct DragWindow {
    std::unique_ptr<kit::Window> window = std::make_unique<kit::Window>(kit::makeRect(0, 0, 60, 200));
    ENSMatrix* matrix = nullptr;
    int actions = 0;
    // The target keeps a pointer to actions, which lives in the same object.
    Target target{&actions};

    DragWindow()
    {
        // The 160-point height holds exactly four rows of 40, from the matrix top downward.
        auto made = std::make_unique<kit::CellMatrix>(kit::makeRect(10, 10, 40, 160), kit::MatrixMode::Radio,
                                                      nullptr, 0, 0);
        made->setCellSize({40, 40});
        made->setIntercellSpacing({0, 0});
        std::vector<std::unique_ptr<kit::Cell>> cells;
        // The untagged cell at row 2 is the one a Command-click must treat as a plain click.
        for (int tag : {1, 2, 0, 4}) {
            cells.push_back(std::make_unique<GreyCell>());
            cells.back()->setTag(tag);
        }
        made->addColumnWithCells(std::move(cells));
        made->setTag(77);
        made->selectCellAtRow(1, 0);
        made->setTarget(&target);
        made->setAction("picked:");
        made->setBackgroundColor(kit::Color::whiteColor());
        // promote builds the ENSMatrix from the plain matrix's settings and cells, and only the
        // promoted matrix is placed in the window.
        std::unique_ptr<ENSMatrix> promoted = ENSMatrix::promote(*made);
        matrix = static_cast<ENSMatrix*>(window->contentView()->addSubview(std::move(promoted)));
        window->display();
        window->flushWindow();
    }
    // A point of the matrix (flipped) in the window.
    kit::Point at(float x, float y) const { return matrix->convertPointToView({x, y}, nullptr); }
};

TEST_F(PaletteTest, PromoteKeepsTheMatrixSettingsAndTakesItsCells)
{
    DragWindow w;
    ENSMatrix& m = *w.matrix;
    EXPECT_EQ(m.mode(), kit::MatrixMode::Radio);
    EXPECT_EQ(m.numberOfRows(), 4);
    EXPECT_EQ(m.numberOfColumns(), 1);
    EXPECT_EQ(m.frame(), kit::makeRect(10, 10, 40, 160));
    EXPECT_EQ(m.cellSize(), (kit::Size{40, 40}));
    EXPECT_EQ(m.intercellSpacing(), (kit::Size{0, 0}));
    EXPECT_EQ(m.tag(), 77);
    EXPECT_EQ(m.selectedRow(), 1);
    EXPECT_EQ(m.target(), &w.target);
    EXPECT_EQ(m.action(), "picked:");
    EXPECT_EQ(m.prototype(), nullptr);
    EXPECT_EQ(m.autoresizingMask() & kit::ViewHeightSizable, kit::ViewHeightSizable);
    EXPECT_EQ(m.cellAtRow(3, 0)->tag(), 4);
    // The moved cell reports the promoted matrix as its control view, so the cells now belong to
    // it.
    EXPECT_EQ(m.cellAtRow(3, 0)->controlView(), &m);
}

TEST_F(PaletteTest, ACellDraggedWithCommandFollowsTheMouseInsideTheMatrixAndChangesPlaces)
{
    DragWindow w;
    kit::Window& window = *w.window;
    ENSMatrix& m = *w.matrix;
    kit::Cell* first = m.cellAtRow(0, 0);
    kit::Cell* second = m.cellAtRow(1, 0);

    // The grey of the first cell (tag 1) on the screen, base coordinates.
    auto screenGrey = [&](kit::Point inMatrix) {
        const kit::Point p = w.at(inMatrix.x, inMatrix.y);
        return window.flushedPixel(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xff;
    };
    const std::uint32_t firstGrey = screenGrey({20, 20});
    // Rows 0 and 1 must differ in grey on screen, or the swap checked at the end could not show.
    ASSERT_NE(firstGrey, screenGrey({20, 60}));

    // Grabbed in its middle and dragged far left and below the matrix:
    // the picture stays flush with the bottom-left, one flush an event.
    app_->postEvent(mouse(kit::EventType::LeftMouseDragged, window, w.at(-500, 20), kit::CommandKeyMask), false);
    app_->postEvent(mouse(kit::EventType::LeftMouseDragged, window, w.at(20, 5000), kit::CommandKeyMask), false);
    app_->postEvent(mouse(kit::EventType::LeftMouseDragged, window, w.at(20, 60), kit::CommandKeyMask), false);
    const int flushes = window.flushCount();
    // The mouse-down is not posted. It goes straight to doCellDrag as the event that starts the
    // drag.
    const kit::Event down = mouse(kit::EventType::LeftMouseDown, window, w.at(20, 20), kit::CommandKeyMask);
    app_->postEvent(mouse(kit::EventType::LeftMouseUp, window, w.at(20, 60), kit::CommandKeyMask), false);
    ASSERT_TRUE(doCellDrag(m, down));
    // One flush per queued drag plus one more gives 3 + 1.
    EXPECT_EQ(window.flushCount() - flushes, 3 + 1);
    // Dropped on the second cell: the two changed places and the selected
    // cell is still the selected one.
    EXPECT_EQ(m.cellAtRow(0, 0), second);
    EXPECT_EQ(m.cellAtRow(1, 0), first);
    // The cell that was selected stays selected, although it has moved from row 1 to row 0.
    EXPECT_EQ(m.selectedCell(), second);
    EXPECT_EQ(screenGrey({20, 60}), firstGrey);
}

// The grab is at y 60, the middle of row 1. Going past the bottom keeps the 40-point picture at
// 120–160, whose middle, 140, falls in row 3. Going past the top keeps it at 0–40, whose middle,
// 20, falls in row 0. The left and right cases keep the mouse's y in the edge row while x is
// pushed past the side.
TEST_F(PaletteTest, TheDraggedPictureStaysFlushWithTheMatrixEdges)
{
    // The second cell (tag 2), grabbed in its middle, is dragged past an
    // edge and released there: the drop is the middle of the picture's
    // last place, which lies in the cell at that edge only when the
    // picture was kept flush with it.
    const struct {
        const char* what;
        kit::Point to;  // the mouse, in the matrix
        int droppedRow; // where the dragged cell ends
    } cases[] = {
        {"past the bottom", {20, 5000}, 3},
        {"past the left, at the last row", {-500, 140}, 3},
        {"past the top", {20, -500}, 0},
        {"past the right, at the first row", {900, 20}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DragWindow w;
        kit::Window& window = *w.window;
        const kit::Point grab = w.at(20, 60);
        // The dragged cell's grey is read before the drag, to be found again at the dropped row.
        const std::uint32_t dragged = window.flushedPixel(static_cast<int>(grab.x), static_cast<int>(grab.y)) & 0xff;
        kit::Cell* cell = w.matrix->cellAtRow(1, 0);
        app_->postEvent(mouse(kit::EventType::LeftMouseDragged, window, w.at(c.to.x, c.to.y), kit::CommandKeyMask),
                        false);
        app_->postEvent(mouse(kit::EventType::LeftMouseUp, window, w.at(c.to.x, c.to.y), kit::CommandKeyMask), false);
        ASSERT_TRUE(doCellDrag(*w.matrix, mouse(kit::EventType::LeftMouseDown, window, grab, kit::CommandKeyMask)));
        EXPECT_EQ(w.matrix->cellAtRow(c.droppedRow, 0), cell);
        // This is the middle of the dropped row, 40 × row + 20. For row 3 that is 140.
        const kit::Point p = w.at(20, 40.0f * static_cast<float>(c.droppedRow) + 20);
        EXPECT_EQ(window.flushedPixel(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xff, dragged);
    }
}

// y 100 falls in row 2, between 80 and 120, which holds the tag-0 cell.
TEST_F(PaletteTest, ACommandClickOnAnUntaggedCellIsAPlainClick)
{
    DragWindow w;
    const int flushes = w.window->flushCount();
    const kit::Event down = mouse(kit::EventType::LeftMouseDown, *w.window, w.at(20, 100), kit::CommandKeyMask);
    // For an untagged cell, doCellDrag declines and draws nothing.
    EXPECT_FALSE(doCellDrag(*w.matrix, down));
    EXPECT_EQ(w.window->flushCount(), flushes);
    // The release is queued so that the plain mouseDown's tracking ends. That click selects row 2,
    // fires the action once and leaves the cell order as it was.
    app_->postEvent(mouse(kit::EventType::LeftMouseUp, *w.window, w.at(20, 100), kit::CommandKeyMask), false);
    w.matrix->mouseDown(down);
    EXPECT_EQ(w.matrix->selectedRow(), 2);
    EXPECT_EQ(w.actions, 1);
    EXPECT_EQ(w.matrix->cellAtRow(2, 0)->tag(), 0);
}

// drawHole fills a 10 × 10 image. The greatest-x and greatest-y edges come out at 0xff. The
// least-x and least-y edges come out dark on the outer ring and 0 on the inner one, and the middle
// is dark. Each check allows a difference of 1.
TEST(DrawHole, ASunkenWellLitFromTheGreatestEdges)
{
    // Drawn unflipped here: greatest y is the top row of the image.
    kit::RasterContext context(10, 10);
    // The image gets a known fill before drawHole paints over it.
    context.fillImage(0xff00ff00);
    drawHole(context, kit::makeRect(0, 0, 10, 10));
    // yUp counts from the bottom row, and 9 - yUp turns it into the image row.
    const auto grey = [&](int x, int yUp) { return context.pixel(x, 9 - yUp) & 0xff; };
    const std::uint32_t dark = 0x55;
    const struct {
        const char* where;
        int x, y;
        std::uint32_t value;
    } cases[] = {
        {"greatest-y edge", 5, 9, 0xff},      {"greatest-x edge", 9, 5, 0xff}, {"least-y edge, outer", 5, 0, dark},
        {"least-x edge, outer", 0, 5, dark}, {"least-x edge, inner", 1, 5, 0},  {"least-y edge, inner", 5, 1, 0},
        {"inside", 5, 5, dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NEAR(static_cast<int>(grey(c.x, c.y)), static_cast<int>(c.value), 1);
    }
}

} // namespace
