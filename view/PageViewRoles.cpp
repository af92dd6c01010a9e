// The operations the text and the canvas ask of the view that its roles
// carry out: moving the caret, deleting and stepping through items, pasting
// paragraph styles (the document's clipboard maps them onto the view's
// document), quick feedback and the info bar, the zoom and showing a page by
// number, and the selection tool's loops.

#include "view/PageView.h"

#include "document/LayoutDocument.h"
#include "foundation/StyleParagraph.h"
#include "view/InfoBarInset.h"
#include "view/PageClipboardCommands.h"
#include "view/PageFeedback.h"
#include "view/PageGestures.h"
#include "view/PageItemCommands.h"
#include "view/PageNavigation.h"
#include "view/PagePrinting.h"

void PageView::moveCursorToTextPoint(const textPoint* point, TextColumn* column, bool forceErase)
{
    caret_.moveCursorToTextPoint(point, column, forceErase);
}

void PageView::delete_(kit::Object* sender) { itemCommands_->delete_(sender); }

void PageView::selectNextItem(int step) { itemCommands_->selectNextItem(step); }

std::unique_ptr<StyleParagraph> PageView::checkPastedParaStyleFor(const StyleParagraph* style,
                                                                  const LayoutDocument* fromDocument) const
{
    (void)fromDocument;
    // Mapping may add styles to the document's sheet, never to the view.
    if (document_)
        return clipboardCommands().clipboard().checkPastedParaStyleFor(style);
    // Without a sheet to map onto, only the values travel.
    if (!style)
        return nullptr;
    auto adapted = std::make_unique<StyleParagraph>();
    adapted->takeStyleValuesFrom(style);
    return adapted;
}

bool PageView::pasteParagraphFromTypedStream(const std::string& data, bool ruler, TextColumn* column)
{
    return document_ && clipboardCommands().clipboard().pasteParagraphFromTypedStream(data, ruler, column);
}

// ---- Quick feedback and the info bar (PageFeedback).

void PageView::snapshot(Page* page) { feedback_->snapshot(page); }

void PageView::restoreWithSnapshot(const kit::Rect& rect) { feedback_->restoreWithSnapshot(rect); }

std::vector<LiveFrameDisplay*> PageView::liveFrameDisplays() const { return feedback_->liveFrameDisplays(); }

InfoBarDisplay* PageView::infoBarDisplay() const { return feedback_->infoBar(); }

void PageView::setSizeTo(float width, float height) { feedback_->setSizeTo(width, height); }

// ---- Zoom and navigation (PageNavigation).

void PageView::setZoom(float zoom)
{
    if (PageNavigation::isValidZoom(zoom))
        zoom_ = zoom;
}

bool PageView::zoomTo(float factor) { return navigation_->zoomTo(factor); }

bool PageView::zoomTo(float factor, const kit::Rect& inRect) { return navigation_->zoomTo(factor, inRect); }

void PageView::showPageNumber(int number) { navigation_->showPageNumber(number); }

// ---- The selection tool's loops (PageGestures).

void PageView::doItemHit(const kit::Event& mouseDown, Item* item) { gestures_->doItemHit(mouseDown, item); }

void PageView::doMarqueeDrag(const kit::Event& mouseDown) { gestures_->doMarqueeDrag(mouseDown); }

void PageView::doKnobHit(const kit::Event& mouseDown, Item* item, int knob)
{
    gestures_->doKnobHit(mouseDown, item, knob);
}

void PageView::doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page)
{
    gestures_->doGuideDrag(mouseDown, guide, page);
}

void PageView::handleArrowKey(const kit::Event& keyDown) { gestures_->handleArrowKey(keyDown); }
