#pragma once

// What the text engine asks of a layout document, answered by the document
// that owns this (an import's state and the choice of metrics it keeps
// itself): its flows, markers and pictures hold this rather than the
// document. Markers refer to it weakly; the document expires those links
// first thing when it goes.

#include "text/TextDocument.h"

#include <memory>

class LayoutDocument;

class DocumentTextServices final : public TextDocument {
public:
    explicit DocumentTextServices(LayoutDocument& document);
    ~DocumentTextServices() override;
    DocumentTextServices(const DocumentTextServices&) = delete;
    DocumentTextServices& operator=(const DocumentTextServices&) = delete;

    LayoutDocument& document() const { return document_; }
    // The layout document behind the text's document; nil for another kind.
    static LayoutDocument* documentOf(const TextDocument* text);
    // The document goes: markers listed in it read nil from now on.
    void documentGoes() { expireWeakLinks(); }

    Services* services() const override;
    ItemDocument* itemDocument() const override;

    void setEdited(bool flag) override;
    // While an import dispatches into the document (and is not suspended),
    // its words are neither measured nor hyphenated. The flags belong to
    // the import in progress into this document, not to the process: other
    // documents are read and edited meanwhile as ever.
    bool isDispatching() const override { return dispatching_; }
    bool isDispatchingSuspended() const override { return dispatchingSuspended_; }
    // An import's end lets its blocks go (each stays while a word made in
    // it stays).
    void setDispatching(bool flag);
    void setDispatchingSuspended(bool flag) { dispatchingSuspended_ = flag; }
    WordBlocks* importWordBlocks() override;
    // The user closed the window of a file being opened and said to stop:
    // the opening ends without a word more.
    bool importStoppedByUser() const { return importStoppedByUser_; }
    void stopImportByUser() { importStoppedByUser_ = true; }
    // Memory ran out while the import read: an opening then ends as one
    // that ran out, told even when its document was not to be shown.
    bool importRanOutOfMemory() const { return importRanOutOfMemory_; }
    void setImportRanOutOfMemory() { importRanOutOfMemory_ = true; }

    void notifyUpdate(DocumentView* view, const std::vector<kit::Object*>* items) override;
    void notifyUpdate(DocumentView* view, const kit::Rect& rect) override;
    void notifyUpdate(DocumentView* view, const kit::Rect& rect, TextColumn* fromItem, TextColumn* toItem,
                      int fromParagraph, int toParagraph) override;
    bool lastTextDrawFinished() const override;
    const std::vector<DocumentView*>& views() const override;
    DocumentView* mainView() const override;
    void disableNotify() override;
    void reenableNotify() override;
    bool isNotifyDisabled() const override;
    void notifyDocumentDidChangeSize() override;

    int numPages() const override;
    int indexOfPage(const Page* page) const override;
    int firstPageNum() const override;
    int pageNumberFormat() const override;
    Page* activePage() const override;
    void setActivePage(Page* page) override;
    void disableCalcPages() override;
    void reenableCalcPages() override;
    void calcPageRectsFor(int mode) override;
    void deleteEmptyPages() override;

    StyleInfo* styleInfo() const override;
    bool prefersScreenMetrics() const override { return prefersScreenMetrics_; }
    // Every view redraws in the metrics.
    void setPrefersScreenMetrics(bool flag);
    bool showTextMarkers() const override;
    float defaultTabSpacing() const override;
    std::vector<Item*> selected() const override;

    void paragraphAtCaretChanged(TextParagraph* paragraph, bool caretMoved) override;
    void textSelectionChanged(const TextSelection* selection) override;

    int paragraphNumberingCount() const override;
    const NumberingLevel* paragraphNumberingLevel(int level) const override;

    const kit::Rect& headerFrame() const override;
    const kit::Rect& footerFrame() const override;
    void addHeader(TextWordSpecial* word) override;
    void addFooter(TextWordSpecial* word) override;
    void removeHeader(TextWordSpecial* word) override;
    void removeFooter(TextWordSpecial* word) override;
    void removeFootnote(TextWordSpecial* word) override;

    void addLink(GraphicLink* link) override;
    void removeLink(GraphicLink* link) override;
    void removedObjectLinkItem(Item* item) override;

private:
    LayoutDocument& document_;
    bool prefersScreenMetrics_ = false;
    bool dispatching_ = false;
    bool dispatchingSuspended_ = false;
    bool importStoppedByUser_ = false;
    bool importRanOutOfMemory_ = false;
    // The blocks of the import in progress, made on its first plain word.
    std::unique_ptr<WordBlocks> importBlocks_;
};
