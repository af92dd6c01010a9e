// The flow proxy and the flow protocol.

#include "bundles/remotix/ScrivlyRemoteFlow.h"

#include "app/ScrivlyDocument.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteParagraph.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Border.h"
#include "foundation/StyleParagraph.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "view/PageView.h"

// Wraps one text flow for remote clients and holds it only through a weak link, so every method
// first checks that the flow still exists and either returns early or raises. The flow's document
// comes from the page of its first text frame, or else from the flow's own document through
// DocumentTextServices. Every editing path works the same way: it changes the flow, recomputes
// dirty paragraphs, usually marks the document edited, and then repaints the main view through
// refresh. addFlowOperations maps each wire selector to a lambda that finds this proxy through
// self or flow, and some entries are tagged Edits. initOnRealFlow must run before anything else,
// because until it does the link is empty and every call falls through.
void ScrivlyRemoteFlow::initOnRealFlow(TextFlow* flow)
{
    flow_ = flow;
}

const void* ScrivlyRemoteFlow::realObject() const
{
    return flow_.get();
}

LayoutDocument* ScrivlyRemoteFlow::document() const
{
    return documentOf(flow_.get());
}

// Answers a one-element list when the flow has a document and an empty list otherwise, so a flow
// with no frames reports no changed documents.
std::vector<LayoutDocument*> ScrivlyRemoteFlow::changedDocuments() const
{
    if (LayoutDocument* d = document())
        return {d};
    return {};
}

// A null flow gives null, and so does a flow whose first item is not a TextItem. A frame that sits
// on a page answers that page's document. A frame on no page falls back to the document the flow
// itself belongs to.
LayoutDocument* ScrivlyRemoteFlow::documentOf(TextFlow* flow)
{
    TextItem* first = flow ? textItemOf(flow->firstTextItem()) : nullptr;
    if (!first)
        return nullptr;
    if (Page* page = first->page())
        return page->document();
    return DocumentTextServices::documentOf(flow->document());
}

// Answers null both when there is no document and when the document's main view is not a PageView.
PageView* ScrivlyRemoteFlow::mainView() const
{
    LayoutDocument* d = document();
    return d ? dynamic_cast<PageView*>(d->display().mainView()) : nullptr;
}

// The active text item counts only when it shows this flow. Otherwise the flow's first frame is
// used, and when a main view exists it is put into editing and made the active item, so the next
// call finds it as the active item. Without a document or view, the first frame is returned
// without being activated.
TextItem* ScrivlyRemoteFlow::editedItem() const
{
    TextFlow* flow = flow_.get();
    LayoutDocument* d = document();
    if (!flow)
        return nullptr;
    if (TextItem* active = d ? d->selection().activeTextItem() : nullptr; active && active->flow() == flow)
        return active;
    // Typing goes into this flow's own frame, never another flow's.
    TextItem* first = textItemOf(flow->firstTextItem());
    if (first && d)
        if (PageView* view = mainView()) {
            view->beginEditingItem(first);
            d->selection().setActiveTextItem(first);
        }
    return first;
}

// Repaints the main view for the active text item alone when there is one, and with no item list
// otherwise.
void ScrivlyRemoteFlow::refresh() const
{
    LayoutDocument* d = document();
    if (!d)
        return;
    if (TextItem* item = d->selection().activeTextItem()) {
        std::vector<kit::Object*> items{item};
        d->display().notifyUpdate(d->display().mainView(), &items);
    } else {
        d->display().notifyUpdate(d->display().mainView(), nullptr);
    }
}

// A missing paragraph fails. An empty paragraph accepts only word 0, letter 0. Otherwise the word
// must exist and the letter must lie in 0..length inclusive, so for a word of length 3 letters 0
// to 3 pass and 4 fails.
bool ScrivlyRemoteFlow::isPointInFlow(const TextFlow& flow, const textPoint& point)
{
    TextParagraph* paragraph = flow.paragraphAtIndex(point.paragraph);
    if (!paragraph)
        return false;
    if (paragraph->wordCount() == 0)
        return point.word == 0 && point.letter == 0;
    TextWord* word = paragraph->wordAtIndex(point.word);
    return word && point.letter >= 0 && point.letter <= int(word->length());
}

// Both the flow and a frame are needed. Calling editedItem may, as a side effect, activate the
// flow's first frame before the key is processed.
void ScrivlyRemoteFlow::addByte(int code)
{
    TextFlow* flow = flow_.get();
    TextItem* item = editedItem();
    if (!flow || !item)
        return;
    // The one place where a value is cut: a key code is 16 bits.
    flow->processKey(static_cast<std::uint16_t>(code), mainView(), item);
}

// The caret is first moved to the flow's last point, so the text always lands at the end whatever
// was selected. The loop stops early if there is no current paragraph.
void ScrivlyRemoteFlow::appendString(const std::string& text)
{
    TextFlow* flow = flow_.get();
    if (!flow)
        return;
    textPoint end{};
    flow->lastTextPoint(&end);
    flow->setCurrentPoint(&end);
    // At the flow's own end, each line end a new paragraph.
    for (std::size_t i = 0; i < text.size(); ++i) {
        TextParagraph* paragraph = flow->currentParagraph();
        if (!paragraph)
            break;
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A CR followed by LF is skipped so the pair makes one paragraph break, LF is turned into
        // CR, and a lone CR passes through unchanged; "a\r\nb" thus adds 'a', '\r', 'b'.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        paragraph->addByte(c == '\n' ? '\r' : c, true, true);
    }
    flow->recomputeAllDirtyParagraphs();
    flow->markDocumentEdited();
    refresh();
}

// With a selection the anchor's paragraph is used; otherwise the flow's current point is used. Any
// index outside 0..count-1 becomes -1, so with 5 paragraphs an index of 5 answers -1.
int ScrivlyRemoteFlow::currentParagraphIndex() const
{
    TextFlow* flow = flow_.get();
    if (!flow)
        return -1;
    int index = -1;
    if (TextSelection* selection = flow->textSelection()) {
        index = selection->anchorPoint()->paragraph;
    } else {
        textPoint point{};
        flow->getCurrentTextPoint(&point);
        index = point.paragraph;
    }
    return index >= 0 && index < flow->paragraphCount() ? index : -1;
}

TextParagraph* ScrivlyRemoteFlow::currentParagraph() const
{
    TextFlow* flow = flow_.get();
    const int index = currentParagraphIndex();
    return flow && index >= 0 ? flow->paragraphAtIndex(index) : nullptr;
}

// Selects from the paragraph's first point to its last, passing type, tail and tag through
// unchanged, then puts the caret at the last point. A null flow or null paragraph does nothing.
void ScrivlyRemoteFlow::selectParagraphReal(TextParagraph* paragraph, int type, bool tail, int tag)
{
    TextFlow* flow = flow_.get();
    if (!flow || !paragraph)
        return;
    textPoint first{}, last{};
    paragraph->firstTextPoint(&first);
    paragraph->lastTextPoint(&last);
    flow->drawAndSetSelectionType(type, &first, &last, tail, mainView(), tag);
    flow->setCurrentPoint(&last);
}

// Checks the point before touching the selection and raises NSRangeException if it falls outside
// the flow. Passing the same point as both ends collapses the selection to a caret.
void ScrivlyRemoteFlow::setInsertPoint(int paragraph, int word, int letter)
{
    TextFlow* flow = flow_.get();
    if (!flow)
        return;
    textPoint point{paragraph, word, letter};
    if (!isPointInFlow(*flow, point))
        kit::Exception::raise("NSRangeException", "a text point outside the flow");
    flow->drawAndSetSelectionType(0, &point, &point, false, mainView(), 20);
    flow->setCurrentPoint(&point);
    refresh();
}

// The !(x > 0) tests also reject NaN sizes. With scaleToSize, sx and sy are target sizes that get
// turned into factors: a 200x100 frame asked for 50x50 gives factors 0.25 and 0.5. Without it they
// are factors, so 2 and 3 make it 400x300. Factors of 1 and 1 without scaleToSize leave the frame
// untouched, and so does a zero-size frame.
void ScrivlyRemoteFlow::insertInlineGraphic(const std::string& path, const std::optional<std::string>& name,
                                            float sx, float sy, bool scaleToSize)
{
    TextFlow* flow = flow_.get();
    if (!flow || !(sx > 0) || !(sy > 0))
        return;
    if (path.empty() || path.find('\0') != std::string::npos)
        kit::Exception::raise("NSInvalidArgumentException", "not a path");
    std::string why;
    TextWord* word = flow->addGraphic(InlineImage::Source::path(path), false, &why);
    if (!word)
        kit::Exception::raise("NSInvalidArgumentException", why.empty() ? "the file is no picture" : why);
    auto* special = dynamic_cast<TextWordSpecial*>(word);
    auto* graphic = special ? dynamic_cast<Item*>(special->objectReference()) : nullptr;
    if (graphic) {
        if (name)
            graphic->setName(*name);
        kit::Rect frame = graphic->frame();
        if (frame.size.width > 0 && frame.size.height > 0 && !(sx == 1 && sy == 1 && !scaleToSize)) {
            const float fx = scaleToSize ? sx / frame.size.width : sx;
            const float fy = scaleToSize ? sy / frame.size.height : sy;
            frame.size.width *= fx;
            frame.size.height *= fy;
            graphic->setFrame(frame, false);
        }
    }
    // The word's paragraph is recomputed and marked dirty so that the flow-wide recompute that
    // follows lays it out again.
    if (TextParagraph* p = word->paragraph()) {
        p->recomputeAllWords();
        p->setDirty(true);
    }
    flow->recomputeAllDirtyParagraphs();
    refresh();
}

// Raises unless the flow is in a ScrivlyDocument and has a current paragraph. The product
// rows*cols is computed in long long so a huge pair cannot wrap past the 10000 cap, and cols stays
// within short for setColumnCount. For margins 72 and 540 the text width is 468; three columns of
// 100 leave 168 of slack, so justification 1 starts at 240, any other nonzero value starts at 156,
// and 0 starts at 72. A table 32 wider than the text shifts left from 72 to 40. If it is wider by
// more than the left margin, it starts at 0.
TableDefinition* ScrivlyRemoteFlow::addTableWithJustification(int justification, int rows, int cols, float w)
{
    TextFlow* flow = flow_.get();
    LayoutDocument* d = document();
    auto* wp = dynamic_cast<ScrivlyDocument*>(d);
    TextParagraph* start = currentParagraph();
    if (!flow || !wp || !start)
        kit::Exception::raise("NSInvalidArgumentException", "the flow is in no word-processor document");
    // Bounds the program's tables live with.
    if (rows < 0 || cols < 1 || cols > 32767 || (long long)rows * cols > 10000 || !(w > 0))
        kit::Exception::raise("NSRangeException", "a table of that size is not made");
    // The starting paragraph's style is copied before any break, so the paragraph placed after the
    // table can get it back.
    std::unique_ptr<StyleParagraph> s0 = start->paragraphStyle()->copy();
    float left = wp->leftMargin();
    const float textWidth = wp->rightMargin() - left;
    const float tableWidth = float(cols) * w;
    float slack = 0;
    if (tableWidth <= textWidth)
        slack = textWidth - tableWidth;
    else if (tableWidth - textWidth <= left)
        left -= tableWidth - textWidth;
    else
        left = 0;
    if (justification == 1)
        left += slack;
    else if (justification != 0)
        left += slack / 2;

    // The table is handed to the flow, and only a raw pointer is kept. Column c spans [left + c·w,
    // left + (c+1)·w], so with left 156 and w 100 column 1 is [256, 356].
    auto owned = std::make_unique<TableDefinition>();
    owned->setJustification(char(justification));
    owned->setHasLinesBetween(1);
    owned->setIsBalanced(1);
    std::vector<ColumnDefinition::Margin> margins;
    for (int c = 0; c < cols; ++c)
        margins.push_back({w * float(c) + left, w * float(c) + w + left});
    owned->setMargins(margins);
    TableDefinition* table = flow->addTable(std::move(owned));

    // Each cell splits the current paragraph at the current word's insert point and turns the
    // split-off part into a TableParagraph. If there is no paragraph or a break fails, the row is
    // left short.
    for (int r = 0; r < rows; ++r) {
        TableRow* row = table->addRow();
        row->setColumnCount(short(cols));
        row->setIsAutoHeight(true);
        float thickest = 0;
        for (int c = 0; c < cols; ++c) {
            Border border;
            TextParagraph* p = flow->currentParagraph();
            TextWord* word = p ? p->currentWord() : nullptr;
            if (!p)
                break;
            auto cell = std::make_unique<TableParagraph>(table, r, c);
            int i = word ? p->indexOfWord(word) : 0;
            const int k = word ? word->insertPoint() : 0;
            if (word && k <= int(word->length()))
                word->breakAt(k);
            // Only the very first cell, with the caret at the very start of its paragraph, passes
            // -1 to breakAtPoint instead of 0.
            if (r == 0 && c == 0 && i == 0 && k == 0)
                i = -1;
            cell->setColumnSpan(1);
            cell->setRowSpan(1);
            cell->setVirtual(false);
            cell->setHorizontalAlignment(0);
            cell->setDecimalPlaces(0);
            cell->setVerticalAlignment(0);
            border.setTopStyle(1);
            border.setLeftStyle(1);
            border.setBottomStyle(1);
            border.setRightStyle(1);
            border.setTopWidth(-1234.0f);
            border.setLeftWidth(-1234.0f);
            border.setBottomWidth(-1234.0f);
            border.setRightWidth(-1234.0f);
            // Every cell uses border style 1, so the row's thickest top border is that style's
            // default width.
            thickest = std::max(thickest, Border::defaultWidthForStyle(1));
            TextParagraph* made = p->breakAtPoint(i, true, std::move(cell));
            if (!made)
                break;
            // Cells drop autonumbering and indent to their column. Column [156, 256] on margins 72
            // and 540 gets a left indent of 84 and a right indent of 284.
            if (made->autonumberLevel() != 0)
                made->setAutonumberLevel(0);
            StyleParagraph* style = made->paragraphStyle();
            style->setWidowControl(-1);
            style->setIndents(margins[size_t(c)].first - wp->leftMargin(), wp->rightMargin() - margins[size_t(c)].second,
                              0);
            if (Border* b = style->makeBorder())
                b->takeBorderFrom(&border);
        }
        row->setThickestTopBorder(thickest);
    }
    // One more break after the last cell starts a plain paragraph with the copied starting style,
    // so text after the table returns to the style in force where the table began.
    if (TextParagraph* p = flow->currentParagraph()) {
        TextWord* word = p->currentWord();
        const int index = word ? p->indexOfWord(word) : 0;
        if (TextParagraph* after = p->breakAtPoint(index, false, std::make_unique<TextParagraph>()))
            after->setStylePara(s0.get());
    }
    flow->recomputeAllDirtyParagraphs();
    flow->markDocumentEdited();
    refresh();
    return table;
}

// ---- The protocol.

namespace {

using K = ArgKind;
constexpr auto Fl = RemoteProxy::Flow;

ScrivlyRemoteFlow& self(RemoteCall& c)
{
    return c.self<ScrivlyRemoteFlow>();
}

// Raises when the flow is gone, so the operations that use it never work on null.
TextFlow& flow(RemoteCall& c)
{
    TextFlow* f = self(c).flow();
    if (!f)
        kit::Exception::raise("NSInvalidArgumentException", "the flow is gone");
    return *f;
}

} // namespace

// The initOnRealFlow entry answers the proxy it was given. An absent string makes appendString do
// nothing. A styleOfParagraph index outside the list answers "FreeForm". selectCurrentParagraph
// uses type 1 with tail true, while the Contents form uses type 0 with tail false.
void addFlowOperations(std::vector<RemoteOperation>& t)
{
    t.push_back({"initOnRealFlow:", Fl, {K::Flow}, [](RemoteCall& c) { c.answer(c.proxy(0)); }});
    t.push_back({"addByte:", Fl, {K::Int}, [](RemoteCall& c) { self(c).addByte(c.i(0)); }, Edits});
    t.push_back({"appendString:", Fl, {K::OptString}, [](RemoteCall& c) {
                     if (c.os(0))
                         self(c).appendString(documentTextFromWire(*c.os(0)));
                 }, Edits});
    t.push_back({"currentParagraph", Fl, {}, [](RemoteCall& c) {
                     c.answer(c.api._returnParagraphProxy(self(c).currentParagraph()));
                 }});
    t.push_back({"currentParagraphIndex", Fl, {}, [](RemoteCall& c) { c.answer(self(c).currentParagraphIndex()); }});
    t.push_back({"paragraphCount", Fl, {}, [](RemoteCall& c) { c.answer(flow(c).paragraphCount()); }});
    t.push_back({"paragraphAtIndex:", Fl, {K::Int}, [](RemoteCall& c) {
                     c.answer(c.api._returnParagraphProxy(flow(c).paragraphAtIndex(c.i(0))));
                 }});
    t.push_back({"styleOfParagraph:", Fl, {K::Int}, [](RemoteCall& c) {
                     TextParagraph* p = flow(c).paragraphAtIndex(c.i(0));
                     c.answer(p ? wireTextFromDocument(TextParagraphExtraAPIAccess::styleName(*p))
                                : std::string("FreeForm"));
                 }});
    t.push_back({"recomputeAllDirtyParagraphs", Fl, {}, [](RemoteCall& c) { flow(c).recomputeAllDirtyParagraphs(); }});
    t.push_back({"selectCurrentParagraph", Fl, {}, [](RemoteCall& c) {
                     self(c).selectParagraphReal(self(c).currentParagraph(), 1, true, 21);
                 }});
    t.push_back({"selectCurrentParagraphContents", Fl, {}, [](RemoteCall& c) {
                     self(c).selectParagraphReal(self(c).currentParagraph(), 0, false, 21);
                 }});
    t.push_back({"selectParagraph:", Fl, {K::Paragraph}, [](RemoteCall& c) {
                     // The paragraph is looked up through the API's proxy table first, then read
                     // straight from a paragraph proxy. It must belong to this flow, or the call
                     // raises.
                     TextParagraph* p = c.api._returnParaForProxy(c.proxy(0).get());
                     if (!p)
                         if (auto* proxy = dynamic_cast<ScrivlyRemoteParagraph*>(c.proxy(0).get()))
                             p = proxy->para();
                     if (!p || p->flow() != &flow(c))
                         kit::Exception::raise("NSInvalidArgumentException", "the paragraph is not in this flow");
                     self(c).selectParagraphReal(p, 1, true, 22);
                 }});
    t.push_back({"setInsertPoint:::", Fl, {K::Int, K::Int, K::Int},
                 [](RemoteCall& c) { self(c).setInsertPoint(c.i(0), c.i(1), c.i(2)); }});
    // The plain form passes factors 1 and 1, so the picture keeps its own size.
    t.push_back({"insertInlineGraphic:named:", Fl, {K::String, K::OptString},
                 [](RemoteCall& c) { self(c).insertInlineGraphic(c.s(0), c.os(1), 1, 1, false); }, Edits});
    t.push_back({"insertInlineGraphic:named:width:height:", Fl, {K::String, K::OptString, K::Float, K::Float},
                 [](RemoteCall& c) { self(c).insertInlineGraphic(c.s(0), c.os(1), c.f(2), c.f(3), true); }, Edits});
    t.push_back({"insertInlineGraphic:named:scaleWidth:scaleHeight:", Fl,
                 {K::String, K::OptString, K::Float, K::Float},
                 [](RemoteCall& c) { self(c).insertInlineGraphic(c.s(0), c.os(1), c.f(2), c.f(3), false); }, Edits});
    t.push_back({"addTableWithJustification:rows:cols:cellWidth:", Fl, {K::Int, K::Int, K::Int, K::Float},
                 [](RemoteCall& c) {
                     // Three columns of 100 from left 156 in two rows answer [2, 3, [156,256],
                     // [256,356], [356,456]].
                     TableDefinition* table = self(c).addTableWithJustification(c.i(0), c.i(1), c.i(2), c.f(3));
                     // The table travels as its counts and column spans.
                     auto value = std::make_unique<kit::Array>();
                     value->addOwnedObject(std::make_unique<kit::Number>(table->rowCount()));
                     value->addOwnedObject(std::make_unique<kit::Number>(int(table->columnCount())));
                     for (const auto& [l, r] : table->margins()) {
                         auto span = std::make_unique<kit::Array>();
                         span->addOwnedObject(std::make_unique<kit::Number>(double(l)));
                         span->addOwnedObject(std::make_unique<kit::Number>(double(r)));
                         value->addOwnedObject(std::move(span));
                     }
                     c.answer(std::move(value));
                 }, Edits});
    t.push_back({"freeResource", Fl, {}, [](RemoteCall& c) {
                     // Releases this client's proxy from the flows table.
                     c.api.freeProxy(c.client, c.target, APIMemoryManager::FlowsTable);
                 }});
}
