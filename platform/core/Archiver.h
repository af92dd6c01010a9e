#pragma once

#include "core/Coder.h"
#include "core/PointerMap.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kit {

// Writes a typed-stream archive (byte layout in Coder.h) into a growable
// buffer.
//
// Two ways of use:
//  - A root archive: archivedDataWithRootObject / archiveRootObject (or
//    encodeRootObject on an Archiver). The root's graph is walked twice: a
//    first pass only notes which objects some unconditional unit writes, so
//    that a conditional object is written (in full where it first occurs)
//    exactly when it is written unconditionally anywhere in the graph.
//  - Units one after another (pasteboard data): construct, encode any units,
//    take data(). Outside encodeRootObject a conditional object is written
//    as a back reference when it was already written unconditionally earlier
//    in the same archive, and as nil otherwise.
//
// Objects are recognised by address, so every object written must stay alive
// (and in place) until the archive is finished; temporaries go through
// encodeTemporaryObject. Every object written must belong to a class
// registered with the ClassRegistry (std::logic_error otherwise). Object
// graphs nested deeper than the decoder
// accepts (Coder::MaxObjectNesting)
// throw kit::Exception, since they could not be read back; deeper than the
// thread's stack holds, they go on on a fresh stack (Coder::nestWithRoom). In a
// root archive each object's encodeWithCoder runs twice (noting pass, then
// writing), so it must write the same units both times, except that while
// noting it may leave out units that hold no object written unconditionally
// (notesObjectsOnly). After an exception the archive is incomplete and
// should be dropped.
//
// Deep chains. In a root archive a conditional reference writes its object
// in full where the object is not written yet, so a chain of objects that
// name the next one conditionally (a document's columns, page after page)
// nests as deep as it is long, and so would its reader. Nested
// DeferredNesting deep, such a reference instead names the object, whose
// units then come where an unconditional unit writes it. In the byte layout
// of Coder.h, with a class name no class has:
//
//   object    := ... | varint 1, varint 0, varint 0, later
//   later     := varint 1, class                   numbered here, its units come later
//              | varint 2, varint k >= 2, unit..., varint 0
//                                                  the units of object k - 2, named before
//
// Archives nested less deep (every ordinary document's) are written as they
// always were.
class Archiver : public Coder {
public:
    // How deep a conditional reference writes its object in full; deeper,
    // the object's units come where an unconditional unit writes it.
    static constexpr int DeferredNesting = 200;

    Archiver();
    ~Archiver() override;

    static std::string archivedDataWithRootObject(const Object* root);
    // Writes the archive to path atomically; false when the file cannot be
    // written (errno says why).
    static bool archiveRootObject(const Object* root, const std::string& path);

    // Writes root as an object unit, with conditional objects resolved over
    // its whole graph. Not from inside an encodeWithCoder.
    void encodeRootObject(const Object* root);

    // The bytes written so far (since the last piece handed on).
    const std::string& data() const
    {
        out_.assign(bytes_.get(), size_);
        return out_;
    }
    // The same, without a copy: valid until the next write.
    std::string_view bytes() const { return {bytes_.get(), size_}; }
    // From here on the bytes go on to put in pieces of about pieceSize as
    // they are written, and leave memory: a long document's archive need
    // never be held whole. What is left after finish() is bytes(). A put
    // that fails throws kit::Exception (FileHandleOperationException) out
    // of the encoding, which is then to be dropped.
    void handBytesTo(std::function<bool(std::string_view)> put, std::size_t pieceSize);
    // About how many objects the archive will hold: the table is made that
    // size at once, not grown to it, each growth holding the old table
    // beside the new (hundreds of MB for a long document).
    void expectObjects(std::size_t count) { objects_.reserve(count); }
    // Nothing more is to be written: what found the objects already written
    // goes, and only the bytes stay. A long document's table is hundreds of
    // MB, no use while its bytes go to disk. Encoding an object after it
    // throws std::logic_error.
    void finish();
    // How deep a conditional reference writes its object in full
    // (DeferredNesting unless set): tests set it low to have every
    // such object's units come later.
    void setDeferredNesting(int depth) { deferredNesting_ = depth; }

    void encodeObject(const Object* object) override;
    void encodeConditionalObject(const Object* object) override;
    void encodeTemporaryObject(const Object& object) override;
    void encodeTemporaryObjectAs(const Object& object, const void* key) override;
    void encodeConditionalKey(const void* key) override;
    void encodeBytes(std::string_view bytes) override;
    // The registered version of the class; nullopt when not registered.
    std::optional<int> versionForClassName(const std::string& className) const override;

protected:
    void encodeUnit(UnitEntry& unit, std::span<const coder_detail::ArgRef> values) override;

private:
    class Depth;

    // Room for n more bytes at the end of what is written; the buffer
    // grows ahead of the bytes, which data() trims.
    char* extend(std::size_t n)
    {
        if (capacity_ - size_ < n)
            grow(n);
        char* at = bytes_.get() + size_;
        size_ += n;
        return at;
    }
    void grow(std::size_t n);
    void putByte(unsigned char b)
    {
        if (!noting_)
            *extend(1) = char(b);
    }
    // One byte for nearly every number, two or three for nearly every
    // other (a back reference).
    void putVarint(std::uint64_t v)
    {
        if (noting_)
            return;
        if (v < 0x80) {
            *extend(1) = char(v);
            return;
        }
        if (v < 0x4000) {
            char* at = extend(2);
            at[0] = char(static_cast<unsigned char>(v | 0x80));
            at[1] = char(static_cast<unsigned char>(v >> 7));
            return;
        }
        if (v < 0x200000) {
            char* at = extend(3);
            at[0] = char(static_cast<unsigned char>(v | 0x80));
            at[1] = char(static_cast<unsigned char>((v >> 7) | 0x80));
            at[2] = char(static_cast<unsigned char>(v >> 14));
            return;
        }
        putLongVarint(v);
    }
    void putLongVarint(std::uint64_t v);
    template <int Bytes>
    void putFixed(std::uint64_t v)
    {
        if (noting_)
            return;
        char* at = extend(Bytes);
        for (int i = 0; i < Bytes; ++i)
            at[i] = char(static_cast<unsigned char>(v >> (8 * i)));
    }
    void putBytes(const char* bytes, std::size_t n)
    {
        if (!noting_ && n > 0)
            std::memcpy(extend(n), bytes, n);
    }
    // Answers the string's reference (0 while noting).
    std::uint64_t putSharedString(std::string_view s);
    // The type string of a unit: its reference once the unit's type has
    // been written.
    void putUnitTypes(UnitEntry& unit)
    {
        if (noting_)
            return;
        if (unit.second.streamRef)
            putVarint(unit.second.streamRef);
        else
            unit.second.streamRef = putSharedString(unit.first);
    }
    void putObjectType()
    {
        if (noting_)
            return;
        if (objectTypeRef_)
            putVarint(objectTypeRef_);
        else
            objectTypeRef_ = putSharedString("@");
    }
    void putCString(bool nil, std::string_view s);
    void putMemory(const TypeEncoding& t, const unsigned char* base);
    void putObject(const Object* object, bool conditional);
    void putObjectBody(const Object& object);
    void putClass(const Object& object);
    void putUnits(const Object& object);

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using StringIndex = std::unordered_map<std::string, std::uint64_t, StringHash, std::equal_to<>>;

    // What the archiver knows of one object: one table entry for every
    // object of the graph, so it takes no more than a word beside the key.
    struct ObjectMark {
        // The noting pass that last met it (passes count from 1).
        std::uint32_t notedPass = 0;
        // Its back reference (record number + 2) once written; before that
        // Unconditional when some unconditional unit writes it (from a
        // finished noting pass), else 0.
        std::uint32_t state = 0;
    };
    static constexpr std::uint32_t Unconditional = 1;
    static_assert(sizeof(ObjectMark) == 8, "a mark grew past a word");
    // The most records and noting passes the marks can count.
    static constexpr std::uint64_t MaxRecords = UINT32_MAX - 1;
    static constexpr std::uint32_t MaxNotingPasses = UINT32_MAX;
    // The next record number (from 1); throws once its reference would no
    // longer fit a mark.
    std::uint32_t newRecord()
    {
        if (nextObject_ == MaxRecords) [[unlikely]]
            tooManyRecords();
        return static_cast<std::uint32_t>(++nextObject_);
    }
    [[noreturn]] static void tooManyRecords();

    // The bytes: the first size_ of bytes_, which has room for capacity_.
    // Grown by realloc, without clearing what is written over anyway
    // (large blocks move by remapping, not copying).
    struct FreeBytes {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, FreeBytes> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    // Where full pieces go, when anywhere.
    std::function<bool(std::string_view)> put_;
    std::size_t pieceSize_ = 0;
    // What data() answered last.
    mutable std::string out_;
    StringIndex strings_;
    // The reference of the object units' type string, once written.
    std::uint64_t objectTypeRef_ = 0;
    StringIndex classes_;
    // The class written last: a list's objects are mostly of one class.
    std::string lastClass_;
    std::uint64_t lastClassRef_ = 0;
    PointerMap<ObjectMark> objects_;
    // The conditional object last written as a back reference, and that
    // reference: a paragraph's words all point back to it.
    const Object* lastConditional_ = nullptr;
    std::uint64_t lastConditionalRef_ = 0;
    std::uint64_t nextObject_ = 0;
    std::uint32_t notingPass_ = 0;
    int depth_ = 0;
    int deferredNesting_ = DeferredNesting;
    // Objects named by a deep conditional reference whose units are still
    // to be written: few at a time (one for every DeferredNesting levels of
    // a chain).
    std::unordered_set<const Object*> owed_;
    bool finished_ = false;
};

} // namespace kit
