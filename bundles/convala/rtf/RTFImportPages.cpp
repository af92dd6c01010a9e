// The word processor's share of an RTF read: headers and footers in
// columns of their own, margins, paper, columns and page numbering. The
// page words change the document only while a file is opened; pasted RTF
// leaves the pages as they are.

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "core/FileWrapper.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <string_view>

RTFPageSetupTarget::~RTFPageSetupTarget() = default;

// ---- The layout document's page set-up.

RTFLayoutPageSetup::RTFLayoutPageSetup(LayoutDocument& document)
    : document_(document)
{
    const kit::Size page = document.pageList().pageSize();
    // Margins are held as edge coordinates on the page, not as distances from its edges. A master
    // frame at (72, 72) sized 468 by 648 gives left 72, top 72, right 540 and bottom 720.
    if (const TextItem* main = mainMasterColumn(document)) {
        const kit::Rect frame = main->frame();
        left_ = frame.origin.x;
        top_ = frame.origin.y;
        right_ = frame.origin.x + frame.size.width;
        bottom_ = frame.origin.y + frame.size.height;
    } else if (page.width > 0 && page.height > 0) {
        right_ = page.width - 72.0f;
        bottom_ = page.height - 72.0f;
    }
    // The header and footer areas are stored as top and bottom edges, the same way as the margins.
    // Their left and right sides always come from the body margins when the frames are rebuilt.
    const kit::Rect header = document.masters().headerFrame();
    const kit::Rect footer = document.masters().footerFrame();
    headerTop_ = header.origin.y;
    headerBottom_ = header.origin.y + header.size.height;
    footerTop_ = footer.origin.y;
    footerBottom_ = footer.origin.y + footer.size.height;
}

// A master text item named "MainText" wins at once. Otherwise the first master that flows
// automatically is used. The result is null when neither exists, and callers then leave the body
// frame alone.
TextItem* RTFLayoutPageSetup::mainMasterColumn(const LayoutDocument& document)
{
    TextItem* automatic = nullptr;
    for (const auto& item : document.masters().masterItems()) {
        auto* column = dynamic_cast<TextItem*>(item.get());
        if (!column)
            continue;
        if (column->name() && *column->name() == "MainText")
            return column;
        if (!automatic && column->autoFlowMaster())
            automatic = column;
    }
    return automatic;
}

kit::Size RTFLayoutPageSetup::pageSize() const { return document_.pageList().pageSize(); }

// The new size goes to every page, to the master page and to the page list's paper, and then the
// document is told that its size changed.
void RTFLayoutPageSetup::setPageSize(const kit::Size& size)
{
    rtfimport::setPaperOfPages(document_, size);
    document_.notifyDocumentDidChangeSize();
}

void RTFLayoutPageSetup::setLandscape() { rtfimport::setLandscape(document_); }

// Rebuilds every frame from the stored edges. Callers run keepPageSetupOnPage first, so right is
// at least left and bottom at least top here.
void RTFLayoutPageSetup::resizeMasterTextItems()
{
    const kit::Rect main = kit::makeRect(left_, top_, right_ - left_, bottom_ - top_);
    if (TextItem* master = mainMasterColumn(document_)) {
        master->setFrame(main, false);
        // The pages' copies of the master column stand where it does.
        for (const auto& page : document_.pageList().pages())
            for (const auto& item : page->pageItems())
                if (auto* column = dynamic_cast<TextItem*>(item.get()); column && column->masterColumn() == master)
                    column->setFrame(main, false);
    }
    const kit::Rect header = kit::makeRect(left_, headerTop_, right_ - left_, headerBottom_ - headerTop_);
    const kit::Rect footer = kit::makeRect(left_, footerTop_, right_ - left_, footerBottom_ - footerTop_);
    // The masters' header and footer frames are set before the existing header and footer columns,
    // so the frames and the columns agree.
    document_.masters().setHeaderFrame(header);
    document_.masters().setFooterFrame(footer);
    for (TextItem* column : headerOrFooterColumns(true))
        column->setFrame(header, false);
    for (TextItem* column : headerOrFooterColumns(false))
        column->setFrame(footer, false);
}

// Only records the count and the gutter. No column is laid out here, and the caller decides
// whether resizeMasterTextItems follows.
void RTFLayoutPageSetup::resetDocumentColumnCount(int count, float gutter)
{
    columnCount_ = count;
    gutter_ = gutter;
}

void RTFLayoutPageSetup::setFirstPageNum(int number) { document_.pageList().setFirstPageNum(number); }

void RTFLayoutPageSetup::setPageNumberFormat(int format) { document_.pageList().setPageNumberFormat(format); }

// Needs the active flow's current paragraph and returns null without one. It adds a header or
// footer marker word to that paragraph. The new column hangs from the marker's object reference
// and points back to the marker through setMyMaster. The marker is added to the masters' header or
// footer list, and headerOrFooterColumns later finds the column through that list.
TextItem* RTFLayoutPageSetup::insertHeaderOrFooter(bool header, int masterFlags, bool notOnFirstPage)
{
    TextFlow* flow = document_.selection().activeTextFlow();
    TextParagraph* paragraph = flow ? flow->currentParagraph() : nullptr;
    if (!paragraph)
        return nullptr;
    auto* marker =
        dynamic_cast<TextWordSpecial*>(rtfimport::addSpecial(*paragraph, header ? TextWordHeaderMarker : TextWordFooterMarker));
    if (!marker)
        return nullptr;
    marker->setInsertToEnd();
    std::shared_ptr<TextItem> column = TextItem::newHeaderOrFooterTextItem_(
        header ? kit::makeRect(left_, headerTop_, right_ - left_, headerBottom_ - headerTop_)
               : kit::makeRect(left_, footerTop_, right_ - left_, footerBottom_ - footerTop_));
    // The raw pointer is taken before the shared pointer is moved into the marker, which from then
    // on holds the column.
    TextItem* frame = column.get();
    marker->setObjectReference(std::shared_ptr<kit::Object>(std::move(column)));
    if (header)
        document_.masters().addHeader(marker);
    else
        document_.masters().addFooter(marker);
    frame->setMyMaster(marker);
    frame->setMasterFlags(masterFlags);
    // Only "headerf" and "footerf" reach this step; see readHeaderFooter.
    if (notOnFirstPage)
        frame->setCanAppear(false, 1);
    return frame;
}

// Follows the masters' markers in their list order. A null marker, or a marker whose reference is
// not a TextItem, adds nothing.
std::vector<TextItem*> RTFLayoutPageSetup::headerOrFooterColumns(bool header) const
{
    std::vector<TextItem*> columns;
    for (TextWordSpecial* marker : header ? document_.masters().headers() : document_.masters().footers())
        if (auto* column = marker ? dynamic_cast<TextItem*>(marker->objectReference()) : nullptr)
            columns.push_back(column);
    return columns;
}

namespace rtfimport {

void setPaperOfPages(LayoutDocument& document, const kit::Size& size)
{
    document.pageList().setPageSize(size);
    document.pageList().setPaperSize(size);
    for (const auto& page : document.pageList().pages())
        page->setSize(size);
    if (Page* master = document.pageList().masterPage())
        master->setSize(size);
}

void setLandscape(LayoutDocument& document)
{
    // printInfo() is taken as a copy, so the changed orientation takes effect only when it is
    // written back on the next line.
    DocumentSettings::PrintInfo info = document.settings().printInfo();
    info.orientation = 1;
    document.settings().setPrintInfo(info);
}

namespace {

// RTF's top margin when a file gives none ("\margt1440").
constexpr float DefaultTopMargin = 72.0f;

bool isHeaderWord(const std::string& word)
{
    return word == "header" || word == "headerf" || word == "headerl" || word == "headerr";
}

bool isFooterWord(const std::string& word)
{
    return word == "footer" || word == "footerf" || word == "footerl" || word == "footerr";
}

// "l" words give 1 and "r" words give 2. Every other word, including "headerf" and the plain
// "header", gives 3, which is 1 | 2.
int masterFlagsOf(const std::string& word)
{
    if (word == "headerl" || word == "footerl")
        return 1;
    if (word == "headerr" || word == "footerr")
        return 2;
    return 3;
}

// The page set-up read so far, kept on the page: margins with room for a
// column between them, and the header and footer areas inside the page.
// Answers whether something had to move that the file placed otherwise (an
// area without a header or footer in it holds nothing that could be lost).
bool keepPageSetupOnPage(RTFPageSetupTarget& pages)
{
    const kit::Size page = pages.pageSize();
    const float min = RTFImportMethods::MinColumnWidth;
    bool changed = false;
    // The low edge goes into [0, extent − MinColumnWidth] and the high edge into [low +
    // MinColumnWidth, extent]. On a 612-wide page, a left margin of 700 becomes 612 −
    // MinColumnWidth and the right edge becomes 612. When the page is narrower than the minimum,
    // the result is 0 to extent.
    auto fit = [min](float extent, float low, float high, auto setLow, auto setHigh) {
        const float l = std::clamp(low, 0.0f, std::max(0.0f, extent - min));
        const float h = std::clamp(high, std::min(extent, l + min), extent);
        if (l == low && h == high)
            return false;
        setLow(l);
        setHigh(h);
        return true;
    };
    if (page.width > 0)
        changed |= fit(page.width, pages.leftMargin(), pages.rightMargin(), [&](float v) { pages.setLeftMargin(v); },
                       [&](float v) { pages.setRightMargin(v); });
    // With no height, the vertical margins and the header and footer areas are left unchecked.
    if (page.height <= 0)
        return changed;
    changed |= fit(page.height, pages.topMargin(), pages.bottomMargin(), [&](float v) { pages.setTopMargin(v); },
                   [&](float v) { pages.setBottomMargin(v); });
    // A header or footer area may be as thin as its text allows, down to
    // nothing: only its place on the page is kept.
    auto area = [&](float top, float bottom, auto setTop, auto setBottom) {
        // Only the top is kept inside the page and the bottom kept at or below it. A header from
        // 30 to −5 becomes 30 to 30.
        const float t = std::clamp(top, 0.0f, page.height);
        const float b = std::clamp(bottom, t, page.height);
        if (t == top && b == bottom)
            return false;
        setTop(t);
        setBottom(b);
        return true;
    };
    // The area is clamped first, because && evaluates it before the column test. It is clamped
    // even when no column stands there, but only an area with a column counts as a change.
    if (area(pages.headerTop(), pages.headerBottom(), [&](float v) { pages.setHeaderTop(v); },
             [&](float v) { pages.setHeaderBottom(v); }) &&
        !pages.headerOrFooterColumns(true).empty())
        changed = true;
    if (area(pages.footerTop(), pages.footerBottom(), [&](float v) { pages.setFooterTop(v); },
             [&](float v) { pages.setFooterBottom(v); }) &&
        !pages.headerOrFooterColumns(false).empty())
        changed = true;
    return changed;
}

void readHeaderFooter(RTFImportState& state, ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    LayoutDocument* document = state.document;
    const std::string& word = element.text();
    const bool header = isHeaderWord(word);
    // Only the eight header and footer words are handled, and only with a dispatch table, a
    // document and a page target.
    if (!table || !document || !state.pages || (!header && !isFooterWord(word)))
        return;
    if (element.isIntroducer()) {
        // headerDepth counts the open groups. Each nested introducer registers a null flow, which
        // its terminator later unregisters, so the pairs stay balanced.
        if (state.headerDepth > 0) {
            // One header or footer is read at a time: one inside another
            // is skipped, words and all.
            ++state.headerDepth;
            RTFImportMethods::registerTextFlow(*table, nullptr);
            setLostData(element);
            return;
        }
        state.headerDepth = 1;
        state.registeredIsHeader = header;
        // The previously active item is restored when the outermost group closes.
        state.previousTextItem = document->selection().activeTextItem();
        TextItem* column = state.pages->insertHeaderOrFooter(header, masterFlagsOf(word),
                                                             word == "headerf" || word == "footerf");
        state.registeredTextItem = column;
        // Making the column active and registering its flow sends the group's words into the
        // column instead of the body.
        if (column) {
            document->selection().setActiveTextItem(column);
            RTFImportMethods::registerTextFlow(*table, column->flow());
        } else {
            RTFImportMethods::registerTextFlow(*table, nullptr);
            setLostData(element);
        }
        return;
    }
    // A terminator with no open group is ignored.
    if (!element.isTerminator() || state.headerDepth == 0)
        return;
    if (state.headerDepth > 1) {
        --state.headerDepth;
        RTFImportMethods::unregisterTextFlow(*table, nullptr);
        return;
    }
    state.headerDepth = 0;
    TextItem* column = state.registeredTextItem;
    state.registeredTextItem = nullptr;
    // A column that could not be made was registered as a null flow, and that null is unregistered
    // here.
    if (!column) {
        RTFImportMethods::unregisterTextFlow(*table, nullptr);
        return;
    }
    RTFImportMethods::unregisterTextFlow(*table, column->flow());
    // Autosize is chosen by the kind recorded when the group opened, not by the terminator's word.
    const bool autosize = state.registeredIsHeader ? state.autosizeHeaders : state.autosizeFooters;
    // Dispatching is suspended only while the words and the flow are recomputed, and it resumes
    // before the selection is restored.
    document->textServices().setDispatchingSuspended(true);
    if (autosize)
        column->setTextType(2);
    if (TextFlow* flow = column->flow()) {
        for (const auto& paragraph : flow->paragraphList())
            paragraph->recomputeAllWords();
        flow->recomputeAll();
    }
    document->textServices().setDispatchingSuspended(false);
    document->selection().setActiveTextItem(state.previousTextItem);
    state.previousTextItem = nullptr;
    if (!autosize)
        return;
    column->setTextType(1);
    RTFPageSetupTarget& pages = *state.pages;
    // Uses the tallest column of the same kind, not just the one read, so one area fits every
    // header or every footer.
    float tallest = 0;
    for (TextItem* each : pages.headerOrFooterColumns(state.registeredIsHeader))
        tallest = std::max(tallest, each->frame().size.height);
    // With a header top of 36 and a tallest header of 50, the header bottom becomes 86 and the top
    // margin becomes max(72, 88), which is 88.
    if (state.registeredIsHeader) {
        pages.setHeaderBottom(pages.headerTop() + tallest);
        // Without "\margt" the body starts at RTF's default top margin, or
        // below a header that reaches past it.
        pages.setTopMargin(std::max(DefaultTopMargin, pages.headerBottom() + 2.0f));
    } else {
        // With a footer bottom of 756 and a tallest footer of 30, the footer top becomes 726 and
        // the body's bottom edge becomes 702.
        pages.setFooterTop(pages.footerBottom() - tallest);
        pages.setBottomMargin(pages.footerTop() - 24.0f);
    }
    // A header or footer taller than the page would push the main column
    // off it.
    if (keepPageSetupOnPage(pages))
        setLostData(element);
    pages.resizeMasterTextItems();
}

// Columns at least MinColumnWidth wide between the margins.
int fittingColumns(const RTFPageSetupTarget& pages, int count, float gutter)
{
    // Drops columns until each one is at least MinColumnWidth wide. A width of 468 with an 18
    // gutter gives 144 per column for 3 columns and 225 for 2. A count of 0 or less comes back as
    // 1.
    const float width = pages.rightMargin() - pages.leftMargin();
    while (count > 1 && (width - gutter * float(count - 1)) / float(count) < RTFImportMethods::MinColumnWidth)
        --count;
    return std::max(count, 1);
}

void readMarginAndPaper(RTFImportState& state, ZynMarkupElement& element)
{
    // Page words act only while a file is opened, never on a paste, and their terminators are
    // ignored.
    if (!state.openingFile || !state.pages || element.isTerminator())
        return;
    RTFPageSetupTarget& pages = *state.pages;
    std::string_view word = element.text();
    // A section's own margins are the pages' in the first section: where
    // LibreOffice puts the body, below a header that begins at "\margt".
    if (word.ends_with("sxn")) {
        if (state.laterSection)
            return;
        // "margtsxn" is then handled as "margt", but only in the first section. A later section's
        // copy is dropped.
        word.remove_suffix(3);
    }
    const int n = numberOf(element);
    // Negative values become 0. Every length is capped at MaxPageSide.
    const float v = std::min(std::max(0.0f, points(n)), RTFImportMethods::MaxPageSide);
    const kit::Size page = pages.pageSize();
    bool resize = true;
    if (word == "landscape") {
        pages.setLandscape();
    } else if (word == "margl") {
        pages.setLeftMargin(v);
    } else if (word == "margr") {
        // RTF gives the distance from the right edge, and it is stored as an edge. On a 612-wide
        // page, 72 gives 540.
        pages.setRightMargin(page.width - v);
    } else if (word == "margt") {
        // A zero top margin is ignored. An explicit one turns off header autosizing.
        if (v > 0) {
            state.autosizeHeaders = false;
            const float delta = v - pages.topMargin();
            pages.setTopMargin(v);
            // The header bottom moves with the margin and stays at least 1. With the margin going
            // from 72 to 90, a header bottom of 60 becomes 78. The header top moves only when the
            // header would otherwise be upside down.
            pages.setHeaderBottom(std::max(1.0f, pages.headerBottom() + delta));
            if (pages.headerTop() > pages.headerBottom())
                pages.setHeaderTop(std::max(0.0f, pages.headerTop() + delta));
        }
    } else if (word == "margb") {
        if (v > 0) {
            state.autosizeFooters = false;
            // This is also an edge: 72 on a 792 page gives 720. The footer top follows by the same
            // delta, kept below page height − 1.
            const float bottom = page.height - v;
            const float delta = bottom - pages.bottomMargin();
            pages.setBottomMargin(bottom);
            pages.setFooterTop(std::min(page.height - 1.0f, pages.footerTop() + delta));
            if (pages.footerBottom() < pages.footerTop())
                pages.setFooterBottom(std::min(page.height, pages.footerBottom() + delta));
        }
    } else if (word == "paperw" || word == "paperh") {
        // Any side outside [MinPageSide, MaxPageSide] is clamped and reported as lost.
        const float side = std::clamp(v, RTFImportMethods::MinPageSide, RTFImportMethods::MaxPageSide);
        if (side != points(n))
            setLostData(element);
        if (word == "paperw") {
            // The right edge moves with the page, so the right margin keeps its distance. Going
            // from 612 to 842 moves an edge at 540 to 770.
            const float delta = side - page.width;
            pages.setPageSize(kit::makeSize(side, page.height));
            pages.setRightMargin(pages.rightMargin() + delta);
        } else {
            // A taller page shifts the bottom edge and the whole footer area down by the same
            // amount.
            const float delta = side - page.height;
            pages.setPageSize(kit::makeSize(page.width, side));
            pages.setBottomMargin(pages.bottomMargin() + delta);
            pages.setFooterTop(pages.footerTop() + delta);
            pages.setFooterBottom(pages.footerBottom() + delta);
        }
    } else if (word == "headery") {
        pages.setHeaderTop(std::min(v, page.height));
    } else if (word == "footery") {
        // This is the footer's distance from the bottom edge, and it never goes above the page's
        // top.
        pages.setFooterBottom(std::max(0.0f, page.height - v));
    } else if (word == "cols") {
        // The section's column count is recorded even for later sections, and it is never below 1.
        state.sectionColumns = std::max(1, n);
        // A later section's columns are not the pages' (told when its text
        // begins).
        if (state.laterSection)
            return;
        // A count of 1 or less leaves the pages' columns unchanged.
        if (n > 1) {
            const int count = fittingColumns(pages, n, pages.columnGutterWidth());
            if (count != n)
                setLostData(element);
            // The master frames are rebuilt only when the fitted count equals the count already in
            // place.
            resize = count == pages.columnCount();
            pages.resetDocumentColumnCount(count, pages.columnGutterWidth());
        }
    } else if (word == "colsx") {
        if (state.laterSection)
            return;
        float gutter = v;
        const int count = pages.columnCount();
        const float width = pages.rightMargin() - pages.leftMargin();
        if (count > 1) {
            // Caps the gutter so that every column keeps MinColumnWidth. With a single column the
            // gutter is stored as given.
            const float most = std::max(0.0f, (width - RTFImportMethods::MinColumnWidth * float(count)) / float(count - 1));
            if (gutter > most) {
                gutter = most;
                setLostData(element);
            }
        }
        pages.resetDocumentColumnCount(count, gutter);
        resize = false;
    }
    // Every word ends by putting the margins and areas back on the page. Anything moved is
    // reported as lost.
    if (keepPageSetupOnPage(pages))
        setLostData(element);
    if (resize)
        pages.resizeMasterTextItems();
}

void readPageNumber(RTFImportState& state, ZynMarkupElement& element)
{
    if (!state.openingFile || !state.pages || element.isTerminator())
        return;
    const std::string& word = element.text();
    // Both start words set the first page number to the word's value.
    if (word == "pgnstart" || word == "pgnstarts") {
        state.pages->setFirstPageNum(numberOf(element));
        return;
    }
    static const char* const formats[] = {"pgndec", "pgnlcrm", "pgnucrm", "pgnlcltr", "pgnucltr"};
    // A format's code is its place in the list: "pgndec" is 0 and "pgnucltr" is 4. Other words do
    // nothing.
    for (int code = 0; code < 5; ++code)
        if (word == formats[code])
            state.pages->setPageNumberFormat(code);
}

} // namespace

// Gives callers outside this file the same check and the same answer.
bool keepMarginsInside(RTFPageSetupTarget& pages) { return keepPageSetupOnPage(pages); }

void installPageHandlers()
{
    // The header and footer words and the page words are handled for the import state, not for a
    // style or a flow.
    addHandler<RTFImportState>("__readHeaderFooterInfo:", &readHeaderFooter);
    addHandler<RTFImportState>("__readMarginAndPaperInfo:", &readMarginAndPaper);
    addHandler<RTFImportState>("__readPageNumberInfo:", &readPageNumber);
}

} // namespace rtfimport

bool RTFImportMethods::openRTFFile(LayoutDocument& document, const std::string& path, bool* lostData,
                                   std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    std::unique_ptr<kit::FileWrapper> file = kit::FileWrapper::initWithPath(path);
    if (!file)
        return fail("The file cannot be read.");
    std::optional<std::string> rtf;
    const kit::FileWrapper* contents = nullptr;
    // A folder is read as a package. Only its "TXT.rtf", if that is a regular file, holds the RTF,
    // and the folder itself is passed on with the options.
    if (file->isDirectory()) {
        const auto& files = file->fileWrappers();
        if (const auto it = files.find("TXT.rtf"); it != files.end() && it->second->isRegularFile())
            rtf = it->second->regularFileContents();
        contents = file.get();
    } else if (file->isRegularFile()) {
        rtf = file->regularFileContents();
    }
    // A path that is neither a folder nor a regular file also ends here, with the folder message.
    if (!rtf)
        return fail("The folder holds no \"TXT.rtf\".");
    // A failed dispatch gives only the general message. The text of error is set only when error
    // is not null.
    if (!LayoutDocumentIOMethods::dispatchRTFStream(document, rtf, lostData, ZynImportOptions{true, contents}))
        return fail("The file could not be read.");
    return true;
}
