/*
 * Forwards each style sheet question to the layout document unchanged: removing paragraph or
 * graphic styles, the current paragraph style, and the graphic style of the selection. The
 * document is held by reference, so it must outlive this object.
 */
#include "document/DocumentStyleSheetServices.h"

#include "document/LayoutDocument.h"
#include "foundation/StyleGraphic.h"

void DocumentStyleSheetServices::removeStyleReference(const StyleParagraph* style)
{
    document_.removeStyleReference(style);
}

void DocumentStyleSheetServices::removeGraphicStyle(const StyleGraphic* style) { document_.removeGraphicStyle(style); }

StyleParagraph* DocumentStyleSheetServices::currentParagraphStyle() const { return document_.currentParagraphStyle(); }

void DocumentStyleSheetServices::setCurrentParagraphBasedOnStyle(StyleParagraphNamed* style)
{
    document_.setCurrentParagraphBasedOnStyle(style);
}

std::unique_ptr<StyleGraphic> DocumentStyleSheetServices::graphicStyleOfSelection() const
{
    // The style comes back as a new object that the caller owns.
    return document_.graphicStyleOfSelection();
}
