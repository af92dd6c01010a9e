#pragma once

// The text commands of the menus, the font panel and the font menu as a
// page view takes them, owned by the view: they go to the column being
// edited with the view. Nothing happens while none is edited.

#include <memory>

class DocumentView;
class LayoutDocument;
class PageView;
class TextItem;

namespace kit {
class Font;
class MenuItem;
class Object;
}

class PageTextCommands {
public:
    explicit PageTextCommands(PageView& view);
    ~PageTextCommands();

    using TextCommand = void (TextItem::*)(kit::Object* sender, DocumentView* view);
    void _passThroughTextMethod(TextCommand command, kit::Object* sender);
    // The scratch menu item of the alignment, case and size commands.
    kit::MenuItem* fakeMenu() const { return fakeMenu_.get(); }
    void increasePointSize(kit::Object* sender);
    void decreasePointSize(kit::Object* sender);
    // The font at the caret while editing; nil otherwise.
    kit::Font* font() const;
    // The edited text's font to the font pasteboard, and from it to the
    // edited text.
    void copyFont(kit::Object* sender);
    void pasteFont(kit::Object* sender);
    // To the find panel; nothing while it does not exist (nothing was
    // looked for yet).
    void findNext(kit::Object* sender);
    void findPrevious(kit::Object* sender);

private:
    PageView& view_;
    // The view's document and its editing state, as the view holds them now.
    LayoutDocument* const& document_;
    const bool& editing_;
    std::unique_ptr<kit::MenuItem> fakeMenu_;
};
