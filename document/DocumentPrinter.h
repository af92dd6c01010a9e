#pragma once

// Prints a document's pages through the drawing context, with no view: the
// Print command (the paper check, the pages in their print layout, the
// print list, the scale chosen in the panel stored back), the PostScript
// around each page (the preprint prologue, scaling about the page's centre,
// bleed, crop marks) and EPS of a part of the canvas. Whoever prints gives
// the document and what the print is made with; the print operation asks
// the printer for its pages while it runs.

#include "appkit/Printable.h"
#include "core/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class DrawContext;
}
class DocumentWordPass;
class LayoutDocument;
class PrintAccessoryOptions;

class DocumentPrinter : public kit::Printable {
public:
    explicit DocumentPrinter(LayoutDocument* document = nullptr) : document_(document) {}
    // The document printed (nil: nothing prints); not owned: whoever gives
    // it takes it back before it goes.
    LayoutDocument* document() const { return document_; }
    void setDocument(LayoutDocument* document) { document_ = document; }

    // ---- What a print is made with besides its document.
    // The print panel's accessory: the options chosen there (nil: none).
    void setAccessory(PrintAccessoryOptions* accessory) { accessory_ = accessory; }
    // The zoom the pages are drawn at: the printing window's, 1 without one.
    void setZoom(float zoom) { zoom_ = zoom; }
    // Names the job of a document without a file: the printing window's
    // title ("Untitled" when empty).
    void setWindowTitle(std::string title) { windowTitle_ = std::move(title); }
    void setSuppressPrintPanel(bool flag) { suppressPrintPanel_ = flag; }
    bool suppressPrintPanel() const { return suppressPrintPanel_; }

    // ---- The Print command: the whole document, or the print list when
    // listed (the command came from a panel).
    void printDocument(bool listed);
    void commonPrintPanelStuff(bool listed);
    // True to go on printing: the scaled first page fits the paper, or the
    // user chose to print anyway.
    bool checkPageSizes() const;
    // Set to 0 by "OK Forever": the paper check asks no more in this run.
    static short askAboutPageSize;
    bool lastPrintSuccessful() const { return lastPrintResult_ == 0; }
    // Why the last print failed; empty after a success or a cancel.
    const std::string& lastPrintError() const { return lastPrintError_; }

    // ---- The print list: page numbers in print order.
    void initializePrintList(int size);
    void addPageToPrintList(int pageNumber);
    void freePrintListIfPossible();
    const std::vector<int>& printList() const { return printList_; }
    int printListCount() const { return static_cast<int>(printList_.size()); }

    // ---- Separations.
    bool isSeparating() const { return separating_; }
    bool isPreviewing() const { return previewing_; }
    const std::string& colorPlate() const { return colorPlate_; }
    short plateCode() const { return plateCode_; }

    // EPS of the rectangle of the document's canvas added to stream; false
    // when none was made.
    bool writeEPS(const kit::Rect& rect, std::string& stream);

    // The resource's PostScript into the current context; false (with a
    // line that makes the interpreter report it) when it is missing.
    static bool sendPrintFile(const std::string& name);
    static void sendPrePrintProlog();
    // Crop marks around a page of that size, outside it, in the context.
    static void drawCropMarks(kit::DrawContext& context, float width, float height);
    // Crop marks stand this far from the page's corners; a page printed
    // with bleed shows as far past its edges, inside that gap.
    static constexpr float CropMarkGap = 9;
    static constexpr float BleedMargin = CropMarkGap;
    // Whether the page a print (not EPS) draws now bleeds, as the
    // accessory says.
    static bool printingBleeds(const PrintAccessoryOptions* accessory);

    // ---- The print operation's questions.
    bool knowsPagesFirst(int& first, int& last) override;
    kit::Rect rectForPage(int page) override;
    kit::Rect printBounds() const override { return {}; }
    void beginPrologueBBox(const kit::Rect& boundingBox, const std::string& creationDate,
                           const std::string& createdBy, const std::string& fonts, const std::string& forWhom,
                           int pages, const std::string& title) override;
    void endPrologue() override;
    void addToPageSetup() override;
    void endPage() override;
    bool scalesPrintedPages() const override { return true; }
    // The canvas is flipped.
    bool isFlipped() const override { return true; }
    // The pages that meet the rectangle of the canvas, earliest first.
    void drawRect(const kit::Rect& rect) override;

private:
    LayoutDocument* document_ = nullptr;
    PrintAccessoryOptions* accessory_ = nullptr; // not owned
    float zoom_ = 1.0f;
    std::string windowTitle_;
    bool suppressPrintPanel_ = false;
    std::vector<int> printList_;
    int printListIdx_ = 0;
    int lastPrintResult_ = 0; // 0: the last print succeeded
    std::string lastPrintError_;
    std::string colorPlate_;
    short plateCode_ = 0;
    bool separating_ = false;
    bool previewing_ = false;
    // While a print runs: what each page drew of packed paragraphs goes back.
    std::shared_ptr<DocumentWordPass> wordPass_;
    // Every page of a print is set up and cleaned up alike: the texts are
    // made once for the sizes they were made for.
    struct PageTexts {
        bool made = false;
        kit::Size page{};
        kit::Size paper{};
        float scale = -1;
        bool bleed = false;
        std::string setup;
        std::string cleanup;
        bool fits(kit::Size pageSize, kit::Size paperSize, float s, bool bled) const
        {
            return made && page == pageSize && paper == paperSize && scale == s && bleed == bled;
        }
    };
    PageTexts pageTexts_;
    // The texts for the sizes, scale and bleed of the print being made.
    const PageTexts& currentPageTexts();
};
