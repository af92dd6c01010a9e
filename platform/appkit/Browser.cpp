/*
 * Shows a path as columns of cells: each level is a scroll view holding a one-column radio matrix,
 * with a title field, all subviews of the browser, while columns_ keeps plain pointers to them in
 * order. A click in a matrix reaches matrixAction through the actions registered in the
 * constructor; the columns right of it close, and a chosen cell that is not a leaf opens one new
 * column filled from the delegate before the browser's own action goes out. Only the last
 * maxVisibleColumns_ columns are laid out by tile.
 */
#include "appkit/Browser.h"

#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"

#include <algorithm>

namespace kit {

std::unique_ptr<Cell> BrowserCell::copy() const
{
    auto cell = std::make_unique<BrowserCell>();
    copySettingsTo(*cell);
    cell->leaf_ = leaf_;
    cell->loaded_ = loaded_;
    return cell;
}

Browser::Browser(const Rect& frame) : Control(frame)
{
    // Each matrix made by addColumn targets the browser with these action names, so a click
    // arrives here with that matrix as the sender.
    Receiver::setAction("browserClick:", [this](Object* sender) -> Object* {
        matrixAction(sender);
        return this;
    });
    Receiver::setAction("browserDoubleClick:", [this](Object* sender) -> Object* {
        matrixDoubleAction(sender);
        return this;
    });
}

Browser::~Browser() = default;

void Browser::setMaxVisibleColumns(int count)
{
    // Below 1 becomes 1, which also keeps the column width in tile from dividing by zero.
    maxVisibleColumns_ = std::max(count, 1);
    tile();
}

void Browser::setTitled(bool flag)
{
    titled_ = flag;
    tile();
}

void Browser::setTitle(const std::string& title, int column)
{
    if (column < 0)
        return;
    // The list grows to reach the column, so a title set for a column not loaded yet is picked up
    // by addColumn later.
    if (titles_.size() <= std::size_t(column))
        titles_.resize(std::size_t(column) + 1);
    titles_[std::size_t(column)] = title;
    if (column < numberOfColumns() && columns_[std::size_t(column)].title)
        columns_[std::size_t(column)].title->setStringValue(title);
}

std::string Browser::titleOfColumn(int column) const
{
    return column >= 0 && std::size_t(column) < titles_.size() ? titles_[std::size_t(column)] : std::string();
}

CellMatrix* Browser::matrixInColumn(int column) const
{
    return column >= 0 && column < numberOfColumns() ? columns_[std::size_t(column)].matrix : nullptr;
}

void Browser::addColumn()
{
    Column column;
    auto scroll = std::make_unique<ScrollView>();
    scroll->setHasVerticalScroller(true);
    // Radio mode keeps at most one selected cell per column, and an empty selection is allowed so
    // a freshly filled column starts with none.
    auto matrix = std::make_unique<CellMatrix>(Rect{}, MatrixMode::Radio, std::make_unique<BrowserCell>());
    matrix->setAllowsEmptySelection(true);
    matrix->setIntercellSpacing({0, 0});
    matrix->setTarget(this);
    matrix->setAction("browserClick:");
    matrix->setDoubleAction("browserDoubleClick:");
    column.matrix = matrix.get();
    scroll->setDocumentView(std::move(matrix));
    column.scroll = static_cast<ScrollView*>(addSubview(std::move(scroll)));
    auto title = std::make_unique<TextField>(Rect{}, titleOfColumn(numberOfColumns()));
    title->setEditable(false);
    title->setSelectable(false);
    title->setBordered(false);
    title->setBezeled(false);
    title->setDrawsBackground(false);
    title->setAlignment(TextAlignment::Center);
    column.title = static_cast<TextField*>(addSubview(std::move(title)));
    columns_.push_back(column);
    tile();
}

void Browser::removeColumnsFrom(int column)
{
    // Columns go from the right; a negative index is treated as 0, so removeColumnsFrom(0) empties
    // the browser.
    while (numberOfColumns() > std::max(column, 0)) {
        Column last = columns_.back();
        columns_.pop_back();
        (void)last.scroll->removeFromSuperview();
        (void)last.title->removeFromSuperview();
    }
}

void Browser::fitMatrix(int column)
{
    CellMatrix* matrix = matrixInColumn(column);
    if (!matrix)
        return;
    // Cells take the scroll view's content width and the fixed row height, then the matrix sizes
    // itself to its rows so the scroll view can scroll them.
    const float width = columns_[std::size_t(column)].scroll->contentSize().width;
    matrix->setCellSize({width, RowHeight});
    matrix->sizeToCells();
}

void Browser::fillColumn(int column)
{
    CellMatrix* matrix = matrixInColumn(column);
    if (!matrix)
        return;
    // The matrix is emptied and unselected before the delegate adds rows; the delegate's row count
    // is not used, and with no delegate the column stays empty. Every cell left afterwards is
    // marked loaded.
    matrix->renewRows(0, 1);
    matrix->selectCellAtRow(-1, -1);
    if (delegate_)
        (void)delegate_->browserCreateRowsForColumn(this, column, matrix);
    for (Cell* cell : matrix->cells())
        if (auto* browserCell = dynamic_cast<BrowserCell*>(cell))
            browserCell->setLoaded(true);
    fitMatrix(column);
    matrix->setNeedsDisplay(true);
}

void Browser::loadColumnZero()
{
    removeColumnsFrom(0);
    addColumn();
    fillColumn(0);
}

void Browser::reloadColumn(int column)
{
    CellMatrix* matrix = matrixInColumn(column);
    if (!matrix)
        return;
    // The chosen text is copied before fillColumn rebuilds the rows; the first row with that text
    // is selected again without reopening the columns to its right, which are kept.
    const Cell* old = matrix->selectedCell();
    const std::string chosen = old ? old->stringValue() : std::string();
    const bool hadSelection = old != nullptr;
    fillColumn(column);
    int row = -1;
    if (hadSelection)
        for (int r = 0; r < matrix->numberOfRows(); ++r)
            if (const Cell* cell = matrix->cellAtRow(r, 0); cell && cell->stringValue() == chosen) {
                row = r;
                break;
            }
    if (row >= 0) {
        matrix->selectCellAtRow(row, 0);
        matrix->scrollCellToVisible(row, 0);
    } else {
        removeColumnsFrom(column + 1);
    }
}

Cell* Browser::selectedCell() const
{
    const int column = selectedColumn();
    return column >= 0 ? columns_[std::size_t(column)].matrix->selectedCell() : nullptr;
}

int Browser::selectedColumn() const
{
    for (int column = lastColumn(); column >= 0; --column)
        if (columns_[std::size_t(column)].matrix->selectedCell())
            return column;
    return -1;
}

int Browser::selectedRowInColumn(int column) const
{
    const CellMatrix* matrix = matrixInColumn(column);
    return matrix && matrix->selectedCell() ? matrix->selectedRow() : -1;
}

void Browser::openNextColumn(int column)
{
    // The columns to the right always close first; only a selected cell that is not a leaf opens a
    // single new column, so choosing a leaf or clearing the selection leaves this column last.
    removeColumnsFrom(column + 1);
    const auto* cell = dynamic_cast<const BrowserCell*>(matrixInColumn(column)->selectedCell());
    if (!cell || cell->isLeaf())
        return;
    addColumn();
    fillColumn(column + 1);
}

void Browser::selectRow(int row, int column)
{
    CellMatrix* matrix = matrixInColumn(column);
    if (!matrix)
        return;
    matrix->selectCellAtRow(row, 0);
    if (matrix->selectedCell())
        matrix->scrollCellToVisible(row, 0);
    openNextColumn(column);
}

// Stops at the first column with no selection: with "fruit" chosen in column 0 and nothing in
// column 1, the result is "/fruit".
std::string Browser::path() const
{
    std::string out;
    for (int column = 0; column < numberOfColumns(); ++column) {
        const Cell* cell = columns_[std::size_t(column)].matrix->selectedCell();
        if (!cell)
            break;
        out += "/" + cell->stringValue();
    }
    return out.empty() ? "/" : out;
}

bool Browser::setPath(const std::string& path)
{
    if (numberOfColumns() == 0)
        return path.empty() || path == "/";
    std::vector<std::string> texts;
    // Splitting example: "/fruit/apple" gives "fruit" and "apple"; a trailing slash adds nothing,
    // while "a//b" gives "a", an empty text and "b".
    std::size_t from = path.empty() || path[0] != '/' ? 0 : 1;
    while (from < path.size()) {
        std::size_t to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        texts.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    // Column 0 is cleared and every other column removed; each selectRow then opens the next
    // column, which gives the following text a matrix to search, so a leaf in the middle of the
    // path ends with false.
    CellMatrix* first = matrixInColumn(0);
    first->selectCellAtRow(-1, -1);
    removeColumnsFrom(1);
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const int column = int(index);
        CellMatrix* matrix = matrixInColumn(column);
        if (!matrix)
            return false;
        int row = -1;
        for (int r = 0; r < matrix->numberOfRows() && row < 0; ++r)
            if (matrix->cellAtRow(r, 0)->stringValue() == texts[index])
                row = r;
        if (row < 0)
            return false;
        selectRow(row, column);
    }
    return true;
}

int Browser::columnOfMatrix(const Object* matrix) const
{
    for (int column = 0; column < numberOfColumns(); ++column)
        if (columns_[std::size_t(column)].matrix == matrix)
            return column;
    return -1;
}

void Browser::matrixAction(Object* sender)
{
    // Clicks from a matrix that is not one of this browser's columns are ignored. The next column
    // is opened before the action goes out, so the target already sees the new path.
    const int column = columnOfMatrix(sender);
    if (column < 0)
        return;
    openNextColumn(column);
    (void)sendAction(action(), target());
}

void Browser::matrixDoubleAction(Object* sender)
{
    if (columnOfMatrix(sender) < 0)
        return;
    (void)sendAction(doubleAction_.empty() ? action() : doubleAction_, target());
}

void Browser::keyDown(const Event& event)
{
    const std::u16string& chars = event.characters();
    const char16_t key = chars.empty() ? 0 : chars.front();
    if (!acceptsArrowKeys_ || (key != UpArrowFunctionKey && key != DownArrowFunctionKey)) {
        Control::keyDown(event);
        return;
    }
    // Worked example: with no selection in a column of 5 rows, down picks row 0 and up picks row
    // 4; if row 4 is disabled, up goes on to row 3.
    const int column = std::max(selectedColumn(), 0);
    CellMatrix* matrix = matrixInColumn(column);
    if (!matrix || matrix->numberOfRows() == 0)
        return;
    const int step = key == UpArrowFunctionKey ? -1 : 1;
    const int current = selectedRowInColumn(column);
    // Disabled rows are passed over; at either end the selection stays.
    int row = current < 0 ? (step > 0 ? 0 : matrix->numberOfRows() - 1) : current + step;
    while (row >= 0 && row < matrix->numberOfRows() && !matrix->cellAtRow(row, 0)->isEnabled())
        row += step;
    if (row < 0 || row >= matrix->numberOfRows())
        return;
    selectRow(row, column);
    if (sendsActionOnArrowKeys_)
        (void)sendAction(action(), target());
}

void Browser::frameDidChange()
{
    Control::frameDidChange();
    tile();
}

void Browser::tile()
{
    const Rect area = bounds();
    const float gap = 4.0f;
    const int shown = maxVisibleColumns_;
    // Worked example: 300 wide, 3 shown and 5 loaded give width (300 - 8) / 3 = 97.33 and first =
    // 2; columns 0 and 1 get empty frames, and columns 2, 3 and 4 start at x 0, 101.33 and 202.67.
    const float width = (area.size.width - gap * float(shown - 1)) / float(shown);
    const float titleHeight = titled_ ? TitleHeight : 0.0f;
    // The last columns are the ones in sight.
    const int first = std::max(0, numberOfColumns() - shown);
    for (int column = 0; column < numberOfColumns(); ++column) {
        const Column& c = columns_[std::size_t(column)];
        const int slot = column - first;
        const bool visible = slot >= 0;
        const float x = area.origin.x + float(std::max(slot, 0)) * (width + gap);
        // The scroll view takes the height left after the title strip, which sits beyond it at the
        // far y edge; fitMatrix runs after the frame is set because it reads the scroll view's
        // content width.
        const float height = std::max(0.0f, area.size.height - titleHeight);
        c.scroll->setFrame(visible ? makeRect(x, area.origin.y, width, height) : Rect{});
        c.title->setFrame(visible && titled_ ? makeRect(x, area.origin.y + height, width, titleHeight) : Rect{});
        fitMatrix(column);
    }
}

} // namespace kit
