#include "document/DocumentMasters.h"

#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "items/Item.h"
#include "text/TextColumn.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// One parity test for odd and even alike, so that a negative odd number
// counts as odd.
bool appliesTo(const Item& frame, long long number)
{
    switch (frame.masterFlags()) {
    case 3:
        return true;
    case 2:
        return number % 2 != 0;
    case 1:
        return number % 2 == 0;
    default:
        return false;
    }
}

// A position outside the flow sorts after every position inside it, as an
// index that is not found does.
int orNotFound(int index)
{
    return index < 0 ? INT_MAX : index;
}

// Paragraph and word index of the marker, the paragraph counted in the flow.
std::pair<int, int> textPlace(const TextWordSpecial* marker, const TextFlow* flow)
{
    const TextParagraph* paragraph = marker->paragraph();
    return {orNotFound(flow ? flow->indexOfParagraph(paragraph) : -1),
            orNotFound(paragraph ? paragraph->indexOfWord(marker) : -1)};
}

void insertInTextOrder(std::vector<TextWordSpecial*>& list, TextWordSpecial* marker)
{
    if (!marker || std::find(list.begin(), list.end(), marker) != list.end())
        return;
    const TextFlow* flow = marker->paragraph() ? marker->paragraph()->flow() : nullptr;
    const auto place = textPlace(marker, flow);
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const TextWordSpecial* other) { return place < textPlace(other, flow); });
    list.insert(at, marker);
}

// A marker listed in text order names the document that lists it.
void listInTextOrder(std::vector<TextWordSpecial*>& list, TextWordSpecial* marker, LayoutDocument& document)
{
    if (marker)
        marker->setListedIn(document.textDocument());
    insertInTextOrder(list, marker);
}

// True when the marker was listed; it then names no document.
bool unlist(std::vector<TextWordSpecial*>& list, TextWordSpecial* marker)
{
    if (!std::erase(list, marker))
        return false;
    marker->setListedIn(nullptr);
    return true;
}

// A header or footer placed on no page is never shown, so its text could
// be neither seen, edited nor printed: one that comes so (from a file or a
// paste) shows on every page.
void placeOnSomePage(const TextWordSpecial* word)
{
    auto* frame = word ? dynamic_cast<Item*>(word->objectReference()) : nullptr;
    if (frame && frame->masterFlags() == 0)
        frame->setMasterFlags(3);
}

// The text of a header or footer begun afresh has no font: its words could
// be neither measured, drawn nor printed. It is typed in the body font, as a
// new main text is; a text that names a font anywhere keeps its own.
void typeInBodyFontIfNoFont(const DocumentMasters& masters, const TextWordSpecial* word)
{
    auto* column = word ? dynamic_cast<TextColumn*>(word->objectReference()) : nullptr;
    TextFlow* flow = column ? column->flow() : nullptr;
    if (!flow || flow->font())
        return;
    for (const auto& paragraph : flow->paragraphList())
        if (paragraph->font())
            return;
    masters.giveBodyFont(flow);
}

} // namespace

DocumentMasters::DocumentMasters(LayoutDocument& document) : document_(document) {}

DocumentMasters::~DocumentMasters() = default;

void DocumentMasters::addMasterItem(std::shared_ptr<Item> item)
{
    if (!item)
        return;
    item->setPage(document_.pageList().masterPage());
    theMasterItems_.push_back(std::move(item));
}

std::shared_ptr<Item> DocumentMasters::removeMasterItem(Item* item)
{
    auto at = std::find_if(theMasterItems_.begin(), theMasterItems_.end(),
                           [&](const auto& i) { return i.get() == item; });
    if (at == theMasterItems_.end())
        return nullptr;
    std::shared_ptr<Item> removed = std::move(*at);
    theMasterItems_.erase(at);
    removed->setPage(nullptr);
    document_.selection().itemRemoved(removed.get());
    return removed;
}

void DocumentMasters::addMarkerFrame(const TextWordSpecial* word)
{
    std::shared_ptr<Item> frame = word ? word->heldItem() : nullptr;
    if (!frame)
        return;
    // Inserted, pasted or read, a header or footer is one that can be seen.
    if (word->wordType() == TextWordHeaderMarker || word->wordType() == TextWordFooterMarker) {
        placeOnSomePage(word);
        typeInBodyFontIfNoFont(*this, word);
    }
    const bool listed = std::any_of(theMasterItems_.begin(), theMasterItems_.end(),
                                    [&](const auto& item) { return item == frame; });
    if (listed)
        return;
    addMasterItem(std::move(frame));
    // A master frame shows on many pages (its outline over what is there).
    document_.display().notifyUpdate(nullptr, nullptr);
}

void DocumentMasters::removeMarkerFrame(const TextWordSpecial* word)
{
    auto* frame = word ? dynamic_cast<Item*>(word->objectReference()) : nullptr;
    if (!frame)
        return;
    // Copies of a marker share its frame: it stays while one is listed.
    const auto showsFrame = [&](const TextWordSpecial* other) { return other->objectReference() == frame; };
    for (const auto* list : {&headers_, &footers_, &footnotes_})
        if (std::any_of(list->begin(), list->end(), showsFrame))
            return;
    if (removeMasterItem(frame))
        document_.display().notifyUpdate(nullptr, nullptr);
}

void DocumentMasters::addHeader(TextWordSpecial* word)
{
    listInTextOrder(headers_, word, document_);
    addMarkerFrame(word);
    document_.setEdited(true);
}

void DocumentMasters::addFooter(TextWordSpecial* word)
{
    listInTextOrder(footers_, word, document_);
    addMarkerFrame(word);
    document_.setEdited(true);
}

void DocumentMasters::removeHeader(TextWordSpecial* word)
{
    if (unlist(headers_, word))
        removeMarkerFrame(word);
}

void DocumentMasters::removeFooter(TextWordSpecial* word)
{
    if (unlist(footers_, word))
        removeMarkerFrame(word);
}

void DocumentMasters::addFootnote(TextWordSpecial* word)
{
    if (!word)
        return;
    word->setListedIn(document_.textDocument());
    addMarkerFrame(word);
    if (std::find(footnotes_.begin(), footnotes_.end(), word) == footnotes_.end())
        footnotes_.push_back(word);
}

void DocumentMasters::removeFootnote(TextWordSpecial* word)
{
    if (unlist(footnotes_, word))
        removeMarkerFrame(word);
}

Item* DocumentMasters::itemForPageNumber(int n, int firstPageNum, const std::vector<MarkerPlace>& markers, bool header)
{
    const long long asked = static_cast<long long>(firstPageNum) - 1 + n;
    Item* found = nullptr;
    for (const MarkerPlace& marker : markers) {
        // A marker whose page is not among the pages stands on no number.
        if (!marker.frame || marker.frame->masterFlags() == 0 || marker.pageIndex < 0 ||
            marker.pageIndex == LayoutDocument::PageNotFound)
            continue;
        const long long standsOn = static_cast<long long>(firstPageNum) + marker.pageIndex;
        if (header && (appliesTo(*marker.frame, standsOn) ? standsOn : standsOn + 1) == asked)
            return marker.frame;
        if (asked < standsOn)
            break;
        if (appliesTo(*marker.frame, asked))
            found = marker.frame;
    }
    return found;
}

std::vector<DocumentMasters::MarkerPlace> DocumentMasters::placesOf(const std::vector<TextWordSpecial*>& markers) const
{
    std::vector<MarkerPlace> places;
    places.reserve(markers.size());
    for (TextWordSpecial* marker : markers) {
        Page* page = marker ? marker->page() : nullptr;
        places.push_back({marker ? dynamic_cast<Item*>(marker->objectReference()) : nullptr,
                          page ? document_.pageList().indexOfPage(page) : LayoutDocument::PageNotFound});
    }
    return places;
}

Item* DocumentMasters::headerItemForPageNumber(int n) const
{
    return itemForPageNumber(n, document_.pageList().firstPageNum(), placesOf(headers()), true);
}

Item* DocumentMasters::footerItemForPageNumber(int n) const
{
    return itemForPageNumber(n, document_.pageList().firstPageNum(), placesOf(footers()), false);
}

void DocumentMasters::giveBodyFont(TextFlow* flow) const
{
    kit::Font* font = document_.preferences() ? document_.preferences()->bodyFont() : nullptr;
    if (!flow || !font)
        return;
    if (StyleParagraph* style = flow->paragraphStyle())
        style->setFont(font);
    for (const auto& paragraph : flow->paragraphList())
        if (StyleParagraph* style = paragraph->paragraphStyle())
            style->setFont(font);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(font);
    flow->setCharStyle(std::move(typing));
}

void DocumentMasters::resolveMasterLinks()
{
    std::erase_if(theMasterItems_, [](const auto& item) {
        return item->frame().size.width == 0.0f && item->frame().size.height == 0.0f;
    });
    for (const auto& item : theMasterItems_) {
        item->setPage(document_.pageList().masterPage());
        document_.links().linksInfo().addLink(item.get());
    }
}

void DocumentMasters::addMasterGuide(std::unique_ptr<Guide> guide)
{
    if (guide)
        masterGuides_.push_back(std::move(guide));
}

std::unique_ptr<Guide> DocumentMasters::removeMasterGuide(Guide* guide)
{
    auto at = std::find_if(masterGuides_.begin(), masterGuides_.end(), [&](const auto& g) { return g.get() == guide; });
    return at == masterGuides_.end() ? nullptr : removeGuideAt(static_cast<int>(at - masterGuides_.begin()));
}

std::unique_ptr<Guide> DocumentMasters::removeGuideAt(int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= masterGuides_.size())
        return nullptr;
    std::unique_ptr<Guide> removed = std::move(masterGuides_[static_cast<std::size_t>(i)]);
    masterGuides_.erase(masterGuides_.begin() + i);
    forgetPartnerLinksTo(removed.get());
    return removed;
}

void DocumentMasters::forgetPartnerLinksTo(const Guide* guide)
{
    forgetPartnerLinks(masterGuides_, guide);
    for (const auto& page : document_.pageList().pages())
        forgetPartnerLinks(page->guides(), guide);
    if (Page* master = document_.pageList().masterPage())
        forgetPartnerLinks(master->guides(), guide);
}

void DocumentMasters::emptyMarkers()
{
    headers_.clear();
    footers_.clear();
    footnotes_.clear();
}

void DocumentMasters::emptyMasters()
{
    theMasterItems_.clear();
    masterGuides_.clear();
}

bool DocumentMasters::guideWillDrag(Guide* guide, kit::Point fromPoint, kit::Rect* inRect, bool isNew)
{
    return document_.guideWillDrag(guide, fromPoint, inRect, isNew);
}

void DocumentMasters::guideDidDrag(Guide* guide, bool willFree) { document_.guideDidDrag(guide, willFree); }

const kit::Object* DocumentMasters::storedDelegate() const { return &document_; }
