#pragma once

// Mail-merge records read from an interchange file into the merge data
// panel's matrix: text fills the cell of the field being read, FLD ends a
// field, REC ends a record. The first record holds the field names and
// makes the columns.
//
// - Reading starts at cell (0, 0); a field's text sets its cell, less one
//   trailing blank; a field without text leaves its cell empty.
// - A line end inside a field (LF, CR LF or CR) stays as one LF; other
//   bytes below 0x20 but the tab are dropped.
// - FLD on the first record adds a column, up to MaxFields fields; on later
//   records a field past the named columns is dropped (lost data).
// - REC on the first record drops the surplus column and makes columnMax
//   the number of field names; then columns 0, rowMax + 1 and a new row.
// - Every other code of the text group is taken and ignored, so that no
//   other handler hears it.

#include "app/MergeDataSource.h"

#include "core/Object.h"

#include <string>

class ICFByteSource;
class ZynDispatchTable;
class ZynMarkupElement;

class ICFMergeDataReader : public kit::Object {
public:
    static constexpr int MaxFields = 10000;

    explicit ICFMergeDataReader(MergeDataTarget& target) : target_(target) {}

    std::string className() const override { return "ICFMergeDataReader"; }

    // Binds the mail-merge data and text groups to the reader, and unbinds
    // them.
    static void registerWithICFMarkupDispatcher(ZynDispatchTable& table, ICFMergeDataReader& reader);
    static void unregisterWithICFMarkupDispatcher(ZynDispatchTable& table, ICFMergeDataReader& reader);

    void _readICFDBInfo(ZynMarkupElement* element);

    // Reads the source into the target from cell (0, 0); lostData tells
    // whether fields or characters were left out.
    static bool dispatchDBMarkup(MergeDataTarget& target, ICFByteSource& source, bool* lostData);
    // The same for a file (regular files only).
    static bool readFile(MergeDataTarget& target, const std::string& path, bool* lostData);

    bool lostData() const { return lostData_; }

private:
    void start();
    void addText(const std::string& text);
    void endField();
    void endRecord();
    // The field's text into its cell.
    void storeField();

    MergeDataTarget& target_;
    std::string field_;
    bool fieldHasText_ = false;
    bool lastWasCR_ = false;
    bool lostData_ = false;
};
