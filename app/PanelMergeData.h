#pragma once

// The mail-merge panel: loads the merge data (a table whose first row names
// the fields and whose other rows are the records) from a file, a string or
// a pasteboard, shows it, lists the open documents to pick the template
// from, and merges the template with every record into a new document or to
// the printer. The remote API drives the same object without a window: every
// load and the merge work with show and display off.

#include "app/MergeDataSource.h"
#include "app/MergeDataTable.h"
#include "appkit/Browser.h"
#include "appkit/Button.h"
#include "appkit/ProgressPie.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "view/ZynSizableSwapView.h"
#include "appkit/NibLoader.h"
#include "appkit/Receiver.h"
#include "core/Object.h"
#include "core/WeakLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LayoutDocument;
class Scrivly;
class Strings;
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

class PanelMergeData : public kit::Receiver,
                       public MergeDataTarget,
                       public kit::NibOwner,
                       public kit::BrowserDelegate {
public:
    // The largest data file read.
    static constexpr std::size_t MaxDataFileSize = std::size_t(256) << 20;
    static constexpr const char* PasteboardName = "<pasteboard>";
    static constexpr const char* InterfaceFile = "PanelMergeData.nib";

    explicit PanelMergeData(Scrivly* owner);
    ~PanelMergeData() override;
    std::string className() const override { return "PanelMergeData"; }

    // Builds the window from its interface file (when that file's builder
    // is there: without it the panel works without a window, as the remote
    // interface drives it), keeps its frame under "Merge Tool" and lists
    // the open documents.
    void init();
    // The strings its window shows: the delegate's; nil without one.
    const Strings* strings() const;
    bool setOutlet(const std::string& name, kit::Object* object) override;

    // ---- The window (nil without one).
    kit::Window* panel() const { return panel_.get(); }
    void makeKeyAndOrderFront(kit::Object* sender);
    bool acceptsFirstResponder() const;
    // Merges from the window, once the button's event is over.
    void sendDocument(kit::Object* sender);
    void sendPrinter(kit::Object* sender);
    void _sendDocument(kit::Object* sender);
    void _sendPrinter(kit::Object* sender);
    // The shown table: data rows × columns, the no-data pane below two rows.
    void updateMatrixWithRows(int rows, int columns);
    void makeMatrixConformRows(int rows, int columns);
    MergeDataTable* matrix() const { return matrix_.get(); }
    void updateMergePanelBrowser();
    int browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix) override;
    void pickInBrowser(kit::Object* sender);
    void updateMergePanelButtons();
    void _setPasteButtonStatus();
    void windowDidUpdate(kit::Object* sender);
    void _changeAction(kit::Button* button, kit::Button* other);
    void _changeBackAction(kit::Button* button, kit::Button* other);
    void _mergeSetupPanel();
    void _mergeCleanupPanel();
    // The outlets, for tests and the interface file.
    kit::Browser* docBrowser() const { return docBrowser_.get(); }
    kit::Button* newDocButton() const { return newDocButton_.get(); }
    kit::Button* printerButton() const { return printerButton_.get(); }
    kit::Button* pasteButton() const { return pasteButton_.get(); }
    kit::Button* fileButton() const { return fileButton_.get(); }
    kit::ProgressPie* pieChart() const { return pieChart_.get(); }
    kit::TextField* docnameForProgress() const { return docnameForProgress_.get(); }
    kit::ScrollView* dataTableView() const { return dataTableView_.get(); }
    ZynSizableSwapView* dataSwapView() const { return dataSwapView_.get(); }
    ZynSizableSwapView* swapView() const { return swapView_.get(); }
    kit::Window* tableSwapView() const { return tableSwapView_.get(); }
    kit::Window* noDataSwapView() const { return noDataSwapView_.get(); }
    // The modal session of the merge running from the window (0: none).
    int session() const { return session_; }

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
    void doubleClickInBrowser(kit::Object* sender) { (void)sender; }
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
    // A merge without display that is still running after this many
    // seconds shows its progress in the panel all the same, where "Stop
    // Merge" can end it.
    static constexpr double SlowMergeSeconds = 1.0;
    // How often a shown merge lets the session run (Stop Merge, the
    // windows): every record would cost more than the record itself.
    static constexpr double SessionStepSeconds = 0.05;
    void setSessionStepSeconds(double seconds) { sessionStepSeconds_ = seconds; }
    void setSlowMergeSeconds(double seconds) { slowMergeSeconds_ = seconds; }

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

    // With display: the window's progress, and the session's one step
    // (where "Stop Merge" is clicked).
    void showProgress(float ratio);
    void runSessionStep();
    // The window's side of a merge, undone however the merge ends: the
    // panel's modal session (in which "Stop Merge" is clicked), the button
    // turned into the stop button, the others disabled; with hideAfter, a
    // panel that was not on the screen leaves it again.
    class WindowMerge {
    public:
        WindowMerge(PanelMergeData& panel, kit::Button* button, kit::Button* other, bool hideAfter = false);
        ~WindowMerge();
        WindowMerge(const WindowMerge&) = delete;
        WindowMerge& operator=(const WindowMerge&) = delete;

    private:
        PanelMergeData& panel_;
        kit::Button* button_;
        kit::Button* other_;
        bool hideAfter_ = false;
    };
    void registerActions();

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
    int session_ = 0;
    double slowMergeSeconds_ = SlowMergeSeconds;
    double sessionStepSeconds_ = SessionStepSeconds;
    std::string tmpTitle_;
    std::string tmpAction_;
    // What the interface file made (the window, its swap panels); the
    // outlets below point into it. Declared after the data, so that the
    // table that shows the data goes first.
    std::vector<std::unique_ptr<kit::Object>> nibObjects_;
    kit::WeakRef<kit::Window> panel_;
    kit::WeakRef<kit::ScrollView> dataTableView_;
    kit::WeakRef<kit::Browser> docBrowser_;
    kit::WeakRef<kit::Button> newDocButton_;
    kit::WeakRef<kit::Button> pasteButton_;
    kit::WeakRef<kit::Button> fileButton_;
    kit::WeakRef<kit::Button> printerButton_;
    kit::WeakRef<kit::ProgressPie> pieChart_;
    kit::WeakRef<kit::TextField> docnameForProgress_;
    kit::WeakRef<ZynSizableSwapView> dataSwapView_;
    kit::WeakRef<kit::Window> tableSwapView_;
    kit::WeakRef<kit::Window> noDataSwapView_;
    kit::WeakRef<ZynSizableSwapView> swapView_;
    kit::WeakRef<MergeDataTable> matrix_;
};
