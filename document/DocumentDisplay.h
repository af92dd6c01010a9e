#pragma once

// The document's page views and their windows, the announcements of its
// changes to them, and the switches of what they show. The document owns its
// display; the views are not owned (their windows own them), the windows
// made for them are. The display owns the windows "Page.nib" builds: it is
// the owner whose outlets the file fills.

#include "appkit/NibLoader.h"
#include "core/Geometry.h"
#include "core/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {
class ScrollView;
class Timer;
}
class DocumentView;
class Item;
class LayoutDocument;
class Page;
class StyleGraphic;
class StyleParagraph;
class TextColumn;

// The area a change of a graphic or paragraph style redraws: none (the
// views are redrawn whole).
void getUpdateBoundsForGraphicStyle(kit::Rect* rect);
void getUpdateBoundsForParaStyle(kit::Rect* rect);
// Whether the view is one of the document's.
bool validView(const LayoutDocument* document, const DocumentView* view);
// The place on a page of a view's visible rectangle: its origin in the
// coordinates of the page (the size stays).
void convertVisibleRectToVisiblePage(const Page* page, kit::Rect* rect);
// A rectangle of the same size centred across the page, its top 5 points
// above the page's.
void getScrollRectForInitialPageRect(const kit::Rect& pageRect, kit::Rect* rect);
// Where the top-left corner of the window of the n-th open document goes:
// five steps down a diagonal, then again from a step further left.
kit::Point getWindowPosition(const kit::Rect& frame, int n);

class DocumentDisplay : public kit::Object, public kit::NibOwner {
public:
    explicit DocumentDisplay(LayoutDocument& document);
    ~DocumentDisplay() override;
    DocumentDisplay(const DocumentDisplay&) = delete;
    DocumentDisplay& operator=(const DocumentDisplay&) = delete;
    std::string className() const override { return "DocumentDisplay"; }
    LayoutDocument& document() const { return document_; }

    // Class set-up: measures a window's title bar, the offset of a new
    // view's window from its model's.
    static void initializeViews();
    static float newViewOffset();

    // ---- Views. The document's page views (not owned: their windows own
    // them), in the order added.
    const std::vector<DocumentView*>& views() const { return views_; }
    // A new page view in a window of its own made from "Page.nib", showing
    // the page of that number: placed after the model view's window, or
    // where the document was last shown (the preferences' frame for a new
    // document), cascaded by the number of open documents. Every flow is
    // laid out again. Shown, made key and first responder, or kept off the
    // screen.
    DocumentView* newView(DocumentView* model, int number, bool forceToScreen);
    DocumentView* newView(DocumentView* model, int number) { return newView(model, number, true); }
    // Takes the view and labels the windows.
    void addView(DocumentView* view);
    // A window of the document is closing: the last view closes the
    // document after asking about unsaved changes. The view, or nil when
    // it stays (the question was cancelled, or an import is running).
    DocumentView* removeView(DocumentView* view);
    // Takes the view off the list without asking anything.
    void detachView(DocumentView* view);
    // The application's main view when it is one of these, else the last.
    DocumentView* mainView() const;
    // One view's window shows the file name alone; several are numbered 1, 2…
    void updateWindowTitles();
    // The title of a window of the document: its file name and format, and
    // for one of several views the view's number (plus 1 when addOne).
    std::string labelViewInWindowTitle(int number, bool addOne) const;
    void invalidateCursorRectsForViews();
    // The scroll view of the page window loaded last ("Page.nib" fills it).
    kit::ScrollView* lastLoadedScrollView() const { return lastLoadedScrollView_; }
    bool setOutlet(const std::string& name, kit::Object* object) override;
    // Whether the document has its list of views (set-up makes it): only
    // then is it marked edited, and announced to without views.
    bool hasViewList() const { return hasViewList_; }
    void setHasViewList(bool flag) { hasViewList_ = flag; }
    // The zoom and window frame the document was last shown with: read from
    // its file, or 1.0 and the preferences' frame for a new document;
    // written back while the document has no view.
    float storedZoom() const { return storedZoom_; }
    const kit::Rect& storedWindowFrame() const { return storedWindowFrame_; }
    void setStoredZoom(float zoom) { storedZoom_ = zoom; }
    void setStoredWindowFrame(const kit::Rect& frame) { storedWindowFrame_ = frame; }
    // The place read from a file: a zoom out of range becomes 1.0, a frame
    // that is not finite empty.
    void readViewPlace(float zoom, const kit::Rect& frame);
    // The zoom and window frame of the first view, when there is one.
    void firstViewPlace(float* zoom, kit::Rect* frame) const;
    // Closing: each view ends editing, leaves the main view and forgets the
    // document, and its window closes (the list is emptied first).
    void closeViews(kit::Object* sender);
    // Before the document goes: its views forget it, its windows go once
    // the run loop comes back.
    void dropViewsAndWindows();
    // Revert: the views and windows of the reverted document's display
    // become this one's.
    void takeViewsAndWindows(DocumentDisplay& from);

    // ---- Announcements. Held back while the counter is above 0.
    void disableNotify() { ++disableNotify_; }
    void reenableNotify() { disableNotify_ = disableNotify_ > 0 ? short(disableNotify_ - 1) : short(0); }
    bool isNotifyDisabled() const { return disableNotify_ > 0; }
    // Unless announcements are held back, the given view first and then
    // every other view refresh the items (nil: everything)...
    void notifyUpdate(DocumentView* view, const std::vector<kit::Object*>* items);
    // ...redisplay the rectangle (empty: all they show)...
    void notifyUpdate(DocumentView* view, const kit::Rect& rect);
    // ...or redraw the text of the columns from..to (nil: the chain's end),
    // paragraphs from..to, within the rectangle (empty: all they show).
    void notifyUpdate(DocumentView* view, const kit::Rect& rect, TextColumn* fromItem, TextColumn* toItem,
                      int fromParagraph, int toParagraph);
    // Every view, the given one first, marks the items' areas for redisplay
    // at its next refresh; what they showed is taken away then.
    void invalidate(DocumentView* view, const std::vector<Item*>& items);
    // Whether the last text redraw ran to its end (typing did not cut it short).
    bool lastTextDrawFinished() const { return lastTextDrawFinished_; }
    // The following are held back while announcements are, and need a view
    // list; the view given, when there is one, is told first, then the
    // others from the last to the first.
    // Every view drops what it keeps of drawn pages (not held back).
    void notifyUpdatePageCache(DocumentView* view);
    // The units changed: the tabs panel, the paragraph and placement
    // inspectors and every view show measurements anew.
    void notifyUpdateUnits(DocumentView* view);
    // Page numbers changed: the pages panel and every view show them anew.
    void notifyUpdatePageNumber(DocumentView* view);
    // Once, shortly, for the main view: a burst of changes redraws the page
    // numbers once.
    void notifyUpdatePageNumberLater();
    // The page-number redraw asked for is not made (the document goes).
    void withdrawPageNumberRedraw();
    // A paragraph style changed: its panels, and every view.
    void notifyUpdateForParaStyle(DocumentView* view, const StyleParagraph* style);
    // A graphic style changed: master and page items that use it take its
    // values again (always), then its panels and every view.
    void notifyUpdateForGraphicStyle(DocumentView* view, const StyleGraphic* style);
    // The font panel follows the caret of the column being edited.
    void notifyUpdateFontPanel();
    // The visible inspectors and panels show the selection.
    void notifyInspectors();

    // ---- Display and snapping switches. Setting one that shows or hides
    // something has every view repaint (unless announcements are held
    // back); each toggle sets the opposite of its getter.
    bool showGraphics() const { return showGraphics_; }
    void setShowGraphics(bool flag);
    void toggleShowGraphics(kit::Object* sender);
    // Guides are shown and hidden through the document's setShowGuides,
    // which a subclass replaces to show more with them; it sets this switch.
    bool showGuides() const { return showGuides_; }
    void setGuidesShown(bool flag);
    void toggleShowGuides(kit::Object* sender);
    bool showTextRects() const { return showTextRects_; }
    void setShowTextRects(bool flag);
    void toggleShowTextRects(kit::Object* sender);
    // Text markers (spaces, paragraph ends, breaks, tokens) on screen.
    bool showTextMarkers() const { return showTextMarkers_; }
    void setShowTextMarkers(bool flag);
    void toggleTextMarkers(kit::Object* sender);
    bool snapToGuides() const { return snapToGuides_; }
    void setSnapToGuides(bool flag) { snapToGuides_ = flag; }
    void toggleSnapToGuides(kit::Object* sender) { (void)sender, setSnapToGuides(!snapToGuides_); }
    bool snapToRulers() const { return snapToRulers_; }
    void setSnapToRulers(bool flag) { snapToRulers_ = flag; }
    void toggleSnapToRulers(kit::Object* sender) { (void)sender, setSnapToRulers(!snapToRulers_); }
    // Screen or printer metrics, the document's choice for its text.
    void toggleFontMetrics(kit::Object* sender);
    // What set-up turns on, without a repaint: graphics, guides, text
    // rectangles and snapping to guides.
    void setupSwitches();

private:
    // Whether there is a view list to announce to.
    bool hasViews() const { return hasViewList_ || !views_.empty(); }

    LayoutDocument& document_;
    // A delayed page-number redraw, withdrawn when the document goes.
    std::shared_ptr<kit::Timer> pageNumberRedraw_;
    float storedZoom_ = 1.0f;
    kit::Rect storedWindowFrame_{};
    // The zoom and frame came from a file.
    bool hasStoredPlace_ = false;
    kit::ScrollView* lastLoadedScrollView_ = nullptr; // not owned
    // The page windows made for the views, with what each window holds.
    std::vector<std::unique_ptr<kit::Object>> windows_;
    std::vector<DocumentView*> views_;
    bool lastTextDrawFinished_ = true;
    short disableNotify_ = 0;
    bool hasViewList_ = false;
    bool showGraphics_ = false;
    bool showGuides_ = false;
    bool showTextRects_ = false;
    bool showTextMarkers_ = false;
    bool snapToGuides_ = false;
    bool snapToRulers_ = false;
};
