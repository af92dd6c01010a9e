/*
 * Builds and tears down the layout document and carries out document-wide work through its
 * members. The constructor wires the style sheet, units and undo info to the preferences and to
 * the document. The destructor withdraws pending work and tells clients before it empties the
 * contents. Style removals reach every text flow and the master and page items, while the
 * current-paragraph helpers act on the first selected text column. File, page-layout and drag
 * calls are passed to file_ and commands_ or answered directly.
 */
#include "document/LayoutDocument.h"

#include "core/Alert.h"
#include "appkit/RunLoop.h"
#include "text/DocumentView.h"
#include "text/TextPoint.h"

#include "document/Guide.h"
#include "document/LayerText.h"
#include "document/Page.h"
#include "document/PageSet.h"
#include "document/UndoInfo.h"
#include "foundation/Preferences.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/UnitsInfo.h"
#include "document/ZynDocumentContents.h"
#include "foundation/Services.h"
#include "items/Item.h"
#include "items/ItemArray.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>
#include <cstdio>

// Without services, the style and units info get a null preferences object, and the paper size and
// window frame keep their defaults.
LayoutDocument::LayoutDocument(Services* services)
    : Document(services), styleInfo_(std::make_unique<StyleInfo>(services ? services->preferences() : nullptr)),
      unitsInfo_(std::make_unique<UnitsInfo>(services ? services->preferences() : nullptr)), services_(services),
      preferences_(services ? services->preferences() : nullptr)
{
    if (preferences_) {
        pageList_.paperSize_ = preferences_->pageSize();
        display_.setStoredWindowFrame(preferences_->windowFrame());
    }
    // The style sheet talks to the style sheet services member, while the units info talks to the
    // document itself; the undo info is made last, once the rest is in place.
    styleInfo_->setDocument(&styleSheetServices_);
    unitsInfo_->setDocument(this);
    undoInfo_ = std::make_unique<UndoInfo>(this);
}

bool LayoutDocument::prefersAutomaticTextItems() const
{
    return services_ && services_->prefersAutomaticTextItems();
}

// Only the style sheet receives the new preferences; the paper size and window frame taken at
// construction stay as they were.
void LayoutDocument::setServices(Services* services)
{
    services_ = services;
    preferences_ = services ? services->preferences() : nullptr;
    styleInfo_->setPreferences(preferences_);
}

// Nothing that goes with the document may reach it half destroyed: links
// to it read nil first, its views forget it, and the contents go before the
// members.
LayoutDocument::~LayoutDocument()
{
    display_.withdrawPageNumberRedraw();
    commands_.withdrawDelayedRequests();
    // Clients hear of the closing before they are dropped, so each one is still registered when it
    // is told.
    clients_.tell({.notice = DocumentNotice::DocumentClosing});
    clients_.clear();
    expireWeakLinks();
    textServices_.documentGoes();
    display_.dropViewsAndWindows();
    // The qualified call runs this class's own emptying without virtual dispatch.
    LayoutDocument::emptyDocument();
}

// Every flow the document holds, on pages and masters, grouped or not;
// table cells are paragraphs of their flow.
void LayoutDocument::removeStyleReference(const StyleParagraph* style)
{
    if (!style)
        return;
    for (TextFlow* flow : flows())
        flow->removeStyleReference(style);
}

void LayoutDocument::removeGraphicStyle(const StyleGraphic* style)
{
    if (!style)
        return;
    // Master items are told only when the root of their own style is the removed one; each page
    // sorts out its own items.
    for (auto it = masters_.masterItems().rbegin(); it != masters_.masterItems().rend(); ++it) {
        const StyleGraphic* own = (*it)->graphicStyle();
        if (own && own->rootStyle() == style)
            (*it)->removeGraphicStyle(style);
    }
    for (const auto& page : pageList_.pages())
        page->removeGraphicStyle(style);
}

namespace {
// The current paragraph of the flow of the first selected object, when that
// object is a text column.
TextParagraph* selectedCurrentParagraph(const std::vector<Item*>& selection)
{
    // Only the front of the selection counts, so a selection that starts with a non-text item
    // gives null, and the setter below then does nothing.
    auto* column = selection.empty() ? nullptr : dynamic_cast<TextItem*>(selection.front());
    TextFlow* flow = column ? column->flow() : nullptr;
    return flow ? flow->currentParagraph() : nullptr;
}
} // namespace

StyleParagraph* LayoutDocument::currentParagraphStyle() const
{
    TextParagraph* paragraph = selectedCurrentParagraph(selection_.selected());
    return paragraph ? paragraph->paragraphStyle() : nullptr;
}

void LayoutDocument::setCurrentParagraphBasedOnStyle(StyleParagraphNamed* style)
{
    if (TextParagraph* paragraph = selectedCurrentParagraph(selection_.selected()))
        paragraph->setBasedOnStyle(style);
}

std::unique_ptr<StyleGraphic> LayoutDocument::graphicStyleOfSelection() const
{
    // The caller owns the copy. The result is null when graphicStyle finds none for the selection.
    const StyleGraphic* shared = graphicStyle(selection_.selected());
    return shared ? shared->copy() : nullptr;
}

bool LayoutDocument::breakObjectLink(Item* item)
{
    // Answers false, and changes nothing, for a null item or one without an object link.
    if (!item || !item->isObjectLinked())
        return false;
    // The link is removed by way of a destination selection built from the item. The notice then
    // names that item alone, with no view.
    links_.removeDestinationLink(item->createDestinationSelection());
    links_.clearSerialNumberOnObjectLinkItem(item);
    setEdited(true);
    std::vector<kit::Object*> changed{item};
    display_.notifyUpdate(nullptr, &changed);
    return true;
}

std::vector<Guide*> LayoutDocument::guidesForPage(const Page* page) const
{
    (void)page;
    std::vector<Guide*> list;
    list.reserve(masters_.masterGuides().size());
    for (const auto& guide : masters_.masterGuides())
        list.push_back(guide.get());
    return list;
}

void LayoutDocument::audit(int indent) const
{
    std::printf("Object audit for %s\n\n", filename().c_str());
    styleInfo_->audit(indent);
    // A paragraph may refer only to the sheet's own styles: any other has
    // been freed, or soon will be.
    const StyleList* sheet = styleInfo_->paragraphStyles();
    // Checks each reference by a linear scan of the sheet's paragraph styles, and only the first
    // stale reference of each flow is printed.
    const auto known = [sheet](const StyleParagraph* style) {
        return std::any_of(sheet->begin(), sheet->end(), [style](const auto& s) { return s.get() == style; });
    };
    for (const TextFlow* flow : flows())
        if (const StyleParagraph* stale = flow->firstStyleReference(known))
            std::printf("Stale style reference: flow %p refers to %p\n\n", static_cast<const void*>(flow),
                        static_cast<const void*>(stale));
    links_.audit();
    std::printf("\n");
    std::printf("Begin master page items\n");
    for (const auto& item : masters_.masterItems())
        item->audit(indent);
    std::printf("End master page items\n\n");
    std::printf("Begin page items\n");
    for (const auto& page : pageList_.pages())
        page->audit(indent);
    std::printf("End page items\n\n");
}

// ---- Text or object editing.

void LayoutDocument::toggleTextEditing(DocumentView* view)
{
    if (!view)
        return;
    // When the view is already editing, the same call ends the editing instead.
    if (view->isEditing()) {
        view->endEditingIfNeeded();
        return;
    }
    TextFlow* flow = selection_.lastActiveTextFlow();
    TextItem* column = nullptr;
    // The column is the one that holds the flow's current text point, searched from the flow's
    // first text column.
    if (flow && flow->firstTextItem()) {
        textPoint point;
        flow->getCurrentTextPoint(&point);
        column = textItemOf(flow->item(flow->firstTextItem(), &point));
    }
    // Nothing to edit: no flow was edited, no column holds its caret, or
    // the layer does not show that column's text.
    if (!column || !showsTextOf(*this, column)) {
        kit::beep();
        return;
    }
    view->beginEditingItem(column);
}

bool LayoutDocument::_canInitOtherType(const std::string& extension) const
{
    // Answered by DocumentFile, so the document's own type adds no extensions.
    return DocumentFile::_canInitOtherType(extension);
}

LayoutDocument* LayoutDocument::_initFromOtherTypeFile(const std::string& path, bool view, bool forRevert)
{
    return file_._initFromOtherTypeFile(path, view, forRevert);
}

LayoutDocument* LayoutDocument::_initFromAlienTypeFile(const std::string& path, bool view, bool forRevert)
{
    return file_._initFromAlienTypeFile(path, view, forRevert);
}

void LayoutDocument::documentDidSave(const std::string& path)
{
    Document::documentDidSave(path);
    file_.documentDidSave();
}

void LayoutDocument::setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory, bool* paperFollowsPage)
{
    commands_.setupPageLayout(panel, accessory, paperFollowsPage);
}

void LayoutDocument::processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage)
{
    commands_.processPageLayout(accessory, paperFollowsPage);
}

bool LayoutDocument::guideWillDrag(Guide* guide, kit::Point fromPoint, kit::Rect* inRect, bool isNew)
{
    (void)guide, (void)fromPoint, (void)inRect, (void)isNew;
    return true;
}

bool LayoutDocument::viewWillChangeOrigin(DocumentView* view, kit::Point point)
{
    (void)view, (void)point;
    return true;
}
