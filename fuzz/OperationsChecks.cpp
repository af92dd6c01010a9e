// The invariants held after every operation: every back reference names
// something alive, the document's own audit is clean, the window shows what
// a fresh repaint shows, and the layout equals a fresh full layout.
// Saving and reading back is an operation of its own.

#include "OperationsModel.h"

#include "platform/appkit/tests/FreshRepaint.h"
#include "text/tests/LayoutInvariant.h"

#include "appkit/Window.h"
#include "document/LayoutDocument.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz::ops {

namespace {

// The text columns of a document: the pages' and the master items'.
std::vector<TextItem*> allColumns(const LayoutDocument& document)
{
    // Page items are collected first, then master items. Only direct page items are cast, so
    // columns inside groups are not included.
    std::vector<TextItem*> columns;
    for (const auto& page : document.pageList().pages())
        for (const auto& item : page->pageItems())
            if (auto* column = dynamic_cast<TextItem*>(item.get()))
                columns.push_back(column);
    for (const auto& item : document.masters().masterItems())
        if (auto* column = dynamic_cast<TextItem*>(item.get()))
            columns.push_back(column);
    return columns;
}

} // namespace

std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l, r;
    std::vector<std::string> before;
    for (int n = 0;; ++n) {
        const bool moreL = bool(std::getline(x, l)), moreR = bool(std::getline(y, r));
        // Both ending at the same step means the line counts are equal and every line matched.
        if (!moreL && !moreR)
            return "none";
        // One side ending before the other also counts as a difference; the missing side is shown
        // as "(nothing)".
        if (!moreL || !moreR || l != r) {
            // The lines both had just before, for their context.
            std::string shown = "line " + std::to_string(n) + ":\n";
            for (const std::string& same : before)
                shown += "    both:  " + same + "\n";
            return shown + "    was:   " + (moreL ? l : "(nothing)") + "\n    fresh: " + (moreR ? r : "(nothing)");
        }
        before.push_back(l);
        // Keeps a sliding window of at most three earlier lines; the fourth push drops the oldest.
        if (before.size() > 3)
            before.erase(before.begin());
    }
}

// ---- Back references.

std::string linkProblems(const LayoutDocument& doc)
{
    // Returns the first problem found as a sentence, or an empty string when every check passes.
    // The checks run in a fixed order, so the message names the earliest kind of failure.
    if (doc.pageList().numPages() < 1)
        return "the document has no page";
    std::set<const kit::Object*> live;
    std::set<const Page*> pages;
    // A group's members keep their links (a column in a group goes on
    // in its chain).
    std::function<void(const Item*)> add = [&](const Item* item) {
        // Group members are added recursively, so a column inside a group counts as live for its
        // neighbours' chain checks.
        live.insert(item);
        if (const auto* group = dynamic_cast<const ItemGroup*>(item))
            for (const auto& member : group->items())
                add(member.get());
    };
    for (const auto& page : doc.pageList().pages()) {
        pages.insert(page.get());
        for (const auto& item : page->pageItems())
            add(item.get());
    }
    // masters holds the master items together with the header, footer and footnote markers, and a
    // column's myMaster must be one of them. Master items are also added to live, so a chain that
    // reaches a master column passes.
    std::set<const kit::Object*> masters;
    for (const auto& item : doc.masters().masterItems()) {
        live.insert(item.get());
        masters.insert(item.get());
    }
    for (const auto* list : {&doc.masters().headers(), &doc.masters().footers(), &doc.masters().footnotes()})
        for (const TextWordSpecial* marker : *list)
            masters.insert(marker);
    auto where = [&](const Item* item) { return whereIn(doc, item); };

    // Each page item must name, by pointer, the very page whose list holds it.
    for (std::size_t p = 0; p < doc.pageList().pages().size(); ++p)
        for (const auto& item : doc.pageList().pages()[p]->pageItems())
            if (item->page() != doc.pageList().pages()[p].get())
                return where(item.get()) + " names another page as its own";
    // A master item may name no page, the master page, or a page that is still in the list.
    for (const auto& item : doc.masters().masterItems())
        if (item->page() && item->page() != doc.pageList().masterPage() && !pages.count(item->page()))
            return where(item.get()) + " names a page that is gone";
    for (const kit::Object* object : live) {
        const auto* column = dynamic_cast<const TextItem*>(object);
        if (!column)
            continue;
        const std::string at = where(column);
        // Disconnected columns skip the chain checks. A connected neighbour must be live, must
        // name this column back, and, for the next column, must show the same flow.
        if (column->nextColumn() && !column->isDisconnected()) {
            if (!live.count(column->nextColumn()))
                return at + ": its next column is gone";
            if (column->nextColumn()->prevColumn() != column)
                return at + ": its next column does not name it as the previous one";
            if (column->nextColumn()->flow() != column->flow())
                return at + ": its next column shows another flow";
        }
        if (column->prevColumn() && !column->isDisconnected()) {
            if (!live.count(column->prevColumn()))
                return at + ": its previous column is gone";
            if (column->prevColumn()->nextColumn() != column)
                return at + ": its previous column does not name it as the next one";
        }
        if (column->myMaster() && !masters.count(column->myMaster()))
            return at + ": its master is gone";
        // If the flow has no first text item, this check is skipped.
        const TextItem* first = column->flow() ? textItemOf(column->flow()->firstTextItem()) : nullptr;
        if (first && !live.count(first))
            return at + ": the first column of its flow is gone";
    }
    // A selected item that is no longer live is reported by class name, with "(headline)" added
    // for a TextItem that isDisplay.
    for (const Item* item : doc.selection().selected())
        if (!live.count(item))
            return "the selection holds an item that is gone: " + item->className() +
                   (dynamic_cast<const TextItem*>(item) && static_cast<const TextItem*>(item)->isDisplay()
                        ? " (headline)"
                        : "");
    if (doc.selection().activeTextItem() && !live.count(doc.selection().activeTextItem()))
        return "the active column is gone";
    // The active entry may be the run that stands for collapsed pages.
    const auto& displayed = doc.canvas().displayedPages();
    // The active page passes if it is a live page or one of the canvas's displayed pages.
    if (doc.pageList().activePage() && !pages.count(doc.pageList().activePage()) &&
        std::find(displayed.begin(), displayed.end(), doc.pageList().activePage()) == displayed.end())
        return "the active page is gone";
    return {};
}

void Model::checkLinks() const
{
    // failed prints the trace and aborts, so the first problem ends the run.
    if (const std::string problem = linkProblems(*document_); !problem.empty())
        failed(problem);
}

// ---- The document's audit.

std::string auditProblems(const LayoutDocument& document)
{
    // The audit lists on standard output: caught in a memory file.
    static const int memory = memfd_create("scrivly-audit", 0);
    // Both descriptors are made once per process and reused. savedOut is a duplicate of the
    // original standard output, used to restore it after each audit.
    static const int savedOut = dup(1);
    if (memory < 0 || savedOut < 0)
        return "cannot catch the audit";
    // Flushing before the redirect keeps earlier buffered output out of the memory file. Flushing
    // after the audit keeps the audit's output from reaching the restored standard output.
    std::fflush(stdout);
    // Truncating and rewinding empty out the previous call's text, so only this audit's lines are
    // read back.
    if (ftruncate(memory, 0) != 0 || lseek(memory, 0, SEEK_SET) != 0 || dup2(memory, 1) < 0)
        return "cannot catch the audit";
    document.audit(0);
    std::fflush(stdout);
    dup2(savedOut, 1);
    // The end offset is the text's length; a negative result gives an empty string.
    const off_t size = lseek(memory, 0, SEEK_END);
    std::string text(std::size_t(size > 0 ? size : 0), '\0');
    if (pread(memory, text.data(), text.size(), 0) != ssize_t(text.size()))
        return "cannot read the audit back";
    // "Serial n, item p(q)": q is the item found again by its own number.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Any line that starts with "Stale style reference" fails at once.
        if (line.rfind("Stale style reference", 0) == 0)
            return "the audit shows " + line;
        const auto at = line.find("Serial ");
        if (at == std::string::npos)
            continue;
        // Lines that lack "item ", "(" or ")" are skipped. Looking from npos finds nothing, so a
        // missing "item " also ends up here.
        const auto open = line.find("item "), paren = line.find('(', open), close = line.find(')', paren);
        if (open == std::string::npos || paren == std::string::npos || close == std::string::npos)
            continue;
        // open + 5 skips the five characters of "item ".
        const std::string item = line.substr(open + 5, paren - open - 5);
        const std::string again = line.substr(paren + 1, close - paren - 1);
        // "Serial 7, item 12(12)" passes. "Serial 7, item 12(9)" fails, and so does any serial 0,
        // such as "Serial 0, item 3(3)".
        if (item != again || line.compare(at, 9, "Serial 0,") == 0)
            return "the audit shows a stale object link: " + line;
    }
    return {};
}

std::string pictureProblems(const LayoutDocument& document)
{
    // A placed picture that is not linked to a file must still hold its image. Links whose item is
    // not a PlacedItem are skipped, and a link with no filename is shown as "no name".
    for (GraphicLink* link : document.links().linksInfo().links()) {
        const auto* picture = dynamic_cast<const PlacedItem*>(link->linkItem());
        if (picture && !picture->isLinked() && !picture->sourceImage())
            return "a picture held in the document lost its data: " + whereIn(document, picture) + " (" +
                   link->filename().value_or("no name") + ")";
    }
    return {};
}

void Model::checkAudit() const
{
    if (const std::string problem = auditProblems(*document_); !problem.empty())
        failed(problem);
    if (const std::string problem = pictureProblems(*document_); !problem.empty())
        failed(problem);
}

// ---- The window against a fresh repaint.

void Model::checkRepaint()
{
    // Pending drawing is flushed first, so the window reflects every invalidation before it is
    // compared with a fresh repaint.
    window_->displayIfNeeded();
    const repaint::Mismatch mismatch = repaint::compareWithFreshRepaint(*window_, *view_, Trace::printing());
    if (mismatch.any())
        failed("the window: " + mismatch.describe());
}

// ---- Incremental layout against a fresh full layout.

void Model::checkLayout()
{
    // Held by shared pointer: a full layout may take pages, and their
    // columns, away.
    std::vector<std::shared_ptr<TextFlow>> flows;
    // Chained columns share one flow, so each flow is listed once, by pointer. The flow number in
    // a message follows page columns first, then master columns.
    for (TextItem* column : allColumns(*document_))
        if (column->sharedFlow() && std::find(flows.begin(), flows.end(), column->sharedFlow()) == flows.end())
            flows.push_back(column->sharedFlow());
    for (std::size_t f = 0; f < flows.size(); ++f) {
        // An empty result means the incremental layout matches a fresh full layout.
        const std::string wrong = layoutcheck::differenceFromFullLayout(*flows[f]);
        if (!wrong.empty())
            failed("flow " + std::to_string(f) + ": the layout differs from a fresh full layout:\n" + wrong);
    }
}

} // namespace fuzz::ops
