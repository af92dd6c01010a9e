/*
 * Builds the print panel's controls once and fills them from a PrintInfo in show. On Print, take
 * checks the fields and writes them back before the modal run stops with 1; Cancel stops it with
 * 0. install registers a runner, so every PrintOperation that shows panels goes through
 * runWithPrintInfo on one shared panel. A caller's accessory view sits above the buttons; the
 * panel grows by its height and the other controls move up. updateEnabling allows the file field
 * only for the save-to-file destination, and the page fields only while All is off.
 */
#include "appkit/PrintPanel.h"

#include "appkit/Application.h"
#include "appkit/Box.h"
#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "core/Locale.h"
#include "core/PaperSize.h"
#include "graphics/PrintInfo.h"
#include "graphics/PrintJob.h"

#include <cmath>

namespace kit {

namespace {

// The content size without an accessory view; setAccessoryView adds the accessory's height to
// ControlsHeight.
constexpr float PanelWidth = 360;
constexpr float ControlsHeight = 270;

PrintPanel*& sharedPanel()
{
    static PrintPanel* panel = nullptr;
    return panel;
}

template <class T>
T* place(View* content, std::unique_ptr<T> view)
{
    // addSubview answers the view it took; the cast gives back its type.
    return static_cast<T*>(content->addSubview(std::move(view)));
}

TextField* label(View* content, const Rect& r, const std::string& text)
{
    auto* t = place(content, std::make_unique<TextField>(r, text));
    t->setEditable(false);
    t->setSelectable(false);
    t->setBezeled(false);
    t->setDrawsBackground(false);
    return t;
}

std::string trimmed(const std::string& text)
{
    // Trims spaces and tabs only; blank text gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole text as a whole number, nothing else.
std::optional<int> wholeNumber(const std::string& text)
{
    const std::string t = trimmed(text);
    std::size_t used = 0;
    auto v = Locale::parseInt(t, &used);
    // Leftover text refuses the number: " 12 " gives 12, while "12abc" gives nothing.
    if (!v || used != t.size())
        return std::nullopt;
    return v;
}

} // namespace

PrintPanel* PrintPanel::sharedPrintPanel(bool create)
{
    if (!sharedPanel() && create)
        sharedPanel() = new PrintPanel; // lives as long as the program, as the platform's shared panel does
    return sharedPanel();
}

void PrintPanel::install()
{
    PrintOperation::setPanelRunner(
        [](PrintOperation& op) { return sharedPrintPanel(true)->runWithPrintInfo(op.printInfo(), op.pageRange()); });
}

PrintPanel::PrintPanel() : Panel(makeRect(200, 200, PanelWidth, ControlsHeight))
{
    setTitle("Print");
    build();
}

void PrintPanel::build()
{
    View* content = contentView();
    const float top = ControlsHeight;
    // Rows are placed down from the top edge: each row's y is top minus its distance from it.
    label(content, makeRect(10, top - 32, 75, 20), "Printer:");
    printer_ = place(content, std::make_unique<PopUpButton>(makeRect(90, top - 32, 260, 22)));
    printer_->setTag(PrinterTag);
    label(content, makeRect(10, top - 60, 75, 20), "File:");
    file_ = place(content, std::make_unique<TextField>(makeRect(90, top - 60, 260, 22)));
    file_->setTag(FileTag);
    file_->setPlaceholderString("the PostScript file to write");
    label(content, makeRect(10, top - 88, 75, 20), "Copies:");
    copies_ = place(content, std::make_unique<TextField>(makeRect(90, top - 88, 60, 22), "1"));
    copies_->setTag(CopiesTag);

    pagesBox_ = place(content, std::make_unique<Box>(makeRect(10, top - 170, 340, 72), "Pages"));
    pagesBox_->setTag(PagesBoxTag);
    View* pages = pagesBox_->contentView();
    allPages_ = place(pages, std::make_unique<Button>(makeRect(5, 8, 60, 22), "All", ButtonType::Switch));
    allPages_->setTag(AllPagesTag);
    label(pages, makeRect(75, 8, 45, 20), "From:");
    from_ = place(pages, std::make_unique<TextField>(makeRect(120, 8, 60, 22)));
    from_->setTag(FromPageTag);
    label(pages, makeRect(195, 8, 30, 20), "To:");
    to_ = place(pages, std::make_unique<TextField>(makeRect(225, 8, 60, 22)));
    to_->setTag(ToPageTag);

    label(content, makeRect(10, top - 200, 75, 20), "Paper:");
    paper_ = place(content, std::make_unique<PopUpButton>(makeRect(90, top - 200, 260, 22)));
    paper_->setTag(PaperTag);
    for (const std::string& name : paperNames())
        paper_->addItemWithTitle(name);
    label(content, makeRect(10, top - 228, 75, 20), "Scale:");
    scale_ = place(content, std::make_unique<TextField>(makeRect(90, top - 228, 60, 22), "100"));
    scale_->setTag(ScaleTag);
    label(content, makeRect(155, top - 228, 20, 20), "%");

    cancel_ = place(content, std::make_unique<Button>(makeRect(170, 10, 85, 24), "Cancel"));
    cancel_->setKeyEquivalent("\x1b");
    print_ = place(content, std::make_unique<Button>(makeRect(265, 10, 85, 24), "Print"));
    print_->setKeyEquivalent("\r");

    setAction("_print:", [this](Object*) -> Object* {
        // A Print that take refuses keeps the modal run going, so the user can correct the field;
        // outside a run it does nothing.
        if (running_ && take(*running_))
            Application::sharedApplication().stopModalWithCode(1);
        return nullptr;
    });
    setAction("_cancel:", [](Object*) -> Object* {
        Application::sharedApplication().stopModalWithCode(0);
        return nullptr;
    });
    setAction("_changed:", [this](Object*) -> Object* {
        updateEnabling();
        return nullptr;
    });
    // Only these four controls send actions; the text fields are read when Print is pressed.
    for (auto [control, action] : std::initializer_list<std::pair<Control*, const char*>>{
             {print_, "_print:"}, {cancel_, "_cancel:"}, {printer_, "_changed:"}, {allPages_, "_changed:"}}) {
        control->setTarget(this);
        control->setAction(action);
    }
    // Tab moves through the text fields in a loop that returns to the file field.
    file_->setNextText(copies_);
    copies_->setNextText(from_);
    from_->setNextText(to_);
    to_->setNextText(scale_);
    scale_->setNextText(file_);
}

// The accessory goes back to its lender instead of being destroyed with the panel.
PrintPanel::~PrintPanel() { (void)setAccessoryView(nullptr); }

View* PrintPanel::setAccessoryView(View* view)
{
    View* old = accessoryView_;
    if (view == old)
        return old;
    // Refused: a view another tree holds (or that holds the panel's) cannot
    // be lent.
    if (view && (view->superview() || contentView()->isDescendantOf(view)))
        return old;
    // The old height is taken before the view leaves the tree, so the shift below can undo it.
    const float oldHeight = old ? height(old->frame()) : 0;
    if (old) {
        // The tree hands it back; it stays its lender's.
        std::unique_ptr<View> lent = old->removeFromSuperview();
        (void)lent.release();
    }
    accessoryView_ = nullptr;
    const float newHeight = view ? height(view->frame()) : 0;
    // The panel grows at the bottom, above the buttons: the controls move up.
    for (const auto& sub : contentView()->subviews()) {
        if (sub.get() == print_ || sub.get() == cancel_)
            continue;
        const Point o = sub->frame().origin;
        // Each control moves by the difference in height: replacing a 100-high accessory with a
        // 40-high one moves them down by 60.
        sub->setFrameOrigin({o.x, o.y + newHeight - oldHeight});
    }
    setContentSize({PanelWidth, ControlsHeight + newHeight});
    if (view) {
        // The accessory sits at y 44, just above the buttons, which reach from 10 to 34.
        view->setFrameOrigin({0, 44});
        // The tree holds the pointer in a unique_ptr only while it is lent; the removal above
        // releases it again.
        accessoryView_ = contentView()->addSubview(std::unique_ptr<View>(view));
    }
    return old;
}

void PrintPanel::reloadDestinations()
{
    // The list is rebuilt on every show, so newly added destinations appear, with save-to-file
    // appended last.
    printer_->removeAllItems();
    for (const std::string& name : PrintJob::destinations())
        printer_->addItemWithTitle(name);
    printer_->addItemWithTitle(SaveToFileTitle);
}

void PrintPanel::show(const PrintInfo& info, std::optional<std::pair<int, int>> pages)
{
    reloadDestinations();
    if (info.jobDisposition() == PrintSaveJob) {
        printer_->selectItemWithTitle(SaveToFileTitle);
    } else {
        std::string name = info.printerName();
        if (name.empty())
            name = PrintJob::defaultDestination();
        // A printer that is gone is still shown, so that the print says so.
        if (!name.empty() && printer_->indexOfItemWithTitle(name) < 0)
            printer_->insertItemWithTitle(name, 0);
        // With no printer named and no default destination, the file destination is selected.
        if (!name.empty())
            printer_->selectItemWithTitle(name);
        else
            printer_->selectItemWithTitle(SaveToFileTitle);
    }
    file_->setStringValue(info.savePath());
    copies_->setStringValue(std::to_string(info.copies()));
    allPages_->setState(info.allPages() ? 1 : 0);
    // A range the user chose stays; with all pages, the print's own.
    const bool whole = info.allPages() && pages;
    // With All on and a known range of 1 to 12, the fields show 1 and 12; otherwise they show the
    // settings' own first and last page.
    from_->setStringValue(std::to_string(whole ? pages->first : info.firstPage()));
    to_->setStringValue(std::to_string(whole ? pages->second : info.lastPage()));
    const std::string paper = info.paperName();
    // A paper name not yet listed is appended so it can be shown selected; an empty name leaves
    // the selection as it is.
    if (!paper.empty() && paper_->indexOfItemWithTitle(paper) < 0)
        paper_->addItemWithTitle(paper);
    if (!paper.empty())
        paper_->selectItemWithTitle(paper);
    // The factor is shown as a percentage: 0.85 gives 85, and 1.25 gives 125.
    scale_->setStringValue(Locale::formatFloat(info.scalingFactor() * 100.0, "%g"));
    updateEnabling();
}

void PrintPanel::updateEnabling()
{
    const bool toFile = printer_->titleOfSelectedItem() == SaveToFileTitle;
    file_->setEnabled(toFile);
    const bool all = allPages_->state() != 0;
    from_->setEnabled(!all);
    to_->setEnabled(!all);
}

bool PrintPanel::take(PrintInfo& info)
{
    const auto copies = wholeNumber(copies_->stringValue());
    const bool all = allPages_->state() != 0;
    const auto from = wholeNumber(from_->stringValue());
    const auto to = wholeNumber(to_->stringValue());
    const std::string scaleText = trimmed(scale_->stringValue());
    std::size_t used = 0;
    const auto percent = Locale::parseFloat(scaleText, &used);
    const bool toFile = printer_->titleOfSelectedItem() == SaveToFileTitle;
    const std::string path = trimmed(file_->stringValue());
    // Refused: the user corrects the field and prints again.
    Control* wrong = nullptr;
    // Checks run in this order and only the first bad field is reported: copies from 1 to 9999;
    // then the range, when All is off; then a scale above 0 up to 10000 percent; then a path, for
    // a print to a file.
    if (!copies || *copies < 1 || *copies > 9999)
        wrong = copies_;
    else if (!all && (!from || !to || *to < *from))
        wrong = !from ? from_ : to_;
    else if (!percent || used != scaleText.size() || !std::isfinite(*percent) || *percent <= 0 || *percent > 10000)
        wrong = scale_;
    else if (toFile && path.empty())
        wrong = file_;
    if (wrong) {
        beep();
        makeFirstResponder(wrong);
        return false;
    }
    info.setCopies(*copies);
    if (all)
        info.setAllPages(true);
    else
        info.setPageRange(*from, *to);
    // The paper name is set only when it changed, so an unchanged name leaves the settings' paper
    // alone.
    if (const std::string paper = paper_->titleOfSelectedItem(); !paper.empty() && paper != info.paperName())
        info.setPaperName(paper);
    // 125 in the field gives a factor of 1.25.
    info.setScalingFactor(*percent / 100.0);
    // For a file only the path is written; for a printer, the destination's title and spooling.
    if (toFile) {
        info.setSavePath(path);
    } else {
        info.setPrinterName(printer_->titleOfSelectedItem());
        info.setJobDisposition(PrintSpoolJob);
    }
    return true;
}

bool PrintPanel::runWithPrintInfo(PrintInfo& info, std::optional<std::pair<int, int>> pages)
{
    show(info, pages);
    // running_ is what the Print action writes into; it is cleared after the run, so a later Print
    // outside a run does nothing.
    running_ = &info;
    makeKeyAndOrderFront();
    const int answer = runModal();
    running_ = nullptr;
    orderOut();
    // 1 comes only from a Print that take accepted.
    return answer == 1;
}

} // namespace kit
