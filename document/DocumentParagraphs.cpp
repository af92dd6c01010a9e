/*
 * Carries out paragraph and text edits across the document's text flows: the paragraphs concerned
 * are changed and marked dirty, each touched flow is laid out once with
 * recomputeAllDirtyParagraphs, and then the display is told with a null object list.
 * changeParagraphs works on an index range of one flow, while the two style methods walk every
 * flow the document has. replaceAllInFlow runs the finder inside the undo info's execute so that
 * one record covers all replacements. The text engine's caret and selection notices are passed on
 * to the document's clients.
 */
#include "document/DocumentParagraphs.h"

#include "document/LayoutDocument.h"

#include "document/UndoInfo.h"
#include "document/UndoParagraphs.h"
#include "foundation/StyleParagraph.h"
#include "items/TextItem.h"
#include "text/TextFinder.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPrefetch.h"
#include "text/ReplacedParagraphs.h"
#include "text/TextWordPass.h"

#include <algorithm>

bool DocumentParagraphs::changeParagraphs(TextFlow& flow, int first, int last, const ParagraphChange& change,
                                          DocumentView* view)
{
    if (flow.paragraphCount() == 0 || !change.apply)
        return false;
    // Bad indexes are held to the flow. With 5 paragraphs, first -3 and last 9 become 0..4; a last
    // below first becomes first, so a reversed range changes one paragraph.
    first = std::clamp(first, 0, flow.paragraphCount() - 1);
    last = std::clamp(last, first, flow.paragraphCount() - 1);
    for (int index = last; index >= first; --index) {
        TextParagraph* paragraph = flow.paragraphAtIndex(index);
        if (!paragraph)
            continue;
        textprefetch::ahead(flow, index, -1, change.recomputeWords);
        if (change.recomputeWords) {
            // The paragraph's own character style takes only what changed.
            std::unique_ptr<StyleParagraph> copy = paragraph->paragraphStyle()->copy();
            copy->setDefinedFlags(0);
            change.apply(copy.get());
            paragraph->modifyStyleAttributes(copy.get());
        }
        change.apply(paragraph->paragraphStyle());
        if (change.recomputeWords)
            paragraph->recomputeAllWords();
        paragraph->setDirty(true);
        // Only the last paragraph, which is the first one visited, refinds its keep-together run.
        // index + 1 past the flow's end gives no paragraph, and the null check skips it.
        if (index == last && change.keepTogether) {
            TextParagraph::findFirstParagraphToKeepTogether(paragraph, true);
            if (TextParagraph* next = flow.paragraphAtIndex(index + 1))
                next->setDirty(true);
        }
    }
    // Renumbering waits until every paragraph in the range holds its new style, then runs from
    // first onward.
    if (change.renumber)
        flow.recomputeAutonumberingFrom(first);
    flow.recomputeAllDirtyParagraphs();
    // One notice for the whole change, sent only after the dirty paragraphs are laid out.
    document_.display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    return true;
}

bool DocumentParagraphs::paragraphStyleChanged(const StyleParagraph* style, DocumentView* view)
{
    if (!style)
        return false;
    bool any = false;
    for (TextFlow* flow : document_.flows()) {
        bool changed = false;
        flow->walkParagraphsForObject([&](TextParagraph* paragraph) {
            // A pointer match only: paragraphs whose style is merely based on this one are not
            // touched, unlike in paragraphStyleEdited.
            if (paragraph->paragraphStyle() == style) {
                paragraph->recomputeAllWords();
                paragraph->setDirty(true);
                changed = true;
            }
        });
        if (!changed)
            continue;
        any = true;
        flow->recomputeAllDirtyParagraphs();
        flow->markDocumentEdited();
        // Sent inside the loop, so the display hears once for each flow that changed, not once
        // overall.
        document_.display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    }
    return any;
}

void DocumentParagraphs::paragraphStyleEdited(const StyleParagraph* style, bool renumber, DocumentView* view)
{
    for (TextFlow* flow : document_.flows()) {
        // Numbers are recomputed before words are measured, so a numbered paragraph's words take
        // its new number.
        if (renumber)
            flow->recomputeAllParagraphNumbering();
        // Words are measured in their paragraph's style, and a renumbered
        // paragraph's number is a word of new text.
        for (const auto& paragraph : flow->paragraphList())
            if (paragraph->paragraphStyle()->isBasedOnStyle(style) || (renumber && paragraph->isNumbered()))
                paragraph->recomputeAllWords();
        flow->recomputeAllDirtyParagraphs();
    }
    document_.display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    // The document is marked edited even when no paragraph used the style.
    document_.setEdited(true);
}

TextItem* DocumentParagraphs::firstSelectedTextItem() const
{
    const std::vector<Item*> chosen = document_.selection().selected();
    // Only the front item is checked; when it is not a text item the answer is null, even if later
    // selected items are text.
    return chosen.empty() ? nullptr : dynamic_cast<TextItem*>(chosen.front());
}

int DocumentParagraphs::replaceAllInFlow(TextFlow& flow, const std::string& find, const std::string& replacement,
                                         bool ignoreCase, DocumentView* view)
{
    int replaced = 0;
    // What the search and the layout after it unpack is packed again once
    // laid out.
    TextWordPass pass(flow);
    document_.undoInfo()->execute([&]() -> std::unique_ptr<Undo> {
        TextFinder::ReplaceAll done =
            TextFinder(flow).replaceAll(pass, find, replacement, ignoreCase, firstSelectedTextItem(), view);
        replaced = done.replaced;
        // No undo record comes back when nothing was replaced or the finder produced none.
        if (replaced == 0 || !done.record)
            return nullptr;
        return std::make_unique<UndoParagraphs>(std::move(done.record), UndoParagraphs::TextReplaced);
    });
    // With nothing replaced, the layout, the repacking and the notice are all skipped.
    if (replaced == 0)
        return 0;
    flow.completeLayout();
    pass.packAgain();
    document_.display().notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
    return replaced;
}

void DocumentParagraphs::paragraphAtCaretChanged(TextParagraph* paragraph, bool caretMoved)
{
    document_.clients().tell(
        {.notice = DocumentNotice::ParagraphAtCaretChanged, .paragraph = paragraph, .caretMoved = caretMoved});
}

void DocumentParagraphs::textSelectionChanged(const TextSelection* selection)
{
    document_.clients().tell(
        {.notice = DocumentNotice::SelectionChanged, .fromText = true, .textSelection = selection});
}

void DocumentParagraphs::recomputeFromTextItem(TextItem* item)
{
    if (!item)
        return;
    // The page count is taken before the recompute, so a change can be seen afterwards.
    const int count = document_.pageList().numPages();
    document_.display().disableNotify();
    document_.pageList().disableCalcPages();
    item->recompute();
    document_.display().reenableNotify();
    document_.pageList().reenableCalcPages();
    // Only a changed count lays the pages out again; for example, text growing from 3 pages to 4
    // recomputes the page rectangles once and announces the new size.
    if (document_.pageList().numPages() != count) {
        document_.pageList().calcPageRectsFor(1);
        document_.notifyDocumentDidChangeSize();
    }
}
