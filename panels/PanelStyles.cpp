/*
 * Lists the paragraph or graphic styles of the main document's style sheet, chosen by styleType_,
 * in a one-column radio matrix that init builds inside the nib's scroll view, and runs the style
 * commands on them. The constructor binds action names to member functions; fillMatrix and
 * reloadMatrix redraw the list from styles(), and inspectSelection keeps the selected row in step
 * with the document's caret or selection. New and Duplicate record the document's state with
 * beforeMaking before making styles; when the modal edit panel is cancelled, forgetMade uses that
 * record to take the command back. changedRow_ is shared by inspectSelection and the
 * notifyUpdateForStyle methods: it names the row whose title may show the selection's style rather
 * than the listed one. updatePanels sends the current style to the edit panel and to the
 * registered panels.
 */
#include "panels/PanelStyles.h"

#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/ScrollView.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Image.h"
#include "panels/PanelStylesMatrix.h"
#include "panels/StyleEditPanel.h"
#include "text/TextFlow.h"
#include "view/PageView.h"
#include "view/PageItemCommands.h"

#include <algorithm>

namespace {

// The style's name, or an empty string for a null style or a style without a name; used for cell
// titles and the delete alert's argument.
std::string titleOf(const StyleSheetEntry* style)
{
    const std::optional<std::string> name = style ? style->styleName() : std::nullopt;
    return name.value_or(std::string());
}

// Compared with the first unmodified character of a key event in keyDown to move the selection by
// one row.
constexpr char16_t UpArrow = 0xF700;
constexpr char16_t DownArrow = 0xF701;

} // namespace

PanelStyles::PanelStyles()
    : PanelSubClass(kit::makeRect(0, 0, 220, 300),
                    kit::TitledWindowMask | kit::ClosableWindowMask | kit::ResizableWindowMask)
{
    // Binds an action name to a member function; each handler returns the panel itself.
    const auto command = [this](const char* name, void (PanelStyles::*body)(kit::Object*)) {
        setAction(name, [this, body](kit::Object* sender) -> kit::Object* {
            (this->*body)(sender);
            return this;
        });
    };
    command("new:", &PanelStyles::newStyle);
    command("duplicate:", &PanelStyles::duplicate);
    command("delete:", &PanelStyles::deleteStyles);
    command("edit:", &PanelStyles::edit);
    command("apply:", &PanelStyles::apply);
    // A double click on a row applies the style, as the Apply button does.
    command("doubleAction:", &PanelStyles::apply);
    command("singleAction:", &PanelStyles::singleAction);
    command("windowDidBecomeKey:", &PanelStyles::windowDidBecomeKey);
    command("windowDidResignKey:", &PanelStyles::windowDidResignKey);
    command("windowDidResize:", &PanelStyles::windowDidResize);
    setAction("windowDidExpose:", [this](kit::Object*) -> kit::Object* {
        inspect();
        return this;
    });
    // Styles do not travel through the clipboard from here.
    for (const char* name : {"cut:", "copy:", "paste:", "clone:"})
        setAction(name, [this](kit::Object*) -> kit::Object* {
            kit::beep();
            return this;
        });
    // Import is accepted and does nothing.
    setAction("import:", [this](kit::Object*) -> kit::Object* { return this; });
}

PanelStyles::~PanelStyles() = default;

// A wrong object type leaves the member null through dynamic_cast; false means the name is not an
// outlet of this panel.
bool PanelStyles::setOutlet(const std::string& name, kit::Object* object)
{
    if (name == "styleMatrix")
        prototypeMatrix_ = dynamic_cast<kit::CellMatrix*>(object);
    else if (name == "scrollView")
        scrollView_ = dynamic_cast<kit::ScrollView*>(object);
    else if (name == "applyButton")
        applyButton_ = dynamic_cast<kit::Button*>(object);
    else
        return false;
    return true;
}

PanelStyles* PanelStyles::init(kit::Object* sender)
{
    PanelSubClass::init(sender);
    setBecomesKeyOnlyIfNeeded(true);
    setDelegate(this);
    // Without a scroll view no matrix is made: styleMatrix_ stays null, and every method that
    // checks it does nothing.
    if (!scrollView_)
        return this;
    scrollView_->setAutoresizesSubviews(true);
    const kit::Size content = scrollView_->contentSize();
    // Row height comes from the nib's matrix, or 17 without one; the width is always the scroll
    // view's content width.
    const kit::Size cell = prototypeMatrix_ ? prototypeMatrix_->cellSize() : kit::Size{content.width, 17};
    auto prototype = std::make_unique<kit::ButtonCell>();
    prototype->setButtonType(kit::ButtonType::PushOnPushOff);
    prototype->setBordered(false);
    prototype->setBezeled(false);
    prototype->setAlignment(kit::TextAlignment::Left);
    // One row to start; fillMatrix renews the rows to the number of styles.
    auto matrix = std::make_unique<PanelStylesMatrix>(kit::makeRect(0, 0, content.width, cell.height),
                                                      kit::MatrixMode::Radio, std::move(prototype), 1, 1);
    matrix->setCellSize({content.width, cell.height});
    matrix->setIntercellSpacing({0, 0});
    matrix->setTarget(this);
    matrix->setAction("singleAction:");
    matrix->setDoubleAction("doubleAction:");
    matrix->setAllowsEmptySelection(true);
    styleMatrix_ = matrix.get();
    // The file's matrix goes with the view it was shown in.
    prototypeMatrix_ = nullptr;
    scrollView_->setDocumentView(std::move(matrix));
    // The radio matrix starts on its one untitled row, which would pass for
    // a style the user picked and keep the list from ever being filled; and
    // a panel opened while text is edited is not told to inspect.
    styleMatrix_->selectCellAtRow(-1, -1);
    inspect();
    return this;
}

// Each style type gets its own panel name; other types use the base class's name.
std::string PanelStyles::panelName() const
{
    if (styleType_ == StyleInfo::ParagraphStyleType)
        return "PanelStyleParagraph";
    if (styleType_ == StyleInfo::GraphicStyleType)
        return "PanelStyleGraphics";
    return PanelSubClass::panelName();
}

LayoutDocument* PanelStyles::document() const { return host_ ? host_->mainDocument() : nullptr; }

PageView* PanelStyles::pageView() const { return host_ ? host_->mainPageView() : nullptr; }

// The document's sheet when there is a main document, otherwise the host's own.
StyleInfo* PanelStyles::styleInfo() const
{
    if (LayoutDocument* doc = document())
        return doc->styleInfo();
    return host_ ? host_->styleInfo() : nullptr;
}

std::vector<Item*> PanelStyles::selected() const
{
    LayoutDocument* doc = document();
    return doc ? doc->selection().selected() : std::vector<Item*>{};
}

StyleList* PanelStyles::styles() const
{
    StyleInfo* sheet = styleInfo();
    return sheet ? sheet->stylesForType(styleType_) : nullptr;
}

// Null when no row is selected (row -1) or the row lies past the list's end, e.g. row 5 of a
// three-style list.
StyleSheetEntry* PanelStyles::currentEntry() const
{
    StyleList* list = styles();
    if (!list || list->empty() || !styleMatrix_)
        return nullptr;
    const int row = styleMatrix_->selectedRow();
    if (row < 0 || std::size_t(row) >= list->size())
        return nullptr;
    return (*list)[std::size_t(row)].get();
}

kit::Object* PanelStyles::currentStyle() const { return dynamic_cast<kit::Object*>(currentEntry()); }

// Goes by the cells that are on rather than selectedRow, so more than one row can count; the loop
// stops at the shorter of the rows and the list.
std::vector<StyleSheetEntry*> PanelStyles::currentStyles() const
{
    std::vector<StyleSheetEntry*> out;
    StyleList* list = styles();
    if (!list || !styleMatrix_)
        return out;
    for (int row = 0; row < styleMatrix_->numberOfRows() && std::size_t(row) < list->size(); ++row)
        if (kit::Cell* cell = styleMatrix_->cellAtRow(row, 0); cell && cell->intValue() != 0)
            out.push_back((*list)[std::size_t(row)].get());
    return out;
}

void PanelStyles::selectCellAtRow(int row, int column)
{
    if (styleMatrix_)
        styleMatrix_->selectCellAtRow(row, column);
}

int PanelStyles::rowOf(const StyleSheetEntry* style) const
{
    StyleInfo* sheet = styleInfo();
    StyleList* list = styles();
    if (!sheet || !list || !style)
        return -1;
    const std::size_t index = sheet->indexOfObject(style, list);
    // -1 when the style is not in this type's list, which callers pass to deselect.
    return index == StyleInfo::NotFound ? -1 : int(index);
}

void PanelStyles::fillMatrix()
{
    if (!styleMatrix_)
        return;
    StyleList* list = styles();
    const int count = list ? int(list->size()) : 0;
    // Rows are renewed only when the count or shape differs; otherwise the existing cells are kept
    // and updated in place.
    if (styleMatrix_->numberOfRows() != count || styleMatrix_->numberOfColumns() != 1)
        styleMatrix_->renewRows(count, 1);
    const std::string iconName = StyleInfo::styleIconForType(styleType_);
    const std::unique_ptr<kit::Image> icon = kit::Image::imageNamed(iconName);
    for (int row = 0; row < count; ++row) {
        auto* cell = dynamic_cast<kit::ButtonCell*>(styleMatrix_->cellAtRow(row, 0));
        if (!cell)
            continue;
        // A cell already showing its style is left alone.
        const std::string title = titleOf((*list)[std::size_t(row)].get());
        if (cell->title() != title)
            cell->setTitle(title);
        // The type's icon is set only on cells that have no image yet.
        if (icon && !cell->image())
            cell->setImage(icon.get());
    }
    styleMatrix_->sizeToCells();
    styleMatrix_->setNeedsDisplay(true);
}

// Row -1 deselects and scrolls back to the rows that were visible before the refill; any other row
// is selected and scrolled into view. Window flushing is held so the changes draw once.
void PanelStyles::reloadMatrix(int row)
{
    if (!styleMatrix_)
        return;
    disableFlushWindow();
    const kit::Rect visible = styleMatrix_->visibleRect();
    fillMatrix();
    styleMatrix_->selectCellAtRow(row < 0 ? -1 : row, row < 0 ? -1 : 0);
    if (row < 0)
        styleMatrix_->scrollRectToVisible(visible);
    else
        styleMatrix_->scrollCellToVisible(row, 0);
    enableFlushWindow();
    flushWindow();
}

void PanelStyles::retitleMatrixCellAt(int row)
{
    StyleList* list = styles();
    if (!styleMatrix_ || !list || row < 0 || std::size_t(row) >= list->size())
        return;
    if (kit::Cell* cell = styleMatrix_->cellAtRow(row, 0))
        cell->setTitle(titleOf((*list)[std::size_t(row)].get()));
}

// The style argument is not used; the row inspectSelection may have retitled gets its listed name
// back.
void PanelStyles::notifyUpdateForStyle(const StyleGraphic* style)
{
    (void)style;
    retitleMatrixCellAt(changedRow_);
}

void PanelStyles::notifyUpdateForStyle(const StyleParagraph* style)
{
    (void)style;
    retitleMatrixCellAt(changedRow_);
}

// Null panels and panels already registered are ignored.
void PanelStyles::addUpdatePanel(DocumentPanel* panel)
{
    if (panel && std::find(panelUpdateList_.begin(), panelUpdateList_.end(), panel) == panelUpdateList_.end())
        panelUpdateList_.push_back(panel);
}

void PanelStyles::removeUpdatePanel(DocumentPanel* panel) { std::erase(panelUpdateList_, panel); }

// A paragraph style goes to the edit panel only while its window is visible; a graphic style goes
// to every visible registered panel, and a paragraph style to those of them that are
// StyleEditPanels.
void PanelStyles::updatePanels()
{
    StyleSheetEntry* style = currentEntry();
    auto* paragraph = dynamic_cast<StyleParagraph*>(style);
    if (panelEdit_ && paragraph)
        if (auto* window = dynamic_cast<kit::Window*>(panelEdit_); window && window->isVisible())
            panelEdit_->inspectStyle(paragraph);
    const auto* graphic = dynamic_cast<const StyleGraphic*>(style);
    for (DocumentPanel* panel : panelUpdateList_) {
        if (!panel->isVisible())
            continue;
        if (graphic)
            panel->inspectStyle(graphic);
        else if (auto* editor = dynamic_cast<StyleEditPanel*>(panel); editor && paragraph)
            editor->inspectStyle(paragraph);
    }
}

void PanelStyles::inspect()
{
    const std::vector<Item*> selection = selected();
    inspectSelection(&selection);
}

// A null selection means the document's selection is read here.
void PanelStyles::inspectSelection(const std::vector<Item*>* selection)
{
    std::vector<Item*> own;
    if (!selection) {
        own = selected();
        selection = &own;
    }
    StyleInfo* sheet = styleInfo();
    StyleList* list = styles();
    LayoutDocument* doc = document();
    if (styleType_ == StyleInfo::ParagraphStyleType) {
        if (!sheet || !list)
            return;
        // An empty selection keeps the style the user picked.
        if (selection->empty() && currentEntry())
            return;
        StyleParagraph* style = doc ? doc->currentParagraphStyle() : nullptr;
        StyleParagraphNamed* named = style ? style->basedOnStyle() : nullptr;
        // Row 0 when the caret's paragraph has no based-on style.
        int row = 0;
        if (named) {
            row = rowOf(named);
            if (row < 0) {
                // A style from another document's text: listed under its
                // name here (a same-named style of ours stands for it).
                (void)sheet->addStyle(named->copyNamed(), list);
                // Looked up by name rather than taken from the added copy, so the sheet's
                // same-named style gives the row; if none is found the row is -1 and the matrix is
                // deselected.
                row = rowOf(sheet->styleWithName(named->styleName(), list));
            }
        }
        reloadMatrix(row);
        return;
    }
    // An unnamed style selects row 0; a named one is matched first by its root name, then by its
    // own name; no match or no selection leaves row -1.
    if (styleType_ == StyleInfo::GraphicStyleType) {
        int row = -1;
        std::string title;
        const std::unique_ptr<StyleGraphic> style = selection->empty() || !doc ? nullptr : doc->graphicStyleOfSelection();
        if (const auto* entry = dynamic_cast<const StyleSheetEntry*>(style.get()); entry && sheet && list) {
            if (!entry->isNamedStyle()) {
                row = 0;
            } else {
                row = rowOf(sheet->styleWithName(entry->rootName(), list));
                if (row < 0)
                    row = rowOf(sheet->styleWithName(entry->styleName(), list));
            }
            title = titleOf(entry);
        }
        disableFlushWindow();
        // The row retitled by the previous inspection gets its listed title back before another
        // row may be overwritten.
        retitleMatrixCellAt(changedRow_);
        selectCellAtRow(row, row < 0 ? -1 : 0);
        if (row >= 0 && styleMatrix_) {
            if (kit::Cell* cell = styleMatrix_->cellAtRow(row, 0); cell && !title.empty())
                cell->setTitle(title);
            styleMatrix_->scrollCellToVisible(row, 0);
        }
        changedRow_ = row;
        enableFlushWindow();
        flushWindow();
        return;
    }
    // Any other style type only beeps.
    kit::beep();
}

void PanelStyles::markEdited() const
{
    if (LayoutDocument* doc = document())
        doc->setEdited(true);
}

// Records the document, its edited flag and the caret paragraph's based-on style before a command
// makes styles, for forgetMade to restore.
PanelStyles::BeforeMaking PanelStyles::beforeMaking() const
{
    BeforeMaking before;
    before.document = document();
    before.wasEdited = before.document && before.document->isEdited();
    const StyleParagraph* current = before.document ? before.document->currentParagraphStyle() : nullptr;
    before.basedOn = current ? current->basedOnStyle() : nullptr;
    return before;
}

// True without a modal edit: for graphic styles, without an edit panel, or when no paragraph style
// is selected. Otherwise returns whether the editor saved, and reloads the matrix at the style's
// row either way, since editing may rename it.
bool PanelStyles::keptByEditor()
{
    if (styleType_ != StyleInfo::ParagraphStyleType || !panelEdit_)
        return true;
    auto* style = dynamic_cast<StyleParagraph*>(currentEntry());
    if (!style)
        return true;
    const bool saved = panelEdit_->runModalForStyle(style);
    reloadMatrix(rowOf(style));
    return saved;
}

void PanelStyles::forgetMade(const std::vector<StyleSheetEntry*>& made, const BeforeMaking& before)
{
    // Cancel takes back the command: the styles made go, the caret's
    // paragraph is based again on the style it was, and a document that
    // was not edited is not.
    LayoutDocument* doc = document();
    StyleInfo* sheet = styleInfo();
    // Nothing is undone when the main document changed since beforeMaking or there is no sheet.
    if (!doc || doc != before.document || !sheet)
        return;
    const auto madeHere = [&made](const StyleSheetEntry* style) {
        return style && std::find(made.begin(), made.end(), style) != made.end();
    };
    if (const StyleParagraph* current = doc->currentParagraphStyle(); current && madeHere(current->basedOnStyle()))
        doc->setCurrentParagraphBasedOnStyle(before.basedOn);
    for (StyleSheetEntry* style : made)
        (void)sheet->removeStyle(style, styles());
    reloadMatrix(-1);
    inspectSelection(nullptr);
    // markEdited set the flag; it is cleared only when it was clear before the command.
    if (!before.wasEdited)
        doc->setEdited(false);
    updatePanels();
}

void PanelStyles::newStyle(kit::Object* sender)
{
    StyleInfo* sheet = styleInfo();
    const BeforeMaking before = beforeMaking();
    // Beeps when there is no sheet or the sheet makes no style.
    StyleSheetEntry* made = sheet ? sheet->addNewStyleInStyles(styles()) : nullptr;
    if (!made) {
        kit::beep();
        return;
    }
    reloadMatrix(rowOf(made));
    markEdited();
    if (!keptByEditor()) {
        forgetMade({made}, before);
        return;
    }
    updatePanels();
    orderFront(sender);
}

void PanelStyles::duplicate(kit::Object* sender)
{
    StyleInfo* sheet = styleInfo();
    const std::vector<StyleSheetEntry*> chosen = currentStyles();
    if (!sheet || chosen.empty()) {
        kit::beep();
        return;
    }
    const BeforeMaking before = beforeMaking();
    std::vector<StyleSheetEntry*> copies;
    // Only named styles are copied; the last copy made is selected and edited.
    for (StyleSheetEntry* style : chosen)
        if (style->isNamedStyle())
            if (StyleSheetEntry* copy = sheet->copyStyle(style, styles()))
                copies.push_back(copy);
    if (copies.empty()) {
        kit::beep();
        return;
    }
    reloadMatrix(rowOf(copies.back()));
    markEdited();
    if (!keptByEditor()) {
        forgetMade(copies, before);
        return;
    }
    updatePanels();
    orderFront(sender);
}

void PanelStyles::deleteStyles(kit::Object* sender)
{
    const PanelTexts text(host_);
    (void)sender;
    StyleInfo* sheet = styleInfo();
    std::vector<StyleSheetEntry*> chosen = currentStyles();
    // Unnamed entries are never deleted; if only they were chosen, the command beeps.
    std::erase_if(chosen, [](const StyleSheetEntry* style) { return !style->isNamedStyle(); });
    if (!sheet || chosen.empty()) {
        kit::beep();
        return;
    }
    const std::string message = chosen.size() == 1 ? text("OKDeleteStyle", "Delete the style %s?")
                                                   : text("OKDeleteStyles", "Delete the selected styles?");
    std::vector<kit::FormatArg> args;
    if (chosen.size() == 1)
        args.emplace_back(titleOf(chosen.front()));
    // With one style its title fills the %s of the message; only the default button deletes.
    const int answer = kit::runAlertPanel(text("DeleteStyle", "Delete Style"), message, text("Delete", "Delete"),
                                         text("Cancel", "Cancel"), "", args);
    if (answer != kit::AlertDefaultReturn)
        return;
    for (StyleSheetEntry* style : chosen)
        (void)sheet->removeStyle(style, styles());
    reloadMatrix(-1);
    inspectSelection(nullptr);
    markEdited();
    updatePanels();
    // The caret's paragraph may have lost its style: the panels that show
    // it (the inspector's style pop-up among them) read it again.
    LayoutDocument* doc = document();
    PageView* view = pageView();
    // Only when the page view is editing text is there a caret paragraph to read again.
    if (TextFlow* flow = doc && view && view->isEditing() ? doc->selection().activeTextFlow() : nullptr)
        flow->inspectParagraph(flow->currentParagraph());
}

void PanelStyles::edit(kit::Object* sender)
{
    if (!panelEdit_)
        return;
    // Needs a paragraph style even for other types; paragraph type runs the modal editor, any
    // other ends text editing and shows the edit panel without waiting.
    auto* style = dynamic_cast<StyleParagraph*>(currentEntry());
    if (!style)
        return;
    if (styleType_ == StyleInfo::ParagraphStyleType) {
        (void)keptByEditor();
        return;
    }
    if (PageView* view = pageView())
        view->endEditingIfNeeded();
    panelEdit_->inspectStyle(style);
    if (auto* window = dynamic_cast<kit::Window*>(panelEdit_))
        window->orderFront(sender);
}

void PanelStyles::apply(kit::Object* sender)
{
    (void)sender;
    PageView* view = pageView();
    if (!view)
        return;
    view->itemCommands().applyStyle(this);
    const kit::Event* event = kit::Application::sharedApplication().currentEvent();
    // When Apply came from a key press while the panel was key, key status goes back to the page
    // view's window so typing goes on there.
    if (isKeyWindow() && event && event->type() == kit::EventType::KeyDown)
        if (kit::Window* window = view->window())
            window->makeKeyWindow();
}

void PanelStyles::singleAction(kit::Object* sender)
{
    (void)sender;
    updatePanels();
}

void PanelStyles::windowDidBecomeKey(kit::Object* sender)
{
    (void)sender;
    // Return triggers Apply only while the panel is key; windowDidResignKey takes it away again.
    if (applyButton_)
        applyButton_->setKeyEquivalent("\r");
}

void PanelStyles::windowDidResignKey(kit::Object* sender)
{
    (void)sender;
    if (applyButton_)
        applyButton_->setKeyEquivalent("");
}

void PanelStyles::windowDidResize(kit::Object* sender)
{
    (void)sender;
    if (!styleMatrix_ || !scrollView_)
        return;
    const kit::Size content = scrollView_->contentSize();
    // The matrix width follows the scroll view's content; its height is kept.
    styleMatrix_->setFrameSize({content.width, styleMatrix_->frame().size.height});
    styleMatrix_->setNeedsDisplay(true);
}

void PanelStyles::keyDown(const kit::Event& event)
{
    const std::u16string& keys = event.charactersIgnoringModifiers();
    if (!keys.empty() && (keys.front() == UpArrow || keys.front() == DownArrow) && styleMatrix_) {
        // From no selection (-1) the down arrow gives row 0 and the up arrow gives -2, which is
        // ignored; arrows at either end are swallowed rather than passed on.
        const int row = styleMatrix_->selectedRow() + (keys.front() == UpArrow ? -1 : 1);
        if (row >= 0 && row < styleMatrix_->numberOfRows()) {
            styleMatrix_->selectCellAtRow(row, 0);
            styleMatrix_->scrollCellToVisible(row, 0);
        }
        return;
    }
    PanelSubClass::keyDown(event);
}
