/*
 * Runs the print panel's accessory, which owns a small and a large view, lends one of them to the
 * shared print panel, and answers printing's questions from its switches, cells and fields. The
 * nib builder hands it its controls by name through setOutlet and its two views through
 * adoptViews, and then calls init, which relies on both having been done. The Options and Fewer
 * buttons swap view_ and reinstall it a moment later through displayView:. Choosing a plate either
 * sets the screen angle from a fixed table or fills the custom list from the host's main document,
 * and customNames_ is kept one entry per list row.
 */
#include "panels/PrintAccessory.h"

#include "appkit/Button.h"
#include "appkit/Cell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Event.h"
#include "appkit/PrintPanel.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"

#include <algorithm>
#include <cmath>

namespace {

// The screen angle each process plate prints at, by plate tag.
constexpr float kPlateAngles[] = {105, 75, 90, 45};
// Indexed by the same plate tag as the angle table; currentPlate reads it.
const char* const kPlateNames[] = {"processcyan", "processmagenta", "processyellow", "processblack"};

// Gives -1 when there is no matrix or no selected cell, and -1 lies outside every PlateTag range,
// so callers treat it as no plate.
int selectedTag(const kit::CellMatrix* matrix)
{
    const kit::Cell* cell = matrix ? matrix->selectedCell() : nullptr;
    return cell ? cell->tag() : -1;
}

// What a row shows of a colour's name: the name when it is UTF-8, else its
// bytes read in the documents' set (names come from placed files).
std::string shownName(const std::string& name)
{
    return kit::isWellFormedUTF8(name) ? name : kit::toUTF8(kit::Encoding::NeXTSTEP, name);
}

} // namespace

PrintAccessory::PrintAccessory()
{
    // Pairs an action name with the member function that answers it.
    struct Entry {
        const char* name;
        void (PrintAccessory::*action)(kit::Object*);
    };
    static const Entry kActions[] = {
        {"showOptions:", &PrintAccessory::showOptions},   {"hideOptions:", &PrintAccessory::hideOptions},
        {"displayView:", &PrintAccessory::displayView},   {"toggleDetails:", &PrintAccessory::toggleDetails},
        {"selectPlate:", &PrintAccessory::selectPlate},   {"takeSwitch:", &PrintAccessory::takeSwitch},
    };
    for (const Entry& entry : kActions) {
        const auto action = entry.action;
        // Each registered action calls its member on this accessory and answers the accessory
        // itself; the closure captures this, so the action is bound to this one object.
        setAction(entry.name, [this, action](kit::Object* sender) -> kit::Object* {
            (this->*action)(sender);
            return this;
        });
    }
}

// The shared panel is asked for with false here, where displayView passes true; a null answer
// skips the check.
PrintAccessory::~PrintAccessory()
{
    // A view the shared print panel still shows leaves it before it goes.
    if (kit::PrintPanel* panel = kit::PrintPanel::sharedPrintPanel(false))
        if (panel->accessoryView() && (panel->accessoryView() == viewSmall_ || panel->accessoryView() == viewLarge_))
            (void)panel->setAccessoryView(nullptr);
}

// The raw pointers are taken before the moves, because the moves leave small and large empty; the
// owning members keep the views alive while the print panel borrows them.
void PrintAccessory::adoptViews(std::unique_ptr<kit::View> small, std::unique_ptr<kit::View> large)
{
    viewSmall_ = small.get();
    viewLarge_ = large.get();
    ownedSmall_ = std::move(small);
    ownedLarge_ = std::move(large);
}

PrintAccessory* PrintAccessory::init()
{
    // Starts on the small view. The custom list is emptied and set to refuse an empty selection,
    // so once it has rows one of them is always chosen.
    view_ = viewSmall_;
    if (customList_) {
        clearCustomColors();
        customList_->setAllowsEmptySelection(false);
    }
    return this;
}

void PrintAccessory::awakeFromNib()
{
    // When the nib supplied no frequency or angle field, a fresh TextField owned by standIns_
    // fills the slot, so the halftone readers and selectPlate still have a control to use.
    for (kit::Control** slot : {&halftoneFreq_, &halftoneAngle_})
        if (!*slot) {
            standIns_.push_back(std::make_unique<kit::TextField>());
            *slot = standIns_.back().get();
        }
    // Printing never separates: the separation settings can be read but
    // not changed.
    for (kit::Control* control : std::initializer_list<kit::Control*>{
             matrix_, customList_, useDetails_, emulsionMatrix_, checkMatrix_, halftoneFreq_, halftoneAngle_})
        if (control)
            control->setEnabled(false);
}

// All four casts are tried up front, so an object of the wrong type for its name is stored as
// null. An unknown name returns false and leaves every outlet as it was.
bool PrintAccessory::setOutlet(const std::string& name, kit::Object* object)
{
    auto* matrix = dynamic_cast<kit::CellMatrix*>(object);
    auto* control = dynamic_cast<kit::Control*>(object);
    auto* button = dynamic_cast<kit::Button*>(object);
    auto* cell = dynamic_cast<kit::Cell*>(object);
    if (name == "matrix")
        matrix_ = matrix;
    else if (name == "emulsionMatrix")
        emulsionMatrix_ = matrix;
    else if (name == "checkMatrix")
        checkMatrix_ = matrix;
    else if (name == "customList")
        customList_ = matrix;
    else if (name == "useDetails")
        useDetails_ = control;
    else if (name == "halftoneFreq")
        halftoneFreq_ = control;
    else if (name == "halftoneAngle")
        halftoneAngle_ = control;
    else if (name == "cropMarks")
        cropMarks_ = button;
    else if (name == "bleed")
        bleed_ = button;
    else if (name == "cropMarksLarge")
        cropMarksLarge_ = button;
    else if (name == "bleedLarge")
        bleedLarge_ = button;
    else if (name == "negative")
        negative_ = cell;
    else if (name == "emulsionDown")
        emulsionDown_ = cell;
    else if (name == "colorPreview")
        colorPreview_ = cell;
    else
        return false;
    return true;
}

// ---- The views.

kit::View* PrintAccessory::view()
{
    // Falls back to the small view when nothing was chosen yet, for example before init.
    if (!view_)
        view_ = viewSmall_;
    return view_;
}

void PrintAccessory::showOptions(kit::Object* sender)
{
    (void)sender;
    view_ = viewLarge_;
    // Later, so that the button pressed is not taken out of the panel
    // while it sends its action; the print panel runs modally.
    performSelector("displayView:", nullptr, 0.001, {kit::DefaultRunLoopMode, kit::ModalPanelRunLoopMode});
}

void PrintAccessory::hideOptions(kit::Object* sender)
{
    (void)sender;
    view_ = viewSmall_;
    // Delayed just like showOptions, for the same reason.
    performSelector("displayView:", nullptr, 0.001, {kit::DefaultRunLoopMode, kit::ModalPanelRunLoopMode});
}

void PrintAccessory::displayView(kit::Object* sender)
{
    (void)sender;
    kit::View* wanted = view();
    kit::PrintPanel* panel = kit::PrintPanel::sharedPrintPanel(true);
    // The call is skipped when the panel already shows the wanted view or when there is no view to
    // show.
    if (panel && wanted && panel->accessoryView() != wanted)
        (void)panel->setAccessoryView(wanted); // what it showed stays its lender's
}

// ---- Separation settings.

void PrintAccessory::toggleDetails(kit::Object* sender)
{
    // A sender that is not a Control counts as off; any nonzero value turns the four detail
    // controls on.
    auto* control = dynamic_cast<kit::Control*>(sender);
    enableDetails(control && control->intValue() != 0);
}

void PrintAccessory::enableDetails(bool flag)
{
    // useDetails_, matrix_ and customList_ are not in this list and keep the state awakeFromNib
    // gave them.
    for (kit::Control* control :
         std::initializer_list<kit::Control*>{emulsionMatrix_, checkMatrix_, halftoneFreq_, halftoneAngle_})
        if (control)
            control->setEnabled(flag);
}

void PrintAccessory::selectPlate(kit::Object* sender)
{
    (void)sender;
    const int tag = selectedTag(matrix_);
    // Tags 0 to 3 are the process plates and take their angle from the table: Magenta, tag 1, sets
    // 75. Custom fills the list, while Proof and no selection empty it.
    if (tag >= Cyan && tag <= Black) {
        clearCustomColors();
        if (halftoneAngle_)
            halftoneAngle_->setFloatValue(kPlateAngles[tag]);
    } else if (tag == Custom) {
        loadCustomColors();
    } else {
        clearCustomColors();
    }
}

int PrintAccessory::plateCode() const
{
    const int tag = selectedTag(matrix_);
    // Cyan to Custom map to 101 to 105 (Black gives 104); Proof and no selection give 0.
    return tag >= Cyan && tag <= Custom ? 101 + tag : 0;
}

std::string PrintAccessory::currentPlate() const
{
    const int tag = selectedTag(matrix_);
    // The bound excludes Black, which is answered by the fallback below. A Custom plate with no
    // valid row, and any tag other than Proof, also end there, so an empty custom list prints as
    // the black plate.
    if (tag >= Cyan && tag < Black)
        return kPlateNames[tag];
    if (tag == Custom && customList_) {
        const int row = customList_->selectedRow();
        if (row >= 0 && std::size_t(row) < customNames_.size())
            return customNames_[std::size_t(row)];
    }
    if (tag == Proof)
        return "proof";
    return kPlateNames[Black];
}

void PrintAccessory::resetCurrentPlate()
{
    // Selects the cell at row 0, column 0, which the nib tags Cyan, and turns colour preview off.
    if (matrix_)
        matrix_->selectCellAtRow(0, 0);
    if (colorPreview_)
        colorPreview_->setState(0);
}

void PrintAccessory::loadCustomColors()
{
    // With no host or no main document nothing is added, but the first row is still selected and
    // the list resized. The list is not cleared first; repeated names are skipped by
    // addCustomColor.
    if (LayoutDocument* document = host_ ? host_->mainDocument() : nullptr)
        for (int i = 0; i < document->docCustomColorCount(); ++i)
            addCustomColor(document->customColorAt(i));
    if (customList_ && customList_->numberOfRows() > 0)
        customList_->selectCellAtRow(0, 0);
    sizeList();
}

void PrintAccessory::addCustomColor(const std::string& name)
{
    // A plate without a name could not be printed or chosen.
    if (!customList_ || name.empty())
        return;
    // Skipping a repeated name keeps customNames_ at one entry per row.
    if (std::find(customNames_.begin(), customNames_.end(), name) != customNames_.end())
        return;
    if (customList_->numberOfColumns() < 1)
        customList_->addColumn();
    // The first name rebuilds the matrix to no rows and inserts row 0; every later name appends a
    // row at the end.
    if (customNames_.empty()) {
        customList_->renewRows(0, 1);
        customList_->insertRow(0);
    } else {
        customList_->addRow();
    }
    customNames_.push_back(name);
    // The new row's index is the name count minus one, which matches the name just pushed. The
    // cell shows the UTF-8 form while customNames_ keeps the document's bytes.
    if (kit::Cell* cell = customList_->cellAtRow(int(customNames_.size()) - 1, 0))
        cell->setStringValue(shownName(name));
    // Each addition moves the selection back to the first row.
    customList_->selectCellAtRow(0, 0);
    sizeList();
}

void PrintAccessory::clearCustomColors()
{
    // The names are cleared even without a list, so names and rows cannot disagree.
    customNames_.clear();
    if (!customList_)
        return;
    // Rows are removed from the last one back to the first.
    while (customList_->numberOfRows() > 0)
        customList_->removeRow(customList_->numberOfRows() - 1);
    sizeList();
}

void PrintAccessory::sizeList()
{
    if (!customList_)
        return;
    customList_->sizeToCells();
    customList_->setNeedsDisplay(true);
}

// ---- What printing reads.

float PrintAccessory::halftoneFreq() const
{
    // A missing field, or a NaN or infinite value, reads as 0.
    const float value = halftoneFreq_ ? halftoneFreq_->floatValue() : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

float PrintAccessory::halftoneAngle() const
{
    const float value = halftoneAngle_ ? halftoneAngle_->floatValue() : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

// A missing button reads as off.
int PrintAccessory::stateOf(const kit::Button* button) { return button ? button->state() : 0; }

int PrintAccessory::cropMarks() const { return stateOf(cropMarks_); }
int PrintAccessory::bleed() const { return stateOf(bleed_); }
int PrintAccessory::negative() const { return negative_ ? negative_->state() : 0; }
int PrintAccessory::emulsionDown() const { return emulsionDown_ ? emulsionDown_->state() : 0; }
bool PrintAccessory::colorPreview() const { return colorPreview_ && colorPreview_->state() != 0; }

void PrintAccessory::takeSwitch(kit::Object* sender)
{
    // A press on a small-view switch copies its state to its large-view twin, and the reverse. A
    // pair missing either member is skipped, and a sender that matches no switch changes nothing.
    const std::pair<kit::Button*, kit::Button*> twins[] = {{cropMarks_, cropMarksLarge_}, {bleed_, bleedLarge_}};
    for (auto [small, large] : twins) {
        if (!small || !large)
            continue;
        if (sender == small)
            large->setState(small->state());
        else if (sender == large)
            small->setState(large->state());
    }
}
