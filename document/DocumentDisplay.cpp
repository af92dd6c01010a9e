// The document's page views and their windows: making a view from
// "Page.nib", placing and titling its window, the list of views and the
// main one, and closing the windows when the document closes. Then the
// announcements of changes to the views and to the panels that follow the
// document: the view the change was made in first, then the others. A
// notice only marks what a view repaints on its next display.
//
// The document owns the windows of its views. A window that closes may be
// the one whose event is being handled, so the windows of a closed document
// are freed only once the run loop comes back, never while a window is
// still on the stack.

#include "document/DocumentDisplay.h"
#include "core/MemoryShortage.h"

#include "document/LayoutDocument.h"

#include "appkit/Application.h"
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
#include "document/DocumentPanels.h"
#include "document/Page.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphic.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

float& viewOffset()
{
    static float offset = 0.0f;
    return offset;
}

// After the current event, when no window is on the stack any more.
void releaseWindowsLater(std::vector<std::unique_ptr<kit::Object>> windows)
{
    if (windows.empty())
        return;
    auto held = std::make_shared<std::vector<std::unique_ptr<kit::Object>>>(std::move(windows));
    kit::MainQueue::post([held] { held->clear(); });
}

bool contains(const kit::Rect& outer, const kit::Rect& inner)
{
    return kit::minX(inner) >= kit::minX(outer) && kit::minY(inner) >= kit::minY(outer) &&
           kit::maxX(inner) <= kit::maxX(outer) && kit::maxY(inner) <= kit::maxY(outer);
}

bool isFiniteRect(const kit::Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

template <class F>
void eachView(const std::vector<DocumentView*>& views, DocumentView* first, F&& f)
{
    if (first)
        f(first);
    // From the last to the first, as views are told everywhere. A copy: a
    // view told may leave the list.
    const std::vector<DocumentView*> list = views;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != first)
            f(*it);
}

bool visible(const DocumentPanel* panel) { return panel && panel->isVisible(); }

// Every view repaints all it shows.
void displayAll(const std::vector<DocumentView*>& views, DocumentView* first)
{
    eachView(views, first, [](DocumentView* v) { v->notifyUpdateForRect(kit::Rect{}); });
}

} // namespace

bool validView(const LayoutDocument* document, const DocumentView* view)
{
    if (!document || !view)
        return false;
    const auto& views = document->display().views();
    return std::find(views.begin(), views.end(), view) != views.end();
}

void convertVisibleRectToVisiblePage(const Page* page, kit::Rect* rect)
{
    if (!page || !rect)
        return;
    rect->origin.x -= page->pageRect().origin.x;
    rect->origin.y -= page->pageRect().origin.y;
}

void getScrollRectForInitialPageRect(const kit::Rect& pageRect, kit::Rect* rect)
{
    if (!rect)
        return;
    rect->origin.x = pageRect.origin.x - (rect->size.width - pageRect.size.width) / 2.0f;
    rect->origin.y = pageRect.origin.y - 5.0f;
}

kit::Point getWindowPosition(const kit::Rect& frame, int n)
{
    const int k = n % 5;
    const int r = (n / 5) % 2;
    return kit::makePoint(kit::minX(frame) + 22.0f * float(k) - 22.0f * float(r),
                          kit::minY(frame) + frame.size.height - 24.0f * float(k) - 24.0f * float(r));
}

DocumentDisplay::DocumentDisplay(LayoutDocument& document) : document_(document) {}

DocumentDisplay::~DocumentDisplay() = default;

void DocumentDisplay::initializeViews()
{
    const kit::Rect content = kit::makeRect(0, 0, 200, 200);
    viewOffset() = kit::Window::frameRectForContentRect(content, kit::TitledWindowMask).size.height - 200.0f;
}

float DocumentDisplay::newViewOffset() { return viewOffset(); }

bool DocumentDisplay::setOutlet(const std::string& name, kit::Object* object)
{
    if (name != "lastLoadedScrollView")
        return false;
    lastLoadedScrollView_ = dynamic_cast<kit::ScrollView*>(object);
    return true;
}

void DocumentDisplay::readViewPlace(float zoom, const kit::Rect& frame)
{
    storedZoom_ = std::isfinite(zoom) && zoom >= 0.1f && zoom <= 16.0f ? zoom : 1.0f;
    // A frame off the screen is put back on it when the window is made.
    storedWindowFrame_ = isFiniteRect(frame) ? frame : kit::Rect{};
    hasStoredPlace_ = true;
}

void DocumentDisplay::firstViewPlace(float* zoom, kit::Rect* frame) const
{
    const DocumentView* first = views_.empty() ? nullptr : views_.front();
    if (!first)
        return;
    *zoom = first->zoom();
    if (const kit::Window* window = first->window())
        *frame = window->frame();
}

DocumentView* DocumentDisplay::newView(DocumentView* model, int number, bool show)
{
    const bool alreadyLoaded = lastLoadedScrollView_ != nullptr;
    if (!alreadyLoaded) {
        std::vector<std::unique_ptr<kit::Object>> made;
        if (!kit::NibLoader::loadNibFile("Page.nib", this, &made) || !lastLoadedScrollView_) {
            // A window half built (memory ran out) is not the next one's.
            lastLoadedScrollView_ = nullptr;
            return nullptr;
        }
        for (auto& object : made)
            windows_.push_back(std::move(object));
    }
    kit::ScrollView* scroll = lastLoadedScrollView_;
    lastLoadedScrollView_ = nullptr;
    // The window's widgets are placed, sized and shown below: a shortage
    // on the way takes the reserve rather than leave by Qt's functions. The
    // layout of the whole text is the document's own.
    std::optional<kit::NoThrowCalls> qtCalls(std::in_place);
    scroll->tile();
    kit::View* shown = scroll->documentView();
    auto* view = dynamic_cast<DocumentView*>(shown);
    kit::Window* window = scroll->window();
    if (!view || !window)
        return nullptr;
    addView(view);
    window->disableFlushWindow();
    shown->setFrameSize(document_.canvas().canvasSize());

    if (model && model->window()) {
        kit::Rect frame = model->window()->frame();
        frame.origin.x += newViewOffset();
        frame.origin.y -= newViewOffset();
        window->setFrame(frame, false);
        // The new window shows what the model's shows, at its zoom: a zoom
        // only recorded would leave the page drawn at 100 % under rulers
        // and clicks measured at another.
        if (model->zoom() == 1.0f || !view->zoomTo(model->zoom(), model->visibleRect()))
            view->scrollRectToVisible(model->visibleRect());
        // The new window's frame shows what the model's shows.
        model->endEditingIfNeeded();
        view->notifyUpdateUnits();
        if (model->rulersAreVisible())
            scroll->performSelector("toggleRulers:", nullptr);
        if (model->infoBarIsVisible())
            scroll->performSelector("toggleInfoBar:", nullptr);
    } else {
        const kit::Rect screen = kit::Window::mainScreenFrame();
        const Preferences* preferences = document_.preferences();
        kit::Rect frame = storedWindowFrame_;
        float zoom = storedZoom_;
        // A frame the document was not shown with, or one that would not be
        // on this screen, gives way to the preferences' frame, cascaded.
        const bool usable = frame.size.width >= 36.0f && frame.size.height >= 36.0f && contains(screen, frame);
        if (!usable || !hasStoredPlace_) {
            frame = preferences ? preferences->windowFrame() : kit::Rect{};
            if (!contains(screen, frame) || frame.size.width < 36.0f || frame.size.height < 36.0f)
                frame = window->frame();
            if (frame.size.height > screen.size.height - 24.0f)
                frame.size.height = screen.size.height - 24.0f;
            DocumentDelegate* delegate = document_.documentDelegate();
            const int open = delegate ? static_cast<int>(delegate->documents().size()) : 0;
            const kit::Point topLeft = getWindowPosition(frame, open);
            frame.origin = kit::makePoint(topLeft.x, topLeft.y - frame.size.height);
            if (!hasStoredPlace_ && preferences && preferences->zoom() > 0.0f)
                zoom = preferences->zoom();
        }
        // Never exactly over another document's window (a file saved from
        // the untitled window it now opens beside, or a cascade held at the
        // screen's bottom): down the cascade until its corner, where it will
        // be shown, is its own. Where it is shown: kept on the screen with
        // its window manager's frame, as it will be when ordered front.
        const kit::Rect visible = kit::Window::visibleScreenFrame();
        const auto shownAt = [&](const kit::Rect& at) {
            const kit::Rect framed = kit::Window::screenAreaForFrame(at, window->styleMask());
            const kit::Rect inside = kit::makeRect(
                kit::minX(visible) + (kit::minX(at) - kit::minX(framed)),
                kit::minY(visible) + (kit::minY(at) - kit::minY(framed)),
                std::max(1.0f, kit::width(visible) - (kit::width(framed) - kit::width(at))),
                std::max(1.0f, kit::height(visible) - (kit::height(framed) - kit::height(at))));
            return kit::Window::constrainFrameRectHook() ? kit::Window::constrainFrameRectHook()(at, inside)
                                                         : kit::Window::constrainFrameRect(at, window->styleMask(), inside);
        };
        const auto cornerTaken = [&](const kit::Rect& at) {
            const kit::Rect shown = shownAt(at);
            for (kit::Window* other : kit::Application::sharedApplication().windows())
                if (other != window && other->isVisible() && other->canBecomeMainWindow() &&
                    std::fabs(kit::minX(other->frame()) - kit::minX(shown)) < 4.0f &&
                    std::fabs(kit::maxY(other->frame()) - kit::maxY(shown)) < 4.0f)
                    return true;
            return false;
        };
        for (int step = 0; step < 40 && cornerTaken(frame); ++step) {
            frame.origin.x += 22.0f;
            frame.origin.y -= 24.0f;
        }
        window->setFrame(frame, false);
        // Shown at the zoom the document was kept at (or the preferences
        // give), not only named so.
        view->zoomTo(zoom);
        if (preferences && preferences->rulers())
            scroll->performSelector("toggleRulers:", nullptr);
    }

    window->setDocumentEdited(document_.isEdited());
    window->enableFlushWindow();
    setDelegateMainView(document_.documentDelegate(), view);
    // What set-up laid out (an opened document's whole text) stands: a
    // second layout of every page would double the time of an open.
    qtCalls.reset();
    for (TextFlow* flow : document_.flows())
        if (!flow->isSettled())
            flow->recomputeAll();
    qtCalls.emplace();
    if (show) {
        window->display();
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(shown);
    } else {
        window->orderOut(nullptr);
    }
    view->registerWindow();
    document_.pageList().setActivePage(nullptr);
    view->showPageNumber(number);
    return view;
}

void DocumentDisplay::addView(DocumentView* view)
{
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    views_.push_back(view);
    view->setDocument(&document_);
    updateWindowTitles();
}

DocumentView* DocumentDisplay::removeView(DocumentView* view)
{
    if (!view || !validView(&document_, view))
        return view;
    if (document_.textServices().isDispatching()) {
        DocumentDelegate* delegate = document_.documentDelegate();
        if (delegate && delegate->openingFile()) {
            const int answer = kit::runAlertPanel(document_.string("Close"), document_.string("CloseDuringLoad"),
                                                  document_.string("OK"), document_.string("Cancel"), "");
            if (answer == kit::AlertDefaultReturn) {
                document_.textServices().stopImportByUser();
                kit::Exception::raise("ClosedDuringImport", document_.string("ClosedDuringImport"));
            }
        }
        return nullptr;
    }
    view->endEditingIfNeeded();
    if (views_.size() == 1) {
        if (!document_.shouldClose())
            return nullptr;
        detachView(view);
        document_.closeAndFree(); // the document, and this display, may be gone now
        return view;
    }
    detachView(view);
    return view;
}

void DocumentDisplay::detachView(DocumentView* view)
{
    if (!std::erase(views_, view))
        return;
    if (document_.pageList_.activeView_ == view)
        document_.pageList_.activeView_ = mainView();
    view->highlight(view->highlightedPage(), false);
    updateWindowTitles();
}

DocumentView* DocumentDisplay::mainView() const
{
    DocumentView* main = delegateMainView(document_.documentDelegate());
    if (main && validView(&document_, main))
        return main;
    return views_.empty() ? nullptr : views_.back();
}

void DocumentDisplay::updateWindowTitles()
{
    if (views_.size() == 1) {
        views_.front()->setWindowTitle(labelViewInWindowTitle(0, false));
        return;
    }
    for (std::size_t i = 0; i < views_.size(); ++i)
        views_[i]->setWindowTitle(labelViewInWindowTitle(static_cast<int>(i), true));
}

std::string DocumentDisplay::labelViewInWindowTitle(int number, bool addOne) const
{
    std::string title = document_.filename() + " * ";
    if (!document_.fileFormat().empty())
        title += document_.fileFormat();
    else
        title += document_.isTemplate() ? document_.templatePboardType() : document_.documentPboardType();
    if (number != 0 || addOne)
        title += " * " + document_.string("View") + " " +
                 std::to_string(static_cast<long long>(number) + (addOne ? 1 : 0));
    return title;
}

void DocumentDisplay::invalidateCursorRectsForViews()
{
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
        if (kit::Window* window = (*it)->window())
            if (auto* view = dynamic_cast<kit::View*>(*it))
                window->invalidateCursorRectsForView(view);
}

void DocumentDisplay::closeViews(kit::Object* sender)
{
    // The list is copied: closing a window must not ask this document again.
    const std::vector<DocumentView*> views = std::move(views_);
    views_.clear();
    for (DocumentView* view : views) {
        view->endEditingIfNeeded();
        if (delegateMainView(document_.documentDelegate()) == view)
            setDelegateMainView(document_.documentDelegate(), nullptr);
        view->setDocument(nullptr);
        if (kit::Window* window = view->window()) {
            window->setDelegate(nullptr);
            window->performClose(sender);
        }
    }
}

void DocumentDisplay::dropViewsAndWindows()
{
    for (DocumentView* view : views_) {
        view->highlight(view->highlightedPage(), false);
        view->setDocument(nullptr);
    }
    views_.clear();
    releaseWindowsLater(std::move(windows_));
    windows_.clear();
}

void DocumentDisplay::takeViewsAndWindows(DocumentDisplay& from)
{
    views_ = std::move(from.views_);
    from.views_.clear();
    windows_ = std::move(from.windows_);
    from.windows_.clear();
}

// ---- Announcements.

void getUpdateBoundsForGraphicStyle(kit::Rect* rect)
{
    if (rect)
        *rect = kit::Rect{};
}

void getUpdateBoundsForParaStyle(kit::Rect* rect)
{
    if (rect)
        *rect = kit::Rect{};
}

void DocumentDisplay::notifyUpdate(DocumentView* view, const std::vector<kit::Object*>* items)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    notifyInspectors();
    document_.clients().tell({.notice = DocumentNotice::ItemsChanged});
    eachView(views_, view, [&](DocumentView* v) { v->notifyUpdateForItems(items); });
}

void DocumentDisplay::invalidate(DocumentView* view, const std::vector<Item*>& items)
{
    if (!hasViews())
        return;
    eachView(views_, view, [&](DocumentView* v) { v->invalidateItems(items); });
}

void DocumentDisplay::notifyUpdate(DocumentView* view, const kit::Rect& rect)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    eachView(views_, view, [&](DocumentView* v) { v->notifyUpdateForRect(rect); });
}

void DocumentDisplay::notifyUpdate(DocumentView* view, const kit::Rect& rect, TextColumn* fromItem,
                                   TextColumn* toItem, int fromParagraph, int toParagraph)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    const bool useRect = !kit::isEmptyRect(rect);
    // Only a redraw that runs to the end of the chain tells whether typing
    // cut it short.
    auto draw = [&](DocumentView* v) {
        const bool finished = v->drawSelf(rect, useRect, fromItem, toItem, fromParagraph, toParagraph);
        if (!toItem)
            lastTextDrawFinished_ = finished;
        return finished;
    };
    if (view)
        draw(view);
    // The other views follow only a view that finished; the first that
    // gives up ends the walk (they are redrawn whole later).
    if (!lastTextDrawFinished_)
        return;
    const std::vector<DocumentView*> list = views_;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != view && !draw(*it))
            break;
}

void DocumentDisplay::notifyUpdatePageCache(DocumentView* view)
{
    if (!hasViews())
        return;
    eachView(views_, view, [](DocumentView* v) { v->notifyUpdatePageCache(); });
}

void DocumentDisplay::notifyUpdateUnits(DocumentView* view)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    DocumentPanels& panels = DocumentPanels::shared();
    if (DocumentPanel* tabs = panels.tabsPanel(false))
        tabs->inspect(document_.selection().selected());
    for (DocumentPanel* panel : {panels.paragraphInspector(), panels.placementInspector()})
        if (visible(panel))
            panel->updatePanel(&document_);
    document_.clients().tell({.notice = DocumentNotice::UnitsChanged});
    eachView(views_, view, [](DocumentView* v) { v->notifyUpdateUnits(); });
}

void DocumentDisplay::notifyUpdatePageNumber(DocumentView* view)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    if (PagesPanel* pages = DocumentPanels::shared().pagesPanel(false)) {
        pages->redisplayContent();
        pages->setActivePage(document_.pageList().activePage());
    }
    document_.clients().tell({.notice = DocumentNotice::PagesChanged});
    displayAll(views_, view);
}

void DocumentDisplay::notifyUpdatePageNumberLater()
{
    if (pageNumberRedraw_)
        pageNumberRedraw_->invalidate();
    // The timer is withdrawn with the document, so the callback never
    // outlives it.
    pageNumberRedraw_ = kit::Timer::scheduledTimerWithTimeInterval(
        0.001,
        [this](kit::Timer&) {
            pageNumberRedraw_.reset();
            notifyUpdatePageNumber(mainView());
        },
        false);
}

void DocumentDisplay::withdrawPageNumberRedraw()
{
    if (pageNumberRedraw_) {
        pageNumberRedraw_->invalidate();
        pageNumberRedraw_.reset();
    }
}

void DocumentDisplay::notifyUpdateForParaStyle(DocumentView* view, const StyleParagraph* style)
{
    if (isNotifyDisabled() || !hasViews())
        return;
    DocumentPanels& panels = DocumentPanels::shared();
    if (DocumentPanel* styles = panels.paragraphStylesPanel(); visible(styles))
        styles->notifyUpdateForStyle(style);
    if (DocumentPanel* inspector = panels.paragraphInspector(); visible(inspector))
        inspector->inspectSelection(nullptr);
    document_.clients().tell({.notice = DocumentNotice::StylesChanged});
    displayAll(views_, view);
}

void DocumentDisplay::notifyUpdateForGraphicStyle(DocumentView* view, const StyleGraphic* style)
{
    // The items take the style's values whether or not anyone is told.
    const auto& masterItems = document_.masters().masterItems();
    for (auto it = masterItems.rbegin(); it != masterItems.rend(); ++it) {
        const StyleGraphic* own = (*it)->graphicStyle();
        if (style && own && own->rootStyle() == style)
            (*it)->unlocalizeGraphicStyle();
    }
    for (const auto& page : document_.pageList().pages())
        page->notifyUpdateForGraphicStyle(style);
    if (isNotifyDisabled() || !hasViews())
        return;
    DocumentPanels& panels = DocumentPanels::shared();
    if (DocumentPanel* styles = panels.graphicStylesPanel(); visible(styles))
        styles->notifyUpdateForStyle(style);
    for (DocumentPanel* panel : {panels.graphicsInspector(), panels.lineEditorPanel()})
        if (visible(panel))
            panel->inspectStyle(style);
    document_.clients().tell({.notice = DocumentNotice::StylesChanged});
    displayAll(views_, view);
}

void DocumentDisplay::notifyUpdateFontPanel()
{
    const std::vector<Item*> list = document_.selection().selected();
    if (list.empty())
        return;
    auto* column = dynamic_cast<TextItem*>(list.front());
    if (column && column->isEditing() && column->flow())
        column->flow()->updateFontPanel(column);
}

void DocumentDisplay::notifyInspectors()
{
    DocumentPanels& panels = DocumentPanels::shared();
    const std::vector<Item*> selection = document_.selection().selected();
    if (DocumentPanel* panel = panels.lineEditorPanel(); visible(panel))
        panel->inspectSelection(&selection);
    if (DocumentPanel* panel = panels.inspectorPanel(); visible(panel))
        panel->inspect(selection);
    if (DocumentPanel* panel = panels.paragraphStylesPanel(); visible(panel))
        panel->inspectSelection(&selection);
    if (DocumentPanel* panel = panels.graphicStylesPanel(); visible(panel))
        panel->inspectSelection(&selection);
    if (DocumentPanel* panel = panels.linksPanel(false); visible(panel))
        panel->inspect(selection);
    if (DocumentPanel* panel = panels.tabsPanel(false); visible(panel))
        panel->inspectSelection(&selection);
    panels.updateLinksPanel();
    document_.clients().tell({.notice = DocumentNotice::SelectionChanged});
}

// ---- Display and snapping switches.

void DocumentDisplay::setShowGraphics(bool flag)
{
    showGraphics_ = flag;
    notifyUpdate(nullptr, kit::Rect{});
}

void DocumentDisplay::toggleShowGraphics(kit::Object* sender)
{
    (void)sender;
    setShowGraphics(!showGraphics());
}

void DocumentDisplay::setGuidesShown(bool flag)
{
    showGuides_ = flag;
    notifyUpdate(nullptr, kit::Rect{});
}

void DocumentDisplay::toggleShowGuides(kit::Object* sender)
{
    (void)sender;
    // Through the document: a subclass shows more with the guides.
    document_.setShowGuides(!showGuides());
}

void DocumentDisplay::setShowTextRects(bool flag)
{
    showTextRects_ = flag;
    notifyUpdate(nullptr, kit::Rect{});
}

void DocumentDisplay::toggleShowTextRects(kit::Object* sender)
{
    (void)sender;
    setShowTextRects(!showTextRects());
}

void DocumentDisplay::setShowTextMarkers(bool flag)
{
    showTextMarkers_ = flag;
    notifyUpdate(nullptr, kit::Rect{});
}

void DocumentDisplay::toggleTextMarkers(kit::Object* sender)
{
    (void)sender;
    setShowTextMarkers(!showTextMarkers());
}

void DocumentDisplay::toggleFontMetrics(kit::Object* sender)
{
    (void)sender;
    document_.textServices().setPrefersScreenMetrics(!document_.textServices().prefersScreenMetrics());
}

void DocumentDisplay::setupSwitches() { showGraphics_ = showGuides_ = showTextRects_ = snapToGuides_ = true; }
