/*
 * Replays a record of paragraphs edited in one flow: undo and redo are the same call, so each one
 * swaps the flow's paragraphs with those the record keeps. It first checks that the flow still
 * exists and that the kept paragraphs still match it. After a restore it puts the insertion point
 * at the start of the first paragraph put back and renumbers from there. It then lays out the flow
 * and tells its document.
 */
#include "document/UndoParagraphs.h"

#include "document/LayoutDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/ReplacedParagraphs.h"

UndoParagraphs::UndoParagraphs(std::unique_ptr<ReplacedParagraphs> kept, int undoType)
    : Undo({}, nullptr, undoType), kept_(std::move(kept))
{
}

UndoParagraphs::~UndoParagraphs() = default;

TextFlow* UndoParagraphs::flow() const { return kept_ ? kept_->flow() : nullptr; }

bool UndoParagraphs::canReplay() const { return kept_ && kept_->isValid(); }

bool UndoParagraphs::mayReplay() const { return kept_ && kept_->mayBeValid(); }

void UndoParagraphs::undoInDocument(LayoutDocument* document)
{
    TextFlow* text = flow();
    if (!text || !canReplay())
        return;
    TextDocument* owner = text->document();
    // The text document's main view when the flow has one, else the layout document's.
    DocumentView* view = owner ? owner->mainView() : (document ? document->display().mainView() : nullptr);
    text->removeSelectionInViews(view);
    // Answers the index of the first paragraph put back, or a negative value when nothing was
    // restored; renumbering and layout are then skipped.
    const int first = kept_->restoreChecked(owner);
    if (first < 0)
        return;
    if (TextParagraph* paragraph = text->paragraphAtIndex(first)) {
        text->setCurrentParagraph(paragraph, false);
        paragraph->setInsertToStart();
    }
    text->recomputeAutonumberingFrom(first);
    // The numbers are the text's too: what the record now holds is this.
    kept_->finish();
    text->completeLayout();
    // No object list is passed to the update.
    if (owner)
        owner->notifyUpdate(view, static_cast<const std::vector<kit::Object*>*>(nullptr));
}
