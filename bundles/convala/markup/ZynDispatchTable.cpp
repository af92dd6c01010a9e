/*
 * Keeps one stack of actors per keyword. Registering pushes a new actor onto the keyword's vector,
 * lookups read the back of it, and unregistering pops only when the top actor's registered object
 * matches. A depth snapshot taken by depths() lets cutBackTo pop whatever was pushed since.
 * Archiving writes the keywords sorted, each with its stack bottom first, then a zero free-list
 * count. Decoding builds a separate map, shares one actor per decoded object, and installs that
 * map only at the end.
 */
#include "bundles/convala/markup/ZynDispatchTable.h"

#include "bundles/convala/markup/ZynKeywordGroup.h"

#include "core/Coder.h"
#include "core/Exception.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

void ZynDispatchTable::initialize() { kit::registerClass<ZynDispatchTable>("ZynDispatchTable", 0); }

void ZynDispatchTable::registerGroup(const ZynKeywordGroup* group)
{
    if (!group || !group->keywords)
        return;
    // The keyword list ends at a null pointer. registerObject makes a new actor on each call, so a
    // group of three keywords pushes three separate actors that share one object and selector.
    for (const char* const* k = group->keywords; *k; ++k)
        registerObject(group->object, group->selector, *k);
}

void ZynDispatchTable::unregisterGroup(const ZynKeywordGroup* group)
{
    if (!group || !group->keywords)
        return;
    // A keyword whose top actor belongs to a different object is left untouched. So if another
    // handler registered the same keyword later, this group's entry for it stays below that
    // handler's actor.
    for (const char* const* k = group->keywords; *k; ++k)
        unregisterObject(group->object, *k);
}

void ZynDispatchTable::registerObject(kit::Object* object, ZynSelector andSelector, std::string_view forKeyword)
{
    registerActor(std::make_shared<ZynActor>(object, andSelector), forKeyword);
}

void ZynDispatchTable::registerActor(std::shared_ptr<ZynActor> actor, std::string_view forKeyword)
{
    if (!actor)
        return;
    auto it = dictionary_.find(forKeyword);
    // The transparent hash lets find take the view without allocating. The keyword is copied into
    // an owned string only when the keyword is new.
    if (it == dictionary_.end())
        it = dictionary_.emplace(std::string(forKeyword), Stack()).first;
    it->second.push_back(std::move(actor));
}

void ZynDispatchTable::unregisterObject(const kit::Object* object, std::string_view forKeyword)
{
    const auto it = dictionary_.find(forKeyword);
    if (it == dictionary_.end() || it->second.empty())
        return;
    // The target as registered, even when it is already gone.
    const ZynActor& top = *it->second.back();
    // The check looks only at the top. Unregistering out of order, or an object that is not on
    // top, changes nothing.
    if (top.registeredObject() == object)
        it->second.pop_back();
}

kit::Object* ZynDispatchTable::objectForKeyword(std::string_view keyword) const
{
    const ZynActor* actor = actorForKeyword(keyword);
    return actor ? actor->object() : nullptr;
}

ZynSelector ZynDispatchTable::selectorForKeyword(std::string_view keyword) const
{
    const ZynActor* actor = actorForKeyword(keyword);
    return actor ? actor->selector() : nullptr;
}

std::size_t ZynDispatchTable::Depths::depthOf(std::string_view keyword) const
{
    // This map has no transparent hash, so the lookup needs a string copy of the keyword.
    const auto it = depths_.find(std::string(keyword));
    return it == depths_.end() ? 0 : it->second;
}

ZynDispatchTable::Depths ZynDispatchTable::depths() const
{
    Depths d;
    d.depths_.reserve(dictionary_.size());
    for (const auto& [keyword, stack] : dictionary_)
        if (!stack.empty())
            d.depths_.emplace(keyword, stack.size());
    return d;
}

void ZynDispatchTable::cutBackTo(const Depths& depths)
{
    for (auto& [keyword, stack] : dictionary_) {
        if (stack.empty())
            continue;
        const auto it = depths.depths_.find(keyword);
        // Example: recorded depth 2 and current size 4 resizes to 2. A keyword first registered
        // after the snapshot has no record and is emptied. A size of 1 against a record of 2 is
        // left alone.
        const std::size_t keep = it == depths.depths_.end() ? 0 : it->second;
        if (stack.size() > keep)
            stack.resize(keep);
    }
}

std::vector<std::string> ZynDispatchTable::keywords() const
{
    std::vector<std::string> out;
    out.reserve(dictionary_.size());
    for (const auto& entry : dictionary_)
        out.push_back(entry.first);
    return out;
}

const ZynDispatchTable::Stack* ZynDispatchTable::stackForKeyword(std::string_view keyword) const
{
    const auto it = dictionary_.find(keyword);
    return it == dictionary_.end() ? nullptr : &it->second;
}

void ZynDispatchTable::encodeWithCoder(kit::Coder& coder) const
{
    std::vector<std::string> sorted = keywords();
    // Sorting makes the output independent of the hash map's iteration order.
    std::sort(sorted.begin(), sorted.end());
    coder.encodeValuesOfObjCTypes("i", static_cast<std::int32_t>(sorted.size()));
    for (const std::string& keyword : sorted) {
        const Stack& stack = dictionary_.find(keyword)->second;
        // Emptied stacks are written too, with depth 0.
        coder.encodeValuesOfObjCTypes("*i", keyword, static_cast<std::int32_t>(stack.size()));
        for (const auto& actor : stack)
            coder.encodeObject(actor.get());
    }
    // The free list: nothing ever joins it.
    coder.encodeValuesOfObjCTypes("i", std::int32_t(0));
}

kit::Object* ZynDispatchTable::initWithCoder(kit::Coder& coder)
{
    // Any version other than 0 returns nullptr before anything is decoded.
    if (coder.versionForClassName(className()).value_or(0) != 0)
        return nullptr;
    auto damaged = [](const std::string& why) {
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "keyword table: " + why);
    };
    std::int32_t count = 0;
    coder.decodeValuesOfObjCTypes("i", &count);
    if (count < 0)
        damaged("a negative number of keywords");
    coder.checkUnitCount("*i", static_cast<std::size_t>(count));
    decltype(dictionary_) dictionary;
    // An actor registered under several keywords is one object.
    std::unordered_map<const kit::Object*, std::shared_ptr<ZynActor>> actors;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string keyword;
        std::int32_t depth = 0;
        coder.decodeValuesOfObjCTypes("*i", &keyword, &depth);
        if (depth < 0)
            damaged("a negative stack depth");
        coder.checkUnitCount("@", static_cast<std::size_t>(depth));
        Stack stack;
        stack.reserve(static_cast<std::size_t>(depth));
        for (std::int32_t j = 0; j < depth; ++j) {
            kit::Object* object = coder.decodeObject();
            // A null object is skipped, so the stack comes out shorter than the depth that was
            // written.
            if (!object)
                continue;
            // The map is keyed by the decoded object, so an actor written under several keywords
            // is wrapped once and then shared.
            auto known = actors.find(object);
            if (known == actors.end()) {
                std::shared_ptr<ZynActor> actor(coder.claim<ZynActor>(object, *this));
                known = actors.emplace(object, std::move(actor)).first;
            }
            stack.push_back(known->second);
        }
        // If a keyword appears twice in the archive, the later stack replaces the earlier one.
        dictionary[std::move(keyword)] = std::move(stack);
    }
    std::int32_t freeCount = 0;
    coder.decodeValuesOfObjCTypes("i", &freeCount);
    if (freeCount != 0)
        damaged("a free list that is not empty");
    // The decoded map replaces the current table only here, after every count and the free-list
    // check have been read.
    dictionary_ = std::move(dictionary);
    return this;
}

ZynDispatchTable* ZynDispatchTable::decodeShared(kit::Coder& coder, const std::string& dispatcher)
{
    kit::Object* table = coder.decodeObject();
    auto* typed = dynamic_cast<ZynDispatchTable*>(table);
    // A null result passes through, since the table was encoded conditionally. Only an object of
    // another class raises.
    if (table && !typed)
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              dispatcher + ": its table is a " + table->className());
    return typed;
}
