#pragma once

// The pages navigator: one row of page thumbnails of the main document (a
// page, or a run of collapsed pages, each), and the commands that go to,
// view, add, delete, collapse, expand, select and print pages. It follows
// the main document and redraws the thumbnails that undo records touch.
//
// The navigator owns its thumbnails' pictures: each is drawn the first time
// its cell shows and kept until something on its page changes.

#include "app/PanelHost.h"
#include "appkit/WindowResizeDelegate.h"
#include "document/DocumentClient.h"
#include "document/DocumentPanels.h"
#include "graphics/Image.h"
#include "view/PanelSubClass.h"
#include "view/ThumbView.h"

#include <memory>
#include <string>
#include <vector>

class PageView;
class Undo;

namespace kit {
class CellMatrix;
}

class PanelPages : public PanelSubClass,
                   public PagesPanel,
                   public HostedPanel,
                   public DocumentClient,
                   public ThumbWindow,
                   public kit::WindowResizeDelegate,
                   public kit::ImageDelegate {
public:
    static constexpr float MinimumWidth = 145.0f;
    // The selection button's tag that picks the even entries.
    static constexpr int EvenTag = 7;
    static constexpr int OddTag = 6;

    // Registers the builder of "PanelPages.nib", which fills the owner's
    // outlet "pagesPanel".
    static void initialize();

    PanelPages();
    ~PanelPages() override;
    std::string className() const override { return "PanelPages"; }
    std::string panelName() const override { return "PageNavigator"; }

    // The stored frame; the label field leaves the window and is kept; the
    // thumbnails are set up.
    PanelPages* init(kit::Object* owner);
    // The main document and its page view (nil without one).
    LayoutDocument* document() const override;
    PageView* pageView() const;

    bool canBecomeKeyWindow() const override { return false; }
    // False when the main document is the one shown and the panel is on
    // the screen; else shows it and selects its active page.
    bool load();
    void windowDidExpose(kit::Object* sender);
    // At least MinimumWidth wide; the height stays.
    kit::Size windowWillResize(kit::Object* sender, kit::Size proposedFrameSize) override;

    void setActivePage(Page* page) override;
    void selectPages(kit::Object* sender);
    void selectAll(kit::Object* sender);
    void selectPageRanges(const std::vector<std::string>& ranges);
    // Shift held keeps what is selected.
    void deselectPages(kit::Object* sender);
    void singleAction(kit::Object* sender);
    void doubleAction(kit::Object* sender);
    void gotoPage(kit::Object* sender);
    void viewPage(kit::Object* sender);
    void addPages(kit::Object* sender);
    void deletePages(kit::Object* sender);
    void collapsePages(kit::Object* sender);
    void expandPages(kit::Object* sender);
    void printPages(kit::Object* sender);
    void cut(kit::Object* sender);
    void copy(kit::Object* sender);
    void paste(kit::Object* sender);
    void clone(kit::Object* sender);

    void notifyDocumentDidChangeSize() override;
    void redisplayContent() override;
    void recachePageAt(int index);
    // A record pushed, undone or redone on the main document's stack.
    void notifyUndoItemAdded(Undo& record);
    // ---- DocumentClient: its undo records.
    void documentDidChange(LayoutDocument& document, const DocumentNews& news) override;
    void notifyForMasterFlags(int flags);
    kit::Object* imageDidNotDraw(kit::Object* sender, const kit::Rect& rect);

    // "first/count".
    static std::string _stringForOffset(int offset, int count);
    // False (both 0) for a string that is not two numbers around "/".
    static bool _pageRangeForString(const std::string& range, int* first, int* count);
    void _setPageRangesForDocument(LayoutDocument* document, kit::CellMatrix* matrix);
    void _setPageRangeCellsForDocument(LayoutDocument* document, kit::CellMatrix* matrix,
                                       const std::vector<std::string>& ranges);
    // The last cell of the first run of selected cells; -1 for none.
    int getSelectedIndex() const;
    bool disableCurrent() const { return disableCurrent_; }

    const std::vector<std::string>& pageRanges() const { return pageRanges_; }
    ThumbView* thumbView() const { return thumbView_; }
    kit::CellMatrix* buttonMatrix() const { return buttonMatrix_; }
    // The picture of the displayed index (nil past the entries).
    kit::Image* imageAt(int index) const;
    size_t imageCount() const { return images_.size(); }
    LayoutDocument* lastDocument() const { return lastDocument_; }

    // ---- PagesPanel
    bool isVisible() const override { return PanelSubClass::isVisible(); }
    void documentDidClose(LayoutDocument* document) override;

    // ---- HostedPanel
    void setPanelHost(PanelHost* host) override { host_ = host; }

    // ---- ThumbWindow
    kit::TextField* numberField() const override { return numberField_.get(); }

    // ---- ImageDelegate: a thumbnail is drawn once, then from its cache.
    bool imageWillDrawRep(kit::DrawContext& context, kit::Image& image, kit::ImageRep& rep,
                          const kit::Rect& rect) override;

    // The builder's outlets.
    void setButtonMatrix(kit::CellMatrix* matrix) { buttonMatrix_ = matrix; }
    void setThumbView(ThumbView* view) { thumbView_ = view; }
    void setNumberFieldOutlet(kit::TextField* field) { numberFieldOutlet_ = field; }

private:
    void refreshPage(const Page* page);
    void scrollToSelectedCell();
    // The ranges as first page numbers and counts.
    struct Range {
        int first;
        int count;
    };
    std::vector<Range> ranges() const;
    std::vector<Range> changeRanges(LayoutDocument* doc, bool expand);
    void drawThumbnails();

    kit::CellMatrix* buttonMatrix_ = nullptr;
    ThumbView* thumbView_ = nullptr;
    kit::TextField* numberFieldOutlet_ = nullptr;
    // The field PageCell draws labels with, out of the window.
    std::unique_ptr<kit::TextField> numberField_;
    // Compared only, never followed: forgotten when it closes.
    LayoutDocument* lastDocument_ = nullptr;
    std::vector<std::string> pageRanges_;
    bool disableCurrent_ = false;
    PanelHost* host_ = nullptr;
    // One picture for each displayed entry.
    std::vector<std::shared_ptr<kit::Image>> images_;
};
