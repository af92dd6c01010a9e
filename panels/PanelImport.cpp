/*
 * Builds, in code, a modal options panel with switches for lock, above and centre, a scale field,
 * and OK and Cancel buttons. It registers a nib builder that makes one for a PanelHost owner and
 * connects it to the importPanel outlet. runModal blocks until ok or cancel stops the run with 1
 * or 0, then hides the panel and answers that code. The option getters read the controls after the
 * run. importScale also corrects the field in place.
 */
#include "panels/PanelImport.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"
#include "core/Locale.h"
#include "core/Object.h"

#include <cmath>

namespace {

// Adds the view to content, which takes ownership of the moved unique_ptr, and answers the same
// view typed as T.
template <class T>
T* place(kit::View* content, std::unique_ptr<T> view)
{
    return static_cast<T*>(content->addSubview(std::move(view)));
}

bool build(kit::NibLoad& load)
{
    // The texts come from the loading owner viewed as a PanelHost, so the panel shows that host's
    // strings.
    const PanelTexts text(load.ownerAs<PanelHost>());
    PanelImport* made = load.addTopLevelObject(std::make_unique<PanelImport>(text.strings()));
    return load.connectOutlet("importPanel", made);
}

} // namespace

void PanelImport::initialize()
{
    kit::registerClass<PanelImport>("PanelImport");
    kit::NibLoader::registerNib("PanelImport.nib", build);
}

PanelImport::PanelImport(const Strings* strings) : kit::Panel(kit::makeRect(240, 300, 260, 170))
{
    const PanelTexts text(strings);
    setTitle(text("ImportOptions", "Import Options"));
    kit::View* content = contentView();
    importLock_ = place(content, std::make_unique<kit::Button>(kit::makeRect(16, 136, 220, 22),
                                                                text("ImportLock", "Lock the pictures"),
                                                                kit::ButtonType::Switch));
    importAbove_ = place(content, std::make_unique<kit::Button>(kit::makeRect(16, 112, 220, 22),
                                                                 text("ImportAbove", "Place above the other items"),
                                                                 kit::ButtonType::Switch));
    importCenter_ = place(content, std::make_unique<kit::Button>(kit::makeRect(16, 88, 220, 22),
                                                                  text("ImportCenter", "Centre on the page"),
                                                                  kit::ButtonType::Switch));
    // Centring is the only switch turned on at the start; the scale field starts at 100, the
    // default scale.
    importCenter_->setState(1);
    place(content, kit::TextField::makeLabel(kit::makeRect(16, 54, 60, 20), text("ImportScale", "Scale:")));
    importScale_ = place(content, std::make_unique<kit::TextField>(kit::makeRect(80, 52, 70, 22), "100"));
    place(content, kit::TextField::makeLabel(kit::makeRect(154, 54, 20, 20), "%"));
    cancel_ = place(content, std::make_unique<kit::Button>(kit::makeRect(70, 12, 85, 24), text("Cancel", "Cancel")));
    // Escape triggers Cancel and Return triggers OK.
    cancel_->setKeyEquivalent("\x1b");
    ok_ = place(content, std::make_unique<kit::Button>(kit::makeRect(165, 12, 85, 24), text("OK", "OK")));
    ok_->setKeyEquivalent("\r");
    // Named actions let a button reach ok and cancel by action name. The loop below points each
    // button at this panel with its name.
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return this;
    });
    for (auto [button, action] : {std::pair{ok_, "ok:"}, std::pair{cancel_, "cancel:"}}) {
        button->setTarget(this);
        button->setAction(action);
    }
}

int PanelImport::runModal()
{
    // Blocks until ok or cancel calls stopModalWithCode. The panel is hidden after the run,
    // whichever code ends it.
    const int code = kit::Application::sharedApplication().runModalForWindow(this);
    orderOut();
    return code;
}

void PanelImport::ok(kit::Object* sender)
{
    (void)sender;
    kit::Application::sharedApplication().stopModalWithCode(1);
}

void PanelImport::cancel(kit::Object* sender)
{
    (void)sender;
    kit::Application::sharedApplication().stopModalWithCode(0);
}

// A missing control reads as off.
bool PanelImport::importLock() const { return importLock_ && importLock_->state() != 0; }
bool PanelImport::importAbove() const { return importAbove_ && importAbove_->state() != 0; }
bool PanelImport::importCenter() const { return importCenter_ && importCenter_->state() != 0; }

float PanelImport::importScale()
{
    if (!importScale_)
        return DefaultScale;
    const std::string typed = importScale_->stringValue();
    // Spaces and tabs at both ends are dropped. An all-blank field becomes the empty string before
    // parsing.
    const auto first = typed.find_first_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    std::size_t used = 0;
    const std::optional<double> number = kit::Locale::parseFloat(trimmed, &used);
    // The parse must use the whole trimmed text. A text whose parse stops short of its end, such
    // as a number followed by letters, counts as no number and becomes NaN.
    float scale = number && used == trimmed.size() ? float(*number) : NAN;
    // No number (NaN would pass any clamp) is the scale a picture has.
    if (std::isnan(scale))
        scale = DefaultScale;
    else if (scale < MinScale)
        scale = MinScale;
    else if (scale > MaxScale)
        scale = MaxScale;
    // The field is rewritten only when the text was not a clean number or was clamped. Typing 5000
    // leaves 1000 in the field and answers 1000, and 0.5 becomes 1. An in-range entry such as " 75
    // " is left as typed.
    if (!number || used != trimmed.size() || float(*number) != scale)
        importScale_->setStringValue(kit::Locale::formatFloat(scale, "%g"));
    return scale;
}
