/*
 * Builds and runs the dialog that asks for a page number to go to or view, and shows the main
 * document's first and last page numbers in that document's numbering format. The builder lays out
 * the fields and buttons and hands them to setOutlets; load and setActivePageNumber then fill them
 * from the host's main document. ok turns the typed text into toPage_. A process-wide flag decides
 * whether ok and cancel also stop a modal session, as runModal needs, or only hide the panel.
 */
#include "panels/PanelPagesGoto.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"
#include "core/Locale.h"
#include "document/LayoutDocument.h"
#include "foundation/PageNumbers.h"

namespace {

bool& dialogFlag()
{
    // One flag shared by every instance, made on the first call and true by default, so the panel
    // acts as a modal dialog until setDialog(false).
    static bool flag = true;
    return flag;
}

// The page the text names in the format; text that holds no number of it
// names page 1.
int typedPage(const std::string& typed, int format)
{
    // For decimal numbering, text for which Locale::parseInt gives a false result falls back to
    // page 1 instead of being converted.
    if (format == PageNumberDecimal)
        return kit::Locale::parseInt(typed) ? ConvertPageStringToNumber(typed, format) : 1;
    const int number = ConvertPageStringToNumber(typed, format);
    // Other formats rely on the converter: a result of zero or less, as for text it cannot read,
    // names page 1.
    return number > 0 ? number : 1;
}

} // namespace

void PanelPagesGoto::initialize()
{
    kit::NibLoader::registerNib("PanelPagesGoto.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelPagesGoto>();
        PanelPagesGoto* owner = panel.get();
        panel->setTitle(text("GotoPage", "Go to Page"));
        kit::View* content = panel->contentView();
        auto add = [&](std::unique_ptr<kit::TextField> field) {
            return static_cast<kit::TextField*>(content->addSubview(std::move(field)));
        };
        kit::TextField* title = add(kit::TextField::makeLabel(kit::makeRect(12, 112, 220, 20), text("GotoPage", "Go to Page")));
        add(kit::TextField::makeLabel(kit::makeRect(12, 84, 60, 20), text("PageFirst", "First:")));
        // The first and last labels start empty; setPageNumberFirst fills them.
        kit::TextField* first = add(kit::TextField::makeLabel(kit::makeRect(76, 84, 50, 20), ""));
        add(kit::TextField::makeLabel(kit::makeRect(130, 84, 50, 20), text("PageLast", "Last:")));
        kit::TextField* last = add(kit::TextField::makeLabel(kit::makeRect(184, 84, 50, 20), ""));
        add(kit::TextField::makeLabel(kit::makeRect(12, 54, 60, 20), text("Page", "Page")));
        kit::TextField* to = add(std::make_unique<kit::TextField>(kit::makeRect(76, 52, 80, 22)));
        auto cancel = std::make_unique<kit::Button>(kit::makeRect(82, 12, 70, 26), text("Cancel", "Cancel"));
        cancel->setTarget(owner);
        cancel->setAction("cancel:");
        cancel->setKeyEquivalent("\x1b");
        auto ok = std::make_unique<kit::Button>(kit::makeRect(158, 12, 70, 26), text("Goto", "Go To"));
        ok->setTarget(owner);
        ok->setAction("ok:");
        ok->setKeyEquivalent("\r");
        content->addSubview(std::move(cancel));
        auto* okButton = static_cast<kit::Button*>(content->addSubview(std::move(ok)));
        // The OK button is kept so setViewType can retitle it between Go To and View.
        owner->setOutlets(title, okButton, to, first, last);
        PanelPagesGoto* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("gotoPagesPanel", made);
    });
}

PanelPagesGoto::PanelPagesGoto()
    : kit::Panel(kit::makeRect(0, 0, 240, 144))
{
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return this;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return this;
    });
    // Lets a sender refresh the fields through the action name "load"; the action answers the
    // panel when load returns true and nil otherwise.
    setAction("load", [this](kit::Object*) -> kit::Object* { return load() ? this : nullptr; });
}

void PanelPagesGoto::setOutlets(kit::TextField* title, kit::Button* ok, kit::TextField* to, kit::TextField* first,
                                kit::TextField* last)
{
    titleField_ = title;
    okButton_ = ok;
    toField_ = to;
    firstPageField_ = first;
    lastPageField_ = last;
}

bool PanelPagesGoto::dialog() { return dialogFlag(); }
void PanelPagesGoto::setDialog(bool flag) { dialogFlag() = flag; }

int PanelPagesGoto::format() const
{
    // Without a host or a main document, numbers are shown and read as decimal.
    LayoutDocument* document = host_ ? host_->mainDocument() : nullptr;
    return document ? document->pageList().pageNumberFormat() : PageNumberDecimal;
}

bool PanelPagesGoto::load()
{
    LayoutDocument* document = host_ ? host_->mainDocument() : nullptr;
    // With no main document the three fields are emptied so no stale numbers remain.
    if (!document) {
        for (kit::TextField* field : {toField_, firstPageField_, lastPageField_})
            if (field)
                field->setStringValue("");
        return true;
    }
    // The last page number is the first plus the count, less one: a first page of 3 with 10 pages
    // shows 3 and 12.
    setPageNumberFirst(document->pageList().firstPageNum(),
                       document->pageList().firstPageNum() + document->pageList().numPages() - 1);
    // Selecting the entry lets a typed page replace what is there.
    if (toField_)
        toField_->selectText(this);
    return true;
}

void PanelPagesGoto::setViewType(int type)
{
    const PanelTexts text(host_);
    std::string title, button;
    // Type 1 is go-to and type 2 is view; any other value leaves the title and button as they are.
    if (type == 1) {
        title = text("GotoPage", "Go to Page");
        button = text("Goto", "Go To");
    } else if (type == 2) {
        title = text("ViewPage", "View Page");
        button = text("View", "View");
    } else {
        return;
    }
    if (titleField_)
        titleField_->setStringValue(title);
    if (okButton_)
        okButton_->setTitle(button);
}

void PanelPagesGoto::setPageNumberFirst(int first, int last)
{
    // format() is read for each field, so both use the main document's numbering as it is now.
    if (firstPageField_)
        firstPageField_->setStringValue(pageNumberString(first, format()));
    if (lastPageField_)
        lastPageField_->setStringValue(pageNumberString(last, format()));
}

void PanelPagesGoto::setActivePageNumber(int number)
{
    if (!toField_)
        return;
    toField_->setStringValue(pageNumberString(number, format()));
    toField_->selectText(this);
}

void PanelPagesGoto::ok(kit::Object*)
{
    LayoutDocument* document = host_ ? host_->mainDocument() : nullptr;
    // toPage_ is -1 when there is no main document or entry field; otherwise it is the typed page,
    // with 1 for unreadable text.
    toPage_ = document && toField_ ? typedPage(toField_->stringValue(), format()) : -1;
    // A modal session is stopped only while the dialog flag is set. ok stops it with
    // GotoPagesPanel::Stop, not with an OK code of this panel.
    if (dialog())
        kit::Application::sharedApplication().stopModalWithCode(GotoPagesPanel::Stop);
    orderOut(this);
}

void PanelPagesGoto::cancel(kit::Object*)
{
    // Cancel is passed only while the dialog flag is set; otherwise the panel is just hidden.
    if (dialog())
        kit::Application::sharedApplication().stopModalWithCode(Cancel);
    orderOut(this);
}

int PanelPagesGoto::runModal()
{
    // Over the middle of the screen, above the navigator that floats.
    const kit::Rect screen = kit::Window::mainScreenFrame();
    const kit::Size size = frame().size;
    setFrameOrigin({kit::midX(screen) - size.width / 2, kit::midY(screen) - size.height / 2});
    setFloatingPanel(true);
    makeKeyAndOrderFront(this);
    // The panel is not ordered out here, because ok and cancel hide it. The entry is not selected
    // here either; load and setActivePageNumber do that.
    return kit::Application::sharedApplication().runModalForWindow(this);
}
