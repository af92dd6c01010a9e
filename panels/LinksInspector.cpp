/*
 * Inspector panel that lists a document's graphic links in a one-column matrix of LinkCells and
 * shows details for the selected rows. The constructor registers named actions, setOutlet binds
 * views by name, and init copies the entry views' frames into LinkCell's shared layout before
 * building the matrix. fillMatrix takes a snapshot of the links into rows_ and rowOf_ and gives
 * each cell its row as tag, which the per-cell visitors use to find the link again. Queries over
 * the selection reset a member field, then run a per-cell action through the matrix that updates
 * that field. blockLoad_ stops reloads while the inspector itself changes the document's
 * selection.
 */
#include "panels/LinksInspector.h"

#include "appkit/Application.h"
#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/PopUpButton.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "appkit/Workspace.h"
#include "core/Color.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "document/LinksInfo.h"
#include "foundation/CommonHelpers.h"
#include "foundation/PageNumbers.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "panels/LinkCell.h"
#include "text/GraphicLink.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

// Where a link stands on a master page (0: on a page of its own).
int masterFlagsOf(const GraphicLink& link)
{
    // A placed item gives its own flags; an in-line word gives its text column's flags, and 0 when
    // it has no column.
    if (const auto* item = dynamic_cast<const Item*>(&link))
        return item->masterFlags();
    if (const auto* word = dynamic_cast<const TextWordSpecial*>(&link))
        if (TextItem* column = textItemOf(word->textItem()))
            return column->masterFlags();
    return 0;
}

// The picture's item: a placed picture itself, an in-line one's.
const Item* pictureItem(const GraphicLink& link)
{
    if (const auto* item = dynamic_cast<const Item*>(&link))
        return item;
    if (const auto* word = dynamic_cast<const TextWordSpecial*>(&link))
        return word->graphicItem();
    return nullptr;
}

std::optional<std::string> resolvedName(const GraphicLink& link)
{
    // A name exists only when the link's item is a PlacedItem; otherwise the icon is cleared.
    if (const auto* picture = dynamic_cast<const PlacedItem*>(link.linkItem()))
        return picture->resolvedname();
    return std::nullopt;
}

std::string folderOf(const std::optional<std::string>& path)
{
    // No path gives an empty folder, which the path display treats as nothing to show.
    return path ? kit::FileManager::stringByDeletingLastPathComponent(*path) : std::string();
}

// "%b %d %y" in the "C" locale and the local time zone; none for a time the
// calendar cannot show.
std::optional<std::string> dateString(std::optional<double> seconds)
{
    // Beyond some ten thousand years either way is no file's date.
    if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > 3.0e11)
        return std::nullopt;
    // floor rounds negative fractions toward the earlier second, so -0.5 becomes -1 rather than 0.
    const auto when = static_cast<std::time_t>(std::floor(*seconds));
    std::tm local{};
    if (!localtime_r(&when, &local))
        return std::nullopt;
    std::ostringstream out;
    // The classic locale keeps month abbreviations in English whatever the user's locale is.
    out.imbue(std::locale::classic());
    out << std::put_time(&local, "%b %d %y");
    return out.str();
}

LinkCell* linkCell(kit::Cell* cell) { return dynamic_cast<LinkCell*>(cell); }

} // namespace

LinksInspector::LinksInspector()
{
    // Wraps a member that takes the sender. The registered action always answers the inspector
    // itself.
    auto command = [this](const char* name, void (LinksInspector::*method)(kit::Object*)) {
        setAction(name, [this, method](kit::Object* sender) -> kit::Object* {
            (this->*method)(sender);
            return this;
        });
    };
    // inspect gives its own result, which is null while loading is blocked.
    setAction("inspect:", [this](kit::Object* sender) { return inspect(sender); });
    command("sort:", &LinksInspector::sort);
    command("singleAction:", &LinksInspector::singleAction);
    command("doubleAction:", &LinksInspector::doubleAction);
    command("nextItem:", &LinksInspector::nextItem);
    command("previousItem:", &LinksInspector::previousItem);
    command("openFile:", &LinksInspector::openFile);
    command("replaceFile:", &LinksInspector::replaceFile);
    command("break:", &LinksInspector::break_);
    // The sender is cast to a Cell, so a non-cell sender arrives as null, which the check visitors
    // test for. The (void) discards any result, so methods with a return value fit as well.
    auto visit = [this](const char* name, auto method) {
        setAction(name, [this, method](kit::Object* sender) -> kit::Object* {
            (void)(this->*method)(dynamic_cast<kit::Cell*>(sender));
            return this;
        });
    };
    visit("incrementCount:", &LinksInspector::incrementCount);
    visit("checkLink:", &LinksInspector::checkLink);
    visit("checkObjectLink:", &LinksInspector::checkObjectLink);
    visit("_checkPathname:", &LinksInspector::checkPathname);
    visit("openFileForCell:", &LinksInspector::openFileForCell);
    visit("replaceFileForCell:", &LinksInspector::replaceFileForCell);
    visit("breakForCell:", &LinksInspector::breakForCell);
    visit("updateForCell:", &LinksInspector::updateForCell);
}

LinksInspector::~LinksInspector() = default;

std::string LinksInspector::text(const char* key) const { return PanelTexts(panelHost())(key); }

bool LinksInspector::setOutlet(const std::string& name, kit::Object* object)
{
    struct Outlet {
        const char* name;
        kit::View* LinksInspector::*view;
    };
    // Maps each plain-view outlet name to its member. A wrongly typed object is stored as null by
    // the dynamic_cast.
    static const Outlet views[] = {
        {"view", &LinksInspector::view_},
        {"entryButton", &LinksInspector::entryButton_},
        {"entryName", &LinksInspector::entryName_},
        {"entryPage", &LinksInspector::entryPage_},
        {"entryChange", &LinksInspector::entryChange_},
        {"entrySize", &LinksInspector::entrySize_},
    };
    for (const Outlet& outlet : views)
        if (name == outlet.name) {
            this->*outlet.view = dynamic_cast<kit::View*>(object);
            return true;
        }
    // Typed outlets follow. Names not known here go to ZynInspector, whose answer is returned.
    if (name == "window")
        window_ = dynamic_cast<kit::Window*>(object);
    else if (name == "entryBox")
        entryBox_ = dynamic_cast<kit::Box*>(object);
    else if (name == "sortPopup")
        sortPopup_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "breakButton")
        breakButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "openButton")
        openButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "replaceButton")
        replaceButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "iconButton")
        iconButton_ = dynamic_cast<kit::Button*>(object);
    else if (name == "fileTitle")
        fileTitle_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "pathField")
        pathField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "pathTitle")
        pathTitle_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "scrollView")
        scrollView_ = dynamic_cast<kit::ScrollView*>(object);
    else
        return ZynInspector::setOutlet(name, object);
    return true;
}

LinksInspector* LinksInspector::init(kit::Object* sender)
{
    (void)sender;
    // Keeps the image the icon button came with.
    iconImage_ = iconButton_ ? iconButton_->image() : nullptr;
    auto rectOf = [](kit::View* view) { return view ? view->frame() : kit::Rect{}; };
    // LinkCell's rects are static, so every cell lays out its parts at the frames of the prototype
    // entry views.
    LinkCell::setImageRect(rectOf(entryButton_));
    LinkCell::setNameRect(rectOf(entryName_));
    LinkCell::setPageRect(rectOf(entryPage_));
    LinkCell::setChangeRect(rectOf(entryChange_));
    LinkCell::setSizeRect(rectOf(entrySize_));
    // The prototype entry box is taken out of the view tree, only when it still has a superview,
    // and kept in removedEntry_.
    if (entryBox_ && entryBox_->superview())
        removedEntry_ = entryBox_->removeFromSuperview();
    updateList_.clear();
    createScrollingMatrix();
    if (view_)
        view_->setNeedsDisplay(true);
    return this;
}

void LinksInspector::createScrollingMatrix()
{
    if (!scrollView_)
        return;
    scrollView_->setHasVerticalScroller(true);
    scrollView_->setHasHorizontalScroller(false);
    const kit::Size content = scrollView_->contentView() ? scrollView_->contentView()->frame().size
                                                         : scrollView_->frame().size;
    auto matrix = std::make_unique<kit::CellMatrix>(kit::Rect{{0, 0}, content}, kit::MatrixMode::List, nullptr, 0, 1);
    matrix->setCellFactory([] { return std::make_unique<LinkCell>(); });
    matrix->setIntercellSpacing({0, 0});
    // A raw pointer is kept before the unique_ptr moves into the scroll view.
    matrix_ = matrix.get();
    // Sorting before the first fill makes the initial order page order.
    sortByType(SortByPage);
    // Rows span the content width and are at least 18 points tall.
    matrix_->setCellSize({content.width, std::max(matrix_->cellSize().height, 18.0f)});
    matrix_->setAutoresizingMask(kit::ViewWidthSizable);
    scrollView_->setDocumentView(std::move(matrix));
    fillMatrix();
    matrix_->setTarget(this);
    matrix_->setAction("singleAction:");
    matrix_->setDoubleAction("doubleAction:");
    // The first row, if any, starts selected so the details show a link at once.
    if (matrix_->numberOfRows() > 0)
        matrix_->selectCellAtRow(0, 0);
    showSelection(nullptr);
}

LinksInfo* LinksInspector::linksInfo() const
{
    LayoutDocument* doc = document();
    return doc ? &doc->links().linksInfo() : nullptr;
}

LinksInfo* LinksInspector::listed() const
{
    LinksInfo* info = linksInfo();
    // Links count as listed only while their info belongs to a document; otherwise the list is
    // empty.
    return info && info->document() ? info : nullptr;
}

kit::Object* LinksInspector::inspect(kit::Object* sender)
{
    (void)sender;
    if (blockLoad_)
        return nullptr;
    // The popup's item index is taken directly as the sort type.
    sortByType(sortPopup_ ? sortPopup_->indexOfSelectedItem() : SortByPage);
    fillMatrix();
    return inspectSelection(selected().get());
}

void LinksInspector::sortByType(int type)
{
    LinksInfo* info = linksInfo();
    if (!info)
        return;
    // An unknown type leaves the current order untouched.
    int (GraphicLink::*compare)(const GraphicLink&) const = nullptr;
    switch (type) {
    case SortByName: compare = &GraphicLink::compareName; break;
    case SortByPage: compare = &GraphicLink::comparePage; break;
    case SortByStatus: compare = &GraphicLink::compareStatus; break;
    case SortByType: compare = &GraphicLink::compareType; break;
    default: return;
    }
    // The three-way compare becomes a less-than for sortLinks by testing for a negative result.
    info->sortLinks([compare](const GraphicLink& a, const GraphicLink& b) { return (a.*compare)(b) < 0; });
}

void LinksInspector::fillMatrix()
{
    if (!matrix_)
        return;
    LinksInfo* info = listed();
    // rowOf_ maps each link to its row. listedInfo_ records which info was listed, so
    // inspectSelection and inspectWords can tell when it changed.
    const std::vector<GraphicLink*> links = info ? info->links() : std::vector<GraphicLink*>{};
    rows_.assign(links.begin(), links.end());
    rowOf_.clear();
    rowOf_.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        rowOf_.emplace(links[i], static_cast<int>(i));
    listedInfo_ = info;
    const float before = matrix_->frame().size.height;
    matrix_->renewRows(static_cast<int>(links.size()), 1);
    // Each row is drawn with the whole list below, not one by one.
    for (int i = 0; i < static_cast<int>(links.size()); ++i)
        loadCell(i, false);
    matrix_->sizeToCells();
    matrix_->setNeedsDisplay(true);
    const float after = matrix_->frame().size.height;
    // The window is redisplayed only when the matrix already had a height and did not grow.
    if (before > 0 && after <= before && window_)
        window_->display();
}

void LinksInspector::loadCellAt(int index) { loadCell(index, true); }

DataLink* LinksInspector::objectLinkOf(const GraphicLink& link) const
{
    LinksInfo* info = listed();
    const Item* item = pictureItem(link);
    // Only a picture item with a nonzero serial number can be a link destination; the document's
    // links are asked for the link at its selection.
    if (!info || !info->document() || !item || !item->itemSerialNumber())
        return nullptr;
    return info->document()->links().destinationLinkForSelection(item->createDestinationSelection());
}

std::optional<std::string> LinksInspector::shownFilename(const GraphicLink& link) const
{
    // An object link's source path is shown in place of the link's own filename.
    if (const DataLink* object = objectLinkOf(link); object && !object->sourcePath.empty())
        return object->sourcePath;
    return link.filename();
}

void LinksInspector::loadCell(int index, bool draw)
{
    LinksInfo* info = listed();
    GraphicLink* link = linkAtRow(index);
    LinkCell* cell = cellAt(index);
    if (!info || !link || !cell)
        return;
    LayoutDocument* doc = info->document();
    kit::Font* font = kit::Font::userFontOfSize(12);
    // The user font at 12 points is used, with Helvetica as the fallback.
    if (!font)
        font = kit::Font::fontWithName("Helvetica", 12);
    cell->setFont(font);
    // The tag is the row, which the check visitors use to look the link up.
    cell->setTag(index);
    const std::optional<std::string> name = shownFilename(*link);
    cell->setFilename(name ? kit::FileManager::lastPathComponent(*name) : std::string());

    std::optional<std::string> page;
    // Flags 0 show the page number from the page list, and none when the page is not found there.
    // Flags 1 and 2 show "L" and "R", and any other value shows "M".
    switch (masterFlagsOf(*link)) {
    case 0:
        if (Page* on = link->linkPage()) {
            const int where = doc->pageList().indexOfPage(on);
            if (where >= 0)
                page = pageNumberString(doc->pageList().numberOfIndex(where), doc->pageList().pageNumberFormat());
        }
        break;
    case 1: page = "L"; break;
    case 2: page = "R"; break;
    default: page = "M"; break;
    }
    cell->setPageString(page);

    // The date and size appear only when the file was found, and a negative size shows nothing.
    if (!link->cantFind()) {
        cell->setChangeString(dateString(link->lastModifyTime()));
        const std::int32_t size = link->filesize();
        cell->setSizeString(size >= 0 ? std::optional<std::string>(getSizeString(size)) : std::nullopt);
    } else {
        cell->setChangeString(std::nullopt);
        cell->setSizeString(std::nullopt);
    }

    // Missing outranks object-linked, which outranks linked; the rest are anchors. The alternate
    // image has "H" appended, as in "LinkedH".
    const char* status = link->cantFind()        ? "Missing"
                         : objectLinkOf(*link)    ? "ObjectLinked"
                         : link->isLinked()       ? "Linked"
                                                  : "Anchor";
    cell->setImage(statusImage(status));
    cell->setAlternateImage(statusImage(std::string(status) + "H"));
    if (draw)
        matrix_->drawCell(cell);
}

std::shared_ptr<kit::Image> LinksInspector::statusImage(const std::string& name)
{
    // try_emplace adds an empty slot once per name, so a name is looked up only the first time,
    // even when imageNamed finds nothing.
    auto [it, added] = images_.try_emplace(name);
    if (added)
        it->second = kit::Image::imageNamed(name);
    return it->second;
}

LinkCell* LinksInspector::cellAt(int row) const
{
    return matrix_ ? linkCell(matrix_->cellAtRow(row, 0)) : nullptr;
}

GraphicLink* LinksInspector::linkAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].get();
}

int LinksInspector::rowOfLink(const GraphicLink* link) const
{
    const auto found = rowOf_.find(link);
    // Answers -1 for a link not in the map or whose recorded row is out of range.
    return found == rowOf_.end() || !linkAtRow(found->second) ? -1 : found->second;
}

std::vector<int> LinksInspector::selectedRows() const
{
    std::vector<int> rows;
    if (!matrix_)
        return rows;
    // A row counts as selected when its cell's state is nonzero.
    for (int row = 0; row < matrix_->numberOfRows(); ++row)
        if (kit::Cell* cell = matrix_->cellAtRow(row, 0); cell && cell->state() != 0)
            rows.push_back(row);
    return rows;
}

kit::Object* LinksInspector::inspectSelection(const std::vector<Item*>* selection)
{
    if (blockLoad_)
        return nullptr;
    // When the document's links changed since the last fill, the list is rebuilt before selecting.
    if (listed() != listedInfo_)
        fillMatrix();
    std::vector<const GraphicLink*> links;
    if (selection)
        for (Item* item : *selection)
            if (const auto* link = dynamic_cast<const GraphicLink*>(item); link && link->isGraphicLink())
                links.push_back(link);
    selectLinks(links);
    return this;
}

void LinksInspector::inspectWords(const std::vector<TextWord*>* words)
{
    if (blockLoad_)
        return;
    if (listed() != listedInfo_)
        fillMatrix();
    std::vector<const GraphicLink*> links;
    if (words)
        for (TextWord* word : *words)
            if (const auto* link = dynamic_cast<const GraphicLink*>(word); link && link->isGraphicLink())
                links.push_back(link);
    selectLinks(links);
}

void LinksInspector::selectLinks(const std::vector<const GraphicLink*>& links)
{
    // Flushing is held off so all changes to the selection and details appear in one flush.
    if (window_)
        window_->disableFlushWindow();
    if (matrix_) {
        matrix_->deselectAllCells();
        bool first = true;
        // The first link selects its row through the matrix; later ones only set their state, so
        // the earlier selections stay.
        if (!rows_.empty())
            for (const GraphicLink* link : links) {
                const int row = rowOfLink(link);
                if (row < 0)
                    continue;
                if (first) {
                    matrix_->selectCellAtRow(row, 0);
                    first = false;
                } else if (kit::Cell* cell = matrix_->cellAtRow(row, 0)) {
                    // Marks its row for drawing, with the others at once.
                    cell->setState(1);
                }
            }
    }
    showSelection(nullptr);
    if (window_) {
        window_->enableFlushWindow();
        window_->flushWindowIfNeeded();
    }
}

void LinksInspector::sort(kit::Object* sender)
{
    LinksInfo* info = listed();
    if (!info || info->count() == 0)
        return;
    int type = sortPopup_ ? sortPopup_->indexOfSelectedItem() : SortByPage;
    // A sender popup's selected item tag overrides the popup's index.
    if (auto* popup = dynamic_cast<kit::PopUpButton*>(sender))
        if (kit::MenuItem* item = popup->selectedItem())
            type = item->tag();
    sortByType(type);
    fillMatrix();
    inspectSelection(selected().get());
}

void LinksInspector::singleAction(kit::Object* sender)
{
    (void)sender;
    // With blockLoad_ set, the inspect calls that clearing the document's selection triggers
    // return early and leave the matrix selection alone.
    blockLoad_ = true;
    if (LayoutDocument* doc = document())
        doc->selection().setSelection({}, nullptr);
    showSelection(nullptr);
    blockLoad_ = false;
}

void LinksInspector::doubleAction(kit::Object* sender) { ok(sender); }

void LinksInspector::nextItem(kit::Object* sender)
{
    (void)sender;
    // Moves only a single selection, and stops at the last row.
    if (!matrix_ || multipleCellsSelected() || !matrix_->selectedCell())
        return;
    const int row = matrix_->selectedRow() + 1;
    if (row >= matrix_->numberOfRows())
        return;
    matrix_->selectCellAtRow(row, 0);
    matrix_->scrollCellToVisible(row, 0);
    showSelection(nullptr);
}

void LinksInspector::previousItem(kit::Object* sender)
{
    (void)sender;
    if (!matrix_ || multipleCellsSelected() || !matrix_->selectedCell())
        return;
    const int row = matrix_->selectedRow() - 1;
    if (row < 0)
        return;
    matrix_->selectCellAtRow(row, 0);
    matrix_->scrollCellToVisible(row, 0);
    showSelection(nullptr);
}

void LinksInspector::visitSelected(const char* selector)
{
    // Runs the named per-cell action through the matrix with this inspector as target, so the
    // visit handlers registered in the constructor see the cells.
    if (matrix_)
        matrix_->sendAction(selector, this, false);
}

bool LinksInspector::multipleCellsSelected()
{
    // The count is reset before each visit because incrementCount only adds.
    selectedCount_ = 0;
    visitSelected("incrementCount:");
    return selectedCount_ > 1;
}

void LinksInspector::incrementCount(kit::Cell* cell)
{
    (void)cell;
    ++selectedCount_;
}

bool LinksInspector::isLinked()
{
    isLinked_ = false;
    visitSelected("checkLink:");
    return isLinked_;
}

void LinksInspector::checkLink(kit::Cell* cell)
{
    const GraphicLink* link = cell ? linkAtRow(cell->tag()) : nullptr;
    // Counts as linked only if linked and found, so a missing file does not enable Open or Break.
    if (link && link->isLinked() && !link->cantFind())
        isLinked_ = true;
}

bool LinksInspector::isObjectLinked()
{
    isObjectLinked_ = false;
    visitSelected("checkObjectLink:");
    return isObjectLinked_;
}

void LinksInspector::checkObjectLink(kit::Cell* cell)
{
    const GraphicLink* link = cell ? linkAtRow(cell->tag()) : nullptr;
    if (link && objectLinkOf(*link))
        isObjectLinked_ = true;
}

void LinksInspector::findCommonPathname()
{
    path_.reset();
    pathDiffers_ = false;
    visitSelected("_checkPathname:");
    if (pathDiffers_)
        path_.reset();
}

void LinksInspector::checkPathname(kit::Cell* cell)
{
    const GraphicLink* link = cell ? linkAtRow(cell->tag()) : nullptr;
    // Anchors (neither linked nor missing) are skipped, and once a difference is found the rest
    // are ignored. For example, /a/x and /a/y give /a, while /a/x and /b/y give none.
    if (!link || pathDiffers_ || (!link->isLinked() && !link->cantFind()))
        return;
    const std::string dir = folderOf(link->filename());
    if (dir.empty() || (path_ && *path_ != dir)) {
        pathDiffers_ = true;
        path_.reset();
    } else if (!path_) {
        path_ = dir;
    }
}

void LinksInspector::setIconForFilename(const std::optional<std::string>& path)
{
    // iconImage_ is cleared even when a file's icon is shown.
    iconImage_ = nullptr;
    if (!iconButton_)
        return;
    // The icon is fetched only while the application is active; otherwise the button is cleared.
    if (path && kit::Application::sharedApplication().isActive()) {
        // By name only: reading the file could hang on a named pipe.
        const std::unique_ptr<kit::Image> icon = kit::Workspace::sharedWorkspace().iconForFile(*path);
        iconButton_->setImage(icon.get());
    } else {
        iconButton_->setImage(nullptr);
    }
}

void LinksInspector::setMultipleIcon()
{
    // The multiple-files image is loaded once and cached.
    if (!multipleImage_)
        multipleImage_ = statusImage("MultipleFiles");
    if (iconButton_)
        iconButton_->setImage(multipleImage_.get());
    iconImage_ = multipleImage_.get();
}

bool LinksInspector::showSelection(kit::Object* sender)
{
    (void)sender;
    if (window_)
        window_->disableFlushWindow();
    // An object link can be opened (its source) and broken too.
    const bool linked = isLinked() || isObjectLinked();
    // "NotLinked" is shown, disabled and with a dark gray title, only when there is no path and
    // the selection is not linked. titleEnabled re-enables the title only for a multiple
    // selection.
    auto setPath = [&](const std::string& shown, bool notLinked, bool titleEnabled) {
        if (!pathField_)
            return;
        if (shown.empty() && notLinked) {
            pathField_->setStringValue(text("NotLinked"));
            pathField_->setEnabled(false);
            if (pathTitle_)
                pathTitle_->setTextColor(kit::Color::darkGrayColor());
        } else {
            pathField_->setStringValue(shown);
            pathField_->setEnabled(true);
            if (pathTitle_) {
                pathTitle_->setTextColor(kit::Color::blackColor());
                if (titleEnabled)
                    pathTitle_->setEnabled(true);
            }
        }
    };
    auto enable = [](kit::Button* button, bool flag) {
        if (button)
            button->setEnabled(flag);
    };
    // A single selection shows that link's file; a multiple selection shows the shared folder, if
    // any.
    if (!multipleCellsSelected()) {
        GraphicLink* link = matrix_ && matrix_->selectedCell() ? linkAtRow(matrix_->selectedRow()) : nullptr;
        if (link) {
            const std::optional<std::string> name = shownFilename(*link);
            if (fileTitle_)
                fileTitle_->setStringValue(name ? kit::FileManager::lastPathComponent(*name) : std::string());
            setPath(folderOf(name), !link->isLinked() && !objectLinkOf(*link), false);
            setIconForFilename(resolvedName(*link));
            enable(breakButton_, linked);
            enable(openButton_, linked);
            // Replace stays enabled for any single link, anchors included.
            enable(replaceButton_, true);
        } else {
            if (fileTitle_)
                fileTitle_->setStringValue("");
            setPath("", false, false);
            setIconForFilename(std::nullopt);
            enable(breakButton_, false);
            enable(openButton_, false);
            enable(replaceButton_, false);
        }
    } else {
        if (fileTitle_)
            fileTitle_->setStringValue(text("MultipleFiles"));
        findCommonPathname();
        setPath(path_.value_or(""), !linked, true);
        setMultipleIcon();
        enable(breakButton_, linked);
        enable(openButton_, linked);
        // Replace is disabled for a multiple selection.
        enable(replaceButton_, false);
    }
    if (window_) {
        window_->enableFlushWindow();
        window_->flushWindowIfNeeded();
    }
    return true;
}

void LinksInspector::noteUpdated(kit::Object* object)
{
    // Null objects and objects already listed are ignored, so each object appears once.
    if (object && std::find(updateList_.begin(), updateList_.end(), object) == updateList_.end())
        updateList_.push_back(object);
}
