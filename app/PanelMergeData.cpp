// The merge data panel's data: its matrix and the loading chain from a
// file, a pasteboard or a string through the filter services and the
// interchange reader.

#include "app/PanelMergeData.h"

#include "app/MergeTokens.h"
#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "view/PageView.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "app/ApplicationDelegate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Filtering text under the FDB type is expected to offer data of the DB type; that data is the
// markup the reader gets.
constexpr const char* kFDBType = "ZYN FDB pasteboard type";
constexpr const char* kDBType = "ZYN DB pasteboard type";
// What the "dbfile" filter appends when it replaced characters.
const std::string kLostMarker = std::string{27, 29} + "LST" + char(30);

// Returned for an in-range cell that is not stored, so callers tell an empty cell from one outside
// the matrix (null).
const std::string kEmpty;

// Text after the last dot of the last path component, case kept: "/a.b/c" gives "", "x.RTF" gives
// "RTF", which the "rtf" check below does not match.
std::string extensionOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// A private file that goes with the object, on every path.
class PrivateFile {
public:
    // mkstemp makes a new, uniquely named file; when it fails the path stays empty and ok() is
    // false, and when writing fails the path is still kept so the destructor removes the file.
    explicit PrivateFile(const std::string& data)
    {
        std::string pattern = kit::FileManager::temporaryDirectory() + "/mergeXXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        path_ = pattern;
        ok_ = kit::FileManager::writeAllToDescriptor(fd, data);
        ::close(fd);
    }
    ~PrivateFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    // Not copyable, so only one object unlinks the path.
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    bool ok() const { return ok_ && !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

} // namespace

// ---- The matrix.

const std::string* MergeDataMatrix::cellAtRow(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return nullptr;
    const auto found = cells_.find(key(row, column));
    return found == cells_.end() ? &kEmpty : &found->second;
}

bool MergeDataMatrix::setCellAtRow(int row, int column, std::string text)
{
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return false;
    // An empty text erases the cell, so storedCells counts only non-empty cells.
    if (text.empty())
        cells_.erase(key(row, column));
    else
        cells_[key(row, column)] = std::move(text);
    return true;
}

// Rebuilds the map with every cell right of the column shifted left: with 3 columns, removing
// column 1 drops (r,1) and moves (r,2) to (r,1). The row count stays.
void MergeDataMatrix::removeColumn(int column)
{
    if (column < 0 || column >= columns_)
        return;
    std::unordered_map<std::uint64_t, std::string> kept;
    kept.reserve(cells_.size());
    for (auto& [at, text] : cells_) {
        // The key holds the row in the high 32 bits and the column in the low 32.
        const int row = int(at >> 32);
        const int c = int(at & 0xFFFFFFFFu);
        if (c == column)
            continue;
        kept.emplace(key(row, c > column ? c - 1 : c), std::move(text));
    }
    cells_ = std::move(kept);
    --columns_;
}

void MergeDataMatrix::empty()
{
    cells_.clear();
    rows_ = 0;
    columns_ = 0;
}

// ---- The panel.

PanelMergeData::PanelMergeData(Scrivly* owner) : owner_(owner)
{
    registerActions();
    // The title starts as the default name; without a window only the name is kept.
    setDataFilename("Merge Tool");
}

PanelMergeData::~PanelMergeData() = default;

const Strings* PanelMergeData::strings() const { return owner_; }

std::string PanelMergeData::stringForKey(const char* key) const
{
    // Without an owner the key itself is shown.
    return owner_ ? owner_->valueForStringKey(key) : std::string(key);
}

void PanelMergeData::loadAlert(const char* titleKey, const char* messageKey)
{
    if (loadAlerted_)
        return;
    loadAlerted_ = true;
    kit::runAlertPanel(stringForKey(titleKey), stringForKey(messageKey), std::string(), std::string(), std::string());
}

void PanelMergeData::resetForLoad()
{
    dataStorage_.empty();
    // Counters reset so the reader's counts start at zero.
    rows_ = columns_ = rowMax_ = columnMax_ = 0;
}

bool PanelMergeData::evaluateIfExpression(const std::string* fieldValue, const std::string* value,
                                          const std::string& op)
{
    return MergeTokens::evaluateIfExpression(fieldValue, value, op);
}

// A load begun from the outside starts a new count of alerts; the steps it
// calls share it.
namespace {
// Only the outermost scope clears the alert flag. A file load that goes through
// loadDataFromString, readDBMarkup and dispatchDBMarkup nests to depth 4, so whichever step fails
// first shows the only alert.
struct LoadScope {
    LoadScope(int& depth, bool& alerted) : depth_(depth)
    {
        if (depth_++ == 0)
            alerted = false;
    }
    ~LoadScope() { --depth_; }
    int& depth_;
};
} // namespace

void PanelMergeData::loadDataFromFile(const std::string& path, bool show)
{
    // An empty path returns before any scope, leaving the data and alert state as they were.
    if (path.empty())
        return;
    LoadScope scope(loadDepth_, loadAlerted_);
    const std::string extension = extensionOf(path);
    // Reset before the size check, so a too-large file leaves no data and the panel shows none.
    resetForLoad();
    loadFromName_ = path;
    const std::optional<kit::FileAttributes> attributes = kit::FileManager::fileAttributesAtPath(path);
    if (attributes && attributes->size > MaxDataFileSize) {
        updateMergePanel(show);
        loadAlert("ConversionProblem", "MergeDataTooLarge");
        return;
    }
    const std::optional<std::string> bytes = kit::FileManager::regularFileContentsAtPath(path);
    if (!bytes) {
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConversionProblemMsg");
        return;
    }
    if (owner_ && isNativeExtension(extension)) {
        loadNativeDocument(path, show);
        return;
    }
    if (extension == "rtf") {
        // RTF is made plain text, which then goes through the string load.
        kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData(*bytes, kit::RTFPboardType);
        const std::optional<std::string> text = filtered.stringForType(kit::StringPboardType);
        filtered.releaseGlobally();
        if (!text || text->empty()) {
            updateMergePanel(show);
            loadAlert("ConversionProblem", "ConversionProblemMsg");
            return;
        }
        loadDataFromString(*text, show);
        return;
    }
    // Any other extension goes through the "dbfile" filter straight to the markup; readDBMarkup
    // alerts when no DB data comes out.
    kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData(*bytes, kit::typeForFileExtension("dbfile"));
    readDBMarkup(filtered, show);
    filtered.releaseGlobally();
}

bool PanelMergeData::isNativeExtension(const std::string& extension) const
{
    if (!owner_ || extension.empty())
        return false;
    // A new document is made only to read its extensions and is freed on return.
    const std::unique_ptr<LayoutDocument> kind = owner_->documentClass();
    return kind && (extension == kind->documentExtension() || extension == kind->templateExtension());
}

void PanelMergeData::loadNativeDocument(const std::string& path, bool show)
{
    // The documents open before, so a document openFile returns that was already open is not
    // closed.
    const std::vector<LayoutDocument*> open = owner_->documents();
    PageView* mainView = owner_->mainPageView();
    LayoutDocument* document = owner_->openFile(path, false);
    // The data document opens without a window; the main view stays.
    owner_->setMainPageView(mainView);
    // A file that does not open is told by the opening itself: one alert.
    if (!document) {
        loadAlerted_ = true;
        updateMergePanel(show);
        return;
    }
    // Opened for the data only: closed on every path. One the user has
    // open stays.
    const bool opened = std::find(open.begin(), open.end(), document) == open.end();
    // The destructor runs on every return below, including the alert path and after
    // loadDataFromString.
    struct Close {
        LayoutDocument* document;
        bool opened;
        ~Close()
        {
            if (!opened)
                return;
            document->setEdited(false);
            document->close(nullptr);
        }
    } close{document, opened};
    std::string rtf;
    auto* native = dynamic_cast<ScrivlyDocument*>(document);
    // Only the main text item of the first page of a ScrivlyDocument is read; any other document,
    // or none with pages, leaves rtf empty and ends in the conversion alert.
    TextItem* column = native && !native->pageList().pages().empty()
                           ? native->mainTextItemForPage(native->pageList().pageAt(0))
                           : nullptr;
    if (TextFlow* flow = column ? column->flow() : nullptr) {
        flow->selectAll(column, nullptr);
        if (TextSelection* all = flow->textSelection())
            all->writeRTF(rtf);
        flow->removeSelection();
    }
    std::optional<std::string> text;
    if (!rtf.empty()) {
        kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData(rtf, kit::RTFPboardType);
        text = filtered.stringForType(kit::StringPboardType);
        filtered.releaseGlobally();
    }
    if (!text || text->empty()) {
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConversionProblemMsg");
        return;
    }
    loadDataFromString(*text, show);
}

void PanelMergeData::loadDataFromPasteboard(kit::Pasteboard& pboard, bool show)
{
    // The first accepted type the pasteboard offers; none returns before the scope, so the data
    // and alert state stay.
    const std::string type = pboard.availableTypeFromArray(acceptedPasteboardTypes());
    // Neither type: the data stays as it was.
    if (type.empty())
        return;
    LoadScope scope(loadDepth_, loadAlerted_);
    const std::optional<std::string> text = pboard.stringForType(type);
    if (!text) {
        // Reset here only: loadDataFromString resets for itself.
        resetForLoad();
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConvPasteProblemMsg");
        return;
    }
    loadFromName_ = PasteboardName;
    loadDataFromString(*text, show);
}

void PanelMergeData::loadDataFromString(const std::string& text, bool show)
{
    LoadScope scope(loadDepth_, loadAlerted_);
    resetForLoad();
    kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData(text, kFDBType);
    // The DB data is checked here and read again in readDBMarkup.
    if (!filtered.dataForType(kDBType)) {
        filtered.releaseGlobally();
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConvPasteProblemMsg");
        return;
    }
    readDBMarkup(filtered, show);
    filtered.releaseGlobally();
}

void PanelMergeData::readDBMarkup(kit::Pasteboard& pboard, bool show)
{
    LoadScope scope(loadDepth_, loadAlerted_);
    const std::optional<std::string> markup = pboard.dataForType(kDBType);
    if (!markup) {
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConvOutputProblemMsg");
        return;
    }
    // The reader takes a path, so the markup goes to a private file, removed when this method
    // returns.
    const PrivateFile file(*markup);
    if (!file.ok()) {
        updateMergePanel(show);
        loadAlert("ConversionProblem", "ConvOutputProblemMsg");
        return;
    }
    dispatchDBMarkup(file.path(), show);
    // Checked after dispatch; loadAlert shows nothing if dispatch already alerted.
    if (markup->ends_with(kLostMarker))
        loadAlert("MergeData", "MergeDataLost");
}

void PanelMergeData::dispatchDBMarkup(const std::string& path, bool show)
{
    if (path.empty())
        return;
    LoadScope scope(loadDepth_, loadAlerted_);
    resetForLoad();
    // The reader starts in cell (0, 0).
    dataStorage_.addRow();
    // One row and one column, so setCellAtRow(0, 0) from the reader is in range.
    dataStorage_.addColumn();
    const FormatRegistry* formats = applicationFormats(Main);
    const Format* reader = formats ? formats->formatNamed(MergeDataFormat) : nullptr;
    // A format without an open function counts as no reader.
    if (reader && !reader->open)
        reader = nullptr;
    bool lostData = false;
    bool read = false;
    if (reader) {
        try {
            read = reader->open(*this, path, &lostData);
        } catch (const std::exception&) {
            // A throwing reader counts as a failed read; what it stored stays.
            read = false;
        }
    }
    // What was read stays, within the matrix.
    rowMax_ = std::clamp(rowMax_, 0, dataStorage_.rowCount());
    columnMax_ = std::clamp(columnMax_, 0, dataStorage_.columnCount());
    updateMergePanel(show);
    // At most one of these shows: a missing reader, then a failed read, then lost data.
    if (!reader)
        loadAlert("ConversionProblem", "ConversionProblemMsg");
    else if (!read)
        loadAlert("ConversionProblem", "ConversionDispatchMsg");
    else if (lostData)
        loadAlert("MergeData", "MergeDataLost");
}

void PanelMergeData::updateMergePanel(bool show)
{
    // Every load publishes its names, shown or not: the merge and the
    // insert panel read what was loaded last.
    rows_ = std::max(rowMax_ - 1, 0);
    columns_ = columnMax_;
    loadMergeTokens(columnMax_);
    if (!show)
        return;
    updateMatrixWithRows(rowMax_, columnMax_);
    // The loaded name shows only with a header and at least one record; loadFromName_ is cleared
    // only on the shown path.
    if (!loadFromName_.empty() && rowMax_ >= 2)
        setDataFilename(loadFromName_);
    else
        setDataFilename("");
    loadFromName_.clear();
    updateMergePanelButtons();
}

void PanelMergeData::loadMergeTokens(int count)
{
    std::vector<std::string> names;
    // count may exceed the matrix; out-of-range cells come back null and are skipped.
    if (dataStorage_.rowCount() >= 1 && dataStorage_.columnCount() >= 1)
        for (int column = 0; column < count; ++column)
            if (const std::string* name = dataStorage_.cellAtRow(0, column); name && !name->empty())
                names.push_back(kit::toUTF8(kit::Encoding::NeXTSTEP, *name));
    // Sorted byte by byte; duplicate names stay.
    std::sort(names.begin(), names.end());
    if (owner_)
        owner_->setMergeTokens(std::move(names));
}

void PanelMergeData::setDataFilename(const std::string& name)
{
    dataFilename_ = name.empty() ? "Merge Tool" : name;
    if (kit::Window* window = panel())
        window->setTitleWithRepresentedFilename(windowTitle());
}

std::string PanelMergeData::windowTitle() const
{
    // 4 records of 3 columns give "Merge Tool * Merge Data 4 X 3".
    return dataFilename_ + " * Merge Data " + std::to_string(rows_) + " X " + std::to_string(columns_);
}

void PanelMergeData::runAlert(int code)
{
    // Any other code shows an empty message under "MergeData" with a "Cancel" button.
    const char* message = code == 9 ? "BogusIFToken" : code == 11 ? "NoENDIFToken" : code == 13 ? "CannotMergeToCollapsedDoc" : nullptr;
    kit::runAlertPanel(stringForKey("MergeData"), message ? stringForKey(message) : std::string(), stringForKey("Cancel"),
                       std::string(), std::string());
}

void PanelMergeData::_setTemplate(LayoutDocument* document)
{
    if (document) {
        templateDocument_ = document;
        return;
    }
    // An offset outside docList_, or a document that is gone, leaves the template unchanged.
    if (theDocumentOffset_ < 0 || std::size_t(theDocumentOffset_) >= docList_.size())
        return;
    if (LayoutDocument* chosen = docList_[std::size_t(theDocumentOffset_)].get())
        templateDocument_ = chosen;
}
