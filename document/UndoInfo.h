#pragma once

// A document's undo stack: the records pushed by editing operations, oldest
// first, with the index of the record the next undo reverses; records above
// it can be redone. It owns every record pushed on it, keeps at most the
// capacity from the "UndoLimit" preference, and keeps the document's edited
// mark true: the document is unedited exactly at the point it was opened or
// last saved, and only while no edit it holds no record of (typing, text
// deletes, paragraph changes) has happened since.

#include "core/Object.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kit {
class Array;
}
class LayoutDocument;
class Page;
class TextFlow;
class TextItem;
class Undo;

class UndoInfo : public kit::Object {
public:
    // Class set-up: the capacity from the "UndoLimit" default, when there is
    // one (-1, no limit, until then).
    static void initialize();
    static int capacity();
    static void setCapacity(int capacity);

    explicit UndoInfo(LayoutDocument* document = nullptr);
    ~UndoInfo() override;
    UndoInfo(const UndoInfo&) = delete;
    UndoInfo& operator=(const UndoInfo&) = delete;

    LayoutDocument* document() const { return document_; }
    void setDocument(LayoutDocument* document) { document_ = document; }
    bool doesNotifyPagePanel() const { return notifyPagePanel_; }
    void setNotifyPagePanel(bool flag) { notifyPagePanel_ = flag; }
    bool limitReached() const { return limitReached_; }
    // An undo or redo runs.
    bool isReplaying() const { return replaying_; }
    // Whether a record on the stack needs the page to stay.
    bool needsPage(const Page* page) const;
    // The same for the records undone, which a redo does again.
    bool redoNeedsPage(const Page* page) const;

    // Drops the redo tail, appends the record (the oldest goes past the
    // limit) and marks the document edited. Nil is ignored. A record made
    // while an undo or redo runs is not pushed then: what that change
    // brings about (a page the layout adds as the text comes back) is part
    // of it. One made while an undo runs is held by the record undone; a
    // redo of it lets it go, and when the redo tail is dropped what it did
    // stays in the document, so it goes on the stack then, before the new
    // record.
    void push(std::unique_ptr<Undo> record);
    // Applies the command and pushes it: the edit and its record are one.
    // A command that changes nothing is dropped. Answers whether it applied.
    bool execute(std::unique_ptr<Undo> command);
    // An edit of the document's own (document/) that makes its change and
    // answers the record of it, nil when it changed nothing: run and
    // recorded in one call. Answers whether a record was pushed.
    using Edit = std::function<std::unique_ptr<Undo>()>;
    bool execute(const Edit& edit);
    // How many records have been pushed: a caller sees whether what it ran
    // was recorded.
    std::uint64_t pushes() const { return pushes_; }
    // A record of what the layout did by itself (a page added for text
    // that ran over) belongs to the step whose change made the text run
    // over, not to a step of its own that would cut the redo tail: it joins
    // the edit last pushed or redone while nothing else has changed the
    // document since (also when the layout runs after the edit, in idle
    // time); made while an edit is undone, or while one stays undone, it is
    // held for that one as above. Only text the stack holds no record of
    // (typing) makes it a step of its own.
    void pushFromLayout(std::unique_ptr<Undo> record);
    // Whether a record of the layout would join an edit now: one that runs,
    // or the step last pushed or redone. Pages the text leaves empty are
    // taken away for good otherwise (after typing); for an edit they go
    // with its step, and Undo puts them back.
    bool joinsLayoutRecords() const;
    // The text of the column ran past the end of its chain while an undo
    // or redo ran. The layout adds no page then: the records being replayed
    // take away or bring back the pages their step had, and a page made
    // meanwhile would stay beside them. The text goes on once they are done.
    void layoutWaits(TextItem* column);
    // The user goes on to something the stack holds no record of (a key
    // for the text): what the layout does from now on comes of that.
    void endStep() { open_ = nullptr; }
    // false when there is nothing to undo (redo).
    bool undo();
    bool redo();
    // Discards the current record without undoing it: its edit was given up.
    void pop();
    void empty();

    // The document now matches its file: it was opened, reverted or saved.
    // Undo and redo mark it unedited when they come back to this point.
    void documentDidOpen();
    void documentDidSave() { savedIndex_ = current_; }
    // The document's edited mark was set from outside the stack's own
    // work. Marked edited, it changed in a way no record gives back, so no
    // undo or redo can bring it back to its file; marked unedited, it
    // matches its file where the stack now stands.
    void documentMarkedEdited(bool edited);

    int count() const { return static_cast<int>(list_.size()); }
    int undoCount() const { return current_ + 1; }
    int redoCount() const { return count() - current_ - 1; }
    // The record the next undo reverses; nil when none.
    Undo* currentRecord() const;
    const std::vector<std::unique_ptr<Undo>>& list() const { return list_; }

    std::string className() const override { return "UndoInfo"; }
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    // The saved state lies on no path the stack can take any more.
    static constexpr int Unreachable = INT_MIN;
    void notifyPagesPanel(Undo& record) const;
    void undoCurrent();
    void redoNext();
    // Pictures linked to other documents' items that came back with the
    // step follow what their sources saved while they were away.
    void followReturnedLinks();
    void markEditedByIndex();
    // Set while the stack pushes, undoes, redoes or pops: the edited marks
    // its records and it set then are its own.
    struct Working;
    void dropPagesLeftEmpty();
    // Appends one record, the oldest going past the limit.
    void append(std::unique_ptr<Undo> record);
    // Makes the record part of the step at the index.
    void join(std::size_t index, std::unique_ptr<Undo> record);
    // Runs the edit; what it marks edited is its record's to take back,
    // and the pages the layout adds meanwhile are its record's too.
    std::unique_ptr<Undo> recordOf(const Edit& edit);
    // Lays out again the text that waited for a replay to end.
    void resumeLayout();

    LayoutDocument* document_ = nullptr; // not owned
    std::vector<std::unique_ptr<Undo>> list_;
    int current_ = -1;
    // current_ when the document matched its file.
    int savedIndex_ = -1;
    bool limitReached_ = false;
    bool notifyPagePanel_ = true;
    bool working_ = false;
    // The document was marked edited while an edit ran.
    bool markedInEdit_ = false;
    std::uint64_t pushes_ = 0;
    // An undo or redo runs.
    bool replaying_ = false;
    // The record being undone, and the records made while one was undone,
    // each with the record it belongs to, oldest first.
    const Undo* undoing_ = nullptr;
    std::vector<std::pair<const Undo*, std::unique_ptr<Undo>>> madeWhileUndone_;
    // The step the layout's records join: the record last pushed or redone,
    // until the document changes otherwise or the stack moves.
    const Undo* open_ = nullptr;
    // An edit is redone, and the layout's records made meanwhile, which
    // join it once it is done.
    bool redoing_ = false;
    std::vector<std::unique_ptr<Undo>> madeWhileRedone_;
    // While an edit runs: the records of what the layout did meanwhile.
    std::vector<std::unique_ptr<Undo>>* madeInEdit_ = nullptr;
    // Text that waits for a replay to end: each flow with the paragraph
    // from which it is laid out again.
    std::vector<std::pair<std::weak_ptr<TextFlow>, int>> waiting_;
    mutable std::unique_ptr<kit::Array> codedList_;
};
