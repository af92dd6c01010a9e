/*
 * Writes the typed-stream archive into a realloc-grown buffer that can be handed on in pieces. A
 * root archive first runs a noting pass: while noting_ is set, the put functions write nothing and
 * putObject only stamps, with the pass number, the objects that unconditional units reach. Those
 * marks then become Unconditional, and a second walk writes the real bytes. putObject turns each
 * reference into nil, a back reference, a full record, or, deep in a chain, a name whose units are
 * owed until an unconditional unit reaches it. Depth bounds nesting around every encodeWithCoder,
 * and finish drops the object table but keeps the bytes.
 */
#include "core/Archiver.h"

#include "core/FileManager.h"
#include "core/Values.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace kit {

using coder_detail::ArgRef;
using Kind = TypeEncoding::Kind;

namespace {

// Copies through memcpy, so p need not be aligned for U.
template <class U>
U load(const unsigned char* p)
{
    U v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

class Archiver::Depth {
public:
    // Checks before incrementing, so a throw leaves the shared counter as it was; otherwise the
    // destructor restores it, even when encodeWithCoder throws.
    explicit Depth(Archiver& archiver) : depth_(archiver.depth_)
    {
        if (depth_ >= Coder::MaxObjectNesting)
            Exception::raise(InternalInconsistencyException, "an object graph nested deeper than " +
                                                                 std::to_string(Coder::MaxObjectNesting) +
                                                                 " objects cannot be archived");
        if (archiver.stackNearlyExhausted())
            Exception::raise(InternalInconsistencyException,
                             "an object graph nested deeper than the stack allows cannot be archived");
        ++depth_;
    }
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    // The archiver's own depth_, which putObject compares with deferredNesting_.
    int& depth_;
};

Archiver::Archiver()
{
    registerValueClasses();
    // Every archive starts with the magic and the format version, including one used for units one
    // after another.
    putBytes(coder_detail::Magic.data(), coder_detail::Magic.size());
    putByte(coder_detail::FormatVersion);
}

Archiver::~Archiver() = default;

std::string Archiver::archivedDataWithRootObject(const Object* root)
{
    Archiver a;
    a.encodeRootObject(root);
    a.finish();
    return std::string(a.bytes_.get(), a.size_);
}

bool Archiver::archiveRootObject(const Object* root, const std::string& path)
{
    Archiver a;
    a.encodeRootObject(root);
    a.finish();
    return FileManager::writeFileAtomically(path, a.bytes());
}

void Archiver::encodeRootObject(const Object* root)
{
    if (depth_ > 0 || noting_)
        throw std::logic_error("encodeRootObject inside an object's encodeWithCoder");
    if (finished_)
        throw std::logic_error("encodeRootObject after the archive was finished");
    if (notingPass_ == MaxNotingPasses)
        Exception::raise(InternalInconsistencyException, "an archive cannot hold more roots");
    // The catch below clears noting_ again, so a failed pass does not leave later calls writing
    // nothing.
    noting_ = true;
    // A pass that fails leaves its marks unfinished: the next pass has a
    // number of its own.
    const std::uint32_t pass = ++notingPass_;
    try {
        putObject(root, false);
    } catch (...) {
        noting_ = false;
        throw;
    }
    noting_ = false;
    // Only objects noted in this pass and not yet written are promoted. Objects written under an
    // earlier root keep their back reference, and marks left by a failed pass carry an older pass
    // number.
    objects_.forEachValue([pass](ObjectMark& mark) {
        if (mark.notedPass == pass && mark.state == 0)
            mark.state = Unconditional;
    });
    encodeObject(root);
    // Every object named for later was written unconditionally further on:
    // the noting pass found such a unit for it.
    if (!owed_.empty())
        throw std::logic_error("an object named by a conditional reference was never written in full");
}

std::optional<int> Archiver::versionForClassName(const std::string& className) const
{
    if (!ClassRegistry::isRegistered(className))
        return std::nullopt;
    return ClassRegistry::versionOf(className);
}

void Archiver::handBytesTo(std::function<bool(std::string_view)> put, std::size_t pieceSize)
{
    put_ = std::move(put);
    pieceSize_ = pieceSize;
}

void Archiver::grow(std::size_t n)
{
    // Example: with pieceSize 4096, size_ 4000 and n 200, all 4000 bytes go to put_ and size_
    // drops to 0. The buffer is then reused if its capacity already holds 200.
    if (put_ && size_ > 0 && size_ + n > pieceSize_) {
        if (!put_(bytes()))
            Exception::raise(FileHandleOperationException,
                             std::string("the archive could not be written: ") + std::strerror(errno));
        size_ = 0;
        if (capacity_ >= n)
            return;
    }
    // Keeps size_ + n and the doubling below from wrapping around.
    if (n > std::numeric_limits<std::size_t>::max() / 2 - size_)
        throw std::bad_alloc();
    // Example: an empty buffer asked for 5 bytes gets max(0, 0 + 256) = 256.
    const std::size_t capacity = std::max(capacity_ * 2, size_ + std::max<std::size_t>(n, 256));
    // realloc may move the block, so bytes_ lets go of the old pointer without freeing it and
    // takes the new one. On failure the old block is still owned by bytes_.
    char* grown = static_cast<char*>(std::realloc(bytes_.get(), capacity));
    if (!grown)
        throw std::bad_alloc();
    (void)bytes_.release();
    bytes_.reset(grown);
    capacity_ = capacity;
}

// Seven bits per byte, lowest group first, with the high bit on every byte but the last; ten bytes
// hold 64 bits. Example: 0x200000 gives 80 80 80 01.
void Archiver::putLongVarint(std::uint64_t v)
{
    char bytes[10];
    std::size_t n = 0;
    while (v >= 0x80) {
        bytes[n++] = char(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    bytes[n++] = char(static_cast<unsigned char>(v));
    putBytes(bytes, n);
}

// References 0 and 1 are reserved. 1 introduces a new string with its length and bytes, and a
// later use writes 2 + its index, so the first string stored is referenced as 2.
std::uint64_t Archiver::putSharedString(std::string_view s)
{
    if (noting_)
        return 0;
    if (auto it = strings_.find(s); it != strings_.end()) {
        putVarint(2 + it->second);
        return 2 + it->second;
    }
    putVarint(1);
    putVarint(s.size());
    putBytes(s.data(), s.size());
    const std::uint64_t index = strings_.size();
    strings_.emplace(std::string(s), index);
    return 2 + index;
}

void Archiver::putCString(bool nil, std::string_view s)
{
    if (noting_)
        return;
    if (nil) {
        putVarint(0);
        return;
    }
    // Length + 1, so an empty string (1) differs from nil (0).
    putVarint(std::uint64_t(s.size()) + 1);
    putBytes(s.data(), s.size());
}

// Fixed-width numbers go out low byte first; Bool is normalised to 0 or 1. Arrays are written
// element by element at the element's size, and structs member by member at each member's offset.
void Archiver::putMemory(const TypeEncoding& t, const unsigned char* base)
{
    switch (t.kind()) {
    case Kind::Char:
    case Kind::UChar: putByte(base[0]); break;
    case Kind::Bool: putByte(base[0] != 0 ? 1 : 0); break;
    case Kind::Short:
    case Kind::UShort: putFixed<2>(load<std::uint16_t>(base)); break;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Long:
    case Kind::ULong:
    case Kind::Float: putFixed<4>(load<std::uint32_t>(base)); break;
    case Kind::LongLong:
    case Kind::ULongLong:
    case Kind::Double: putFixed<8>(load<std::uint64_t>(base)); break;
    case Kind::Object: putObject(load<const Object*>(base), false); break;
    case Kind::Array:
        // Letters: byte for byte, as the reader takes them.
        if (t.element().kind() == Kind::Char || t.element().kind() == Kind::UChar) {
            putBytes(reinterpret_cast<const char*>(base), std::size_t(t.count()));
            break;
        }
        for (std::uint64_t i = 0; i < t.count(); ++i)
            putMemory(t.element(), base + i * t.element().size());
        break;
    case Kind::Struct:
        for (const auto& f : t.members())
            putMemory(f, base + f.offset());
        break;
    default:
        // Strings in memory, pointers and bit fields were refused when the
        // arguments were checked.
        throw std::logic_error("type " + t.toString() + " cannot be written from memory");
    }
}

// values holds one entry per item of the unit's type, in the same order.
void Archiver::encodeUnit(UnitEntry& unit, std::span<const ArgRef> values)
{
    putUnitTypes(unit);
    const auto& items = unit.second.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ArgRef& a = values[i];
        switch (a.form) {
        case ArgRef::Form::String: putCString(a.nil, a.str); break;
        case ArgRef::Form::Object: putObject(a.object, false); break;
        case ArgRef::Form::Value: {
            // The numbers nearly every unit holds, without the call.
            const auto* base = static_cast<const unsigned char*>(a.ptr);
            switch (items[i].kind()) {
            case Kind::Short:
            case Kind::UShort: putFixed<2>(load<std::uint16_t>(base)); break;
            case Kind::Int:
            case Kind::UInt:
            case Kind::Float: putFixed<4>(load<std::uint32_t>(base)); break;
            default: putMemory(items[i], base);
            }
            break;
        }
        default: throw std::logic_error("encodeUnit: unchecked argument");
        }
    }
}

void Archiver::encodeObject(const Object* object)
{
    putObjectType();
    putObject(object, false);
}

void Archiver::encodeConditionalObject(const Object* object)
{
    putObjectType();
    putObject(object, true);
}

// While noting, the temporary's own units are walked so that objects it writes unconditionally are
// marked, but the temporary itself is stamped under no address. While writing, it takes a record
// number that nothing can refer back to.
void Archiver::encodeTemporaryObject(const Object& object)
{
    if (noting_) {
        Depth depth(*this);
        nestWithRoom([&] { object.encodeWithCoder(*this); });
        return;
    }
    putObjectType();
    (void)newRecord();
    putVarint(1);
    putObjectBody(object);
}

void Archiver::encodeTemporaryObjectAs(const Object& object, const void* key)
{
    if (noting_ || !key) {
        encodeTemporaryObject(object);
        return;
    }
    if (finished_)
        throw std::logic_error("an object encoded after the archive was finished");
    putObjectType();
    // As putObject registers an object it writes in full.
    const std::uint32_t ref = 1 + newRecord();
    objects_[key].state = ref;
    putVarint(1);
    putObjectBody(object);
}

void Archiver::encodeConditionalKey(const void* key)
{
    putObjectType();
    if (noting_)
        return;
    const ObjectMark* mark = key ? objects_.find(key) : nullptr;
    // Only a key already written in full resolves; otherwise the reference is nil.
    putVarint(mark && mark->state > Unconditional ? mark->state : 0);
}

void Archiver::encodeBytes(std::string_view bytes)
{
    if (noting_)
        return;
    putSharedString(coder_detail::BytesType);
    putVarint(bytes.size());
    putBytes(bytes.data(), bytes.size());
}

void Archiver::putObject(const Object* object, bool conditional)
{
    if (noting_) {
        if (!object || conditional)
            return;
        ObjectMark& mark = objects_[object];
        // Stamping before recursing walks each object once per pass and stops cycles.
        if (mark.notedPass == notingPass_)
            return;
        mark.notedPass = notingPass_;
        Depth depth(*this);
        nestWithRoom([&] { object->encodeWithCoder(*this); });
        return;
    }
    if (!object) {
        putVarint(0);
        return;
    }
    // An object's record number never changes once written.
    if (conditional && object == lastConditional_) {
        putVarint(lastConditionalRef_);
        return;
    }
    ObjectMark* mark = objects_.find(object);
    if (mark && mark->state > Unconditional) {
        const std::uint64_t ref = mark->state;
        // An object that was named earlier is written here in the deferred form 1, 0, 0, 2,
        // reference, units. The empty() test keeps the hash lookup off the common path.
        if (!conditional && !owed_.empty() && owed_.erase(object)) {
            // Its units, where it is written unconditionally.
            putVarint(1);
            putVarint(0);
            putVarint(0);
            putVarint(2);
            putVarint(ref);
            putUnits(*object);
            return;
        }
        if (conditional) {
            lastConditional_ = object;
            lastConditionalRef_ = ref;
        }
        putVarint(ref);
        return;
    }
    // Finished, the archive no longer knows what it wrote.
    if (finished_)
        throw std::logic_error("an object encoded after the archive was finished");
    // Outside encodeRootObject no mark ever becomes Unconditional, so a conditional reference is
    // either a back reference (handled above) or nil.
    if (conditional && !(mark && mark->state == Unconditional)) {
        putVarint(0);
        return;
    }
    // Registered before its units so that references back from inside its
    // own graph (cycles) become back references.
    const std::uint32_t ref = 1 + newRecord();
    (mark ? *mark : objects_[object]).state = ref;
    putVarint(1);
    // With the default setting, a conditional reference met at depth 200 or more writes 1, 0, 0, 1
    // and the class. The object's units are owed.
    if (conditional && depth_ >= deferredNesting_) {
        // Deep in a chain: named here, its units written where an
        // unconditional unit writes it, at a depth of its own.
        putVarint(0);
        putVarint(0);
        putVarint(1);
        putClass(*object);
        owed_.insert(object);
        return;
    }
    putObjectBody(*object);
}

void Archiver::tooManyRecords()
{
    Exception::raise(InternalInconsistencyException,
                     "an archive of more than " + std::to_string(MaxRecords) + " objects cannot be written");
}

void Archiver::finish()
{
    // Setting finished_ makes putObject throw on any object not already answered from the cache,
    // rather than write a record from an empty table.
    finished_ = true;
    objects_ = {};
    lastConditional_ = nullptr;
}

void Archiver::putObjectBody(const Object& object)
{
    putClass(object);
    putUnits(object);
}

void Archiver::putClass(const Object& object)
{
    std::string name = object.className();
    // The run of a single class skips the hash lookup.
    if (lastClassRef_ && name == lastClass_) {
        putVarint(lastClassRef_);
    } else if (auto it = classes_.find(name); it != classes_.end()) {
        lastClassRef_ = 1 + it->second;
        putVarint(lastClassRef_);
        lastClass_ = std::move(name);
    } else {
        if (!ClassRegistry::isRegistered(name))
            throw std::logic_error("class \"" + name + "\" is not registered and could not be read back");
        // A new class is written as 0, its name and its version. Later uses write 1 + its index,
        // so the first class registered is 1.
        putVarint(0);
        putSharedString(name);
        putFixed<4>(std::uint32_t(ClassRegistry::versionOf(name)));
        const std::uint64_t index = classes_.size();
        classes_.emplace(name, index);
        lastClassRef_ = 1 + index;
        lastClass_ = std::move(name);
    }
}

void Archiver::putUnits(const Object& object)
{
    Depth depth(*this);
    nestWithRoom([&] { object.encodeWithCoder(*this); });
    // A 0 closes the object's list of units.
    putVarint(0);
}

} // namespace kit
