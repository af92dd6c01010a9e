/*
 * Builds the Move By panel from a registered nib builder: two offset fields, a unit label beside
 * each, and Cancel, Clone and Move buttons bound to actions on the panel. runModal writes the
 * document's unit into every unit label, selects the horizontal field and runs the panel modally.
 * Move and Clone parse both fields through takeOffsets, store them in x_ and y_, and stop the
 * modal run with their code; Cancel stops it without touching them. The caller reads the offsets
 * through getX after runModal returns.
 */
#include "panels/PanelMoveBy.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "document/LayoutDocument.h"
#include "foundation/ApplicationDelegate.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "panels/FieldNumber.h"

#include <cmath>

namespace {

constexpr auto& label = kit::TextField::makeLabel;

// The key equivalent is given as a string: "\x1b" (Escape) for Cancel, "\r" (Return) for Move, and
// an empty string for no key.
std::unique_ptr<kit::Button> button(const kit::Rect& frame, const std::string& title, kit::Receiver* target,
                                    const char* action, const char* key)
{
    auto made = std::make_unique<kit::Button>(frame, title);
    made->setTarget(target);
    made->setAction(action);
    made->setKeyEquivalent(key);
    return made;
}

} // namespace

void PanelMoveBy::initialize()
{
    kit::NibLoader::registerNib("PanelMoveBy.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelMoveBy>();
        PanelMoveBy* owner = panel.get();
        panel->setTitle(text("MoveBy", "Move By"));
        kit::View* content = panel->contentView();
        // Each row holds a caption, a field and an empty unit label. The unit label carries
        // UNITS_LABEL_TAG, which is how runModal finds it.
        auto field = [&](float y, const char* key, const char* fallback) {
            content->addSubview(label(kit::makeRect(12, y + 2, 84, 20), text(key, fallback)));
            auto* made = static_cast<kit::TextField*>(
                content->addSubview(std::make_unique<kit::TextField>(kit::makeRect(100, y, 90, 22))));
            // Fields start at "0" only when the panel is built; later runs of the same panel keep
            // whatever was typed.
            made->setStringValue("0");
            auto unit = label(kit::makeRect(196, y + 2, 56, 20), "");
            unit->setTag(UNITS_LABEL_TAG);
            content->addSubview(std::move(unit));
            return made;
        };
        // The horizontal row is placed at y 92, above the vertical row at y 62.
        kit::TextField* x = field(92, "MoveByHorizontal", "Horizontal:");
        kit::TextField* y = field(62, "MoveByVertical", "Vertical:");
        content->addSubview(button(kit::makeRect(12, 12, 74, 26), text("Cancel", "Cancel"), owner, "cancel:", "\x1b"));
        content->addSubview(button(kit::makeRect(92, 12, 74, 26), text("MoveByClone", "Clone"), owner, "clone:", ""));
        content->addSubview(button(kit::makeRect(172, 12, 74, 26), text("MoveByMove", "Move"), owner, "ok:", "\r"));
        // Tab goes from one offset to the other.
        x->setNextKeyView(y);
        y->setNextKeyView(x);
        owner->setOutlets(x, y);
        PanelMoveBy* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("moveByPanel", made);
    });
}

// The 258 × 124 frame holds the three 74-wide buttons, which end at x 246.
PanelMoveBy::PanelMoveBy() : kit::Panel(kit::makeRect(0, 0, 258, 124))
{
    // Each action name maps to a member function; the handler answers the panel itself.
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("clone:", [this](kit::Object* sender) -> kit::Object* {
        clone(sender);
        return this;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return this;
    });
}

void PanelMoveBy::setOutlets(kit::TextField* x, kit::TextField* y)
{
    xField_ = x;
    yField_ = y;
}

// The unit comes from the document's UnitsInfo if it has one, or else from the preferences of
// Main. Every content subview that is a text field with UNITS_LABEL_TAG shows its abbreviation.
// The answer is the code that stop later passes to stopModalWithCode.
int PanelMoveBy::runModal(const LayoutDocument& document)
{
    const UnitsInfo* units = document.unitsInfo();
    const int kind = units ? units->units() : UnitsInfo(Main ? Main->preferences() : nullptr).units();
    const std::string unit = UnitsAbbreviationText(kind, Main);
    for (const auto& view : contentView()->subviews())
        if (auto* caption = dynamic_cast<kit::TextField*>(view.get()); caption && caption->tag() == UNITS_LABEL_TAG)
            caption->setStringValue(unit);
    // Selecting the whole horizontal field lets a new number replace the old one at once.
    if (xField_)
        xField_->selectText(this);
    makeKeyAndOrderFront(this);
    return kit::Application::sharedApplication().runModalForWindow(this);
}

void PanelMoveBy::getX(float* x, float* y) const
{
    if (x)
        *x = x_;
    if (y)
        *y = y_;
}

// Both fields are checked before anything is stored, so a refusal leaves x_ and y_ at their
// earlier values. For "20" and "abc", the run beeps, selects the vertical field and keeps the old
// x_. A missing field counts as 0. A magnitude of 10000 is accepted; 10000.5 is refused.
bool PanelMoveBy::takeOffsets()
{
    float values[2] = {0, 0};
    kit::TextField* fields[2] = {xField_, yField_};
    for (int i = 0; i < 2; ++i) {
        if (!fields[i])
            continue;
        const std::optional<float> typed = parseFieldNumber(fields[i]->stringValue());
        if (!typed || std::fabs(*typed) > MaxOffset) {
            kit::beep();
            fields[i]->selectText(this);
            return false;
        }
        values[i] = *typed;
    }
    x_ = values[0];
    y_ = values[1];
    return true;
}

// The modal run is stopped only if this panel is the application's modal window; the panel is
// hidden in either case.
void PanelMoveBy::stop(int code)
{
    kit::Application& application = kit::Application::sharedApplication();
    if (application.modalWindow() == this)
        application.stopModalWithCode(code);
    orderOut(this);
}

void PanelMoveBy::ok(kit::Object*)
{
    if (takeOffsets())
        stop(MoveByPanel::OK);
}

void PanelMoveBy::clone(kit::Object*)
{
    if (takeOffsets())
        stop(MoveByPanel::Clone);
}

// Cancel leaves x_ and y_ as they were.
void PanelMoveBy::cancel(kit::Object*) { stop(Cancel); }
