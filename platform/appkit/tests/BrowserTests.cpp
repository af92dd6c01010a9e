// The browser: columns filled by the delegate, chosen by the mouse, and a
// column filled again keeping what was chosen.

#include "AppKitTesting.h"

#include "appkit/Browser.h"
#include "appkit/CellMatrix.h"
#include "appkit/EventScript.h"
#include "appkit/Window.h"

#include <QWidget>

#include <map>
#include <set>

using namespace kit;

namespace {

// Column 0 lists the keys; a key with children opens them in column 1.
class TreeDelegate : public BrowserDelegate {
public:
    int browserCreateRowsForColumn(Browser* sender, int column, CellMatrix* matrix) override
    {
        // Counts fills per column, so the reload test can check that a reload fills column 0
        // exactly once.
        ++fills[column];
        std::vector<std::string> rows;
        if (column == 0) {
            rows = top;
        } else if (const Cell* chosen = sender->matrixInColumn(column - 1)->selectedCell()) {
            rows = children[chosen->stringValue()];
        }
        for (const std::string& text : rows) {
            matrix->addRow();
            // addRow appends at the bottom, so the new cell is at the last row.
            auto* cell = static_cast<BrowserCell*>(matrix->cellAtRow(matrix->numberOfRows() - 1, 0));
            cell->setStringValue(text);
            // Every row of column 1 is a leaf, and a top key is a leaf when it has no children.
            // For example, "stone" opens no column while "fruit" does.
            cell->setLeaf(column > 0 || children[text].empty());
            cell->setEnabled(disabled.count(text) == 0);
        }
        return int(rows.size());
    }

    std::vector<std::string> top;
    std::map<std::string, std::vector<std::string>> children;
    std::set<std::string> disabled;
    std::map<int, int> fills;
};

Point rowCentre(const CellMatrix& matrix, int row)
{
    // The null target view gives the frame in the coordinates the window's events use, so the
    // returned point can be fed to EventScript.
    Rect r = matrix.convertRectToView(matrix.cellFrameAtRow(row, 0), nullptr);
    return {midX(r), midY(r)};
}

std::vector<std::string> column(const Browser& browser, int index)
{
    std::vector<std::string> out;
    const CellMatrix* matrix = browser.matrixInColumn(index);
    // A column that does not exist gives an empty list, because the loop stops at once when
    // `matrix` is null.
    for (int r = 0; matrix && r < matrix->numberOfRows(); ++r)
        out.push_back(matrix->cellAtRow(r, 0)->stringValue());
    return out;
}

class BrowserTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = std::make_unique<Window>(makeRect(0, 0, 400, 300));
        browser = static_cast<Browser*>(
            window->contentView()->addSubview(std::make_unique<Browser>(makeRect(10, 10, 380, 280))));
        // Two visible columns, so a chosen key and its children both show.
        browser->setMaxVisibleColumns(2);
        browser->setDelegate(&tree);
        browser->setTarget(&target);
        browser->setAction("pick:");
        browser->setDoubleAction("open:");
        // "fruit" and "tree" have children and "stone" does not. Nothing is loaded yet: each test
        // calls loadColumnZero after changing the tree as it needs.
        tree.top = {"fruit", "stone", "tree"};
        tree.children["fruit"] = {"apple", "pear"};
        tree.children["tree"] = {"oak"};
        window->makeKeyAndOrderFront();
    }

    std::unique_ptr<Window> window;
    Browser* browser = nullptr;
    TreeDelegate tree;
    // Records calls to both selectors along with their sender.
    ActionRecorder target{"pick:", "open:"};
};

} // namespace

TEST_F(BrowserTest, AClickOpensTheNextColumnAndSendsTheActionFromTheBrowser)
{
    browser->setTitle("Things", 0);
    browser->loadColumnZero();
    EXPECT_EQ(column(*browser, 0), (std::vector<std::string>{"fruit", "stone", "tree"}));
    EXPECT_EQ(browser->titleOfColumn(0), "Things");
    EXPECT_EQ(browser->selectedCell(), nullptr);

    const Point fruit = rowCentre(*browser->matrixInColumn(0), 0);
    // Row 0 of column 0 is "fruit". Its children open a second column.
    EventScript(*window).at(0.1).mouseDown(fruit).after(0.05).mouseUp(fruit).schedule();
    app->run();
    ASSERT_EQ(target.count("pick:"), 1);
    EXPECT_EQ(target.calls[0].sender, browser);
    EXPECT_EQ(browser->numberOfColumns(), 2);
    EXPECT_EQ(column(*browser, 1), (std::vector<std::string>{"apple", "pear"}));

    // A leaf opens nothing; a double click on it sends the double action.
    const Point pear = rowCentre(*browser->matrixInColumn(1), 1);
    // The second press carries a count of 2, which makes it the double click that sends the double
    // action.
    EventScript(*window)
        .at(0.1).mouseDown(pear).after(0.05).mouseUp(pear)
        .after(0.1).mouseDown(pear, 0, 2).after(0.05).mouseUp(pear)
        .schedule();
    app->run();
    EXPECT_EQ(browser->numberOfColumns(), 2);
    EXPECT_EQ(browser->selectedColumn(), 1);
    ASSERT_NE(browser->selectedCell(), nullptr);
    EXPECT_EQ(browser->selectedCell()->stringValue(), "pear");
    EXPECT_EQ(target.count("open:"), 1);

    // Choosing a leaf of column 0 closes the column right of it.
    const Point stone = rowCentre(*browser->matrixInColumn(0), 1);
    EventScript(*window).at(0.1).mouseDown(stone).after(0.05).mouseUp(stone).schedule();
    app->run();
    // "stone" is row 1 and has no children, so column 1 closes and only one column is left.
    EXPECT_EQ(browser->numberOfColumns(), 1);
    EXPECT_EQ(browser->selectedCell()->stringValue(), "stone");
}

TEST_F(BrowserTest, ADisabledRowCannotBeChosen)
{
    tree.disabled = {"stone"};
    browser->loadColumnZero();
    const Point stone = rowCentre(*browser->matrixInColumn(0), 1);
    EventScript(*window).at(0.1).mouseDown(stone).after(0.05).mouseUp(stone).schedule();
    app->run();
    // The click on a disabled row neither selects it nor sends the action.
    EXPECT_EQ(browser->selectedCell(), nullptr);
    EXPECT_EQ(target.count("pick:"), 0);
}

TEST_F(BrowserTest, ReloadingAColumnKeepsTheChosenTextWhereverItMoved)
{
    struct Case {
        const char* name;
        std::vector<std::string> after;
        int row; // -1: nothing chosen any more
        int columns;
    };
    // Traced for "a row before it": "ash" now takes row 0, so "fruit" is found at row 1, stays
    // chosen, and keeps column 1 open. For "gone" and "empty", "fruit" is no longer there, so
    // nothing is chosen and column 1 closes.
    const Case cases[] = {
        {"same rows", {"fruit", "stone", "tree"}, 0, 2},
        {"a row before it", {"ash", "fruit", "tree"}, 1, 2},
        {"gone", {"stone", "tree"}, -1, 1},
        {"empty", {}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three keys with "fruit" chosen, so every case measures a
        // single reload.
        tree.top = {"fruit", "stone", "tree"};
        browser->loadColumnZero();
        browser->selectRow(0, 0);
        ASSERT_EQ(browser->numberOfColumns(), 2);
        const int fillsBefore = tree.fills[0];
        tree.top = c.after;
        browser->reloadColumn(0);
        EXPECT_EQ(tree.fills[0], fillsBefore + 1);
        EXPECT_EQ(column(*browser, 0), c.after);
        EXPECT_EQ(browser->selectedRowInColumn(0), c.row);
        EXPECT_EQ(browser->numberOfColumns(), c.columns);
        if (c.row >= 0) {
            ASSERT_NE(browser->selectedCell(), nullptr);
            EXPECT_EQ(browser->selectedCell()->stringValue(), "fruit");
        }
    }
    // Neither selectRow nor a reload sends the action; only user choices do.
    EXPECT_EQ(target.count("pick:"), 0);
}

TEST_F(BrowserTest, ArrowKeysMoveThroughTheRowsPassingDisabledOnesAndStopAtTheEnds)
{
    tree.top = {"a", "b", "c", "d"};
    tree.disabled = {"c"};
    browser->setMaxVisibleColumns(1);
    browser->setAcceptsArrowKeys(true);
    browser->setSendsActionOnArrowKeys(true);
    browser->loadColumnZero();
    // This works only because arrow keys were enabled; the next test shows the browser refusing
    // first responder without them.
    ASSERT_TRUE(window->makeFirstResponder(browser));
    const std::u16string down(1, char16_t(DownArrowFunctionKey));
    const std::u16string up(1, char16_t(UpArrowFunctionKey));

    struct Step {
        std::u16string key;
        int row;
    };
    // Starting with nothing chosen, down gives 0 and 1, then skips disabled "c" (row 2) to reach
    // 3. Down at the end stays at 3. Up skips "c" back to 1, then goes to 0, then stays at 0.
    const Step steps[] = {{down, 0}, {down, 1}, {down, 3}, {down, 3}, {up, 1}, {up, 0}, {up, 0}};
    for (const Step& step : steps) {
        EventScript(*window).at(0.05).keyDown(step.key).schedule();
        app->run();
        EXPECT_EQ(browser->selectedRowInColumn(0), step.row);
    }
    // Only a move sends the action: two keys met an end.
    EXPECT_EQ(target.count("pick:"), 5);
    EXPECT_EQ(target.calls.back().sender, browser);
}

TEST_F(BrowserTest, WithoutArrowKeysTheBrowserLeavesTheSelectionAlone)
{
    browser->loadColumnZero();
    EXPECT_FALSE(browser->acceptsFirstResponder());
    const std::u16string down(1, char16_t(DownArrowFunctionKey));
    // The key is given to the browser directly, because the window would not route it to a browser
    // that is not first responder.
    browser->keyDown(Event::keyEventWithType(EventType::KeyDown, {}, 0, 0, window->windowNumber(), down, down, false));
    EXPECT_EQ(browser->selectedRowInColumn(0), -1);
    EXPECT_EQ(target.count("pick:"), 0);
}

TEST_F(BrowserTest, APathSelectsColumnByColumnAndStopsAtATextNoRowHas)
{
    struct Case {
        const char* path;
        bool found;
        const char* shown; // the path read back
        int columns;
    };
    // A path without a leading slash still works and reads back with one. "/fruit/plum" returns
    // false but keeps "fruit" with its column open. "/plum/pear" fails at the first part and
    // clears the selection to "/". An empty path reads back as "/".
    const Case cases[] = {
        {"/fruit/pear", true, "/fruit/pear", 2},
        {"fruit/apple", true, "/fruit/apple", 2},
        {"/tree", true, "/tree", 2},
        {"/stone", true, "/stone", 1},
        {"/fruit/plum", false, "/fruit", 2},
        {"/plum/pear", false, "/", 1},
        {"/", true, "/", 1},
        {"", true, "/", 1},
    };
    browser->loadColumnZero();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Row 2 is "tree", which opens column 1 with "oak", so every case must replace an earlier
        // selection.
        browser->selectRow(2, 0); // something chosen before
        EXPECT_EQ(browser->setPath(c.path), c.found);
        EXPECT_EQ(browser->path(), c.shown);
        EXPECT_EQ(browser->numberOfColumns(), c.columns);
    }
    EXPECT_EQ(target.count("pick:"), 0);
}

TEST_F(BrowserTest, ALongColumnFilledARowAtATimeIsAllThereAndWalkable)
{
    // The delegate adds row by row, as most do; every row stays findable
    // by its cell and drawn by the column's matrix, not by a widget each.
    constexpr int Count = 10000;
    tree.top.clear();
    for (int i = 0; i < Count; ++i)
        tree.top.push_back("name" + std::to_string(i));
    browser->setMaxVisibleColumns(1);
    browser->setAcceptsArrowKeys(true);
    browser->loadColumnZero();
    CellMatrix* matrix = browser->matrixInColumn(0);
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->numberOfRows(), Count);
    // No child widgets means every row is drawn by the matrix itself.
    EXPECT_TRUE(matrix->widget()->findChildren<QWidget*>().isEmpty());
    for (int row : {0, 1, Count / 2, Count - 1}) {
        SCOPED_TRACE(row);
        int foundRow = -1, foundColumn = -1;
        // getRow searches for the cell, so finding the first, middle and last rows shows that each
        // cell is still held where it was added.
        ASSERT_TRUE(matrix->getRow(&foundRow, &foundColumn, matrix->cellAtRow(row, 0)));
        EXPECT_EQ(foundRow, row);
        EXPECT_EQ(matrix->cellAtRow(row, 0)->stringValue(), "name" + std::to_string(row));
    }
    EXPECT_TRUE(browser->setPath("/name9999"));
    EXPECT_EQ(browser->selectedRowInColumn(0), Count - 1);
    ASSERT_TRUE(window->makeFirstResponder(browser));
    const std::u16string up(1, char16_t(UpArrowFunctionKey));
    // Up from the last row gives the one before it, so keys also move through a long column.
    EventScript(*window).at(0.05).keyDown(up).schedule();
    app->run();
    ASSERT_NE(browser->selectedCell(), nullptr);
    EXPECT_EQ(browser->selectedCell()->stringValue(), "name9998");
}
