/*
 * Tests the ICF merge-data reader by building ICF byte streams from a shorthand and feeding them
 * through ICFDataSource into ICFMergeDataReader::dispatchDBMarkup against an in-memory target. The
 * tests then compare the resulting panel table, the column and row bounds, and the lost-data flag.
 * SparseStorage keeps an entry only for cells that were written, so a test can count how many
 * cells the reader filled. Target exposes that storage and renders it as rows. The last test goes
 * through the registered merge format and checks that it opens a regular file but fails on a FIFO,
 * a folder and a missing path.
 */
#include "bundles/convala/icf/ICFMergeDataImport.h"
#include "app/MergeDataSource.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A matrix that keeps only the cells that hold text.
class SparseStorage final : public MergeDataStorage {
public:
    int rowCount() const override { return rows_; }
    int columnCount() const override { return columns_; }
    const std::string* cellAtRow(int row, int column) const override
    {
        // Out-of-range coordinates give nullptr, which table() shows as "<outside>". In-range
        // cells that were never written give the shared empty string instead.
        if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
            return nullptr;
        const auto it = cells_.find({row, column});
        return it == cells_.end() ? &empty_ : &it->second;
    }
    bool setCellAtRow(int row, int column, std::string text) override
    {
        if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
            return false;
        cells_[{row, column}] = std::move(text);
        return true;
    }
    void addRow() override { ++rows_; }
    void addColumn() override { ++columns_; }
    void removeColumn(int column) override
    {
        // Rebuilds the map, dropping the removed column and shifting cells to its right one place
        // left. With column 1 removed, (0,2) becomes (0,1) and (0,0) stays.
        std::map<std::pair<int, int>, std::string> kept;
        for (auto& [at, text] : cells_)
            if (at.second != column)
                kept[{at.first, at.second > column ? at.second - 1 : at.second}] = std::move(text);
        cells_ = std::move(kept);
        // The column count drops without a check; rows are left as they are.
        --columns_;
    }
    // Counts every written entry, so an expectation of zero shows the reader wrote no cell at all.
    std::size_t storedCells() const { return cells_.size(); }

private:
    int rows_ = 0;
    int columns_ = 0;
    std::map<std::pair<int, int>, std::string> cells_;
    const std::string empty_;
};

class Target final : public MergeDataTarget {
public:
    MergeDataStorage& dataStorage() override { return storage; }
    int columns() const override { return columns_; }
    void setColumns(int columns) override { columns_ = columns; }
    int rowMax() const override { return rowMax_; }
    void setRowMax(int rowMax) override { rowMax_ = rowMax; }
    int columnMax() const override { return columnMax_; }
    void setColumnMax(int columnMax) override { columnMax_ = columnMax; }

    // The rows the panel shows: rowMax rows of columnMax cells.
    std::vector<std::vector<std::string>> table() const
    {
        std::vector<std::vector<std::string>> rows;
        // Reads rowMax by columnMax through the storage, so bounds larger than the storage's own
        // size show up as "<outside>" cells.
        for (int r = 0; r < rowMax_; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < columnMax_; ++c) {
                const std::string* cell = storage.cellAtRow(r, c);
                row.push_back(cell ? *cell : "<outside>");
            }
            rows.push_back(row);
        }
        return rows;
    }

    SparseStorage storage;

private:
    // The bounds start at 7, so an expectation such as the empty table for no input shows that the
    // reader reset them.
    int columns_ = 7;
    int rowMax_ = 7;
    int columnMax_ = 7;
};

// | and # stand for the field and record marks, @ for an unconvertible
// character token.
std::string icf(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Each shorthand character expands to its escape sequence. Every other byte, including
        // escape bytes written directly, is copied unchanged.
        if (c == '|')
            out += "\x1B\x1D" "FLD\x1E";
        else if (c == '#')
            out += "\x1B\x1D" "REC\x1E";
        else if (c == '@')
            out += "\x1B\x1D" "UCSB0\x1E";
        else
            out += c;
    }
    return out;
}

struct Read {
    std::vector<std::vector<std::string>> table;
    int columns;
    bool lost;
    int storageColumns;
};

Read read(const std::string& bytes)
{
    Target target;
    ICFDataSource source(bytes);
    // Starts true so that a case expecting false proves the reader cleared the flag.
    bool lost = true;
    EXPECT_TRUE(ICFMergeDataReader::dispatchDBMarkup(target, source, &lost));
    // storageColumns is captured, but FillsTheMatrix compares only the table and the flag.
    return {target.table(), target.columnMax(), lost, target.storage.columnCount()};
}

using Table = std::vector<std::vector<std::string>>;

TEST(ICFMergeDataReader, FillsTheMatrix)
{
    struct Case {
        const char* name;
        std::string bytes;
        Table table;
        bool lost;
    } const cases[] = {
        {"two records of three fields", icf("a|b|c|#1|2|3|#x|y|z|#"),
         {{"a", "b", "c"}, {"1", "2", "3"}, {"x", "y", "z"}}, false},
        {"one trailing blank goes", icf("name |two|#1  |2|#"), {{"name", "two"}, {"1 ", "2"}}, false},
        {"empty fields stay empty", icf("a|b|#||#"), {{"a", "b"}, {"", ""}}, false},
        {"a last name without its mark", icf("a|b#1|2#"), {{"a", "b"}, {"1", "2"}}, false},
        // Line ends stay as one LF each; other controls go.
        {"line ends", icf("a|#1\r\n2\r3\n4\x01\t5|#"), {{"a"}, {"1\n2\n3\n4\t5"}}, false},
        {"a field past the names", icf("a|b|#1|2|3|#"), {{"a", "b"}, {"1", "2"}}, true},
        {"an unconvertible character", icf("a|#1@|#"), {{"a"}, {"1_"}}, true},
        {"other codes are ignored",
         icf("a\x1B\x1D" "SPF0\x1F" "0\x1F" "10\x1F\x1E" "b\x1B\x1D" "HNL\x1E" "c|#"), {{"abc"}}, false},
        {"nothing", "", {}, false},
    };
    for (const Case& c : cases) {
        const Read r = read(c.bytes);
        EXPECT_EQ(r.table, c.table) << c.name;
        EXPECT_EQ(r.lost, c.lost) << c.name;
    }
}

TEST(ICFMergeDataReader, CountsFieldNamesNotColumnsPlusOne)
{
    // A name record of four fields, followed by three data records of four fields each.
    std::string bytes = icf("n1|n2|n3|n4|#");
    for (int record = 0; record < 3; ++record)
        bytes += icf("a|b|c|d|#");
    Target target;
    ICFDataSource source(bytes);
    // Starts false here, and this test never checks it.
    bool lost = false;
    ICFMergeDataReader::dispatchDBMarkup(target, source, &lost);
    EXPECT_EQ(target.columnMax(), 4);
    EXPECT_EQ(target.storage.columnCount(), 4); // no empty column the merge would read past the data
    EXPECT_EQ(target.rowMax(), 4); // the names and three records: "3 X 4"
    EXPECT_EQ(target.columns(), 0);
}

TEST(ICFMergeDataReader, BareMarksCostNoMoreThanTheirBytes)
{
    std::string bytes;
    // The name record holds 20000 bare field marks. The expectations require the column bounds to
    // stop at MaxFields and lost to be set.
    for (int i = 0; i < 20000; ++i)
        bytes += icf("|");
    bytes += icf("#");
    // Adds 2000 records of four empty fields, so rowMax 2001 counts them plus the name record.
    // Zero stored cells shows that empty fields create no entries.
    for (int i = 0; i < 2000; ++i)
        bytes += icf("||||#");
    Target target;
    ICFDataSource source(bytes);
    bool lost = false;
    ICFMergeDataReader::dispatchDBMarkup(target, source, &lost);
    EXPECT_EQ(target.columnMax(), ICFMergeDataReader::MaxFields);
    EXPECT_EQ(target.storage.columnCount(), ICFMergeDataReader::MaxFields);
    EXPECT_EQ(target.rowMax(), 2001);
    EXPECT_EQ(target.storage.storedCells(), 0u);
    EXPECT_TRUE(lost); // the fields past the bound
}

TEST(ICFMergeDataReader, TheMergeFormatReadsRegularFilesOnly)
{
    FormatRegistry formats;
    Convala::registerFormats(formats);
    const Format* merge = formats.formatNamed(MergeDataFormat);
    ASSERT_TRUE(merge && merge->open);
    // mkdtemp fills the XXXXXX in place, so folder then holds the created directory's path.
    char folder[] = "/tmp/icfmergeXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/data.icf";
    // The temporary stream is flushed and closed at the end of the statement, before open reads
    // the file.
    std::ofstream(file, std::ios::binary) << icf("name|#1|#");
    Target target;
    // Starts true so the following expectation shows that a successful open clears it.
    bool lost = true;
    EXPECT_TRUE(merge->open(target, file, &lost));
    EXPECT_FALSE(lost);
    EXPECT_EQ(target.table(), (Table{{"name"}, {"1"}}));

    const std::string fifo = std::string(folder) + "/fifo.icf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Target other;
    // A FIFO, the folder itself and a missing path must each fail to open.
    EXPECT_FALSE(merge->open(other, fifo, &lost));
    EXPECT_FALSE(merge->open(other, folder, &lost));
    EXPECT_FALSE(merge->open(other, std::string(folder) + "/missing.icf", &lost));
    // The files are removed first, because rmdir fails on a directory that is not empty.
    std::remove(fifo.c_str());
    std::remove(file.c_str());
    rmdir(folder);
}

} // namespace
