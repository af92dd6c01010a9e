// The modal loop that places, moves or removes a guide: preview lines over
// the window's saved image follow the mouse until the button goes up; only
// then does the model change, with its undo record.

#include "document/Guide.h"

#include "appkit/Event.h"
#include "appkit/TrackingLoop.h"
#include "appkit/Window.h"
#include "core/EventState.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/UndoComposite.h"
#include "document/UndoGuide.h"
#include "document/UndoInfo.h"
#include "graphics/DrawContext.h"
#include "text/DocumentView.h"

#include <algorithm>

namespace {

bool listed(const std::vector<Guide*>& list, const Guide* guide)
{
    return guide && std::find(list.begin(), list.end(), guide) != list.end();
}

// A page rectangle in the view's coordinates: both corners converted.
kit::Rect pageRectToView(const Page* page, const kit::Rect& rect)
{
    kit::Point low = rect.origin;
    kit::Point high{kit::maxX(rect), kit::maxY(rect)};
    page->convertToView(&low);
    page->convertToView(&high);
    return kit::makeRect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// One drag of a guide: its followers, its limits and the preview drawn over
// the window's saved image while the mouse moves, then the drop.
class GuideGesture {
public:
    GuideGesture(Guide& guide, DocumentView& view, LayoutDocument& doc, Page* page, kit::Window& window,
                 std::unique_ptr<Guide> owned)
        : guide_(guide), view_(view), doc_(doc), page_(page), window_(window), owned_(std::move(owned)),
          isNew_(owned_ != nullptr), horizontal_(guide.orientation() == Guide::Horizontal),
          delegate_(guide.delegate())
    {
    }

    // False when the delegate keeps the guide where it is.
    bool begin(kit::Point point);
    void step(const kit::Event& e);
    // The drop, with its undo record, at the last point shown.
    void end();

private:
    void findFollowers();
    void drawPreview(float at);
    std::unique_ptr<Undo> drop(Page* dropPage);
    std::unique_ptr<Undo> removeOffPages();
    std::unique_ptr<Undo> addNew(Page* dropPage, float drop);
    std::unique_ptr<Undo> moveOnPage(kit::Point q, float drop);
    std::unique_ptr<Undo> moveToPage(Page* dropPage, kit::Point q, float drop);

    Guide& guide_;
    DocumentView& view_;
    LayoutDocument& doc_;
    Page* page_;
    kit::Window& window_;
    std::unique_ptr<Guide> owned_;
    const bool isNew_;
    const bool horizontal_;
    GuideDelegate* delegate_;

    kit::Rect limits_ = kit::makeRect(-50.0f, -50.0f, 100000.0f, 100000.0f);
    float lowLimit_ = 0, highLimit_ = 0;
    Guide* follower_ = nullptr;
    Guide* second_ = nullptr;
    float d1_ = 0, d2_ = 0;
    bool showFollower_ = false, showSecond_ = false;
    bool snapAlways_ = false;
    int direction_ = 0;
    kit::Rect visible_{};
    kit::Rect oldStrip_{};
    kit::DrawContext* context_ = nullptr;
    kit::Point last_{};
};

bool GuideGesture::begin(kit::Point point)
{
    // 1. The limits, which the delegate may narrow. A NO keeps an existing
    // guide where it is (the word processor's margins are not picked up over
    // the text), but a new guide pulled out of a ruler is placed all the
    // same: the word processor answers NO to every new guide.
    if (delegate_ && !delegate_->guideWillDrag(&guide_, point, &limits_, isNew_) && !isNew_)
        return false;
    findFollowers();

    // 3, 4. Snapping; the strip the guide shows now; the limits in view
    // coordinates (the whole rectangle, so that they hold at any zoom).
    snapAlways_ = doc_.display().snapToRulers();
    direction_ = horizontal_ ? 1 : 2;
    visible_ = view_.visibleRect();
    oldStrip_ = visible_;
    if (page_) {
        kit::Point at{guide_.location(), guide_.location()};
        page_->convertToView(&at);
        if (horizontal_)
            oldStrip_ = kit::makeRect(visible_.origin.x, at.y, visible_.size.width, 0.05f);
        else
            oldStrip_ = kit::makeRect(at.x, visible_.origin.y, 0.05f, visible_.size.height);
        limits_ = pageRectToView(page_, limits_);
    }

    // Limits of a negative extent count from their other edge.
    const float edge1 = horizontal_ ? kit::minY(limits_) : kit::minX(limits_);
    const float edge2 = horizontal_ ? kit::maxY(limits_) : kit::maxX(limits_);
    lowLimit_ = std::min(edge1, edge2);
    highLimit_ = std::max(edge1, edge2);

    // 5. The window saved; the previews are drawn over it.
    const kit::Rect content = window_.contentRect();
    window_.cacheImageInRect(kit::makeRect(0, 0, content.size.width, content.size.height));
    view_.lockFocus();
    context_ = kit::DrawContext::current();
    visible_ = view_.visibleRect();
    if (context_) {
        context_->setgray(0.0f);
        context_->setlinewidth(0.15f);
    }
    last_ = point;
    return true;
}

// 2. The followers and whether their previews are shown.
void GuideGesture::findFollowers()
{
    const std::vector<Guide*> shownGuides = doc_.guidesForPage(page_);
    follower_ = guide_.partner();
    second_ = follower_ ? follower_->partner() : nullptr;
    if (second_ == &guide_ || second_ == follower_)
        second_ = nullptr;
    d1_ = follower_ ? guide_.location() - follower_->location() : 0.0f;
    d2_ = second_ ? guide_.location() - second_->location() : 0.0f;
    showFollower_ = follower_ && listed(shownGuides, follower_);
    showSecond_ = showFollower_ && second_ && listed(shownGuides, second_);
}

// 6. From the mouse-down on, until the button goes up.
void GuideGesture::step(const kit::Event& e)
{
    kit::Point p = view_.locationInView(e);
    if (snapAlways_ || (e.modifierFlags() & kit::ShiftKeyMask))
        if (Page* under = view_.hitPageAt(p)) {
            under->convertToPage(&p);
            under->snapPointToRulers(&p, direction_);
            under->convertToView(&p);
        }
    window_.restoreCachedImage();
    window_.flushWindow();
    if (horizontal_)
        p.y = std::clamp(p.y, lowLimit_, highLimit_);
    else
        p.x = std::clamp(p.x, lowLimit_, highLimit_);
    last_ = p;
    drawPreview(horizontal_ ? p.y : p.x);
    window_.flushWindow();
}

void GuideGesture::drawPreview(float at)
{
    if (!context_)
        return;
    const auto line = [&](float where) {
        if (horizontal_) {
            context_->moveto(kit::minX(visible_), where);
            context_->lineto(kit::maxX(visible_), where);
        } else {
            context_->moveto(where, kit::minY(visible_));
            context_->lineto(where, kit::maxY(visible_));
        }
    };
    line(at);
    if (showFollower_) {
        line(at - d1_);
        if (showSecond_)
            line(at - d2_);
    }
    context_->stroke();
}

void GuideGesture::end()
{
    window_.restoreCachedImage();
    window_.flushWindow();
    window_.discardCachedImage();
    Page* dropPage = view_.hitPageAt(last_);
    // The drop and the telling are one edit of the stack: what it records is
    // what it did.
    const auto place = [&] { return drop(dropPage); };
    if (UndoInfo* stack = doc_.undoInfo())
        stack->execute(place);
    else
        (void)place();
}

std::unique_ptr<Undo> GuideGesture::drop(Page* dropPage)
{
    std::unique_ptr<Undo> record;
    bool willFree = false;
    if (!dropPage) {
        record = removeOffPages();
        willFree = true;
    } else {
        kit::Point q = last_;
        dropPage->convertToPage(&q);
        const float drop = horizontal_ ? q.y : q.x;
        if (isNew_)
            record = addNew(dropPage, drop);
        else if (dropPage == page_)
            record = moveOnPage(q, drop);
        else
            record = moveToPage(dropPage, q, drop);
        doc_.pageList().setActivePage(dropPage);
    }

    // 8. The delegate is told; a new guide dropped off every page goes.
    view_.unlockFocus();
    if (delegate_)
        delegate_->guideDidDrag(&guide_, willFree);
    owned_.reset();

    // 9. What the view shows now.
    if (!isNew_)
        doc_.display().notifyUpdate(&view_, oldStrip_);
    doc_.display().notifyUpdate(&view_, visible_);
    return record;
}

// A guide the page does not hold (the document's own) stays.
std::unique_ptr<Undo> GuideGesture::removeOffPages()
{
    const int layer = doc_.pageList().getEditingLayer();
    std::unique_ptr<Guide> taken = isNew_ ? nullptr : page_->removeGuide(&guide_);
    if (!taken)
        return nullptr;
    auto removed = std::make_unique<UndoGuide>(std::vector<Item*>{}, page_, Undo::GuideRemoved);
    removed->hold(std::move(taken), layer);
    return removed;
}

std::unique_ptr<Undo> GuideGesture::addNew(Page* dropPage, float drop)
{
    guide_.setLocation(drop);
    dropPage->addGuide(std::move(owned_));
    if (!doc_.display().showGuides()) {
        doc_.setShowGuides(true);
        doc_.display().notifyUpdate(&view_, kit::Rect{});
    }
    auto added = std::make_unique<UndoGuide>(std::vector<Item*>{}, dropPage, Undo::GuideAdded);
    added->setGuide(&guide_);
    return added;
}

std::unique_ptr<Undo> GuideGesture::moveOnPage(kit::Point q, float drop)
{
    const float by = drop - guide_.location();
    const kit::Point moveBy = horizontal_ ? kit::Point{q.x, by} : kit::Point{by, q.y};
    std::vector<std::unique_ptr<Undo>> records;
    records.push_back(UndoGuide::moving(page_, guide_, drop, moveBy));
    if (follower_ && d1_ != 0.0f)
        records.push_back(UndoGuide::moving(page_, *follower_, drop - d1_, moveBy));
    if (second_ && d2_ != 0.0f)
        records.push_back(UndoGuide::moving(page_, *second_, drop - d2_, moveBy));
    if (records.size() == 1)
        return std::move(records.front());
    auto composite = std::make_unique<UndoComposite>();
    for (auto& r : records)
        composite->addUndo(std::move(r));
    return composite;
}

// To another page, where it takes the drop position. Undo puts the guide
// itself back on the old page where it was (the records of its making and
// moving there name it), redo takes it over again.
std::unique_ptr<Undo> GuideGesture::moveToPage(Page* dropPage, kit::Point q, float drop)
{
    const float was = guide_.location();
    std::unique_ptr<Guide> taken = page_->removeGuide(&guide_);
    if (!taken)
        return nullptr;
    guide_.setLocation(drop);
    dropPage->addGuide(std::move(taken));
    auto composite = std::make_unique<UndoComposite>();
    auto removed = std::make_unique<UndoGuide>(std::vector<Item*>{}, page_, Undo::GuideRemoved);
    removed->setGuide(&guide_);
    auto added = std::make_unique<UndoGuide>(std::vector<Item*>{}, dropPage, Undo::GuideAdded);
    added->setGuide(&guide_);
    removed->shareHeldGuideWith(*added);
    composite->addUndo(std::move(removed));
    composite->addUndo(std::move(added));
    if (drop != was) {
        const float by = drop - was;
        auto moved = std::make_unique<UndoGuide>(std::vector<Item*>{}, dropPage, Undo::GuideMoved);
        moved->setGuide(&guide_);
        moved->setMoveBy(horizontal_ ? q.x : by, horizontal_ ? by : q.y);
        composite->addUndo(std::move(moved));
    }
    return composite;
}

} // namespace

void Guide::dragFromPoint(kit::Point point, DocumentView* view, const kit::Event& event)
{
    drag(point, view, event, nullptr);
}

void Guide::dragFromPoint(std::unique_ptr<Guide> guide, kit::Point point, DocumentView* view, const kit::Event& event)
{
    if (Guide* g = guide.get())
        g->drag(point, view, event, std::move(guide));
}

void Guide::drag(kit::Point point, DocumentView* view, const kit::Event& event, std::unique_ptr<Guide> owned)
{
    const bool isNew = owned != nullptr;
    LayoutDocument* doc = view ? view->document() : nullptr;
    Page* page = doc ? doc->pageList().activePage() : nullptr;
    kit::Window* window = view ? view->window() : nullptr;
    if (!doc || !window || (!page && !isNew))
        return;
    GuideGesture gesture(*this, *view, *doc, page, *window, std::move(owned));
    if (!gesture.begin(point))
        return;
    kit::TrackingLoop(kit::LeftMouseUpMask | kit::LeftMouseDraggedMask)
        .run(event, [&](const kit::Event& e) { gesture.step(e); });
    gesture.end();
}
