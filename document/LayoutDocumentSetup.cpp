/*
 * Prepares a document for use and takes it apart again. setup gives every setting still unset a
 * default: first page number, paper and page size from the preferences or the printer paper, the
 * scale, the master page, a first page and the paragraph numbering. It then ties the pages and
 * masters to the document and computes the page rectangles. emptyDocument clears the selection,
 * links, markers and canvas before it releases the columns and pages, so that nothing points at
 * freed items. documentDidRead lays out the master text columns on a master page right after
 * reading, before setup would make that page.
 */
#include "document/LayoutDocument.h"

#include "foundation/FileManagerExtensions.h"
#include "appkit/RunLoop.h"
#include "text/DocumentView.h"

#include "core/PaperSize.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleSheetEntry.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The paper the printer would use when nothing else says.
kit::Size printerPaperSize()
{
    // Letter when the paper table knows it, otherwise the literal 612 by 792.
    return kit::sizeForPaperName("Letter").value_or(kit::makeSize(612.0f, 792.0f));
}

bool isUsableSize(const kit::Size& size)
{
    // A size counts only when both sides exceed a tiny positive bound, so a zero, negative or
    // empty preference falls back to the printer paper.
    return size.width > 0.000005f && size.height > 0.000005f;
}

std::vector<LayoutDocument::NumberingLevel> defaultNumbering()
{
    // I. A. 1. a) (1) (a) i) a)
    struct Level {
        char type;
        const char* prefix;
        const char* suffix;
    };
    // Entry i of this table fills level i+1, and a null prefix leaves the record's prefix at its
    // default.
    static constexpr Level levels[8] = {{5, nullptr, "."}, {3, nullptr, "."}, {0, nullptr, "."}, {2, nullptr, ")"},
                                        {0, "(", ")"},     {2, "(", ")"},     {4, nullptr, ")"}, {2, nullptr, ")"}};
    // Nine records, with index 0 left at its default so that levels run from 1 to 8; setup stores
    // 8 as the count.
    std::vector<LayoutDocument::NumberingLevel> table(9);
    for (std::size_t i = 0; i < 8; ++i) {
        auto& record = table[i + 1];
        record.start = 1;
        record.displayType = levels[i].type;
        if (levels[i].prefix)
            record.prefix = levels[i].prefix;
        record.suffix = levels[i].suffix;
    }
    return table;
}

// The columns that go with the document's pages and master items (nothing
// else keeps them) leave their flows together: each flow forgets them all in
// one pass over its text, where a column going alone searches it each time,
// which would make emptying a long document take time in the square of its
// length.
void releaseColumnsTogether(const std::vector<std::shared_ptr<Item>>& masters,
                            const std::vector<std::unique_ptr<Page>>& pages)
{
    std::vector<std::pair<TextFlow*, TextItem*>> going;
    auto take = [&going](const std::shared_ptr<Item>& item) {
        auto* column = dynamic_cast<TextItem*>(item.get());
        // A use_count of 1 means no other shared_ptr holds the column, so only columns that this
        // release would free are gathered.
        if (column && column->flow() && item.use_count() == 1)
            going.emplace_back(column->flow(), column);
    };
    for (const auto& item : masters)
        take(item);
    for (const auto& page : pages)
        for (const auto& item : page->pageItems())
            take(item);
    // Sorting by flow, then by column, brings each flow's columns together so that one forgetItems
    // call covers them; std::less gives a total order even on unrelated pointers.
    std::sort(going.begin(), going.end(), [](const auto& a, const auto& b) {
        return std::less<>()(a.first, b.first) || (a.first == b.first && std::less<>()(a.second, b.second));
    });
    std::vector<const TextColumn*> columns;
    // Each pass takes the run [from, to) that shares one flow; entries A1 A2 B1 give a run of two
    // for A, then a run of one for B.
    for (std::size_t from = 0; from < going.size();) {
        TextFlow* flow = going[from].first;
        columns.clear();
        std::size_t to = from;
        for (; to < going.size() && going[to].first == flow; ++to)
            columns.push_back(going[to].second);
        flow->forgetItems(columns);
        // The flow may go with its last column.
        for (std::size_t k = from; k < to; ++k)
            going[k].second->leaveForgettingFlow();
        from = to;
    }
}

} // namespace

void LayoutDocument::setup()
{
    // Only fields still at their unset marker are replaced, so values read from a file are kept.
    if (pageList_.firstPageNum_ == DocumentPages::FirstPageNumNotSet)
        pageList_.firstPageNum_ = 1;
    if (pageList_.pageNumberFormat_ == -1)
        pageList_.pageNumberFormat_ = 0;
    display_.setHasViewList(true);

    if (pageList_.paperSize_.width == 0.0f)
        pageList_.paperSize_ = printerPaperSize();
    // A page width of zero means no size was read. A usable preference is taken, and its shape
    // sets the print paper: 792 by 612 gives paper 612 by 792 with orientation 1.
    if (pageList_.pageSize_.width == 0.0f) {
        const kit::Size wanted = preferences_ ? preferences_->pageSize() : kit::Size{};
        if (isUsableSize(wanted)) {
            pageList_.pageSize_ = wanted;
            const bool portrait = wanted.width <= wanted.height;
            settings_.printInfo_.paperSize = portrait ? wanted : kit::makeSize(wanted.height, wanted.width);
            settings_.printInfo_.orientation = portrait ? 0 : 1;
        } else {
            pageList_.pageSize_ = printerPaperSize();
        }
        if (preferences_) {
            // The masks keep each mode to its two low bits, values 0 to 3.
            pageList_.tileMode_ = preferences_->tileMode() & 3;
            pageList_.sidedMode_ = preferences_->sidedMode() & 3;
        }
    }
    if (settings_.printInfo_.paperSize.width == 0.0f)
        settings_.printInfo_.paperSize = pageList_.paperSize_;
    // A missing scale is taken from the print info's scaling factor when positive, otherwise 1.
    if (settings_.pageScale_ <= 0.0f)
        settings_.pageScale_ = settings_.printInfo_.scalingFactor > 0.0f ? settings_.printInfo_.scalingFactor : 1.0f;

    if (!pageList_.masterPage_)
        pageList_.masterPage_ = std::make_unique<Page>();
    pageList_.masterPage_->setDocument(this);

    // After setup there is always at least one page; pages already present are reattached and
    // their links resolved.
    if (pageList_.pages_.empty()) {
        auto page = std::make_unique<Page>();
        page->setSize(pageList_.pageSize_);
        page->setDocument(this);
        pageList_.pages_.push_back(std::move(page));
    } else {
        for (const auto& page : pageList_.pages()) {
            page->setDocument(this);
            page->resolveLinks();
        }
    }
    masters_.resolveMasterLinks();

    if (settings_.paragraphNumbering_.empty()) {
        settings_.paragraphNumbering_ = defaultNumbering();
        settings_.paragraphNumberingCount_ = 8;
    }
    // Whatever was read, setup starts on layer 1 with visibility 1, then computes the page
    // rectangles for 1.
    pageList_.whichLayer_ = 1;
    pageList_.elementsVisibility_ = 1;
    display_.setupSwitches();
    pageList_.calcPageRectsFor(1);
}

void LayoutDocument::emptyDocument()
{
    Document::emptyDocument();
    pageList_.pageNumberFormat_ = -1;
    pageList_.activePage_ = nullptr;
    pageList_.activeView_ = nullptr;
    // The items go with their pages: nothing may point at them afterwards.
    selection_.forgetItems();
    selection_.forgetLastActiveTextFlow();
    links_.linksInfo().empty();
    links_.forgetItems();
    masters_.emptyMarkers();
    canvas_.clear();
    // Must run while the masters and pages still hold the columns, and before emptyMasters drops
    // them.
    releaseColumnsTogether(masters_.masterItems(), pageList_.pages_);
    masters_.emptyMasters();
    // releaseRetired_ is invalidated before the retired and live pages are cleared.
    if (pageList_.releaseRetired_)
        pageList_.releaseRetired_->invalidate();
    pageList_.retiredPages_.clear();
    pageList_.pages_.clear();
    pageList_.masterPage_.reset();
}

void LayoutDocument::transformToNewUntitled()
{
    setTemplate(false);
    setForeign(false);
    setFilename(newUntitled(services()));
}

void LayoutDocument::documentDidRead(kit::Object*)
{
    bool text = false;
    bool runaround = false;
    // Scans until both a text item and an item that pushes text aside are found; with neither,
    // nothing needs laying out.
    for (const auto& item : masters_.masterItems()) {
        text = text || item->hasAnyTextItems();
        runaround = runaround || Page::pushesTextAside(*item);
        if (text && runaround)
            break;
    }
    if (!text && !runaround)
        return;
    // The master columns are laid out on the master page, which set-up
    // would otherwise make only later.
    if (!pageList_.masterPage_)
        pageList_.setMasterPage(std::make_unique<Page>());
    for (const auto& item : masters_.masterItems())
        item->setPage(pageList_.masterPage_.get());
    // Items that are not columns recompute the text items they contain. A column is recomputed
    // when some master pushes text aside, when it has no previous column, or when it is a display
    // column.
    for (const auto& item : masters_.masterItems()) {
        auto* column = dynamic_cast<TextItem*>(item.get());
        if (!column)
            item->recomputeTextItems();
        else if (runaround || !column->prevColumn() || column->isDisplay())
            column->recompute();
    }
}
