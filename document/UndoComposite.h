#pragma once

// A record made of records (type 25): a guide drag, a drag that moves items
// to another page, a deletion of pages. Undo reverses the sub-records from
// the last to the first; redo repeats them from the first to the last.

#include "document/Undo.h"

#include <memory>
#include <vector>

class UndoComposite : public Undo {
public:
    UndoComposite();
    ~UndoComposite() override;

    // One record for the edit: the only one itself, several as a composite
    // (nil for none).
    static std::unique_ptr<Undo> combined(std::vector<std::unique_ptr<Undo>> records);
    // When any of its records does.
    bool changesPagePictures() const override;
    // Appends the record; the composite owns it from now on.
    void addUndo(std::unique_ptr<Undo> record);
    // Takes the record off the list and hands it back (nil when absent).
    std::unique_ptr<Undo> removeUndo(const Undo* record);
    // Drops the current list and takes the given one over.
    void setUndoList(std::vector<std::unique_ptr<Undo>> list);
    const std::vector<std::unique_ptr<Undo>>& undoList() const { return list_; }
    int count() const { return static_cast<int>(list_.size()); }
    bool needsPage(const Page* page) const override
    {
        for (const auto& record : list_)
            if (record && record->needsPage(page))
                return true;
        return Undo::needsPage(page);
    }

    void undoInDocument(LayoutDocument* document) override;
    void redoInDocument(LayoutDocument* document) override;
    // Applies the parts in order, keeping those that changed something;
    // false when none did.
    bool applyInDocument(LayoutDocument* document) override;
    // The parts change the page list: it is laid out and told once, after
    // the last.
    void setChangesPageList(bool flag) { changesPageList_ = flag; }

    std::string className() const override { return "UndoComposite"; }
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    std::vector<std::unique_ptr<Undo>> list_;
    // Applied once, as a command; its parts are then the edit's record.
    bool applied_ = false;
    bool changesPageList_ = false;
    mutable std::unique_ptr<kit::Array> codedList_;
};
