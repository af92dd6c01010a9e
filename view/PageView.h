#pragma once

// The page canvas of a document window: a flipped view whose coordinates are
// the document's canvas. It draws the document's pages, hit-tests items,
// scrolls to pages and carets, and keeps the text cursor of the column being
// edited. The document tells it what changed; it redisplays what is visible.

#include "appkit/View.h"
#include "document/CanvasView.h"
#include "core/Color.h"
#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "text/DocumentView.h"
#include "text/TextPoint.h"
#include "view/PageCaret.h"
#include "view/PageViewCache.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class DrawContext;
class Event;
class Object;
}
class GraphicLink;
class Guide;
class PageClipboardCommands;
class PageDropTarget;
class PageFeedback;
class PageGestures;
class PageItemCommands;
class PageNavigation;
class PagePrinting;
class PageScrollView;
class PageTextCommands;
class PageViewCommands;
class PageWindowDelegate;
struct Paint;
class Item;
class LayoutDocument;
class Page;
class Services;
class StyleParagraph;
class TextFlow;
class TextItem;

class PageView : public kit::View, public DocumentView, public CanvasView {
public:
    explicit PageView(const kit::Rect& frameRect = {});
    ~PageView() override;

    // Class set-up: registers the builder of "Page.nib", the document
    // window (a window, its scroll view and a page view; the owner's outlet
    // "lastLoadedScrollView" receives the scroll view).
    static void initialize();

    std::string className() const override { return "PageView"; }
    bool isFlipped() const override { return true; }
    // The canvas is painted wherever the view draws.
    bool isOpaque() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    float zoom() const override { return zoom_; }
    bool showGraphics() const override;
    // Stores the factor as it is; one outside the zoom range is ignored.
    void setZoom(float zoom) override;
    bool zoomTo(float factor) override;
    bool zoomTo(float factor, const kit::Rect& inRect) override;
    LayoutDocument* document() const override { return document_; }
    TextDocument* textDocument() const override;
    // The services of the document shown; nil without either.
    Services* services() const;
    // The text of the key from those services' string table ("Missing
    // String Key" when the table has none; the key without services).
    std::string text(const std::string& key) const;
    // The window's unit pop-up shows the document's own unit.
    void setDocument(LayoutDocument* document) override;

    // Starts a drawing pass into the context: the context forgets the
    // drawing state items cached in it, and the zoom becomes CMZoomStatus.
    void lockFocus(kit::DrawContext& context);
    // The same for the view's own window, focused as a plain view.
    void lockFocus() override;
    void unlockFocus() override { kit::View::unlockFocus(); }
    kit::Point locationInView(const kit::Event& event) const override;

    // The active page is shown highlighted; the drawing reads this.
    void highlight(Page* page, bool flag) override;
    Page* highlightedPage() const override { return highlighted_.get(); }
    kit::Window* window() const override { return kit::View::window(); }
    // The title of the view's window.
    const std::string& windowTitle() const { return windowTitle_; }
    // Sets the window's title too.
    void setWindowTitle(std::string title) override;
    // The view's window delegate (PageWindowDelegate) becomes its window's
    // delegate: closing the window asks the document to let the view go.
    // The view's drop target takes the types it pastes.
    void registerWindow() override;

    // ---- Editing of text columns.
    bool isEditing() const override { return editing_; }
    void beginEditingItem(TextColumn* column) override;
    // A column begins editing here: a column of the same flow edited
    // elsewhere hands its editing over, any other editing ends first; the
    // column becomes the document's active text and its selection.
    void notifyItemIsEditing(TextColumn* column) override;
    void endEditingIfNeeded() override;

    // ---- The text cursor is the view's caret.
    void moveCursorToTextPoint(const textPoint* point, TextColumn* column, bool forceErase) override;
    void eraseTextCursor() override { caret_.eraseTextCursor(); }
    kit::Rect textCursorRect() const override { return caret_.textCursorRect(); }
    PageCaret& caret() { return caret_; }
    const PageCaret& caret() const { return caret_; }

    // ---- Pages and hit tests (view coordinates). The pages visible now,
    // the earliest first, the page being edited last (drawn on top), from
    // the view's page cache.
    std::vector<Page*> visiblePages() const;
    // The page cache is rebuilt for every scroll the clip view proposes
    // (returned unchanged).
    kit::Rect adjustScroll(const kit::Rect& proposedVisibleRect) override;
    PageViewCache& cache() const { return cache_; }
    Page* hitPageAt(kit::Point point) const override;
    ItemHost* hitHostAt(kit::Point point) const override;
    Item* hitItemAt(kit::Point point) override;
    TextColumn* hitColumnAt(kit::Point point) override;
    // Only items of exactly that class.
    Item* hitItemAt(kit::Point point, std::string_view memberOf) override;
    Page* mostVisiblePage() const override;

    // ---- Scrolling; the navigation shows a page by number.
    kit::Rect scrollRectForPage(const Page* page) const override;
    void showPageNumber(int number) override;
    kit::Rect visibleRect() const override { return kit::View::visibleRect(); }
    bool scrollRectToVisible(const kit::Rect& rect) override { return kit::View::scrollRectToVisible(rect); }

    // The document window's scroll view (nil in a plain scroll view).
    PageScrollView* pageScrollView() const;
    bool rulersAreVisible() const override;
    bool infoBarIsVisible() const override;

    // ---- Quick feedback and the info bar, which the feedback carries out.
    InfoBarDisplay* infoBarDisplay() const override;
    void setSizeTo(float width, float height) override;
    std::vector<LiveFrameDisplay*> liveFrameDisplays() const override;
    void snapshot(Page* page) override;
    void restoreWithSnapshot(const kit::Rect& rect) override;
    kit::Rect centerScanRect(const kit::Rect& rect) const override;

    // ---- Redisplay on the document's notifications.
    void invalidateRect(const kit::Rect& rect);
    void invalidateItems(const std::vector<Item*>& items) override;
    void notifyUpdateForRect(const kit::Rect& rect) override;
    void notifyUpdateForItems(const std::vector<kit::Object*>* items) override;
    void notifyPlacedFiles(std::vector<GraphicLink*>& links, const kit::Rect& update) override;
    // The view keeps no page images: everything visible repaints.
    void notifyUpdatePageCache() override;
    // The info bar shows measurements in the document's units.
    void notifyUpdateUnits() override;
    // The view takes the canvas size; with redraw, everything visible
    // repaints.
    void notifyDocumentDidChangeSize(kit::Size size, bool redraw) override;
    void notifyUpdatePageStatus() override;

    // ---- Commands of the document.
    // Copies of the selected items, made through their stored form, join
    // their pages above the originals and become the selection, with an
    // undo record; a column of a chain arrives as a pasted one does.
    void clone() override;
    // The unlocked selection moves by the offset; the move is undoable.
    void doNudge(float dx, float dy) override;
    // Redraws a range of text: the columns from the first to the last (nil:
    // to the end of the chain), paragraphs from..to, within the rectangle
    // (the visible area when empty or not used). The area the columns show
    // of it is repainted whole, with the paper and every item there, on
    // the next display. False when the redraw stopped early (the caller
    // redraws later); the repaint never does.
    bool drawSelf(const kit::Rect& rect, bool useRect, TextColumn* fromItem, TextColumn* toItem, int fromParagraph,
                  int toParagraph) override;
    kit::Rect textSelectionArea(TextFlow* flow) const override;
    void redisplayTextSelection(const kit::Rect& area) override;
    // The canvas, then each visible page's paper and items, clipped to the
    // rectangle.
    void drawRect(const kit::Rect& rect) override;

    // The style a pasted paragraph takes here: its values, based on (and
    // followed by) this sheet's styles standing for the named styles it
    // refers to, installed when missing ("+n" and an alert when a
    // different one has the name). Nil for no style.
    std::unique_ptr<StyleParagraph> checkPastedParaStyleFor(const StyleParagraph* style,
                                                            const LayoutDocument* fromDocument) const override;
    // A copied paragraph style (ruler: its tabs and indents only) applied
    // to the column's selected paragraphs, or to the caret paragraph.
    // False when the data holds no paragraph style.
    bool pasteParagraphFromTypedStream(const std::string& data, bool ruler, TextColumn* column) override;

    // A drawing pass of this view into the context over the rectangle.
    Paint paint(kit::DrawContext& context, const kit::Rect& rect) const;

    // ---- Events (PageViewEvents.cpp). The document decides what they do.
    void mouseDown(const kit::Event& event) override;
    void keyDown(const kit::Event& event) override;
    void mouseEntered(const kit::Event& event) override;
    void flagsChanged(const kit::Event& event) override;
    void resetCursorRects() override;
    bool isShowingObjectLinks() const { return showingObjectLinks_; }
    void toggleShowObjectLinks(kit::Object* sender);
    Guide* hitGuideAt(kit::Point point, Page** page) override;

    // ---- CanvasView: the selection tool's loops, which the gestures carry out.
    DocumentView* documentView() override { return this; }
    kit::Point pointOfEvent(const kit::Event& event) const override;
    Item* hitKnobAt(kit::Point point, int* knob) override;
    void doItemHit(const kit::Event& mouseDown, Item* item) override;
    void doMarqueeDrag(const kit::Event& mouseDown) override;
    void doKnobHit(const kit::Event& mouseDown, Item* item, int knob) override;
    void doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page) override;
    void handleArrowKey(const kit::Event& keyDown) override;

    // ---- The roles the view owns: quick feedback (the info bar, the live
    // displays of a drag, the saved image), the zoom and going from page to
    // page, the selection tool's loops and the pointer's tracking rectangle,
    // printing with the view's document printer, and the drop target, which
    // takes what is dragged onto the view.
    PageFeedback& feedback() const { return *feedback_; }
    PageNavigation& navigation() const { return *navigation_; }
    PageGestures& gestures() const { return *gestures_; }
    PagePrinting& printing() const { return *printing_; }
    PageDropTarget& dropTarget() const { return *dropTarget_; }

    // ---- The menu commands, by role: the command table (which validates
    // the view's menu items, answered to "menuValidation"), the commands on
    // the selected items, the text commands, and copying and pasting items,
    // services and placing files.
    PageViewCommands& commands() const { return *commands_; }
    PageItemCommands& itemCommands() const { return *itemCommands_; }
    PageTextCommands& textCommands() const { return *textCommands_; }
    PageClipboardCommands& clipboardCommands() const { return *clipboardCommands_; }
    // The item commands carry these out.
    void delete_(kit::Object* sender) override;
    void selectNextItem(int step) override;

private:
    friend class PageWindowDelegate;
    friend class PageViewCommands;
    friend class PageItemCommands;
    friend class PageTextCommands;
    friend class PageClipboardCommands;
    friend class PageViewCache;
    friend class PageFeedback;
    friend class PageNavigation;
    friend class PageGestures;
    // The page of the column being edited, drawn last (nil when none).
    Page* editedPage() const;
    // Redisplays either page and where its items reach past its paper.
    void redisplayOverhangs(const Page* was, const Page* now);
    // The area a column shows on a page, in view coordinates.
    kit::Rect columnAreaOnPage(TextItem* column, const Page* page) const;
    void redisplayVisible(const kit::Rect& rect);
    kit::Rect visibleOrBounds() const;

    // Built on demand, also while the view is asked (const).
    mutable PageViewCache cache_{*this};
    // Reads nil once the page is gone (text that shrinks drops pages; runs
    // of collapsed pages are made again).
    kit::WeakLink<Page> highlighted_;
    std::string windowTitle_;
    float zoom_ = 1.0f;
    LayoutDocument* document_ = nullptr; // not owned
    bool editing_ = false;
    // When the editing began: the kill pasteboard's change count and the
    // records the stack could undo.
    int killChangeAtEditing_ = -1;
    int undoCountAtEditing_ = 0;
    kit::Rect invalidRect_{};
    PageCaret caret_{*this};
    // Objects of cloned items' stored form that nothing else took.
    std::vector<std::unique_ptr<kit::Object>> cloneKeep_;
    bool showingObjectLinks_ = false;

    // The menu commands and what copying and pasting remembers.
    std::unique_ptr<PageViewCommands> commands_;
    std::unique_ptr<PageItemCommands> itemCommands_;
    std::unique_ptr<PageTextCommands> textCommands_;
    std::unique_ptr<PageClipboardCommands> clipboardCommands_;
    // Quick feedback, the zoom and going from page to page, and the
    // selection tool's loops.
    std::unique_ptr<PageFeedback> feedback_;
    std::unique_ptr<PageNavigation> navigation_;
    std::unique_ptr<PageGestures> gestures_;
    // The window's delegate and the drop target, for this view.
    std::unique_ptr<PageWindowDelegate> windowDelegate_;
    std::unique_ptr<PageDropTarget> dropTarget_;

    // Printing: the print list and the last print's outcome live on.
    std::unique_ptr<PagePrinting> printing_;
};
