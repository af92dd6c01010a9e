/*
 * Builds and runs the modal dialog that asks how many pages to add and after which page. The
 * registered builder lays out two labelled fields and two buttons whose action names, "ok:" and
 * "cancel:", the constructor binds to ok and cancel. runModal centres the panel, runs a modal
 * session and returns the code that ok or cancel stops it with. After the session, fromPage and
 * numPages read the fields back through wholeNumber.
 */
#include "panels/PanelPagesAdd.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A whole number, saturating at the ends of an int; 0 for anything else.
int wholeNumber(const kit::TextField* field)
{
    if (!field)
        return 0;
    const std::string typed = field->stringValue();
    const char* start = typed.c_str();
    while (*start == ' ')
        ++start;
    char* end = nullptr;
    // errno is cleared first so that an ERANGE seen afterwards can only come from this strtoll
    // call.
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // No digits were read, so empty or non-numeric text such as "abc" gives 0.
    if (end == start)
        return 0;
    while (*end == ' ')
        ++end;
    // Only trailing spaces may follow the digits: "12 " gives 12, but "12a" gives 0.
    if (*end != '\0')
        return 0;
    // On overflow strtoll returns LLONG_MAX or LLONG_MIN with ERANGE set. That case, or a value
    // above INT_MAX, clamps by sign, so "99999999999" gives INT_MAX.
    if (errno == ERANGE || value > INT_MAX)
        return value < 0 ? INT_MIN : INT_MAX;
    return value < INT_MIN ? INT_MIN : int(value);
}

} // namespace

void PanelPagesAdd::initialize()
{
    kit::NibLoader::registerNib("PanelPagesAdd.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelPagesAdd>();
        PanelPagesAdd* owner = panel.get();
        panel->setTitle(text("AddPages", "Add Pages"));
        kit::View* content = panel->contentView();
        content->addSubview(kit::TextField::makeLabel(kit::makeRect(12, 84, 120, 20), text("AddCount", "Add pages:")));
        auto count = std::make_unique<kit::TextField>(kit::makeRect(136, 82, 60, 22));
        content->addSubview(kit::TextField::makeLabel(kit::makeRect(12, 54, 120, 20), text("AddAfter", "After page:")));
        auto from = std::make_unique<kit::TextField>(kit::makeRect(136, 52, 60, 22));
        auto cancel = std::make_unique<kit::Button>(kit::makeRect(60, 12, 70, 26), text("Cancel", "Cancel"));
        cancel->setTarget(owner);
        cancel->setAction("cancel:");
        cancel->setKeyEquivalent("\x1b");
        auto ok = std::make_unique<kit::Button>(kit::makeRect(136, 12, 70, 26), text("OK", "OK"));
        ok->setTarget(owner);
        ok->setAction("ok:");
        ok->setKeyEquivalent("\r");
        auto* countField = static_cast<kit::TextField*>(content->addSubview(std::move(count)));
        auto* fromField = static_cast<kit::TextField*>(content->addSubview(std::move(from)));
        content->addSubview(std::move(cancel));
        content->addSubview(std::move(ok));
        // The from field goes first to match setFields' parameter order; the count field was made
        // first only for layout.
        owner->setFields(fromField, countField);
        // The load takes the unique_ptr, but the panel object itself does not move, so the owner
        // pointer already given to the buttons as their target still refers to it.
        PanelPagesAdd* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("addPagesPanel", made);
    });
}

PanelPagesAdd::PanelPagesAdd()
    : kit::Panel(kit::makeRect(0, 0, 218, 118))
{
    // The buttons send these action names to the panel. These bindings are what make OK and
    // Cancel, and with them Return and Escape, end the modal run.
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return this;
    });
}

void PanelPagesAdd::setActivePageNumber(int number)
{
    if (fromField_)
        fromField_->setStringValue(std::to_string(number));
}

void PanelPagesAdd::setNumPages(int count)
{
    if (!countField_)
        return;
    countField_->setStringValue(std::to_string(count));
    // Selecting the text lets the first keystroke replace the suggested count.
    countField_->selectText(this);
}

int PanelPagesAdd::runModal()
{
    // Over the middle of the screen, above the navigator that floats.
    const kit::Rect screen = kit::Window::mainScreenFrame();
    const kit::Size size = frame().size;
    setFrameOrigin({kit::midX(screen) - size.width / 2, kit::midY(screen) - size.height / 2});
    setFloatingPanel(true);
    makeKeyAndOrderFront(this);
    if (countField_)
        countField_->selectText(this);
    // Blocks until stopModalWithCode is called; this panel's buttons end it with OK or Cancel, and
    // that code is returned.
    const int code = kit::Application::sharedApplication().runModalForWindow(this);
    // Ordering out after the session keeps the panel hidden however the session ended.
    orderOut(this);
    return code;
}

void PanelPagesAdd::ok(kit::Object*)
{
    kit::Application::sharedApplication().stopModalWithCode(OK);
    orderOut(this);
}

void PanelPagesAdd::cancel(kit::Object*)
{
    kit::Application::sharedApplication().stopModalWithCode(Cancel);
    orderOut(this);
}

int PanelPagesAdd::fromPage() const { return wholeNumber(fromField_); }

int PanelPagesAdd::numPages() const { return wholeNumber(countField_); }
