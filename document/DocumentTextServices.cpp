/*
 * Answers the text engine's questions for one layout document, nearly all by forwarding to its
 * parts: the display for redraws and views, the page list for pages, the settings for tabs and
 * numbering, the masters for headers, footers and footnotes, and the links for graphic links. Only
 * the import flags, the import's word blocks and the screen-metrics choice are kept here. An
 * import must call setDispatching(true) first; importWordBlocks then makes the blocks on its first
 * call, and setDispatching(false) lets them go.
 */
#include "document/DocumentTextServices.h"

#include "document/LayoutDocument.h"
#include "text/WordBlocks.h"

DocumentTextServices::DocumentTextServices(LayoutDocument& document) : document_(document) {}

DocumentTextServices::~DocumentTextServices() = default;

LayoutDocument* DocumentTextServices::documentOf(const TextDocument* text)
{
    // A dynamic cast tells a layout document's text services from any other text document; any
    // other kind gives null.
    const auto* services = dynamic_cast<const DocumentTextServices*>(text);
    return services ? &services->document() : nullptr;
}

Services* DocumentTextServices::services() const { return document_.services(); }
ItemDocument* DocumentTextServices::itemDocument() const { return document_.itemDocument(); }

void DocumentTextServices::setEdited(bool flag) { document_.setEdited(flag); }

void DocumentTextServices::setDispatching(bool flag)
{
    dispatching_ = flag;
    // Ending an import releases this object's blocks, so the next import starts with new ones.
    if (!flag)
        importBlocks_.reset();
}

WordBlocks* DocumentTextServices::importWordBlocks()
{
    // Outside an import this gives null, even if blocks were made before. Only dispatching_ is
    // checked, so a suspended import still gets its blocks.
    if (!dispatching_)
        return nullptr;
    if (!importBlocks_)
        importBlocks_ = std::make_unique<WordBlocks>();
    return importBlocks_.get();
}

void DocumentTextServices::notifyUpdate(DocumentView* view, const std::vector<kit::Object*>* items)
{
    // The three notifyUpdate forms go unchanged to the display: by items, by rectangle, or by
    // rectangle with the range of columns and paragraphs that changed.
    document_.display().notifyUpdate(view, items);
}

void DocumentTextServices::notifyUpdate(DocumentView* view, const kit::Rect& rect)
{
    document_.display().notifyUpdate(view, rect);
}

void DocumentTextServices::notifyUpdate(DocumentView* view, const kit::Rect& rect, TextColumn* fromItem,
                                        TextColumn* toItem, int fromParagraph, int toParagraph)
{
    document_.display().notifyUpdate(view, rect, fromItem, toItem, fromParagraph, toParagraph);
}

bool DocumentTextServices::lastTextDrawFinished() const { return document_.display().lastTextDrawFinished(); }
const std::vector<DocumentView*>& DocumentTextServices::views() const { return document_.display().views(); }
DocumentView* DocumentTextServices::mainView() const { return document_.display().mainView(); }
// Notification is the display's own, so disabling it here also holds for the document's other
// callers until it is reenabled.
void DocumentTextServices::disableNotify() { document_.display().disableNotify(); }
void DocumentTextServices::reenableNotify() { document_.display().reenableNotify(); }
bool DocumentTextServices::isNotifyDisabled() const { return document_.display().isNotifyDisabled(); }
void DocumentTextServices::notifyDocumentDidChangeSize() { document_.notifyDocumentDidChangeSize(); }

// Page questions go to the document's page list; columnHoldingCaret compares indexOfPage with
// LayoutDocument::PageNotFound for a page that is not there.
int DocumentTextServices::numPages() const { return document_.pageList().numPages(); }
int DocumentTextServices::indexOfPage(const Page* page) const { return document_.pageList().indexOfPage(page); }
int DocumentTextServices::firstPageNum() const { return document_.pageList().firstPageNum(); }
int DocumentTextServices::pageNumberFormat() const { return document_.pageList().pageNumberFormat(); }
Page* DocumentTextServices::activePage() const { return document_.pageList().activePage(); }
void DocumentTextServices::setActivePage(Page* page) { document_.pageList().setActivePage(page); }
void DocumentTextServices::disableCalcPages() { document_.pageList().disableCalcPages(); }
void DocumentTextServices::reenableCalcPages() { document_.pageList().reenableCalcPages(); }
void DocumentTextServices::calcPageRectsFor(int mode) { document_.pageList().calcPageRectsFor(mode); }
void DocumentTextServices::deleteEmptyPages() { document_.pageList().deleteEmptyPages(); }

StyleInfo* DocumentTextServices::styleInfo() const { return document_.styleInfo(); }
void DocumentTextServices::setPrefersScreenMetrics(bool flag)
{
    // The flag is set before the notice, so any redraw the notice causes sees the new choice; no
    // view and an empty rectangle are passed, leaving the display to decide what it redraws.
    prefersScreenMetrics_ = flag;
    document_.display().notifyUpdate(nullptr, kit::Rect{});
}
bool DocumentTextServices::showTextMarkers() const { return document_.display().showTextMarkers(); }
// The document's settings give the spacing, 36 unless it was set otherwise.
float DocumentTextServices::defaultTabSpacing() const { return document_.settings().defaultTabSpacing(); }
std::vector<Item*> DocumentTextServices::selected() const { return document_.selection().selected(); }

void DocumentTextServices::paragraphAtCaretChanged(TextParagraph* paragraph, bool caretMoved)
{
    document_.paragraphs().paragraphAtCaretChanged(paragraph, caretMoved);
}

void DocumentTextServices::textSelectionChanged(const TextSelection* selection)
{
    document_.paragraphs().textSelectionChanged(selection);
}

// The settings clamp the count to the records, and paragraphNumberingLevel gives null outside 1 to
// the count.
int DocumentTextServices::paragraphNumberingCount() const { return document_.settings().paragraphNumberingCount(); }

const TextDocument::NumberingLevel* DocumentTextServices::paragraphNumberingLevel(int level) const
{
    return document_.settings().paragraphNumberingLevel(level);
}

// The frames are references into the masters, so they change as the masters change.
const kit::Rect& DocumentTextServices::headerFrame() const { return document_.masters().headerFrame(); }
const kit::Rect& DocumentTextServices::footerFrame() const { return document_.masters().footerFrame(); }
void DocumentTextServices::addHeader(TextWordSpecial* word) { document_.masters().addHeader(word); }
void DocumentTextServices::addFooter(TextWordSpecial* word) { document_.masters().addFooter(word); }
void DocumentTextServices::removeHeader(TextWordSpecial* word) { document_.masters().removeHeader(word); }
void DocumentTextServices::removeFooter(TextWordSpecial* word) { document_.masters().removeFooter(word); }
void DocumentTextServices::removeFootnote(TextWordSpecial* word) { document_.masters().removeFootnote(word); }

// Graphic links and removed object-link items go to the document's links part, the same part
// DocumentSelection updates when items come and go.
void DocumentTextServices::addLink(GraphicLink* link) { document_.links().addLink(link); }
void DocumentTextServices::removeLink(GraphicLink* link) { document_.links().removeLink(link); }
void DocumentTextServices::removedObjectLinkItem(Item* item) { document_.links().removedObjectLinkItem(item); }
