// The document's page views and their windows: making a view from
// "Page.nib", placing and titling its window, the list of views and the
// main one, and closing the windows when the document closes.
//
// The document owns the windows of its views. A window that closes may be
// the one whose event is being handled, so the windows of a closed document
// are freed only once the run loop comes back, never while a window is
// still on the stack.

#include "document/LayoutDocument.h"

#include "appkit/NibLoader.h"
#include "appkit/Receiver.h"
#include "appkit/RunLoop.h"
#include "appkit/ScrollView.h"
#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/MainQueue.h"
#include "document/DocumentDelegate.h"
#include "document/DocumentWindowView.h"
#include "document/Page.h"
#include "document/UndoInfo.h"
#include "foundation/Preferences.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cmath>

namespace {

// Offset shared by every document for stepping a new view's window away from its model's.
// initializeViews sets it to the height that a title bar adds to a frame.
float& viewOffset()
{
    static float offset = 0.0f;
    return offset;
}

// After the current event, when no window is on the stack any more.
void releaseWindowsLater(std::vector<std::unique_ptr<kit::Object>> windows)
{
    // An empty list posts nothing.
    if (windows.empty())
        return;
    // The move-only vector is moved into a shared_ptr so the posted lambda can carry it by copy;
    // clearing it on the main queue destroys the windows.
    auto held = std::make_shared<std::vector<std::unique_ptr<kit::Object>>>(std::move(windows));
    kit::MainQueue::post([held] { held->clear(); });
}

// True when inner lies wholly within outer; touching edges count as inside.
bool contains(const kit::Rect& outer, const kit::Rect& inner)
{
    return kit::minX(inner) >= kit::minX(outer) && kit::minY(inner) >= kit::minY(outer) &&
           kit::maxX(inner) <= kit::maxX(outer) && kit::maxY(inner) <= kit::maxY(outer);
}

} // namespace

// True only when view is listed among document's views, so a pointer to a view already removed is
// caught; a null document or view gives false.
bool validView(const LayoutDocument* document, const DocumentView* view)
{
    if (!document || !view)
        return false;
    const auto& views = document->views();
    return std::find(views.begin(), views.end(), view) != views.end();
}

// Only the origin moves, by the page origin. Example: page origin (0, 800) turns a rect origin of
// (10, 850) into (10, 50).
void convertVisibleRectToVisiblePage(const Page* page, kit::Rect* rect)
{
    if (!page || !rect)
        return;
    rect->origin.x -= page->pageRect().origin.x;
    rect->origin.y -= page->pageRect().origin.y;
}

// Centres rect's own width on the page and puts its origin 5 points before the page's; the size is
// kept. Example: page x 100, page width 600 and rect width 800 give x = 100 - 100 = 0.
void getScrollRectForInitialPageRect(const kit::Rect& pageRect, kit::Rect* rect)
{
    if (!rect)
        return;
    rect->origin.x = pageRect.origin.x - (rect->size.width - pageRect.size.width) / 2.0f;
    rect->origin.y = pageRect.origin.y - 5.0f;
}

// Top-left corner for the nth window: five steps of 22 right and 24 down, and every other run of
// five starts one step back. Example: n = 7 gives k = 2 and r = 1, so x = minX + 22 and y = top -
// 72.
kit::Point getWindowPosition(const kit::Rect& frame, int n)
{
    const int k = n % 5;
    const int r = (n / 5) % 2;
    return kit::makePoint(kit::minX(frame) + 22.0f * float(k) - 22.0f * float(r),
                          kit::minY(frame) + frame.size.height - 24.0f * float(k) - 24.0f * float(r));
}

// Measures the title bar as the extra height of a titled frame around 200 by 200 content;
// newViewOffset gives 0 until this has run.
void LayoutDocument::initializeViews()
{
    const kit::Rect content = kit::makeRect(0, 0, 200, 200);
    viewOffset() = kit::Window::frameRectForContentRect(content, kit::TitledWindowMask).size.height - 200.0f;
}

float LayoutDocument::newViewOffset() { return viewOffset(); }

// Receives outlets while Page.nib loads; only lastLoadedScrollView is taken, and an object that is
// not a scroll view leaves it null. False means the name is not handled.
bool LayoutDocument::setOutlet(const std::string& name, kit::Object* object)
{
    if (name != "lastLoadedScrollView")
        return false;
    lastLoadedScrollView_ = dynamic_cast<kit::ScrollView*>(object);
    return true;
}

// With no views, zoom and frame are left as given; frame also stays when the first view has no
// window.
void LayoutDocument::firstViewPlace(float* zoom, kit::Rect* frame) const
{
    const DocumentView* first = views_.empty() ? nullptr : views_.front();
    if (!first)
        return;
    *zoom = first->zoom();
    if (const kit::Window* window = first->window())
        *frame = window->frame();
}

// Returns the new view, or null when the nib fails to load or its scroll view, document view or
// window is missing or of the wrong class.
DocumentView* LayoutDocument::newView(DocumentView* model, int number, bool show)
{
    // A scroll view handed in earlier through setOutlet is used without loading the nib again.
    const bool alreadyLoaded = lastLoadedScrollView_ != nullptr;
    if (!alreadyLoaded) {
        std::vector<std::unique_ptr<kit::Object>> made;
        if (!kit::NibLoader::loadNibFile("Page.nib", this, &made) || !lastLoadedScrollView_)
            return nullptr;
        // The nib's top-level objects move into windows_, so the document owns them from here on.
        for (auto& object : made)
            windows_.push_back(std::move(object));
    }
    kit::ScrollView* scroll = lastLoadedScrollView_;
    // Cleared so the next call loads a fresh nib.
    lastLoadedScrollView_ = nullptr;
    scroll->tile();
    kit::View* shown = scroll->documentView();
    auto* view = dynamic_cast<DocumentView*>(shown);
    auto* placed = dynamic_cast<DocumentWindowView*>(shown);
    kit::Window* window = scroll->window();
    if (!view || !placed || !window)
        return nullptr;
    // The view joins the list before placing, so the window titles already count it.
    addView(view);
    // Drawing is held until enableFlushWindow below, so frame, zoom and scroll changes show
    // together.
    window->disableFlushWindow();
    shown->setFrameSize(canvas().canvasSize());

    // A second view of the document: its window sits one offset right of the model's and lower,
    // with the model's zoom and scroll position.
    if (model && model->window()) {
        kit::Rect frame = model->window()->frame();
        frame.origin.x += newViewOffset();
        frame.origin.y -= newViewOffset();
        window->setFrame(frame, false);
        placed->setZoom(model->zoom());
        view->scrollRectToVisible(model->visibleRect());
        // The new window's frame shows what the model's shows.
        model->endEditingIfNeeded();
        view->notifyUpdateUnits();
        if (const auto* shown = dynamic_cast<const DocumentWindowView*>(model)) {
            if (shown->rulersAreVisible())
                scroll->performSelector("toggleRulers:", nullptr);
            if (shown->infoBarIsVisible())
                scroll->performSelector("toggleInfoBar:", nullptr);
        }
    } else {
        const kit::Rect screen = kit::Window::mainScreenFrame();
        const Preferences* preferences = this->preferences();
        kit::Rect frame = storedWindowFrame_;
        float zoom = storedZoom_;
        // A frame the document was not shown with, or one that would not be
        // on this screen, gives way to the preferences' frame, cascaded.
        const bool usable = frame.size.width >= 36.0f && frame.size.height >= 36.0f && contains(screen, frame);
        if (!usable || !hasStoredPlace_) {
            frame = preferences ? preferences->windowFrame() : kit::Rect{};
            // When the preferences' frame fails the same tests, the nib's own window frame is
            // used.
            if (!contains(screen, frame) || frame.size.width < 36.0f || frame.size.height < 36.0f)
                frame = window->frame();
            // The height is cut to leave 24 points of the screen free.
            if (frame.size.height > screen.size.height - 24.0f)
                frame.size.height = screen.size.height - 24.0f;
            DocumentDelegate* delegate = documentDelegate();
            // Each open document moves the window one cascade step; without a delegate the first
            // position is used.
            const int open = delegate ? static_cast<int>(delegate->documents().size()) : 0;
            const kit::Point topLeft = getWindowPosition(frame, open);
            // getWindowPosition gives the top-left corner and the origin is the bottom-left, hence
            // the height is subtracted.
            frame.origin = kit::makePoint(topLeft.x, topLeft.y - frame.size.height);
            // The preferred zoom is used only for a document with no stored place, and only when
            // it is positive.
            if (!hasStoredPlace_ && preferences && preferences->zoom() > 0.0f)
                zoom = preferences->zoom();
        }
        window->setFrame(frame, false);
        placed->setZoom(zoom);
        if (preferences && preferences->rulers())
            scroll->performSelector("toggleRulers:", nullptr);
    }

    // The new window takes the document's current edited mark.
    window->setDocumentEdited(isEdited());
    window->enableFlushWindow();
    // The new view becomes the delegate's main view.
    setDelegateMainView(documentDelegate(), view);
    // What set-up laid out (an opened document's whole text) stands: a
    // second layout of every page would double the time of an open.
    for (TextFlow* flow : flows())
        if (!flow->isSettled())
            flow->recomputeAll();
    // A hidden view is ordered out but is still registered and shows its page number.
    if (show) {
        window->display();
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(shown);
    } else {
        window->orderOut(nullptr);
    }
    placed->registerWindow();
    setActivePage(nullptr);
    placed->showPageNumber(number);
    return view;
}

void LayoutDocument::setReadOnly(bool flag)
{
    Document::setReadOnly(flag);
    // The loop runs over a copy, so changes to views_ made during registerWindow cannot disturb
    // it.
    for (DocumentView* view : std::vector<DocumentView*>(views_))
        if (auto* placed = dynamic_cast<DocumentWindowView*>(view))
            placed->registerWindow();
}

void LayoutDocument::addView(DocumentView* view)
{
    // A null or already listed view is ignored; otherwise the view points back at this document
    // and every title is renumbered.
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    views_.push_back(view);
    view->setDocument(this);
    updateWindowTitles();
}

DocumentView* LayoutDocument::removeView(DocumentView* view)
{
    // Returns view when it left the list or was never in it, null when the removal was refused.
    if (!view || !validView(this, view))
        return view;
    // No view is removed while the document is dispatching; during a file open, choosing the
    // default answer stops the import by raising out of this call.
    if (isDispatching()) {
        DocumentDelegate* delegate = documentDelegate();
        if (delegate && delegate->openingFile()) {
            const int answer = kit::runAlertPanel(string("Close"), string("CloseDuringLoad"),
                                                  string("OK"), string("Cancel"), "");
            if (answer == kit::AlertDefaultReturn) {
                importStoppedByUser_ = true;
                kit::Exception::raise("ClosedDuringImport", string("ClosedDuringImport"));
            }
        }
        return nullptr;
    }
    view->endEditingIfNeeded();
    // The last view closes the whole document once shouldClose agrees; closeAndFree may free this
    // document, so nothing after it may touch members.
    if (views_.size() == 1) {
        if (!shouldClose())
            return nullptr;
        detachView(view);
        closeAndFree(); // this document may be gone now
        return view;
    }
    detachView(view);
    return view;
}

void LayoutDocument::detachView(DocumentView* view)
{
    // A view not in the list changes nothing; otherwise the active view falls back to the main
    // view and the view's page highlight is cleared.
    if (!std::erase(views_, view))
        return;
    if (activeView_ == view)
        activeView_ = mainView();
    view->highlight(view->highlightedPage(), false);
    updateWindowTitles();
}

DocumentView* LayoutDocument::mainView() const
{
    // The delegate's main view when it belongs to this document, else the view added last, else
    // null.
    DocumentView* main = delegateMainView(documentDelegate());
    if (main && validView(this, main))
        return main;
    return views_.empty() ? nullptr : views_.back();
}

void LayoutDocument::updateWindowTitles()
{
    // A lone view gets a title without a view part; with several, views are numbered from 1 in
    // list order.
    if (views_.size() == 1) {
        views_.front()->setWindowTitle(labelViewInWindowTitle(0, false));
        return;
    }
    for (std::size_t i = 0; i < views_.size(); ++i)
        views_[i]->setWindowTitle(labelViewInWindowTitle(static_cast<int>(i), true));
}

void LayoutDocument::setFilename(const std::string& name)
{
    Document::setFilename(name);
    updateWindowTitles();
}

std::string LayoutDocument::labelViewInWindowTitle(int number, bool addOne) const
{
    // Example: the second of two views, number 1 with addOne, ends in " * View 2" after the
    // format; number 0 without addOne ends at the format.
    std::string title = filename() + " * ";
    if (!fileFormat().empty())
        title += fileFormat();
    else
        title += isTemplate() ? templatePboardType() : documentPboardType();
    if (number != 0 || addOne)
        title += " * " + string("View") + " " +
                 std::to_string(static_cast<long long>(number) + (addOne ? 1 : 0));
    return title;
}

void LayoutDocument::setEdited(bool flag)
{
    // Told even when the mark stays: an edit after an undoable one is still
    // one that undo does not take back.
    if (undoInfo_)
        undoInfo_->documentMarkedEdited(flag);
    if (flag != isEdited()) {
        _forceSetEdited(flag);
        // Clients are told only when the base really took the new mark, which _forceSetEdited
        // skips while there is no view list.
        if (flag == isEdited())
            clients_.tell({.notice = DocumentNotice::EditedChanged});
    }
}

void LayoutDocument::_forceSetEdited(bool flag)
{
    // Before the view list exists, neither the windows nor the base mark change.
    if (!hasViewList_)
        return;
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if (kit::Window* window = (*it)->window())
            window->setDocumentEdited(flag);
    Document::setEdited(flag);
}

void LayoutDocument::invalidateCursorRectsForViews()
{
    // Views that are not kit::View objects are skipped.
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if (kit::Window* window = (*it)->window())
            if (auto* view = dynamic_cast<kit::View*>(*it))
                window->invalidateCursorRectsForView(view);
}

void LayoutDocument::closeViews(kit::Object* sender)
{
    // The list is copied: closing a window must not ask this document again.
    const std::vector<DocumentView*> views = std::move(views_);
    views_.clear();
    for (DocumentView* view : views) {
        view->endEditingIfNeeded();
        // The delegate's main view is cleared before the view loses its document, so the delegate
        // is not left holding a closed view.
        if (delegateMainView(documentDelegate()) == view)
            setDelegateMainView(documentDelegate(), nullptr);
        view->setDocument(nullptr);
        if (kit::Window* window = view->window()) {
            window->setDelegate(nullptr);
            window->performClose(sender);
        }
    }
}

Document* LayoutDocument::close(kit::Object* sender)
{
    // Returns this when shouldClose refuses and null once closed; an edited document first brings
    // its main window to the front.
    DocumentView* main = delegateMainView(documentDelegate());
    if (main) {
        main->endEditingIfNeeded();
        if (validView(this, main))
            selection_.setSelection({}, main);
    }
    if (isEdited())
        if (DocumentView* shown = mainView(); shown && shown->window())
            shown->window()->orderFront(nullptr);
    if (!shouldClose())
        return this;
    DocumentDelegate* delegate = documentDelegate();
    // The delegate drops the document and hands back ownership when it held it; self keeps the
    // document alive while the views close, and its reset frees it last.
    std::unique_ptr<LayoutDocument> self = delegate ? delegate->documentDidClose(this) : nullptr;
    closeViews(sender);
    self.reset(); // this document, when the list owned it
    return nullptr;
}

LayoutDocument* LayoutDocument::closeAndFree()
{
    // The document is freed when the delegate owned it; the caller must not touch it afterwards.
    // Always returns null.
    DocumentDelegate* delegate = documentDelegate();
    std::unique_ptr<LayoutDocument> self = delegate ? delegate->documentDidClose(this) : nullptr;
    self.reset();
    return nullptr;
}

void LayoutDocument::delayedCloseAndFree()
{
    // The edited mark is cleared so that the later close does not ask to save; the weak link skips
    // the close when the document is gone by then.
    Document::setEdited(false);
    kit::WeakLink<LayoutDocument> document(this);
    kit::MainQueue::post([document] {
        if (LayoutDocument* d = document.get())
            d->close(d);
    });
}

Document* LayoutDocument::emergencyClose(kit::Object* sender)
{
    // Every window closes without ending editing and without asking shouldClose.
    for (DocumentView* view : views_)
        if (kit::Window* window = view->window()) {
            window->setDelegate(nullptr);
            window->performClose(sender);
        }
    setDelegateMainView(documentDelegate(), nullptr);
    if (DocumentDelegate* delegate = documentDelegate()) {
        // The program is stopping and its caller still uses the document:
        // it goes only once the run loop comes back, if it ever does.
        std::shared_ptr<LayoutDocument> self = delegate->documentDidClose(this);
        if (self)
            kit::MainQueue::post([self] {});
    }
    return nullptr;
}

void LayoutDocument::withdrawDelayedRequests()
{
    // Both timers are invalidated and dropped, then delayed performs aimed at the active text item
    // are cancelled.
    for (std::shared_ptr<kit::Timer>* request : {&pageNumberRedraw_, &moveByAgain_})
        if (*request) {
            (*request)->invalidate();
            request->reset();
        }
    if (auto* column = dynamic_cast<kit::Receiver*>(selection_.activeTextItem()))
        kit::Receiver::cancelPreviousPerformRequestsWithTarget(column);
}

void LayoutDocument::dropViewsAndWindows()
{
    // Each view is detached without closing its window; the windows are freed after the current
    // event, and the moved-from windows_ is cleared so it is empty and usable.
    for (DocumentView* view : views_) {
        view->highlight(view->highlightedPage(), false);
        view->setDocument(nullptr);
    }
    views_.clear();
    releaseWindowsLater(std::move(windows_));
    windows_.clear();
}
