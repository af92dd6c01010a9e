/*
 * Wraps another Item and forwards geometry, drawing, hit-testing and document resolution to it,
 * falling back to the base Item, or to false or -1, when there is none. After each geometry change
 * it copies the wrapped item's frame into its own, so frame_ tracks it. A per-page flag vector,
 * indexed from page 1 and grown on demand, decides on which pages the wrapper can appear.
 * Archiving writes the wrapped item, origPage_, maxPage_ and then maxPage_ flag bytes; decoding
 * reads them back in that order and assigns members only after every read has succeeded.
 */
#include "items/HyperPlacedItem.h"

#include "core/Coder.h"
#include "core/Exception.h"

#include <cstdio>

HyperPlacedItem* HyperPlacedItem::initFromItem(std::shared_ptr<Item> item)
{
    friend_ = std::move(item);
    followItem();
    return this;
}

void HyperPlacedItem::followItem()
{
    // Copied, not set: setting would pass the change back to the item.
    if (friend_)
        frame_ = friend_->frame();
}

void HyperPlacedItem::setCanAppear(bool flag, int page)
{
    if (page <= 0)
        return;
    if (page > maxPage_) {
        // New slots are filled with 0, so skipped pages start hidden; e.g. setCanAppear(true, 5)
        // on an empty list gives flags 0,0,0,0,1 and maxPage_ 5.
        listOfPages_.resize(std::size_t(page), 0);
        maxPage_ = page;
    }
    // Page N is stored at index N-1.
    listOfPages_[std::size_t(page - 1)] = flag ? 1 : 0;
}

bool HyperPlacedItem::canAppearOnPageNumber(int pageNumber, int layer) const
{
    (void)layer;
    // Pages outside 1..maxPage_ return false before indexing the vector; the layer plays no part.
    return pageNumber >= 1 && pageNumber <= maxPage_ && listOfPages_[std::size_t(pageNumber - 1)];
}

void HyperPlacedItem::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeValuesOfObjCTypes("@ii", friend_.get(), origPage_, maxPage_);
    // The flag array is written only for a positive count, matching the decoder, which reads it
    // only when maxPage is above zero.
    if (maxPage_ > 0)
        coder.encodeArrayOfObjCType("c", std::size_t(maxPage_), listOfPages_.data());
}

kit::Object* HyperPlacedItem::initWithCoder(kit::Coder& coder)
{
    kit::Object* item = nullptr;
    int origPage = 0, maxPage = 0;
    // Values go into locals first, so a throw below leaves this object's members as they were.
    coder.decodeValuesOfObjCTypes("@ii", &item, &origPage, &maxPage);
    if (maxPage < 0)
        throw kit::Exception(kit::ArchiverArchiveInconsistencyException,
                             "HyperPlacedItem: a negative highest page");
    // A count beyond what the stream holds throws before the allocation.
    std::vector<char> flags = maxPage > 0 ? coder.decodeVectorOfObjCType<char>("c", std::size_t(maxPage))
                                          : std::vector<char>();
    // The pointer returned by coder.claim<Item> becomes owned by the new shared_ptr; a null
    // decoded item leaves the wrapper empty.
    friend_ = item ? std::shared_ptr<Item>(coder.claim<Item>(item)) : nullptr;
    origPage_ = origPage;
    maxPage_ = maxPage;
    listOfPages_ = std::move(flags);
    // Brings frame_ in line with the restored wrapped item.
    followItem();
    return this;
}

void HyperPlacedItem::audit(int indent) const
{
    (void)indent;
    std::printf("HPI %p, %d\n", static_cast<const void*>(this), maxPage_);
    // Only flags equal to 1 are printed.
    for (int page = 1; page <= maxPage_; ++page)
        if (listOfPages_[std::size_t(page - 1)] == 1)
            std::printf("\tHPI pg %d\n", page);
}

void HyperPlacedItem::setFrame(const kit::Rect& frame, bool recompute)
{
    if (friend_)
        friend_->setFrame(frame, recompute);
    else
        Item::setFrame(frame, recompute);
    // Re-copies the frame so frame_ reflects whatever the wrapped item or base class stored.
    followItem();
}

kit::Rect HyperPlacedItem::bounds() const { return friend_ ? friend_->bounds() : Item::bounds(); }

void HyperPlacedItem::getUpdateBounds(kit::Rect* rect, const DocumentView* view) const
{
    friend_ ? friend_->getUpdateBounds(rect, view) : Item::getUpdateBounds(rect, view);
}

void HyperPlacedItem::calcUpdateBounds(kit::Rect* rect) const
{
    friend_ ? friend_->calcUpdateBounds(rect) : Item::calcUpdateBounds(rect);
}

void HyperPlacedItem::moveTo(float x, float y, bool recompute)
{
    // With no wrapped item there is no base-class fallback here, so frame_ does not move.
    if (friend_)
        friend_->moveTo(x, y, recompute);
    followItem();
}

void HyperPlacedItem::sizeTo(float width, float height, bool recompute)
{
    if (friend_)
        friend_->sizeTo(width, height, recompute);
    followItem();
}

bool HyperPlacedItem::shouldDrawInRect(const kit::Rect& rect) const
{
    return friend_ && friend_->shouldDrawInRect(rect);
}

void HyperPlacedItem::prepareForDrawing()
{
    if (friend_)
        friend_->prepareForDrawing();
}

void HyperPlacedItem::finishDrawing()
{
    if (friend_)
        friend_->finishDrawing();
}

bool HyperPlacedItem::drawSelfInView(const Paint& paint, const kit::Rect& rect)
{
    return friend_ && friend_->drawSelfInView(paint, rect);
}

bool HyperPlacedItem::whiteSelfInView(const Paint& paint, const kit::Rect& rect)
{
    return friend_ && friend_->whiteSelfInView(paint, rect);
}

bool HyperPlacedItem::renderInView(const Paint& paint, const kit::Rect& rect, bool white)
{
    return friend_ && friend_->renderInView(paint, rect, white);
}

bool HyperPlacedItem::drawFastInView(const Paint& paint, const kit::Rect& rect)
{
    return friend_ && friend_->drawFastInView(paint, rect);
}

bool HyperPlacedItem::isHitAt(kit::Point point, const DocumentView* view) const
{
    return friend_ && friend_->isHitAt(point, view);
}

int HyperPlacedItem::isHitAtKnob(kit::Point point, const DocumentView* view) const
{
    // -1 stands for no knob when there is no wrapped item.
    return friend_ ? friend_->isHitAtKnob(point, view) : -1;
}

bool HyperPlacedItem::isHitInRect(const kit::Rect& rect, const DocumentView* view) const
{
    return friend_ && friend_->isHitInRect(rect, view);
}

bool HyperPlacedItem::inFill(kit::Point point, const DocumentView* view) const
{
    return friend_ && friend_->inFill(point, view);
}

bool HyperPlacedItem::isGraphicLink() const { return friend_ && friend_->isGraphicLink(); }

void HyperPlacedItem::resolveInDocument(TextDocument* document)
{
    if (friend_)
        friend_->resolveInDocument(document);
}

ItemHost* HyperPlacedItem::setPage(ItemHost* page)
{
    if (friend_)
        friend_->setPage(page);
    // Both the wrapped item and the wrapper record the page; the caller gets the base class's
    // return value.
    return Item::setPage(page);
}
