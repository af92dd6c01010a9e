// The selection tool's modal loops on the canvas and the keyboard nudges.
// Each loop takes the mouse events from the window itself until the button
// goes up (the kit ends it with a mouse-up when the grab is lost), shows its
// feedback over a cached copy of the window and puts the copy back, so the
// pages are never redrawn while the pointer moves; at the end it changes
// the model once and pushes one undo record.

#include "document/ItemArrayEdits.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"

#include "appkit/Application.h"
#include "appkit/Event.h"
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

// Only left mouse-up and left-drag events match, so waits using this mask see no other events.
constexpr unsigned kDragMask = kit::LeftMouseUpMask | kit::LeftMouseDraggedMask;

// A copy of the document's selection without locked items; empty when there is no document.
std::vector<Item*> unlockedSelection(const LayoutDocument* document)
{
    std::vector<Item*> items = document ? document->selected() : std::vector<Item*>{};
    std::erase_if(items, [](const Item* item) { return item->isLocked(); });
    return items;
}

// Grows the rect by `by`, then floors the minimum and ceils the maximum. Example: (0.4,1.6,2,2)
// with by 0 gives x0 0, y0 1, x1 3, y1 4, that is (0,1,3,3).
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
    // Used as a scope guard: the constructor caches at once. The destructor puts the clean image
    // back, drops it and flushes, so nothing drawn during the loop stays on screen once the scope
    // ends.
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
            // Pending redraws are done first, so that the cached image is current and not stale.
            w->displayIfNeeded();
            w->cacheImageInRect(outsetToPixels(view_.convertRectToView(view_.visibleRect(), nullptr), 0));
        }
    }
    void restore()
    {
        // Restores without discarding, so each pass of a loop can wipe the last pass's feedback
        // and draw afresh.
        if (kit::Window* w = view_.window())
            w->restoreCachedImage();
    }

private:
    PageView& view_;
};

void strokeOutline(PageView& view, const kit::Rect& rect, float gray)
{
    // Draws a hairline (line width 0) in the given gray. An empty rect or a view without a window
    // draws nothing.
    if (kit::isEmptyRect(rect) || !view.window())
        return;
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

void PageView::getSelectedBounds(const std::vector<Item*>& items, kit::Rect* rect) const
{
    kit::Rect all{};
    for (Item* item : items) {
        kit::Rect r{};
        item->getUpdateBounds(&r, this);
        all = kit::unionRect(all, r);
    }
    // A null out-pointer leaves the union computed but unreported.
    if (rect)
        *rect = all;
}

void PageView::insertItemIntoSortedList(Item* item, std::vector<Item*>& list) const
{
    // Keeps the list in the page's stacking order. With no active page the item is simply
    // appended.
    Page* page = document_ ? document_->activePage() : nullptr;
    if (!page) {
        list.push_back(item);
        return;
    }
    // One walk of the page's list gives every place.
    std::unordered_map<const Item*, int> place;
    int i = 0;
    for (const auto& shared : page->pageItems())
        place.emplace(shared.get(), i++);
    const auto where = [&](const Item* it) {
        auto found = place.find(it);
        return found == place.end() ? -1 : found->second;
    };
    // Items not on the page get place -1, so they count as lying below everything. The list is
    // walked from its end and the item goes right after the first entry placed lower. Example:
    // page A,B,C,D, list [A,C], item B: C (2) is not below B (1), A (0) is, so the result is
    // [A,B,C].
    const int mine = where(item);
    for (std::size_t k = list.size(); k-- > 0;)
        if (where(list[k]) < mine) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(k + 1), item);
            return;
        }
    list.insert(list.begin(), item);
}

void PageView::doItemHit(const kit::Event& mouseDown, Item* item)
{
    // A single click selects (Shift toggles) and may start a drag. Other click counts open a text
    // column for editing, or the file of a placed item.
    if (!document_ || !item)
        return;
    // A locked item that a drag starts on within two seconds is passed
    // over, as if nothing lay there: the drag moves a guide or draws a
    // marquee across it.
    if (kit::Window* w = window(); w && item->isLocked()) {
        // Waits up to two seconds for a drag or mouse-up. The last argument leaves the event
        // queued, so the guide or marquee loop still receives it. A mouse-up, or no event in time,
        // falls through to ordinary selection of the locked item.
        std::optional<kit::Event> next = w->nextEventMatchingMask(
            kDragMask, kit::Date::dateWithTimeIntervalSinceNow(2.0), kit::EventTrackingRunLoopMode, false);
        if (next && next->type() == kit::EventType::LeftMouseDragged) {
            Page* page = nullptr;
            Guide* guide = document_->showGuides() ? hitGuideAt(pointOfEvent(mouseDown), &page) : nullptr;
            if (guide) {
                document_->setActivePage(page);
                doGuideDrag(mouseDown, guide, page);
            } else {
                doMarqueeDrag(mouseDown);
            }
            return;
        }
    }
    // A click count of zero also lands here. Text columns start editing on any count but one;
    // placed items open only from a double click upward, and only when the preference is set.
    if (mouseDown.clickCount() != 1) {
        if (auto* column = dynamic_cast<TextItem*>(item)) {
            column->beginEditing(&mouseDown, this);
            return;
        }
        auto* placed = dynamic_cast<PlacedItem*>(item);
        const Preferences* prefs = document_ ? document_->preferences() : nullptr;
        if (mouseDown.clickCount() >= 2 && placed && prefs && prefs->doubleClickOpen()) {
            // The workspace opens only an existing regular file, in the
            // viewer for its type; it never runs a program.
            const std::optional<std::string> path = placed->resolvedname();
            // Beeps when the item has no resolved path, the file is not readable, or the workspace
            // fails to open it.
            if (!path || !kit::FileManager::isReadableFileAtPath(*path) ||
                !kit::Workspace::sharedWorkspace().openFile(*path))
                kit::beep();
        }
        return;
    }
    kit::Window* w = window();
    const kit::Point point = pointOfEvent(mouseDown);
    const bool wasSelected = item->isSelected();
    std::vector<Item*> list = document_->selected();
    Page* page = item->page();
    if (w)
        w->setAcceptsMouseMovedEvents(true);
    // On the master layer the clicked item's page becomes active before the selection changes.
    if (document_->getEditingLayer() == LayoutDocument::MasterLayer && page)
        document_->setActivePage(page);

    bool dragTest = true;
    // On the active page (or for an item with no page): Shift toggles the item in the selection,
    // and a plain click on an unselected item replaces the selection. A plain click on an already
    // selected item keeps the whole selection, so all of it drags. An item on another page
    // activates that page and is selected alone.
    if (page == document_->activePage() || !page) {
        if (mouseDown.modifierFlags() & kit::ShiftKeyMask) {
            if (!wasSelected)
                insertItemIntoSortedList(item, list);
            else
                std::erase(list, item);
            document_->setSelection(list, this);
            // A Shift-click that removes the item does not start a drag.
            dragTest = !wasSelected;
        } else if (!wasSelected) {
            document_->setSelection({item}, this);
        }
    } else {
        document_->setActivePage(page);
        document_->setSelection({item}, this);
    }
    if (dragTest && w) {
        // Only a drag that follows starts doDrag, passing the mouse-down point as the drag's
        // start; a mouse-up ends the click here.
        std::optional<kit::Event> next = w->nextEventMatchingMask(kDragMask);
        if (next && next->type() == kit::EventType::LeftMouseDragged)
            doDrag(*next, point);
    }
    if (w)
        w->setAcceptsMouseMovedEvents(false);
}

std::vector<std::shared_ptr<Item>> PageView::makeCopy(const std::vector<Item*>& items)
{
    // Each item is copied by archiving it and unarchiving the data. Other objects the unarchiver
    // yields are moved into cloneKeep_. Any failed copy or kit::Exception returns an empty list,
    // which doDrag treats as nothing copied.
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
                cloneKeep_.push_back(std::move(object));
            copy->deselect();
            copies.push_back(std::shared_ptr<Item>(std::move(copy)));
        }
    } catch (const kit::Exception&) {
        return {};
    }
    // Resolving and text recomputation run only after every copy exists. items[i] pairs each copy
    // with its original.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Item* copy = copies[i].get();
        copy->resolveInDocument(document_);
        // A copy of a column of a chain would carry the whole flow's text
        // into one column: it starts empty, on its own.
        const auto* original = dynamic_cast<const TextItem*>(items[i]);
        auto* column = dynamic_cast<TextItem*>(copy);
        if (column && original && !original->isDisplay() && (original->nextColumn() || original->prevColumn()))
            column->emptyAndDisconnect();
        if (column)
            column->recompute();
        else
            copy->recomputeTextItems();
    }
    return copies;
}

std::unique_ptr<kit::RasterContext> PageView::drawSelection(unsigned modifierFlags, kit::Rect* bounds)
{
    // Returns a picture of the items to drag, or nullptr when there is nothing to drag, the
    // picture would be too large, or the raster could not be made. bounds gets the view-space
    // area, grown by one unit on each side, even when no picture is returned.
    if (bounds)
        *bounds = {};
    const std::vector<Item*> items = selectionToDrag(modifierFlags);
    if (items.empty())
        return nullptr;
    kit::Rect area{};
    for (Item* item : items) {
        kit::Rect r{};
        item->getUpdateBounds(&r, this);
        item->convertToView(&r.origin);
        area = kit::isEmptyRect(area) ? r : kit::unionRect(area, r);
    }
    area = kit::insetRect(area, -1.0f, -1.0f);
    if (bounds)
        *bounds = area;
    const float zoom = zoom_;
    // Pixel size is the zoomed area rounded up plus one. Example: zoom 2 and width 100.5 give
    // ceil(201)+1 = 202.
    const double w = std::ceil(double(zoom) * kit::width(area)) + 1.0;
    const double h = std::ceil(double(zoom) * kit::height(area)) + 1.0;
    // The picture grows with the square of the zoom: beyond the bound the
    // drag shows an outline instead.
    if (!(w > 0 && h > 0) || w * h > MaxDragPicturePixels)
        return nullptr;
    auto image = std::make_unique<kit::RasterContext>(int(w), int(h));
    // A raster of another size than asked for means allocation failed.
    if (image->width() != int(w) || image->height() != int(h))
        return nullptr;
    kit::DrawContext::Scope current(*image);
    lockFocus(*image);
    // Flipped, as the view draws: the bounds' top-left corner at the
    // image's top-left corner.
    image->concat(kit::Matrix{zoom, 0, 0, -zoom, -zoom * kit::minX(area), float(h) + zoom * kit::minY(area)});
    const Paint paint = this->paint(*image, area);
    for (Item* item : items) {
        kit::Point origin{};
        item->convertToView(&origin);
        image->gsave();
        image->translate(origin.x, origin.y);
        // Each item draws with the paint rect shifted into its own coordinates, matching the
        // translate above.
        Paint onPage = paint;
        onPage.rect = kit::offsetRect(area, -origin.x, -origin.y);
        Item::resetAll(*image);
        item->drawSelfInView(onPage, onPage.rect);
        image->grestore();
    }
    Item::resetAll(*image);
    const Preferences* prefs = document_ ? document_->preferences() : nullptr;
    // DestinationIn with alpha 2/3 scales every pixel's existing alpha to two-thirds; fast drag
    // skips it and keeps the picture opaque.
    if (!prefs || !prefs->fastDrag()) {
        // Two-thirds opaque, so that what lies under the items shows.
        image->setmatrix(kit::Matrix::identity());
        image->initclip();
        image->setgray(1.0f);
        image->setalpha(2.0f / 3.0f);
        image->compositerect(0, 0, float(w), float(h), kit::CompositeOp::DestinationIn);
    }
    return image;
}

void PageView::doDrag(const kit::Event& dragEvent, kit::Point mouseDownPoint)
{
    kit::Window* w = window();
    // Read-only documents and views outside a window do not drag.
    if (!document_ || document_->isReadOnly() || !w)
        return;
    std::vector<Item*> items = selectionToDrag(dragEvent.modifierFlags());
    if (items.empty())
        return;
    // A member of a group dragged alone; the group's bounds follow it.
    ItemGroup* memberOf = nullptr;
    // When the one item dragged is not the one unlocked selected item, a Control drag picked a
    // member. memberOf is then that selected group.
    if (const std::vector<Item*> unlocked = unlockedSelection(document_);
        items.size() == 1 && unlocked.size() == 1 && unlocked.front() != items.front())
        memberOf = dynamic_cast<ItemGroup*>(unlocked.front());
    const std::vector<Item*> before = document_->selected();
    Page* startPage = document_->activePage() ? document_->activePage() : items.front()->page();
    if (!startPage)
        return;
    const kit::Point startOrigin = startPage->pageRect().origin;
    // The start point in the start page's coordinates; later offsets are measured from it.
    const kit::Point start = kit::makePoint(mouseDownPoint.x - startOrigin.x, mouseDownPoint.y - startOrigin.y);
    kit::Rect frameBounds{};
    for (Item* item : items)
        frameBounds = kit::isEmptyRect(frameBounds) ? item->frame() : kit::unionRect(frameBounds, item->frame());
    std::vector<LiveFrameDisplay*> live = liveFrameDisplays();

    // The picture of the items, drawn once; the items stay drawn in place,
    // without knobs, and the window's image is saved behind the picture.
    document_->invalidate(this, before);
    for (Item* item : before)
        item->deselect();
    kit::Rect pictureBounds{};
    std::unique_ptr<kit::RasterContext> picture = drawSelection(dragEvent.modifierFlags(), &pictureBounds);
    std::vector<kit::Object*> shownBefore(before.begin(), before.end());
    document_->notifyUpdate(this, &shownBefore);
    w->displayIfNeeded();
    snapshot(startPage);
    // pixels points into the picture's memory, so the picture must outlive the loop; it is a local
    // of this method.
    kit::ImagePixels pixels;
    if (picture) {
        pixels.width = picture->width();
        pixels.height = picture->height();
        pixels.model = kit::ImagePixels::Model::ARGB32;
        pixels.hasAlpha = true;
        pixels.bytesPerRow = std::size_t(picture->width()) * 4u;
        pixels.data = reinterpret_cast<const unsigned char*>(picture->scanLine(0));
    }
    float knobOuter = 0, knobInner = 0;
    getKnobSizesForScale(zoom_, &knobOuter, &knobInner);
    const auto clipFor = [this](const Page* page) {
        return page ? kit::intersectionRect(visibleOrBounds(), page->pageRect()) : kit::Rect{};
    };

    w->setAcceptsMouseMovedEvents(true);
    kit::Application& app = kit::Application::sharedApplication();
    // Periodic events start when the pointer leaves the view, so autoscroll goes on while the
    // mouse is still. They stop when it re-enters and at mouse-up.
    bool periodic = false;
    kit::Event event = dragEvent;
    kit::Event kept = dragEvent;
    kit::Point point = pointOfEvent(dragEvent);
    Page* page = startPage;
    kit::Rect clip = clipFor(page);
    kit::Point offset{};
    kit::Point shownOffset{};
    KnobMarkerList knobs;
    knobs.knobWidth = knobOuter;
    knobs.knobHeight = knobOuter;
    for (;;) {
        const kit::EventType type = event.type();
        if (type == kit::EventType::LeftMouseUp)
            break;
        // Periodic events carry no position, so the last real event is reused for the point and
        // for autoscroll.
        if (type != kit::EventType::Periodic) {
            point = pointOfEvent(event);
            kept = event;
        }
        if (type == kit::EventType::MouseExited && !periodic)
            periodic = app.startPeriodicEvents(0.1, 0.1);
        else if (type == kit::EventType::MouseEntered && periodic) {
            app.stopPeriodicEvents();
            periodic = false;
        }
        // Shift keeps the larger motion from the mouse-down and drops the other. Example: moved by
        // (30,-5), so y stays at the mouse-down y.
        if (event.modifierFlags() & kit::ShiftKeyMask) {
            if (std::fabs(point.x - mouseDownPoint.x) > std::fabs(point.y - mouseDownPoint.y))
                point.y = mouseDownPoint.y;
            else
                point.x = mouseDownPoint.x;
        }
        const kit::Rect visible = visibleRect();
        if (point.x < kit::minX(visible) || point.y < kit::minY(visible) || point.x > kit::maxX(visible) ||
            point.y > kit::maxY(visible)) {
            // The picture is off the window already: the view scrolls,
            // repaints where it was taken from, and is saved anew.
            w->restoreCachedImage();
            if (autoscroll(kept)) {
                w->displayIfNeeded();
                point = pointOfEvent(kept);
            }
            snapshot(page);
            clip = clipFor(page);
        }
        // Off every page nothing is drawn and dragFeedback_ stays empty; the window is only
        // flushed.
        Page* under = hitPageAt(point);
        dragFeedback_ = {};
        if (under) {
            // On a new page the clip and the snapshot origin follow it, since erase rects are
            // relative to the current page.
            if (under != page) {
                clip = clipFor(under);
                switchSnapshotToPage(under);
            }
            page = under;
            const kit::Point origin = page->pageRect().origin;
            // Offset is the motion in page coordinates, so it carries across pages. Example: start
            // (10,10) on a page at (0,0), point (150,40) on a page at (120,0) gives (20,30).
            offset = kit::makePoint(point.x - origin.x - start.x, point.y - origin.y - start.y);
            bool snapped = false;
            knobs.count = 0;
            // Guides win: rulers snap only when no guide snapped. knobs.count is reset first so
            // stale marks are not drawn.
            if (document_->snapToGuides())
                snapped = page->snapItemsToGuides(items, &offset, &knobs) != 0;
            if (!snapped && document_->snapToRulers())
                page->snapItemsToRulers(items, &offset);
            // Displays get the step since the last shown offset, only when it is nonzero, and the
            // moved frame in view coordinates each pass.
            const kit::Point step{offset.x - shownOffset.x, offset.y - shownOffset.y};
            shownOffset = offset;
            kit::Rect moved = frameBounds;
            moved.origin = kit::makePoint(moved.origin.x + offset.x, moved.origin.y + offset.y);
            page->convertFromPage(&moved.origin);
            for (LiveFrameDisplay* display : live) {
                if (step.x != 0 || step.y != 0)
                    display->setMoveBy(step.x, step.y);
                display->setRect(moved);
            }
            // Where the picture lies now, in view coordinates.
            const kit::Rect shown = kit::offsetRect(pictureBounds, offset.x + origin.x - startOrigin.x,
                                                    offset.y + origin.y - startOrigin.y);
            dragFeedback_ = shown;
            lockFocus();
            if (kit::DrawContext* context = kit::DrawContext::current()) {
                context->gsave();
                context->rectclip(clip);
                if (picture) {
                    context->compositeImage(pixels, shown.origin,
                                            kit::makeRect(0, 0, float(pixels.width), float(pixels.height)),
                                            kit::CompositeOp::SourceOver);
                } else {
                    context->setgray(0);
                    context->setlinewidth(0);
                    context->rectstroke(kit::minX(shown), kit::minY(shown), kit::width(shown), kit::height(shown));
                }
                // Marks are bounded by the stored point pairs and by a cap of 2048.
                const int marks = std::min<int>(knobs.count, static_cast<int>(knobs.points.size() / 2));
                if (marks > 0 && marks < 2048) {
                    context->setgray(0);
                    const float half = knobs.knobWidth / 2;
                    for (int k = 0; k < marks; ++k) {
                        kit::Point mark = kit::makePoint(knobs.points[2 * k], knobs.points[2 * k + 1]);
                        page->convertToView(&mark);
                        context->rectfill(mark.x - half, mark.y - half, knobs.knobWidth, knobs.knobHeight);
                    }
                }
                context->grestore();
            }
            unlockFocus();
            w->flushWindow();
            // Erased in the window's image, not on the screen: the next
            // flush shows the picture at its next place.
            kit::Rect erase = kit::offsetRect(shown, -origin.x, -origin.y);
            for (int k = 0; k < std::min<int>(knobs.count, int(knobs.points.size() / 2)) && k < 2048; ++k) {
                const float half = knobs.knobWidth / 2 + 1;
                erase = kit::unionRect(erase, kit::makeRect(knobs.points[2 * k] - half, knobs.points[2 * k + 1] - half,
                                                            2 * half, 2 * half));
            }
            restoreWithSnapshot(kit::insetRect(erase, -1.0f, -1.0f));
        } else {
            w->flushWindow();
        }
        std::optional<kit::Event> next =
            w->nextEventMatchingMask(kDragMask | kit::MouseEnteredMask | kit::MouseExitedMask | kit::PeriodicMask);
        if (!next)
            break;
        event = *next;
        if (event.type() == kit::EventType::LeftMouseUp && periodic) {
            app.stopPeriodicEvents();
            periodic = false;
        }
    }
    if (periodic)
        app.stopPeriodicEvents();
    w->restoreCachedImage();
    w->discardCachedImage();
    dragFeedback_ = {};
    for (LiveFrameDisplay* display : live)
        display->setRect({});
    w->setAcceptsMouseMovedEvents(false);

    const auto showBefore = [&] {
        for (Item* item : before)
            item->select();
        std::vector<kit::Object*> shown(before.begin(), before.end());
        document_->notifyUpdate(this, &shown);
    };
    // Released off every page: the old selection is shown again and the model is not changed.
    Page* finalPage = page && hitPageAt(point) ? page : nullptr;
    if (!finalPage) {
        showBefore();
        return;
    }
    // The Alternate key at release, not at the start, decides between copying and moving.
    const bool copying = (event.modifierFlags() & kit::AlternateKeyMask) != 0;
    // Where the items stood is repainted with the change.
    document_->invalidate(this, memberOf ? std::vector<Item*>{memberOf} : items);
    const bool pagesLayer = document_->getEditingLayer() != LayoutDocument::MasterLayer;
    std::vector<Item*> moved = items;
    bool nothingCopied = false;
    document_->undoInfo()->execute([&]() -> std::unique_ptr<Undo> {
        std::unique_ptr<Undo> toPage;
        if (copying) {
            std::vector<std::shared_ptr<Item>> copies = makeCopy(items);
            if (copies.empty()) {
                nothingCopied = true;
                return nullptr;
            }
            moved.clear();
            for (const auto& copy : copies)
                moved.push_back(copy.get());
            (pagesLayer ? finalPage : startPage)->addItems(std::move(copies));
        } else if (pagesLayer && finalPage != startPage && !memberOf) {
            toPage = moveItemsToPage(*startPage, *finalPage, items);
        }
        if (!pagesLayer) {
            // On the master layer, a move between pages whose indexes differ in parity flips flags
            // other than 3 with ^3: 1 and 2 trade, and 0 becomes 3.
            const bool swapSides =
                (document_->indexOfPage(startPage) % 2) != (document_->indexOfPage(finalPage) % 2);
            if (swapSides)
                for (Item* item : moved)
                    if (item->masterFlags() != 3)
                        item->setMasterFlags(item->masterFlags() ^ 3);
        }
        if (!memberOf)
            document_->setActivePage(finalPage);
        std::unique_ptr<Undo> record;
        // Copies are moved without a record and recorded as added, then selected. A move is
        // recorded by moveBy itself, and the old selection is restored.
        if (copying) {
            moveBy(moved, offset.x, offset.y, false);
            record = recordAdded(moved, pagesLayer ? finalPage : startPage);
            document_->setSelection(moved, this);
        } else {
            record = moveBy(moved, offset.x, offset.y, true);
            for (Item* item : before)
                item->select();
            document_->setSelection(before, this);
        }
        // A composite is built only when there is both a page change and a move record.
        if (!record || !toPage)
            return record;
        std::vector<std::unique_ptr<Undo>> both;
        both.push_back(std::move(toPage));
        both.push_back(std::move(record));
        return UndoComposite::combined(std::move(both));
    });
    if (nothingCopied) {
        // Nothing could be copied: nothing changes.
        showBefore();
        return;
    }
    // A moved member changes its untransformed group's bounds, so they are recomputed; overlaps
    // are then handled for the group in place of the member.
    if (memberOf && !memberOf->isTransformed())
        memberOf->calcGroupBounds();
    for (Item* item : memberOf ? std::vector<Item*>{memberOf} : moved)
        if (Page* on = item->page())
            on->handleOverlaps(item, false);
    std::vector<kit::Object*> shown(moved.begin(), moved.end());
    document_->notifyUpdate(this, &shown);
    // A second notification names neither view nor objects.
    document_->notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr));
}

void PageView::doMarqueeDrag(const kit::Event& mouseDown)
{
    kit::Window* w = window();
    if (!document_ || !w)
        return;
    const kit::Point start = pointOfEvent(mouseDown);
    Page* page = hitPageAt(start);
    // Shift on the active page extends the selection; any other start clears it. The page is made
    // active even when it is null.
    if (!(page && page == document_->activePage() && (mouseDown.modifierFlags() & kit::ShiftKeyMask)))
        document_->setSelection({}, this);
    document_->setActivePage(page);
    w->setAcceptsMouseMovedEvents(true);
    std::optional<kit::Event> event = w->nextEventMatchingMask(kDragMask);
    if (event && event->type() == kit::EventType::LeftMouseDragged && page) {
        const kit::Rect pageRect = page->pageRect();
        kit::Rect marquee{};
        {
            // The cache's scope ends before selectItemsInRect, so its restore does not wipe the
            // new selection's drawing.
            WindowCache cache(*this);
            while (event && event->type() != kit::EventType::LeftMouseUp) {
                const kit::Point p = pointOfEvent(*event);
                const kit::Rect spanned = kit::makeRect(std::min(start.x, p.x), std::min(start.y, p.y),
                                                        std::fabs(p.x - start.x), std::fabs(p.y - start.y));
                // The marquee is clipped to the start page. A release without any drag selects
                // nothing new.
                marquee = kit::intersectionRect(spanned, pageRect);
                cache.restore();
                dragFeedback_ = marquee;
                strokeOutline(*this, marquee, 0.17f);
                w->flushWindow();
                event = w->nextEventMatchingMask(kDragMask);
            }
        }
        dragFeedback_ = {};
        selectItemsInRect(marquee);
    }
    w->setAcceptsMouseMovedEvents(false);
    // The master layer is redrawn whole after the marquee.
    if (document_->getEditingLayer() == LayoutDocument::MasterLayer)
        setNeedsDisplay(true);
}

void PageView::selectItemsInRect(const kit::Rect& rect)
{
    Page* page = document_ ? document_->activePage() : nullptr;
    if (!page || kit::isEmptyRect(rect))
        return;
    std::vector<Item*> list = document_->selected();
    document_->invalidate(this, list);
    // Toggled against a set, so that a thousand items take one pass.
    std::unordered_set<const Item*> inside;
    for (Item* item : page->hitInRect(rect, this))
        inside.insert(item);
    std::unordered_set<const Item*> wasSelected(list.begin(), list.end());
    std::vector<Item*> result;
    result.reserve(list.size() + inside.size());
    for (Item* item : list)
        if (!inside.count(item))
            result.push_back(item);
    for (Item* item : page->hitInRect(rect, this))
        if (!wasSelected.count(item))
            result.push_back(item);
    document_->setSelection(result, this);
    std::vector<kit::Object*> shown(result.begin(), result.end());
    document_->notifyUpdate(this, &shown);
}

void PageView::doKnobHit(const kit::Event& mouseDown, Item* item, int knob)
{
    if (!document_ || document_->isReadOnly() || !item)
        return;
    const std::vector<Item*> selection = document_->selected();
    document_->invalidate(this, selection);
    // The reshape gets the selection, the page, the knob, a resize callback running the item's own
    // loop (which may report another final knob), and a notify callback.
    document_->undoInfo()->execute([&] {
        return UndoReshape::reshape(
            selection, document_->activePage(), *item, knob,
            [&](int* finalKnob) { item->performResize(finalKnob, this, mouseDown); },
            [&] { document_->notifyUpdate(nullptr, static_cast<const std::vector<kit::Object*>*>(nullptr)); });
    });
}

void PageView::doGuideDrag(const kit::Event& mouseDown, Guide* guide, Page* page)
{
    if (!document_ || document_->isReadOnly() || !guide)
        return;
    // The guide's loop works on the active page's guides.
    if (page && page != document_->activePage())
        document_->setActivePage(page);
    guide->dragFromPoint(pointOfEvent(mouseDown), this, mouseDown);
}

void PageView::handleArrowKey(const kit::Event& keyDown)
{
    const Preferences* prefs = document_ ? document_->preferences() : nullptr;
    float dx = 0, dy = 0;
    const auto add = [&](const kit::Event& key) {
        // Each key adds one step from the preferences (1 without them) for its arrow direction.
        const float step = prefs ? prefs->incrementForType(3, key.modifierFlags(), zoom_) : 1.0f;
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
        return !c.empty() && c.front() >= kit::UpArrowFunctionKey && c.front() <= kit::RightArrowFunctionKey;
    };
    add(keyDown);
    // Arrows that piled up while the canvas redrew join this move; any
    // other key stays queued for its own handling.
    if (kit::Window* w = window())
        for (;;) {
            std::optional<kit::Event> waiting =
                w->nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode, false);
            if (!waiting || !isArrow(*waiting))
                break;
            w->nextEventMatchingMask(kit::KeyDownMask, kit::Date::distantPast(), kit::EventTrackingRunLoopMode, true);
            add(*waiting);
        }
    // Opposite arrows that cancel out do nothing.
    if (dx != 0 || dy != 0)
        doNudge(dx, dy);
}

void PageView::doRotateNudge(float angle)
{
    if (!document_)
        return;
    // Locked items are left out; an empty result rotates nothing.
    std::vector<Item*> items = unlockedSelection(document_);
    if (items.empty())
        return;
    document_->invalidate(this, items);
    document_->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = rotateBy(items, angle, true);
        for (Item* item : items)
            if (Page* page = item->page())
                page->handleOverlaps(item, false);
        document_->notifyUpdate(this, static_cast<const std::vector<kit::Object*>*>(nullptr));
        return record;
    });
}

// ---- The units origin.

void PageView::addOrigin(const kit::Event& mouseDown)
{
    if (!document_)
        return;
    const kit::Point at = pointOfEvent(mouseDown);
    // The document may refuse the change, which ends the command before editing stops.
    if (!document_->viewWillChangeOrigin(this, at))
        return;
    endEditingIfNeeded();
    doOriginDrag(mouseDown, at);
}

void PageView::doOriginDrag(const kit::Event& mouseDown, kit::Point start)
{
    kit::Window* w = window();
    if (!document_ || !w)
        return;
    // The point over a page snapped to its corners, then to the ruler marks
    // in the directions the corners left free.
    const auto snapped = [this](kit::Point p, bool shift) {
        Page* page = hitPageAt(p);
        if (!page)
            return p;
        page->convertToPage(&p);
        const int done = page->snapPointToCorners(&p);
        if (done != 3 && (document_->snapToRulers() || shift))
            page->snapPointToRulers(&p, done ^ 3);
        page->convertToView(&p);
        return p;
    };
    kit::Point point = snapped(start, mouseDown.modifierFlags() & kit::ShiftKeyMask);
    w->setAcceptsMouseMovedEvents(true);
    {
        WindowCache cache(*this);
        // The loop starts with the mouse-down itself, so the crosshair shows before any motion.
        std::optional<kit::Event> event = mouseDown;
        while (event && event->type() != kit::EventType::LeftMouseUp) {
            point = snapped(pointOfEvent(*event), event->modifierFlags() & kit::ShiftKeyMask);
            cache.restore();
            const kit::Rect visible = visibleRect();
            lockFocus();
            if (kit::DrawContext* context = kit::DrawContext::current()) {
                context->gsave();
                context->setgray(0.333f);
                context->setlinewidth(0.15f);
                context->moveto(kit::minX(visible), point.y);
                context->lineto(kit::maxX(visible), point.y);
                context->moveto(point.x, kit::minY(visible));
                context->lineto(point.x, kit::maxY(visible));
                context->stroke();
                context->grestore();
            }
            unlockFocus();
            w->flushWindow();
            event = w->nextEventMatchingMask(kDragMask);
        }
        // The final point comes from the mouse-up's position.
        if (event)
            point = snapped(pointOfEvent(*event), event->modifierFlags() & kit::ShiftKeyMask);
    }
    w->setAcceptsMouseMovedEvents(false);
    Page* page = hitPageAt(point);
    UnitsInfo* units = document_->unitsInfo();
    // Released off every page, or with no units info: the origin is not changed.
    if (!page || !units)
        return;
    kit::Point origin = point;
    page->convertToPage(&origin);
    document_->undoInfo()->execute([&] {
        std::unique_ptr<Undo> record = UndoGuide::moveUnitsOrigin(*units, page, origin);
        // The page and the units are updated only when a record was made.
        if (record) {
            document_->setActivePage(page);
            document_->notifyUpdateUnits(this);
        }
        return record;
    });
}
