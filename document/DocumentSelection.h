#pragma once

// What the user works on in a document: the selected items, and the text
// column and flow being edited. None of them is owned: an item that leaves
// the document leaves the selection, and stops being edited.

#include "core/WeakLink.h"

#include <vector>

namespace kit {
class Object;
}
class DocumentView;
class Item;
class LayoutDocument;
class TextFlow;
class TextItem;

class DocumentSelection {
public:
    explicit DocumentSelection(LayoutDocument& document) : document_(document) {}
    DocumentSelection(const DocumentSelection&) = delete;
    DocumentSelection& operator=(const DocumentSelection&) = delete;

    // The selected items still there, in the order selected.
    std::vector<Item*> selected() const;
    // Deselects what was selected, selects the items (none for an empty
    // list); every view redraws what was selected and what is.
    void setSelection(const std::vector<Item*>& items, DocumentView* view);
    // The text column and flow being edited (not owned), and the flow that
    // was being edited when editing last ended.
    TextItem* activeTextItem() const { return activeTextItem_.get(); }
    TextFlow* activeTextFlow() const { return activeTextFlow_; }
    TextFlow* lastActiveTextFlow() const { return lastActiveTextFlow_; }
    void setActiveTextItem(TextItem* item);
    void setActiveTextFlow(TextFlow* flow);
    // The connected column of the flow that holds its caret, on a page of
    // the document; null when there is none.
    TextItem* columnHoldingCaret(TextFlow* flow) const;

    // Bookkeeping when a page takes or gives up an item: links, names,
    // object-link numbers, the selection and the column being edited.
    void itemAdded(Item* item);
    void itemRemoved(Item* item);

    // After reading: the flow the stored document was edited in becomes
    // the one being edited, only when it is one of this document's flows.
    void keepActiveTextFlow(kit::Object* flow);
    // The items go (emptying, revert): nothing stays selected or edited;
    // the flow edited last is forgotten separately.
    void forgetItems();
    void forgetLastActiveTextFlow() { lastActiveTextFlow_ = nullptr; }

private:
    LayoutDocument& document_;
    std::vector<kit::WeakLink<Item>> selected_;
    kit::WeakLink<TextItem> activeTextItem_;
    TextFlow* activeTextFlow_ = nullptr;
    TextFlow* lastActiveTextFlow_ = nullptr;
};
