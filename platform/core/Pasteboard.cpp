/*
 * Keeps a process-wide registry of named pasteboards; each holds declared types, shared byte
 * buffers per type, an optional owner that may promise data, and filter state. Reads go through
 * heldData, which tries stored bytes, then a conversion from the filter source, then the owner's
 * pasteboardProvideDataForType. Conversions follow the shortest chain of registered converters,
 * found breadth-first. Only the general pasteboard talks to the system clipboard bridge: after
 * each declaration and before each read, with a flag that stops the bridge from re-entering
 * itself.
 */
#include "core/Pasteboard.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <unistd.h>

namespace kit {

namespace {

std::map<std::string, std::unique_ptr<Pasteboard>>& boards()
{
    // Never destroyed: owners that outlive static destruction still unregister.
    static auto* b = new std::map<std::string, std::unique_ptr<Pasteboard>>;
    return *b;
}

// One registered conversion; converterPath hands out pointers into converters(), which stay valid
// only until that vector next changes.
struct ConverterEntry {
    std::string from;
    std::string to;
    Pasteboard::Converter fn;
};

std::vector<ConverterEntry>& converters()
{
    static auto* c = new std::vector<ConverterEntry>;
    return *c;
}

// Pasteboards with these names stay registered after releaseGlobally and are only emptied.
bool isSharedName(const std::string& name)
{
    return name == GeneralPboard || name == FontPboard || name == RulerPboard || name == FindPboard ||
           name == DragPboard;
}

// The shortest chain of converters from one type to another.
std::vector<const ConverterEntry*> converterPath(const std::string& from, const std::string& to)
{
    // Each reached type maps to the converter that first reached it; because the search is
    // breadth-first, that converter lies on a shortest chain.
    std::map<std::string, const ConverterEntry*> via;
    std::deque<std::string> queue{from};
    std::set<std::string> seen{from};
    while (!queue.empty()) {
        std::string t = queue.front();
        queue.pop_front();
        // Stops once the target is dequeued, since its shortest chain is already recorded.
        if (t == to)
            break;
        for (const auto& c : converters()) {
            // seen keeps each type from being reached twice, so ties go to the converter
            // registered first.
            if (c.from == t && seen.insert(c.to).second) {
                via[c.to] = &c;
                queue.push_back(c.to);
            }
        }
    }
    std::vector<const ConverterEntry*> path;
    // No chain, including from == to, since from starts in seen and never gets a via entry.
    if (!via.count(to))
        return path;
    // Walks back from the target, e.g. with A→B and B→C: C via B→C, B via A→B, then reversed to
    // A→B, B→C.
    for (std::string t = to; t != from;) {
        const ConverterEntry* c = via[t];
        path.push_back(c);
        t = c->from;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The data converted from one type to another along that chain; nothing
// without a chain, or when a converter on it gives nothing.
std::optional<std::string> convertedData(const std::string& data, const std::string& from, const std::string& to)
{
    std::optional<std::string> current;
    for (const ConverterEntry* c : converterPath(from, to)) {
        // The first converter gets the input, each later one the previous result; an empty chain
        // leaves current empty, so the answer is nothing.
        current = c->fn(current ? *current : data);
        if (!current)
            return std::nullopt;
    }
    return current;
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a read error fails; an empty file answers an empty string.
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

SystemClipboardBridge* g_bridge = nullptr;
// Set while a bridge call runs, so that the pasteboard calls the bridge makes do not call it
// again.
bool g_inBridge = false;

} // namespace

void Pasteboard::setSystemClipboardBridge(SystemClipboardBridge* bridge)
{
    g_bridge = bridge;
}

namespace {

// Calls the bridge for the general pasteboard only, and never from inside
// the bridge itself (it reads and declares the same pasteboard).
template <class Call>
void callBridge(const std::string& name, Call call)
{
    if (!g_bridge || g_inBridge || name != GeneralPboard)
        return;
    g_inBridge = true;
    // Clears the flag even when the bridge call throws.
    struct Reset {
        ~Reset() { g_inBridge = false; }
    } reset;
    call(*g_bridge);
}

} // namespace

void Pasteboard::bridgeDidDeclare()
{
    callBridge(name_, [&](SystemClipboardBridge& b) { b.generalPasteboardDidDeclare(*this); });
}

// The bridge wants a non-const pasteboard, so the registry's general pasteboard is fetched;
// callBridge's name check makes that this same object.
void Pasteboard::bridgeWillRead() const
{
    // The general pasteboard lives in the registry, never as a const object.
    callBridge(name_, [](SystemClipboardBridge& b) { b.generalPasteboardWillRead(pasteboardWithName(GeneralPboard)); });
}

const std::vector<std::string>& Pasteboard::types() const
{
    // Lets the bridge pull in other programs' clipboard contents before the types are answered.
    bridgeWillRead();
    return types_;
}

int Pasteboard::changeCount() const
{
    bridgeWillRead();
    return changeCount_;
}

std::string typeForFileExtension(const std::string& extension)
{
    // An empty extension still gives the bare prefix with its colon.
    return "NSTypedFilenamesPboardType:" + extension;
}

PasteboardOwner::~PasteboardOwner()
{
    Pasteboard::ownerWillDisappear(this);
}

void PasteboardOwner::pasteboardProvideDataForType(Pasteboard&, const std::string&) {}

void PasteboardOwner::pasteboardChangedOwner(Pasteboard&) {}

Pasteboard::Pasteboard(std::string name) : name_(std::move(name)) {}

Pasteboard::~Pasteboard() = default;

Pasteboard& Pasteboard::generalPasteboard()
{
    return pasteboardWithName(GeneralPboard);
}

Pasteboard& Pasteboard::pasteboardWithName(const std::string& name)
{
    auto& all = boards();
    // An entry whose pointer is null is treated as missing and refilled below.
    if (auto found = all.find(name); found != all.end() && found->second)
        return *found->second;
    // Made before it is listed: memory that runs out on the way leaves no
    // empty entry for the walks over every pasteboard to meet.
    auto made = std::make_unique<Pasteboard>(name);
    auto& slot = all[name];
    slot = std::move(made);
    return *slot;
}

Pasteboard* Pasteboard::existingPasteboardWithName(const std::string& name)
{
    auto it = boards().find(name);
    return it == boards().end() ? nullptr : it->second.get();
}

Pasteboard& Pasteboard::pasteboardWithUniqueName()
{
    // Counts up for the life of the process; names are built from the process id and this counter,
    // and the loop skips any name already registered.
    static unsigned long serial = 0;
    std::string name;
    do {
        name = "ScrivlyUniquePboard-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    } while (boards().count(name));
    return pasteboardWithName(name);
}

int Pasteboard::declareTypes(const std::vector<std::string>& types, PasteboardOwner* owner)
{
    // Kept so the old owner is told only after the new declaration is fully in place.
    PasteboardOwner* previous = owner_;
    types_.clear();
    // Duplicates are dropped; the first occurrence keeps its place.
    for (const auto& t : types)
        if (!hasType(t))
            types_.push_back(t);
    data_.clear();
    // A declaration ends any filtering: the pasteboard becomes an ordinary one.
    filteredTypes_.clear();
    filterSourceType_.clear();
    filterSourcePath_.clear();
    owner_ = owner;
    ++changeCount_;
    // Re-declaring with the same owner sends no notice.
    if (previous && previous != owner)
        previous->pasteboardChangedOwner(*this);
    bridgeDidDeclare();
    return changeCount_;
}

int Pasteboard::addTypes(const std::vector<std::string>& types, PasteboardOwner* owner)
{
    // Unlike declareTypes, existing data stays and the change count is not raised; a null owner
    // keeps the current one.
    for (const auto& t : types)
        if (!hasType(t))
            types_.push_back(t);
    if (owner)
        owner_ = owner;
    bridgeDidDeclare();
    return changeCount_;
}

bool Pasteboard::hasType(const std::string& type) const
{
    return std::find(types_.begin(), types_.end(), type) != types_.end();
}

bool Pasteboard::setData(const std::string& data, const std::string& type)
{
    // Data can be stored only for a declared type.
    if (!hasType(type))
        return false;
    data_[type] = std::make_shared<std::string>(data);
    return true;
}

bool Pasteboard::setData(std::string&& data, const std::string& type)
{
    if (!hasType(type))
        return false;
    data_[type] = std::make_shared<std::string>(std::move(data));
    return true;
}

bool Pasteboard::setString(const std::string& string, const std::string& type)
{
    return setData(string, type);
}

// Answers only for types made by filtering; each converted result is cached in data_, so the next
// read is answered by the stored-bytes lookup in heldData.
std::shared_ptr<std::string> Pasteboard::filteredData(const std::string& type)
{
    if (std::find(filteredTypes_.begin(), filteredTypes_.end(), type) == filteredTypes_.end())
        return nullptr;
    auto source = data_.find(filterSourceType_);
    if (source == data_.end()) {
        if (filterSourcePath_.empty())
            return nullptr;
        auto contents = readWholeFile(filterSourcePath_);
        if (!contents)
            return nullptr;
        // The file's bytes are cached under the source type, so the file is read at most once per
        // pasteboard.
        source = data_.emplace(filterSourceType_, std::make_shared<std::string>(std::move(*contents))).first;
    }
    // The source type itself needs no conversion.
    if (type == filterSourceType_)
        return source->second;
    std::optional<std::string> current = convertedData(*source->second, filterSourceType_, type);
    if (!current)
        return nullptr;
    auto made = std::make_shared<std::string>(std::move(*current));
    data_[type] = made;
    return made;
}

std::shared_ptr<const std::string> Pasteboard::sharedDataForType(const std::string& type)
{
    return heldData(type);
}

// Stored bytes win over filtering, and filtering over the owner's promise.
std::shared_ptr<std::string> Pasteboard::heldData(const std::string& type)
{
    bridgeWillRead();
    if (!hasType(type))
        return nullptr;
    auto it = data_.find(type);
    if (it != data_.end())
        return it->second;
    if (auto filtered = filteredData(type))
        return filtered;
    if (owner_) {
        // The owner may in turn declare new types; hold on to nothing across the call.
        owner_->pasteboardProvideDataForType(*this, type);
        // Looked up again, since the owner may have redeclared and cleared data_.
        it = data_.find(type);
        if (it != data_.end())
            return it->second;
    }
    return nullptr;
}

std::optional<std::string> Pasteboard::dataForType(const std::string& type)
{
    if (std::shared_ptr<const std::string> data = sharedDataForType(type))
        return *data;
    return std::nullopt;
}

// The entry is removed but the type stays declared, so a later read falls through to filtering or
// the owner, or answers nothing.
std::optional<std::string> Pasteboard::takeDataForType(const std::string& type)
{
    bridgeWillRead();
    if (!hasType(type))
        return std::nullopt;
    if (auto it = data_.find(type); it != data_.end()) {
        std::shared_ptr<std::string> held = std::move(it->second);
        data_.erase(it);
        // Bytes another pasteboard or reader still shares are copied, not taken.
        if (held.use_count() > 1)
            return *held;
        return std::optional<std::string>(std::move(*held));
    }
    // Nothing stored: filtering or the owner may supply the bytes, which then stay stored and are
    // copied out.
    return dataForType(type);
}

std::optional<std::string> Pasteboard::stringForType(const std::string& type)
{
    return dataForType(type);
}

std::string Pasteboard::availableTypeFromArray(const std::vector<std::string>& types) const
{
    bridgeWillRead();
    // The caller's order decides the preference, not the pasteboard's.
    for (const auto& t : types)
        if (hasType(t))
            return t;
    return {};
}

// The owner is dropped without being told through pasteboardChangedOwner.
void Pasteboard::releaseGlobally()
{
    types_.clear();
    data_.clear();
    filteredTypes_.clear();
    filterSourceType_.clear();
    filterSourcePath_.clear();
    owner_ = nullptr;
    ++changeCount_;
    if (!isSharedName(name_))
        boards().erase(name_); // destroys *this: nothing may follow
}

void Pasteboard::ownerWillDisappear(PasteboardOwner* owner)
{
    for (auto& entry : boards()) {
        Pasteboard* board = entry.second.get();
        // Every pasteboard is checked, since one owner may own several.
        if (board->owner_ == owner) {
            // Promises of a vanished owner can no longer be kept.
            board->owner_ = nullptr;
            board->types_.erase(std::remove_if(board->types_.begin(), board->types_.end(),
                                               [board](const std::string& t) {
                                                   // Only types with neither stored bytes nor a filter
                                                   // route are removed; those were promises alone.
                                                   return !board->data_.count(t) &&
                                                          std::find(board->filteredTypes_.begin(),
                                                                    board->filteredTypes_.end(),
                                                                    t) == board->filteredTypes_.end();
                                               }),
                                board->types_.end());
        }
    }
}

void Pasteboard::registerConverter(const std::string& fromType, const std::string& toType, Converter fn)
{
    // Registration order breaks ties between chains of equal length and orders reachableTypes'
    // answer.
    converters().push_back(ConverterEntry{fromType, toType, std::move(fn)});
}

void Pasteboard::removeAllConverters()
{
    // Pasteboards filtered earlier keep declaring their types, but those not yet converted then
    // answer nothing.
    converters().clear();
}

namespace {

// Every type reachable from the type through one or more converters, walking
// them forward (from → to) or backward.
template <class Converters>
std::vector<std::string> reachableTypes(const Converters& list, const std::string& type, bool forward)
{
    std::vector<std::string> out;
    // The starting type is in seen from the outset, so it is never reported, even through a cycle
    // such as A→B, B→A.
    std::set<std::string> seen{type};
    std::deque<std::string> queue{type};
    while (!queue.empty()) {
        std::string t = queue.front();
        queue.pop_front();
        for (const auto& c : list) {
            const std::string& here = forward ? c.from : c.to;
            // Backward walks follow each converter from its target to its source.
            const std::string& there = forward ? c.to : c.from;
            if (here == t && seen.insert(there).second) {
                out.push_back(there);
                queue.push_back(there);
            }
        }
    }
    return out;
}

} // namespace

std::vector<std::string> Pasteboard::typesFilterableTo(const std::string& type)
{
    return reachableTypes(converters(), type, true);
}

std::vector<std::string> Pasteboard::typesFilterableFrom(const std::string& type)
{
    return reachableTypes(converters(), type, false);
}

Pasteboard& Pasteboard::makeFiltered(const std::string& sourceType)
{
    Pasteboard& pb = pasteboardWithUniqueName();
    std::vector<std::string> types{sourceType};
    for (auto& t : typesFilterableTo(sourceType))
        types.push_back(t);
    // filteredTypes_ is set after declareTypes, which clears it; the other order would leave
    // nothing filterable.
    pb.declareTypes(types, nullptr);
    pb.filteredTypes_ = types;
    pb.filterSourceType_ = sourceType;
    return pb;
}

Pasteboard& Pasteboard::pasteboardByFilteringData(const std::string& data, const std::string& type)
{
    Pasteboard& pb = makeFiltered(type);
    // Stored directly under the source type, where filteredData looks first.
    pb.data_[type] = std::make_shared<std::string>(data);
    return pb;
}

Pasteboard& Pasteboard::pasteboardByFilteringFile(const std::string& path)
{
    std::string ext;
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // Only a dot after the last slash counts: "notes.rtf" gives "rtf", "a.b/notes" gives no
    // extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = path.substr(dot + 1);
    Pasteboard& pb = makeFiltered(typeForFileExtension(ext));
    // Set after makeFiltered; the file is read at the first request for data.
    pb.filterSourcePath_ = path;
    return pb;
}

Pasteboard& Pasteboard::pasteboardByFilteringTypesInPasteboard(Pasteboard& pboard)
{
    Pasteboard& pb = pasteboardWithUniqueName();
    std::vector<std::string> types;
    // The bytes are shared, not copied: the source may change later, but
    // what it held stays as it was.
    std::map<std::string, std::shared_ptr<std::string>> data;
    // A copy of the type list, because heldData may make the owner redeclare and change types_
    // mid-loop.
    for (const auto& t : std::vector<std::string>(pboard.types())) {
        // Forces every promise now; types whose data never arrives are left out.
        std::shared_ptr<std::string> held = pboard.heldData(t);
        if (!held)
            continue;
        data[t] = std::move(held);
        types.push_back(t);
    }
    // Every convertible type, made now: the source pasteboard may change later.
    std::vector<std::string> all = types;
    for (const auto& t : types) {
        for (const auto& target : typesFilterableTo(t)) {
            // A target already present, held or converted from an earlier type, is not converted
            // again.
            if (std::find(all.begin(), all.end(), target) != all.end())
                continue;
            std::optional<std::string> cur = convertedData(*data[t], t, target);
            if (cur) {
                all.push_back(target);
                data[target] = std::make_shared<std::string>(std::move(*cur));
            }
        }
    }
    // No owner and no filter state: the new pasteboard holds every type's bytes outright; the data
    // is moved in after declareTypes, which clears data_.
    pb.declareTypes(all, nullptr);
    for (auto& [t, d] : data)
        pb.data_[t] = std::move(d);
    return pb;
}

} // namespace kit
