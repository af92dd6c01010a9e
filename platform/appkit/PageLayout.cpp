/*
 * Builds and runs the page layout panel. The constructor binds the named actions to the panel,
 * registers the interface builder and loads it; the builder makes the controls and stores pointers
 * to them in the panel. runModalWithPrintInfo copies a PrintInfo into the controls, runs the modal
 * loop and writes the controls back only on OK. Sizes are held in points; the entries show them
 * divided by the picked unit, and the last shown pair is remembered so that an untouched entry
 * gives back its exact size.
 */
#include "appkit/PageLayout.h"

#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/Form.h"
#include "appkit/NibLoader.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "core/PaperSize.h"
#include "graphics/PrintInfo.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The same name keys the registration in initialize and the load in the constructor.
constexpr const char* NibName = "PageLayout.nib";
constexpr const char* Portrait = "Portrait";
constexpr const char* Landscape = "Landscape";
constexpr const char* OtherPaper = "Other";
constexpr float PanelWidth = 360;
constexpr float ControlsHeight = 270;
// Below the accessory: OK and Cancel.
constexpr float ButtonsHeight = 44;

// Points in one unit: Inches is 72, so a 612-point width shows as 8.5.
struct ShownUnit {
    const char* name;
    float points;
};
// The titles are the unit names the documents give.
constexpr ShownUnit ShownUnits[] = {
    {"Points", 1.0f}, {"Picas", 12.0f}, {"Inches", 72.0f}, {"Centimeters", 28.346457f}};

// Rejects NaN, infinities, zero and negatives, so writePrintInfo keeps the old value for any of
// them.
bool usable(double value) { return std::isfinite(value) && value > 0.0; }

} // namespace

// The panel's interface: title, paper, size and scale, orientation, OK and
// Cancel, laid out top to bottom in a panel 360 points wide.
struct PageLayoutBuilder {
    // Returns false when the load's owner is not a PageLayout, so loadNibFile reports a failure.
    // Each control's pointer is taken from addSubview's return, after ownership has passed to the
    // content view.
    static bool build(NibLoad& load)
    {
        auto* panel = load.ownerAs<PageLayout>();
        if (!panel)
            return false;
        View* content = panel->contentView();
        // A plain label, with no editing, selection, bezel, border or background; titleField finds
        // it by its tag.
        auto title = std::make_unique<TextField>(makeRect(20, 230, 320, 24));
        title->setTag(PageLayout::TitleTag);
        title->setEditable(false);
        title->setSelectable(false);
        title->setBezeled(false);
        title->setBordered(false);
        title->setDrawsBackground(false);
        content->addSubview(std::move(title));

        auto paper = std::make_unique<PopUpButton>(makeRect(120, 196, 220, 24));
        paper->addItemsWithTitles(paperNames());
        // "Other" goes after the named papers; readPrintInfo selects it for a paper name the
        // pop-up does not hold.
        paper->addItemWithTitle(OtherPaper);
        paper->setTarget(panel);
        paper->setAction("paperChosen:");
        panel->paper_ = static_cast<PopUpButton*>(content->addSubview(std::move(paper)));

        auto size = std::make_unique<Form>(makeRect(20, 100, 320, 84));
        size->addEntry("Width:");
        size->addEntry("Height:");
        size->addEntry("Scale (%):");
        size->setTag(PageLayout::WidthTag);
        panel->size_ = static_cast<Form*>(content->addSubview(std::move(size)));

        auto units = std::make_unique<PopUpButton>(makeRect(20, 64, 110, 24));
        // The titles come from ShownUnits, because pointsPerShownUnit maps the selected title back
        // to its factor.
        for (const ShownUnit& unit : ShownUnits)
            units->addItemWithTitle(unit.name);
        units->setTag(PageLayout::UnitsTag);
        units->setTarget(panel);
        units->setAction("pickedUnits:");
        panel->units_ = static_cast<PopUpButton*>(content->addSubview(std::move(units)));

        auto orientation = std::make_unique<PopUpButton>(makeRect(140, 64, 200, 24));
        orientation->addItemsWithTitles({Portrait, Landscape});
        orientation->setTag(PageLayout::OrientationTag);
        panel->orientation_ = static_cast<PopUpButton*>(content->addSubview(std::move(orientation)));

        auto cancel = std::make_unique<Button>(makeRect(160, 16, 80, 24), "Cancel");
        cancel->setTarget(panel);
        cancel->setAction("cancel:");
        // Escape cancels and Return presses OK.
        cancel->setKeyEquivalent("\x1b");
        panel->cancel_ = static_cast<Button*>(content->addSubview(std::move(cancel)));
        auto ok = std::make_unique<Button>(makeRect(260, 16, 80, 24), "OK");
        ok->setTarget(panel);
        ok->setAction("ok:");
        ok->setKeyEquivalent("\r");
        ok->setTag(PageLayout::OKTag);
        panel->ok_ = static_cast<Button*>(content->addSubview(std::move(ok)));
        return true;
    }
};

// Registers only when the name is free, so a builder already registered under it is kept; each
// constructor calls this.
void PageLayout::initialize()
{
    if (!NibLoader::isRegistered(NibName))
        NibLoader::registerNib(NibName, PageLayoutBuilder::build);
}

// The named actions are bound before the interface loads.
PageLayout::PageLayout() : Panel(makeRect(200, 200, PanelWidth, ControlsHeight))
{
    setTitle("Page Layout");
    // ok: and cancel: end the modal loop with OK or Cancel, the code runModalWithPrintInfo
    // receives.
    setAction("ok:", [](Object*) -> Object* {
        Application::sharedApplication().stopModalWithCode(OK);
        return nullptr;
    });
    setAction("cancel:", [](Object*) -> Object* {
        Application::sharedApplication().stopModalWithCode(Cancel);
        return nullptr;
    });
    setAction("paperChosen:", [this](Object*) -> Object* {
        paperChosen();
        return nullptr;
    });
    setAction("pickedUnits:", [this](Object* sender) -> Object* {
        pickedUnits(sender);
        return nullptr;
    });
    initialize();
    // If loading fails, the control pointers stay null; the methods that check them then do
    // nothing.
    NibLoader::loadNibFile(NibName, this);
}

PageLayout::~PageLayout()
{
    // A lent view goes back to its owner, not down with the panel.
    setAccessoryView(nullptr);
}

// Order matters: the old view and its callback are detached first, the controls are shifted, the
// panel is resized, and only then is the old view handed back.
void PageLayout::setAccessoryView(std::unique_ptr<View> view, GiveBack giveBack)
{
    View* content = contentView();
    if (!content)
        return;
    const float oldHeight = accessoryView_ ? height(accessoryView_->frame()) : 0;
    std::unique_ptr<View> old;
    if (accessoryView_)
        old = accessoryView_->removeFromSuperview();
    accessoryView_ = nullptr;
    GiveBack oldGiveBack = std::move(giveBack_);
    giveBack_ = nullptr;
    const float newHeight = view ? height(view->frame()) : 0;
    // Example: a 400x100 accessory replacing none in a 360-wide panel gives wider 40. The controls
    // move 20 right and 100 up, OK moves from x 260 to 300, and the content becomes 400x370 with
    // the accessory at y 44.
    const float newWidth = view ? std::max(PanelWidth, width(view->frame())) : PanelWidth;
    // The panel grows at the bottom, above the buttons: the controls move
    // up, centred over a wider accessory; the buttons stay at the right.
    const float wider = newWidth - width(content->frame());
    for (const auto& sub : content->subviews()) {
        const Point o = sub->frame().origin;
        if (sub.get() == ok_ || sub.get() == cancel_)
            sub->setFrameOrigin({o.x + wider, o.y});
        else
            sub->setFrameOrigin({o.x + wider / 2, o.y + newHeight - oldHeight});
    }
    setContentSize({newWidth, ControlsHeight + newHeight});
    if (view) {
        view->setFrameOrigin({0, ButtonsHeight});
        accessoryView_ = content->addSubview(std::move(view));
        // The callback is kept only when the view was actually added.
        if (accessoryView_)
            giveBack_ = std::move(giveBack);
    }
    // With no callback, the old view is destroyed when old goes out of scope.
    if (old && oldGiveBack)
        oldGiveBack(std::move(old));
}

float PageLayout::pointsPerShownUnit() const
{
    const std::string name = units_ ? units_->titleOfSelectedItem() : std::string();
    for (const ShownUnit& unit : ShownUnits)
        if (name == unit.name)
            return unit.points;
    // With no pop-up or an unknown title the unit is points.
    return 1.0f;
}

void PageLayout::setUnitName(const std::string& name)
{
    // Looks up the pop-up by its tag rather than through units_.
    auto* popUp = contentView() ? dynamic_cast<PopUpButton*>(contentView()->viewWithTag(UnitsTag)) : nullptr;
    if (!popUp || popUp->indexOfItemWithTitle(name) < 0)
        return;
    popUp->selectItemWithTitle(name);
    pickedUnits(popUp);
}

void PageLayout::pickedUnits(Object* sender)
{
    (void)sender;
    // Reads the entries with the old factor before switching. Example: 8.5 shown in inches gives
    // 612 points, which then shows as about 21.59 centimeters.
    const Size points = typedSize();
    shownPointsPerUnit_ = pointsPerShownUnit();
    if (size_)
        showSize(points);
}

Size PageLayout::typedSize() const
{
    if (!size_)
        return {};
    // An entry left as shown keeps its size exactly: a unit other than
    // points shows it rounded.
    const float width = size_->cellAtIndex(0)->floatValue();
    const float height = size_->cellAtIndex(1)->floatValue();
    // An entry still equal to the value last shown returns the stored points unchanged, so a round
    // trip through a unit cannot drift. Anything else typed is scaled by the current factor.
    return {width == shownValues_.width ? shownSize_.width : width * shownPointsPerUnit_,
            height == shownValues_.height ? shownSize_.height : height * shownPointsPerUnit_};
}

void PageLayout::showSize(Size points)
{
    // Callers must ensure size_ is set.
    size_->cellAtIndex(0)->setFloatValue(points.width / shownPointsPerUnit_);
    size_->cellAtIndex(1)->setFloatValue(points.height / shownPointsPerUnit_);
    rememberShownSize(points);
}

void PageLayout::rememberShownSize(Size points)
{
    shownSize_ = points;
    // Stores what the cells read back, not the computed quotients, so the equality test in
    // typedSize matches the cells' own rounding.
    shownValues_ = {size_ ? size_->cellAtIndex(0)->floatValue() : 0.0f, size_ ? size_->cellAtIndex(1)->floatValue() : 0.0f};
}

// Made on first use and never deleted.
PageLayout* PageLayout::pageLayout()
{
    // Lives as long as the program, as the platform's other shared panels
    // do: destroyed at exit, its window and widgets went after the toolkit
    // state they use.
    static auto* shared = new PageLayout;
    return shared;
}

TextField* PageLayout::titleField() const
{
    return contentView() ? dynamic_cast<TextField*>(contentView()->viewWithTag(TitleTag)) : nullptr;
}

void PageLayout::paperChosen()
{
    if (!paper_ || !size_)
        return;
    // Only a size is returned for a known paper name; "Other" leaves the entries unchanged.
    if (auto size = sizeForPaperName(paper_->titleOfSelectedItem()))
        showSize(*size);
}

void PageLayout::readPrintInfo(const PrintInfo& info)
{
    if (!paper_ || !size_ || !orientation_)
        return;
    const Size size = info.paperSize();
    const std::string name = info.paperName();
    // Any paper name the pop-up lacks is shown as "Other".
    paper_->selectItemWithTitle(paper_->indexOfItemWithTitle(name) >= 0 ? name : OtherPaper);
    showSize(size);
    // The scale entry shows a percentage, so a factor of 0.75 shows as 75.
    size_->cellAtIndex(2)->setFloatValue(static_cast<float>(info.scalingFactor() * 100.0));
    orientation_->selectItemWithTitle(info.orientation() == PrintInfo::Orientation::Landscape ? Landscape : Portrait);
}

void PageLayout::writePrintInfo(PrintInfo& info) const
{
    if (!paper_ || !size_ || !orientation_)
        return;
    const Size typed = typedSize();
    const double width = typed.width;
    const double height = typed.height;
    // Width and height are applied only as a pair, so a bad entry in one keeps both old values.
    if (usable(width) && usable(height))
        info.setPaperSize(makeSize(static_cast<float>(width), static_cast<float>(height)));
    const double scale = size_->cellAtIndex(2)->doubleValue();
    if (usable(scale))
        info.setScalingFactor(scale / 100.0);
    info.setOrientation(orientation_->titleOfSelectedItem() == Landscape ? PrintInfo::Orientation::Landscape
                                                                        : PrintInfo::Orientation::Portrait);
}

int PageLayout::runModal()
{
    return runModalWithPrintInfo(*PrintInfo::sharedPrintInfo());
}

// Any answer other than OK, an aborted session included, returns Cancel and leaves the info
// untouched. The panel is hidden after either answer.
int PageLayout::runModalWithPrintInfo(PrintInfo& info)
{
    readPrintInfo(info);
    const int answer = Panel::runModal();
    orderOut();
    if (answer != OK)
        return Cancel;
    writePrintInfo(info);
    return OK;
}

} // namespace kit
