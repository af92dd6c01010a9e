// Pasted styles onto the document's style sheet: graphic styles of pasted
// items, and paragraph styles of pasted text and of pasted style streams,
// which then apply to the selected paragraphs or columns.

#include "document/ItemClipboard.h"
#include "document/ItemClipboardDetail.h"

#include "core/Alert.h"
#include "core/Unarchiver.h"
#include "document/DocumentPanels.h"
#include "document/ItemArrayEdits.h"
#include "document/LayoutDocument.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleNames.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "items/Item.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"

#include <cstdio>

namespace item_clipboard_detail {

StyleGraphicNamed* sheetGraphicStyle(StyleInfo* sheet, const std::optional<std::string>& name)
{
    return sheet ? dynamic_cast<StyleGraphicNamed*>(sheet->styleWithName(name, sheet->graphicStyles())) : nullptr;
}

// The pasted object itself is renamed too, so that whatever is based on it
// finds the new one.
void installNewGraphicStyle(StyleInfo* sheet, StyleGraphic* pastedRoot)
{
    auto* root = dynamic_cast<StyleGraphicNamed*>(pastedRoot);
    if (!sheet || !root)
        return;
    if (sheetGraphicStyle(sheet, root->styleName())) {
        std::optional<std::string> fresh = getCopyName(sheet->graphicStyles(), root->styleName());
        if (!fresh)
            return;
        root->setStyleName(fresh);
    }
    std::unique_ptr<StyleGraphicNamed> copy = root->copyNamed();
    copy->setStyleName(root->styleName());
    (void)sheet->addStyle(std::move(copy), sheet->graphicStyles());
}

int askAboutGraphicStyles(const Strings* strings)
{
    return kit::runAlertPanel(stringFor(strings, "StylePaste"), stringFor(strings, "StyleConflictRenameOK"),
                              stringFor(strings, "StyleSame"), stringFor(strings, "StyleNew"),
                              stringFor(strings, "Cancel"));
}

bool graphicStyleDiffers(StyleInfo* sheet, const StyleGraphic* style)
{
    if (!style || !style->isNamedStyle())
        return false;
    StyleGraphicNamed* here = sheetGraphicStyle(sheet, style->rootName());
    return here && here != style->rootStyle() && style->differencesFromStyle(here) != 0;
}

} // namespace item_clipboard_detail

using namespace item_clipboard_detail;

// -------------------------------------------------------- graphic styles

bool ItemClipboard::checkGraphicStylesInItems(const std::vector<std::shared_ptr<Item>>& items, bool fromThisDocument)
{
    StyleInfo* sheet = document_.styleInfo();
    if (!sheet)
        return true;
    std::vector<Item*> raw;
    for (const auto& item : items)
        raw.push_back(item.get());
    // Groups pass their members' styles on; only the members' own count.
    const auto styled = [](Item& item) -> StyleGraphic* {
        if (dynamic_cast<ItemGroup*>(&item))
            return nullptr;
        StyleGraphic* style = item.graphicStyle();
        return style && style->isNamedStyle() ? style : nullptr;
    };
    int answer = 1;
    if (!fromThisDocument) {
        bool differs = false;
        forEachItem(raw, [&](Item& item) { differs = differs || graphicStyleDiffers(sheet, styled(item)); });
        if (differs)
            answer = askAboutGraphicStyles(services());
    }
    if (answer == -1)
        return false;
    forEachItem(raw, [&](Item& item) {
        StyleGraphic* style = styled(item);
        if (!style)
            return;
        StyleGraphicNamed* here = sheetGraphicStyle(sheet, style->rootName());
        const bool differs = graphicStyleDiffers(sheet, style);
        if (!here || (answer == 0 && differs)) {
            installNewGraphicStyle(sheet, style->rootStyle());
            item.setGraphicStyle(style);
            return;
        }
        if (!differs) {
            item.setGraphicStyle(here);
            return;
        }
        // The sheet's style with the pasted look: a substyle of it that
        // defines only what differs.
        std::unique_ptr<StyleGraphic> sub = style->copy();
        auto* named = dynamic_cast<StyleGraphicNamed*>(sub.get());
        if (!named) {
            item.setGraphicStyle(style);
            return;
        }
        named->setDefinedFlags(style->differencesFromStyle(here));
        here->addSubstyle(named);
        item.setGraphicStyle(named);
        named->removeFromSuperstyle();
    });
    return true;
}

// ------------------------------------------------------ paragraph styles

namespace {

StyleParagraphNamed* sheetParagraphStyle(StyleInfo* sheet, const std::optional<std::string>& name)
{
    return sheet ? dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(name, sheet->paragraphStyles())) : nullptr;
}

// The named style a pasted style stands for: itself when named, else the
// style it is based on.
const StyleParagraph* namedOf(const StyleParagraph* style)
{
    if (!style)
        return nullptr;
    return style->isNamedStyle() ? style : style->basedOnStyle();
}

// The styles pasted data names, mapped onto the sheet: the sheet's own
// style when it is the very one or an equal one of its name; else a copy
// added under its name, or under a fresh "+n" name (the user told) when a
// different style has that name here. Each pasted style is mapped once.
class PastedStyleMap {
public:
    PastedStyleMap(StyleInfo* sheet, const Strings* strings) : sheet_(sheet), strings_(strings) {}

    StyleParagraphNamed* map(const StyleParagraph* pasted)
    {
        if (!pasted || !sheet_)
            return nullptr;
        for (const auto& [from, to] : done_)
            if (from == pasted)
                return to;
        StyleParagraphNamed* mapped = mapOnce(pasted);
        done_.emplace_back(pasted, mapped);
        return mapped;
    }

private:
    StyleParagraphNamed* mapOnce(const StyleParagraph* pasted)
    {
        const StyleParagraph* root = pasted->rootStyle() ? pasted->rootStyle() : pasted;
        StyleParagraphNamed* here = sheetParagraphStyle(sheet_, root->styleName());
        // A style of this very sheet (a row dragged from the styles list)
        // stays itself, substyles included.
        if (here && here == root)
            if (auto* own = dynamic_cast<const StyleParagraphNamed*>(pasted);
                own && sheet_->indexOfObject(own, sheet_->paragraphStyles()) != StyleInfo::NotFound)
                return const_cast<StyleParagraphNamed*>(own);
        if (here && (here == root || root->differencesFromStyle(here) == 0))
            return here;
        if (here)
            if (StyleParagraphNamed* copy = earlierCopy(*root, *here))
                return copy;
        return installNewParaStyle(dynamic_cast<const StyleParagraphNamed*>(root), here);
    }

    // The copy an earlier paste (or paragraph of this one) installed under a
    // "+n" name: the same style pasted again takes it, with no new alert.
    StyleParagraphNamed* earlierCopy(const StyleParagraph& root, const StyleParagraphNamed& here) const
    {
        const std::string name = root.styleName().value_or("");
        for (const auto& entry : *sheet_->paragraphStyles()) {
            auto* style = dynamic_cast<StyleParagraphNamed*>(entry.get());
            const std::optional<std::string> its = style ? style->styleName() : std::nullopt;
            if (style && style != &here && its && its->rfind(name, 0) == 0 && root.differencesFromStyle(style) == 0)
                return style;
        }
        return nullptr;
    }

    StyleParagraphNamed* installNewParaStyle(const StyleParagraphNamed* root, StyleParagraphNamed* here)
    {
        if (!root)
            return here;
        std::unique_ptr<StyleParagraphNamed> copy = root->copyNamed();
        if (here) {
            std::optional<std::string> fresh = getCopyName(sheet_->paragraphStyles(), root->styleName());
            if (!fresh)
                return here;
            copy->setStyleName(fresh);
            kit::runAlertPanel(stringFor(strings_, "StylePaste"), stringFor(strings_, "StyleConflict"), "", "", "",
                               {here->styleName().value_or(""), fresh.value_or("")});
        }
        // Its own references belong to the pasted data.
        copy->setBasedOnStyle(nullptr);
        copy->setNextParagraphStyle(nullptr);
        StyleParagraphNamed* installed = copy.get();
        if (sheet_->addStyle(std::unique_ptr<StyleSheetEntry>(copy.release()), sheet_->paragraphStyles()))
            return here; // handed back: the name is taken after all
        return installed;
    }

    StyleInfo* sheet_;
    const Strings* strings_;
    std::vector<std::pair<const StyleParagraph*, StyleParagraphNamed*>> done_;
};

} // namespace

// Pasted text and pasted style streams both come here: the values stay, the
// named styles they refer to become the sheet's.
std::unique_ptr<StyleParagraph> ItemClipboard::checkPastedParaStyleFor(const StyleParagraph* style) const
{
    if (!style)
        return nullptr;
    auto adapted = std::make_unique<StyleParagraph>();
    adapted->takeStyleValuesFrom(style);
    PastedStyleMap map(document_.styleInfo(), services());
    adapted->setBasedOnStyle(map.map(namedOf(style)));
    // A next style that stayed with the pasted data would soon be freed.
    adapted->setNextParagraphStyle(map.map(style->nextParagraphStyle()));
    return adapted;
}

void ItemClipboard::reinspectParagraphStyles() const
{
    DocumentPanel* panel = DocumentPanels::shared().paragraphStylesPanel();
    if (panel && panel->isVisible())
        panel->inspect(document_.selection().selected());
}

bool ItemClipboard::pasteParagraphFromTypedStream(const std::string& data, bool ruler, TextColumn* textColumn)
{
    TextItem* column = textItemOf(textColumn);
    StyleStreamHead head;
    int reserved = 0, index = 0;
    std::unique_ptr<StyleParagraph> style;
    std::vector<std::unique_ptr<kit::Object>> rest;
    try {
        kit::Unarchiver unarchiver(data);
        kit::Object* root = readStyleStreamHead(unarchiver, head);
        if (!dynamic_cast<StyleParagraph*>(root))
            return false;
        style = unarchiver.claim<StyleParagraph>(root);
        unarchiver.decodeValuesOfObjCTypes("i", &reserved);
        if (head.code != 48 && !unarchiver.isAtEnd())
            unarchiver.decodeValuesOfObjCTypes("i", &index);
        rest = unarchiver.releaseUnclaimed();
    } catch (const std::exception&) {
        return false;
    }
    if (head.code != 41 && head.code != 48) {
        std::fprintf(stderr, "PageViewAct/pasteParagraphFromTypedStream: ?\n");
        return false;
    }
    ruler = ruler || head.code == 48;
    StyleInfo* sheet = document_.styleInfo();
    const bool sameDocument = head.from == identityOf(&document_);
    // The entry the copy named, when it is still the same style: the list
    // may have changed since.
    const StyleParagraph* source = style.get();
    if (index > 0 && sameDocument && sheet && static_cast<std::size_t>(index) < sheet->paragraphStyles()->size()) {
        auto* entry = dynamic_cast<StyleParagraph*>((*sheet->paragraphStyles())[std::size_t(index)].get());
        const StyleParagraph* named = style->isNamedStyle() ? style.get() : style->basedOnStyle();
        if (entry && named && entry->styleName() == named->styleName())
            source = entry;
    }
    // The values travel as a style of the paragraph's own, based on the
    // sheet's style standing for the copied one.
    std::unique_ptr<StyleParagraph> adapted = checkPastedParaStyleFor(source);
    if (!adapted)
        return false;
    for (auto& object : rest)
        state_.keep.push_back(std::move(object));
    state_.keep.push_back(std::move(style));

    if (column) {
        TextFlow* flow = column->flow();
        if (!flow)
            return false;
        if (TextSelection* selection = flow->textSelection()) {
            if (ruler)
                selection->setRuler(adapted.get());
            else
                selection->setStylePara(adapted.get());
        } else if (TextParagraph* paragraph = flow->currentParagraph()) {
            if (ruler)
                paragraph->setRuler(adapted.get(), false);
            else
                paragraph->setStyleParaAndUpdate(adapted.get(), false);
            paragraph->setDirty(true);
            paragraph->recompute();
        }
        reinspectParagraphStyles();
        return true;
    }
    // The selected text columns take it whole.
    std::vector<Item*> columns = subsetCopyForTextItems(document_.selection().selected());
    if (columns.empty())
        return true;
    document_.display().invalidate(view_, columns);
    const bool recorded = document_.undoInfo()->execute([&] {
        std::unique_ptr<Undo> record =
            ruler ? modifyRuler(columns, adapted.get(), true) : modifyTextStyle(columns, adapted.get(), true, false);
        std::vector<kit::Object*> changed(columns.begin(), columns.end());
        document_.display().notifyUpdate(view_, &changed);
        return record;
    });
    if (!recorded)
        document_.setEdited(true);
    reinspectParagraphStyles();
    return true;
}

