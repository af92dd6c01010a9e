/*
 * Keeps a text column's hold on its flow and its place in the chain of columns that share that
 * flow. flow_ is a shared pointer, so the flow lives while any column holds it, and the chain
 * links are weak. Leaving, rejoining, joining and cutting the chain all rewire both neighbours'
 * links, tell the flow which column is first, and may lay the text out again with recompute(). Any
 * step that moves the column or its chain sets changed_. Style commands go to the flow's selection
 * when there is one, and otherwise to its current paragraph.
 */
#include "items/TextItem.h"

#include "core/Coder.h"
#include "core/Color.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The switch belongs to one archive: two archives made at once may differ.
struct ArchiveTextFlows {
    // Columns carry their flows unless the coder's user turns this off; ArchiveTextFlows keeps one
    // switch per coder context.
    bool flag = true;
};

// One empty paragraph, as a new column's flow holds.
bool holdsNoText(const TextFlow& flow)
{
    // A flow with no paragraph at all fails the count test, so it counts as holding text, although
    // it brings no paragraphs.
    return flow.paragraphCount() == 1 && flow.firstParagraph()->isEmpty();
}

} // namespace

bool TextItem::archiveTextFlows(kit::Coder& coder) { return coder.readContext<ArchiveTextFlows>().flag; }
void TextItem::setArchiveTextFlows(kit::Coder& coder, bool flag) { coder.readContext<ArchiveTextFlows>().flag = flag; }

// The column gets its own flow first; changed_ is cleared after the box setters have run, so a new
// column starts out unchanged.
TextItem::TextItem(const Preferences* preferences) : ItemBox(preferences)
{
    initFlow();
    setFillOverprint(true);
    setHasFill(false);
    setHasLine(false);
    shadowOffset_ = {1.5f, 1.5f};
    shadowColor_ = kit::Color::lightGrayColor();
    changed_ = false;
}

TextItem::~TextItem()
{
    // A link a damaged stream left unchecked may point at a column that is
    // gone: it is dropped, not followed.
    if (nextUnchecked_)
        nextColumn_ = nullptr;
    if (prevUnchecked_)
        prevColumn_ = nullptr;
    // Either way the flow forgets the column, once.
    if (!disconnected_)
        removeFromTextFlowAndRecompute(false);
    else if (flow_)
        flow_->forgetItem(this);
    stopWaitingForFlow();
}

void TextItem::audit(int indent) const
{
    ItemBox::audit(indent);
    std::printf("\ttype=%d, series=%d, prev=%p, next=%p, flow=%p", textType_, columnSeries_,
                static_cast<const void*>(prevColumn_.get()), static_cast<const void*>(nextColumn_.get()),
                static_cast<const void*>(flow_.get()));
    if (const kit::Object* master = myMaster())
        std::printf(", master=%p", static_cast<const void*>(master));
    std::printf("\n");
    std::printf("Geometry: %d/%d/%d to %d/%d/%d\n", startPoint_.paragraph, startPoint_.word, startPoint_.letter,
                endPoint_.paragraph, endPoint_.word, endPoint_.letter);
    // Only a column with no previous column audits the flow, so each chain prints its flow once.
    if (!prevColumn_ && flow_)
        flow_->audit(indent);
}

// ---- Flow.

void TextItem::setFlow(TextFlow* flow)
{
    if (!flow) {
        flow_.reset();
        return;
    }
    // A flow already owned by a shared pointer is shared; otherwise the aliasing constructor with
    // an empty owner gives a pointer that does not keep the flow alive.
    if (std::shared_ptr<TextFlow> held = flow->weak_from_this().lock())
        flow_ = std::move(held);
    else
        flow_ = std::shared_ptr<TextFlow>(std::shared_ptr<TextFlow>(), flow); // its owner keeps it
}

TextFlow* TextItem::initFlow()
{
    // The new flow is built with this column, and this column's share of the old flow is released.
    flow_ = std::make_shared<TextFlow>(this);
    return flow_.get();
}

TextItem* TextItem::masterColumn() const { return dynamic_cast<TextItem*>(myMaster()); }

TextDocument* TextItem::textDocument() const
{
    ItemHost* host = this->host();
    return host ? host->textDocument() : nullptr;
}

std::vector<Item*> TextItem::runaroundItems() const
{
    ItemHost* host = this->host();
    return host ? host->runaroundItemsFor(this) : std::vector<Item*>{};
}

// ---- Hanging margins.

float TextItem::hangLeft() const
{
    const TextDocument* document = textDocument();
    // The screen hang wins only when the document prefers screen metrics and it is wider: with
    // hangLeft_ 2 and a screen value of 3 the result is 3, and with a screen value of 1 it is 2.
    if (document && document->prefersScreenMetrics() && screenHangLeft_ > hangLeft_)
        return screenHangLeft_;
    return hangLeft_;
}

float TextItem::hangRight() const
{
    const TextDocument* document = textDocument();
    if (document && document->prefersScreenMetrics() && screenHangRight_ > hangRight_)
        return screenHangRight_;
    return hangRight_;
}

// ---- Layout and the chain.

void TextItem::flowAroundResizedHeadline()
{
    if (!headlineResized_)
        return;
    // The flag is cleared before the host check, so a column off a page drops the request and does
    // not keep it.
    headlineResized_ = false;
    ItemHost* host = this->host();
    if (!host)
        return;
    host->itemDidChange(this);
    // The text around it moved: shown again.
    if (TextDocument* document = textDocument())
        document->notifyUpdate(nullptr, nullptr);
}


TextParagraph* TextItem::recompute()
{
    // The hangs are zeroed so that the new layout can set them again from scratch.
    hangLeft_ = hangRight_ = screenHangLeft_ = screenHangRight_ = 0.0f;
    if (!flow_)
        return nullptr;
    // Every paragraph from the column's start to the end of the flow is marked for layout, because
    // later columns' text may move too.
    flow_->dirtyFrom(startPoint_.paragraph, INT_MAX);
    TextParagraph* paragraph = flow_->paragraphAtIndex(startPoint_.paragraph);
    if (paragraph)
        paragraph->recompute();
    return paragraph;
}

void TextItem::removeFromTextFlowAndRecompute(bool recompute)
{
    TextItem* previous = prevColumn_.get();
    TextItem* next = nextColumn_.get();
    // Only links that point back here are moved: a neighbour of another
    // chain keeps its own.
    if (previous && previous->nextColumn_ == this)
        previous->nextColumn_ = next;
    if (next && next->prevColumn_ == this)
        next->prevColumn_ = previous;
    // The previous column lays out again, so its text now runs on past the gap this column leaves.
    if (previous) {
        if (recompute)
            previous->recompute();
    } else if (flow_ && flow_->firstTextItem() == this) {
        // The flow must never name a column that left it as its first.
        TextItem* heir = next && next->flow_ == flow_ ? next : nullptr;
        flow_->setFirstTextItem(heir);
        if (recompute && heir)
            heir->recompute();
    }
    if (flow_)
        flow_->forgetItem(this);
    // The column keeps prevColumn_ and nextColumn_ so relinkInTextFlow can find its old place;
    // disconnected_ makes other chain walks skip it.
    disconnected_ = true;
    changed_ = true;
}

void TextItem::leaveForgettingFlow()
{
    // Unlike removeFromTextFlowAndRecompute, this does no forgetItem, does not hand over the
    // first-column role and does no layout; the caller's flow is assumed to have forgotten the
    // column already.
    TextItem* previous = prevColumn_.get();
    TextItem* next = nextColumn_.get();
    if (previous && previous->nextColumn_ == this)
        previous->nextColumn_ = next;
    if (next && next->prevColumn_ == this)
        next->prevColumn_ = previous;
    disconnected_ = true;
    changed_ = true;
    flow_.reset();
}

bool TextItem::relinkInTextFlow(bool recompute)
{
    // Neighbours that went, or left the flow, are no neighbours any more.
    const auto inChain = [&](const TextItem* c) { return c && c->flow_ == flow_ && !c->disconnected_; };
    TextItem* previous = inChain(prevColumn_.get()) ? prevColumn_.get() : nullptr;
    TextItem* next = inChain(nextColumn_.get()) ? nextColumn_.get() : nullptr;
    // Example: B is removed from A–B–C and keeps A and C. A's next is C and C's previous is A, so
    // B fits back between them. If D had been put in between, A's next would be D and B would not
    // fit.
    const bool fits = flow_ && flow_->paragraphCount() > 0 &&
                      (previous ? previous->nextColumn() == next : flow_->firstTextItem() == next) &&
                      (!next || next->prevColumn() == previous);
    if (!fits) {
        // A page's copy of a flowing master goes where its page puts it:
        // right after the column of the chain that comes before it in page
        // order, whatever the chain holds meanwhile (a page added while this
        // one was out, or another of a run put back before it).
        if (!(flow_ && flow_->paragraphCount() > 0 && previous && masterColumn()))
            return false;
        previous = columnBeforeInPageOrder();
        if (!previous)
            return false;
        next = previous->nextColumn();
    }
    // Both directions are set, so each neighbour points back at this column.
    prevColumn_ = previous;
    nextColumn_ = next;
    if (next)
        next->prevColumn_ = this;
    if (previous) {
        previous->nextColumn_ = this;
        if (recompute)
            previous->recompute();
    } else {
        // With no previous column, this column becomes the flow's first column, and it lays out
        // the text from its own start.
        flow_->setFirstTextItem(this);
        if (recompute)
            this->recompute();
    }
    disconnected_ = false;
    changed_ = true;
    return true;
}

TextItem* TextItem::columnBeforeInPageOrder() const
{
    const ItemHost* onPage = host();
    const TextDocument* document = textDocument();
    if (!flow_ || !onPage || !document)
        return nullptr;
    // Where a column stands: its page, then its place on the page.
    const auto placeOf = [document](const TextItem* column) -> std::pair<int, int> {
        ItemHost* host = column->host();
        // A column whose host or page the document cannot find gets (-1,-1), and the loop below
        // skips it.
        const int index = host ? document->indexOfPage(host->page()) : TextDocument::PageNotFound;
        if (index == TextDocument::PageNotFound)
            return {-1, -1};
        return {index, host->placeOfItem(column)};
    };
    const std::pair<int, int> here = placeOf(this);
    if (here.first < 0)
        return nullptr;
    TextItem* before = nullptr;
    std::pair<int, int> best{-1, -1};
    TextItem* first = textItemOf(flow_->firstTextItem());
    for (TextItem* at = first; at;) {
        if (at != this && at->flow_ == flow_ && !at->disconnected_) {
            const std::pair<int, int> place = placeOf(at);
            // Pairs compare by page first, then by place on the page. The >= test lets a later
            // column in the chain win a tie. Example: with here = (3,2), the candidates (1,5) and
            // (3,0) leave (3,0) as best.
            if (place.first >= 0 && place < here && place >= best) {
                best = place;
                before = at;
            }
        }
        at = at->nextColumn_.get();
        // The walk stops when the chain wraps around to its first column, so a circular chain is
        // not followed forever.
        if (at == first)
            break;
    }
    return before;
}

void TextItem::takeEmptyFlow()
{
    // The old flow forgets the column before flow_ is replaced, because after that the column no
    // longer holds a pointer to it.
    if (flow_)
        flow_->forgetItem(this);
    initFlow();
    startPoint_ = {0, 0, 0};
    nextColumn_ = prevColumn_ = nullptr;
    disconnected_ = false;
    changed_ = true;
    recompute();
}

template <class F>
void TextItem::forEachToEnd(F&& f)
{
    for (TextItem* at = this; at;) {
        // The next link is read before f runs, so f may change at's links without cutting the walk
        // short.
        TextItem* next = at->nextColumn_.get();
        f(at);
        if (next == this)
            break;
        at = next;
    }
}

void TextItem::joinColumn(TextItem* column)
{
    if (!column || column == this)
        return;
    std::shared_ptr<TextFlow> joined = column->flow_;
    // The links are set before the flows merge, so the forEachToEnd calls below reach the joined
    // column's successors.
    nextColumn_ = column;
    column->prevColumn_ = this;
    if (flow_ && joined && joined != flow_) {
        // A flow without text (a new column's one empty paragraph) brings
        // no paragraph, and gives way to text that joins it: the chain
        // starts with its text, and two new columns share one paragraph.
        const bool bringsText = !holdsNoText(*joined);
        TextParagraph* givesWay = bringsText && holdsNoText(*flow_) ? flow_->firstParagraph() : nullptr;
        // Moved paragraphs start in the column that shows this flow's last paragraph, so layout
        // carries on from there.
        TextItem* last = flow_->lastParagraph() ? textItemOf(flow_->lastParagraph()->lastItem()) : nullptr;
        while (bringsText && joined->paragraphCount() > 0) {
            std::unique_ptr<TextParagraph> moved = joined->removeParagraph(joined->firstParagraph());
            moved->setFirstItem(last);
            flow_->addParagraph(std::move(moved));
        }
        // The empty paragraph is removed only after the joined text has been moved in, so the flow
        // is never left with no paragraph.
        if (givesWay)
            flow_->removeParagraph(givesWay);
        joined->forgetItem(column);
        // The joined column and every column after it take this flow. When both already share one
        // flow, no paragraphs move and no flow is reassigned.
        column->forEachToEnd([&](TextItem* at) { at->flow_ = flow_; });
    } else if (flow_ && !joined) {
        column->forEachToEnd([&](TextItem* at) { at->flow_ = flow_; });
    }
    // The joined flow goes with the last column that held it.
    joined.reset();
    recompute();
    changed_ = true;
}

void TextItem::unlinkColumn()
{
    TextItem* next = nextColumn_.get();
    nextColumn_ = nullptr;
    if (next) {
        // old is kept alive here so that forgetItem can still reach it while each cut-off column
        // lets go of it.
        std::shared_ptr<TextFlow> old = flow_;
        next->prevColumn_ = nullptr;
        auto fresh = std::make_shared<TextFlow>(next);
        // All cut-off columns take the fresh flow and start at paragraph 0 before any of them lays
        // out, so no layout sees a mix of the two flows.
        next->forEachToEnd([&](TextItem* at) {
            if (old)
                old->forgetItem(at);
            at->flow_ = fresh;
            at->setDirty(true);
            at->startPoint_ = {0, 0, 0};
        });
        next->forEachToEnd([](TextItem* at) { at->recompute(); });
    }
    recompute();
    changed_ = true;
}

void TextItem::emptyAndDisconnect()
{
    // Unlike takeEmptyFlow, the old flow is not told, the column is marked disconnected, and
    // nothing is laid out again.
    initFlow();
    startPoint_ = {0, 0, 0};
    nextColumn_ = prevColumn_ = nullptr;
    disconnected_ = true;
}

TextItem* TextItem::_findEndOfFlow(int direction)
{
    TextItem* at = this;
    for (;;) {
        TextItem* step = direction == 1 ? at->prevColumn_.get() : at->nextColumn_.get();
        // The walk stops at a missing link, a wrap back to this column, a column on another page,
        // or when the column stepped from has master flags that differ from this one's.
        if (!step || step == this || step->page() != page() || at->masterFlags() != masterFlags())
            return at;
        at = step;
    }
}

// ---- Geometry that marks the column changed.

ItemHost* TextItem::setPage(ItemHost* host)
{
    const ItemHost* old = this->host();
    const kit::Point was = old ? old->pageRect().origin : kit::Point{0, 0};
    const kit::Point now = host ? host->pageRect().origin : kit::Point{0, 0};
    // Only a change in the page's origin marks the column changed; moving it to another page with
    // the same origin does not.
    if (was.x != now.x || was.y != now.y)
        changed_ = true;
    return Item::setPage(host);
}

void TextItem::updatePositionOnPage(Page* page)
{
    (void)page;
    // Setting the same origin again places the frame against the page it is on now.
    setFrameOrigin(frame_.origin);
}

void TextItem::moveTo(float x, float y, bool recompute)
{
    ItemBox::moveTo(x, y, recompute);
    changed_ = true;
}

void TextItem::scaleUnitSquareToSize(kit::Size scale)
{
    ItemBox::scaleUnitSquareToSize(scale);
    changed_ = true;
}

// ---- Styles.

bool TextItem::canAcceptStyle(std::string_view styleClass) const
{
    return styleClass == "StyleParagraph" || styleClass == "StyleGraphic";
}

StyleParagraph* TextItem::paragraphStyle() const
{
    TextParagraph* current = flow_ ? flow_->currentParagraph() : nullptr;
    return current ? current->paragraphStyle() : nullptr;
}

kit::Font* TextItem::font() const
{
    // The font comes from the flow's paragraph style, not from the current paragraph's style as in
    // paragraphStyle().
    return flow_ && flow_->paragraphStyle() ? flow_->paragraphStyle()->font() : nullptr;
}

// The selection carries these once it exists; until then the caret's
// paragraph takes them.
void TextItem::setRuler(const StyleParagraph* style)
{
    TextSelection* selection = flow_ ? flow_->textSelection() : nullptr;
    // A selection that refuses the ruler, or no selection at all, sends the ruler to the caret's
    // paragraph. The typing style is retaken in every case.
    if (!(selection && selection->setRuler(style)))
        if (TextParagraph* current = flow_ ? flow_->currentParagraph() : nullptr)
            current->setRuler(style, true);
    if (flow_)
        flow_->retakeTypingStyle();
}

void TextItem::setStylePara(const StyleParagraph* style)
{
    if (TextSelection* selection = flow_ ? flow_->textSelection() : nullptr)
        selection->setStylePara(style);
    else if (TextParagraph* current = flow_ ? flow_->currentParagraph() : nullptr)
        current->setStyleParaAndUpdate(style, true);
    if (flow_)
        flow_->retakeTypingStyle();
    if (TextDocument* document = textDocument())
        document->setEdited(true);
}

void TextItem::localizeNamedParaStyle()
{
    if (TextSelection* selection = flow_ ? flow_->textSelection() : nullptr)
        selection->localizeNamedParaStyle(nullptr);
    else if (TextParagraph* current = flow_ ? flow_->currentParagraph() : nullptr)
        current->localizeNamedParaStyle();
    if (TextDocument* document = textDocument())
        document->setEdited(true);
}

void TextItem::setTextColor(const kit::ColorRef& color)
{
    if (!flow_)
        return;
    if (TextSelection* selection = flow_->textSelection())
        selection->setTextColor(color);
    else if (StyleChar* typing = flow_->charStyle())
        typing->setColor(color); // what is typed next
}

void TextItem::resolveStyles(TextDocument* pastedInto)
{
    // Columns with a neighbour are skipped, and so is a column with no flow.
    if (prevColumn_ || nextColumn_ || !flow_)
        return;
    TextDocument* document = textDocument();
    // A pasted column on no page yet resolves against the document it is
    // pasted into.
    if (!document)
        document = pastedInto;
    StyleInfo* sheet = document ? document->styleInfo() : nullptr;
    if (!sheet)
        return;
    for (const auto& paragraph : flow_->paragraphList()) {
        StyleParagraph* style = paragraph->paragraphStyle();
        StyleParagraph* root = style ? style->rootStyle() : nullptr;
        if (!root || !root->isNamedStyle())
            continue;
        // The style sheet is searched by the root style's name. A paragraph is rebased only when a
        // different style object of that name is found.
        auto* found = dynamic_cast<StyleParagraph*>(sheet->styleWithName(root->rootName(), sheet->paragraphStyles()));
        if (found && found != root)
            paragraph->setBasedOnStyle(found);
    }
}

void TextItem::resolveInDocument(TextDocument* document)
{
    // Every column of the chain is told; the flow must hear it once.
    if (flow_ && flow_->firstTextItem() == this)
        flow_->resolveInDocument(document);
}

void TextItem::pleaseListFlows(std::vector<TextFlow*>& flows) const
{
    // Only the flow's first column adds the flow, and std::find keeps the same flow from being
    // listed twice.
    if (!flow_ || flow_->firstTextItem() != this)
        return;
    if (std::find(flows.begin(), flows.end(), flow_.get()) == flows.end())
        flows.push_back(flow_.get());
}
