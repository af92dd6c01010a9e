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
#include "document/DocumentPrinter.h"
#include "document/DocumentWindowView.h"
#include "text/DocumentView.h"
#include "text/TextPoint.h"
#include "view/PageCaret.h"
#include "view/PageViewCache.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {
class Pasteboard;
class DrawContext;
class RasterContext;
class Event;
class Font;
class MenuItem;
class Object;
}
class Undo;
class GraphicLink;
class Guide;
class InfoBarInset;
class PageClipboardCommands;
class PageDropTarget;
class PageItemCommands;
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
struct textPoint;

// A styles panel as its Apply command reaches the canvas: the style it
// offers now (a graphic or a paragraph style; nil for none).
class StyleSource {
public:
    virtual ~StyleSource() = default;
    virtual kit::Object* currentStyle() const = 0;
};

class PageView : public kit::View, public DocumentView, public DocumentWindowView, public CanvasView {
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

    // 1.0 = 100 %.
    float zoom() const override { return zoom_; }
    bool showGraphics() const override;
    // Stores the factor as it is; one outside the zoom range is ignored.
    void setZoom(float zoom) override;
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
    // Opens editing of the column in this view (no event: the caret stays).
    void beginEditingItem(TextColumn* column) override;
    // A column begins editing here: a column of the same flow edited
    // elsewhere hands its editing over, any other editing ends first; the
    // column becomes the document's active text and its selection.
    void notifyItemIsEditing(TextColumn* column) override;
    // Closes the column being edited, if any.
    void endEditingIfNeeded() override;
    void endEditing() { endEditingIfNeeded(); }

    // ---- The text cursor is the view's caret.
    void moveCursorToTextPoint(const textPoint* point, TextColumn* column, bool forceErase) override
    {
        caret_.moveCursorToTextPoint(point, column, forceErase);
    }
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

    // ---- Scrolling. The rectangle, of the visible size, to scroll to for
    // showing the page.
    kit::Rect scrollRectForPage(const Page* page) const override;
    void showPage(Page* page);
    // The displayed entry of the page of that number (the nearest one when
    // there is none of that number) becomes active and shown.
    void showPageNumber(int number) override;
    kit::Rect visibleRect() const override { return kit::View::visibleRect(); }
    bool scrollRectToVisible(const kit::Rect& rect) override { return kit::View::scrollRectToVisible(rect); }

    // The document window's scroll view (nil in a plain scroll view).
    PageScrollView* pageScrollView() const;
    bool rulersAreVisible() const override;
    bool infoBarIsVisible() const override;

    // ---- The info bar: the view tagged 12 two levels up (nil without one).
    InfoBarInset* infoBar() const;
    InfoBarDisplay* infoBarDisplay() const override;
    void setSizeTo(float width, float height) override;
    void setMoveTo(float x, float y);
    // ---- Live feedback of a drag: the info bar, the rulers (views tagged
    // 13 and 14 two levels up) and the placement inspector while visible.
    // Empty when none is there.
    std::vector<LiveFrameDisplay*> liveFrameDisplays() const override;
    // The placement inspector, registered by the panels (nil while none).
    using PlacementInspectorHook = std::function<LiveFrameDisplay*()>;
    static PlacementInspectorHook& placementInspectorHook();

    // ---- Quick feedback over a saved image: the window's image of what
    // the view shows is saved (the page names the coordinates later
    // rectangles are given in; nil: the canvas), and parts of it put back
    // over what was drawn since. The image belongs to the view's window.
    void snapshot(Page* page) override;
    // The rectangle in the coordinates of the page given to snapshot (or
    // to switchSnapshotToPage since).
    void restoreWithSnapshot(const kit::Rect& rect) override;
    // Later rectangles are given in this page's coordinates (nil: the
    // canvas's); the saved image stays.
    void switchSnapshotToPage(Page* page);
    // The picture a drag of the selection shows: the items of
    // selectionToDrag drawn at the zoom, without knobs, two-thirds opaque
    // unless the preference "FastDrag" is on. The bounds it covers, in view
    // coordinates, are answered through the last argument. Nil when nothing
    // is dragged or the picture would pass MaxDragPicturePixels: the drag
    // then shows an outline of the bounds.
    std::unique_ptr<kit::RasterContext> drawSelection(unsigned modifierFlags, kit::Rect* bounds);
    static constexpr double MaxDragPicturePixels = 4.0 * 1024.0 * 1024.0;
    // The rectangle made integral and aligned to device pixels.
    kit::Rect centerScanRect(const kit::Rect& rect) const override;

    // What a drag of the selection shows: the unlocked selected items, or,
    // with Control held and one group among them, the member of the group
    // that the last click hit, alone.
    std::vector<Item*> selectionToDrag(unsigned modifierFlags) const;
    // A guide pulled out of a ruler at the mouse-down (orientation 1
    // horizontal, 2 vertical), dragged until the button goes up.
    void addGuide(const kit::Event& event, char orientation);
    // A drag from the rulers' corner box places the units origin at the
    // page point released on, snapped to the page's corners (and to the
    // ruler marks when the document snaps to rulers or Shift is held); one
    // undo record. Released off the pages or on the same origin: nothing.
    void addOrigin(const kit::Event& mouseDown);
    void doOriginDrag(const kit::Event& mouseDown, kit::Point start);

    // ---- Redisplay on the document's notifications. An empty rectangle or
    // nil items stands for the whole visible area.
    void invalidateRect(const kit::Rect& rect);
    // The items' areas, as they stand now, join the next redisplay.
    void invalidateItems(const std::vector<Item*>& items) override;
    void notifyUpdateForRect(const kit::Rect& rect) override;
    void notifyUpdateForItems(const std::vector<kit::Object*>* items) override;
    // Each page the view shows, the last first while any are left, lets the
    // linked pictures of the list that it shows compare their files.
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


    // ---- Zoom (PageViewZoom.cpp). Factors outside 0.1 .. 16 (and NaN)
    // are ignored: they come from callers and files, and the clip view
    // divides by them. Each answers whether the zoom changed.
    static constexpr float MinZoom = 0.1f;
    static constexpr float MaxZoom = 16.0f;
    static bool isValidZoom(float factor);
    bool zoomTo(float factor);                              // about the visible centre
    bool zoomTo(float factor, kit::Point at);               // the point stays put on the screen
    bool zoomTo(float factor, const kit::Rect& inRect);     // then the rectangle shows
    bool _doZoom(float factor);
    void _updateScrollRect(const kit::Rect& rect);

    // ---- Events (PageViewEvents.cpp). The document decides what they do.
    void mouseDown(const kit::Event& event) override;
    void keyDown(const kit::Event& event) override;
    void mouseEntered(const kit::Event& event) override;
    void flagsChanged(const kit::Event& event) override;
    void resetCursorRects() override;
    void setTrackingRect();
    void discardTrackingRect();
    int trackingRectTag() const { return trectNum_; }
    // Editing from the first column of a page (1 is the first; 0 counts
    // as 1); a number outside the document does nothing.
    void beginEditingPageNumber(int number);
    bool isShowingObjectLinks() const { return showingObjectLinks_; }
    void toggleShowObjectLinks(kit::Object* sender);
    Item* hitFillAt(kit::Point point);
    // The visible page meeting the rectangle most (ties: the first met).
    Page* hitPageIn(const kit::Rect& rect) const;
    Guide* hitGuideAt(kit::Point point, Page** page) override;

    // ---- CanvasView: the loops of the selection tool (PageViewMouse.cpp).
    DocumentView* documentView() override { return this; }
    kit::Point pointOfEvent(const kit::Event& event) const override;
    Item* hitKnobAt(kit::Point point, int* knob) override;
    void doItemHit(const kit::Event& mouseDown, Item* item) override;
    // A drag of the unlocked selection from the mouse-down point; the first
    // event of the drag is in hand.
    void doDrag(const kit::Event& dragEvent, kit::Point mouseDownPoint);
    // Its state and steps (PageViewMouse.cpp).
    class ItemDrag;
    void doMarqueeDrag(const kit::Event& mouseDown) override;
    void selectItemsInRect(const kit::Rect& rect);
    void doKnobHit(const kit::Event& mouseDown, Item* item, int knob) override;
    void doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page) override;
    void handleArrowKey(const kit::Event& keyDown) override;
    void doRotateNudge(float angle);
    // Copies of the items through their stored form; nil when they cannot
    // be made (nothing changes then).
    std::vector<std::shared_ptr<Item>> makeCopy(const std::vector<Item*>& items);
    // The item goes into the list after the last entry below it in the
    // active page's stacking order.
    void insertItemIntoSortedList(Item* item, std::vector<Item*>& list) const;
    void getSelectedBounds(const std::vector<Item*>& items, kit::Rect* rect) const;
    // The outline that follows the pointer while items are dragged, as last
    // drawn, in view coordinates (empty when none is shown).
    kit::Rect dragFeedbackRect() const { return dragFeedback_; }

    // ---- What is dragged onto the view goes to its drop target.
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

    // ---- Navigation (PageViewNavigation.cpp).
    // The displayed page at the index (clamped) becomes active and shows.
    void showPageAtDisplayedIndex(int index);
    void showLastPage();
    // A page number outside the document beeps.
    void gotoPage(int number);
    // -1 the previous, 1 the next page after the most visible one.
    void gotoNextPage(int tag);
    // Asks for a page number in the go-to dialog and shows that page;
    // beeps while there is no dialog.
    void runGotoPage(kit::Object* sender);

    // ---- Printing (PageViewPrinting.cpp): the view's document printer
    // prints, with the print accessory, the view's zoom and its title. The
    // Print command: the whole document, or the print list when the sender
    // is a panel.
    void printDocument(kit::Object* sender);
    // The print list, the options and the last print's outcome.
    DocumentPrinter& printer() { return printer_; }
    const DocumentPrinter& printer() const { return printer_; }
    // EPS of the rectangle of the canvas added to stream; false when none
    // was made.
    bool writeEPS(std::string& stream, const kit::Rect& rect);
    // The resource's PostScript into the current context; nil (with a line
    // that makes the interpreter report it) when it is missing.
    PageView* sendPrintFile(const std::string& name);
    // Whether the page a print (not EPS) draws now bleeds, as the print
    // accessory says.
    static bool printingBleeds();
    // The displayed pages that meet the rectangle, in order (what a print
    // of the rectangle shows).
    std::vector<Page*> pagesMeeting(const kit::Rect& rect) const;

private:
    friend class PageWindowDelegate;
    friend class PageViewCommands;
    friend class PageItemCommands;
    friend class PageTextCommands;
    friend class PageClipboardCommands;
    friend class PageViewCache;
    // The page of the column being edited, drawn last (nil when none).
    Page* editedPage() const;
    // Redisplays either page and where its items reach past its paper.
    void redisplayOverhangs(const Page* was, const Page* now);
    // The area a column shows on a page, in view coordinates.
    kit::Rect columnAreaOnPage(TextItem* column, const Page* page) const;
    void redisplayVisible(const kit::Rect& rect);
    kit::Rect visibleOrBounds() const;

    // The origin of the page the saved image's rectangles are given in
    // (the canvas's: 0, 0).
    kit::Point snapshotOrigin_{};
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

    // Events and loops.
    int trectNum_ = 0;
    bool showingObjectLinks_ = false;
    kit::Rect dragFeedback_{};

    // The menu commands and what copying and pasting remembers.
    std::unique_ptr<PageViewCommands> commands_;
    std::unique_ptr<PageItemCommands> itemCommands_;
    std::unique_ptr<PageTextCommands> textCommands_;
    std::unique_ptr<PageClipboardCommands> clipboardCommands_;
    // The window's delegate and the drop target, for this view.
    std::unique_ptr<PageWindowDelegate> windowDelegate_;
    std::unique_ptr<PageDropTarget> dropTarget_;

    // Printing: the print list and the last print's outcome live on.
    DocumentPrinter printer_;
};

// The first of the types, in their order, that is one of the wanted; empty
// for none.
std::string MatchTypes(const std::vector<std::string>& types, const std::vector<std::string>& wanted);
