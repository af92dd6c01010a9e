// The selection tool's modal loops on the canvas and the keyboard nudges.
// Each loop takes the mouse events from the window itself until the button
// goes up (the kit ends it with a mouse-up when the grab is lost), shows its
// feedback over a cached copy of the window and puts the copy back, so the
// pages are never redrawn while the pointer moves; at the end it changes
// the model once and pushes one undo record.

#include "view/PageGestures.h"

#include "document/ItemArrayEdits.h"
#include "view/PageFeedback.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"

#include "appkit/Application.h"
#include "appkit/Cursor.h"
#include "appkit/Event.h"
#include "appkit/TrackingLoop.h"
#include "appkit/Window.h"
#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/EventState.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/Unarchiver.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoGuide.h"
#include "document/UndoInfo.h"
#include "document/UndoReshape.h"
#include "foundation/Services.h"
#include "foundation/Preferences.h"
#include "foundation/UnitsInfo.h"
#include "foundation/Paint.h"
#include "graphics/DrawContext.h"
#include "graphics/RasterContext.h"
#include "items/Item.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// The events every loop here waits for: left-button drags and the release.
constexpr unsigned kDragMask = kit::LeftMouseUpMask | kit::LeftMouseDraggedMask;

// A copy of the selection without locked items; empty without a document.
std::vector<Item*> unlockedSelection(const LayoutDocument* document)
{
    std::vector<Item*> items = document ? document->selection().selected() : std::vector<Item*>{};
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    return items;
}

// Grows the rectangle by the given amount and rounds outward to whole units: (10.3, 4.7, 5.2, 2)
// with 0 gives (10, 4, 6, 3).
kit::Rect outsetToPixels(const kit::Rect& r, float by)
{
    const float x0 = std::floor(kit::minX(r) - by), y0 = std::floor(kit::minY(r) - by);
    const float x1 = std::ceil(kit::maxX(r) + by), y1 = std::ceil(kit::maxY(r) + by);
    return kit::makeRect(x0, y0, x1 - x0, y1 - y0);
}

// The window's image of the view's visible area, kept while a loop draws
// its feedback over it.
class WindowCache {
public:
    // The image is taken at construction, and the destructor restores, discards and flushes it, so
    // whatever a loop drew is gone when the scope ends, on any exit path.
    explicit WindowCache(PageView& view) : view_(view) { take(); }
    ~WindowCache()
    {
        if (kit::Window* w = view_.window()) {
            w->restoreCachedImage();
            w->discardCachedImage();
            w->flushWindow();
        }
    }
    void take()
    {
        if (kit::Window* w = view_.window()) {
            // Pending drawing is done first, so the saved image shows the current state.
            w->displayIfNeeded();
            // The visible rectangle in window coordinates, rounded outward so partly covered
            // pixels at the edges are saved too.
            w->cacheImageInRect(outsetToPixels(view_.convertRectToView(view_.visibleRect(), nullptr), 0));
        }
    }
    // Puts the saved image back, erasing the last feedback, before the next one is drawn.
    void restore()
    {
        if (kit::Window* w = view_.window())
            w->restoreCachedImage();
    }

private:
    PageView& view_;
};

// A hairline (line width 0) around the rectangle in the given gray; nothing is drawn for an empty
// rectangle or a view without a window.
void strokeOutline(PageView& view, const kit::Rect& rect, float gray)
{
    if (kit::isEmptyRect(rect) || !view.window())
        return;
    // lockFocus makes the view's context current; unlockFocus below must pair with it.
    view.lockFocus();
    if (kit::DrawContext* context = kit::DrawContext::current()) {
        context->gsave();
        context->setgray(gray);
        context->setlinewidth(0);
        context->rectstroke(kit::minX(rect), kit::minY(rect), kit::width(rect), kit::height(rect));
        context->grestore();
    }
    view.unlockFocus();
}

} // namespace

LayoutDocument* PageGestures::document() const { return view_.document(); }

// The union of each item's update bounds; an empty list gives an empty rectangle, and a null rect
// is allowed.
void PageGestures::getSelectedBounds(const std::vector<Item*>& items, kit::Rect* rect) const
{
    kit::Rect all{};
    for (Item* item : items) {
        kit::Rect r{};
        item->getUpdateBounds(&r, &view_);
        all = kit::unionRect(all, r);
    }
    if (rect)
        *rect = all;
}

// Keeps the list in the active page's stacking order; without an active page the item is just
// appended.
void PageGestures::insertItemIntoSortedList(Item* item, std::vector<Item*>& list) const
{
    Page* page = document() ? document()->pageList().activePage() : nullptr;
    if (!page) {
        list.push_back(item);
        return;
    }
    // One walk of the page's list gives every place.
    std::unordered_map<const Item*, int> place;
    // Each item's place in the page's list, from one walk of it.
    int i = 0;
    for (const auto& shared : page->pageItems())
        place.emplace(shared.get(), i++);
    // Items not on the page get -1, which places them before any item that is on it.
    const auto where = [&](const Item* it) {
        auto found = place.find(it);
        return found == place.end() ? -1 : found->second;
    };
    const int mine = where(item);
    // Walks from the end and inserts after the last entry placed lower: with places [2, 5, 9] and
    // the item at 6, the list becomes [2, 5, 6, 9]; with nothing lower, the item goes first.
    for (std::size_t k = list.size(); k-- > 0;)
        if (where(list[k]) < mine) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(k + 1), item);
            return;
        }
    list.insert(list.begin(), item);
}

void PageGestures::doItemHit(const kit::Event& mouseDown, Item* item)
{
    if (!document() || !item)
        return;
    // A locked item that a drag starts on within two seconds is passed
    // over, as if nothing lay there: the drag moves a guide or draws a
    // marquee across it.
    if (kit::Window* w = view_.window(); w && item->isLocked()) {
        // Waits up to two seconds for a drag or a release without taking it from the queue, so the
        // loop that follows still sees it.
        std::optional<kit::Event> next = w->nextEventMatchingMask(
            kDragMask, kit::Date::dateWithTimeIntervalSinceNow(2.0), kit::EventTrackingRunLoopMode, false);
        if (next && next->type() == kit::EventType::LeftMouseDragged) {
            Page* page = nullptr;
            // Guides are hit-tested only while they are shown.
            Guide* guide =
                document()->display().showGuides() ? view_.hitGuideAt(view_.pointOfEvent(mouseDown), &page) : nullptr;
            if (guide) {
                document()->pageList().setActivePage(page);
                view_.doGuideDrag(mouseDown, guide, page);
            } else {
                view_.doMarqueeDrag(mouseDown);
            }
            return;
        }
    }
    // A second or later click on a text column starts editing it at the click.
    if (mouseDown.clickCount() != 1) {
        if (auto* column = dynamic_cast<TextItem*>(item)) {
            column->beginEditing(&mouseDown, &view_);
            return;
        }
        auto* placed = dynamic_cast<PlacedItem*>(item);
        const Preferences* prefs = document() ? document()->preferences() : nullptr;
        if (mouseDown.clickCount() >= 2 && placed && prefs && prefs->doubleClickOpen()) {
            // The workspace opens only an existing regular file, in the
            // viewer for its type; it never runs a program.
            const std::optional<std::string> path = placed->resolvedname();
            // A missing path, an unreadable file or a failed open only beeps.
            if (!path || !kit::FileManager::isReadableFileAtPath(*path) ||
                !kit::Workspace::sharedWorkspace().openFile(*path))
                kit::beep();
        }
        // Any other multi-click does nothing more.
        return;
    }
    kit::Window* w = view_.window();
    const kit::Point point = view_.pointOfEvent(mouseDown);
    // Taken before the selection is changed below.
    const bool wasSelected = item->isSelected();
    std::vector<Item*> list = document()->selection().selected();
    Page* page = item->page();
    // Mouse-moved events stay on for the whole press and are turned off again at the end.
    if (w)
        w->setAcceptsMouseMovedEvents(true);
    // On the master layer the item's own page becomes active first.
    if (document()->pageList().getEditingLayer() == DocumentPages::MasterLayer && page)
        document()->pageList().setActivePage(page);

    bool dragTest = true;
    // Example: with A selected, a Shift-click on B selects A and B in stacking order, and a
    // Shift-click on A leaves B alone selected, with no drag tested because A was just deselected.
    // A plain click on an unselected item selects only it; on a selected one the selection stays,
    // so all of it can be dragged.
    if (page == document()->pageList().activePage() || !page) {
        if (mouseDown.modifierFlags() & kit::ShiftKeyMask) {
            if (!wasSelected)
                insertItemIntoSortedList(item, list);
            else
                std::erase(list, item);
            document()->selection().setSelection(list, &view_);
            dragTest = !wasSelected;
        } else if (!wasSelected) {
            document()->selection().setSelection({item}, &view_);
        }
    } else {
        document()->pageList().setActivePage(page);
        document()->selection().setSelection({item}, &view_);
    }
    if (dragTest && w) {
        // Waits, with no time limit, for the next drag or release and takes it; only a drag starts
        // moving the selection from the mouse-down point.
        std::optional<kit::Event> next = w->nextEventMatchingMask(kDragMask);
        if (next && next->type() == kit::EventType::LeftMouseDragged)
            doDrag(*next, point);
    }
    if (w)
        w->setAcceptsMouseMovedEvents(false);
}

// Copies each item by archiving and unarchiving it. Objects that come out of the archive beside
// the item are kept in the view's cloneKeep_. If any copy fails or a kit::Exception is thrown, the
// whole result is empty, so callers get all copies or none.
std::vector<std::shared_ptr<Item>> PageGestures::makeCopy(const std::vector<Item*>& items)
{
    std::vector<std::shared_ptr<Item>> copies;
    try {
        for (Item* original : items) {
            std::vector<std::unique_ptr<kit::Object>> rest;
            std::unique_ptr<Item> copy =
                kit::Unarchiver::unarchiveObjectWithData<Item>(kit::Archiver::archivedDataWithRootObject(original),
                                                               rest);
            if (!copy)
                return {};
            for (auto& object : rest)
                view_.cloneKeep_.push_back(std::move(object));
            copy->deselect();
            copies.push_back(std::shared_ptr<Item>(std::move(copy)));
        }
    } catch (const kit::Exception&) {
        return {};
    }
    // Each copy is numbered by the document's links and resolved against its text document before
    // its text is recomputed.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Item* copy = copies[i].get();
        if (document())
            document()->links().numberCopy(copy);
        copy->resolveInDocument(document() ? document()->textDocument() : nullptr);
        // A copy of a column of a chain would carry the whole flow's text
        // into one column: it starts empty, on its own.
        const auto* original = dynamic_cast<const TextItem*>(items[i]);
        auto* column = dynamic_cast<TextItem*>(copy);
        if (column && original && !original->isDisplay() && (original->nextColumn() || original->prevColumn()))
            column->emptyAndDisconnect();
        if (column) {
            // Its paragraphs take the document's own named styles, not the
            // copies the archive made of them.
            column->resolveStyles(document() ? document()->textDocument() : nullptr);
            column->recompute();
        } else {
            // A copy that is not a column recomputes the text items it holds.
            copy->recomputeTextItems();
        }
    }
    return copies;
}

// One drag of the selection: a picture of the items, drawn once, follows the
// pointer over the window's saved image, snapped to guides or ruler marks,
// into other pages and scrolling the view; the items move (or copies are
// placed, with Alternate) when the button goes up.
class PageGestures::ItemDrag {
public:
    // The view must have a document: it is dereferenced here, and doDrag checks for one before
    // building the drag.
    ItemDrag(PageGestures& gestures, kit::Window& w, std::vector<Item*> items, kit::Point mouseDownPoint);

    // False when the items are on no page: nothing is tracked.
    bool begin(const kit::Event& dragEvent);
    void step(const kit::Event& e);
    // The button up with the last event's modifiers, or the loop ended.
    void end(const kit::Event& last);

private:
    void drawPicture(unsigned modifierFlags);
    kit::Rect clipFor(const Page* page) const;
    // The pointer outside the visible area scrolls the view.
    void scrollIfOutside();
    void follow(Page* under);
    void drawFeedback(const kit::Rect& shown);
    void eraseFeedback(const kit::Rect& shown, kit::Point origin);
    void showBefore();
    std::unique_ptr<Undo> drop(Page* finalPage, bool copying, bool pagesLayer);

    PageGestures& gestures_;
    PageView& view_;
    LayoutDocument& document_;
    kit::Window& w_;
    // The dragged items; mouseDownPoint_ is in view coordinates.
    const std::vector<Item*> items_;
    const kit::Point mouseDownPoint_;
    // A member of a group dragged alone; the group's bounds follow it.
    ItemGroup* memberOf_ = nullptr;
    // The selection when the drag began, selected again when the drag ends.
    std::vector<Item*> before_;
    Page* startPage_ = nullptr;
    // The start page's origin; start_ is the mouse-down point in that page's coordinates.
    kit::Point startOrigin_{};
    kit::Point start_{};
    // The union of the items' frames, in page coordinates.
    kit::Rect frameBounds_{};
    std::vector<LiveFrameDisplay*> live_;

    // The picture's rectangle in view coordinates on the start page.
    kit::Rect pictureBounds_{};
    std::unique_ptr<kit::RasterContext> picture_;
    // Describes picture_'s memory, so it must not be used after picture_ is released.
    kit::ImagePixels pixels_;

    // The last event that carried a position, used again for autoscroll and for periodic events.
    kit::Event kept_;
    kit::Point point_{};
    Page* page_ = nullptr;
    kit::Rect clip_{};
    // The movement in page coordinates; shownOffset_ is the one last passed to the live displays,
    // so they can also be given the step between the two.
    kit::Point offset_{};
    kit::Point shownOffset_{};
    // Guide points the items snapped to, drawn as marks with the picture.
    KnobMarkerList knobs_;

    // The items finally placed: the dragged items, or their copies.
    std::vector<Item*> moved_;
    // Set when no copy could be made, so end leaves everything as it was.
    bool nothingCopied_ = false;
};

PageGestures::ItemDrag::ItemDrag(PageGestures& gestures, kit::Window& w, std::vector<Item*> items,
                                 kit::Point mouseDownPoint)
    : gestures_(gestures), view_(gestures.view_), document_(*gestures.view_.document()), w_(w),
      items_(std::move(items)), mouseDownPoint_(mouseDownPoint)
{
}

bool PageGestures::ItemDrag::begin(const kit::Event& dragEvent)
{
    // When one item is dragged but the unlocked selection is a different single item, the item was
    // picked out of a selected group, and memberOf_ becomes that group (null if it is not one).
    if (const std::vector<Item*> unlocked = unlockedSelection(&document_);
        items_.size() == 1 && unlocked.size() == 1 && unlocked.front() != items_.front())
        memberOf_ = dynamic_cast<ItemGroup*>(unlocked.front());
    before_ = document_.selection().selected();
    // The active page, or else the first item's page; with neither, nothing is tracked.
    startPage_ = document_.pageList().activePage() ? document_.pageList().activePage() : items_.front()->page();
    if (!startPage_)
        return false;
    startOrigin_ = startPage_->pageRect().origin;
    // Example: with the page at (40, 60) and the mouse down at (140, 260), start_ is (100, 200).
    start_ = kit::makePoint(mouseDownPoint_.x - startOrigin_.x, mouseDownPoint_.y - startOrigin_.y);
    for (Item* item : items_)
        frameBounds_ = kit::isEmptyRect(frameBounds_) ? item->frame() : kit::unionRect(frameBounds_, item->frame());
    live_ = view_.liveFrameDisplays();

    // The picture and the window's saved image come first, so step draws over a window without
    // knobs.
    drawPicture(dragEvent.modifierFlags());
    float knobOuter = 0, knobInner = 0;
    // The outer knob size becomes both the width and the height of the snap marks.
    getKnobSizesForScale(view_.zoom_, &knobOuter, &knobInner);

    w_.setAcceptsMouseMovedEvents(true);
    kept_ = dragEvent;
    point_ = view_.pointOfEvent(dragEvent);
    page_ = startPage_;
    clip_ = clipFor(page_);
    knobs_.knobWidth = knobOuter;
    knobs_.knobHeight = knobOuter;
    return true;
}

// The picture of the items, drawn once; the items stay drawn in place,
// without knobs, and the window's image is saved behind the picture.
void PageGestures::ItemDrag::drawPicture(unsigned modifierFlags)
{
    // The selected items are invalidated and deselected, the picture is drawn, and only then is
    // the window redrawn and saved, so the saved image shows the items in place without knobs.
    document_.display().invalidate(&view_, before_);
    for (Item* item : before_)
        item->deselect();
    picture_ = view_.feedback().drawSelection(modifierFlags, &pictureBounds_);
    std::vector<kit::Object*> shownBefore(before_.begin(), before_.end());
    document_.display().notifyUpdate(&view_, &shownBefore);
    w_.displayIfNeeded();
    view_.snapshot(startPage_);
    if (picture_) {
        pixels_.width = picture_->width();
        pixels_.height = picture_->height();
        pixels_.model = kit::ImagePixels::Model::ARGB32;
        pixels_.hasAlpha = true;
        pixels_.bytesPerRow = std::size_t(picture_->width()) * 4u;
        // Rows of 4-byte ARGB pixels from the picture's first scan line.
        pixels_.data = reinterpret_cast<const unsigned char*>(picture_->scanLine(0));
    }
}

kit::Rect PageGestures::ItemDrag::clipFor(const Page* page) const
{
    // Feedback is clipped to the visible part of the page under the pointer; with no page, to
    // nothing.
    return page ? kit::intersectionRect(view_.visibleOrBounds(), page->pageRect()) : kit::Rect{};
}

void PageGestures::ItemDrag::step(const kit::Event& e)
{
    // Periodic events from the autoscroll timer keep the last pointer position and event.
    if (e.type() != kit::EventType::Periodic) {
        point_ = view_.pointOfEvent(e);
        kept_ = e;
    }
    // Shift holds the move to the axis of the larger movement: from (100, 100) to (130, 110), x
    // moved 30 and y only 10, so y is pinned to 100.
    if (e.modifierFlags() & kit::ShiftKeyMask) {
        if (std::fabs(point_.x - mouseDownPoint_.x) > std::fabs(point_.y - mouseDownPoint_.y))
            point_.y = mouseDownPoint_.y;
        else
            point_.x = mouseDownPoint_.x;
    }
    scrollIfOutside();
    Page* under = view_.hitPageAt(point_);
    // Cleared here and set again in follow only while the pointer is over a page.
    gestures_.dragFeedback_ = {};
    if (under)
        follow(under);
    else
        w_.flushWindow();
}

void PageGestures::ItemDrag::scrollIfOutside()
{
    const kit::Rect visible = view_.visibleRect();
    // Inside the visible area the view stays where it is.
    if (!(point_.x < kit::minX(visible) || point_.y < kit::minY(visible) || point_.x > kit::maxX(visible) ||
          point_.y > kit::maxY(visible)))
        return;
    // The picture is off the window already: the view scrolls, repaints
    // where it was taken from, and is saved anew.
    w_.restoreCachedImage();
    // After a scroll the view is redrawn and the pointer's location is read again for the new
    // scroll position.
    if (view_.autoscroll(kept_)) {
        w_.displayIfNeeded();
        point_ = view_.pointOfEvent(kept_);
    }
    // The old image shows the view before the scroll, so a new one is saved and the clip worked
    // out again.
    view_.snapshot(page_);
    clip_ = clipFor(page_);
}

// The offset over the page under the pointer, snapped; the live displays
// and the picture follow.
void PageGestures::ItemDrag::follow(Page* under)
{
    // Crossing onto another page switches the clip and the coordinates of later restores; the
    // saved image stays.
    if (under != page_) {
        clip_ = clipFor(under);
        view_.feedback().switchSnapshotToPage(under);
    }
    page_ = under;
    const kit::Point origin = page_->pageRect().origin;
    // Example: pointer (340, 360), page origin (40, 60) and start_ (100, 200) give an offset of
    // (200, 100).
    offset_ = kit::makePoint(point_.x - origin.x - start_.x, point_.y - origin.y - start_.y);
    bool snapped = false;
    knobs_.count = 0;
    // Ruler marks are tried only when no guide took the items.
    if (document_.display().snapToGuides())
        snapped = page_->snapItemsToGuides(items_, &offset_, &knobs_) != 0;
    if (!snapped && document_.display().snapToRulers())
        page_->snapItemsToRulers(items_, &offset_);
    const kit::Point step{offset_.x - shownOffset_.x, offset_.y - shownOffset_.y};
    shownOffset_ = offset_;
    kit::Rect moved = frameBounds_;
    moved.origin = kit::makePoint(moved.origin.x + offset_.x, moved.origin.y + offset_.y);
    // The moved frame is given to the live displays in view coordinates.
    page_->convertFromPage(&moved.origin);
    for (LiveFrameDisplay* display : live_) {
        if (step.x != 0 || step.y != 0)
            display->setMoveBy(step.x, step.y);
        display->setRect(moved);
    }
    // Where the picture lies now, in view coordinates.
    const kit::Rect shown = kit::offsetRect(pictureBounds_, offset_.x + origin.x - startOrigin_.x,
                                            offset_.y + origin.y - startOrigin_.y);
    gestures_.dragFeedback_ = shown;
    // Drawn into the window, flushed to the screen, then erased in the window only.
    drawFeedback(shown);
    w_.flushWindow();
    eraseFeedback(shown, origin);
}

void PageGestures::ItemDrag::drawFeedback(const kit::Rect& shown)
{
    view_.lockFocus();
    if (kit::DrawContext* context = kit::DrawContext::current()) {
        context->gsave();
        // The clip keeps the picture and marks inside the visible part of the current page.
        context->rectclip(clip_);
        if (picture_) {
            context->compositeImage(pixels_, shown.origin,
                                    kit::makeRect(0, 0, float(pixels_.width), float(pixels_.height)),
                                    kit::CompositeOp::SourceOver);
        } else {
            context->setgray(0);
            context->setlinewidth(0);
            context->rectstroke(kit::minX(shown), kit::minY(shown), kit::width(shown), kit::height(shown));
        }
        // No more marks than there are point pairs, and none at all from 2048 up.
        const int marks = std::min<int>(knobs_.count, static_cast<int>(knobs_.points.size() / 2));
        if (marks > 0 && marks < 2048) {
            context->setgray(0);
            const float half = knobs_.knobWidth / 2;
            for (int k = 0; k < marks; ++k) {
                kit::Point mark = kit::makePoint(knobs_.points[2 * k], knobs_.points[2 * k + 1]);
                // Mark points are in page coordinates; each gets a knob-sized square centred on
                // it.
                page_->convertToView(&mark);
                context->rectfill(mark.x - half, mark.y - half, knobs_.knobWidth, knobs_.knobHeight);
            }
        }
        context->grestore();
    }
    view_.unlockFocus();
}

// Erased in the window's image, not on the screen: the next flush shows the
// picture at its next place.
void PageGestures::ItemDrag::eraseFeedback(const kit::Rect& shown, kit::Point origin)
{
    // The picture's rectangle in the current page's coordinates, the ones restoreWithSnapshot
    // takes, grown to cover each mark square with one unit to spare and then one more all round.
    kit::Rect erase = kit::offsetRect(shown, -origin.x, -origin.y);
    for (int k = 0; k < std::min<int>(knobs_.count, int(knobs_.points.size() / 2)) && k < 2048; ++k) {
        const float half = knobs_.knobWidth / 2 + 1;
        erase = kit::unionRect(erase, kit::makeRect(knobs_.points[2 * k] - half, knobs_.points[2 * k + 1] - half,
                                                    2 * half, 2 * half));
    }
    view_.restoreWithSnapshot(kit::insetRect(erase, -1.0f, -1.0f));
}

// Selects the starting selection again and redraws it, for a drop that lands nowhere or copies
// nothing.
void PageGestures::ItemDrag::showBefore()
{
    for (Item* item : before_)
        item->select();
    std::vector<kit::Object*> shown(before_.begin(), before_.end());
    document_.display().notifyUpdate(&view_, &shown);
}

void PageGestures::ItemDrag::end(const kit::Event& last)
{
    // The feedback is removed and the saved image dropped before the model changes.
    w_.restoreCachedImage();
    w_.discardCachedImage();
    gestures_.dragFeedback_ = {};
    for (LiveFrameDisplay* display : live_)
        display->setRect({});
    w_.setAcceptsMouseMovedEvents(false);

    // The drop counts only when the last pointer position is over a page; otherwise the selection
    // comes back and nothing moves.
    Page* finalPage = page_ && view_.hitPageAt(point_) ? page_ : nullptr;
    if (!finalPage) {
        showBefore();
        return;
    }
    const bool copying = (last.modifierFlags() & kit::AlternateKeyMask) != 0;
    // Where the items stood is repainted with the change.
    document_.display().invalidate(&view_, memberOf_ ? std::vector<Item*>{memberOf_} : items_);
    // True on any layer other than the master layer.
    const bool pagesLayer = document_.pageList().getEditingLayer() != DocumentPages::MasterLayer;
    moved_ = items_;
    // execute keeps the undo record that drop returns.
    document_.undoInfo()->execute([&] { return drop(finalPage, copying, pagesLayer); });
    if (nothingCopied_) {
        // Nothing could be copied: nothing changes.
        showBefore();
        return;
    }
    // A group whose member moved gets its bounds computed again, unless the group is transformed.
    if (memberOf_ && !memberOf_->isTransformed())
        memberOf_->calcGroupBounds();
    for (Item* item : memberOf_ ? std::vector<Item*>{memberOf_} : moved_)
        if (Page* on = item->page())
            on->handleOverlaps(item, false);
    std::vector<kit::Object*> shown(moved_.begin(), moved_.end());
    document_.display().notifyUpdate(&view_, &shown);
    document_.display().notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr));
}

std::unique_ptr<Undo> PageGestures::ItemDrag::drop(Page* finalPage, bool copying, bool pagesLayer)
{
    std::unique_ptr<Undo> toPage;
    // Copies are added to the final page on the pages layer and to the start page on the master
    // layer; when none could be made there is no record.
    if (copying) {
        std::vector<std::shared_ptr<Item>> copies = gestures_.makeCopy(items_);
        if (copies.empty()) {
            nothingCopied_ = true;
            return nullptr;
        }
        moved_.clear();
        for (const auto& copy : copies)
            moved_.push_back(copy.get());
        (pagesLayer ? finalPage : startPage_)->addItems(std::move(copies));
    } else if (pagesLayer && finalPage != startPage_ && !memberOf_) {
        toPage = moveItemsToPage(*startPage_, *finalPage, items_);
    }
    if (!pagesLayer) {
        // On the master layer, when the two pages' indexes differ in parity (say 2 and 5), each
        // moved item's flags swap by XOR 3, so 1 becomes 2 and 2 becomes 1, while 3 stays.
        const bool swapSides =
            (document_.pageList().indexOfPage(startPage_) % 2) != (document_.pageList().indexOfPage(finalPage) % 2);
        if (swapSides)
            for (Item* item : moved_)
                if (item->masterFlags() != 3)
                    item->setMasterFlags(item->masterFlags() ^ 3);
    }
    // Dragging a group's member leaves the active page as it was.
    if (!memberOf_)
        document_.pageList().setActivePage(finalPage);
    std::unique_ptr<Undo> record;
    if (copying) {
        // Copies move without a record of their own; the record of their addition, placed after
        // the move, stands for the whole drop.
        moveBy(moved_, offset_.x, offset_.y, false);
        record = recordAdded(moved_, pagesLayer ? finalPage : startPage_);
        document_.selection().setSelection(moved_, &view_);
    } else {
        record = moveBy(moved_, offset_.x, offset_.y, true);
        // The moved originals stay selected, as before the drag.
        for (Item* item : before_)
            item->select();
        document_.selection().setSelection(before_, &view_);
    }
    if (!record || !toPage)
        return record;
    // The page change and the move combine into one record, so one undo reverses both.
    std::vector<std::unique_ptr<Undo>> both;
    both.push_back(std::move(toPage));
    both.push_back(std::move(record));
    return UndoComposite::combined(std::move(both));
}

void PageGestures::doDrag(const kit::Event& dragEvent, kit::Point mouseDownPoint)
{
    kit::Window* w = view_.window();
    // Read-only documents and views without a window do not drag.
    if (!document() || document()->isReadOnly() || !w)
        return;
    std::vector<Item*> items = view_.feedback().selectionToDrag(dragEvent.modifierFlags());
    if (items.empty())
        return;
    ItemDrag drag(*this, *w, std::move(items), mouseDownPoint);
    if (!drag.begin(dragEvent))
        return;
    kit::TrackingLoop loop(kDragMask | kit::MouseEnteredMask | kit::MouseExitedMask | kit::PeriodicMask);
    loop.autoscroll(0.1, 0.1).run(dragEvent, [&](const kit::Event& e) { drag.step(e); });
    // end needs modifiers: the loop's last event, or the starting drag event when the loop saw
    // none.
    drag.end(loop.lastEvent().value_or(dragEvent));
}

void PageGestures::doMarqueeDrag(const kit::Event& mouseDown)
{
    kit::Window* w = view_.window();
    if (!document() || !w)
        return;
    const kit::Point start = view_.pointOfEvent(mouseDown);
    Page* page = view_.hitPageAt(start);
    // The selection is cleared unless this is a Shift-press on the active page, which extends it.
    if (!(page && page == document()->pageList().activePage() && (mouseDown.modifierFlags() & kit::ShiftKeyMask)))
        document()->selection().setSelection({}, &view_);
    // The page under the press becomes active, even when there is none.
    document()->pageList().setActivePage(page);
    w->setAcceptsMouseMovedEvents(true);
    std::optional<kit::Event> event = w->nextEventMatchingMask(kDragMask);
    // A marquee needs a drag, and a press on a page.
    if (event && event->type() == kit::EventType::LeftMouseDragged && page) {
        const kit::Rect pageRect = page->pageRect();
        kit::Rect marquee{};
        {
            // The cache's scope ends before the selection changes, so the window is restored
            // first.
            WindowCache cache(view_);
            while (event && event->type() != kit::EventType::LeftMouseUp) {
                const kit::Point p = view_.pointOfEvent(*event);
                // Example: from (100, 100) to (60, 130) the marquee spans (60, 100, 40, 30), and
                // it is then clipped to the page.
                const kit::Rect spanned = kit::makeRect(std::min(start.x, p.x), std::min(start.y, p.y),
                                                        std::fabs(p.x - start.x), std::fabs(p.y - start.y));
                marquee = kit::intersectionRect(spanned, pageRect);
                cache.restore();
                dragFeedback_ = marquee;
                strokeOutline(view_, marquee, 0.17f);
                w->flushWindow();
                event = w->nextEventMatchingMask(kDragMask);
            }
        }
        dragFeedback_ = {};
        selectItemsInRect(marquee);
    }
    w->setAcceptsMouseMovedEvents(false);
    // On the master layer the whole view is redrawn afterwards.
    if (document()->pageList().getEditingLayer() == DocumentPages::MasterLayer)
        view_.setNeedsDisplay(true);
}

void PageGestures::selectItemsInRect(const kit::Rect& rect)
{
    Page* page = document() ? document()->pageList().activePage() : nullptr;
    if (!page || kit::isEmptyRect(rect))
        return;
    std::vector<Item*> list = document()->selection().selected();
    // The old selection is invalidated so its knobs are erased.
    document()->display().invalidate(&view_, list);
    // Toggled against a set, so that a thousand items take one pass.
    std::unordered_set<const Item*> inside;
    for (Item* item : page->hitInRect(rect, &view_))
        inside.insert(item);
    std::unordered_set<const Item*> wasSelected(list.begin(), list.end());
    std::vector<Item*> result;
    result.reserve(list.size() + inside.size());
    // Items inside the rectangle toggle: with A and B selected and B and C inside, the result is A
    // and C, old items first, then new ones in hit order.
    for (Item* item : list)
        if (!inside.count(item))
            result.push_back(item);
    for (Item* item : page->hitInRect(rect, &view_))
        if (!wasSelected.count(item))
            result.push_back(item);
    document()->selection().setSelection(result, &view_);
    std::vector<kit::Object*> shown(result.begin(), result.end());
    document()->display().notifyUpdate(&view_, &shown);
}

void PageGestures::doKnobHit(const kit::Event& mouseDown, Item* item, int knob)
{
    if (!document() || document()->isReadOnly() || !item)
        return;
    const std::vector<Item*> selection = document()->selection().selected();
    document()->display().invalidate(&view_, selection);
    // One undo record for the whole resize: the first closure runs the item's resize loop from the
    // knob, the second sends the update notification.
    document()->undoInfo()->execute([&] {
        return UndoReshape::reshape(
            selection, document()->pageList().activePage(), *item, knob,
            [&](int* finalKnob) { item->performResize(finalKnob, &view_, mouseDown); },
            [&] {
                document()->display().notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr));
            });
    });
}

void PageGestures::doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page)
{
    if (!document() || document()->isReadOnly() || !guide)
        return;
    // The guide's loop works on the active page's guides.
    if (page && page != document()->pageList().activePage())
        document()->pageList().setActivePage(page);
    guide->dragFromPoint(view_.pointOfEvent(mouseDown), &view_, mouseDown);
}

void PageGestures::handleArrowKey(const kit::Event& keyDown)
{
    const Preferences* prefs = document() ? document()->preferences() : nullptr;
    float dx = 0, dy = 0;
    const auto add = [&](const kit::Event& key) {
        // Each press adds the step the preferences give for its modifiers and the zoom, or 1
        // without preferences.
        const float step = prefs ? prefs->incrementForType(3, key.modifierFlags(), view_.zoom_) : 1.0f;
        for (char16_t c : key.characters())
            switch (c) {
            case kit::UpArrowFunctionKey: dy -= step; break;
            case kit::DownArrowFunctionKey: dy += step; break;
            case kit::LeftArrowFunctionKey: dx -= step; break;
            case kit::RightArrowFunctionKey: dx += step; break;
            default: break;
            }
    };
    const auto isArrow = [](const kit::Event& key) {
        const std::u16string& c = key.characters();
        // An arrow is a key whose first character lies between the up-arrow and right-arrow key
        // codes.
        return !c.empty() && c.front() >= kit::UpArrowFunctionKey && c.front() <= kit::RightArrowFunctionKey;
    };
    add(keyDown);
    // Arrows that piled up while the canvas redrew join this move; any
    // other key stays queued for its own handling.
    if (kit::Window* w = view_.window())
        for (;;) {
            // Peeks without waiting or taking the event; only an arrow is then taken, so three
            // presses at step 1, the first plus two queued, make one nudge of 3.
            std::optional<kit::Event> waiting =
                w->nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode,
                                         false);
            if (!waiting || !isArrow(*waiting))
                break;
            w->nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode, true);
            add(*waiting);
        }
    if (dx != 0 || dy != 0)
        view_.doNudge(dx, dy);
}

void PageGestures::doRotateNudge(float angle)
{
    if (!document())
        return;
    // Only unlocked items turn, all in one undo record, each settling its overlaps on its page.
    std::vector<Item*> items = unlockedSelection(document());
    if (items.empty())
        return;
    document()->display().invalidate(&view_, items);
    document()->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = rotateBy(items, angle, true);
        for (Item* item : items)
            if (Page* page = item->page())
                page->handleOverlaps(item, false);
        document()->display().notifyUpdate(&view_, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return record;
    });
}

// ---- The units origin.

void PageGestures::addOrigin(const kit::Event& mouseDown)
{
    if (!document())
        return;
    const kit::Point at = view_.pointOfEvent(mouseDown);
    // The document may refuse the change, and then nothing happens.
    if (!document()->viewWillChangeOrigin(&view_, at))
        return;
    view_.endEditingIfNeeded();
    doOriginDrag(mouseDown, at);
}

void PageGestures::doOriginDrag(const kit::Event& mouseDown, kit::Point start)
{
    kit::Window* w = view_.window();
    if (!document() || !w)
        return;
    // The point over a page snapped to its corners, then to the ruler marks
    // in the directions the corners left free.
    const auto snapped = [this](kit::Point p, bool shift) {
        // Off every page the point stays. On a page it snaps to corners first; the directions the
        // corners left free, given by done ^ 3, snap to ruler marks when that preference is on or
        // Shift is held, so a done of 1 leaves 2 for the rulers.
        Page* page = view_.hitPageAt(p);
        if (!page)
            return p;
        page->convertToPage(&p);
        const int done = page->snapPointToCorners(&p);
        if (done != 3 && (document()->display().snapToRulers() || shift))
            page->snapPointToRulers(&p, done ^ 3);
        page->convertToView(&p);
        return p;
    };
    kit::Point point = snapped(start, mouseDown.modifierFlags() & kit::ShiftKeyMask);
    w->setAcceptsMouseMovedEvents(true);
    {
        WindowCache cache(view_);
        // The loop starts with the mouse-down itself, so the crosshair shows at once.
        std::optional<kit::Event> event = mouseDown;
        while (event && event->type() != kit::EventType::LeftMouseUp) {
            point = snapped(view_.pointOfEvent(*event), event->modifierFlags() & kit::ShiftKeyMask);
            cache.restore();
            const kit::Rect visible = view_.visibleRect();
            view_.lockFocus();
            if (kit::DrawContext* context = kit::DrawContext::current()) {
                context->gsave();
                context->setgray(0.333f);
                context->setlinewidth(0.15f);
                // The crosshair spans the visible area through the snapped point.
                context->moveto(kit::minX(visible), point.y);
                context->lineto(kit::maxX(visible), point.y);
                context->moveto(point.x, kit::minY(visible));
                context->lineto(point.x, kit::maxY(visible));
                context->stroke();
                context->grestore();
            }
            view_.unlockFocus();
            w->flushWindow();
            event = w->nextEventMatchingMask(kDragMask);
        }
        // The final point comes from the release, snapped as while dragging.
        if (event)
            point = snapped(view_.pointOfEvent(*event), event->modifierFlags() & kit::ShiftKeyMask);
    }
    w->setAcceptsMouseMovedEvents(false);
    Page* page = view_.hitPageAt(point);
    UnitsInfo* units = document()->unitsInfo();
    // Without a page under the point or units information nothing changes.
    if (!page || !units)
        return;
    kit::Point origin = point;
    page->convertToPage(&origin);
    document()->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = UndoGuide::moveUnitsOrigin(*units, page, origin);
        // Without a record the origin did not move, and neither the active page nor the rulers
        // change.
        if (record) {
            document()->pageList().setActivePage(page);
            document()->display().notifyUpdateUnits(&view_);
        }
        return record;
    });
}

void PageGestures::addGuide(const kit::Event& event, char orientation)
{
    if (!document())
        return;
    view_.endEditingIfNeeded();
    const kit::Point at = view_.convertPointFromView(event.locationInWindow(), nullptr);
    // A horizontal guide takes the pointer's y, any other its x; the masters are its delegate, and
    // the new guide is handed to the drag loop.
    auto guide = std::make_unique<Guide>(orientation == Guide::Horizontal ? at.y : at.x, orientation);
    guide->setDelegate(&document()->masters());
    Guide::dragFromPoint(std::move(guide), at, &view_, event);
}

// ---- The pointer: the view's tracking rectangle and hit tests of the tools.

void PageGestures::setTrackingRect()
{
    kit::Window* w = view_.window();
    if (!w)
        return;
    // Any old rectangle is removed first, and 0 means there is none.
    if (trectNum_)
        w->removeTrackingRect(trectNum_);
    trectNum_ = 0;
    const kit::Rect visible = view_.visibleRect();
    if (!kit::isEmptyRect(visible))
        trectNum_ = w->addTrackingRect(view_.convertRectToView(visible, nullptr), &view_, nullptr, false);
    kit::Cursor::setHiddenUntilMouseMoves(false);
}

void PageGestures::discardTrackingRect()
{
    if (trectNum_ && view_.window())
        view_.window()->removeTrackingRect(trectNum_);
    trectNum_ = 0;
}

Item* PageGestures::hitFillAt(kit::Point point)
{
    std::vector<Page*> pages = view_.visiblePages();
    // Pages are searched from last to first, and the first fill hit wins.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (Item* item = (*it)->hitFill(point, &view_))
            return item;
    return nullptr;
}

Page* PageGestures::hitPageIn(const kit::Rect& rect) const
{
    // The displayed page that overlaps the rectangle most; with equal areas the earlier page
    // stays, and with no overlap the answer is null, so pages overlapping 300 and 500 square units
    // give the second.
    Page* best = nullptr;
    float bestArea = 0;
    const std::vector<Page*> pages = document() ? document()->canvas().displayedPages() : std::vector<Page*>{};
    for (Page* page : pages) {
        if (!page)
            continue;
        const kit::Rect r = kit::intersectionRect(page->pageRect(), rect);
        const float area = r.size.width * r.size.height;
        if (area > bestArea) {
            best = page;
            bestArea = area;
        }
    }
    return best;
}
