#pragma once

// A page view's side of the pasteboards, owned by the view: copying and
// pasting items (the commands hand the document's clipboard the selection
// or the pasteboard, the edited column its text; the streams and their
// reading live there), the services menu's requests, and placing files.

#include "core/Geometry.h"
#include "document/ItemClipboard.h"

#include <string>
#include <vector>

class Item;
class LayoutDocument;
class Page;
class PageView;

namespace kit {
class Object;
class Pasteboard;
}

class PageClipboardCommands {
public:
    explicit PageClipboardCommands(PageView& view);

    // ---- Services (PageClipboardCommandsServices.cpp). The view serves a
    // request it can write the send type for (and take the return type back).
    PageView* validRequestorForSendType(const std::string& sendType, const std::string& returnType);
    // Writes the selection in each type it can, declaring only those it
    // wrote; false when it wrote none.
    bool writeSelectionToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>& types);
    // Each answers whether it wrote. PostScript is the EPS of the items'
    // bounds on their page, TIFF that EPS rendered; text comes from the
    // first item's flow's selection.
    bool writePSToStream(std::string& stream, const std::vector<Item*>& items);
    bool writeTIFFToStream(std::string& stream, const std::vector<Item*>& items);
    bool writeASCIIToStream(std::string& stream, const std::vector<Item*>& items);
    bool writeRTFToStream(std::string& stream, const std::vector<Item*>& items);
    bool writeRTFDToStream(std::string& stream, const std::vector<Item*>& items);

    // ---- Copying and pasting items.
    void copy(kit::Object* sender);
    void copyToPasteboard(kit::Pasteboard& pboard);
    // Nil types: the item type, PostScript and TIFF (the pictures promised).
    void copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types);
    void cut(kit::Object* sender);
    void cutToPasteboard(kit::Pasteboard& pboard);
    // The sender's tag is the attribute code (28..36; 60, 61, 64, 71, 72;
    // 41 or 48).
    void copyDimensions(kit::Object* sender);
    void copyGraphics(kit::Object* sender);
    void copyParagraphStyle(kit::Object* sender);
    void copyRuler(kit::Object* sender);
    void paste(kit::Object* sender);
    void pasteAndLink(kit::Object* sender);
    void pasteParagraphStyle(kit::Object* sender);
    void pasteRuler(kit::Object* sender);
    void paste(kit::Pasteboard& pboard, bool link);
    // point: in the view; the zero point means the visible centre.
    void paste(kit::Pasteboard& pboard, bool link, kit::Point point);
    // The clipboard of the view's document (the view must have one),
    // acting for the view and remembering its last copy and paste.
    ItemClipboard clipboard();
    Page* pastedPage() const { return clipboardState_.pastedPage.get(); }
    bool previousPaste() const { return clipboardState_.previousPaste; }
    // Items of a document that no window shows, written in a pasteboard
    // type (PostScript, TIFF, RTF, RTFD, text) by a view of their own;
    // false when they could not be. The clipboard's picture writer: an
    // EPS is a view's print operation.
    static bool writeItems(LayoutDocument& document, const std::vector<Item*>& items, const std::string& type,
                           std::string& data);

    // ---- Placing and importing files (PageClipboardCommandsPlace.cpp).
    void place(kit::Object* sender);
    // point: in page coordinates (zero: the page's centre). True when
    // anything was placed.
    bool _importFiles(const std::vector<std::string>& paths, bool makeSymLinks, Page* page, Item* item,
                      bool fromDragSession, kit::Point atPagePoint);

private:
    PageView& view_;
    // The view's document and its editing state, as the view holds them now.
    LayoutDocument* const& document_;
    const bool& editing_;
    ItemClipboard::State clipboardState_;
};
