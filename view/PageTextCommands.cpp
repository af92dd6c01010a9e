// The text commands of the menus, the font panel and the font menu reach
// the canvas as first responder; it hands them to the column being edited.

#include "view/PageTextCommands.h"

#include "text/TextPanels.h"

#include "appkit/MenuItem.h"
#include "core/Pasteboard.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/FontPasteboard.h"
#include "view/PageView.h"

namespace {

// The scratch item answers its tag to the text commands as any sender does.
class ScratchMenuItem : public kit::MenuItem, public CommandSender {
public:
    // Both overrides answer with the menu item's own values, so code reading the scratch item as a
    // CommandSender sees what setTag stored.
    int tag() const override { return kit::MenuItem::tag(); }
    std::string title() const override { return kit::MenuItem::title(); }
};

} // namespace

// The text commands are rows of the command table (PageViewCommands.cpp);
// the tagged ones hand the column this scratch item.
PageTextCommands::PageTextCommands(PageView& view)
    : view_(view), document_(view.document_), editing_(view.editing_), fakeMenu_(std::make_unique<ScratchMenuItem>())
{
}

// Defaulted here, where the scratch item's type is complete for the unique_ptr to delete.
PageTextCommands::~PageTextCommands() = default;

// Calls the member function on the active text item with focus locked on the view, so the command
// can draw at once. No active item or a null command does nothing.
void PageTextCommands::_passThroughTextMethod(TextCommand command, kit::Object* sender)
{
    TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr;
    if (!column || !command)
        return;
    view_.lockFocus();
    (column->*command)(sender, &view_);
    view_.unlockFocus();
}

void PageTextCommands::increasePointSize(kit::Object* sender)
{
    (void)sender;
    // The scratch item carries the code passed to the font manager: 3 here, 4 in
    // decreasePointSize.
    fakeMenu_->setTag(3);
    kit::FontManager::sharedFontManager().modifyFont(fakeMenu_->tag());
}

void PageTextCommands::decreasePointSize(kit::Object* sender)
{
    (void)sender;
    fakeMenu_->setTag(4);
    kit::FontManager::sharedFontManager().modifyFont(fakeMenu_->tag());
}

kit::Font* PageTextCommands::font() const
{
    // document_ and editing_ are references into the view, so this reads the view's current state.
    // The font is the active text flow's.
    TextFlow* flow = editing_ && document_ ? document_->selection().activeTextFlow() : nullptr;
    return flow ? flow->font() : nullptr;
}

void PageTextCommands::copyFont(kit::Object* sender)
{
    (void)sender;
    // Copies only when a text item is active and a font is found. The pasteboard receives the
    // font's name and point size.
    kit::Font* current = document_ && document_->selection().activeTextItem() ? font() : nullptr;
    if (!current)
        return;
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(kit::FontPboard);
    pboard.declareTypes({kit::FontPboardType}, nullptr);
    pboard.setData(fontPasteboardData({current->fontName(), current->pointSize()}), kit::FontPboardType);
}

void PageTextCommands::pasteFont(kit::Object* sender)
{
    (void)sender;
    TextItem* column = document_ ? document_->selection().activeTextItem() : nullptr;
    if (!column)
        return;
    const std::optional<std::string> data =
        kit::Pasteboard::pasteboardWithName(kit::FontPboard).dataForType(kit::FontPboardType);
    // Missing data, unreadable data or a font that cannot be made from the stored name and size
    // each end the paste without change.
    const std::optional<FontChoice> choice = data ? readFontPasteboardData(*data) : std::nullopt;
    kit::Font* pasted = choice ? kit::Font::fontWithName(choice->name, choice->size) : nullptr;
    if (!pasted)
        return;
    view_.lockFocus();
    column->setFont(pasted, &view_);
    view_.unlockFocus();
}

void PageTextCommands::findNext(kit::Object* sender)
{
    // findPanel(false) does not create the panel, so before any search this does nothing.
    if (FindPanel* panel = DocumentPanels::shared().findPanel(false))
        panel->findNext(sender);
}

void PageTextCommands::findPrevious(kit::Object* sender)
{
    if (FindPanel* panel = DocumentPanels::shared().findPanel(false))
        panel->findPrevious(sender);
}
