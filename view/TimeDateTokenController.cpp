/*
 * Provides the modal panel in which the user picks a date or time format and inserts it either
 * fixed or updating. RegisterPanelTimeDateNib builds the panel in code under a nib name and hands
 * its browser and buttons back to the owner by outlet name. runForDocument loads that panel, fills
 * the browser through the delegate call browserCreateRowsForColumn, and runs it modally. The
 * button actions set tokenType_ and stop or abort the modal loop. theFormatsList_ stays parallel
 * to the browser rows, so the selected row picks the format. A static runner can replace the modal
 * loop.
 */
#include "view/TimeDateTokenController.h"

#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/Preferences.h"
#include "foundation/ZYNTime.h"
#include "view/FormatTable.h"

#include <cstdio>
#include <ctime>

namespace {

kit::Button* addButton(kit::View* content, kit::Rect frame, const char* key, const char* fallback,
                       TimeDateTokenController* owner, const char* action)
{
    // The title comes from the owner's strings under the key, or the fallback text. The content
    // view owns the button; the raw pointer is returned for wiring.
    auto button = std::make_unique<kit::Button>(frame, stringFor(owner->strings(), key, fallback));
    button->setTarget(owner);
    button->setAction(action);
    return static_cast<kit::Button*>(content->addSubview(std::move(button)));
}

} // namespace

void RegisterPanelTimeDateNib()
{
    kit::NibLoader::registerNib("PanelTimeDate.nib", [](kit::NibLoad& load) {
        auto* owner = load.ownerAs<TimeDateTokenController>();
        // Fails the load when the owner is not a TimeDateTokenController, since every action and
        // outlet targets one.
        if (!owner)
            return false;
        // Not closable: the run ends by its buttons only.
        auto panel = std::make_unique<kit::Panel>(kit::makeRect(0, 0, 320, 260), kit::TitledWindowMask);
        panel->setTitle(stringFor(owner->strings(), "DateAndTime", "Date and Time"));
        kit::View* content = panel->contentView();

        auto browser = std::make_unique<kit::Browser>(kit::makeRect(12, 48, 296, 200));
        browser->setMaxVisibleColumns(1);
        browser->setTitled(false);
        browser->setDelegate(owner);
        browser->setTarget(owner);
        browser->setAction("browser:");
        browser->setDoubleAction("insertFixed:");
        auto* browserView = static_cast<kit::Browser*>(content->addSubview(std::move(browser)));

        kit::Button* cancel = addButton(content, kit::makeRect(12, 12, 84, 24), "Cancel", "Cancel", owner, "cancel:");
        // Escape triggers cancel, and Return below triggers a fixed insert.
        cancel->setKeyEquivalent("\x1b");
        kit::Button* up =
            addButton(content, kit::makeRect(102, 12, 110, 24), "InsertUpdating", "Updating", owner, "insertUpdating:");
        kit::Button* fix =
            addButton(content, kit::makeRect(218, 12, 90, 24), "InsertFixed", "Fixed", owner, "insertFixed:");
        fix->setKeyEquivalent("\r");

        // The panel becomes a top-level object of the load, which keeps it alive after the builder
        // returns.
        kit::Panel* made = load.addTopLevelObject(std::move(panel));
        // The && chain stops at the first connection that fails, which fails the whole load.
        return load.connectOutlet("panel", made) && load.connectOutlet("browser", browserView) &&
               load.connectOutlet("upButton", up) && load.connectOutlet("fixButton", fix);
    });
}

void TimeDateTokenController::initialize()
{
    RegisterPanelTimeDateNib();
    // Makes TimeDateFormatPanel create this controller whenever a format panel is asked for.
    TimeDateFormatPanel::maker() = [] { return std::make_unique<TimeDateTokenController>(); };
}

TimeDateTokenController::Runner& TimeDateTokenController::runner()
{
    // A single function-local slot shared by every controller; it is empty, and so false, until a
    // test installs one.
    static Runner run;
    return run;
}

TimeDateTokenController::TimeDateTokenController()
{
    // These action names are the ones the nib builder gives the browser and the buttons.
    setAction("browser:", [this](kit::Object* sender) -> kit::Object* {
        browser(sender);
        return nullptr;
    });
    setAction("insertFixed:", [this](kit::Object* sender) -> kit::Object* {
        insertFixed(sender);
        return nullptr;
    });
    setAction("insertUpdating:", [this](kit::Object* sender) -> kit::Object* {
        insertUpdating(sender);
        return nullptr;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return nullptr;
    });
}

TimeDateTokenController::~TimeDateTokenController()
{
    // The browser may outlive this object in a queue; it must not call back.
    if (kit::Browser* b = browser_.get()) {
        b->setDelegate(nullptr);
        b->setTarget(nullptr);
    }
    if (panel_ && panel_->isVisible())
        panel_->orderOut();
    theFormatsList_.clear();
    stringTable_.clear();
}

bool TimeDateTokenController::setOutlet(const std::string& name, kit::Object* object)
{
    // A wrong object type casts to null and leaves the outlet empty, which runForDocument's check
    // rejects; an unknown name answers false.
    if (name == "browser")
        browser_ = kit::WeakRef<kit::Browser>(dynamic_cast<kit::Browser*>(object));
    else if (name == "panel")
        panel_ = dynamic_cast<kit::Panel*>(object);
    else if (name == "upButton")
        upButton_ = kit::WeakRef<kit::Button>(dynamic_cast<kit::Button*>(object));
    else if (name == "fixButton")
        fixButton_ = kit::WeakRef<kit::Button>(dynamic_cast<kit::Button*>(object));
    else
        return false;
    return true;
}

int TimeDateTokenController::runForDocument(LayoutDocument* document, int type)
{
    preferences_ = document ? document->preferences() : nullptr;
    strings_ = document ? document->services() : nullptr;
    // A second run on the same controller starts from a fresh panel.
    if (panel_ && panel_->isVisible())
        panel_->orderOut();
    // Clearing panel_ and the previous top-level objects first means a nil panel after loading
    // shows that this load failed.
    panel_ = nullptr;
    topLevel_.clear();
    if (!kit::NibLoader::loadNibFile("PanelTimeDate.nib", this, &topLevel_) || !panel_ || !browser_ ||
        !upButton_ || !fixButton_) {
        std::fprintf(stderr, "the date and time panel (PanelTimeDate.nib) cannot be loaded\n");
        tokenFormat_.clear();
        return tokenType_ = Cancelled;
    }
    // The request type and format table must be set before loadColumnZero, because
    // browserCreateRowsForColumn reads both to build the rows.
    requestType_ = type;
    tokenType_ = Cancelled;
    theFormatsList_.clear();
    if (type == Date)
        stringTable_ = loadFormatTable("DateFormats");
    else if (type == Time)
        stringTable_ = loadFormatTable("TimeFormats");
    else
        stringTable_.clear();

    kit::Browser* list = browser_.get();
    list->setAcceptsArrowKeys(true);
    list->setSendsActionOnArrowKeys(true);
    (void)panel_->makeFirstResponder(list);
    list->loadColumnZero();
    // The first row is selected, and browser() is called directly so the buttons match a selection
    // made in code.
    list->selectRow(0, 0);
    browser(list);

    kit::Application& app = kit::Application::sharedApplication();
    if (runner()) {
        // Stands in for the user: the selected row's format unless it picks one.
        const int row = list->selectedRowInColumn(0);
        // Seeds the format before the runner runs, so a runner that never calls setFormat inserts
        // the first row's format.
        tokenFormat_ = row >= 0 ? theFormatsList_[std::size_t(row)] : std::string();
        panel_->makeKeyAndOrderFront();
        const int answer = runner()(*this);
        // Any answer other than the two insert kinds counts as a cancel.
        tokenType_ = answer == InsertFixed || answer == InsertUpdating ? answer : Cancelled;
        if (tokenType_ == Cancelled)
            tokenFormat_.clear();
    } else {
        panel_->makeKeyAndOrderFront();
        // The loop ends through stopModal, called by the insert buttons, or abortModal, called by
        // cancel; only a stop yields RunStoppedResponse. By then tokenType_ holds the kind the
        // button set.
        const int code = app.runModalForWindow(panel_);
        const int row = list->selectedRowInColumn(0);
        if (code == kit::RunStoppedResponse && row >= 0 && std::size_t(row) < theFormatsList_.size()) {
            tokenFormat_ = theFormatsList_[std::size_t(row)];
        } else {
            // Aborted, or ended some other way: nothing is inserted.
            tokenFormat_.clear();
            tokenType_ = Cancelled;
        }
    }
    // However the run ended, the panel leaves the screen.
    panel_->orderOut();
    return tokenType_;
}

void TimeDateTokenController::browser(kit::Object*)
{
    kit::Browser* list = browser_.get();
    // The insert buttons are enabled only while a row is selected; a missing browser disables
    // them.
    const bool chosen = list && list->selectedRowInColumn(0) >= 0;
    if (kit::Button* up = upButton_.get())
        up->setEnabled(chosen);
    if (kit::Button* fix = fixButton_.get())
        fix->setEnabled(chosen);
}

void TimeDateTokenController::insertFixed(kit::Object*)
{
    tokenType_ = InsertFixed;
    kit::Application::sharedApplication().stopModal();
}

void TimeDateTokenController::insertUpdating(kit::Object*)
{
    tokenType_ = InsertUpdating;
    kit::Application::sharedApplication().stopModal();
}

void TimeDateTokenController::cancel(kit::Object*)
{
    // tokenType_ is not touched here: it still holds the Cancelled set at the start of the run.
    kit::Application::sharedApplication().abortModal();
}

int TimeDateTokenController::browserCreateRowsForColumn(kit::Browser*, int column, kit::CellMatrix* matrix)
{
    // The browser shows a single column; no other column gets rows.
    if (column != 0)
        return 0;
    // Every sample is formatted from this one moment, so all rows show the same time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    theFormatsList_.clear();
    std::string preferred;
    if (preferences_) {
        // Only Date and Time requests have a preferred format; any other kind starts with the
        // table alone.
        if (requestType_ == Time)
            preferred = preferences_->defaultTimeFormat();
        else if (requestType_ == Date)
            preferred = preferences_->defaultDateFormat();
    }
    // Each call appends the format and a row together, so row i always shows format i. A preferred
    // format plus a table of 3 gives 4 rows, with the preferred one as row 0.
    auto add = [&](const std::string& format) {
        theFormatsList_.push_back(format);
        matrix->addRow();
        auto* cell = static_cast<kit::BrowserCell*>(matrix->cellAtRow(matrix->numberOfRows() - 1, 0));
        cell->setStringValue(ZYNStrfTime(format, local));
        cell->setLoaded(true);
        // Leaf cells open no further column.
        cell->setLeaf(true);
    };
    if (!preferred.empty())
        add(preferred);
    for (const std::string& format : stringTable_)
        add(format);
    return int(theFormatsList_.size());
}
