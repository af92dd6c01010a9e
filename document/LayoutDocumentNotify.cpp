// What the document tells when its numbering, its canvas size or the text
// at the caret changed; the views hear of it through the display.

#include "document/LayoutDocument.h"

#include "document/DocumentPanels.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

void LayoutDocument::notifyParagraphNumberingChanged()
{
    for (TextFlow* flow : flows()) {
        flow->recomputeAllParagraphNumbering();
        // A number is a word of new text: measured again before the layout.
        for (const auto& paragraph : flow->paragraphList())
            if (paragraph->isNumbered())
                paragraph->recomputeAllWords();
        flow->recomputeAll();
    }
    display_.notifyUpdate(nullptr, kit::Rect{});
}

void LayoutDocument::notifyDocumentDidChangeSize()
{
    // While the pages' rectangles are held back the canvas keeps its old
    // size: the views hear of it when the rectangles are made again.
    if (pageList_.holdSizeChange())
        return;
    const bool held = display_.isNotifyDisabled();
    // The views take the size even while held back: a view must never show
    // a canvas smaller than its pages.
    const std::vector<DocumentView*> list = display_.views();
    for (DocumentView* view : list)
        view->notifyDocumentDidChangeSize(canvas().canvasSize(), !held);
    if (held)
        return;
    if (PagesPanel* pages = DocumentPanels::shared().pagesPanel(false); pages && pages->isVisible())
        pages->notifyDocumentDidChangeSize();
    clients_.tell({.notice = DocumentNotice::PagesChanged});
}

