// The operations the text and the canvas ask of the view that its roles
// carry out: deleting and stepping through items, and pasting paragraph
// styles, which the document's clipboard maps onto the view's document.

#include "view/PageView.h"

#include "document/LayoutDocument.h"
#include "foundation/StyleParagraph.h"
#include "view/PageClipboardCommands.h"
#include "view/PageItemCommands.h"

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
