// The page view's side of copying and pasting items: the menu commands and
// the drop hand the document's clipboard (ItemClipboard) the selection or
// the pasteboard, or the edited column its text. The view adds what only
// it knows, the visible centre a pasted picture lands at, and draws the
// pictures promised with copied items.

#include "view/PageClipboardCommands.h"

#include "appkit/MenuItem.h"
#include "core/Alert.h"
#include "core/MemoryShortage.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "foundation/PboardTypes.h"
#include "foundation/StyleParagraph.h"
#include "items/TextItem.h"
#include "view/PageView.h"

#include <exception>

namespace {

// Reads the command code from the two kinds of sender that carry one, a menu item or a
// CommandSender. Any other sender, including null (dynamic_cast of null gives null), yields 0, and
// the ItemClipboard copy calls receive that 0 as the attribute code.
int senderTag(kit::Object* sender)
{
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        return item->tag();
    if (auto* command = dynamic_cast<CommandSender*>(sender))
        return command->tag();
    return 0;
}

} // namespace

// Binds references to the view's own document pointer and editing flag rather than copying them,
// so each command sees the document and editing state as the view holds them at the moment of the
// call. The view must outlive this object.
PageClipboardCommands::PageClipboardCommands(PageView& view)
    : view_(view), document_(view.document_), editing_(view.editing_)
{
}

// Builds a fresh ItemClipboard on every call over the current document, acting for this view. Only
// clipboardState_ persists between calls, and writeItems is handed over as its picture writer.
// Every caller checks document_ first, since it is dereferenced here.
ItemClipboard PageClipboardCommands::clipboard()
{
    return ItemClipboard(*document_, &view_, clipboardState_, &PageClipboardCommands::writeItems);
}

// ---------------------------------------------------------------- copying

void PageClipboardCommands::copy(kit::Object* sender)
{
    (void)sender;
    // A copy that runs out of memory copies nothing and says so, in the
    // room set aside for telling; the document is as it was.
    if (!kit::ranWithinMemory([&] { copyToPasteboard(kit::Pasteboard::generalPasteboard()); }))
        (void)kit::ranWithReserve([&] {
            kit::runAlertPanel(view_.text("MemoryProblem"), view_.text("MemoryNotify"), view_.text("OK"), "", "");
        });
}

// While a column is being edited, the copy is of its text and left to the column, and
// previousPaste is untouched. Otherwise the selected items go out in the default types (the null
// list) and previousPaste is cleared.
void PageClipboardCommands::copyToPasteboard(kit::Pasteboard& pboard)
{
    if (editing_) {
        // Without a document there is nothing to copy even while editing; the check keeps
        // selection() off a null document.
        if (TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr)
            column->copyToPasteboard(pboard, &view_);
        return;
    }
    copyToPasteboard(pboard, nullptr);
    clipboardState_.previousPaste = false;
}

// Does nothing without a document. Unlike the one-argument form, it neither looks at the editing
// state nor changes previousPaste.
void PageClipboardCommands::copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types)
{
    if (document_)
        clipboard().copyToPasteboard(pboard, types);
}

// A read-only document must keep its items, so cut beeps and falls back to a plain copy, which
// still fills the general pasteboard.
void PageClipboardCommands::cut(kit::Object* sender)
{
    if (document_ && document_->isReadOnly()) {
        kit::beep();
        copy(sender);
        return;
    }
    cutToPasteboard(kit::Pasteboard::generalPasteboard());
}

void PageClipboardCommands::cutToPasteboard(kit::Pasteboard& pboard)
{
    // Text cut while editing is left wholly to the column, removal included.
    if (editing_) {
        if (TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr)
            column->cutToPasteboard(pboard, &view_);
        return;
    }
    // With nothing selected the call returns at once, and the pasteboard keeps whatever it held
    // before.
    if (!document_ || document_->selection().selected().empty())
        return;
    // The copy has to read the selection before delete_ runs, so these two steps cannot be
    // swapped.
    copyToPasteboard(pboard);
    view_.delete_(nullptr);
    clipboardState_.previousPaste = false;
}

// Copies the attribute of the selection chosen by the sender's tag. previousPaste is cleared even
// when there is no document.
void PageClipboardCommands::copyDimensions(kit::Object* sender)
{
    if (document_)
        clipboard().copyDimensions(senderTag(sender));
    clipboardState_.previousPaste = false;
}

void PageClipboardCommands::copyGraphics(kit::Object* sender)
{
    if (document_)
        clipboard().copyGraphics(senderTag(sender));
    clipboardState_.previousPaste = false;
}

// Clears previousPaste before the copy instead of after it; the flag does not depend on the copy's
// outcome either way.
void PageClipboardCommands::copyParagraphStyle(kit::Object* sender)
{
    clipboardState_.previousPaste = false;
    if (document_)
        clipboard().copyParagraphStyle(senderTag(sender));
}

// A menu item sender has its tag rewritten to 48 for good, so later reads of that item see 48. Any
// other sender, null included, is replaced by a temporary local MenuItem tagged 48, so
// copyParagraphStyle always receives 48 here.
void PageClipboardCommands::copyRuler(kit::Object* sender)
{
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

void PageClipboardCommands::paste(kit::Object* sender)
{
    (void)sender;
    // Only the plain paste refuses a read-only document; pasteAndLink and pasteParagraphStyle make
    // no such check here.
    if (document_ && document_->isReadOnly()) {
        kit::beep();
        return;
    }
    paste(kit::Pasteboard::generalPasteboard(), false);
}

void PageClipboardCommands::pasteAndLink(kit::Object* sender)
{
    (void)sender;
    paste(kit::Pasteboard::generalPasteboard(), true);
}

void PageClipboardCommands::pasteParagraphStyle(kit::Object* sender)
{
    (void)sender;
    // Reads from the pasteboard named for paragraph styles rather than from the general one.
    paste(kit::Pasteboard::pasteboardWithName(GxParagraphPboardType), false);
}

void PageClipboardCommands::pasteRuler(kit::Object* sender) { pasteParagraphStyle(sender); }

void PageClipboardCommands::paste(kit::Pasteboard& pboard, bool link) { paste(pboard, link, kit::Point{}); }

void PageClipboardCommands::paste(kit::Pasteboard& pboard, bool link, kit::Point point)
{
    if (!document_)
        return;
    // While editing, the column takes the paste and the point is not used.
    if (editing_) {
        if (TextItem* column = document_->selection().activeTextItem())
            column->paste(pboard, link, &view_);
        return;
    }
    // A picture lands at the point, or at the visible centre, on the page
    // shown there.
    const auto place = [view = &view_, point] {
        kit::Point at = point;
        // A real drop exactly at the view's origin cannot be told from "no point", so it also
        // moves to the centre.
        if (at.x == 0 && at.y == 0) {
            const kit::Rect visible = view->visibleRect();
            at = kit::makePoint(visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2);
        }
        return ItemClipboard::PicturePlace{at, view->hitPageAt(at)};
    };
    clipboard().paste(pboard, link, place);
}

// ----------------------------------------------- pictures of copied items

bool PageClipboardCommands::writeItems(LayoutDocument& document, const std::vector<Item*>& items,
                                       const std::string& type, std::string& data)
{
    // A throwaway view sized to the whole canvas, so the area of any item can be drawn. The
    // unique_ptr owns it and frees it on return.
    auto view = std::make_unique<PageView>(kit::makeRect(0, 0, document.canvas().canvasSize().width,
                                                         document.canvas().canvasSize().height));
    view->setDocument(&document);
    // The view joins the document's display for the writing, and it is detached below before the
    // unique_ptr frees it.
    document.display().addView(view.get());
    bool wrote = false;
    try {
        // The type picks one writer. Any other type writes nothing and the call returns false. The
        // writers run on the new view's own commands, so no window's view is involved.
        if (type == kit::PostScriptPboardType)
            wrote = view->clipboardCommands().writePSToStream(data, items);
        else if (type == kit::TIFFPboardType)
            wrote = view->clipboardCommands().writeTIFFToStream(data, items);
        else if (type == kit::RTFDPboardType)
            wrote = view->clipboardCommands().writeRTFDToStream(data, items);
        else if (type == kit::RTFPboardType)
            wrote = view->clipboardCommands().writeRTFToStream(data, items);
        else if (type == kit::StringPboardType)
            wrote = view->clipboardCommands().writeASCIIToStream(data, items);
    } catch (const std::exception&) {
        // A writer that throws a std::exception counts as not written. The exception stops here,
        // so the view is still detached afterwards.
        wrote = false;
    }
    document.display().detachView(view.get());
    return wrote;
}
