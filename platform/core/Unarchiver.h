#pragma once

#include "core/Coder.h"
#include "core/FileManager.h"
#include "core/PointerMap.h"

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kit {

namespace detail {

// Room of its own, mapped from the system and given back to it whole when
// freed, for a table too large to be worth a heap block: a table that lives
// only while an archive is read then leaves no hole in the heap (already
// in memory, and filled later, if at all, behind the blocks after it), and
// the huge pages of its reserve that are never written take no memory.
// Smaller tables come from the heap.
void* mapTable(std::size_t bytes);
void unmapTable(void* table, std::size_t bytes) noexcept;
inline constexpr std::size_t MappedTableBytes = std::size_t(1) << 20;

template <class T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (n * sizeof(T) >= MappedTableBytes)
            return static_cast<T*>(mapTable(n * sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* table, std::size_t n) noexcept
    {
        if (n * sizeof(T) >= MappedTableBytes)
            unmapTable(table, n * sizeof(T));
        else
            std::allocator<T>().deallocate(table, n);
    }
    template <class U>
    bool operator==(const TableAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace detail

// Reads an archive written by Archiver, unit by unit. Every damaged or
// mismatched input throws kit::Exception named
// ArchiverArchiveInconsistencyException; after any exception escapes a read,
// every later read throws too.
//
// Ownership: the decoder owns every object it makes, in a pool, until a
// caller claims it (decodeOwnedObject, claim) or shares it (decodeSharedObject,
// share). Objects still in the pool are deleted with the decoder, unless
// releaseUnclaimed hands them out first. So a document that holds weak
// pointers into its graph keeps the unclaimed rest with it, and a hostile
// archive cannot leave a weak pointer dangling.
//
// initWithCoder answers the object itself, nullptr (the object reads as nil;
// its remaining units are skipped) or a replacement. A replacement handed
// over with adoptReplacement is owned by the decoder like any pooled object;
// any other replacement is owned elsewhere (an interned font, a shared named
// colour) and never deleted here. The object first made stays alive until
// the decoder goes, so pointers taken during its decoding don't dangle.
class Unarchiver final : public Coder {
public:
    // Throws kit::Exception when data is not an archive of this format. The
    // decoder's own copy: the memory of the bytes already read is given back
    // to the system as the reading goes (a document's file is read whole).
    explicit Unarchiver(std::string data);
    explicit Unarchiver(FileBytes data);
    // Reads bytes that the caller keeps, unchanged, for as long as the
    // decoder lives: a large archive is not copied first.
    struct BorrowBytes {};
    Unarchiver(std::string_view data, BorrowBytes);
    Unarchiver(const Unarchiver&) = delete;
    Unarchiver& operator=(const Unarchiver&) = delete;
    ~Unarchiver() override;

    // The root object of a root archive, claimed by the caller; objects the
    // root's graph did not claim go to unclaimed (keep them as long as the
    // root: weak pointers may point into them).
    template <class T = Object>
    static std::unique_ptr<T> unarchiveObjectWithData(const std::string& data,
                                                      std::vector<std::unique_ptr<Object>>& unclaimed)
    {
        Unarchiver u(data);
        std::unique_ptr<T> root = u.decodeOwnedObject<T>();
        unclaimed = u.releaseUnclaimed();
        return root;
    }

    // For graphs without weak pointers (values, strings, arrays of values):
    // whatever the root did not claim is deleted.
    template <class T = Object>
    static std::unique_ptr<T> unarchiveObjectWithData(const std::string& data)
    {
        std::vector<std::unique_ptr<Object>> unclaimed;
        return unarchiveObjectWithData<T>(data, unclaimed);
    }

    // Reads objects stored under class name inArchive as objects of class
    // asClassName (for renamed classes and old formats).
    void decodeClassName(const std::string& inArchive, const std::string& asClassName);
    // The class that objects stored as inArchive are read as.
    std::string classNameDecodedForArchiveClassName(const std::string& inArchive) const;

    // Every object still in the pool, in the order they were made; the
    // decoder keeps nothing of them. Not while an object is being decoded.
    std::vector<std::unique_ptr<Object>> releaseUnclaimed();

    // A stored list (an Array) whose owner takes its elements as they are
    // read, the common ones read by the owner's own reader rather than each
    // through the registry, its class's initWithCoder and a claim (a
    // paragraph's words). Numbering, nesting, the units and the failures are
    // those of the general road.
    class ListReader {
    public:
        virtual ~ListReader() = default;
        // The class, as the decoder reads it, of the elements read here.
        virtual const std::string& className() const = 0;
        // A new element of that class; then its units, read into it.
        virtual std::unique_ptr<Object> make() = 0;
        virtual void read(Object& element) = 0;
        // The number of elements the list holds, before the first is read.
        virtual void expect(std::size_t count) { (void)count; }
        // Every element in order, owned by the reader from then on; `made`
        // when the reader made it.
        virtual void take(std::unique_ptr<Object> element, bool made) = 0;
    };
    // Reads the object unit at the reading position when it holds a new list
    // of a class met before, handing every element to reader (one read the
    // general way is claimed for owner first); answers false, having read
    // nothing, for any other unit, which decodeObject then reads. A reader
    // of a final class is called directly, without its table of functions.
    template <class Reader>
        requires std::derived_from<Reader, ListReader>
    bool decodeListInto(const Object& owner, Reader& reader)
    {
        ListFrame frame;
        if (!beginList(reader, frame))
            return false;
        try {
            std::size_t readerClass = NoClass;
            for (int i = 0; i < frame.count; ++i)
                if (!readMadeElement(reader, readerClass))
                    getListElement(owner, reader, readerClass);
            endList(frame);
        } catch (...) {
            abandonList(frame);
            throw;
        }
        return true;
    }

    // The units nearly every object holds (a word's counts, its letters and
    // its paragraph's back reference) are read here at once when their type
    // string's reference is one byte and was met before; the general reads
    // below take everything else.
    Object* decodeObject() override
    {
        const std::size_t at = pos_;
        if (!failed_ && objectTypeRef_ >= 2 && objectTypeRef_ < 0x80 && at + 4 <= data_.size()) {
            const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + at);
            std::uint64_t tag = 0;
            std::size_t length = 0;
            if (p[0] != objectTypeRef_) {
            } else if (p[1] < 0x80) {
                tag = p[1], length = 2;
            } else if (p[2] < 0x80) {
                tag = std::uint64_t(p[1] & 0x7F) | std::uint64_t(p[2]) << 7, length = 3;
            } else if (p[3] < 0x80) {
                tag = std::uint64_t(p[1] & 0x7F) | std::uint64_t(p[2] & 0x7F) << 7 | std::uint64_t(p[3]) << 14;
                length = 4;
            }
            if (length != 0 && tag == 0) {
                pos_ = at + length;
                return nullptr;
            }
            if (length != 0 && tag >= 2 && tag - 2 < objects_.size()) {
                pos_ = at + length;
                return objects_[std::size_t(tag - 2)];
            }
        }
        return decodeObjectUnit();
    }
    void decodeShorts(const char* types, std::span<short> out) override
    {
        if (shortsUnit_ && types == shortsTypes_ && out.size() == std::size_t(shortsUnit_->second.shortsOnly) &&
            sameTypes(types, shortsUnit_->first)) {
            if (const unsigned char* p = takeKnownUnit(shortsUnit_, 2 * out.size())) {
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = static_cast<short>(std::uint16_t(p[2 * i] | p[2 * i + 1] << 8));
                return;
            }
        }
        decodeShortsUnit(types, out);
    }
    // As decodeShorts: the four numbers at once when the unit's type
    // reference is the one the first rectangle read.
    Rect decodeRect() override
    {
        if (const unsigned char* p = takeKnownUnit(rectUnit_, 16)) {
            float v[4];
            for (int i = 0; i < 4; ++i) {
                const unsigned char* b = p + 4 * i;
                const auto bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                  std::uint32_t(b[3]) << 24;
                v[i] = std::bit_cast<float>(bits);
            }
            return Rect{{v[0], v[1]}, {v[2], v[3]}};
        }
        return decodeRectUnit();
    }
    void decodeLetters(std::size_t count, char* letters) override
    {
        if (count < letterUnits_.size()) {
            if (const unsigned char* p = takeKnownUnit(letterUnits_[count], count)) {
                std::memcpy(letters, p, count);
                return;
            }
        }
        decodeLettersUnit(count, letters);
    }
    std::string decodeBytes() override;
    Object* adoptReplacement(std::unique_ptr<Object> replacement) override;
    std::optional<int> versionForClassName(const std::string& className) const override;
    bool isAtEnd() const override;
    // True for an object met before its units (a conditional reference to
    // it came first, its units come further on; see Archiver.h): it holds
    // nothing read yet, and is read once its units come.
    bool unitsToCome(const Object* object) const
    {
        return !awaited_.empty() && awaitedObjects_.contains(object);
    }
    void skipRemainingUnits() override;
    void checkArrayCount(const char* type, std::size_t count) const override;
    void checkUnitCount(const char* types, std::size_t count) const override;

protected:
    void decodeUnit(UnitEntry& unit, std::span<const coder_detail::OutRef> out) override;
    std::unique_ptr<Object> claimObject(Object* object, const Object* owner) override;
    std::shared_ptr<Object> shareObject(Object* object, const coder_detail::ShareMakers& makers) override;

private:
    enum class State : std::uint8_t { Pooled, Claimed, Shared, Released };
    // No entry: an owner the decoder never held, or a link not set.
    static constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;
    // How many of the latest entries entryFor looks at before the table.
    static constexpr std::size_t RecentEntries = 8;
    // How far a claim looks on from the entry the previous claim took (over
    // entries claimed already), and back from the latest entry, before it
    // asks a table; entries that recent are never in the table.
    static constexpr std::size_t NextEntries = 16;
    static constexpr std::size_t TailEntries = 512;
    // A document's archive takes some 23 bytes an object (mostly words).
    static constexpr std::size_t BytesPerObjectEstimate = 16;
    // An archive holds an entry for every word of a document: the entry is
    // kept to 16 bytes (the address doubles as the owning pointer while
    // Pooled, and one number serves the owner and the shared_ptr).
    struct Entry {
        // The object's address, kept once the object is handed out; the
        // decoder owns the object while `held` is set.
        Object* object = nullptr;
        // Claimed: the entry of who claimed it (the object whose
        // initWithCoder was running then), NoEntry for an owner the decoder
        // never held. Shared: its shared_ptr in shared_.
        std::uint32_t link = NoEntry;
        State state = State::Pooled;
        bool inProgress = false;
        bool held = false;
        Object* heldObject() const { return held ? object : nullptr; }
        // Hands the object out: the decoder no longer deletes it.
        std::unique_ptr<Object> release()
        {
            held = false;
            return std::unique_ptr<Object>(object);
        }
    };
    struct ClassInfo {
        std::string archivedName;
        std::string className;
        int version = 0;
        // The registry's factory, looked up once per class and archive.
        const ClassRegistry::Factory* factory = nullptr;
    };

    // The general reads of the units above.
    Object* decodeObjectUnit();
    void decodeShortsUnit(const char* types, std::span<short> out);
    void decodeLettersUnit(std::size_t count, char* letters);
    Rect decodeRectUnit();
    // The value bytes of a unit of `size` bytes at the reading position, read
    // past, when the unit's type reference is the one byte `unit` was met
    // with; null, with nothing read, for anything else (the general reads
    // then take it).
    const unsigned char* takeKnownUnit(const UnitEntry* unit, std::size_t size)
    {
        const std::size_t at = pos_;
        if (!unit || failed_ || at + 1 + size > data_.size())
            return nullptr;
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + at);
        const std::uint64_t ref = unit->second.streamRef;
        if (p[0] != ref || ref < 2 || ref >= 0x80)
            return nullptr;
        pos_ = at + 1 + size;
        return p + 1;
    }
    static bool sameTypes(const char* types, const std::string& known)
    {
        for (std::size_t i = 0; i < known.size(); ++i)
            if (types[i] != known[i])
                return false;
        return types[known.size()] == 0;
    }
    void readHeader();
    [[noreturn]] void damaged(const std::string& why) const;
    [[noreturn]] void endsEarly() const;
    // Reads of a failed archive throw: the position in the stream is then unknown.
    void checkNotFailed() const
    {
        if (failed_)
            damaged("an earlier read of this archive failed");
    }
    std::size_t remaining() const { return data_.size() - pos_; }
    void need(std::uint64_t n) const
    {
        if (n > remaining())
            endsEarly();
    }
    unsigned char getByte()
    {
        if (pos_ >= data_.size())
            endsEarly();
        return static_cast<unsigned char>(data_[pos_++]);
    }
    // Nearly every number in an archive takes one byte, and nearly every
    // other (a back reference to an object read thousands of objects
    // before) two or three.
    std::uint64_t getVarint()
    {
        if (pos_ + 3 <= data_.size()) {
            const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
            if (p[0] < 0x80) {
                ++pos_;
                return p[0];
            }
            if (p[1] < 0x80) {
                pos_ += 2;
                return std::uint64_t(p[0] & 0x7F) | std::uint64_t(p[1]) << 7;
            }
            if (p[2] < 0x80) {
                pos_ += 3;
                return std::uint64_t(p[0] & 0x7F) | std::uint64_t(p[1] & 0x7F) << 7 | std::uint64_t(p[2]) << 14;
            }
        } else if (pos_ < data_.size()) {
            const auto b = static_cast<unsigned char>(data_[pos_]);
            if (b < 0x80) {
                ++pos_;
                return b;
            }
        }
        return getLongVarint();
    }
    std::uint64_t getLongVarint();
    template <int Bytes>
    std::uint64_t getFixed()
    {
        need(Bytes);
        std::uint64_t v = 0;
        for (int i = 0; i < Bytes; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(data_[pos_ + std::size_t(i)])) << (8 * i);
        pos_ += Bytes;
        return v;
    }
    const std::string& getSharedString(std::uint64_t ref);
    // The unit's type string is read and must be the one asked for. A
    // reference met before with this very text needs no look at it.
    void matchUnitTypes(UnitEntry& unit)
    {
        const std::uint64_t ref = getVarint();
        if (ref < 2 || ref != unit.second.streamRef)
            matchNewUnitTypes(unit, ref);
    }
    void matchNewUnitTypes(UnitEntry& unit, std::uint64_t ref);
    // The same for an object unit ("@") and the type string that stands
    // for it in the stream once met.
    void matchObjectType()
    {
        const std::uint64_t ref = getVarint();
        if (ref < 2 || ref != objectTypeRef_)
            matchNewObjectType(ref);
    }
    void matchNewObjectType(std::uint64_t ref);
    const std::string& unitTypesAt(std::uint64_t ref);
    // The fewest bytes the values of a unit of these types take.
    static std::uint64_t minValueBytes(UnitEntry& unit);
    std::optional<std::string> getCString();
    void getMemory(const TypeEncoding& t, unsigned char* base);
    void skipValue(const TypeEncoding& t);
    void skipRestOfObject();
    // One unit whose type string reference was just read.
    void skipUnit(std::uint64_t typesRef);
    // An object unit's value: nil, a back reference (most conditional
    // objects, a word's paragraph) or a new object.
    Object* getObject()
    {
        const std::uint64_t tag = getVarint();
        if (tag == 0)
            return nullptr;
        if (tag >= 2) {
            if (tag - 2 >= objects_.size())
                damaged("a back reference to an object not read yet");
            return objects_[std::size_t(tag - 2)];
        }
        return getNewObject();
    }
    Object* getNewObject();
    // The same where the stack has room for it.
    Object* readNewObject();
    // An object named before its units, or the units of one named before
    // (the byte layout's `later`).
    Object* readObjectLater();
    // Runs the object's initWithCoder on its units, numbered `index`, in
    // pool entry `entry`; answers what it answers.
    Object* readUnits(Object* object, std::size_t index, std::size_t entry, std::size_t classIndex);
    // An element of a list read by decodeListInto; readerClass is the
    // reader's class (an index into classes_) once met, else NoClass.
    static constexpr std::size_t NoClass = std::size_t(-1);
    void getListElement(const Object& owner, ListReader& reader, std::size_t& readerClass);
    // A list being read by decodeListInto: its entry, its class, how many
    // elements it holds, and how deep the decoding was before it.
    struct ListFrame {
        std::size_t entry = 0;
        std::size_t listClass = 0;
        int count = 0;
        std::size_t decodingDepth = 0;
    };
    // The list's head up to its elements; false, having read nothing, for
    // any other unit.
    bool beginList(ListReader& reader, ListFrame& frame);
    void endList(const ListFrame& frame);
    // After a failure inside the list: the decoding is as before it.
    void abandonList(const ListFrame& frame) noexcept;
    // The commonest element, a new object of the reader's class whose type,
    // tag and class take a byte each, read without the general steps; false,
    // having read nothing, for any other.
    template <class Reader>
    bool readMadeElement(Reader& reader, std::size_t readerClass)
    {
        const std::size_t at = pos_;
        if (readerClass >= 0x7F || objectTypeRef_ < 2 || objectTypeRef_ >= 0x80 || at + 3 > data_.size() ||
            depth_ >= MaxObjectNesting)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + at);
        if (p[0] != objectTypeRef_ || p[1] != 1 || p[2] != readerClass + 1)
            return false;
        pos_ = at + 3;
        std::unique_ptr<Object> element = reader.make();
        Object* made = element.get();
        objects_.push_back(made);
        // Its own objects (a word's styles) are claimed for it.
        decoding_.push_back({made, NoEntry});
        ++depth_;
        reader.read(*made);
        decoding_.pop_back();
        --depth_;
        if (getVarint() != 0)
            damaged("class \"" + classes_[readerClass].className + "\" reads fewer units than its object holds");
        reader.take(std::move(element), true);
        return true;
    }
    // Marks an object as being decoded for as long as it lives.
    struct Decoding;
    // Gives back the pages of the decoder's own copy that lie wholly before
    // the reading position (once ReleaseStep bytes of it were read).
    void releaseReadBytes();
    std::size_t getClass();
    std::size_t pool(std::unique_ptr<Object> object, bool fresh);
    void indexEntries();
    Entry* entryFor(const Object* object);
    // The entry that holds the object, or nullptr. Claims come in pool
    // order (a list's elements one after another, its first element read
    // shortly before), so a claim seldom needs a table, and the table it
    // may need lists only what the decoder still held when it was filled:
    // a document's words, claimed as soon as their paragraph is read, are
    // never in one.
    Entry* heldEntryFor(const Object* object);
    std::size_t indexOf(const Entry* e) const { return std::size_t(e - entries_.data()); }
    [[noreturn]] void cannotTake(const Object* object, const char* what, const char* why) const;

    // The archive: its own copy (one of the two), or the caller's bytes.
    std::string owned_;
    FileBytes ownedFile_;
    bool ownsBytes_ = false;
    std::string_view data_;
    std::size_t pos_ = 0;
    // Bytes of its own copy before this one were given back (a page
    // boundary).
    std::size_t releasedTo_ = 0;
    std::vector<std::string> strings_;
    // The reference of the shared string "@" once met (0 before).
    std::uint64_t objectTypeRef_ = 0;
    // The latest unit of shorts read, and the units of letters read, by count.
    const char* shortsTypes_ = nullptr;
    UnitEntry* shortsUnit_ = nullptr;
    UnitEntry* rectUnit_ = nullptr;
    std::array<UnitEntry*, 64> letterUnits_{};
    std::vector<ClassInfo> classes_;
    std::map<std::string, int> versions_;
    std::map<std::string, std::string> substitutions_;
    // What each object record answers, by the record's number.
    std::vector<Object*, detail::TableAllocator<Object*>> objects_;
    // Every object the decoder was handed, in pool order, and where each
    // address's latest entry is (an address may come again once its first
    // object, claimed, has been freed).
    std::vector<Entry, detail::TableAllocator<Entry>> entries_;
    PointerMap<std::uint32_t> entryIndex_;
    // Entries before this one are in entryIndex_.
    std::size_t indexed_ = 0;
    // Where each held address's entry was, for entries that the decoder
    // held when they were listed (a slot may be stale: heldEntryFor checks).
    PointerMap<std::uint32_t> heldIndex_;
    // Entries before this one were offered to heldIndex_.
    std::size_t heldIndexed_ = 0;
    // The entry after the one the latest claim took.
    std::size_t claimHint_ = 0;
    std::vector<std::shared_ptr<Object>> shared_;
    // Where each shared object's shared_ptr is in shared_.
    PointerMap<std::uint32_t> sharedIndex_;
    // Entries before this one were offered by releaseUnclaimed already.
    std::size_t released_ = 0;
    // Objects whose initWithCoder runs, innermost last, with their entries.
    struct InDecoding {
        const Object* object;
        std::size_t entry;
    };
    std::vector<InDecoding> decoding_;
    // Objects named before their units: by number, their pool entry and
    // class; and their addresses.
    struct Awaited {
        std::size_t entry = 0;
        std::size_t classIndex = 0;
    };
    std::unordered_map<std::size_t, Awaited> awaited_;
    std::unordered_set<const Object*> awaitedObjects_;
    int depth_ = 0;
    bool failed_ = false;
};

// Whether the coder reads an archive in which the object's units are still
// to come (Unarchiver::unitsToCome); false for any other coder.
inline bool unitsToCome(const Coder& coder, const Object* object)
{
    const auto* decoder = dynamic_cast<const Unarchiver*>(&coder);
    return decoder && decoder->unitsToCome(object);
}

} // namespace kit
