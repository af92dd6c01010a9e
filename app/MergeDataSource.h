#pragma once

// What the interchange reader fills when mail-merge records are loaded,
// declared here so the merge data panel and the import bundle meet without
// knowing each other's classes.

#include "foundation/FormatRegistry.h"

#include <string>

// A matrix of text cells without views. Empty cells take no memory, so a
// file of bare field and record marks costs no more than its bytes.
class MergeDataStorage {
public:
    virtual ~MergeDataStorage() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // The text of a cell; nil outside the matrix. An empty cell reads "".
    virtual const std::string* cellAtRow(int row, int column) const = 0;
    // Sets a cell's text; false (and nothing set) outside the matrix.
    virtual bool setCellAtRow(int row, int column, std::string text) = 0;
    virtual void addRow() = 0;
    virtual void addColumn() = 0;
    virtual void removeColumn(int column) = 0;
};

// The panel's counters the reader moves as it reads: the column of the
// field being read, the row of the record being read, and the number of
// fields (the panel sets them before the dispatch).
class MergeDataTarget : public FormatTarget {
public:
    virtual ~MergeDataTarget() = default;
    virtual MergeDataStorage& dataStorage() = 0;
    virtual int columns() const = 0;
    virtual void setColumns(int columns) = 0;
    virtual int rowMax() const = 0;
    virtual void setRowMax(int rowMax) = 0;
    virtual int columnMax() const = 0;
    virtual void setColumnMax(int columnMax) = 0;
};

// The row of the formats registry that reads mail-merge records: its open
// reads the interchange-format file at path into the target, answers false
// when it could not be read, and sets lostData when fields or characters
// were left out. Absent until the import bundle brings it.
inline constexpr const char* MergeDataFormat = "Merge data";
