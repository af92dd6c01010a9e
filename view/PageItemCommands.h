#pragma once

// The menu commands of a page view that act on the selected items, owned by
// the view: delete, select, undo and redo, lock, the stacking order,
// transforms, shadows, colours, columns and styles, group and ungroup. Each
// acts on the unlocked selection of the active page of the view's document
// and pushes the undo record that reverses it, where it has one.

#include "core/Color.h"

class LayoutDocument;
class PageView;

namespace kit {
class Object;
}

class PageItemCommands {
public:
    explicit PageItemCommands(PageView& view);

    void delete_(kit::Object* sender);
    void selectAll(kit::Object* sender);
    void selectNextItem(int step);
    void undo(kit::Object* sender);
    // While editing, Undo takes back the stack's next record rather than
    // the deleted text (Undelete) when that record is of the edited text (a
    // Replace All, a named style applied) and still holds, or when it was
    // made while this text was edited and no text was deleted since the
    // editing began (a change of the edited frame's graphics). quick: the
    // menus' test, which does not compare the paragraphs.
    bool stackRecordToUndo(bool quick = false) const;
    void redo(kit::Object* sender);
    void lock(kit::Object* sender);
    void unlock(kit::Object* sender);
    void unlockAll(kit::Object* sender);
    void bringToFront(kit::Object* sender);
    void sendToBack(kit::Object* sender);
    void popForward(kit::Object* sender);
    void pushBackward(kit::Object* sender);
    void makeNatural(kit::Object* sender);
    void flipHorizontal(kit::Object* sender);
    void flipVertical(kit::Object* sender);
    // 1 horizontally, 2 vertically, anything else both.
    void centerOnPage(int mode);
    void offsetDropShadow(float dx, float dy);
    void toggleDropShadow(kit::Object* sender);
    void changeColor(int tag);
    // Whether the colour rows have something to colour: the edited text
    // (when text counts), else an unlocked selected item with a fill or a
    // line.
    bool hasColorToChange(bool text) const;
    void removeColor(kit::Object* sender);
    void removeLine(kit::Object* sender);
    // The width the sending menu item stands for: tag -1 a step thinner, -2
    // a step thicker, -3 a hairline, 0 the width its title names.
    void changeLineWidth(kit::Object* sender);
    // Handed to each unlocked selected item; they leave no record.
    void reverseColor(kit::Object* sender);
    void removeColorLine(kit::Object* sender);
    void removeColorFill(kit::Object* sender);
    // The colours of the colour menu by tag: 1 black, 2 light grey, 3 dark
    // grey, 4 cyan, 5 magenta, 6 yellow, any other white.
    static kit::ColorRef getColorValue(int tag);
    void redisplayKnobs();
    // The one selected column is cut from the columns after it, which keep
    // the rest of the text as a flow of their own. Without a column after
    // it, or with more than one column selected, an alert says why.
    void unlinkColumn(kit::Object* sender);
    // The style of the sending styles panel (a StyleSource) applied to the
    // selection; a local style sent by the delegate's own styles panel of
    // its kind replaces the items' named styles.
    void applyStyle(kit::Object* sender);
    // Handed to the document (processTextMarkup: then the view redraws);
    // viewPage: opens another window at the active page.
    void runMoveBy(kit::Object* sender);
    void runPaper(kit::Object* sender);
    void generateResourceList(kit::Object* sender);
    void processTextMarkup(kit::Object* sender);
    void viewPage(kit::Object* sender);
    // The sender may be nil. Editing ends first.
    void group(kit::Object* sender);
    void ungroup(kit::Object* sender);

private:
    PageView& view_;
    // The view's document and its editing state, as the view holds them now.
    LayoutDocument* const& document_;
    const bool& editing_;
};
