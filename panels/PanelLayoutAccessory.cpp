/*
 * Drives the accessory view of the page layout panel: outlets set during loading point at its
 * controls, awakeFromNib takes ownership of the view adoptView received, and lendViewTo hands that
 * view to a panel, which gives it back through a callback. Setters write document values into the
 * controls; getters read them back, falling back to the stored or document value when a control is
 * missing or untouched. The tiling and sided actions keep each other consistent.
 */
#include "panels/PanelLayoutAccessory.h"

#include "appkit/CellMatrix.h"
#include "appkit/Control.h"
#include "appkit/PageLayout.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Locale.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/PageNumbers.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "panels/FieldNumber.h"

namespace {

// Takes the document's own units when it has them, otherwise the units its preferences give;
// CheckedUnitsKind turns either into the index used for unit names and conversions.
int unitKindOf(const LayoutDocument* document)
{
    if (const UnitsInfo* units = document ? document->unitsInfo() : nullptr)
        return CheckedUnitsKind(units->units());
    return CheckedUnitsKind(UnitsInfo(document->preferences()).units());
}

} // namespace

PanelLayoutAccessory::PanelLayoutAccessory()
{
    // Binds each action name the interface file sends to its method; each handler answers with the
    // accessory itself.
    setAction("changePageFormat:", [this](kit::Object* sender) -> kit::Object* {
        changePageFormat(sender);
        return this;
    });
    setAction("changeTiling:", [this](kit::Object* sender) -> kit::Object* {
        changeTiling(sender);
        return this;
    });
    setAction("changeSided:", [this](kit::Object* sender) -> kit::Object* {
        changeSided(sender);
        return this;
    });
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
}

PanelLayoutAccessory::~PanelLayoutAccessory()
{
    // A panel still showing the view hands it back before this goes, so that
    // the view does not outlive the fields' owner.
    if (kit::View* shown = view_.get())
        if (auto* panel = dynamic_cast<kit::PageLayout*>(shown->window()))
            if (panel->accessoryView() == shown)
                panel->setAccessoryView(nullptr);
}

void PanelLayoutAccessory::adoptView(std::unique_ptr<kit::View> view) { madeView_ = std::move(view); }

// adoptView runs during loading and awakeFromNib after it, so only now does the made view become
// the owned one, with view_ keeping a weak reference that still works while the view is lent out.
void PanelLayoutAccessory::awakeFromNib()
{
    if (madeView_) {
        view_ = kit::WeakRef<kit::View>(madeView_.get());
        ownedView_ = std::move(madeView_);
    }
}

bool PanelLayoutAccessory::setOutlet(const std::string& name, kit::Object* object)
{
    if (name == "defaultTabsField")
        defaultTabsField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "defaultTabsUnitsField")
        defaultTabsUnitsField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "tileMatrix")
        tileMatrix_ = dynamic_cast<kit::CellMatrix*>(object);
    else if (name == "sidedPopup")
        sidedPopup_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "sidedRadio")
        sidedRadio_ = dynamic_cast<kit::CellMatrix*>(object);
    else if (name == "numberField")
        numberField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "numberPopup")
        numberPopup_ = dynamic_cast<kit::PopUpButton*>(object);
    else
        return false;
    return true;
}

void PanelLayoutAccessory::lendViewTo(kit::PageLayout* panel)
{
    // Does nothing while the view is already lent (ownedView_ empty). The callback holds only a
    // weak reference, so a view handed back after the accessory is gone dies with the unique_ptr
    // instead of being stored into a destroyed object.
    if (!panel || !ownedView_)
        return;
    kit::WeakRef<kit::Receiver> self(this);
    panel->setAccessoryView(std::move(ownedView_), [self](std::unique_ptr<kit::View> back) {
        if (auto* accessory = dynamic_cast<PanelLayoutAccessory*>(self.get()))
            accessory->ownedView_ = std::move(back);
    });
}

void PanelLayoutAccessory::setUnitName(const std::string& name)
{
    kit::View* shown = view_.get();
    if (auto* panel = shown ? dynamic_cast<kit::PageLayout*>(shown->window()) : nullptr)
        panel->setUnitName(name);
}

void PanelLayoutAccessory::setDefaultTabInfo(const LayoutDocument* document)
{
    if (!document)
        return;
    // The kind indexes the abbreviated unit names, and the spacing shows converted to that unit
    // with three decimals, the exact text defaultTabFromDocument compares against.
    const int kind = unitKindOf(document);
    if (kit::TextField* units = defaultTabsUnitsField())
        units->setStringValue(UnitsInfo::unitNamesAbbr()[kind]);
    if (kit::TextField* field = defaultTabsField())
        field->setStringValue(
            kit::formatString("%.3f", CoordToUnits(document->settings().defaultTabSpacing(), 0.0f, kind, 1.0f)));
}

float PanelLayoutAccessory::defaultTabFromDocument(const LayoutDocument* document) const
{
    if (!document)
        return 0.0f;
    const float spacing = document->settings().defaultTabSpacing();
    kit::TextField* field = defaultTabsField();
    if (!field)
        return spacing;
    const int kind = unitKindOf(document);
    const std::string text = field->stringValue();
    // Untouched, the spacing stays exactly what it was: the field shows it
    // rounded to the unit.
    if (text == kit::formatString("%.3f", CoordToUnits(spacing, 0.0f, kind, 1.0f)))
        return spacing;
    // Text that fails to parse, or a negative number, keeps the document's spacing; otherwise the
    // typed value, read in the document's unit, is converted back to coordinates. Zero is
    // accepted.
    const std::optional<float> typed = parseFieldNumber(text);
    if (!typed || *typed < 0.0f)
        return spacing;
    return UnitsToCoord(0.0f, *typed, kind, 1.0f);
}

void PanelLayoutAccessory::setTileMode(int mode)
{
    if (kit::CellMatrix* matrix = tileMatrix())
        matrix->selectCellWithTag(mode);
}

int PanelLayoutAccessory::tileMode() const
{
    kit::CellMatrix* matrix = tileMatrix();
    return matrix ? matrix->selectedTag() : 0;
}

void PanelLayoutAccessory::setSidedMode(int mode)
{
    if (kit::CellMatrix* radio = sidedRadio())
        radio->selectCellWithTag(mode);
}

int PanelLayoutAccessory::sidedMode() const
{
    kit::CellMatrix* radio = sidedRadio();
    return radio ? radio->selectedTag() : 0;
}

void PanelLayoutAccessory::setPageNumber(int number)
{
    _startPage_ = number;
    if (kit::TextField* field = numberField())
        field->setStringValue(pageNumberString(number, pageNumberFormat()));
}

int PanelLayoutAccessory::pageNumber() const
{
    kit::TextField* field = numberField();
    if (!field)
        return _startPage_;
    const std::string text = field->stringValue();
    // A number the format cannot write (below 1) shows as nothing and stays
    // what it was while nothing is typed.
    if (text == pageNumberString(_startPage_, pageNumberFormat()))
        return _startPage_;
    // The typed text differs from what was shown, so it is converted in the current format and
    // stored, which is why _startPage_ is mutable.
    _startPage_ = ConvertPageStringToNumber(text, pageNumberFormat());
    return _startPage_;
}

void PanelLayoutAccessory::setPageNumberFormat(short format)
{
    kit::PopUpButton* popUp = numberPopup();
    // An index outside the pop-up's items leaves the current selection; the number is redrawn
    // either way.
    if (popUp && format >= 0 && format < popUp->numberOfItems())
        popUp->selectItemAtIndex(format);
    // The first page number set before shows in the document's format.
    changePageFormat(nullptr);
}

short PanelLayoutAccessory::pageNumberFormat() const
{
    kit::PopUpButton* popUp = numberPopup();
    const int index = popUp ? popUp->indexOfSelectedItem() : 0;
    return static_cast<short>(index < 0 ? 0 : index);
}

void PanelLayoutAccessory::changePageFormat(kit::Object* sender)
{
    (void)sender;
    if (kit::TextField* field = numberField())
        field->setStringValue(pageNumberString(_startPage_, pageNumberFormat()));
}

void PanelLayoutAccessory::changeTiling(kit::Object* sender)
{
    auto* matrix = dynamic_cast<kit::CellMatrix*>(sender);
    if (!matrix)
        return;
    // Tiling tags 0 and 2 force single-sided (0), tags 3 and 4 force facing (1); any other tag
    // leaves the sided choice as it is.
    switch (matrix->selectedTag()) {
    case 0:
    case 2:
        setSidedMode(0);
        break;
    case 3:
    case 4:
        setSidedMode(1);
        break;
    default:
        break;
    }
}

void PanelLayoutAccessory::changeSided(kit::Object* sender)
{
    auto* radio = dynamic_cast<kit::CellMatrix*>(sender);
    if (!radio)
        return;
    // The matrix's own choice: a subclass may answer a fixed tile mode.
    kit::CellMatrix* matrix = tileMatrix();
    const int tile = matrix ? matrix->selectedTag() : -1;
    // Switching to facing pages moves tile 0 to 3 and 2 to 4; switching back moves 3 to 0 and 4 to
    // 2, the same pairs changeTiling uses. The qualified calls keep the base behaviour even where
    // a subclass overrides setTileMode.
    if (radio->selectedTag() == 1) {
        if (tile == 0)
            PanelLayoutAccessory::setTileMode(3);
        else if (tile == 2)
            PanelLayoutAccessory::setTileMode(4);
    } else {
        if (tile == 3)
            PanelLayoutAccessory::setTileMode(0);
        else if (tile == 4)
            PanelLayoutAccessory::setTileMode(2);
    }
}

void PanelLayoutAccessory::ok(kit::Object* sender)
{
    (void)sender;
    // Clicks the control with tag 1 in the content of the window showing the accessory, the
    // panel's OK button; with no shown view or no such control nothing happens.
    kit::View* shown = view_.get();
    kit::Window* window = shown ? shown->window() : nullptr;
    kit::View* content = window ? window->contentView() : nullptr;
    if (auto* button = content ? dynamic_cast<kit::Control*>(content->viewWithTag(1)) : nullptr)
        button->performClick(this);
}
