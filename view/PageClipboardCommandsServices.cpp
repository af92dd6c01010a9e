// The services menu's side of the canvas: whether it serves a request, and
// the selection written for a service in the types asked for.

#include "view/PageClipboardCommands.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include "core/Encoding.h"
#include "core/Pasteboard.h"
#include "graphics/Image.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/PboardTypes.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::string>& list, const std::string& type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

// PostScript and TIFF are the types drawn as pictures of the selection.
bool isImageType(const std::string& type)
{
    return type == kit::PostScriptPboardType || type == kit::TIFFPboardType;
}

// Text for services comes only from the first item, and only when it is a text column with a flow
// and a text selection; otherwise the result is null.
TextSelection* selectionOfFirst(const std::vector<Item*>& items)
{
    auto* column = items.empty() ? nullptr : dynamic_cast<TextItem*>(items.front());
    TextFlow* flow = column ? column->flow() : nullptr;
    return flow ? flow->textSelection() : nullptr;
}

bool writeText(std::string& stream, const std::vector<Item*>& items, int type)
{
    TextSelection* selection = selectionOfFirst(items);
    return selection && selection->writeTextToStream(stream, type);
}

} // namespace

// The return type passes when it is empty, when it is an image type, or when a column is being
// edited and the type is in the send list. A filenames request on a saved document is served only
// with no return type, and otherwise falls through to the selection test, as does an image request
// whose return type fails. An empty send type depends on the return type alone.
PageView* PageClipboardCommands::validRequestorForSendType(const std::string& sendType,
                                                           const std::string& returnType)
{
    const std::vector<Item*> selection = document_ ? document_->selection().selected() : std::vector<Item*>{};
    const bool returnTest = returnType.empty() || (editing_ && contains(getServiceSendPboardTypes(), returnType)) ||
                            isImageType(returnType);
    if (sendType == kit::FilenamesPboardType && document_ && !document_->filename().empty()) {
        if (returnType.empty())
            return &view_;
    } else if (sendType.empty()) {
        return returnTest ? &view_ : nullptr;
    } else if (isImageType(sendType)) {
        if (selection.empty())
            return nullptr;
        if (returnTest)
            return &view_;
    }
    if (selection.empty())
        return nullptr;
    // When any selected column holds a non-empty text selection, the fuller list that includes
    // text types applies.
    const bool someText = std::any_of(selection.begin(), selection.end(), [](Item* item) {
        auto* column = dynamic_cast<TextItem*>(item);
        TextFlow* flow = column ? column->flow() : nullptr;
        return flow && flow->textSelection() && !flow->textSelection()->isEmpty();
    });
    const auto& types = someText ? getServiceSendPboardTypes() : getServiceSendPboardTypesNoText();
    return contains(types, sendType) ? &view_ : nullptr;
}

bool PageClipboardCommands::writeSelectionToPasteboard(kit::Pasteboard& pboard,
                                                       const std::vector<std::string>& types)
{
    // written counts the types set. The first one declares the pasteboard anew, and later ones are
    // added to it.
    int written = 0;
    const std::vector<Item*> selection = document_ ? document_->selection().selected() : std::vector<Item*>{};
    for (const std::string& type : types) {
        std::string data;
        bool wrote = false;
        if (type == kit::FilenamesPboardType) {
            // The file the document was saved in; not offered for a
            // document that has none.
            if (!document_ || document_->filename().empty())
                continue;
            // The filename is written as a one-element list in quotes and parentheses: "/a/b.doc"
            // becomes ("/a/b.doc").
            data = "(\"" + document_->filename() + "\")";
            wrote = true;
        } else if (selection.empty()) {
            continue;
        } else if (type == kit::PostScriptPboardType) {
            wrote = writePSToStream(data, selection);
        } else if (type == kit::TIFFPboardType) {
            wrote = writeTIFFToStream(data, selection);
        } else if (type == kit::RTFDPboardType) {
            wrote = writeRTFDToStream(data, selection);
        } else if (type == kit::RTFPboardType) {
            wrote = writeRTFToStream(data, selection);
        } else if (type == kit::StringPboardType) {
            wrote = writeASCIIToStream(data, selection);
        }
        // Only what was written is declared: a service never finds a type
        // without data.
        if (!wrote)
            continue;
        if (++written == 1)
            pboard.declareTypes({type}, nullptr);
        else
            pboard.addTypes({type}, nullptr);
        // Plain text is converted to UTF-8 and set as a string; every other type is set as raw
        // data.
        if (type == kit::StringPboardType)
            pboard.setString(kit::toUTF8(kit::Encoding::NeXTSTEP, data), type);
        else
            pboard.setData(data, type);
    }
    return written > 0;
}

bool PageClipboardCommands::writePSToStream(std::string& stream, const std::vector<Item*>& items)
{
    if (items.empty())
        return false;
    // The bounds are the union of each item's update bounds, which are in page coordinates.
    kit::Rect bounds{};
    for (Item* item : items) {
        kit::Rect r{};
        item->getUpdateBounds(&r, nullptr);
        bounds = kit::unionRect(bounds, r);
    }
    // The items' bounds lie in their page; the view draws canvas
    // coordinates.
    if (Page* page = items.front()->page()) {
        const kit::Rect pageRect = page->pageRect();
        bounds = kit::offsetRect(bounds, pageRect.origin.x, pageRect.origin.y);
        bounds = kit::intersectionRect(bounds, pageRect);
    }
    // Items lying wholly off the page leave empty bounds, so no EPS is written.
    if (kit::isEmptyRect(bounds))
        return false;
    return view_.printing().writeEPS(stream, bounds);
}

// The TIFF is rendered from the EPS. On failure nothing is added to the stream; on success the
// TIFF is appended, not substituted.
bool PageClipboardCommands::writeTIFFToStream(std::string& stream, const std::vector<Item*>& items)
{
    std::string eps;
    if (!writePSToStream(eps, items))
        return false;
    std::unique_ptr<kit::Image> image = kit::Image::imageWithData(eps);
    const std::string tiff = image ? image->TIFFRepresentation() : std::string();
    if (tiff.empty())
        return false;
    stream += tiff;
    return true;
}

bool PageClipboardCommands::writeASCIIToStream(std::string& stream, const std::vector<Item*>& items)
{
    return writeText(stream, items, TextSelection::ExportPlain);
}

bool PageClipboardCommands::writeRTFToStream(std::string& stream, const std::vector<Item*>& items)
{
    return writeText(stream, items, TextSelection::ExportRTF);
}

bool PageClipboardCommands::writeRTFDToStream(std::string& stream, const std::vector<Item*>& items)
{
    return writeText(stream, items, TextSelection::ExportRTFD);
}
