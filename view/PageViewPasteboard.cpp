// The page view's side of copying and pasting items: the menu commands and
// the drop hand the document's clipboard (ItemClipboard) the selection or
// the pasteboard, or the edited column its text. The view adds what only
// it knows, the visible centre a pasted picture lands at, and draws the
// pictures promised with copied items.

#include "view/PageView.h"

#include "appkit/MenuItem.h"
#include "core/Alert.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleParagraph.h"
#include "items/TextItem.h"

#include <exception>

namespace {

int senderTag(kit::Object* sender)
{
    // A menu item's or command sender's tag is used; any other sender, null included, gives 0.
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        return item->tag();
    if (auto* command = dynamic_cast<CommandSender*>(sender))
        return command->tag();
    return 0;
}

} // namespace

ItemClipboard PageView::clipboard()
{
    // A fresh clipboard is built on each call, sharing the view's clipboard state and using
    // writeItems to draw promised pictures; it dereferences document_, so callers check for a
    // document first.
    return ItemClipboard(*document_, this, clipboardState_, &PageView::writeItems);
}

// ---------------------------------------------------------------- copying

void PageView::copy(kit::Object* sender)
{
    (void)sender;
    copyToPasteboard(kit::Pasteboard::generalPasteboard());
}

void PageView::copyToPasteboard(kit::Pasteboard& pboard)
{
    // While a text column is being edited, copying goes to the active text item, and nothing is
    // copied if there is none.
    if (editing_) {
        if (TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr)
            column->copyToPasteboard(pboard, this);
        return;
    }
    copyToPasteboard(pboard, nullptr);
    // A copy clears previousPaste in the shared state the clipboard reads when pasting.
    clipboardState_.previousPaste = false;
}

void PageView::copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types)
{
    if (document_)
        clipboard().copyToPasteboard(pboard, types);
}

void PageView::cut(kit::Object* sender)
{
    // A read-only document beeps and copies instead of cutting, so the items stay in place.
    if (document_ && document_->isReadOnly()) {
        kit::beep();
        copy(sender);
        return;
    }
    cutToPasteboard(kit::Pasteboard::generalPasteboard());
}

void PageView::cutToPasteboard(kit::Pasteboard& pboard)
{
    if (editing_) {
        if (TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr)
            column->cutToPasteboard(pboard, this);
        return;
    }
    // Cutting needs a selection; the items are copied first and then deleted, so a failed copy
    // still deletes.
    if (!document_ || document_->selection().selected().empty())
        return;
    copyToPasteboard(pboard);
    delete_(nullptr);
    clipboardState_.previousPaste = false;
}

void PageView::copyDimensions(kit::Object* sender)
{
    if (document_)
        clipboard().copyDimensions(senderTag(sender));
    // previousPaste is cleared even when there is no document to copy from.
    clipboardState_.previousPaste = false;
}

void PageView::copyGraphics(kit::Object* sender)
{
    if (document_)
        clipboard().copyGraphics(senderTag(sender));
    clipboardState_.previousPaste = false;
}

void PageView::copyParagraphStyle(kit::Object* sender)
{
    clipboardState_.previousPaste = false;
    if (document_)
        clipboard().copyParagraphStyle(senderTag(sender));
}

void PageView::copyRuler(kit::Object* sender)
{
    // A menu item sender is given tag 48 for good, so copyParagraphStyle reads that tag from it.
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender); item && item->tag() != 48)
        item->setTag(48);
    if (dynamic_cast<kit::MenuItem*>(sender)) {
        copyParagraphStyle(sender);
        return;
    }
    // A sender without a tag of its own copies the ruler all the same.
    kit::MenuItem ruler;
    ruler.setTag(48);
    copyParagraphStyle(&ruler);
}

// ---------------------------------------------------------------- pasting

void PageView::paste(kit::Object* sender)
{
    (void)sender;
    // A read-only document beeps instead of pasting from the general pasteboard.
    if (document_ && document_->isReadOnly()) {
        kit::beep();
        return;
    }
    paste(kit::Pasteboard::generalPasteboard(), false);
}

void PageView::pasteAndLink(kit::Object* sender)
{
    (void)sender;
    paste(kit::Pasteboard::generalPasteboard(), true);
}

void PageView::pasteParagraphStyle(kit::Object* sender)
{
    (void)sender;
    // Paragraph styles are pasted from their own named pasteboard, not the general one.
    paste(kit::Pasteboard::pasteboardWithName(GxParagraphPboardType), false);
}

void PageView::pasteRuler(kit::Object* sender) { pasteParagraphStyle(sender); }

// A zero point means no point was given, so a picture lands at the visible centre.
void PageView::paste(kit::Pasteboard& pboard, bool link) { paste(pboard, link, kit::Point{}); }

void PageView::paste(kit::Pasteboard& pboard, bool link, kit::Point point)
{
    if (!document_)
        return;
    if (editing_) {
        // While editing, the paste goes to the active text item, and nothing is pasted if there is
        // none.
        if (TextItem* column = document_->selection().activeTextItem())
            column->paste(pboard, link, this);
        return;
    }
    // A picture lands at the point, or at the visible centre, on the page
    // shown there.
    const auto place = [this, point] {
        kit::Point at = point;
        // A point of exactly 0,0 also counts as unset: a visible rect at 100,200 sized 400 by 300
        // gives a centre of 300,350.
        if (at.x == 0 && at.y == 0) {
            const kit::Rect visible = visibleRect();
            at = kit::makePoint(visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2);
        }
        // The page is the one hit at that point, looked up when the clipboard asks for the place.
        return ItemClipboard::PicturePlace{at, hitPageAt(at)};
    };
    clipboard().paste(pboard, link, place);
}

// ------------------------------------------------------ paragraph styles

std::unique_ptr<StyleParagraph> PageView::checkPastedParaStyleFor(const StyleParagraph* style,
                                                                  const LayoutDocument* fromDocument) const
{
    (void)fromDocument;
    // Mapping may add styles to the document's sheet, never to the view.
    if (document_)
        return const_cast<PageView*>(this)->clipboard().checkPastedParaStyleFor(style);
    // Without a sheet to map onto, only the values travel.
    if (!style)
        return nullptr;
    // The copy has the style's values but is not entered in any sheet.
    auto adapted = std::make_unique<StyleParagraph>();
    adapted->takeStyleValuesFrom(style);
    return adapted;
}

bool PageView::pasteParagraphFromTypedStream(const std::string& data, bool ruler, TextColumn* column)
{
    // Without a document this returns false without reading the data.
    return document_ && clipboard().pasteParagraphFromTypedStream(data, ruler, column);
}

// ----------------------------------------------- pictures of copied items

bool PageView::writeItems(LayoutDocument& document, const std::vector<Item*>& items, const std::string& type,
                          std::string& data)
{
    // A separate view sized to the whole canvas draws the items, so no on-screen view's scroll or
    // zoom affects the output.
    auto view = std::make_unique<PageView>(kit::makeRect(0, 0, document.canvas().canvasSize().width,
                                                         document.canvas().canvasSize().height));
    view->setDocument(&document);
    // The view is attached to the document only while it writes and is detached before returning.
    document.addView(view.get());
    bool wrote = false;
    try {
        // The pasteboard type picks the writer; any type not listed leaves wrote false.
        if (type == kit::PostScriptPboardType)
            wrote = view->writePSToStream(data, items);
        else if (type == kit::TIFFPboardType)
            wrote = view->writeTIFFToStream(data, items);
        else if (type == kit::RTFDPboardType)
            wrote = view->writeRTFDToStream(data, items);
        else if (type == kit::RTFPboardType)
            wrote = view->writeRTFToStream(data, items);
        else if (type == kit::StringPboardType)
            wrote = view->writeASCIIToStream(data, items);
    } catch (const std::exception&) {
        // A writer that throws a standard exception counts as having written nothing.
        wrote = false;
    }
    document.detachView(view.get());
    return wrote;
}
