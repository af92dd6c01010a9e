#include "document/UndoInfo.h"

#include "core/Coder.h"
#include "core/Values.h"
#include "document/DocumentDelegate.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoComposite.h"
#include "document/UndoPage.h"
#include "foundation/Defaults.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"

#include <algorithm>

namespace {

int undoCapacity = -1;

// Set while a record is undone or redone, whatever leaves the call.
class Replaying {
public:
    explicit Replaying(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Replaying() { flag_ = was_; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

void UndoInfo::initialize()
{
    int limit = 0;
    if (GetDefaultIntValue("UndoLimit", &limit))
        undoCapacity = limit;
}

int UndoInfo::capacity() { return undoCapacity; }
void UndoInfo::setCapacity(int capacity) { undoCapacity = capacity; }

UndoInfo::UndoInfo(LayoutDocument* document)
    : document_(document)
{
}

UndoInfo::~UndoInfo() = default;

void UndoInfo::notifyPagesPanel(Undo& record) const
{
    if (notifyPagePanel_ && document_)
        document_->clients().tell({.notice = DocumentNotice::UndoRecorded, .record = &record});
}

struct UndoInfo::Working {
    explicit Working(UndoInfo& stack) : stack_(stack), was_(stack.working_) { stack_.working_ = true; }
    ~Working() { stack_.working_ = was_; }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
    UndoInfo& stack_;
    bool was_;
};

void UndoInfo::documentDidOpen()
{
    // A document changed while it was read (fonts put in place of missing
    // ones) is unlike its file at every point of the stack.
    savedIndex_ = document_ && document_->isEdited() ? Unreachable : current_;
}

void UndoInfo::documentMarkedEdited(bool edited)
{
    if (working_) {
        markedInEdit_ = markedInEdit_ || edited;
        return;
    }
    // A change the stack holds no record of ends the step: what the layout
    // does after it comes of that change.
    if (edited)
        open_ = nullptr;
    savedIndex_ = edited ? Unreachable : current_;
}

void UndoInfo::dropPagesLeftEmpty()
{
    // The text lets go of the pages it no longer needs once the change is
    // over; a page a record still needs stays for it.
    if (document_)
        document_->pageList().deleteEmptyPagesNotNeededBy(*this);
}

void UndoInfo::markEditedByIndex()
{
    if (document_)
        document_->setEdited(current_ != savedIndex_);
}

void UndoInfo::push(std::unique_ptr<Undo> record)
{
    if (!record)
        return;
    // Pushed in the middle of an undo, a record would cut the redo tail and
    // leave the index on the record being undone.
    if (replaying_) {
        if (undoing_)
            madeWhileUndone_.emplace_back(undoing_, std::move(record));
        return;
    }
    const Working working(*this);
    // What the layout does from here on comes of this record's edit.
    open_ = nullptr;
    const bool droppedTail = list_.size() > static_cast<std::size_t>(current_ + 1);
    while (list_.size() > static_cast<std::size_t>(current_ + 1))
        list_.pop_back();
    // The saved state lay in the redo tail just dropped.
    if (savedIndex_ > current_)
        savedIndex_ = Unreachable;
    // Empty pages kept for the dropped records' redo are kept for nothing
    // now: the text lets go of them as it would have without a redo tail.
    if (droppedTail && document_) {
        const int pages = document_->pageList().numPages();
        document_->pageList().deleteEmptyPages();
        if (document_->pageList().numPages() != pages)
            document_->notifyDocumentDidChangeSize();
    }
    // What the layout did while the dropped records were undone stays in
    // the document: Undo takes it back before what came before it. A page
    // the layout has let go of since needs no record.
    std::vector<std::pair<const Undo*, std::unique_ptr<Undo>>> made;
    made.swap(madeWhileUndone_);
    for (auto& [owner, earlier] : made) {
        (void)owner;
        if (const auto* added = dynamic_cast<const UndoPage*>(earlier.get())) {
            const std::vector<Page*> pages = added->pages();
            if (std::none_of(pages.begin(), pages.end(), [this](Page* page) {
                    return document_ && document_->pageList().indexOfPage(page) != LayoutDocument::PageNotFound;
                }))
                continue;
        }
        append(std::move(earlier));
    }
    Undo& pushed = *record;
    ++pushes_;
    append(std::move(record));
    open_ = nullptr;
    if (document_)
        document_->setEdited(true);
    // With capacity 0 the record is already gone.
    if (!list_.empty() && list_.back().get() == &pushed) {
        open_ = &pushed;
        notifyPagesPanel(pushed);
    }
}

std::unique_ptr<Undo> UndoInfo::recordOf(const Edit& edit)
{
    const bool outer = markedInEdit_;
    markedInEdit_ = false;
    std::unique_ptr<Undo> record;
    std::vector<std::unique_ptr<Undo>> made;
    {
        // The text marks the document edited as it changes; with a record,
        // undoing it reaches the saved state again.
        const Working working(*this);
        struct Collect {
            Collect(std::vector<std::unique_ptr<Undo>>*& to, std::vector<std::unique_ptr<Undo>>* mine)
                : to_(to), was_(to)
            {
                to_ = mine;
            }
            ~Collect() { to_ = was_; }
            std::vector<std::unique_ptr<Undo>>*& to_;
            std::vector<std::unique_ptr<Undo>>* was_;
        } collect(madeInEdit_, &made);
        record = edit();
    }
    const bool marked = markedInEdit_;
    markedInEdit_ = outer;
    // Changed without a record: unlike the file at every point of the stack.
    if (!record && marked)
        documentMarkedEdited(true);
    if (!record) {
        // Pages the layout added for a change no record holds.
        for (auto& page : made)
            pushFromLayout(std::move(page));
        return record;
    }
    // Pages the layout added for the edit go and come back with it: undone
    // first, redone last.
    if (!made.empty()) {
        auto* composite = dynamic_cast<UndoComposite*>(record.get());
        if (!composite) {
            auto whole = std::make_unique<UndoComposite>();
            whole->addUndo(std::move(record));
            composite = whole.get();
            record = std::move(whole);
        }
        for (auto& page : made)
            composite->addUndo(std::move(page));
    }
    return record;
}

bool UndoInfo::execute(std::unique_ptr<Undo> command)
{
    if (!command)
        return false;
    std::unique_ptr<Undo> applied =
        recordOf([&]() { return command->applyInDocument(document_) ? std::move(command) : nullptr; });
    if (!applied)
        return false;
    push(std::move(applied));
    return true;
}

bool UndoInfo::execute(const Edit& edit)
{
    std::unique_ptr<Undo> record = edit ? recordOf(edit) : nullptr;
    if (!record)
        return false;
    push(std::move(record));
    return true;
}

bool UndoInfo::joinsLayoutRecords() const
{
    if (replaying_)
        return false;
    return madeInEdit_ ||
           (open_ && current_ >= 0 && current_ < count() && list_[static_cast<std::size_t>(current_)].get() == open_);
}

void UndoInfo::pushFromLayout(std::unique_ptr<Undo> record)
{
    if (!record)
        return;
    if (replaying_) {
        if (redoing_)
            madeWhileRedone_.push_back(std::move(record));
        else
            push(std::move(record));
        return;
    }
    if (madeInEdit_) {
        madeInEdit_->push_back(std::move(record));
        return;
    }
    Undo& made = *record;
    const bool joins =
        open_ && current_ >= 0 && current_ < count() && list_[static_cast<std::size_t>(current_)].get() == open_;
    if (!joins && current_ + 1 >= count()) {
        push(std::move(record));
        // Typing's own pages: the next edit starts a step of its own.
        open_ = nullptr;
        return;
    }
    const Working working(*this);
    if (joins)
        join(static_cast<std::size_t>(current_), std::move(record));
    else
        // After an undo: the text ran over again with the undone edit taken
        // back; it goes with that edit, and the redo tail stays.
        madeWhileUndone_.emplace_back(list_[static_cast<std::size_t>(current_ + 1)].get(), std::move(record));
    // Saved at this point, the document no longer matches its file.
    if (savedIndex_ == current_)
        savedIndex_ = Unreachable;
    if (document_)
        document_->setEdited(true);
    notifyPagesPanel(made);
}

void UndoInfo::layoutWaits(TextItem* column)
{
    const std::shared_ptr<TextFlow> flow = column ? column->sharedFlow() : nullptr;
    if (!flow)
        return;
    const int from = std::max(column->startParagraph(), 0);
    for (auto& [waiting, paragraph] : waiting_)
        if (waiting.lock() == flow) {
            paragraph = std::min(paragraph, from);
            return;
        }
    waiting_.emplace_back(flow, from);
}

void UndoInfo::resumeLayout()
{
    std::vector<std::pair<std::weak_ptr<TextFlow>, int>> waiting;
    waiting.swap(waiting_);
    for (const auto& [ref, from] : waiting) {
        const std::shared_ptr<TextFlow> flow = ref.lock();
        if (!flow || flow->paragraphCount() == 0)
            continue;
        flow->dirtyFrom(std::min(from, flow->paragraphCount() - 1), flow->paragraphCount() - 1);
        flow->layOutLater();
    }
}

void UndoInfo::join(std::size_t index, std::unique_ptr<Undo> record)
{
    std::unique_ptr<Undo>& step = list_[index];
    auto* composite = dynamic_cast<UndoComposite*>(step.get());
    if (!composite) {
        auto made = std::make_unique<UndoComposite>();
        made->addUndo(std::move(step));
        composite = made.get();
        step = std::move(made);
    }
    composite->addUndo(std::move(record));
    if (index == static_cast<std::size_t>(current_))
        open_ = composite;
}

void UndoInfo::append(std::unique_ptr<Undo> record)
{
    list_.push_back(std::move(record));
    if (undoCapacity == -1 || list_.size() <= static_cast<unsigned>(undoCapacity)) {
        ++current_;
    } else {
        // The oldest goes; every state's index moves down by one, and the
        // state before the oldest can no longer be reached.
        list_.erase(list_.begin());
        limitReached_ = true;
        if (savedIndex_ != Unreachable)
            savedIndex_ = savedIndex_ > -1 ? savedIndex_ - 1 : Unreachable;
    }
}

bool UndoInfo::undo()
{
    if (current_ < 0 || current_ >= count())
        return false;
    undoCurrent();
    followReturnedLinks();
    return true;
}

void UndoInfo::undoCurrent()
{
    const Working working(*this);
    open_ = nullptr;
    Undo& record = *list_[static_cast<std::size_t>(current_)];
    {
        Replaying replaying(replaying_);
        const Undo* was = undoing_;
        undoing_ = &record;
        record.undoInDocument(document_);
        undoing_ = was;
    }
    if (!replaying_)
        resumeLayout();
    dropPagesLeftEmpty();
    notifyPagesPanel(record);
    --current_;
    markEditedByIndex();
}

bool UndoInfo::redo()
{
    if (current_ + 1 >= count())
        return false;
    redoNext();
    followReturnedLinks();
    return true;
}

void UndoInfo::redoNext()
{
    const Working working(*this);
    ++current_;
    open_ = nullptr;
    Undo& record = *list_[static_cast<std::size_t>(current_)];
    std::vector<std::unique_ptr<Undo>> madeNow;
    {
        Replaying replaying(replaying_);
        Replaying redoing(redoing_);
        const Undo* was = undoing_;
        undoing_ = nullptr;
        madeWhileRedone_.swap(madeNow);
        record.redoInDocument(document_);
        madeWhileRedone_.swap(madeNow);
        undoing_ = was;
    }
    // Done again, the record brings back its own state: what was made
    // while it was undone is undone by it.
    std::erase_if(madeWhileUndone_, [&record](const auto& made) { return made.first == &record; });
    // The step is open again, with what the layout did while it was redone.
    open_ = &record;
    for (auto& made : madeNow)
        join(static_cast<std::size_t>(current_), std::move(made));
    if (!replaying_)
        resumeLayout();
    dropPagesLeftEmpty();
    markEditedByIndex();
    notifyPagesPanel(record);
}

void UndoInfo::followReturnedLinks()
{
    // Once the step is over: a picture made again is a change of its own,
    // which no record gives back.
    if (document_ && document_->links().takeLinkedItemReturned())
        if (DocumentDelegate* delegate = document_->documentDelegate())
            delegate->documentLinkedItemsReturned(document_);
}

void UndoInfo::pop()
{
    if (current_ < 0 || current_ >= count())
        return;
    const Working working(*this);
    open_ = nullptr;
    list_.erase(list_.begin() + current_);
    // A saved state with the given-up edit in it is reached by no path now.
    if (savedIndex_ >= current_)
        savedIndex_ = Unreachable;
    --current_;
    markEditedByIndex();
}

void UndoInfo::empty()
{
    // Without records, only the present state can be the saved one.
    savedIndex_ = current_ == savedIndex_ ? -1 : Unreachable;
    current_ = -1;
    open_ = nullptr;
    madeWhileUndone_.clear();
    list_.clear();
    limitReached_ = false;
}

bool UndoInfo::needsPage(const Page* page) const
{
    return std::any_of(list_.begin(), list_.end(), [&](const auto& record) { return record->needsPage(page); });
}

bool UndoInfo::redoNeedsPage(const Page* page) const
{
    const auto from = list_.begin() + std::clamp(current_ + 1, 0, count());
    return std::any_of(from, list_.end(), [&](const auto& record) { return record->needsPage(page); });
}

Undo* UndoInfo::currentRecord() const
{
    return current_ >= 0 && current_ < count() ? list_[static_cast<std::size_t>(current_)].get() : nullptr;
}

void UndoInfo::encodeWithCoder(kit::Coder& coder) const
{
    codedList_ = std::make_unique<kit::Array>();
    for (const auto& record : list_)
        codedList_->addObject(record.get());
    // The document is no archived object: its place stays nil.
    coder.encodeValuesOfObjCTypes("@@i", static_cast<const kit::Object*>(nullptr),
                                  static_cast<const kit::Object*>(codedList_.get()), current_);
}

kit::Object* UndoInfo::initWithCoder(kit::Coder& coder)
{
    kit::Object* unused = nullptr;
    kit::Object* list = nullptr;
    int current = -1;
    coder.decodeValuesOfObjCTypes("@@i", &unused, &list, &current);
    list_.clear();
    if (auto* array = dynamic_cast<kit::Array*>(list))
        for (kit::Object* element : array->objects())
            list_.push_back(coder.claim<Undo>(element, *this));
    current_ = std::clamp(current, -1, count() - 1);
    savedIndex_ = current_;
    return this;
}
