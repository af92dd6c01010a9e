/*
 * Groups several undo records into one step that is undone, redone, applied and archived as a
 * unit. combined makes one from a list, returning a lone record as itself. Undo walks the parts
 * from last to first and redo from first to last. applyInDocument runs only once and keeps just
 * the parts that changed something. Archiving writes the parts as an array, and reading claims
 * each element back as an owned record.
 */
#include "document/UndoComposite.h"

#include "core/Coder.h"
#include "core/Values.h"
#include "document/DocumentHold.h"

#include <algorithm>
#include <optional>

UndoComposite::UndoComposite()
    : Undo({}, nullptr, Composite)
{
}

UndoComposite::~UndoComposite() = default;

std::unique_ptr<Undo> UndoComposite::combined(std::vector<std::unique_ptr<Undo>> records)
{
    if (records.empty())
        return nullptr;
    if (records.size() == 1)
        return std::move(records.front());
    auto composite = std::make_unique<UndoComposite>();
    composite->setUndoList(std::move(records));
    return composite;
}

bool UndoComposite::changesPagePictures() const
{
    return std::any_of(undoList().begin(), undoList().end(),
                       [](const auto& each) { return each && each->changesPagePictures(); });
}

void UndoComposite::addUndo(std::unique_ptr<Undo> record)
{
    if (record)
        list_.push_back(std::move(record));
}

std::unique_ptr<Undo> UndoComposite::removeUndo(const Undo* record)
{
    auto at = std::find_if(list_.begin(), list_.end(), [&](const auto& r) { return r.get() == record; });
    if (at == list_.end())
        return nullptr;
    std::unique_ptr<Undo> removed = std::move(*at);
    list_.erase(at);
    return removed;
}

void UndoComposite::setUndoList(std::vector<std::unique_ptr<Undo>> list)
{
    list_ = std::move(list);
    // Nulls are dropped here so that undo and redo can call every entry without a check.
    std::erase(list_, nullptr);
}

void UndoComposite::undoInDocument(LayoutDocument* document)
{
    // A later part may rest on what an earlier one left, so it is taken back first.
    for (auto at = list_.rbegin(); at != list_.rend(); ++at)
        (*at)->undoInDocument(document);
}

void UndoComposite::redoInDocument(LayoutDocument* document)
{
    for (const auto& record : list_)
        record->redoInDocument(document);
}

bool UndoComposite::applyInDocument(LayoutDocument* document)
{
    if (!document || applied_)
        return false;
    // Set before the parts run, so a second call returns false even when this one changed nothing.
    applied_ = true;
    std::vector<std::unique_ptr<Undo>> applied;
    {
        // The hold ends at the block's closing brace, after the last part, not once per part.
        std::optional<DocumentHold> held;
        if (changesPageList_)
            held.emplace(*document);
        for (auto& part : list_)
            if (part && part->applyInDocument(document))
                applied.push_back(std::move(part));
    }
    // With three parts where only the second changed nothing, the list keeps the first and third,
    // and the call returns true.
    list_ = std::move(applied);
    return !list_.empty();
}

void UndoComposite::encodeWithCoder(kit::Coder& coder) const
{
    Undo::encodeWithCoder(coder);
    // Kept in a mutable member so that the array outlives this const call.
    codedList_ = std::make_unique<kit::Array>();
    for (const auto& record : list_)
        codedList_->addObject(record.get());
    coder.encodeObject(codedList_.get());
}

kit::Object* UndoComposite::initWithCoder(kit::Coder& coder)
{
    Undo::initWithCoder(coder);
    // The type is Composite whatever the base class decoded.
    setUndoType(Composite);
    list_.clear();
    kit::Object* list = coder.decodeObject();
    // A nil list leaves an empty composite.
    if (!list)
        return this;
    auto* array = dynamic_cast<kit::Array*>(list);
    if (!array)
        throw kit::Exception(kit::ArchiverArchiveInconsistencyException, "an undo composite's list is not an array");
    for (kit::Object* element : array->objects())
        list_.push_back(coder.claim<Undo>(element, *this));
    return this;
}
