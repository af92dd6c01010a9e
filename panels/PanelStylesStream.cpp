// A style of the list as the drag pasteboard carries it: the stream the
// page view's paste and drop of a style read.

#include "panels/PanelStyles.h"

#include "core/Pasteboard.h"
#include "document/ItemClipboard.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"

#include <exception>

// Writes the style into stream only when its class matches the panel's style type; an attribute of
// 0 means the type's default. Returns null for a null style, for a mismatch, or when a
// std::exception is thrown, and this on success. The row index is passed on only for paragraph
// styles.
PanelStyles* PanelStyles::copyStyle(const StyleSheetEntry* style, std::string& stream, int index, int attribute)
{
    if (!style)
        return nullptr;
    const int code = attribute != 0 ? attribute : StyleInfo::styleAttributeForType(styleType_);
    try {
        if (const auto* paragraph = dynamic_cast<const StyleParagraph*>(style);
            paragraph && styleType_ == StyleInfo::ParagraphStyleType)
            stream = ItemClipboard::copyParagraphStyleToStream(paragraph, code, document(),
                                                          ItemClipboard::PasteOwnerParagraphStylesPanel, index);
        else if (const auto* graphic = dynamic_cast<const StyleGraphic*>(style);
                 graphic && styleType_ == StyleInfo::GraphicStyleType)
            stream = ItemClipboard::copyGraphicStyleToStream(graphic, code, document(),
                                                        ItemClipboard::PasteOwnerGraphicStylesPanel);
        else
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return this;
}

PanelStyles* PanelStyles::copyStyleToStream(std::string& stream, int row)
{
    StyleList* list = styles();
    // A missing list or an out-of-range row still returns this and leaves stream untouched, so
    // callers must check the stream as well.
    if (!list || row < 0 || std::size_t(row) >= list->size())
        return this;
    return copyStyle((*list)[std::size_t(row)].get(), stream, row, 0);
}

kit::Pasteboard* PanelStyles::getPasteboardForIndex(int row)
{
    std::string stream;
    // Null when copying fails or the stream stays empty, for example for row -1; the matrix then
    // starts no drag.
    if (!copyStyleToStream(stream, row) || stream.empty())
        return nullptr;
    // The named drag pasteboard is declared with the one type for this style type before its data
    // is set.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(kit::DragPboard);
    const std::string type = StyleInfo::stylePasteboardForType(styleType_);
    pboard.declareTypes({type}, nullptr);
    pboard.setData(stream, type);
    return &pboard;
}
