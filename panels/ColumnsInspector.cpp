/*
 * Runs a modal dialog that sets a document's column count and gutter width. The nib builder
 * creates the panel, a radio matrix of count cells with a last "other" cell, a field for a custom
 * count, a gutter field with step buttons, and OK, Cancel and force buttons, then connects them
 * through setOutlet and calls init. runModalForWindow loads the document's values, loops on the
 * application's modal run until apply succeeds or the run ends with a code other than 1, and then
 * hides the window. myUnitsInfo_ records which units the gutter field's text is in, and
 * inspectSelection rescales that text whenever the document's units change. apply converts the
 * typed gutter to points and passes the count and the gutter to the document.
 */
#include "panels/ColumnsInspector.h"

#include "app/PanelHost.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/ButtonCell.h"
#include "appkit/CellMatrix.h"
#include "appkit/Panel.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "foundation/Services.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "panels/FieldNumber.h"
#include "view/PageView.h"

#include <charconv>
#include <cmath>

namespace {

// Accepts only a field whose trimmed text is a whole int. A value with trailing characters such as
// "3x", an empty field, or a number that overflows int gives nullopt.
std::optional<int> wholeNumber(std::string_view s)
{
    s = trimmedFieldText(s);
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// A view as ConvertViewsToUnits walks it: only controls have a text to set.
struct LabelNode {
    kit::View* view = nullptr;
    std::vector<std::unique_ptr<LabelNode>> children;
    std::vector<LabelNode*> links;

    explicit LabelNode(kit::View* v) : view(v)
    {
        for (const auto& sub : v->subviews()) {
            children.push_back(std::make_unique<LabelNode>(sub.get()));
            links.push_back(children.back().get());
        }
    }
    const std::vector<LabelNode*>& subviews() const { return links; }
    int tag() const { return view->tag(); }
    void setStringValue(const std::string& value)
    {
        // Views that are not controls ignore the text.
        if (auto* control = dynamic_cast<kit::Control*>(view))
            control->setStringValue(value);
    }
};

constexpr auto& label = kit::TextField::makeLabel;

std::unique_ptr<kit::Button> button(const kit::Rect& frame, const std::string& title, kit::Receiver* target,
                                    const char* action)
{
    auto made = std::make_unique<kit::Button>(frame, title);
    made->setTarget(target);
    made->setAction(action);
    return made;
}

} // namespace

void ColumnsInspector::initialize()
{
    kit::NibLoader::registerNib("ColumnsInspector.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto inspector = std::make_unique<ColumnsInspector>();
        ColumnsInspector* owner = inspector.get();
        auto panel = std::make_unique<kit::Panel>(kit::makeRect(0, 0, 444, 172));
        panel->setTitle(text("Columns", "Columns"));
        kit::View* content = panel->contentView();

        content->addSubview(label(kit::makeRect(12, 134, 64, 20), text("ColumnsCount", "Columns:")));
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        auto matrix = std::make_unique<kit::CellMatrix>(kit::makeRect(80, 132, 353, 22), kit::MatrixMode::Radio,
                                                        std::move(prototype), 1, 6);
        matrix->setCellSize({58, 22});
        matrix->setDrawsBackground(false);
        matrix->setIntercellSpacing({1, 0});
        // The cell with tag t shows t + 1, so tag 2 reads "3". The custom tag reads "Other"
        // instead.
        for (int tag = 0; tag <= CustomCountTag; ++tag) {
            kit::Cell* cell = matrix->cellAtRow(0, tag);
            cell->setTitle(tag == CustomCountTag ? text("ColumnsOther", "Other") : std::to_string(tag + 1));
            cell->setTag(tag);
        }
        matrix->setTarget(owner);
        matrix->setAction("columnNumber:");
        auto custom = std::make_unique<kit::TextField>(kit::makeRect(376, 102, 57, 22));
        content->addSubview(label(kit::makeRect(262, 104, 110, 20), text("ColumnsOtherCount", "Other count:")));

        content->addSubview(label(kit::makeRect(12, 66, 64, 20), text("Gutter", "Gutter:")));
        auto gutter = std::make_unique<kit::TextField>(kit::makeRect(80, 64, 70, 22));
        auto units = label(kit::makeRect(154, 66, 30, 20), "");
        // The tag marks the empty label next to the gutter field.
        units->setTag(UNITS_LABEL_TAG);
        content->addSubview(std::move(units));
        content->addSubview(button(kit::makeRect(188, 63, 26, 24), "-", owner, "decreaseGutter:"));
        content->addSubview(button(kit::makeRect(216, 63, 26, 24), "+", owner, "increaseGutter:"));

        content->addSubview(button(kit::makeRect(12, 14, 150, 26), text("ColumnsForce", "Deselect and Apply"), owner,
                                   "forceNew:"));
        auto cancel = button(kit::makeRect(274, 14, 76, 26), text("Cancel", "Cancel"), owner, "cancel:");
        cancel->setKeyEquivalent("\x1b");
        content->addSubview(std::move(cancel));
        auto ok = button(kit::makeRect(356, 14, 76, 26), text("OK", "OK"), owner, "ok:");
        ok->setKeyEquivalent("\r");
        content->addSubview(std::move(ok));

        // Outlets are connected only after the subviews are added, because addSubview returns the
        // pointer the content view now owns.
        owner->setOutlet("columnCountMatrix", content->addSubview(std::move(matrix)));
        owner->setOutlet("columnCountCustom", content->addSubview(std::move(custom)));
        owner->setOutlet("gutter", content->addSubview(std::move(gutter)));
        kit::Panel* window = load.addTopLevelObject(std::move(panel));
        owner->setOutlet("inspectorView", window);
        ColumnsInspector* made = load.addTopLevelObject(std::move(inspector));
        // init runs after the outlets exist, so the custom count field it disables is present.
        made->init();
        return load.connectOutlet("columnsInspector", made);
    });
}

ColumnsInspector::ColumnsInspector()
{
    setAction("columnNumber:", [this](kit::Object* sender) -> kit::Object* {
        columnNumber(sender);
        return this;
    });
    setAction("increaseGutter:", [this](kit::Object* sender) -> kit::Object* {
        increaseGutter(sender);
        return this;
    });
    setAction("decreaseGutter:", [this](kit::Object* sender) -> kit::Object* {
        decreaseGutter(sender);
        return this;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return this;
    });
    setAction("forceNew:", [this](kit::Object* sender) -> kit::Object* {
        forceNew(sender);
        return this;
    });
}

ColumnsInspector::~ColumnsInspector() = default;

ColumnsInspector* ColumnsInspector::init()
{
    // -1 makes the first inspectSelection treat the document's units as a change and convert the
    // labels and the gutter field.
    currentUnits_ = -1;
    myUnitsInfo_ = std::make_unique<UnitsInfo>(nullptr);
    myUnitsInfo_->setUnits(2);
    if (kit::TextField* custom = columnCountCustom())
        custom->setEnabled(false);
    return this;
}

void ColumnsInspector::awakeFromNib()
{
    // Gives gutter() a field of its own when no "gutter" outlet was connected, so callers still
    // get a field to read and write.
    if (!gutter_.get() && !ownGutter_)
        ownGutter_ = std::make_unique<kit::TextField>();
}

kit::TextField* ColumnsInspector::columnCountCustom() const { return columnCountCustom_.get(); }

kit::CellMatrix* ColumnsInspector::columnCountMatrix() const { return columnCountMatrix_.get(); }

kit::TextField* ColumnsInspector::gutter() const
{
    if (kit::TextField* field = gutter_.get())
        return field;
    return ownGutter_.get();
}

bool ColumnsInspector::setOutlet(const std::string& name, kit::Object* object)
{
    // Any name other than these three goes to ZynInspector.
    if (name == "columnCountCustom")
        columnCountCustom_ = kit::WeakRef<kit::TextField>(dynamic_cast<kit::TextField*>(object));
    else if (name == "columnCountMatrix")
        columnCountMatrix_ = kit::WeakRef<kit::CellMatrix>(dynamic_cast<kit::CellMatrix*>(object));
    else if (name == "gutter")
        gutter_ = kit::WeakRef<kit::TextField>(dynamic_cast<kit::TextField*>(object));
    else
        return ZynInspector::setOutlet(name, object);
    return true;
}

ScrivlyDocument* ColumnsInspector::wordDocument() const { return dynamic_cast<ScrivlyDocument*>(document()); }

int ColumnsInspector::runModalForWindow(kit::Object* sender)
{
    ScrivlyDocument* doc = wordDocument();
    kit::Window* window = inspectorView();
    if (!doc || !window || !myUnitsInfo_)
        return 0;
    const int count = doc->columnCount();
    // Brings the labels and myUnitsInfo_ in line with the document's units before the gutter is
    // shown in them.
    inspectSelection(nullptr);
    kit::CellMatrix* matrix = columnCountMatrix();
    kit::TextField* custom = columnCountCustom();
    // A count of 3 selects tag 2 and clears the custom field. A count of 6 or more selects the
    // custom cell and types the count into the field.
    if (count < 6) {
        if (matrix)
            matrix->selectCellWithTag(count - 1);
        if (custom)
            custom->setStringValue("");
    } else {
        if (matrix)
            matrix->selectCellWithTag(CustomCountTag);
        if (custom)
            custom->setIntValue(count);
    }
    // The custom field follows the cell chosen here as it does a click.
    columnNumber(matrix);
    float perUnit = 1;
    myUnitsInfo_->convertFloatValueFromUnits(1.0f, &perUnit);
    if (kit::TextField* field = gutter())
        field->setFloatValue(perUnit != 0 ? doc->columnGutterWidth() / perUnit : doc->columnGutterWidth());

    window->makeKeyAndOrderFront(nullptr);
    if (kit::TextField* field = gutter_.get())
        field->selectText(nullptr);
    kit::Application& app = kit::Application::sharedApplication();
    int response = 0;
    // Only the dialog's own OK and force buttons apply: a run stopped or
    // aborted from outside answers other codes and changes nothing.
    for (;;) {
        response = app.runModalForWindow(window);
        // When OK or the force button returns 1 but apply fails, the dialog beeps and runs again
        // with the user's text still in place.
        if (response != 1 || apply(sender))
            break;
        kit::beep();
    }
    window->orderOut(nullptr);
    return response;
}

kit::Object* ColumnsInspector::inspectSelection(const std::vector<Item*>* selection)
{
    (void)selection;
    LayoutDocument* doc = document();
    UnitsInfo* units = doc ? doc->unitsInfo() : nullptr;
    // Works only when the document's units differ from the last units it converted to. Repeated
    // calls with the same units change nothing.
    if (!units || !myUnitsInfo_ || units->units() == currentUnits_)
        return this;
    currentUnits_ = units->units();
    if (kit::Window* window = inspectorView(); window && window->contentView()) {
        LabelNode root(window->contentView());
        ConvertViewsToUnits(std::vector<LabelNode*>{&root}, currentUnits_, doc->services());
    }
    float mine = 1;
    float theirs = 1;
    // mine is the points in one of the field's old units, and theirs is the points in one of the
    // document's units. A value of 0.5 at 72 points per old unit becomes 0.5 × 72 / 1 = 36 when
    // the new unit is one point.
    myUnitsInfo_->convertFloatValueFromUnits(1.0f, &mine);
    units->convertFloatValueFromUnits(1.0f, &theirs);
    if (kit::TextField* field = gutter()) {
        field->validateEditing();
        // A field without a number keeps its text for the user to mend.
        if (const auto value = parseFieldNumber(field->stringValue()); value && theirs != 0)
            field->setFloatValue(*value * mine / theirs);
    }
    // Records the new units, so the next conversion starts from them.
    myUnitsInfo_->setUnits(currentUnits_);
    return this;
}

void ColumnsInspector::columnNumber(kit::Object* sender)
{
    auto* control = dynamic_cast<kit::Control*>(sender);
    if (kit::TextField* custom = columnCountCustom())
        custom->setEnabled(control && control->selectedTag() == CustomCountTag);
}

void ColumnsInspector::increaseGutter(kit::Object* sender)
{
    (void)sender;
    changeValue(gutter(), 1);
}

void ColumnsInspector::decreaseGutter(kit::Object* sender)
{
    (void)sender;
    changeValue(gutter(), -1);
}

void ColumnsInspector::changeValue(kit::TextField* field, short direction)
{
    if (!field)
        return;
    field->validateEditing();
    const auto value = parseFieldNumber(field->stringValue());
    LayoutDocument* doc = document();
    // The step is one division of the document's units, or of the dialog's own units when the
    // document has none.
    UnitsInfo* units = doc && doc->unitsInfo() ? doc->unitsInfo() : myUnitsInfo_.get();
    if (!value || !units) {
        kit::beep();
        return;
    }
    float next = *value + float(direction) * units->unitsDivision();
    // A gutter is never negative; a larger one the document judges.
    if (!(next > 0.0f))
        next = 0.0f;
    field->setFloatValue(next);
}

void ColumnsInspector::ok(kit::Object* sender)
{
    (void)sender;
    // Code 1 makes runModalForWindow call apply, and code 0 closes the dialog with no changes.
    kit::Application::sharedApplication().stopModalWithCode(1);
}

void ColumnsInspector::cancel(kit::Object* sender)
{
    (void)sender;
    kit::Application::sharedApplication().stopModalWithCode(0);
}

void ColumnsInspector::forceNew(kit::Object* sender)
{
    (void)sender;
    if (LayoutDocument* doc = document())
        doc->selection().setSelection({}, pageView());
    kit::Application::sharedApplication().stopModalWithCode(1);
}

std::optional<int> ColumnsInspector::chosenCount() const
{
    kit::CellMatrix* matrix = columnCountMatrix();
    // A tag of t means t + 1 columns. With no matrix the tag counts as 0, which gives one column.
    const int count = (matrix ? matrix->selectedTag() : 0) + 1;
    if (count != CustomCountTag + 1)
        return count;
    kit::TextField* custom = columnCountCustom();
    if (!custom)
        return 1;
    custom->validateEditing();
    const std::string typed = custom->stringValue();
    // An empty custom field, or one that holds 0, counts as one column.
    if (trimmedFieldText(typed).empty())
        return 1;
    const auto value = wholeNumber(typed);
    if (value && *value == 0)
        return 1;
    // Text that is not a whole number gives nullopt, so apply fails and the dialog beeps. Any
    // other whole number, negative numbers included, goes on to the document.
    return value;
}

bool ColumnsInspector::apply(kit::Object* sender)
{
    (void)sender;
    ScrivlyDocument* doc = wordDocument();
    kit::TextField* field = gutter();
    if (!doc || !field)
        return false;
    float perUnit = 1;
    if (UnitsInfo* units = doc->unitsInfo())
        units->convertFloatValueFromUnits(1.0f, &perUnit);
    field->validateEditing();
    const auto typed = parseFieldNumber(field->stringValue());
    const auto count = chosenCount();
    if (!typed || !count)
        return false;
    // The typed value is in the document's units. For example, 0.5 at 72 points per unit gives 36
    // points, and an infinite result fails as unreadable text does.
    const float points = *typed * perUnit;
    if (!std::isfinite(points))
        return false;
    // The document's answer decides whether the dialog closes or beeps and runs again.
    return doc->resetDocumentColumnCount(*count, points);
}
