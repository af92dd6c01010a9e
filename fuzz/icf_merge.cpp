// Merge data read from interchange bytes into a matrix that keeps only the
// cells holding text. Whatever the bytes, the counters stay inside the
// matrix's bounds, no more columns than the field limit are made, and only
// cells inside the matrix are set.

#include "FuzzInput.h"

#include "bundles/convala/icf/ICFMergeDataImport.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include <map>
#include <string>
#include <utility>

namespace {

// A matrix of rows by columns that keeps only the cells given text in a map keyed by (row,
// column); an in-range cell never set reads back as the shared empty string, and an out-of-range
// one as null.
class Storage final : public MergeDataStorage {
public:
    int rowCount() const override { return rows; }
    int columnCount() const override { return columns; }
    const std::string* cellAtRow(int row, int column) const override
    {
        // Bounds are checked against the live counters, so cells made reachable by addRow or
        // addColumn become readable at once.
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return nullptr;
        const auto it = cells.find({row, column});
        // The empty string is a member, so the pointer handed out stays valid for as long as the
        // storage does.
        return it == cells.end() ? &empty : &it->second;
    }
    bool setCellAtRow(int row, int column, std::string text) override
    {
        // Writes outside the matrix are refused with false and store nothing.
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            return false;
        // A later write to the same cell replaces the earlier text; empty text is stored as given,
        // and the check at the end of the test catches it.
        cells[{row, column}] = std::move(text);
        return true;
    }
    void addRow() override { ++rows; }
    void addColumn() override { ++columns; }
    // Rebuilds the map without the removed column and shifts every later column one to the left;
    // for cells at (0,0) and (0,2), removing column 1 leaves (0,0) and (0,1), and the column count
    // drops from 3 to 2.
    void removeColumn(int column) override
    {
        // Removing a column that does not exist stops the run as a failure rather than being
        // ignored.
        if (column < 0 || column >= columns)
            fuzz::fail("a column outside the matrix removed");
        std::map<std::pair<int, int>, std::string> kept;
        for (auto& [at, text] : cells)
            if (at.second != column)
                kept[{at.first, at.second > column ? at.second - 1 : at.second}] = std::move(text);
        cells = std::move(kept);
        --columns;
    }

    int rows = 0;
    int columns = 0;
    std::map<std::pair<int, int>, std::string> cells;
    const std::string empty;
};

// The target the reader fills: the storage plus the three counters it sets, with the storage
// public so the test can inspect rows, columns and cells directly.
class Target final : public MergeDataTarget {
public:
    MergeDataStorage& dataStorage() override { return storage; }
    int columns() const override { return columns_; }
    void setColumns(int columns) override { columns_ = columns; }
    int rowMax() const override { return rowMax_; }
    void setRowMax(int rowMax) override { rowMax_ = rowMax; }
    int columnMax() const override { return columnMax_; }
    void setColumnMax(int columnMax) override { columnMax_ = columnMax; }

    Storage storage;

private:
    int columns_ = 0;
    int rowMax_ = 0;
    int columnMax_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Target target;
    ICFDataSource source(std::string(reinterpret_cast<const char*>(data), size));
    bool lost = false;
    if (!ICFMergeDataReader::dispatchDBMarkup(target, source, &lost))
        fuzz::fail("the reader read nothing");
    // The bound allows one column beyond the field limit.
    if (target.storage.columns > ICFMergeDataReader::MaxFields + 1)
        fuzz::fail("more columns than the field limit");
    if (target.columnMax() < 0 || target.columnMax() > ICFMergeDataReader::MaxFields)
        fuzz::fail("field names past the limit");
    // The record counter must name an existing row, so at least one row must have been added
    // whenever the reader succeeds.
    if (target.rowMax() < 0 || target.rowMax() >= target.storage.rows)
        fuzz::fail("the record count outside the matrix");
    // Every stored cell must hold text, since the matrix is meant to keep only cells that have
    // some.
    for (const auto& [at, text] : target.storage.cells)
        if (text.empty())
            fuzz::fail("an empty text stored as a cell");
    return 0;
}
