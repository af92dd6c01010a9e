#pragma once

// The mail-merge panel: loads the merge data (a table whose first row names
// the fields and whose other rows are the records) from a file, a string or
// a pasteboard, shows it, lists the open documents to pick the template
// from, and merges the template with every record into a new document or to
// the printer. The remote API drives the same object without a window: every
// load and the merge work with show and display off.

#include "app/MergeDataSource.h"
#include "core/Object.h"
#include "core/WeakLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LayoutDocument;
class Scrivly;
namespace kit {
class Pasteboard;
}

// Cells by position; an empty cell is not stored.
class MergeDataMatrix final : public MergeDataStorage {
public:
    int rowCount() const override { return rows_; }
    int columnCount() const override { return columns_; }
    const std::string* cellAtRow(int row, int column) const override;
    bool setCellAtRow(int row, int column, std::string text) override;
    void addRow() override { ++rows_; }
    void addColumn() override { ++columns_; }
    void removeColumn(int column) override;
    void empty();
    std::size_t storedCells() const { return cells_.size(); }

private:
    static std::uint64_t key(int row, int column) { return std::uint64_t(std::uint32_t(row)) << 32 | std::uint32_t(column); }
    std::unordered_map<std::uint64_t, std::string> cells_;
    int rows_ = 0;
    int columns_ = 0;
};

class PanelMergeData : public kit::Object, public MergeDataTarget {
public:
    // The largest data file read.
    static constexpr std::size_t MaxDataFileSize = std::size_t(256) << 20;
    static constexpr const char* PasteboardName = "<pasteboard>";

    explicit PanelMergeData(Scrivly* owner);
    ~PanelMergeData() override;
    std::string className() const override { return "PanelMergeData"; }

    // ---- What the reader fills.
    MergeDataStorage& dataStorage() override { return dataStorage_; }
    const MergeDataMatrix& data() const { return dataStorage_; }
    int columns() const override { return columns_; }
    void setColumns(int columns) override { columns_ = columns; }
    int rowMax() const override { return rowMax_; }
    void setRowMax(int rowMax) override { rowMax_ = rowMax; }
    int columnMax() const override { return columnMax_; }
    void setColumnMax(int columnMax) override { columnMax_ = columnMax; }
    int rows() const { return rows_; }

    // ---- Loading. Each ends with one alert at most; show updates the
    // panel. The merge reads what the last load read, shown or not.
    void loadDataFromFile(const std::string& path, bool show);
    void loadDataFromPasteboard(kit::Pasteboard& pboard, bool show);
    // UTF-8 text.
    void loadDataFromString(const std::string& text, bool show);
    void readDBMarkup(kit::Pasteboard& pboard, bool show);
    void dispatchDBMarkup(const std::string& path, bool show);

    // ---- Panel upkeep (headless parts).
    void updateMergePanel(bool show);
    // The non-empty names of row 0, sorted, in UTF-8, published to the
    // delegate.
    void loadMergeTokens(int count);
    void setDataFilename(const std::string& name);
    const std::string& dataFilename() const { return dataFilename_; }
    void setLoadFromName(const std::string& name) { loadFromName_ = name; }
    const std::string& loadFromName() const { return loadFromName_; }
    // "%@ * Merge Data %d X %d".
    std::string windowTitle() const;

    // The alert of the merge: 9 "BogusIFToken", 11 "NoENDIFToken", 13
    // "CannotMergeToCollapsedDoc".
    void runAlert(int code);
    static bool evaluateIfExpression(const std::string* fieldValue, const std::string* value, const std::string& op);

    void stopMerge(kit::Object* sender) { (void)sender, abortMerge_ = true; }
    bool shouldRunPrintPanel(kit::Object* sender) const { return (void)sender, firstTimeThru_; }

    // ---- The template and the merge.
    // A document becomes the template; nil takes the browser's choice.
    void _setTemplate(LayoutDocument* document);
    LayoutDocument* templateDocument() const { return templateDocument_.get(); }
    LayoutDocument* cloneDocument() const { return cloneDocument_.get(); }
    bool abortMerge() const { return abortMerge_; }
    void setAbortMerge(bool flag) { abortMerge_ = flag; }
    bool merging() const { return merging_; }
    int theDocumentOffset() const { return theDocumentOffset_; }
    void setTheDocumentOffset(int offset) { theDocumentOffset_ = offset; }
    const std::vector<kit::WeakLink<LayoutDocument>>& docList() const { return docList_; }
    void setDocList(std::vector<kit::WeakLink<LayoutDocument>> list) { docList_ = std::move(list); }

    // Merges the template with every record into a new document, each copy
    // on new pages; with print the document is then printed, every copy in
    // one print. The new document, nil when none was made or the run
    // stopped during the first record. With display off there is no window.
    LayoutDocument* makeNewDocument(kit::Object* sender, bool display, bool print);
    // The template's pages shown on the copy's pages from lastPage on;
    // lastPage becomes the new document's page count less one.
    static void movePageStuffFrom(LayoutDocument* from, LayoutDocument* to, int* lastPage);

    bool lastPrintSuccessful() const { return lastPrintSuccessful_; }
    // A merge driven with no one at the screen (the remote interface)
    // prints without the print panel, where the template last printed.
    void setPrintPanelSuppressed(bool flag) { printPanelSuppressed_ = flag; }
    bool printPanelSuppressed() const { return printPanelSuppressed_; }

    // ---- The panel's commands (PanelMergeDataCommands.cpp).
    // What a pasteboard may offer as data, in the order taken: a string,
    // then tabular text.
    static const std::vector<std::string>& acceptedPasteboardTypes();
    // Loads the general pasteboard, shown.
    void paste(kit::Object* sender);
    // An open panel of one file; on OK, the file loaded, shown.
    void loadFromFile(kit::Object* sender);

protected:
    void printCopies(LayoutDocument& copy);
    // The word processor's own files: their text, as RTF made plain.
    bool isNativeExtension(const std::string& extension) const;
    void loadNativeDocument(const std::string& path, bool show);
    // Shows the alert of the load unless one was shown already.
    void loadAlert(const char* titleKey, const char* messageKey);
    std::string stringForKey(const char* key) const;
    void resetForLoad();

    Scrivly* owner_ = nullptr;
    MergeDataMatrix dataStorage_;
    kit::WeakLink<LayoutDocument> templateDocument_;
    kit::WeakLink<LayoutDocument> cloneDocument_;
    std::vector<kit::WeakLink<LayoutDocument>> docList_;
    std::string dataFilename_;
    std::string loadFromName_;
    int rows_ = 0;
    int columns_ = 0;
    int rowMax_ = 0;
    int columnMax_ = 0;
    int theDocumentOffset_ = -1;
    bool firstTimeThru_ = true;
    bool merging_ = false;
    bool abortMerge_ = false;
    // One alert per load.
    bool loadAlerted_ = false;
    bool lastPrintSuccessful_ = false;
    bool printPanelSuppressed_ = false;
    int loadDepth_ = 0;
};
