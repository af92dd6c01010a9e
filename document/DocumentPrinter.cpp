// The document printer: the Print command's steps, the print list, and
// its answers to the print operation (its pages, each page's rectangle,
// and the PostScript around each page: scaling about the page's centre,
// the matrix crop marks are drawn in, the crop marks themselves).

#include "document/DocumentPrinter.h"

#include "appkit/Box.h"
#include "appkit/PrintOperation.h"
#include "appkit/PrintPanel.h"
#include "appkit/TextField.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/FileManager.h"
#include "core/Locale.h"
#include "core/WeakLink.h"
#include "document/DocumentPanels.h"
#include "document/DocumentWordPass.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/CMGeometry.h"
#include "foundation/Paint.h"
#include "foundation/Services.h"
#include "graphics/DrawContext.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

short DocumentPrinter::askAboutPageSize = 1;

namespace {

// What lastPrintResult holds besides 0 (printed).
constexpr int PrintCancelled = 1;
constexpr int PrintFailed = 2;

// A number as the C format %g writes it, whatever the locale (and no "-0").
std::string g(double value) { return kit::Locale::formatFloat(value == 0 ? 0.0 : value, "%g"); }

kit::PrintInfo* runningSettings()
{
    kit::PrintOperation* op = kit::PrintOperation::currentOperation();
    return op ? &op->printInfo() : nullptr;
}

// The document's print settings, made on the first print; the paper is
// the document's every time.
std::shared_ptr<kit::PrintInfo> printSettingsOf(LayoutDocument& document)
{
    if (!document.settings().printSettings())
        document.settings().setPrintSettings(std::make_shared<kit::PrintInfo>());
    const std::shared_ptr<kit::PrintInfo>& info = document.settings().printSettings();
    const kit::Size paper = document.pageList().paperRect().size;
    if (paper.width > 0 && paper.height > 0 && !(info->paperSize() == paper)) {
        info->setOrientation(paper.width > paper.height ? kit::PrintInfo::Orientation::Landscape
                                                        : kit::PrintInfo::Orientation::Portrait);
        info->setPaperSize(paper);
    }
    return info;
}

std::string jobTitleOf(const LayoutDocument& document, const std::string& windowTitle)
{
    const std::string& name = document.filename();
    if (!name.empty())
        return kit::FileManager::lastPathComponent(name);
    return windowTitle.empty() ? "Untitled" : windowTitle;
}

// The page-range fields of the shared print panel, not editable while a
// list of pages prints, with the title of their box saying so; put back as
// they were on every way out.
class PageListPanelState {
public:
    PageListPanelState(kit::PrintPanel& panel, const Strings* strings)
    {
        for (int tag : {kit::PrintPanel::FromPageTag, kit::PrintPanel::ToPageTag}) {
            auto* field = dynamic_cast<kit::TextField*>(panel.contentView()->viewWithTag(tag));
            if (!field)
                continue;
            fields_.push_back({field, field->isEditable()});
            field->setEditable(false);
            if (!box_)
                for (kit::View* up = field->superview(); up && !box_; up = up->superview())
                    box_ = dynamic_cast<kit::Box*>(up);
        }
        if (box_) {
            oldTitle_ = box_->title();
            box_->setTitle(stringFor(strings, "SelectedPagesOnly"));
        }
        // A list prints whole: the range switch could only narrow it.
        all_ = dynamic_cast<kit::Control*>(panel.contentView()->viewWithTag(kit::PrintPanel::AllPagesTag));
        if (all_) {
            allEnabled_ = all_->isEnabled();
            all_->setEnabled(false);
        }
    }
    ~PageListPanelState()
    {
        for (auto& [field, editable] : fields_)
            field->setEditable(editable);
        if (box_)
            box_->setTitle(oldTitle_);
        if (all_)
            all_->setEnabled(allEnabled_);
    }
    PageListPanelState(const PageListPanelState&) = delete;
    PageListPanelState& operator=(const PageListPanelState&) = delete;

private:
    std::vector<std::pair<kit::TextField*, bool>> fields_;
    kit::Box* box_ = nullptr;
    std::string oldTitle_;
    kit::Control* all_ = nullptr;
    bool allEnabled_ = true;
};

} // namespace

void DocumentPrinter::printDocument(bool listed)
{
    separating_ = false;
    colorPlate_.clear();
    plateCode_ = 0;
    commonPrintPanelStuff(listed);
}

void DocumentPrinter::commonPrintPanelStuff(bool listed)
{
    lastPrintResult_ = PrintCancelled;
    lastPrintError_.clear();
    if (!document_)
        return;
    LayoutDocument& document = *document_;
    // Text an edit left for the idle layout may still add or drop pages:
    // the page count the print takes must be the finished one, and laying
    // out later would put the display page rectangles back mid-print.
    // Laying out one flow may take pages, and other flows' columns, away:
    // the flows are asked for again after each.
    for (int round = 0; round < 100000; ++round) {
        const std::vector<TextFlow*> flows = document.flows();
        const auto waiting =
            std::find_if(flows.begin(), flows.end(), [](TextFlow* flow) { return flow && flow->hasPendingLayout(); });
        if (waiting == flows.end())
            break;
        (*waiting)->completeLayout();
    }
    const std::shared_ptr<kit::PrintInfo> info = printSettingsOf(document);

    // The pages take their print layout for the print and their display
    // layout back on every way out (a cancel, a failure, an exception).
    struct Layout {
        LayoutDocument& document;
        float zoom = CMZoomStatus;
        explicit Layout(LayoutDocument& d) : document(d)
        {
            document.pageList().calcPageRectsFor(2);
            CMZoomStatus = 1.0f;
        }
        ~Layout()
        {
            CMZoomStatus = zoom;
            document.pageList().calcPageRectsFor(1);
            for (DocumentView* each : document.display().views())
                if (each)
                    each->notifyUpdateForRect(kit::Rect{});
        }
    } layout(document);

    if (!checkPageSizes())
        return;
    info->setScalingFactor(document.settings().pageScale() > 0 ? document.settings().pageScale() : 1.0f);
    std::unique_ptr<kit::PrintOperation> op = kit::PrintOperation::printOperationWithPrinter(*this, info);
    op->setJobTitle(jobTitleOf(document, windowTitle_));
    // What each page draws of packed paragraphs goes back at its end.
    wordPass_ = std::make_shared<DocumentWordPass>(document);
    struct EndPass {
        DocumentPrinter& printer;
        ~EndPass() { printer.wordPass_.reset(); }
    } endPass{*this};
    bool printed = false;
    // Every print that shows the panel shows the accessory in it.
    if (!suppressPrintPanel_ && accessory_)
        accessory_->displayView(nullptr);
    if (!listed) {
        freePrintListIfPossible();
        if (suppressPrintPanel_)
            op->setShowPanels(false);
        printed = op->runOperation();
    } else {
        std::optional<PageListPanelState> panelState;
        if (!suppressPrintPanel_)
            panelState.emplace(*kit::PrintPanel::sharedPrintPanel(true), document.services());
        else
            op->setShowPanels(false);
        printListIdx_ = 0;
        const bool all = info->allPages();
        info->setAllPages(true);
        printed = op->runOperation();
        info->setAllPages(all);
    }

    // The scale chosen in the panel becomes the document's.
    double factor = 1.0;
    if (auto stored = info->doubleForKey(kit::PrintScalingFactor))
        factor = *stored;
    if (std::isfinite(factor) && factor > 0 && float(factor) != document.settings().pageScale()) {
        document.settings().setPageScale(float(factor));
        document.setEdited(true);
    }

    if (printed) {
        lastPrintResult_ = 0;
    } else if (!op->lastError().empty()) {
        lastPrintResult_ = PrintFailed;
        lastPrintError_ = op->lastError();
        // Whoever printed without panels (mail merge, a remote request)
        // reads the outcome instead of a person.
        if (!suppressPrintPanel_) {
            const Services* strings = document.services();
            kit::runAlertPanel(tableString(strings, "Print"), tableString(strings, "PrintFailed"),
                               tableString(strings, "OK"), "", "", {lastPrintError_});
        }
    }
}

bool DocumentPrinter::checkPageSizes() const
{
    if (!document_ || document_->canvas().numDisplayedPages() < 1)
        return true;
    const float scale = document_->settings().pageScale();
    const kit::Size page = document_->canvas().pageRectAt(0).size;
    const kit::Rect scaled = kit::makeRect(0, 0, page.width * scale, page.height * scale);
    if (kit::containsRect(document_->pageList().paperRect(), scaled))
        return true;
    if (askAboutPageSize == 0)
        return true;
    const Services* strings = document_->services();
    const int answer =
        kit::runAlertPanel(tableString(strings, "Print"), tableString(strings, "PaperTooSmall"),
                           tableString(strings, "Print Anyway"), tableString(strings, "Cancel"),
                           tableString(strings, "OK Forever"));
    if (answer == kit::AlertAlternateReturn)
        return false;
    if (answer == kit::AlertOtherReturn)
        askAboutPageSize = 0;
    return true;
}

// ---- The print list.

void DocumentPrinter::initializePrintList(int size)
{
    printList_.clear();
    printList_.shrink_to_fit();
    if (size > 0)
        printList_.reserve(std::size_t(size));
    printListIdx_ = 0;
}

void DocumentPrinter::addPageToPrintList(int pageNumber)
{
    if (pageNumber != 0)
        printList_.push_back(pageNumber);
}

void DocumentPrinter::freePrintListIfPossible()
{
    printList_.clear();
    printList_.shrink_to_fit();
    printListIdx_ = 0;
}

// ---- EPS.

bool DocumentPrinter::writeEPS(const kit::Rect& rect, std::string& stream)
{
    std::unique_ptr<kit::PrintOperation> eps = kit::PrintOperation::EPSOperationWithPrinter(*this, rect);
    if (!eps || !eps->runOperation())
        return false;
    stream += eps->postScript();
    return true;
}

// ---- The print operation's questions.

bool DocumentPrinter::knowsPagesFirst(int& first, int& last)
{
    if (!document_)
        return kit::Printable::knowsPagesFirst(first, last);
    first = document_->pageList().firstPageNum();
    last = first - 1 + (printList_.empty() ? document_->pageList().numPages() : printListCount());
    return true;
}

kit::Rect DocumentPrinter::rectForPage(int page)
{
    if (!document_)
        return {};
    const int first = document_->pageList().firstPageNum();
    const int count = document_->canvas().numDisplayedPages();
    if (!printList_.empty()) {
        // The list's pages in its order; a number no page has (the page was
        // deleted since) is passed over.
        while (printListIdx_ < printListCount()) {
            const int number = printList_[std::size_t(printListIdx_++)];
            const long long index = (long long)number - first;
            if (index >= 0 && index < count)
                return document_->canvas().pageRectAt(int(index));
        }
        return {};
    }
    const long long index = (long long)page - first;
    if (index < 0 || index >= count)
        return {};
    return document_->canvas().pageRectAt(int(index));
}

void DocumentPrinter::beginPrologueBBox(const kit::Rect& boundingBox, const std::string& creationDate,
                                        const std::string& createdBy, const std::string& fonts,
                                        const std::string& forWhom, int pages, const std::string& title)
{
    kit::Rect box = boundingBox;
    kit::DrawContext* context = kit::DrawContext::current();
    kit::PrintOperation* op = kit::PrintOperation::currentOperation();
    if (context && !context->isDrawingToScreen() && op && op->isEPSOperation() && box.origin.y < 0)
        box.origin.y = -box.origin.y;
    kit::Printable::beginPrologueBBox(box, creationDate, createdBy, fonts, forWhom, pages, title);
}

void DocumentPrinter::endPrologue()
{
    sendPrePrintProlog();
    kit::Printable::endPrologue();
}

bool DocumentPrinter::sendPrintFile(const std::string& name)
{
    kit::DrawContext* context = kit::DrawContext::current();
    const std::string path = kit::Bundle::pathForResource(name, "ps");
    std::optional<std::string> bytes;
    if (!path.empty())
        bytes = kit::FileManager::contentsAtPath(path);
    if (!bytes) {
        if (context) {
            std::string line = "(";
            line += name;
            line += ") LAYVANE_MISSING_FILE_ERROR\n";
            context->sendPostScript(line);
        }
        return false;
    }
    if (context)
        context->sendPostScript(*bytes);
    return true;
}

void DocumentPrinter::sendPrePrintProlog() { sendPrintFile("preprint"); }

const DocumentPrinter::PageTexts& DocumentPrinter::currentPageTexts()
{
    const kit::Size page = document_->canvas().pageRectAt(0).size;
    const kit::PrintInfo* info = runningSettings();
    // The paper the job is printed on (the document's, unless the print
    // panel chose another).
    const kit::Size paper = info ? info->paperSize() : document_->pageList().paperRect().size;
    // The scale the print panel shows (the document's unless the user
    // changed it there) is the scale this print is made at.
    const float s = info ? float(info->scalingFactor()) : document_->settings().pageScale();
    const float pw = page.width, ph = page.height, sw = paper.width, sh = paper.height;
    const bool bleed = accessory_ && accessory_->bleed();
    if (pageTexts_.fits(page, paper, s, bleed))
        return pageTexts_;
    std::string ps = "%% BEGIN Layvane page setup\n";
    ps += " " + g(pw / 2) + " " + g(ph / 2) + " translate\n";
    if (s > 0)
        ps += " " + g(s) + " " + g(s) + " scale\n";
    ps += " " + g(-pw / 2) + " " + g(-ph / 2) + " translate\n";
    ps += " gsave\n";
    ps += "  " + g(-(sw - pw) / 2) + " " + g(-(sh - ph) / 2) + " translate\n";
    ps += "  /QK_startmatrix matrix currentmatrix def\n";
    ps += " grestore\n";
    ps += bleed ? " true setbleed\n" : " false setbleed\n";
    ps += "%% END Layvane page setup\n";
    pageTexts_ = {true, page, paper, s, bleed, std::move(ps), std::string()};
    pageTexts_.cleanup = "%% BEGIN Layvane page cleanup\ngsave\n initclip %% guarantee that crops aren't "
                         "clipped\n QK_startmatrix setmatrix %% crops in right place\n " +
                         g((sw - pw) / 2) + " " + g((sh - ph) / 2) + " translate\n";
    return pageTexts_;
}

void DocumentPrinter::addToPageSetup()
{
    kit::Printable::addToPageSetup();
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context || !document_ || document_->canvas().numDisplayedPages() < 1)
        return;
    Item::resetAll(*context);
    context->sendPostScript(currentPageTexts().setup);
}

void DocumentPrinter::endPage()
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (context && document_ && document_->canvas().numDisplayedPages() >= 1) {
        const PageTexts& texts = currentPageTexts();
        context->sendPostScript(texts.cleanup);
        if (accessory_ && accessory_->cropMarks())
            drawCropMarks(*context, texts.page.width, texts.page.height);
        context->sendPostScript("grestore %% after destroying the world\n%% END Layvane page cleanup\n");
    }
    if (wordPass_)
        wordPass_->moveOn();
    kit::Printable::endPage();
}

bool DocumentPrinter::printingBleeds(const PrintAccessoryOptions* accessory)
{
    const kit::PrintOperation* op = kit::PrintOperation::currentOperation();
    if (!op || op->isEPSOperation())
        return false;
    return accessory && accessory->bleed();
}

void DocumentPrinter::drawCropMarks(kit::DrawContext& context, float width, float height)
{
    // Two short lines at each corner along the trim edges, kept a gap away
    // from the page so that none shows on the trimmed sheet. Registration
    // colour: the marks print on every plate.
    constexpr float Gap = CropMarkGap, Length = 18;
    context.setcmykcolor(1, 1, 1, 1);
    context.setlinewidth(0.5f);
    context.newpath();
    for (float x : {0.0f, width}) {
        const float out = x == 0 ? -1.0f : 1.0f;
        for (float y : {0.0f, height}) {
            const float up = y == 0 ? -1.0f : 1.0f;
            context.moveto(x + out * Gap, y);
            context.lineto(x + out * (Gap + Length), y);
            context.moveto(x, y + up * Gap);
            context.lineto(x, y + up * (Gap + Length));
        }
    }
    context.stroke();
}

void DocumentPrinter::drawRect(const kit::Rect& rect)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context || !document_)
        return;
    // A printed page that bleeds shows what crosses its edges a little way
    // past them: the print operation's clip at the page's edge is widened.
    kit::Rect drawn = rect;
    if (!context->isDrawingToScreen() && printingBleeds(accessory_)) {
        drawn = kit::insetRect(rect, -BleedMargin, -BleedMargin);
        context->initclip();
        context->rectclip(drawn);
    }
    Paint paint = Paint::into(*context, zoom_, drawn);
    paint.showGraphics = document_->display().showGraphics();
    // Each printed page asks for the pages under it, found by the layout;
    // a layout finished while a page is drawn may make the collapsed runs
    // anew: the pages are held weakly.
    const std::vector<Page*> found = document_->canvas().pagesInRect(rect, false, 0);
    const std::vector<kit::WeakLink<Page>> pages(found.begin(), found.end());
    for (const auto& page : pages)
        if (page)
            page->drawSelfInView(paint, drawn);
}
