#pragma once

// A document's items and their attributes on the pasteboards: the four
// private streams (items, dimensions, graphics, paragraph style), the link
// form of copied items, pictures pasted as placed graphics, and pasted
// styles mapped onto the document's style sheet. Every stream read here
// may come from another process: each value is checked before it is used,
// and a damaged stream pastes nothing. Identities on the pasteboard are a
// document's pasteboard identity (process and serial), never an address.

#include "core/Geometry.h"
#include "core/WeakLink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Object;
class Pasteboard;
class PasteboardOwner;
}
class DocumentView;
class Item;
class LayoutDocument;
class Page;
class Services;
class StyleGraphic;
class StyleParagraph;
class TextColumn;
class TextItem;

class ItemClipboard {
public:
    // Who wrote a style stream.
    static constexpr int PasteOwnerPageView = 1;
    static constexpr int PasteOwnerGraphicStylesPanel = 2;
    static constexpr int PasteOwnerParagraphStylesPanel = 3;

    // What the client remembers between its copies and pastes: the page its
    // last copy or paste of items was on, whether the last was a paste of
    // items (a repeated paste steps on from it), and the objects of pasted
    // stored forms that nothing claimed, which pasted items may refer to.
    struct State {
        kit::WeakLink<Page> pastedPage;
        bool previousPaste = false;
        std::vector<std::unique_ptr<kit::Object>> keep;
    };

    // Draws items of a document that no window shows in a pasteboard type
    // (PostScript, TIFF, RTF, RTFD, text); false when they could not be. The
    // view layer gives it: an EPS is a view's print operation.
    using ItemWriter = bool (*)(LayoutDocument& document, const std::vector<Item*>& items, const std::string& type,
                                std::string& data);

    // Where a pasted picture lands: a point of the canvas and the page
    // shown there (nil for none). Asked only when a picture is pasted.
    struct PicturePlace {
        kit::Point point{};
        Page* page = nullptr;
    };
    using PicturePlaceFinder = std::function<PicturePlace()>;

    // view: the view acting, as the document's notices name it (nil for
    // none); writer: draws the pictures promised with copied items (nil: none are
    // supplied).
    ItemClipboard(LayoutDocument& document, DocumentView* view, State& state, ItemWriter writer = nullptr);

    LayoutDocument& document() const { return document_; }
    Services* services() const;

    // ---- Copying (ItemClipboard.cpp). The selected items in the item
    // type, with the pictures of those of PostScript and TIFF that types
    // holds promised; nil types: both, and the link form for a document
    // kept in a file of its kind.
    void copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types);
    bool copySelectionToStream(std::string& stream);
    // The link form of the selected items (LayvaneLinkPboardType): the
    // document's file and the items' serial numbers, given to items that
    // have none (which marks the document edited: the file must keep
    // them); empty for a document kept in no file of its own kind.
    std::string linkDataForSelection();
    // The attribute codes: 28..36 dimensions; 60, 61, 64, 71, 72 graphics;
    // 41 paragraph style or 48 ruler. Each puts its stream on its pasteboard.
    void copyDimensions(int attribute);
    void copyGraphics(int attribute);
    void copyParagraphStyle(int attribute);
    bool copyDimensionsToStream(std::string& stream, int attribute);
    bool copyGraphicsToStream(std::string& stream, int attribute);
    // The paragraph stream of a style (index: its place in the source
    // document's paragraph list, 0 for none).
    static std::string copyParagraphStyleToStream(const StyleParagraph* style, int attribute,
                                                  const LayoutDocument* document, int owner, int index);
    // The graphics stream of a style (differences: the selection's values
    // that differ from the named style it carries).
    static std::string copyGraphicStyleToStream(const StyleGraphic* style, int attribute,
                                                const LayoutDocument* document, int owner, int differences = 0);

    // ---- Pasting (ItemClipboardPaste.cpp). Items join the active page
    // (moved on from the last paste there) as one undo record and become
    // the selection; attributes apply to the selection; with link, a
    // picture of items copied from another file stays linked to them.
    void paste(kit::Pasteboard& pboard, bool link, const PicturePlaceFinder& place);
    // New items not on any page, or empty (attribute pastes act on the
    // selection themselves).
    std::vector<std::shared_ptr<Item>> pasteFromPasteboard(kit::Pasteboard& pboard, bool link,
                                                           const PicturePlaceFinder& place);
    // False when the stream is damaged (an alert told the user; nothing changed).
    bool pasteDimensionsFromTypedStream(const std::string& data);
    bool pasteGraphicsFromTypedStream(const std::string& data);
    // A copied column of a chain arrives empty and on its own, unless it
    // held the whole text of its flow (copies come through the stored
    // form, which keeps the flow with the column).
    static void leaveChainBehind(TextItem& column);
    // A clone of a column of a chain (a group's member too) arrives empty
    // and on its own, whatever text it showed: the chain's text stays with
    // the chain. The original tells what the copy cannot.
    static void leaveChainBehind(Item& copy, const Item& original);

    // ---- Styles (ItemClipboardStyles.cpp). Graphic styles of pasted items
    // (a group's members too) onto this document's sheet; false when the
    // user cancels.
    bool checkGraphicStylesInItems(const std::vector<std::shared_ptr<Item>>& items, bool fromThisDocument);
    // The style a pasted paragraph takes here: its values, based on (and
    // followed by) this sheet's styles standing for the named styles it
    // refers to, installed when missing ("+n" and an alert when a
    // different one has the name). Nil for no style.
    std::unique_ptr<StyleParagraph> checkPastedParaStyleFor(const StyleParagraph* style) const;
    // A copied paragraph style (ruler: its tabs and indents only) applied
    // to the column's selected paragraphs, or to the caret paragraph; nil
    // column: to the selected columns whole. False when the data holds no
    // paragraph style.
    bool pasteParagraphFromTypedStream(const std::string& data, bool ruler, TextColumn* column);
    // A visible paragraph styles panel shows the selection again.
    void reinspectParagraphStyles() const;

    // ---- Pictures promised with copied items (ItemClipboard.cpp). The
    // owner that supplies them, drawn with these services and writer.
    static kit::PasteboardOwner& pasteboardOwner(Services* services, ItemWriter writer);
    static void forgetPasteboardServices(const Services* services);
    // The selection of another (read) document written for a pasteboard
    // type; the class side of the promised pictures.
    static void convert(const std::string& itemData, const std::string& type, kit::Pasteboard& pboard,
                        Services* services, ItemWriter writer);

private:
    // Puts what toStream writes of the selection on the general pasteboard
    // as type.
    void copyAttribute(const std::string& type, bool (ItemClipboard::*toStream)(std::string&, int), int attribute);

    LayoutDocument& document_;
    DocumentView* view_; // not owned
    State& state_;
    ItemWriter writer_;
};
