#pragma once

// What the style sheet asks of the layout document that owns this and the
// sheet: each question goes to the document, where the word processor and
// tests may answer it their own way.

#include "foundation/StyleSheetDocument.h"

class LayoutDocument;

class DocumentStyleSheetServices final : public StyleSheetDocument {
public:
    explicit DocumentStyleSheetServices(LayoutDocument& document) : document_(document) {}
    DocumentStyleSheetServices(const DocumentStyleSheetServices&) = delete;
    DocumentStyleSheetServices& operator=(const DocumentStyleSheetServices&) = delete;

    LayoutDocument& document() const { return document_; }

    void removeStyleReference(const StyleParagraph* style) override;
    void removeGraphicStyle(const StyleGraphic* style) override;
    StyleParagraph* currentParagraphStyle() const override;
    void setCurrentParagraphBasedOnStyle(StyleParagraphNamed* style) override;
    std::unique_ptr<StyleGraphic> graphicStyleOfSelection() const override;

private:
    LayoutDocument& document_;
};
