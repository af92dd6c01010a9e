#include "core/Unarchiver.h"

#include "core/Color.h"
#include "core/MemoryShortage.h"
#include "core/Values.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace kit {

using coder_detail::OutRef;
using Kind = TypeEncoding::Kind;

namespace {

// Stored type strings are parsed only when a unit must be skipped; real ones
// are a few letters, so a long one is damage, not data.
constexpr std::size_t MaxSkippedTypeLength = 4096;

constexpr std::uint64_t Saturated = std::numeric_limits<std::uint64_t>::max();

// The most objects the tables take room for before they are read.
constexpr std::size_t MaxReservedObjects = std::size_t(4) << 20;

// How far on from the entry the previous claim took a claim looks before the
// latest entries and the table: a paragraph and its words take some hundred.
constexpr std::size_t FarEntries = 384;

// How much of its own copy the decoder reads before giving the pages back.
constexpr std::size_t ReleaseStep = std::size_t(1) << 20;
// The unit the pages go back in: a huge page's span. The copy may lie on
// huge pages (the program asks for them for its heap); giving back part of
// one splits it, and the memory, reused soon after by the layout, then
// comes back a small page, and a fault, at a time.
constexpr std::uintptr_t ReleaseUnit = std::uintptr_t(2) << 20;

// A number read from the stream into the memory of a value of its width.
template <class U>
void store(unsigned char* base, std::uint64_t v)
{
    const auto value = U(v);
    std::memcpy(base, &value, sizeof value);
}

// The fewest bytes a value of the type takes in the stream.
std::uint64_t minEncodedSize(const TypeEncoding& t)
{
    switch (t.kind()) {
    case Kind::Char:
    case Kind::UChar:
    case Kind::Bool: return 1;
    case Kind::Short:
    case Kind::UShort: return 2;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Long:
    case Kind::ULong:
    case Kind::Float: return 4;
    case Kind::LongLong:
    case Kind::ULongLong:
    case Kind::Double: return 8;
    case Kind::Object:
    case Kind::CString:
    case Kind::Atom:
    case Kind::Selector:
    case Kind::Class: return 1;
    case Kind::Array: {
        std::uint64_t m = minEncodedSize(t.element());
        if (m != 0 && t.count() > Saturated / m)
            return Saturated;
        return m * t.count();
    }
    case Kind::Struct: {
        std::uint64_t sum = 0;
        for (const auto& f : t.members()) {
            std::uint64_t m = minEncodedSize(f);
            if (m > Saturated - sum)
                return Saturated;
            sum += m;
        }
        return sum;
    }
    default: return 0;
    }
}

} // namespace

namespace detail {

namespace {

// Tables are filled in order and read near where they were filled: on huge
// pages their filling costs a fault every 2 MB rather than every 4 KB.
constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + HugePage - 1) & ~(HugePage - 1); }

} // namespace

void* mapTable(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    // Mapped a huge page larger, then cut to start on a huge page.
    const std::size_t size = mappedSize(bytes);
    void* room = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    const auto from = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t start = (from + HugePage - 1) & ~(HugePage - 1);
    if (start > from)
        ::munmap(room, start - from);
    // The tail past the table is never empty: start lies less than a huge
    // page past from.
    ::munmap(reinterpret_cast<void*>(start + size), from + HugePage - start);
    ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void unmapTable(void* table, std::size_t bytes) noexcept { ::munmap(table, mappedSize(bytes)); }

} // namespace detail

Unarchiver::Unarchiver(std::string data) : owned_(std::move(data)), ownsBytes_(!owned_.empty())
{
    data_ = owned_;
    readHeader();
}

Unarchiver::Unarchiver(FileBytes data) : ownedFile_(std::move(data)), ownsBytes_(!ownedFile_.empty())
{
    data_ = ownedFile_.view();
    readHeader();
}

Unarchiver::Unarchiver(std::string_view data, BorrowBytes) : data_(data) { readHeader(); }

void Unarchiver::readHeader()
{
    registerValueClasses();
    const std::size_t header = coder_detail::Magic.size() + 1;
    if (data_.size() < header || data_.substr(0, coder_detail::Magic.size()) != coder_detail::Magic)
        Exception::raise(ArchiverArchiveInconsistencyException, "not an archive");
    auto version = static_cast<unsigned char>(data_[coder_detail::Magic.size()]);
    if (version != coder_detail::FormatVersion)
        Exception::raise(ArchiverArchiveInconsistencyException,
                         "archive format " + std::to_string(version) + " is not supported");
    pos_ = header;
    // Room, at once, for as many objects as a typical archive of this size
    // holds: a document's hundreds of thousands of words are then never
    // copied into a table twice the size while they are read. Room that is
    // never written costs no memory.
    // A system that refuses the room up front (no overcommit) still reads
    // the archive: the tables then grow as they fill.
    const std::size_t likelyObjects = std::min(data_.size() / BytesPerObjectEstimate, MaxReservedObjects);
    (void)ranWithinMemory([&] {
        objects_.reserve(likelyObjects);
        entries_.reserve(likelyObjects);
    });
}

Unarchiver::~Unarchiver()
{
    // In pool order, as the objects were made.
    for (Entry& e : entries_)
        if (e.held)
            delete e.release().release();
}

void Unarchiver::damaged(const std::string& why) const
{
    Exception::raise(ArchiverArchiveInconsistencyException, why + " (at byte " + std::to_string(pos_) + ")");
}

void Unarchiver::endsEarly() const { damaged("the archive ends too early"); }

std::uint64_t Unarchiver::getLongVarint()
{
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char b = getByte();
        if (shift == 63 && (b & 0xFE))
            damaged("a number too large");
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

const std::string& Unarchiver::getSharedString(std::uint64_t ref)
{
    if (ref == 1) {
        std::uint64_t n = getVarint();
        need(n);
        strings_.emplace_back(data_.substr(pos_, std::size_t(n)));
        pos_ += std::size_t(n);
        return strings_.back();
    }
    if (ref < 2 || ref - 2 >= strings_.size())
        damaged("a reference to a shared string that does not exist");
    return strings_[std::size_t(ref - 2)];
}

const std::string& Unarchiver::unitTypesAt(std::uint64_t ref)
{
    if (ref == 0) {
        if (depth_ > 0)
            damaged("a class reads more units than its object holds");
        damaged("an end-of-object marker outside any object");
    }
    return getSharedString(ref);
}

void Unarchiver::matchNewUnitTypes(UnitEntry& unit, std::uint64_t ref)
{
    const std::string& stored = unitTypesAt(ref);
    if (stored != unit.first)
        damaged("a unit of type \"" + stored + "\" where \"" + unit.first + "\" was expected");
    unit.second.streamRef = ref == 1 ? 2 + (strings_.size() - 1) : ref;
}

void Unarchiver::matchNewObjectType(std::uint64_t ref)
{
    const std::string& stored = unitTypesAt(ref);
    if (stored != "@")
        damaged("a unit of type \"" + stored + "\" where an object was expected");
    objectTypeRef_ = ref == 1 ? 2 + (strings_.size() - 1) : ref;
}

std::optional<std::string> Unarchiver::getCString()
{
    std::uint64_t v = getVarint();
    if (v == 0)
        return std::nullopt;
    need(v - 1);
    std::string s(data_.substr(pos_, std::size_t(v - 1)));
    pos_ += std::size_t(v - 1);
    return s;
}

void Unarchiver::getMemory(const TypeEncoding& t, unsigned char* base)
{
    switch (t.kind()) {
    case Kind::Char:
    case Kind::UChar: base[0] = getByte(); break;
    case Kind::Bool: {
        bool b = getByte() != 0;
        std::memcpy(base, &b, 1);
        break;
    }
    case Kind::Short:
    case Kind::UShort: store<std::uint16_t>(base, getFixed<2>()); break;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Long:
    case Kind::ULong:
    case Kind::Float: store<std::uint32_t>(base, getFixed<4>()); break;
    case Kind::LongLong:
    case Kind::ULongLong:
    case Kind::Double: store<std::uint64_t>(base, getFixed<8>()); break;
    case Kind::Object: {
        Object* o = getObject();
        std::memcpy(base, &o, sizeof o);
        break;
    }
    case Kind::Array: {
        const TypeEncoding& e = t.element();
        // Letters: byte for byte as stored.
        if (e.kind() == Kind::Char || e.kind() == Kind::UChar) {
            need(t.count());
            std::memcpy(base, data_.data() + pos_, std::size_t(t.count()));
            pos_ += std::size_t(t.count());
            break;
        }
        std::uint64_t m = minEncodedSize(e);
        if (m == 0)
            break;
        if (t.count() > remaining() / m)
            damaged("an array longer than the bytes left");
        for (std::uint64_t i = 0; i < t.count(); ++i)
            getMemory(e, base + i * e.size());
        break;
    }
    case Kind::Struct:
        for (const auto& f : t.members())
            getMemory(f, base + f.offset());
        break;
    default:
        throw std::logic_error("type " + t.toString() + " cannot be read into memory");
    }
}

void Unarchiver::skipValue(const TypeEncoding& t)
{
    switch (t.kind()) {
    case Kind::Object: getObject(); break;
    case Kind::CString:
    case Kind::Atom:
    case Kind::Selector:
    case Kind::Class: getCString(); break;
    case Kind::Array: {
        std::uint64_t m = minEncodedSize(t.element());
        if (m == 0)
            break;
        if (t.count() > remaining() / m)
            damaged("an array longer than the bytes left");
        for (std::uint64_t i = 0; i < t.count(); ++i)
            skipValue(t.element());
        break;
    }
    case Kind::Struct:
        for (const auto& f : t.members())
            skipValue(f);
        break;
    default: {
        std::uint64_t n = minEncodedSize(t);
        need(n);
        pos_ += std::size_t(n);
    }
    }
}

void Unarchiver::skipUnit(std::uint64_t ref)
{
    std::string types = getSharedString(ref);
    if (types == coder_detail::BytesType) {
        std::uint64_t n = getVarint();
        need(n);
        pos_ += std::size_t(n);
        return;
    }
    if (types.size() > MaxSkippedTypeLength)
        damaged("a type string too long to be real");
    std::vector<TypeEncoding> list;
    try {
        list = TypeEncoding::parseList(types);
    } catch (const std::invalid_argument& e) {
        damaged(e.what());
    }
    for (const auto& t : list) {
        if (!t.isArchivable())
            damaged("a unit of type " + t.toString() + ", which no archive holds");
        skipValue(t);
    }
}

void Unarchiver::skipRestOfObject()
{
    for (;;) {
        std::uint64_t ref = getVarint();
        if (ref == 0)
            return;
        skipUnit(ref);
    }
}

void Unarchiver::skipRemainingUnits()
{
    checkNotFailed();
    try {
        while (depth_ > 0 && !isAtEnd())
            skipUnit(getVarint());
    } catch (...) {
        failed_ = true;
        throw;
    }
}

std::size_t Unarchiver::getClass()
{
    std::uint64_t ref = getVarint();
    if (ref >= 1) {
        if (ref - 1 >= classes_.size())
            damaged("a reference to a class that does not exist");
        return std::size_t(ref - 1);
    }
    std::uint64_t nameRef = getVarint();
    if (nameRef == 0)
        damaged("a class without a name");
    ClassInfo info;
    info.archivedName = getSharedString(nameRef);
    info.version = int(std::int32_t(std::uint32_t(getFixed<4>())));
    info.className = classNameDecodedForArchiveClassName(info.archivedName);
    info.factory = ClassRegistry::factoryOf(info.className);
    if (!info.factory)
        damaged("class not found: \"" + info.className + "\"");
    versions_[info.archivedName] = info.version;
    versions_[info.className] = info.version;
    classes_.push_back(std::move(info));
    return classes_.size() - 1;
}

std::size_t Unarchiver::pool(std::unique_ptr<Object> object, bool fresh)
{
    // A factory's new object cannot be one the decoder holds; a replacement
    // an object answered might.
    if (!fresh) {
        const Entry* old = entryFor(object.get());
        if (old && (old->state == State::Pooled || old->state == State::Shared))
            throw std::logic_error("an object handed to the decoder twice");
    }
    if (entries_.size() >= std::size_t(NoEntry) - 1)
        damaged("too many objects");
    entries_.emplace_back();
    Entry& e = entries_.back();
    e.object = object.release();
    e.held = true;
    return entries_.size() - 1;
}

void Unarchiver::indexEntries()
{
    // In pool order, so that an address made again answers its latest
    // entry (the earlier object there was claimed or released and freed).
    entryIndex_.reserve(entries_.size());
    for (; indexed_ < entries_.size(); ++indexed_)
        entryIndex_[entries_[indexed_].object] = std::uint32_t(indexed_ + 1);
}

Unarchiver::Entry* Unarchiver::entryFor(const Object* object)
{
    if (!object)
        return nullptr;
    // Most objects are taken just after they were made. An entry that still
    // holds its object is the latest for that address (another object there
    // would have needed this one freed).
    const std::size_t recent = std::min<std::size_t>(entries_.size(), RecentEntries);
    for (std::size_t i = entries_.size(); i > entries_.size() - recent; --i)
        if (entries_[i - 1].heldObject() == object)
            return &entries_[i - 1];
    // The table catches up only when it is asked, filling many slots in one
    // loop instead of one between every two objects read.
    indexEntries();
    const std::uint32_t* index = entryIndex_.find(object);
    return index && *index ? &entries_[*index - 1] : nullptr;
}

Unarchiver::Entry* Unarchiver::heldEntryFor(const Object* object)
{
    static_assert(sizeof(void*) != 8 || sizeof(Entry) == 16, "an entry for every word: keep it small");
    if (!object)
        return nullptr;
    auto found = [&](std::size_t i) {
        claimHint_ = i + 1;
        return &entries_[i];
    };
    const std::size_t end = entries_.size();
    // The next element of a list, claimed just after the one before it.
    if (claimHint_ < end && entries_[claimHint_].heldObject() == object)
        return found(claimHint_);
    const std::size_t tail = end - std::min(end, TailEntries);
    // The next element of the list being claimed: past the objects its
    // predecessor made while it was read (a paragraph's words, for the
    // next paragraph of a flow), short of the tail looked at below.
    for (std::size_t i = claimHint_, stop = std::min(end, claimHint_ + NextEntries); i < stop; ++i)
        if (entries_[i].heldObject() == object)
            return found(i);
    for (std::size_t i = claimHint_ + NextEntries, stop = std::min(tail, claimHint_ + FarEntries); i < stop; ++i)
        if (entries_[i].heldObject() == object)
            return found(i);
    // A list's first element, or an object read inside its owner.
    for (std::size_t i = end; i > tail; --i)
        if (entries_[i - 1].heldObject() == object)
            return found(i - 1);
    // Older entries that were still held when the table caught up (an
    // entry that holds its object is the latest for its address, so a
    // later entry replaces the slot).
    for (; heldIndexed_ < tail; ++heldIndexed_)
        if (entries_[heldIndexed_].held)
            heldIndex_[entries_[heldIndexed_].object] = std::uint32_t(heldIndexed_);
    const std::uint32_t* index = heldIndex_.find(object);
    if (index && entries_[*index].heldObject() == object)
        return found(*index);
    return nullptr;
}

void Unarchiver::releaseReadBytes()
{
    // Borrowed bytes are the caller's. Every read copies what it takes, and
    // the position never goes back, so the pages behind it are not read
    // again; given back, they would read as zeros. Asked once enough of
    // the decoder's own copy was read.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0)
        return;
    const std::uintptr_t unit = std::max(page, ReleaseUnit);
    const auto base = reinterpret_cast<std::uintptr_t>(data_.data());
    const std::uintptr_t from = (base + releasedTo_ + unit - 1) & ~(unit - 1);
    const std::uintptr_t to = (base + pos_) & ~(unit - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    releasedTo_ = to > base ? std::max(releasedTo_, std::size_t(to - base)) : releasedTo_;
}

struct Unarchiver::Decoding {
    Unarchiver& u;
    Decoding(Unarchiver& un, const Object* o, std::size_t e) : u(un)
    {
        u.decoding_.push_back({o, e});
        ++u.depth_;
    }
    ~Decoding()
    {
        u.decoding_.pop_back();
        --u.depth_;
    }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
};

Object* Unarchiver::getNewObject()
{
    if (depth_ >= MaxObjectNesting)
        damaged("objects nested deeper than " + std::to_string(MaxObjectNesting));
    Object* result = nullptr;
    nestWithRoom([&] { result = readNewObject(); });
    // The whole graph of a top-level object is read: whatever was named
    // for later has had its units.
    if (depth_ == 0 && !awaited_.empty())
        damaged("an object named for later whose units never came");
    return result;
}

Object* Unarchiver::readNewObject()
{
    if (stackNearlyExhausted())
        damaged("objects nested deeper than the stack allows");
    // No class name starts with these two: an object named before its units.
    if (pos_ + 2 <= data_.size() && data_[pos_] == 0 && data_[pos_ + 1] == 0) {
        pos_ += 2;
        return readObjectLater();
    }
    const std::size_t classIndex = getClass();
    std::unique_ptr<Object> made = (*classes_[classIndex].factory)();
    if (!made)
        damaged("class not found: \"" + classes_[classIndex].className + "\"");
    Object* raw = made.get();
    // Numbered and pooled before its units are read, so that the units can
    // refer back to it (cycles) and it cannot be claimed from inside itself.
    std::size_t index = objects_.size();
    objects_.push_back(raw);
    const std::size_t entry = pool(std::move(made), true);
    entries_[entry].inProgress = true;
    return readUnits(raw, index, entry, classIndex);
}

Object* Unarchiver::readUnits(Object* object, std::size_t index, std::size_t entry, std::size_t classIndex)
{
    Decoding decoding(*this, object, entry);

    Object* result = object->initWithCoder(*this);
    objects_[index] = result;
    entries_[entry].inProgress = false;
    if (!result) {
        skipRestOfObject();
    } else if (getVarint() != 0) {
        damaged("class \"" + classes_[classIndex].className + "\" reads fewer units than its object holds");
    }
    if (ownsBytes_ && pos_ - releasedTo_ >= ReleaseStep)
        releaseReadBytes();
    return result;
}

Object* Unarchiver::readObjectLater()
{
    const std::uint64_t form = getVarint();
    if (form == 1) {
        // Numbered and pooled now, for the references that come before its
        // units; not to be shared or handed out until they came.
        const std::size_t classIndex = getClass();
        std::unique_ptr<Object> made = (*classes_[classIndex].factory)();
        if (!made)
            damaged("class not found: \"" + classes_[classIndex].className + "\"");
        Object* raw = made.get();
        const std::size_t index = objects_.size();
        objects_.push_back(raw);
        const std::size_t entry = pool(std::move(made), true);
        entries_[entry].inProgress = true;
        awaited_.emplace(index, Awaited{entry, classIndex});
        awaitedObjects_.insert(raw);
        return raw;
    }
    if (form != 2)
        damaged("an object record of an unknown form");
    const std::uint64_t ref = getVarint();
    const auto it = ref >= 2 ? awaited_.find(std::size_t(ref - 2)) : awaited_.end();
    if (it == awaited_.end())
        damaged("units for an object that awaits none");
    const std::size_t index = it->first;
    const Awaited awaited = it->second;
    awaited_.erase(it);
    Entry& e = entries_[awaited.entry];
    // Only its owner takes it, once it is read; nothing may have freed it.
    if (e.state != State::Pooled || !e.held)
        damaged("units for an object already taken");
    Object* object = e.object;
    awaitedObjects_.erase(object);
    return readUnits(object, index, awaited.entry, awaited.classIndex);
}

bool Unarchiver::beginList(ListReader& reader, ListFrame& frame)
{
    checkNotFailed();
    frame.decodingDepth = decoding_.size();
    try {
        // Only a new list of a class met before: anything else (nil, a back
        // reference, a class named here) is left whole to the general road.
        const std::size_t at = pos_;
        const std::uint64_t typesRef = getVarint();
        if (typesRef < 2 || typesRef != objectTypeRef_ || getVarint() != 1) {
            pos_ = at;
            return false;
        }
        const std::uint64_t classRef = getVarint();
        if (classRef == 0 || classRef - 1 >= classes_.size() || classes_[classRef - 1].className != "Array") {
            pos_ = at;
            return false;
        }
        // By its number: the elements may name classes of their own.
        frame.listClass = std::size_t(classRef - 1);
        if (depth_ >= MaxObjectNesting)
            damaged("objects nested deeper than " + std::to_string(MaxObjectNesting));
        if (stackNearlyExhausted())
            damaged("objects nested deeper than the stack allows");
        // The list is numbered and pooled as any object, so that what
        // follows refers to the objects after it by the same numbers; its
        // elements go to the reader, not into it.
        std::unique_ptr<Object> made = (*classes_[frame.listClass].factory)();
        if (!made)
            damaged("class not found: \"" + classes_[frame.listClass].className + "\"");
        Object* list = made.get();
        objects_.push_back(list);
        frame.entry = pool(std::move(made), true);
        entries_[frame.entry].inProgress = true;
        decoding_.push_back({list, frame.entry});
        ++depth_;
        int count = 0;
        decodeValueOfObjCType("i", &count);
        if (count < 0)
            damaged("a list of " + std::to_string(count) + " elements");
        checkUnitCount("@", std::size_t(count));
        reader.expect(std::size_t(count));
        frame.count = count;
        return true;
    } catch (...) {
        abandonList(frame);
        throw;
    }
}

void Unarchiver::endList(const ListFrame& frame)
{
    decoding_.pop_back();
    --depth_;
    entries_[frame.entry].inProgress = false;
    if (getVarint() != 0)
        damaged("class \"" + classes_[frame.listClass].className + "\" reads fewer units than its object holds");
    if (ownsBytes_ && pos_ - releasedTo_ >= ReleaseStep)
        releaseReadBytes();
}

void Unarchiver::abandonList(const ListFrame& frame) noexcept
{
    failed_ = true;
    // What the list and its elements left on the way out: none of their
    // decodings goes on.
    if (decoding_.size() > frame.decodingDepth) {
        depth_ -= int(decoding_.size() - frame.decodingDepth);
        decoding_.resize(frame.decodingDepth);
    }
}

void Unarchiver::getListElement(const Object& owner, ListReader& reader, std::size_t& readerClass)
{
    matchObjectType();
    const std::size_t at = pos_;
    if (getVarint() == 1) {
        const std::uint64_t classRef = getVarint();
        if (classRef != 0 && classRef - 1 < classes_.size() && readerClass == NoClass &&
            classes_[classRef - 1].className == reader.className())
            readerClass = std::size_t(classRef - 1);
        if (classRef != 0 && classRef - 1 == readerClass) {
            if (depth_ >= MaxObjectNesting)
                damaged("objects nested deeper than " + std::to_string(MaxObjectNesting));
            std::unique_ptr<Object> element = reader.make();
            objects_.push_back(element.get());
            {
                // Its own objects (a word's styles) are claimed for it.
                Decoding decoding(*this, element.get(), NoEntry);
                reader.read(*element);
            }
            if (getVarint() != 0)
                damaged("class \"" + classes_[readerClass].className + "\" reads fewer units than its object holds");
            reader.take(std::move(element), true);
            return;
        }
    }
    pos_ = at;
    Object* element = getObject();
    if (!element)
        damaged("nil element in a list");
    reader.take(claimObject(element, &owner), false);
}

// An exception leaving any read marks the decoder failed (checkNotFailed).

void Unarchiver::decodeUnit(UnitEntry& unit, std::span<const OutRef> out)
{
    checkNotFailed();
    try {
        matchUnitTypes(unit);
        const auto& items = unit.second.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const OutRef& o = out[i];
            switch (o.form) {
            case OutRef::Form::String: *static_cast<std::string*>(o.ptr) = getCString().value_or(std::string()); break;
            case OutRef::Form::OptString: *static_cast<std::optional<std::string>*>(o.ptr) = getCString(); break;
            case OutRef::Form::Value: {
                // The numbers nearly every unit holds, without the call.
                auto* base = static_cast<unsigned char*>(o.ptr);
                switch (items[i].kind()) {
                case Kind::Short:
                case Kind::UShort: store<std::uint16_t>(base, getFixed<2>()); break;
                case Kind::Int:
                case Kind::UInt:
                case Kind::Float: store<std::uint32_t>(base, getFixed<4>()); break;
                case Kind::Array:
                    // A word's letters.
                    if (items[i].element().kind() == Kind::Char) {
                        const auto count = std::size_t(items[i].count());
                        need(count);
                        std::memcpy(base, data_.data() + pos_, count);
                        pos_ += count;
                        break;
                    }
                    getMemory(items[i], base);
                    break;
                default: getMemory(items[i], base);
                }
                break;
            }
            }
        }
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void Unarchiver::decodeShortsUnit(const char* types, std::span<short> out)
{
    if (!types)
        throw std::logic_error("decodeShorts: no type string");
    UnitEntry& unit = parsedUnit(types);
    UnitType& u = unit.second;
    if (u.shortsOnly < 0) {
        const bool shorts = std::all_of(u.items.begin(), u.items.end(),
                                        [](const TypeEncoding& t) { return t.kind() == Kind::Short; });
        u.shortsOnly = shorts ? int(u.items.size()) : 0;
    }
    if (u.shortsOnly == 0 || std::size_t(u.shortsOnly) != out.size())
        throw std::logic_error(std::string("decodeShorts(\"") + types + "\"): " + std::to_string(out.size()) +
                               " shorts for another unit");
    checkNotFailed();
    try {
        matchUnitTypes(unit);
        need(2 * out.size());
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<short>(std::uint16_t(p[2 * i] | p[2 * i + 1] << 8));
        pos_ += 2 * out.size();
        shortsTypes_ = types;
        shortsUnit_ = &unit;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

Rect Unarchiver::decodeRectUnit()
{
    const Rect r = Coder::decodeRect();
    rectUnit_ = &parsedUnit(RectTypes);
    return r;
}

void Unarchiver::decodeLettersUnit(std::size_t count, char* letters)
{
    static constexpr const char* Letter = "c";
    UnitEntry& unit = arrayEntry(Letter, count);
    if (count < letterUnits_.size())
        letterUnits_[count] = &unit;
    checkNotFailed();
    try {
        matchUnitTypes(unit);
        need(count);
        std::memcpy(letters, data_.data() + pos_, count);
        pos_ += count;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

Object* Unarchiver::decodeObjectUnit()
{
    checkNotFailed();
    try {
        matchObjectType();
        return getObject();
    } catch (...) {
        failed_ = true;
        throw;
    }
}

std::string Unarchiver::decodeBytes()
{
    checkNotFailed();
    try {
        const std::string& stored = unitTypesAt(getVarint());
        if (stored != coder_detail::BytesType)
            damaged("a unit of type \"" + stored + "\" where bytes were expected");
        std::uint64_t n = getVarint();
        need(n);
        std::string bytes(data_.substr(pos_, std::size_t(n)));
        pos_ += std::size_t(n);
        return bytes;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

bool Unarchiver::isAtEnd() const
{
    if (pos_ >= data_.size())
        return true;
    return depth_ > 0 && data_[pos_] == 0;
}

void Unarchiver::checkArrayCount(const char* type, std::size_t count) const
{
    UnitEntry& unit = parsedUnit(type ? type : "");
    if (unit.second.items.size() != 1)
        throw std::logic_error("checkArrayCount: \"" + std::string(type) + "\" is not one type");
    std::uint64_t m = minValueBytes(unit);
    if (m != 0 && count > remaining() / m)
        damaged("a count of " + std::to_string(count) + " is more than the bytes left can hold");
}

void Unarchiver::checkUnitCount(const char* types, std::size_t count) const
{
    // The unit's type reference and its values.
    const std::uint64_t m = std::min(Saturated - 1, minValueBytes(parsedUnit(types ? types : ""))) + 1;
    if (count > remaining() / m)
        damaged("a count of " + std::to_string(count) + " is more than the bytes left can hold");
}

std::uint64_t Unarchiver::minValueBytes(UnitEntry& unit)
{
    UnitType& u = unit.second;
    if (!u.minValueBytesKnown) {
        std::uint64_t m = 0;
        for (const auto& t : u.items)
            m = std::min(Saturated, m + std::min(Saturated - m, minEncodedSize(t)));
        u.minValueBytes = m;
        u.minValueBytesKnown = true;
    }
    return u.minValueBytes;
}

std::optional<int> Unarchiver::versionForClassName(const std::string& className) const
{
    auto it = versions_.find(className);
    if (it == versions_.end())
        return std::nullopt;
    return it->second;
}

void Unarchiver::decodeClassName(const std::string& inArchive, const std::string& asClassName)
{
    substitutions_[inArchive] = asClassName;
}

std::string Unarchiver::classNameDecodedForArchiveClassName(const std::string& inArchive) const
{
    auto it = substitutions_.find(inArchive);
    return it == substitutions_.end() ? inArchive : it->second;
}

void Unarchiver::cannotTake(const Object* object, const char* what, const char* why) const
{
    Exception::raise(ArchiverArchiveInconsistencyException,
                     "an object of class " + object->className() + " cannot be " + what + ": " + why);
}

std::unique_ptr<Object> Unarchiver::claimObject(Object* object, const Object* owner)
{
    if (!object)
        return nullptr;
    Entry* e = heldEntryFor(object);
    // Not held: the table of every entry tells why.
    if (!e)
        e = entryFor(object);
    if (!e)
        cannotTake(object, "claimed", "it is owned elsewhere (an interned or shared object)");
    switch (e->state) {
    case State::Claimed: cannotTake(object, "claimed", "it was claimed before");
    case State::Shared: cannotTake(object, "claimed", "it is shared");
    case State::Released: cannotTake(object, "claimed", "it was handed out by releaseUnclaimed");
    case State::Pooled: break;
    }
    // An owner may be decoded inside what it owns (a weak reference pulled it
    // in first), so claiming an object still being decoded is fine; what a
    // hostile stream must not make is an ownership cycle.
    const Object* claimer = owner ? owner : decoding_.empty() ? nullptr : decoding_.back().object;
    if (claimer == object)
        cannotTake(object, "claimed", "it would own itself (an ownership cycle)");
    // The object being decoded is the usual claimer: its entry is known.
    std::uint32_t claimerEntry = NoEntry;
    // Else, most often, one being decoded just further out (a list's owner).
    const auto nearEnd = decoding_.rbegin() + std::ptrdiff_t(std::min<std::size_t>(decoding_.size(), 4));
    const auto decoded =
        std::find_if(decoding_.rbegin(), nearEnd, [&](const InDecoding& d) { return d.object == claimer; });
    if (claimer && decoded != nearEnd) {
        claimerEntry = std::uint32_t(decoded->entry);
    } else if (claimer) {
        if (const Entry* ce = entryFor(claimer))
            claimerEntry = std::uint32_t(indexOf(ce));
    }
    const std::size_t self = indexOf(e);
    std::size_t steps = 0;
    for (std::uint32_t k = claimerEntry; k != NoEntry; ++steps) {
        if (k == self || steps > entries_.size())
            cannotTake(object, "claimed", "it would own itself (an ownership cycle)");
        const Entry& ke = entries_[k];
        k = ke.state == State::Claimed ? ke.link : NoEntry;
    }
    e->state = State::Claimed;
    e->link = claimerEntry;
    return e->release();
}

std::shared_ptr<Object> Unarchiver::shareObject(Object* object, const coder_detail::ShareMakers& makers)
{
    if (!object)
        return nullptr;
    // A shared object lives as long as the decoder, so its address is its
    // own: shared objects (a few colours, many times over) are found at once.
    if (const std::uint32_t* shared = sharedIndex_.find(object))
        return shared_[*shared];
    Entry* e = heldEntryFor(object);
    if (!e)
        e = entryFor(object);
    if (!e) {
        std::shared_ptr<Object> s;
        try {
            if (auto* c = dynamic_cast<Color*>(object))
                s = std::shared_ptr<Object>(c->shared_from_this(), object);
            else
                s = makers.existing(object);
        } catch (const std::bad_weak_ptr&) {
            s = nullptr;
        }
        if (!s)
            cannotTake(object, "shared", "it is owned elsewhere and has no shared owner");
        // Kept, as the decoder's own shared objects are: its address stays
        // its own, and the next request for it (the standard colours, asked
        // for by hundreds of styles) does not search the entries again.
        shared_.push_back(s);
        sharedIndex_[object] = std::uint32_t(shared_.size() - 1);
        return s;
    }
    switch (e->state) {
    case State::Shared: return shared_[e->link];
    case State::Claimed: cannotTake(object, "shared", "it was claimed");
    case State::Released: cannotTake(object, "shared", "it was handed out by releaseUnclaimed");
    case State::Pooled: break;
    }
    if (e->inProgress)
        cannotTake(object, "shared", "its own decoding has not finished");
    Object* raw = e->release().release();
    // A colour made by shared_ptr<Color> knows its owner (shared_from_this).
    if (auto* c = dynamic_cast<Color*>(raw))
        shared_.push_back(std::shared_ptr<Color>(c));
    else
        shared_.push_back(makers.adopt(raw));
    e->link = std::uint32_t(shared_.size() - 1);
    e->state = State::Shared;
    sharedIndex_[object] = e->link;
    return shared_.back();
}

Object* Unarchiver::adoptReplacement(std::unique_ptr<Object> replacement)
{
    if (!replacement)
        return nullptr;
    Object* raw = replacement.get();
    pool(std::move(replacement), false);
    return raw;
}

std::vector<std::unique_ptr<Object>> Unarchiver::releaseUnclaimed()
{
    if (depth_ > 0)
        throw std::logic_error("releaseUnclaimed while an object is being decoded");
    std::vector<std::unique_ptr<Object>> out;
    for (; released_ < entries_.size(); ++released_) {
        Entry& e = entries_[released_];
        // Objects whose decoding failed half-way stay and die with the decoder.
        if (e.state == State::Pooled && !e.inProgress && e.held) {
            out.push_back(e.release());
            e.state = State::Released;
        }
    }
    return out;
}

} // namespace kit
