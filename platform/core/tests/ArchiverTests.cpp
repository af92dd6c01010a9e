/*
 * Tests the Archiver and Unarchiver pair: objects and typed units are written, read back and
 * compared, and damaged, cut, flipped or misused streams must throw, kit::Exception for bad data
 * and std::logic_error for a caller's mistake. The small Object classes registered by
 * registerTestClasses each model one pattern the coders must carry: trees with weak back links,
 * replacement and interned objects, readers that read too much or too little, long chains, and
 * list owners with their own element reader. roundTripCases is one table of write/read pairs, run
 * case by case, all together through representativeArchive and readRepresentative, and again over
 * every cut and flipped byte of that archive. A sigaltstack that counts queries before passing on
 * lets one test bound how often archiving inside a signal handler asks for the signal stack.
 */
#include "core/Archiver.h"
#include "core/Color.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/Unarchiver.h"
#include "core/Values.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
// Bumped by the sigaltstack below, which also runs on the signal handler's path, and read before
// and after that handler runs, so it is atomic rather than a plain int.
std::atomic<int> signalStackQueries{0};
} // namespace

// Counts the questions for the signal stack in force; the system answers.
extern "C" int sigaltstack(const stack_t* __restrict stack, stack_t* __restrict old) noexcept
{
    using Real = int (*)(const stack_t*, stack_t*);
    // RTLD_NEXT finds the next definition of sigaltstack after this one, the C library's; calling
    // sigaltstack by name here would call this function again. The static local looks it up once,
    // on the first call.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sigaltstack"));
    // Only a null new stack is counted: that is a question for the stack in force. Installing or
    // restoring a stack, as the handler test itself does with non-null pointers, is not counted.
    if (!stack)
        ++signalStackQueries;
    return real(stack, old);
}

namespace {

using kit::Archiver;
using kit::Coder;
using kit::Object;
using kit::Unarchiver;

// ---- Test classes

// A tree node: owns its children, points back to its parent and to a buddy
// without owning them (both written as conditional objects).
class Node : public Object {
public:
    Node() = default;
    explicit Node(std::string n) : name(std::move(n)) {}

    // The child is owned through children and gets this node as its parent; the raw pointer
    // answered stays valid while the child is listed, because the vector moves unique_ptrs and not
    // the nodes when it grows.
    Node* add(std::string childName)
    {
        children.push_back(std::make_unique<Node>(std::move(childName)));
        children.back()->parent = this;
        return children.back().get();
    }

    std::string name;
    std::vector<std::unique_ptr<Node>> children;
    // Neither parent nor buddy is owned; both are written conditionally, so each reads back as nil
    // unless its target is also written unconditionally somewhere in the same root archive.
    Node* parent = nullptr;
    Node* buddy = nullptr;

    // How deep nodes nest in the coding going on, and the deepest so far.
    static inline int nesting = 0;
    // Tests set deepest to 0 before a run and compare it afterwards with Archiver::DeferredNesting
    // + 1, to show that long conditional chains do not nest Node coding deeper than that.
    static inline int deepest = 0;
    // Constructed at the top of both coding methods: nesting rises on entry and falls in the
    // destructor, also when an exception leaves, so deepest holds the most Node calls active at
    // once.
    struct Nested {
        Nested() { deepest = std::max(deepest, ++nesting); }
        ~Nested() { --nesting; }
    };

    // Must match the name given to registerClass below; the archive stores this name and the
    // decoder finds the class by it.
    std::string className() const override { return "ArchTestNode"; }
    // Units go in a fixed order, name, child count, children, parent, buddy, and initWithCoder
    // must read them in the same order and with the same grouping, since a unit read as another
    // grouping throws.
    void encodeWithCoder(Coder& c) const override
    {
        Nested nested;
        c.encodeValuesOfObjCTypes("*", name);
        int n = int(children.size());
        // The count is a unit of its own ahead of the children, so the reader knows how many
        // object units follow before the two conditional references.
        c.encodeValueOfObjCType("i", &n);
        for (const auto& ch : children)
            c.encodeObject(ch.get());
        // The root's parent is nil, and a parent is always written unconditionally earlier as the
        // owner of this node, so within a root archive these read back as back references to the
        // parent.
        c.encodeConditionalObject(parent);
        c.encodeConditionalObject(buddy);
    }
    // Reads exactly what encodeWithCoder wrote; reading more or fewer units than written makes the
    // decoder throw (see ClassesMustReadExactlyWhatTheyWrote).
    Object* initWithCoder(Coder& c) override
    {
        Nested nested;
        c.decodeValuesOfObjCTypes("*", &name);
        int n = 0;
        c.decodeValueOfObjCType("i", &n);
        // A damaged stream can carry any int here; a negative count is refused as an inconsistency
        // instead of being turned into a huge std::size_t below.
        if (n < 0)
            kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "negative count");
        // Refuses, before any child is made, a count of "@" units that the bytes left could not
        // hold (see "units counted beyond the bytes left"), so a damaged count cannot drive a long
        // loop.
        c.checkUnitCount("@", std::size_t(n));
        for (int i = 0; i < n; ++i)
            children.push_back(c.decodeOwnedObject<Node>());
        // Two spellings of the same one-letter unit: a values unit of one letter and a one-value
        // unit are the same bytes, so either call reads what encodeConditionalObject wrote.
        // Neither claims the object.
        c.decodeValuesOfObjCTypes("@", &parent);
        c.decodeValueOfObjCType("@", &buddy);
        return this;
    }
};

// Stands for an old class whose reader answers a new object it makes.
class Modern : public Object {
public:
    Modern() = default;
    explicit Modern(int v) : value(v) {}
    int value = 0;
    std::string className() const override { return "ArchTestModern"; }
    void encodeWithCoder(Coder& c) const override { c.encodeValueOfObjCType("i", &value); }
    Object* initWithCoder(Coder& c) override
    {
        c.decodeValueOfObjCType("i", &value);
        return this;
    }
};

class Legacy : public Object {
public:
    int value = 0;
    std::string className() const override { return "ArchTestLegacy"; }
    void encodeWithCoder(Coder& c) const override { c.encodeValueOfObjCType("i", &value); }
    Object* initWithCoder(Coder& c) override
    {
        int v = 0;
        c.decodeValueOfObjCType("i", &v);
        // The decoder takes ownership of the new Modern and answers it in place of this Legacy,
        // also for later back references to the same archived object; a stored value of 4 reads
        // back as 40.
        return c.adoptReplacement(std::make_unique<Modern>(v * 10));
    }
};

// A font the way the graphics layer keeps them: interned by name and size,
// owned by the intern table, stored as "*f".
class FakeFont : public Object {
public:
    std::string name;
    float size = 0;

    // One FakeFont per name and size pair, kept in a function-static map that owns it for the life
    // of the process; the same pair always answers the same pointer.
    static FakeFont* intern(const std::string& name, float size)
    {
        static std::map<std::pair<std::string, float>, std::unique_ptr<FakeFont>> table;
        auto& slot = table[{name, size}];
        if (!slot) {
            slot = std::make_unique<FakeFont>();
            slot->name = name;
            slot->size = size;
        }
        return slot.get();
    }

    std::string className() const override { return "ArchTestFont"; }
    void encodeWithCoder(Coder& c) const override { c.encodeValuesOfObjCTypes("*f", name, size); }
    // Answers the interned font instead of this object, so every decoder hands out the same
    // pointer, and claiming it as owned throws because it is owned by the intern table.
    Object* initWithCoder(Coder& c) override
    {
        std::string n;
        float s = 0;
        c.decodeValuesOfObjCTypes("*f", &n, &s);
        return intern(n, s);
    }
};

// Writes two units and refuses itself after reading the first.
class Refuser : public Object {
public:
    std::string className() const override { return "ArchTestRefuser"; }
    void encodeWithCoder(Coder& c) const override
    {
        int v = 7;
        c.encodeValueOfObjCType("i", &v);
        // Neither of these two units is ever read: after the reader answers nil the decoder must
        // skip them and still read the next unit of the stream.
        c.encodeString("skipped");
        c.encodeBytes("also skipped");
    }
    // Answering nullptr refuses the object: it decodes as nil, and back references to it decode as
    // nil too.
    Object* initWithCoder(Coder& c) override
    {
        int v = 0;
        c.decodeValueOfObjCType("i", &v);
        return nullptr;
    }
};

// Reads one unit more than it wrote.
class Greedy : public Object {
public:
    std::string className() const override { return "ArchTestGreedy"; }
    void encodeWithCoder(Coder& c) const override
    {
        int v = 1;
        c.encodeValueOfObjCType("i", &v);
    }
    Object* initWithCoder(Coder& c) override
    {
        int v = 0;
        c.decodeValueOfObjCType("i", &v);
        // This second read runs past the object's own units; the decoder is expected to throw
        // rather than take a unit that belongs to what follows.
        c.decodeValueOfObjCType("i", &v);
        return this;
    }
};

// Reads one unit less than it wrote.
class Lazy : public Object {
public:
    std::string className() const override { return "ArchTestLazy"; }
    void encodeWithCoder(Coder& c) const override
    {
        int v = 1;
        c.encodeValueOfObjCType("i", &v);
        c.encodeValueOfObjCType("i", &v);
    }
    // One written unit is left unread; the decoder is expected to notice this when the object's
    // reading ends and throw.
    Object* initWithCoder(Coder& c) override
    {
        int v = 0;
        c.decodeValueOfObjCType("i", &v);
        return this;
    }
};

// Reads optional trailing units while its object has more.
class Trailing : public Object {
public:
    std::vector<int> values;
    std::string className() const override { return "ArchTestTrailing"; }
    void encodeWithCoder(Coder& c) const override
    {
        for (int v : values)
            c.encodeValueOfObjCType("i", &v);
    }
    Object* initWithCoder(Coder& c) override
    {
        // isAtEnd answers whether the units of the object being read are used up, so the loop
        // reads exactly the values written, however many there were.
        while (!c.isAtEnd()) {
            int v = 0;
            c.decodeValueOfObjCType("i", &v);
            values.push_back(v);
        }
        return this;
    }
};

// One link of a chain, owning the next.
class Link : public Object {
public:
    // Each link owns the next, so a chain of n links is n levels of object nesting when written
    // and read.
    std::unique_ptr<Link> next;
    std::string className() const override { return "ArchTestLink"; }
    void encodeWithCoder(Coder& c) const override { c.encodeObject(next.get()); }
    Object* initWithCoder(Coder& c) override
    {
        next = c.decodeOwnedObject<Link>();
        return this;
    }
    ~Link() override
    {
        // Unlinks iteratively so that deleting a long chain stays shallow.
        while (next) {
            // The grandchild is detached before next is replaced, so the link being destroyed has
            // no next and its destructor ends at once; plain destruction would recurse once per
            // link.
            std::unique_ptr<Link> rest = std::move(next->next);
            next = std::move(rest);
        }
    }
};

// Always makes at least the head: a length of 0 or less still answers one link, and length 4
// answers head plus three more.
std::unique_ptr<Link> linkChain(int length)
{
    auto head = std::make_unique<Link>();
    Link* tail = head.get();
    for (int i = 1; i < length; ++i) {
        tail->next = std::make_unique<Link>();
        tail = tail->next.get();
    }
    return head;
}

// Counts links by following next; a null pointer counts as 0.
int chainLength(const Link* link)
{
    int length = 0;
    for (; link; link = link->next.get())
        ++length;
    return length;
}

// Has no units of its own; registered with version 3, it only checks which class version the
// archive stores.
class Versioned : public Object {
public:
    std::string className() const override { return "ArchTestVersioned"; }
};

// Writes the value 5; one test changes the stored class name in the bytes, so this class can only
// be read by substituting the name.
class GhostA : public Object {
public:
    std::string className() const override { return "ArchTestGhostA"; }
    void encodeWithCoder(Coder& c) const override
    {
        int v = 5;
        c.encodeValueOfObjCType("i", &v);
    }
    Object* initWithCoder(Coder& c) override
    {
        c.decodeValueOfObjCType("i", &value);
        return this;
    }
    int value = 0;
};

// Reads the coder's document version. Given a stored version, it sets it on
// the coder first, as a document's root does, for everything read after.
class VersionProbe : public Object {
public:
    // Left at kit::OpenFileVersionIdle, the probe does not set a version and only reports the one
    // in force on the coder.
    float stored = kit::OpenFileVersionIdle;
    float seen = 0.0f;
    std::unique_ptr<VersionProbe> child;

    std::string className() const override { return "ArchTestVersionProbe"; }
    void encodeWithCoder(Coder& c) const override
    {
        c.encodeValueOfObjCType("f", &stored);
        c.encodeObject(child.get());
    }
    Object* initWithCoder(Coder& c) override
    {
        c.decodeValueOfObjCType("f", &stored);
        // A root that stored a real version sets it on the coder before its child is read, so the
        // child sees the root's version: 2.5 stored on the root gives 2.5 in both.
        if (stored != kit::OpenFileVersionIdle)
            c.setOpenFileVersion(stored);
        seen = c.openFileVersion();
        child = c.decodeOwnedObject<VersionProbe>();
        return this;
    }
};

// A small element: a count, its letters, and a link to the list's owner.
class Leaf : public Object {
public:
    Leaf() = default;
    explicit Leaf(std::string l, const Object* o = nullptr) : letters(std::move(l)), owner(o) {}
    std::string letters;
    const Object* owner = nullptr;
    std::string className() const override { return "ArchTestLeaf"; }
    void encodeWithCoder(Coder& c) const override
    {
        // The letter count and an unused zero go as one "ss" unit, then the letters as a "c" array
        // of that count; the reader uses the fast decodeShorts and decodeLetters calls for these
        // two units.
        c.encodeValuesOfObjCTypes("ss", short(letters.size()), short(0));
        c.encodeArrayOfObjCType("c", letters.size(), letters.data());
        c.encodeConditionalObject(owner);
    }
    Object* initWithCoder(Coder& c) override
    {
        short counts[2] = {};
        c.decodeShorts("ss", counts);
        // A negative count from a damaged stream clamps to 0; the buffer is sized from the count
        // so decodeLetters gets room for exactly the number of letters it is told.
        letters.assign(std::size_t(std::max<short>(counts[0], 0)), '\0');
        c.decodeLetters(letters.size(), letters.data());
        // The owner is read without claiming; for an element whose owner list is still being read
        // this is a reference to an object already being decoded.
        owner = c.decodeObject();
        return this;
    }
};

// Owns a list of elements, read by its own reader where the decoder can,
// and links to one of them.
class ListOwner : public Object {
public:
    // Owns every element; linked below, when set, points into this list.
    std::vector<std::unique_ptr<Object>> elements;
    const Object* linked = nullptr;
    // How many elements the reader made itself.
    int made = 0;
    // How the list is handed to the coder: as pointers, as the owned list
    // itself, or as an Array object made of it.
    enum class Written { Pointers, Owned, AsArray, Temporaries } written = Written::Pointers;
    std::string className() const override { return "ArchTestListOwner"; }
    // Whatever the written mode, the bytes must be those of an Array of the elements followed by a
    // conditional reference to linked; the tests compare the modes byte for byte.
    void encodeWithCoder(Coder& c) const override
    {
        if (written == Written::Temporaries) {
            // Elements made for the writing alone, the linked one under a key.
            const void* key = linked ? &linked : nullptr;
            // An Object named "Array" that writes an int count then each element, matching the
            // units an Array writes, so its bytes equal the Owned mode's. Each element goes out as
            // a Leaf copy on the stack; the copy of the linked element is written under the key,
            // so the later encodeConditionalKey(key) reads back as a reference to that element.
            struct Temporaries final : Object {
                const ListOwner& owner;
                const void* key;
                Temporaries(const ListOwner& o, const void* k) : owner(o), key(k) {}
                std::string className() const override { return "Array"; }
                void encodeWithCoder(Coder& coder) const override
                {
                    int n = int(owner.elements.size());
                    coder.encodeValueOfObjCType("i", &n);
                    for (const auto& e : owner.elements) {
                        const auto& leaf = static_cast<const Leaf&>(*e);
                        // Destroyed at the end of each iteration and possibly rebuilt at the same
                        // address, so the archiver cannot recognise it by address;
                        // encodeTemporaryObjectAs with the key is what lets it be referred to.
                        const Leaf copy(leaf.letters, leaf.owner);
                        coder.encodeTemporaryObjectAs(copy, e.get() == owner.linked ? key : nullptr);
                    }
                }
            };
            // The temporary list is written only when the coder is not in its notes-objects-only
            // state; the conditional key below is given either way.
            if (!c.notesObjectsOnly())
                c.encodeTemporaryObject(Temporaries(*this, key));
            // Takes the place that encodeConditionalObject(linked) has in the other modes; with no
            // linked element the key is nullptr.
            c.encodeConditionalKey(key);
            return;
        }
        if (written == Written::Owned) {
            // Hands over the owned list itself; the following branches hand over a stack Array
            // that does not own its elements, and raw pointers.
            c.encodeArray(elements);
        } else if (written == Written::AsArray) {
            kit::Array array;
            for (const auto& e : elements)
                array.addObject(e.get());
            // The Array lives only in this block, so it goes as a temporary object rather than one
            // the archiver would remember by address.
            c.encodeTemporaryObject(array);
        } else {
            std::vector<const Object*> list;
            for (const auto& e : elements)
                list.push_back(e.get());
            c.encodeArray(list);
        }
        c.encodeConditionalObject(linked);
    }
    // Tries the decoder's own list reading first; when the coder is not an Unarchiver, or
    // decodeListInto declines, the list is read as a general Array and each element is claimed for
    // this owner.
    Object* initWithCoder(Coder& c) override
    {
        // className names the class whose elements the reader makes itself; make answers an empty
        // Leaf and counts it, read fills it from the decoder, and take gives every finished
        // element, of any class, to the owner in list order.
        struct Reader final : Unarchiver::ListReader {
            ListOwner& owner;
            Unarchiver* decoder = nullptr;
            explicit Reader(ListOwner& o) : owner(o) {}
            const std::string& className() const override
            {
                static const std::string name = "ArchTestLeaf";
                return name;
            }
            std::unique_ptr<Object> make() override
            {
                ++owner.made;
                return std::make_unique<Leaf>();
            }
            void read(Object& element) override { element.initWithCoder(*decoder); }
            void take(std::unique_ptr<Object> element, bool) override { owner.elements.push_back(std::move(element)); }
        } reader(*this);
        // Only an Unarchiver offers decodeListInto; any other Coder gives nullptr here and goes
        // the general way.
        reader.decoder = dynamic_cast<Unarchiver*>(&c);
        // A false answer means the list was not read: the test shows the first list, where the
        // element class is first met, read with no element made by the reader.
        if (!reader.decoder || !reader.decoder->decodeListInto(*this, reader)) {
            if (auto list = c.decodeArray())
                for (Object* e : *list)
                    elements.push_back(c.claim<Object>(e));
        }
        // Read after the list, so a link into the list resolves to an element just read.
        linked = c.decodeObject();
        return this;
    }
};

// Runs once per process however often SetUp calls it: registering twice is skipped through the
// static flag.
void registerTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kit::registerValueClasses();
    kit::registerClass<Node>("ArchTestNode");
    kit::registerClass<Modern>("ArchTestModern");
    kit::registerClass<Legacy>("ArchTestLegacy");
    kit::registerClass<FakeFont>("ArchTestFont");
    kit::registerClass<Refuser>("ArchTestRefuser");
    kit::registerClass<Greedy>("ArchTestGreedy");
    kit::registerClass<Lazy>("ArchTestLazy");
    kit::registerClass<Trailing>("ArchTestTrailing");
    kit::registerClass<Link>("ArchTestLink");
    // The version is what the archiver stores for this class; ClassVersionsAreStored registers 4
    // for a while and restores 3 afterwards.
    kit::registerClass<Versioned>("ArchTestVersioned", 3);
    kit::registerClass<GhostA>("ArchTestGhostA");
    kit::registerClass<VersionProbe>("ArchTestVersionProbe");
    kit::registerClass<Leaf>("ArchTestLeaf");
    kit::registerClass<ListOwner>("ArchTestListOwner");
}

class ArchiverTest : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

// Compares floats by bit pattern: a NaN never equals itself and -0 equals +0, so only the bits
// show that a payload or a sign survived.
template <class F>
std::uint32_t bits(F f)
{
    return std::bit_cast<std::uint32_t>(f);
}

// Laid out as "{?=fsc}": a float, a short and a char; the coder refuses a struct argument of
// another size.
struct TabStop {
    float position;
    short type;
    char leader;
};

// Matches "{?=@@{?=ff}f@}": two objects, a nested struct of two floats for kit::Point, a float and
// one more object.
struct Bullet {
    Object* font;
    Object* text;
    kit::Point offset;
    float width;
    Object* color;
};

// ---- The round-trip table. Each case writes some units and reads them back;
// `check` is false when the reader runs over damaged copies, where it must
// only decode.

// An archiver recognises objects by address, so everything written must stay
// alive until the archive is finished.
using Alive = std::vector<std::shared_ptr<const void>>;

// Keeps the object in keep until the archive is finished and answers a raw pointer to it; a
// shared_ptr<const void> made from make_shared still destroys it as a T.
template <class T, class... A>
T* alive(Alive& keep, A&&... args)
{
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    keep.push_back(p);
    return p.get();
}

// write and read must handle the same units in the same order; with check false, read must still
// read every unit so a later case starts where it should.
struct Case {
    const char* name;
    std::function<void(Archiver&, Alive&)> write;
    std::function<void(Unarchiver&, bool check, std::vector<std::unique_ptr<Object>>& keep)> read;
};

// The do-while(0) makes the macro one statement, so it can follow an if without braces.
#define CHECK_EQ_IF(check, a, b)                                                                                     \
    do {                                                                                                             \
        if (check) {                                                                                                 \
            EXPECT_EQ(a, b);                                                                                         \
        }                                                                                                            \
    } while (0)

// Built afresh on each call; representativeArchive and readRepresentative depend on both calls
// giving the cases in the same order.
std::vector<Case> roundTripCases()
{
    std::vector<Case> cases;

    // Every scalar letter the coder knows, each at an edge of its type, in a single values unit,
    // so one unit carries thirteen values of mixed widths.
    cases.push_back({"every scalar letter in one unit",
                     [](Archiver& a, Alive&) {
                         char c = CHAR_MIN;
                         unsigned char uc = 255;
                         bool b = true;
                         short s = SHRT_MIN;
                         unsigned short us = USHRT_MAX;
                         int i = INT_MIN;
                         unsigned ui = UINT_MAX;
                         // The letter l is 32 bits here, so a std::int32_t is passed; a 64-bit
                         // long for l is a programming error in
                         // ArgumentsThatDoNotFitTheirTypeAreProgrammingErrors.
                         std::int32_t l = -123456789;
                         std::uint32_t ul = 0x89ABCDEFu;
                         std::int64_t q = INT64_MIN;
                         std::uint64_t uq = UINT64_MAX;
                         float f = std::bit_cast<float>(0x7FC01234u); // a NaN with a payload
                         double d = -0.0;
                         a.encodeValuesOfObjCTypes("cCBsSiIlLqQfd", c, uc, b, s, us, i, ui, l, ul, q, uq, f, d);
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         char c = 0;
                         unsigned char uc = 0;
                         bool b = false;
                         short s = 0;
                         unsigned short us = 0;
                         int i = 0;
                         unsigned ui = 0;
                         std::int32_t l = 0;
                         std::uint32_t ul = 0;
                         std::int64_t q = 0;
                         std::uint64_t uq = 0;
                         float f = 0;
                         // Starts at 1 so that the sign check below can only pass if -0.0 was
                         // really read into it.
                         double d = 1;
                         u.decodeValuesOfObjCTypes("cCBsSiIlLqQfd", &c, &uc, &b, &s, &us, &i, &ui, &l, &ul, &q, &uq,
                                                   &f, &d);
                         if (!check)
                             return;
                         EXPECT_EQ(c, CHAR_MIN);
                         EXPECT_EQ(uc, 255);
                         EXPECT_TRUE(b);
                         EXPECT_EQ(s, SHRT_MIN);
                         EXPECT_EQ(us, USHRT_MAX);
                         EXPECT_EQ(i, INT_MIN);
                         EXPECT_EQ(ui, UINT_MAX);
                         EXPECT_EQ(l, -123456789);
                         EXPECT_EQ(ul, 0x89ABCDEFu);
                         EXPECT_EQ(q, INT64_MIN);
                         EXPECT_EQ(uq, UINT64_MAX);
                         EXPECT_EQ(bits(f), 0x7FC01234u);
                         EXPECT_TRUE(std::signbit(d));
                     }});

    cases.push_back({"C strings, atoms, selectors and classes, nil and empty",
                     [](Archiver& a, Alive&) {
                         // A null C string is nil, which reads back as an empty optional; an empty
                         // std::string is written as a string and reads back as "".
                         const char* nil = nullptr;
                         a.encodeValuesOfObjCTypes("**%:#", nil, std::string(), "atom", std::string("copy:"),
                                                   std::string_view("TextItem"));
                         // The length travels with the letters, so an embedded NUL survives.
                         std::string withNul("a\0b", 3);
                         a.encodeValuesOfObjCTypes("*", withNul);
                         a.encodeValuesOfObjCTypes("*", std::optional<std::string>());
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         std::optional<std::string> nil = "x", empty, atom;
                         std::string sel, cls;
                         u.decodeValuesOfObjCTypes("**%:#", &nil, &empty, &atom, &sel, &cls);
                         std::string withNul;
                         u.decodeValuesOfObjCTypes("*", &withNul);
                         // Nil read into a plain std::string leaves "" rather than the prior "x".
                         std::string nilAsEmpty = "x";
                         u.decodeValuesOfObjCTypes("*", &nilAsEmpty);
                         if (!check)
                             return;
                         EXPECT_FALSE(nil.has_value());
                         EXPECT_EQ(empty, std::optional<std::string>(""));
                         EXPECT_EQ(atom, std::optional<std::string>("atom"));
                         EXPECT_EQ(sel, "copy:");
                         EXPECT_EQ(cls, "TextItem");
                         EXPECT_EQ(withNul, std::string("a\0b", 3));
                         EXPECT_EQ(nilAsEmpty, "");
                     }});

    cases.push_back({"\"@c\" (a pattern object and a flags byte), with nil",
                     [](Archiver& a, Alive& keep) {
                         auto* pattern = alive<kit::String>(keep, "stripes");
                         char flags = 3;
                         a.encodeValuesOfObjCTypes("@c", pattern, flags);
                         a.encodeValuesOfObjCTypes("@c", nullptr, char(1));
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         kit::String* pattern = nullptr;
                         char flags = 0;
                         u.decodeValuesOfObjCTypes("@c", &pattern, &flags);
                         // The pointer starts at a live object, so the check below proves that a
                         // nil unit writes nullptr into it rather than leaving it alone.
                         kit::String sentinel;
                         Object* nilPattern = &sentinel;
                         char flags2 = 0;
                         u.decodeValuesOfObjCTypes("@c", &nilPattern, &flags2);
                         if (!check)
                             return;
                         ASSERT_NE(pattern, nullptr);
                         EXPECT_EQ(pattern->value(), "stripes");
                         EXPECT_EQ(flags, 3);
                         EXPECT_EQ(nilPattern, nullptr);
                         EXPECT_EQ(flags2, 1);
                     }});

    // Two C strings, two shorts and two chars in one unit, with a nil second string and, in the
    // second record, an empty first string.
    cases.push_back({"\"**sscc\" level records",
                     [](Archiver& a, Alive&) {
                         a.encodeValuesOfObjCTypes("**sscc", "Chapter ", nullptr, short(1), short(-2), char(4),
                                                   char(1));
                         a.encodeValuesOfObjCTypes("**sscc", "", ".", short(32767), short(0), char(0), char(0));
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         std::optional<std::string> prefix, suffix;
                         short start = 0, other = 0;
                         char display = 0, upper = 0;
                         u.decodeValuesOfObjCTypes("**sscc", &prefix, &suffix, &start, &other, &display, &upper);
                         if (check) {
                             EXPECT_EQ(prefix, std::optional<std::string>("Chapter "));
                             EXPECT_FALSE(suffix.has_value());
                             EXPECT_EQ(start, 1);
                             EXPECT_EQ(other, -2);
                             EXPECT_EQ(display, 4);
                             EXPECT_EQ(upper, 1);
                         }
                         u.decodeValuesOfObjCTypes("**sscc", &prefix, &suffix, &start, &other, &display, &upper);
                         if (check) {
                             EXPECT_EQ(prefix, std::optional<std::string>(""));
                             EXPECT_EQ(suffix, std::optional<std::string>("."));
                             EXPECT_EQ(start, 32767);
                         }
                     }});

    cases.push_back({"\"[6c]\", \"[16c]\" and \"ii[6c]\"",
                     [](Archiver& a, Alive&) {
                         char flags[6] = {1, 0, 1, 3, 7, 1};
                         a.encodeValueOfObjCType("[6c]", &flags);
                         std::array<char, 16> itemFlags{};
                         for (int i = 0; i < 16; ++i)
                             itemFlags[std::size_t(i)] = char(i * 3);
                         a.encodeValueOfObjCType("[16c]", &itemFlags);
                         unsigned char tp[6] = {2, 3, 4, 1, 15, 1};
                         // An unsigned char array fits a "[6c]" type and both sides accept it.
                         a.encodeValuesOfObjCTypes("ii[6c]", 9, -4, tp);
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         char flags[6] = {};
                         u.decodeValueOfObjCType("[6c]", &flags);
                         std::array<char, 16> itemFlags{};
                         u.decodeValueOfObjCType("[16c]", &itemFlags);
                         int row = 0, column = 0;
                         unsigned char tp[6] = {};
                         u.decodeValuesOfObjCTypes("ii[6c]", &row, &column, &tp);
                         if (!check)
                             return;
                         EXPECT_EQ(flags[3], 3);
                         EXPECT_EQ(flags[4], 7);
                         EXPECT_EQ(itemFlags[15], 45);
                         EXPECT_EQ(row, 9);
                         EXPECT_EQ(column, -4);
                         EXPECT_EQ(tp[4], 15);
                     }});

    cases.push_back({"arrays of tab-stop structs and of floats",
                     [](Archiver& a, Alive&) {
                         TabStop tabs[3] = {{36.5f, 0, '.'}, {72.0f, 2, 0}, {-1.25f, -1, '-'}};
                         a.encodeArrayOfObjCType("{?=fsc}", 3, tabs);
                         // A count of zero still writes a unit; the reader reads it with a count
                         // of zero into a one-element buffer it leaves alone.
                         a.encodeArrayOfObjCType("{?=fsc}", 0, tabs);
                         float dash[8] = {1, 2, 3, 4, 5, 6, 7, 8.5f};
                         a.encodeArrayOfObjCType("f", 8, dash);
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         // Answers a vector of three structs made from the unit, rather than
                         // filling a caller's buffer.
                         std::vector<TabStop> tabs = u.decodeVectorOfObjCType<TabStop>("{?=fsc}", 3);
                         TabStop none[1] = {};
                         u.decodeArrayOfObjCType("{?=fsc}", 0, none);
                         float dash[8] = {};
                         u.decodeArrayOfObjCType("f", 8, dash);
                         if (!check)
                             return;
                         ASSERT_EQ(tabs.size(), 3u);
                         EXPECT_EQ(tabs[0].position, 36.5f);
                         EXPECT_EQ(tabs[0].leader, '.');
                         EXPECT_EQ(tabs[1].type, 2);
                         EXPECT_EQ(tabs[2].position, -1.25f);
                         EXPECT_EQ(tabs[2].type, -1);
                         EXPECT_EQ(tabs[2].leader, '-');
                         EXPECT_EQ(dash[7], 8.5f);
                     }});

    cases.push_back({"a struct holding objects and a nested struct",
                     [](Archiver& a, Alive& keep) {
                         Bullet b{alive<kit::String>(keep, "Times-Roman"), alive<kit::String>(keep, "*"),
                                  {3.5f, -2}, 12.25f, nullptr};
                         // Objects inside a struct are written as objects, so the two strings come
                         // back as new String objects in the struct's pointer fields.
                         a.encodeValueOfObjCType("{?=@@{?=ff}f@}", &b);
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         Bullet b{};
                         u.decodeValueOfObjCType("{?=@@{?=ff}f@}", &b);
                         if (!check)
                             return;
                         auto* font = dynamic_cast<kit::String*>(b.font);
                         auto* text = dynamic_cast<kit::String*>(b.text);
                         ASSERT_TRUE(font && text);
                         EXPECT_EQ(font->value(), "Times-Roman");
                         EXPECT_EQ(text->value(), "*");
                         EXPECT_EQ(b.offset, kit::makePoint(3.5f, -2));
                         EXPECT_EQ(b.width, 12.25f);
                         EXPECT_EQ(b.color, nullptr);
                     }});

    // Edge values of a stored number: minus zero, the least denormal, an
    // infinity, the lowest finite number.
    using FloatLimits = std::numeric_limits<float>;
    static const kit::Rect oddRect =
        kit::makeRect(-0.0f, FloatLimits::denorm_min(), FloatLimits::infinity(), FloatLimits::lowest());
    cases.push_back({"points, sizes and rectangles",
                     [](Archiver& a, Alive&) {
                         a.encodePoint({1.5f, -2.25f});
                         a.encodeSize({612, 792});
                         a.encodeRect(kit::makeRect(99, 41, 644, 792.5f));
                         // Four numbers of another unit between rectangles;
                         // the later rectangles are read at once.
                         a.encodeValuesOfObjCTypes("ffff", 1.0f, 2.0f, 3.0f, 4.0f);
                         a.encodeRect(oddRect);
                         // The fields of the rectangles below are read back with decodeRect
                         // straight after the four-float unit, one unit each.
                         a.encodeRect(kit::makeRect(-7, 0.125f, 0, 16777217));
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         kit::Point p = u.decodePoint();
                         kit::Size s = u.decodeSize();
                         kit::Rect r = u.decodeRect();
                         CHECK_EQ_IF(check, p, kit::makePoint(1.5f, -2.25f));
                         CHECK_EQ_IF(check, s, kit::makeSize(612, 792));
                         CHECK_EQ_IF(check, r, kit::makeRect(99, 41, 644, 792.5f));
                         float four[4] = {};
                         u.decodeValuesOfObjCTypes("ffff", &four[0], &four[1], &four[2], &four[3]);
                         const kit::Rect odd = u.decodeRect();
                         const kit::Rect last = u.decodeRect();
                         CHECK_EQ_IF(check, four[3], 4.0f);
                         // EXPECT_EQ on the rectangle would take -0 for +0, so the sign bit of the
                         // origin's x is checked on its own.
                         CHECK_EQ_IF(check, std::bit_cast<std::uint32_t>(odd.origin.x), 0x80000000u);
                         CHECK_EQ_IF(check, odd, oddRect);
                         CHECK_EQ_IF(check, last, kit::makeRect(-7, 0.125f, 0, 16777217));
                     }});

    cases.push_back({"nil objects",
                     [](Archiver& a, Alive&) {
                         // A nil object and a conditional nil are each a unit of their own, and
                         // both read back as nil, here through decodeObject and decodeOwnedObject.
                         a.encodeObject(nullptr);
                         a.encodeConditionalObject(nullptr);
                         a.encodeString("after");
                     },
                     [](Unarchiver& u, bool check, auto& keep) {
                         Object* a = u.decodeObject();
                         auto b = u.decodeOwnedObject<Node>();
                         std::optional<std::string> after = u.decodeString();
                         CHECK_EQ_IF(check, a, nullptr);
                         CHECK_EQ_IF(check, b.get(), nullptr);
                         CHECK_EQ_IF(check, after, std::optional<std::string>("after"));
                         keep.push_back(std::move(b));
                     }});

    cases.push_back({"strings, numbers, dates, data",
                     [](Archiver& a, Alive& keep) {
                         // One value of each kind, with an integer outside 32 bits, non-ASCII
                         // UTF-8 text and bytes with NUL and 0xFF; each must come back with the
                         // same Number kind and value.
                         const Object* values[] = {
                             alive<kit::String>(keep, "Grüße"),
                             alive<kit::Number>(keep, std::int64_t(-5000000000)),
                             alive<kit::Number>(keep, 0.1),
                             alive<kit::Number>(keep, true),
                             alive<kit::Date>(keep, 1e9 + 0.5),
                             alive<kit::Data>(keep, std::string("\0\1\2\xff", 4)),
                         };
                         for (const Object* o : values)
                             a.encodeObject(o);
                     },
                     [](Unarchiver& u, bool check, auto& keep) {
                         auto s = u.decodeOwnedObject<kit::String>();
                         auto i = u.decodeOwnedObject<kit::Number>();
                         auto r = u.decodeOwnedObject<kit::Number>();
                         auto t = u.decodeOwnedObject<kit::Number>();
                         auto d = u.decodeOwnedObject<kit::Date>();
                         auto data = u.decodeOwnedObject<kit::Data>();
                         if (check) {
                             ASSERT_TRUE(s && i && r && t && d && data);
                             EXPECT_EQ(s->value(), "Grüße");
                             EXPECT_EQ(i->kind(), kit::Number::Kind::Integer);
                             EXPECT_EQ(i->longLongValue(), -5000000000);
                             EXPECT_EQ(r->kind(), kit::Number::Kind::Real);
                             EXPECT_EQ(r->doubleValue(), 0.1);
                             EXPECT_EQ(t->kind(), kit::Number::Kind::Boolean);
                             EXPECT_TRUE(t->boolValue());
                             EXPECT_EQ(d->timeIntervalSince1970(), 1e9 + 0.5);
                             EXPECT_EQ(data->bytes(), std::string("\0\1\2\xff", 4));
                         }
                         // Moved into keep so the objects outlive this case, including in the
                         // unchecked runs over damaged bytes, where any of them may be null.
                         keep.push_back(std::move(s));
                         keep.push_back(std::move(i));
                         keep.push_back(std::move(r));
                         keep.push_back(std::move(t));
                         keep.push_back(std::move(d));
                         keep.push_back(std::move(data));
                     }});

    cases.push_back({"arrays and dictionaries, and their helpers",
                     [](Archiver& a, Alive& keep) {
                         auto* one = alive<kit::String>(keep, "one");
                         auto* two = alive<kit::String>(keep, "two");
                         // The array lists one twice; the dictionary's values are the same two
                         // strings and its keys are Numbers the dictionary owns; the helper list
                         // writes them once more.
                         auto* array = alive<kit::Array>(keep);
                         array->addObject(one);
                         array->addObject(two);
                         array->addObject(one);
                         a.encodeObject(array);
                         auto* dict = alive<kit::Dictionary>(keep);
                         dict->setObject(one, std::make_unique<kit::Number>(1));
                         dict->setObject(two, std::make_unique<kit::Number>(2));
                         a.encodeObject(dict);
                         a.encodeArray({two, one});
                     },
                     [](Unarchiver& u, bool check, auto& keep) {
                         auto array = u.decodeOwnedObject<kit::Array>();
                         auto dict = u.decodeOwnedObject<kit::Dictionary>();
                         auto helper = u.decodeArray();
                         if (check) {
                             ASSERT_TRUE(array && dict && helper);
                             ASSERT_EQ(array->count(), 3u);
                             // The same object twice stays one object.
                             EXPECT_EQ(array->objectAt(0), array->objectAt(2));
                             EXPECT_EQ(array->description(), "(one, two, one)");
                             kit::Number key(2);
                             Object* v = dict->objectForKey(key);
                             ASSERT_NE(v, nullptr);
                             // Dictionary values were written after the array, so they read back
                             // as back references to the array's elements, not new strings.
                             EXPECT_EQ(v, array->objectAt(1)); // a back reference
                             // Keys are compared by value, so the double 1.0 finds the entry whose
                             // key was written as integer 1.
                             EXPECT_EQ(dict->objectForKey(kit::Number(1.0)), array->objectAt(0));
                             ASSERT_EQ(helper->size(), 2u);
                             EXPECT_EQ((*helper)[0], array->objectAt(1));
                         }
                         if (dict) {
                             // The decoded keys belong to no other object, so the dictionary
                             // claims them; the values stay the array's, which claims them through
                             // claimElements. This runs in unchecked runs too, whenever the
                             // dictionary was read.
                             dict->claimKeys(u);
                             EXPECT_TRUE(!check || dict->count() == 2);
                         }
                         if (array)
                             array->claimElements(u);
                         keep.push_back(std::move(array));
                         keep.push_back(std::move(dict));
                     }});

    cases.push_back({"colours: shared named colours stay shared, one custom colour stays one",
                     [](Archiver& a, Alive& keep) {
                         // A shared named colour and one custom colour, each written twice, plus a
                         // nil colour.
                         kit::ColorRef white = kit::Color::whiteColor();
                         kit::ColorRef custom = kit::Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
                         keep.push_back(custom);
                         a.encodeColor(white);
                         a.encodeColor(custom);
                         a.encodeColor(custom);
                         a.encodeColor(white);
                         a.encodeColor(nullptr);
                     },
                     [](Unarchiver& u, bool check, auto&) {
                         kit::ColorRef w1 = u.decodeColor();
                         kit::ColorRef c1 = u.decodeColor();
                         kit::ColorRef c2;
                         // A colour reads through the general "@" unit into a ColorRef as well;
                         // both readings of the custom colour answer the same object.
                         u.decodeValuesOfObjCTypes("@", &c2);
                         kit::ColorRef w2 = u.decodeColor();
                         kit::ColorRef none = u.decodeColor();
                         if (!check)
                             return;
                         EXPECT_EQ(w1, kit::Color::whiteColor());
                         EXPECT_EQ(w2, kit::Color::whiteColor());
                         ASSERT_TRUE(c1);
                         EXPECT_EQ(c1, c2);
                         EXPECT_TRUE(c1->isEqual(*kit::Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 0.5f)));
                         // copy answers the same colour, so the decoded colour knows the shared
                         // owner it lives in.
                         EXPECT_EQ(c1->copy(), c1); // knows its shared owner
                         EXPECT_EQ(none, nullptr);
                     }});

    cases.push_back({"\"%@s\" and \"%@\" with a conditional-free graph",
                     [](Archiver& a, Alive& keep) {
                         auto* style = alive<Node>(keep, "Body");
                         // The atom, the object and the short travel in one unit; the second unit
                         // has a nil atom and a back reference to the same node.
                         a.encodeValuesOfObjCTypes("%@s", "Heading", style, short(-1));
                         a.encodeValuesOfObjCTypes("%@", nullptr, style);
                     },
                     [](Unarchiver& u, bool check, auto& keep) {
                         std::string name;
                         Node* style = nullptr;
                         short dropped = 0;
                         u.decodeValuesOfObjCTypes("%@s", &name, &style, &dropped);
                         std::optional<std::string> none;
                         std::unique_ptr<Node> again;
                         // again takes ownership of the node that style also points to, so the
                         // node is kept through keep and style stays valid while the test runs.
                         u.decodeValuesOfObjCTypes("%@", &none, &again);
                         if (check) {
                             EXPECT_EQ(name, "Heading");
                             ASSERT_NE(style, nullptr);
                             EXPECT_EQ(style->name, "Body");
                             EXPECT_EQ(dropped, -1);
                             EXPECT_FALSE(none.has_value());
                             EXPECT_EQ(again.get(), style);
                         }
                         keep.push_back(std::move(again));
                     }});

    return cases;
}

// A document-like graph: a root owning pages, items pointing back, a
// conditional reference written before its object's unconditional one.
std::unique_ptr<Node> makeGraph()
{
    auto root = std::make_unique<Node>("document");
    Node* page1 = root->add("page 1");
    Node* page2 = root->add("page 2");
    Node* item1 = page1->add("item 1");
    Node* item2 = page2->add("item 2");
    item1->buddy = item2; // written conditionally before item2 is written
    item2->buddy = item1; // and after
    // A conditional reference back to the root, which is written unconditionally first, so it
    // reads back as the root.
    page2->buddy = root.get();
    return root;
}

// Writes every table case in order into one archive, keeping all written objects alive, then the
// graph as root; the archive is used by tests that read it whole, cut and damaged.
std::string representativeArchive()
{
    registerTestClasses();
    Archiver a;
    Alive keep;
    for (const auto& c : roundTripCases())
        c.write(a, keep);
    auto graph = makeGraph();
    a.encodeRootObject(graph.get());
    return a.data();
}

// Reads in the same order as representativeArchive wrote; with check false the same reads happen
// but nothing is asserted, and only an exception may end the run early.
void readRepresentative(Unarchiver& u, bool check, std::vector<std::unique_ptr<Object>>& keep)
{
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        c.read(u, check, keep);
    }
    // The root graph is the last object in the archive; taking it owned frees the whole tree with
    // keep.
    keep.push_back(u.decodeOwnedObject<Node>());
    if (check) {
        EXPECT_TRUE(u.isAtEnd());
    }
}

// ---- Tests

TEST_F(ArchiverTest, EveryUnitKindRoundTrips)
{
    // Each case in its own archive and decoder, and each must leave the decoder exactly at the end
    // of what it wrote.
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        Archiver a;
        Alive written;
        c.write(a, written);
        std::vector<std::unique_ptr<Object>> keep;
        Unarchiver u(a.data());
        c.read(u, true, keep);
        EXPECT_TRUE(u.isAtEnd());
    }
}

TEST_F(ArchiverTest, AllUnitKindsTogetherInOneArchive)
{
    std::string bytes = representativeArchive();
    std::vector<std::unique_ptr<Object>> keep;
    Unarchiver u(bytes);
    readRepresentative(u, true, keep);
    // Again from the caller's bytes, not a copy of them.
    std::vector<std::unique_ptr<Object>> borrowedKeep;
    // BorrowBytes reads the caller's string in place, so bytes must stay alive and unchanged while
    // borrowed is used.
    Unarchiver borrowed(std::string_view(bytes), Unarchiver::BorrowBytes{});
    readRepresentative(borrowed, true, borrowedKeep);
}

TEST_F(ArchiverTest, UnitGroupingIsPartOfTheFormat)
{
    Archiver one;
    one.encodeValuesOfObjCTypes("ss", short(1), short(2));
    Archiver two;
    short s1 = 1, s2 = 2;
    two.encodeValueOfObjCType("s", &s1);
    two.encodeValueOfObjCType("s", &s2);
    // Two shorts in one unit and two one-short units are different bytes, so a reader must use the
    // grouping the writer used.
    EXPECT_NE(one.data(), two.data());

    // A one-value unit and a values unit of one letter are the same thing.
    Archiver single, values;
    single.encodeValueOfObjCType("s", &s1);
    values.encodeValuesOfObjCTypes("s", s1);
    EXPECT_EQ(single.data(), values.data());

    short a = 0, b = 0;
    Unarchiver readOneAsTwo(one.data());
    // The single-value call meets a unit of two shorts, and in the next reader the two-short call
    // meets a unit of one; both throw.
    EXPECT_THROW(readOneAsTwo.decodeValueOfObjCType("s", &a), kit::Exception);
    Unarchiver readTwoAsOne(two.data());
    EXPECT_THROW(readTwoAsOne.decodeValuesOfObjCTypes("ss", &a, &b), kit::Exception);
    Unarchiver right(one.data());
    right.decodeValuesOfObjCTypes("ss", &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

// Type strings are found again by where they lie; one place that holds
// another type later (a caller's buffer) must give that other type, in
// units and in shared strings alike.
TEST_F(ArchiverTest, ATypeStringChangedInPlaceIsReadAnew)
{
    Archiver a;
    // One buffer holds every type string in turn; the archiver must tell "c", "s", "cc" and "s"
    // apart by their letters, as the later literal types in the reads show.
    char type[8] = "c";
    const char letters[3] = {'a', 'b', 'c'};
    const short numbers[3] = {1, 2, 3};
    a.encodeArrayOfObjCType(type, 3, letters);
    std::strcpy(type, "s");
    a.encodeArrayOfObjCType(type, 3, numbers);
    std::strcpy(type, "cc");
    a.encodeValuesOfObjCTypes(type, 'x', 'y');
    std::strcpy(type, "s");
    a.encodeValuesOfObjCTypes(type, short(7));

    Unarchiver u(a.data());
    char readLetters[3] = {};
    short readNumbers[3] = {};
    u.decodeArrayOfObjCType("c", 3, readLetters);
    u.decodeArrayOfObjCType("s", 3, readNumbers);
    char x = 0, y = 0;
    short seven = 0;
    u.decodeValuesOfObjCTypes("cc", &x, &y);
    u.decodeValuesOfObjCTypes("s", &seven);
    EXPECT_EQ(std::string(readLetters, 3), "abc");
    EXPECT_EQ(readNumbers[2], 3);
    EXPECT_EQ(x, 'x');
    EXPECT_EQ(y, 'y');
    EXPECT_EQ(seven, 7);
    EXPECT_TRUE(u.isAtEnd());
}

TEST_F(ArchiverTest, ShortsAndLettersReadAsTheGeneralUnitsDo)
{
    Archiver a;
    a.encodeValuesOfObjCTypes("ss", short(-2), short(300));
    const char letters[4] = {'a', 0, 'c', '\xFF'};
    a.encodeArrayOfObjCType("c", 4, letters);
    a.encodeValuesOfObjCTypes("s", short(7));
    a.encodeArrayOfObjCType("c", 4, letters);
    a.encodeValuesOfObjCTypes("ss", short(1), short(2));

    Unarchiver u(a.data());
    short two[2] = {};
    // decodeShorts and decodeLetters are the fast calls; the same units must give what the general
    // calls give, and afterwards the general calls read the same kinds of unit correctly.
    u.decodeShorts("ss", two);
    EXPECT_EQ(two[0], -2);
    EXPECT_EQ(two[1], 300);
    char read[4] = {};
    u.decodeLetters(4, read);
    EXPECT_EQ(std::string(read, 4), std::string(letters, 4));
    short one[1] = {};
    u.decodeShorts("s", one);
    EXPECT_EQ(one[0], 7);
    // The same units through the general calls, after the fast ones met them.
    char again[4] = {};
    u.decodeArrayOfObjCType("c", 4, again);
    EXPECT_EQ(std::string(again, 4), std::string(letters, 4));
    short x = 0, y = 0;
    u.decodeValuesOfObjCTypes("ss", &x, &y);
    EXPECT_EQ(y, 2);
    EXPECT_TRUE(u.isAtEnd());

    // A damaged or mismatched stream fails the read, and the decoder stays
    // failed; asking for shorts of a unit that holds others is a programming
    // error.
    const struct {
        const char* what;
        std::function<void(Unarchiver&)> read;
        bool programmingError;
    } wrong[] = {
        {"letters for shorts", [](Unarchiver& r) { char c[4]; r.decodeLetters(4, c); }, false},
        {"one short for two", [](Unarchiver& r) { short s[1]; r.decodeShorts("s", s); }, false},
        {"three letters for four",
         [](Unarchiver& r) {
             short s[2];
             r.decodeShorts("ss", s);
             char c[3];
             r.decodeLetters(3, c);
         },
         false},
        {"shorts of an int unit", [](Unarchiver& r) { short s[1]; r.decodeShorts("i", s); }, true},
        {"two outputs for one short", [](Unarchiver& r) { short s[2]; r.decodeShorts("s", s); }, true},
    };
    // Each damaged read throws kit::Exception and leaves the decoder failed, so the next
    // decodeShorts throws too; the programming errors throw std::logic_error instead.
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.what);
        Unarchiver r(a.data());
        if (w.programmingError) {
            EXPECT_THROW(w.read(r), std::logic_error);
            continue;
        }
        EXPECT_THROW(w.read(r), kit::Exception);
        short s[2];
        EXPECT_THROW(r.decodeShorts("ss", s), kit::Exception);
    }
    // Every truncation of the stream fails cleanly.
    const std::string whole = a.data();
    // Counts down from one byte short of whole; cuts at or below the magic's size are not tried
    // here, and the size_t loop stops before wrapping.
    for (std::size_t cut = whole.size() - 1; cut > kit::coder_detail::Magic.size(); --cut) {
        Unarchiver r(whole.substr(0, cut));
        EXPECT_THROW(
            {
                short s[2];
                short s1[1];
                char c[4];
                r.decodeShorts("ss", s);
                r.decodeLetters(4, c);
                r.decodeShorts("s", s1);
                r.decodeLetters(4, c);
                r.decodeShorts("ss", s);
            },
            kit::Exception)
            << cut;
    }
}

// The second of two lists is read by its owner's reader: the elements of the
// reader's class are made and read by it, the others read the general way
// and claimed for the owner, in order, with the numbers of the general road
// (a link into the list finds its element); damage fails as it does there.
TEST_F(ArchiverTest, AListReadByItsOwnerGivesEveryElementOnceInOrder)
{
    // The first ListOwner holds the first Leaf of the archive, so its list is read the general
    // way; the second holds three Leafs made by its reader, a String read the general way, and a
    // link to that String.
    kit::Array root;
    ListOwner first, second;
    first.elements.push_back(std::make_unique<Leaf>("first", &first));
    second.elements.push_back(std::make_unique<Leaf>("one", &second));
    second.elements.push_back(std::make_unique<kit::String>("between"));
    second.elements.push_back(std::make_unique<Leaf>(std::string("two\0z", 5), &second));
    second.elements.push_back(std::make_unique<Leaf>("three", &first));
    second.linked = second.elements[2].get();
    root.addObject(&first);
    root.addObject(&second);
    const std::string data = Archiver::archivedDataWithRootObject(&root);

    std::vector<std::unique_ptr<Object>> unclaimed;
    auto back = Unarchiver::unarchiveObjectWithData<kit::Array>(data, unclaimed);
    ASSERT_NE(back, nullptr);
    auto* a = dynamic_cast<ListOwner*>(back->objectAt(0));
    auto* b = dynamic_cast<ListOwner*>(back->objectAt(1));
    ASSERT_TRUE(a && b);
    // The first list's class is met in it: read the general way.
    EXPECT_EQ(a->made, 0);
    EXPECT_EQ(b->made, 3);
    ASSERT_EQ(b->elements.size(), 4u);
    EXPECT_EQ(static_cast<Leaf&>(*b->elements[0]).letters, "one");
    EXPECT_EQ(static_cast<Leaf&>(*b->elements[0]).owner, b);
    EXPECT_EQ(dynamic_cast<kit::String&>(*b->elements[1]).value(), "between");
    EXPECT_EQ(static_cast<Leaf&>(*b->elements[2]).letters, std::string("two\0z", 5));
    EXPECT_EQ(static_cast<Leaf&>(*b->elements[3]).owner, a);
    EXPECT_EQ(b->linked, b->elements[2].get());
    // Written again, the read graph gives the same bytes, so the reader's road numbers objects as
    // the general road does.
    EXPECT_EQ(Archiver::archivedDataWithRootObject(back.get()), data);

    for (std::size_t cut = data.size() - 1; cut > kit::coder_detail::Magic.size(); --cut) {
        std::vector<std::unique_ptr<Object>> u;
        EXPECT_THROW(Unarchiver::unarchiveObjectWithData<kit::Array>(data.substr(0, cut), u), kit::Exception)
            << cut;
    }
    // Every byte after the magic, set to each of seven values; the read may succeed or throw
    // kit::Exception, and anything else, such as a crash or another exception, fails the test.
    for (std::size_t at = kit::coder_detail::Magic.size() + 1; at < data.size(); ++at)
        for (unsigned char value : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFF}) {
            std::string changed = data;
            changed[at] = char(value);
            std::vector<std::unique_ptr<Object>> u;
            try {
                (void)Unarchiver::unarchiveObjectWithData<kit::Array>(changed, u);
            } catch (const kit::Exception&) {
            }
        }
}

// However the list reaches the coder, its bytes are an Array's: the stored
// form does not depend on how the owner keeps its list.
TEST_F(ArchiverTest, AListWrittenFromItsOwnerIsWrittenAsAnArrayOfItIs)
{
    // Counts 0, 1 and 3: with three elements the Leaf at index 1 belongs to the other owner, and
    // each owner links into the first owner's list.
    for (std::size_t count : {0u, 1u, 3u}) {
        std::map<ListOwner::Written, std::string> written;
        for (auto how : {ListOwner::Written::AsArray, ListOwner::Written::Pointers, ListOwner::Written::Owned}) {
            kit::Array root;
            ListOwner owner, other;
            owner.written = how;
            for (std::size_t i = 0; i < count; ++i)
                owner.elements.push_back(std::make_unique<Leaf>("leaf" + std::to_string(i), i == 1 ? &other : &owner));
            other.elements.push_back(std::make_unique<Leaf>("other", &owner));
            owner.linked = count ? owner.elements.back().get() : nullptr;
            other.linked = count ? owner.elements.front().get() : nullptr;
            root.addObject(&owner);
            root.addObject(&other);
            written[how] = Archiver::archivedDataWithRootObject(&root);
        }
        // Raw pointers, the owned list and a stack Array must all give the bytes of the AsArray
        // mode.
        EXPECT_EQ(written[ListOwner::Written::Pointers], written[ListOwner::Written::AsArray]) << count;
        EXPECT_EQ(written[ListOwner::Written::Owned], written[ListOwner::Written::AsArray]) << count;

        std::vector<std::unique_ptr<Object>> unclaimed;
        auto back = Unarchiver::unarchiveObjectWithData<kit::Array>(written[ListOwner::Written::Owned], unclaimed);
        ASSERT_NE(back, nullptr);
        auto* owner = dynamic_cast<ListOwner*>(back->objectAt(0));
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->elements.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<Leaf&>(*owner->elements[i]).letters, "leaf" + std::to_string(i));
        EXPECT_EQ(owner->linked, count ? owner->elements.back().get() : nullptr);
    }

    // A list with a hole in it is refused, as an Array refuses to hold nil;
    // in a root archive before a byte of the graph is handed on.
    for (auto how : {ListOwner::Written::Pointers, ListOwner::Written::Owned}) {
        ListOwner owner;
        owner.written = how;
        owner.elements.push_back(std::make_unique<Leaf>("before"));
        // A null entry in the owned list is the hole both modes must refuse.
        owner.elements.push_back(nullptr);
        Archiver archiver;
        EXPECT_THROW(archiver.encodeObject(&owner), std::logic_error);
        Archiver root;
        std::size_t handed = 0;
        // A piece size of 1 would hand each written byte on at once, so a handed count of 0 shows
        // the refusal came before any byte of the graph, and bytes() keeps only the header.
        root.handBytesTo(
            [&](std::string_view piece) {
                handed += piece.size();
                return true;
            },
            1);
        const std::size_t header = root.bytes().size();
        EXPECT_THROW(root.encodeRootObject(&owner), std::logic_error);
        EXPECT_EQ(handed, 0u);
        EXPECT_EQ(root.bytes().size(), header);
    }
}

// Words kept packed are written by objects made for the writing alone: the
// same bytes as the objects themselves, and a reference back to the one
// written under a key is the reference to it.
TEST_F(ArchiverTest, ATemporaryWrittenUnderAKeyIsReferredBackToAsTheObjectWould)
{
    // The Temporaries mode must give the Owned mode's bytes, and linked, the middle element (index
    // count / 2), must read back as that element.
    for (std::size_t count : {0u, 1u, 3u}) {
        std::map<ListOwner::Written, std::string> written;
        for (auto how : {ListOwner::Written::Owned, ListOwner::Written::Temporaries}) {
            kit::Array root;
            ListOwner owner;
            owner.written = how;
            for (std::size_t i = 0; i < count; ++i)
                owner.elements.push_back(std::make_unique<Leaf>("leaf" + std::to_string(i), &owner));
            owner.linked = count ? owner.elements[count / 2].get() : nullptr;
            root.addObject(&owner);
            written[how] = Archiver::archivedDataWithRootObject(&root);
        }
        EXPECT_EQ(written[ListOwner::Written::Temporaries], written[ListOwner::Written::Owned]) << count;

        std::vector<std::unique_ptr<Object>> unclaimed;
        auto back = Unarchiver::unarchiveObjectWithData<kit::Array>(written[ListOwner::Written::Temporaries], unclaimed);
        ASSERT_NE(back, nullptr);
        auto* owner = dynamic_cast<ListOwner*>(back->objectAt(0));
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->elements.size(), count);
        EXPECT_EQ(owner->linked, count ? owner->elements[count / 2].get() : nullptr);
    }
}

// Handed on in pieces as they are written, an archive is the same bytes as
// one kept whole, whatever the pieces' size and however many objects were
// expected; a piece that cannot be handed on stops the encoding.
TEST_F(ArchiverTest, AnArchiveHandedOnInPiecesIsTheArchiveKeptWhole)
{
    kit::Array root;
    std::vector<std::unique_ptr<ListOwner>> owners;
    // Forty owners of thirty Leafs each, letters of length j % 9 including empty ones, each owner
    // linking into the first owner's list, so back references cross owners.
    for (int i = 0; i < 40; ++i) {
        owners.push_back(std::make_unique<ListOwner>());
        for (int j = 0; j < 30; ++j)
            owners.back()->elements.push_back(
                std::make_unique<Leaf>(std::string(std::size_t(j % 9), char('a' + i % 26)), owners.back().get()));
        owners.back()->linked = owners.front()->elements[std::size_t(i % 30)].get();
        root.addObject(owners.back().get());
    }
    const std::string whole = Archiver::archivedDataWithRootObject(&root);
    // Pieces of 1, 100 and 4096 bytes and one larger than the whole archive, each with several
    // expectObjects hints; the hint must not change the bytes.
    for (std::size_t pieceSize : {std::size_t(1), std::size_t(100), std::size_t(4096), whole.size() * 2}) {
        for (std::size_t expected : {std::size_t(0), std::size_t(10), std::size_t(100000)}) {
            SCOPED_TRACE(std::to_string(pieceSize) + " " + std::to_string(expected));
            std::string handed;
            std::size_t pieces = 0, largest = 0;
            Archiver archiver;
            archiver.expectObjects(expected);
            archiver.handBytesTo(
                [&](std::string_view piece) {
                    handed += piece;
                    ++pieces;
                    largest = std::max(largest, piece.size());
                    return true;
                },
                pieceSize);
            archiver.encodeRootObject(&root);
            archiver.finish();
            // After finish, what was handed on plus what bytes() still holds is the whole archive.
            EXPECT_EQ(handed + std::string(archiver.bytes()), whole);
            if (pieceSize < whole.size()) {
                EXPECT_GT(pieces, 1u);
                // About the size asked: the buffer grows by doubling up to it.
                EXPECT_LE(largest, 2 * std::max<std::size_t>(pieceSize, 256));
            } else {
                // Pieces larger than the archive are never reached, so everything stays in
                // bytes().
                EXPECT_EQ(pieces, 0u);
            }
        }
    }

    Archiver refused;
    int tries = 0;
    // The callback refuses its first piece with ENOSPC in errno; the archiver must throw
    // FileHandleOperationException naming that error and must not call the callback again.
    refused.handBytesTo(
        [&](std::string_view) {
            ++tries;
            errno = ENOSPC;
            return false;
        },
        100);
    try {
        refused.encodeRootObject(&root);
        ADD_FAILURE() << "a piece that could not be handed on was let pass";
    } catch (const kit::Exception& e) {
        EXPECT_EQ(e.name(), kit::FileHandleOperationException);
        EXPECT_NE(e.reason().find(std::strerror(ENOSPC)), std::string::npos) << e.reason();
    }
    EXPECT_EQ(tries, 1);
}

// A list that fails part way, inside an element its reader reads or one
// read the general way, leaves a decoder that refuses every later read and
// still hands out what it holds: no element's reading is left going on.
TEST_F(ArchiverTest, AListThatFailsPartWayLeavesNoReadingGoingOn)
{
    kit::Array root;
    ListOwner first, second;
    first.elements.push_back(std::make_unique<Leaf>("first", &first));
    second.elements.push_back(std::make_unique<Leaf>("one", &second));
    second.elements.push_back(std::make_unique<Leaf>("twotwo", &second));
    second.elements.push_back(std::make_unique<kit::String>("between"));
    second.elements.push_back(std::make_unique<Leaf>("three", &first));
    root.addObject(&first);
    root.addObject(&second);
    const std::string data = Archiver::archivedDataWithRootObject(&root);

    struct Case {
        const char* what;
        std::size_t cut;
    };
    // Each cut is an offset past the first letters of a known element; "three" + 6 lies one byte
    // past that element's letters, in its link unit.
    const Case cases[] = {
        {"inside letters its reader reads", data.find("twotwo") + 3},
        {"inside an element read the general way", data.find("between") + 3},
        {"inside the last element's letters", data.find("three") + 2},
        {"inside the last element's link", data.find("three") + 6},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.cut, data.size()) << c.what;
        Unarchiver u(data.substr(0, c.cut));
        EXPECT_THROW(u.decodeObject(), kit::Exception) << c.what;
        std::vector<std::unique_ptr<Object>> left;
        // After a failed read, releaseUnclaimed still hands out the objects read before the cut,
        // and the next decodeObject throws again.
        EXPECT_NO_THROW(left = u.releaseUnclaimed()) << c.what;
        EXPECT_FALSE(left.empty()) << c.what;
        EXPECT_THROW(u.decodeObject(), kit::Exception) << c.what;
    }
}

TEST_F(ArchiverTest, ReadingTheWrongKindOfUnitThrows)
{
    Archiver a;
    int i = 4;
    a.encodeValueOfObjCType("i", &i);
    // An int unit, a two-float array and a nil object; each wrong read below meets one of them.
    a.encodeArrayOfObjCType("f", 2, std::array<float, 2>{1, 2}.data());
    a.encodeObject(nullptr);

    struct Read {
        const char* what;
        std::function<void(Unarchiver&)> read;
    };
    const Read wrong[] = {
        {"an object for an int", [](Unarchiver& u) { u.decodeObject(); }},
        {"a float for an int", [](Unarchiver& u) { float f; u.decodeValueOfObjCType("f", &f); }},
        {"a struct for an int", [](Unarchiver& u) { u.decodePoint(); }},
        {"bytes for an int", [](Unarchiver& u) { u.decodeBytes(); }},
        {"an array of 3 for an array of 2",
         [](Unarchiver& u) {
             int x;
             u.decodeValueOfObjCType("i", &x);
             float f[3];
             u.decodeArrayOfObjCType("f", 3, f);
         }},
        {"past the end",
         [](Unarchiver& u) {
             int x;
             u.decodeValueOfObjCType("i", &x);
             float f[2];
             u.decodeArrayOfObjCType("f", 2, f);
             // All three written units are read correctly; the fourth read finds nothing left and
             // throws.
             u.decodeObject();
             u.decodeObject();
         }},
    };
    for (const auto& r : wrong) {
        SCOPED_TRACE(r.what);
        Unarchiver u(a.data());
        EXPECT_THROW(r.read(u), kit::Exception);
        // A failed decoder stays failed.
        EXPECT_THROW(u.decodeObject(), kit::Exception);
    }
}

TEST_F(ArchiverTest, ArgumentsThatDoNotFitTheirTypeAreProgrammingErrors)
{
    struct Misuse {
        const char* what;
        std::function<void(Coder&)> call;
    };
    // A float and a char: too small for "{?=*c}", and strings inside a struct are refused anyway.
    struct Wrong {
        float f;
        char c;
    };
    const Misuse encodes[] = {
        {"int for s", [](Coder& c) { c.encodeValuesOfObjCTypes("s", 1); }},
        {"64-bit long for l (32 bits)", [](Coder& c) { c.encodeValuesOfObjCTypes("l", 1L); }},
        {"double for f", [](Coder& c) { c.encodeValuesOfObjCTypes("f", 1.0); }},
        {"bool for c", [](Coder& c) { c.encodeValuesOfObjCTypes("c", true); }},
        {"int for @", [](Coder& c) { c.encodeValuesOfObjCTypes("@", 0); }},
        {"string for i", [](Coder& c) { c.encodeValuesOfObjCTypes("i", std::string("x")); }},
        {"object for *", [](Coder& c) { kit::String s; c.encodeValuesOfObjCTypes("*", &s); }},
        {"too few values", [](Coder& c) { c.encodeValuesOfObjCTypes("ss", short(1)); }},
        {"too many values", [](Coder& c) { c.encodeValuesOfObjCTypes("s", short(1), short(2)); }},
        {"array of 5 for [6c]", [](Coder& c) { c.encodeValuesOfObjCTypes("[6c]", std::array<char, 5>{}); }},
        {"array of short for [6c]", [](Coder& c) { c.encodeValuesOfObjCTypes("[6c]", std::array<short, 6>{}); }},
        {"char array without NUL for *", [](Coder& c) { char s[2] = {'a', 'b'}; c.encodeValuesOfObjCTypes("*", s); }},
        {"struct of the wrong size", [](Coder& c) { c.encodeValuesOfObjCTypes("{?=fsc}", kit::Rect{}); }},
        {"strings inside a struct", [](Coder& c) { Wrong w{}; c.encodeValuesOfObjCTypes("{?=*c}", w); }},
        {"a pointer type", [](Coder& c) { c.encodeValuesOfObjCTypes("^i", nullptr); }},
        {"bit fields", [](Coder& c) { c.encodeValuesOfObjCTypes("{?=b1b1}", 0u); }},
        {"a malformed type", [](Coder& c) { c.encodeValuesOfObjCTypes("{?=fsc", Wrong{}); }},
        {"a null struct pointer", [](Coder& c) { c.encodeValuesOfObjCTypes("{?=fc}", static_cast<const Wrong*>(nullptr)); }},
        {"array elements of the wrong type", [](Coder& c) { int v[2] = {}; c.encodeArrayOfObjCType("f", 2, v); }},
        {"the decoding side", [](Coder& c) { c.decodeObject(); }},
    };
    for (const auto& m : encodes) {
        SCOPED_TRACE(m.what);
        Archiver a;
        // Every misuse must throw std::logic_error, never kit::Exception, which is kept for
        // damaged data.
        EXPECT_THROW(m.call(a), std::logic_error);
    }

    Archiver source;
    // One unit of a short, an int and a string; each decode below gives outputs that do not fit
    // it.
    source.encodeValuesOfObjCTypes("si*", short(1), 2, "three");
    const Misuse decodes[] = {
        {"int* for s", [](Coder& c) { int x; int y; std::string z; c.decodeValuesOfObjCTypes("si*", &x, &y, &z); }},
        {"char* for *", [](Coder& c) { short x; int y; char z; c.decodeValuesOfObjCTypes("si*", &x, &y, &z); }},
        {"too few outputs", [](Coder& c) { short x; int y; c.decodeValuesOfObjCTypes("si*", &x, &y); }},
        {"the encoding side", [](Coder& c) { c.encodeObject(nullptr); }},
    };
    for (const auto& m : decodes) {
        SCOPED_TRACE(m.what);
        Unarchiver u(source.data());
        EXPECT_THROW(m.call(u), std::logic_error);
    }
}

TEST_F(ArchiverTest, CyclesAndConditionalObjectsInARootArchive)
{
    auto graph = makeGraph();
    // The lonely item's buddy is a stack node that nothing writes unconditionally, so it must read
    // back as nil.
    Node* lonely = graph->children[0]->add("lonely item");
    Node stranger("never written unconditionally");
    lonely->buddy = &stranger;

    std::string bytes = Archiver::archivedDataWithRootObject(graph.get());
    std::vector<std::unique_ptr<Object>> unclaimed;
    auto root = Unarchiver::unarchiveObjectWithData<Node>(bytes, unclaimed);
    // Every node is a child of another or the root, so the decoder has nothing left unclaimed.
    EXPECT_TRUE(unclaimed.empty()); // the tree owns every node
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 2u);
    Node* page1 = root->children[0].get();
    Node* page2 = root->children[1].get();
    ASSERT_EQ(page1->children.size(), 2u);
    Node* item1 = page1->children[0].get();
    Node* item2 = page2->children[0].get();
    // Weak pointers back up the tree (conditional, cycle through the root).
    EXPECT_EQ(page1->parent, root.get());
    EXPECT_EQ(item1->parent, page1);
    EXPECT_EQ(root->parent, nullptr);
    // Conditional references to objects written unconditionally before and
    // after them.
    EXPECT_EQ(item1->buddy, item2);
    EXPECT_EQ(item2->buddy, item1);
    EXPECT_EQ(page2->buddy, root.get());
    // Never written unconditionally: nil.
    EXPECT_EQ(page1->children[1]->name, "lonely item");
    EXPECT_EQ(page1->children[1]->buddy, nullptr);
}

// Links owned by one holder, each naming the next conditionally, as a
// document's columns name the next one page after page.
std::unique_ptr<Node> conditionalChain(int length)
{
    auto holder = std::make_unique<Node>("holder");
    Node* previous = nullptr;
    for (int i = 0; i < length; ++i) {
        Node* link = holder->add(std::to_string(i));
        if (previous)
            previous->buddy = link;
        previous = link;
    }
    return holder;
}

void expectChain(const Node& holder, int length)
{
    ASSERT_EQ(holder.children.size(), std::size_t(length));
    for (int i = 0; i < length; ++i) {
        const Node& link = *holder.children[std::size_t(i)];
        ASSERT_EQ(link.name, std::to_string(i));
        ASSERT_EQ(link.parent, &holder);
        // The last link has no next, so its buddy is nil; every other link's buddy is the next
        // child.
        ASSERT_EQ(link.buddy, i + 1 < length ? holder.children[std::size_t(i) + 1].get() : nullptr) << i;
    }
}

// Builds one root archive with the deferred-nesting depth given, where
// std::numeric_limits<int>::max() stands for no bound, and answers its bytes once finished.
std::string archivedNestingAtMost(const Object& root, int depth)
{
    Archiver a;
    a.setDeferredNesting(depth);
    a.encodeRootObject(&root);
    a.finish();
    return std::string(a.bytes());
}

TEST_F(ArchiverTest, AChainOfConditionalLinksNestsNoDeeperHoweverLongItIs)
{
    // Three times the nesting any archive may hold: it nested one level a
    // link, and could not be written.
    const int length = 3 * Coder::MaxObjectNesting;
    const auto holder = conditionalChain(length);
    Node::deepest = 0;
    const std::string bytes = Archiver::archivedDataWithRootObject(holder.get());
    // Although the chain is three times MaxObjectNesting long, Node coding is never more than
    // DeferredNesting + 1 calls deep, when writing or when reading.
    EXPECT_LE(Node::deepest, Archiver::DeferredNesting + 1);
    Node::deepest = 0;
    const auto back = Unarchiver::unarchiveObjectWithData<Node>(bytes);
    EXPECT_LE(Node::deepest, Archiver::DeferredNesting + 1);
    ASSERT_TRUE(back);
    expectChain(*back, length);
    // Written again, the same bytes.
    EXPECT_TRUE(Archiver::archivedDataWithRootObject(back.get()) == bytes);
}

TEST_F(ArchiverTest, ArchivesNestedLessThanTheBoundAreWrittenAsTheyAlwaysWere)
{
    const int unbounded = std::numeric_limits<int>::max();
    auto graph = makeGraph();
    graph->children[1]->add("late")->buddy = graph->children[0]->children[0].get();
    struct Case {
        const char* what;
        std::unique_ptr<Node> root;
        bool sameAsUnbounded;
    };
    Case cases[] = {
        {"tree with cycles", std::move(graph), true},
        {"short chain", conditionalChain(Archiver::DeferredNesting / 2), true},
        {"chain past the bound", conditionalChain(4 * Archiver::DeferredNesting), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Archiver::archivedDataWithRootObject(c.root.get());
        // The default bound changes the bytes only when a graph nests past it: the tree and the
        // short chain write the same bytes as with no bound, the long chain does not.
        EXPECT_EQ(archivedNestingAtMost(*c.root, unbounded) == bytes, c.sameAsUnbounded);
        // Whatever the depth its objects' units wait for, an archive reads
        // back to the same graph, which writes the same bytes again.
        for (const int depth : {0, 1, 3, unbounded}) {
            SCOPED_TRACE(depth);
            const std::string written = archivedNestingAtMost(*c.root, depth);
            const auto back = Unarchiver::unarchiveObjectWithData<Node>(written);
            ASSERT_TRUE(back);
            // Whatever depth wrote the archive, the read graph written again with the default
            // bound gives the default bytes.
            EXPECT_TRUE(Archiver::archivedDataWithRootObject(back.get()) == bytes);
        }
    }
}

TEST_F(ArchiverTest, ConditionalObjectsOutsideARootArchive)
{
    Node x("x");
    Archiver a;
    // Outside a root archive the archiver does not look ahead, so a conditional object not written
    // yet goes out as nil even though it is written next.
    a.encodeConditionalObject(&x); // not written yet: nil
    a.encodeObject(&x);
    a.encodeConditionalObject(&x); // written before: a back reference
    Unarchiver u(a.data());
    EXPECT_EQ(u.decodeObject(), nullptr);
    Object* first = u.decodeObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(u.decodeObject(), first);
    EXPECT_TRUE(u.isAtEnd());
}

// A finished archive keeps its bytes but no longer knows which objects it
// holds: writing one again would read back as a second copy, so it throws.
TEST_F(ArchiverTest, AFinishedArchiveKeepsItsBytesAndTakesNoMoreObjects)
{
    auto graph = makeGraph();
    Archiver a;
    a.encodeRootObject(graph.get());
    const std::string before(a.bytes());
    a.finish();
    EXPECT_EQ(a.bytes(), before);
    EXPECT_EQ(before, Archiver::archivedDataWithRootObject(graph.get()));
    // A nil object and plain units need no table.
    a.encodeObject(nullptr);
    const int written = 7;
    a.encodeValueOfObjCType("i", &written);
    Unarchiver u(a.data());
    auto* root = dynamic_cast<Node*>(u.decodeObject());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->children.size(), graph->children.size());
    EXPECT_EQ(u.decodeObject(), nullptr);
    int seven = 0;
    u.decodeValueOfObjCType("i", &seven);
    EXPECT_EQ(seven, 7);
    EXPECT_TRUE(u.isAtEnd());

    Node later("later");
    // After finish the archiver no longer knows its objects, so any object or root object it is
    // given, conditional or not, is a programming error.
    EXPECT_THROW(a.encodeObject(graph.get()), std::logic_error);
    EXPECT_THROW(a.encodeConditionalObject(&later), std::logic_error);
    EXPECT_THROW(a.encodeRootObject(&later), std::logic_error);
}

TEST_F(ArchiverTest, ArchiveRootObjectWritesAFile)
{
    auto graph = makeGraph();
    std::string path = kit::FileManager::uniqueTemporaryPath("archive");
    // archiveRootObject writes the root archive to the path and answers false, not an exception,
    // when the file cannot be written: here path is a file, so no folder can lie under it.
    ASSERT_TRUE(Archiver::archiveRootObject(graph.get(), path));
    auto contents = kit::FileManager::contentsAtPath(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(*contents, Archiver::archivedDataWithRootObject(graph.get()));
    EXPECT_FALSE(Archiver::archiveRootObject(graph.get(), path + "/no/such/folder/file"));
    kit::FileManager::removeFileAtPath(path);
}

TEST_F(ArchiverTest, ObjectsHaveOneOwnerAtMost)
{
    kit::String s("shared");
    Archiver a;
    a.encodeObject(&s);
    a.encodeObject(&s);
    a.encodeObject(&s);

    Unarchiver u(a.data());
    // Three units of the same object: the first decodes owned, and the second must not hand out a
    // second owner.
    auto owned = u.decodeOwnedObject<kit::String>();
    ASSERT_TRUE(owned);
    EXPECT_THROW(u.decodeOwnedObject<kit::String>(), kit::Exception);
    Unarchiver v(a.data());
    Object* weak = v.decodeObject();
    // Asking for the wrong class throws, yet the object read before still sits unclaimed, and
    // claim answers that same object owned.
    EXPECT_THROW(v.decodeOwnedObject<kit::Number>(), kit::Exception); // wrong class
    auto claimed = v.claim<kit::String>(weak);                       // still in the pool
    EXPECT_EQ(claimed.get(), weak);
    EXPECT_THROW(v.decodeSharedObject<kit::String>(), kit::Exception);

    Unarchiver w(a.data());
    // A shared object answers the same shared_ptr each time; once shared it cannot then be owned.
    auto sh1 = w.decodeSharedObject<kit::String>();
    auto sh2 = w.decodeSharedObject<kit::String>();
    EXPECT_EQ(sh1, sh2);
    EXPECT_THROW(w.decodeOwnedObject<kit::String>(), kit::Exception);
}

TEST_F(ArchiverTest, HostileStreamsCannotMakeOwnershipCycles)
{
    // Node graphs whose child lists loop back: written from borrowed
    // pointers, then read by a class that claims every child.
    auto archiveWithBorrowedChildren = [](const std::function<void(Node&, Node&)>& link) {
        Node a("a"), b("b");
        link(a, b);
        std::string bytes = Archiver::archivedDataWithRootObject(&a);
        for (Node* n : {&a, &b})
            for (auto& c : n->children)
                (void)c.release();
        return bytes;
    };
    const std::pair<const char*, std::function<void(Node&, Node&)>> loops[] = {
        {"a owns itself", [](Node& a, Node&) { a.children.emplace_back(&a); }},
        {"a owns b owns a",
         [](Node& a, Node& b) {
             a.children.emplace_back(&b);
             b.children.emplace_back(&a);
         }},
    };
    for (const auto& [what, link] : loops) {
        SCOPED_TRACE(what);
        Unarchiver u(archiveWithBorrowedChildren(link));
        try {
            u.decodeOwnedObject<Node>();
            ADD_FAILURE() << "an ownership cycle was accepted";
        } catch (const kit::Exception& e) {
            // The decoder must refuse with a reason naming a cycle rather than give an object
            // ownership of itself.
            EXPECT_NE(e.reason().find("cycle"), std::string::npos) << e.reason();
        }
    }

    // A container claiming its elements is their owner, wherever it is called.
    kit::Array self;
    self.addObject(&self);
    Unarchiver u(Archiver::archivedDataWithRootObject(&self));
    auto* array = dynamic_cast<kit::Array*>(u.decodeObject());
    ASSERT_NE(array, nullptr);
    // The decoded array lists itself, so claiming its elements would make it its own owner; that
    // throws.
    EXPECT_THROW(array->claimElements(u), kit::Exception);
}

// Many more objects than a decoder has just made: what it knows of each one
// (claimed, shared, its owner) holds however long ago the object was read.
TEST_F(ArchiverTest, OwnershipHoldsForObjectsReadLongBefore)
{
    // Claimed in the order read, and against it, a few or thousands of
    // objects after they were read; with a document's number of objects,
    // more than the decoder made room for from the archive's size, its
    // tables grow out of the heap into mappings of their own and on.
    for (const int Count : {200, 5000, 140000}) {
        SCOPED_TRACE(Count);
        std::vector<std::unique_ptr<kit::String>> strings;
        Archiver ar;
        for (int i = 0; i < Count; ++i) {
            strings.push_back(std::make_unique<kit::String>("s" + std::to_string(i)));
            ar.encodeObject(strings.back().get());
        }
        // The odd-numbered strings are written again as back references, to be read later as
        // shared objects.
        for (int i = 1; i < Count; i += 2)
            ar.encodeObject(strings[std::size_t(i)].get()); // back references

        Unarchiver u(ar.data());
        std::vector<Object*> read;
        for (int i = 0; i < Count; ++i)
            read.push_back(u.decodeObject());
        // Evens by fours upwards, then from Count - 2 downwards by fours: for Count 200 that is 0,
        // 4, ..., 196, then 198, 194, ..., 2, every even index once, which is Count / 2 claims.
        std::vector<int> order;
        for (int i = 0; i < Count; i += 4)
            order.push_back(i);
        for (int i = Count - 2; i >= 0; i -= 4)
            order.push_back(i);
        std::vector<std::unique_ptr<kit::String>> claimed;
        for (const int i : order) {
            claimed.push_back(u.claim<kit::String>(read[std::size_t(i)]));
            EXPECT_EQ(claimed.back().get(), read[std::size_t(i)]);
            EXPECT_EQ(claimed.back()->value(), "s" + std::to_string(i));
        }
        EXPECT_EQ(claimed.size(), std::size_t(Count / 2));
        // Each even object is owned by now, so a second claim must throw, however long ago it was
        // read.
        for (int i = 0; i < Count; i += 2)
            EXPECT_THROW(u.claim<kit::String>(read[std::size_t(i)]), kit::Exception) << i;
        for (int i = 1; i < Count; i += 2) {
            auto shared = u.decodeSharedObject<kit::String>();
            EXPECT_EQ(shared.get(), read[std::size_t(i)]);
            // share answers the same shared_ptr as the decoded back reference, so both uses of the
            // object have one owner.
            EXPECT_EQ(shared, u.share<kit::String>(read[std::size_t(i)]));
        }
        EXPECT_THROW(u.claim<kit::String>(read[1]), kit::Exception); // shared
        // Every object was claimed or shared, so nothing is left over.
        EXPECT_TRUE(u.releaseUnclaimed().empty());
    }

    // A ring of owners longer than that: the last node owns the first, found
    // only by following every owner back.
    constexpr int Ring = 40;
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < Ring; ++i)
        nodes.push_back(std::make_unique<Node>("n" + std::to_string(i)));
    // Node i owns node i + 1, and the last owns node 0; the cycle shows only after following forty
    // owners.
    for (int i = 0; i < Ring; ++i)
        nodes[std::size_t(i)]->children.emplace_back(nodes[std::size_t((i + 1) % Ring)].get());
    const std::string ring = Archiver::archivedDataWithRootObject(nodes[0].get());
    // Released after writing, so the vector alone still owns the nodes when they are destroyed.
    for (auto& n : nodes)
        (void)n->children.front().release();
    Unarchiver r(ring);
    try {
        r.decodeOwnedObject<Node>();
        ADD_FAILURE() << "an ownership cycle was accepted";
    } catch (const kit::Exception& e) {
        EXPECT_NE(e.reason().find("cycle"), std::string::npos) << e.reason();
    }
}

// The decoder gives back the memory of its own copy of the bytes as it
// reads (a string's or a file's): every object of an archive several times
// that step long still reads whole, up to its last letter, and bytes it
// borrowed stay the caller's, untouched.
TEST_F(ArchiverTest, ALargeArchiveReadsWholeWhileItsBytesAreGivenBack)
{
    Node root("root");
    std::size_t letters = 0;
    // Children are added until their names hold at least five MiB (5 << 20 bytes) of letters,
    // several times the step in which the decoder gives its memory back.
    for (int i = 0; letters < (std::size_t(5) << 20); ++i) {
        // Lengths that put object edges at every offset of a page.
        std::string name = std::to_string(i) + std::string(std::size_t(i % 613), char('a' + i % 26));
        letters += name.size();
        root.add(std::move(name));
    }
    const std::string bytes = Archiver::archivedDataWithRootObject(&root);
    ASSERT_GT(bytes.size(), std::size_t(5) << 20);
    const std::string before = bytes;

    auto same = [&](const Node& read) {
        ASSERT_EQ(read.children.size(), root.children.size());
        for (std::size_t i = 0; i < root.children.size(); ++i)
            ASSERT_EQ(read.children[i]->name, root.children[i]->name) << i;
    };
    {
        // An owned copy of the bytes; the next block reads the caller's string in place, and the
        // one after hands over the bytes of a file.
        Unarchiver owned{std::string(bytes)};
        same(*owned.decodeOwnedObject<Node>());
    }
    {
        Unarchiver borrowed(bytes, Unarchiver::BorrowBytes{});
        same(*borrowed.decodeOwnedObject<Node>());
    }
    {
        // As a document file is read: the file's bytes handed over.
        const std::string path = kit::FileManager::uniqueTemporaryPath("archive");
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, bytes));
        std::optional<kit::FileBytes> file = kit::FileManager::regularFileBytesAtPath(path);
        kit::FileManager::removeFileAtPath(path);
        ASSERT_TRUE(file);
        Unarchiver owned(std::move(*file));
        same(*owned.decodeOwnedObject<Node>());
    }
    // The borrowed reading must leave the caller's bytes as they were.
    EXPECT_TRUE(bytes == before);
}

TEST_F(ArchiverTest, AnOwnerMayBeDecodedInsideWhatItOwns)
{
    // item1's weak reference pulls item2 in first, item2's weak parent
    // pulls page2 in while item2 is still being decoded, and page2 claims
    // item2 then: legitimate, as documents do with columns and pages.
    Node root("root");
    Node* page1 = root.add("page1");
    Node* page2 = root.add("page2");
    Node* item1 = page1->add("item1");
    Node* item2 = page2->add("item2");
    item1->buddy = item2;
    // Items are read in the order item1, then item2 through item1's buddy, while page2 is still
    // unread; page2 must still claim item2 when it comes.
    auto back = Unarchiver::unarchiveObjectWithData<Node>(Archiver::archivedDataWithRootObject(&root));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->children.size(), 2u);
    Node* backItem2 = back->children[1]->children.at(0).get();
    EXPECT_EQ(back->children[0]->children.at(0)->buddy, backItem2);
    EXPECT_EQ(backItem2->parent, back->children[1].get());
}

TEST_F(ArchiverTest, ReleaseUnclaimedHandsBackOrphans)
{
    kit::String a("a"), b("b");
    kit::Number n(3);
    Archiver ar;
    ar.encodeObject(&a);
    ar.encodeObject(&b);
    ar.encodeObject(&n);

    Unarchiver u(ar.data());
    // Two objects read without claiming and one claimed; releaseUnclaimed hands out only the first
    // two, in the order read.
    Object* weakA = u.decodeObject();
    Object* weakB = u.decodeObject();
    auto owned = u.decodeOwnedObject<kit::Number>();
    auto orphans = u.releaseUnclaimed();
    ASSERT_EQ(orphans.size(), 2u);
    EXPECT_EQ(orphans[0].get(), weakA);
    EXPECT_EQ(orphans[1].get(), weakB);
    // Once released, the object belongs to the caller, so the decoder refuses to claim it; a
    // second release finds nothing.
    EXPECT_THROW(u.claim(weakA), kit::Exception);
    EXPECT_TRUE(u.releaseUnclaimed().empty());
}

TEST_F(ArchiverTest, ReplacementsOwnedByTheDecoderOrElsewhere)
{
    Legacy old;
    old.value = 4;
    FakeFont* font = FakeFont::intern("Helvetica", 12);
    Archiver a;
    a.encodeObject(&old);
    // Each object is written twice, so the second of each pair is a back reference.
    a.encodeObject(&old);
    a.encodeObject(font);
    a.encodeObject(font);
    std::string bytes = a.data();

    Object* fromFirst = nullptr;
    {
        Unarchiver u(bytes);
        auto modern = u.decodeOwnedObject<Modern>();
        ASSERT_TRUE(modern);
        EXPECT_EQ(modern->value, 40);
        EXPECT_EQ(u.decodeObject(), modern.get()); // back references answer the replacement
        fromFirst = u.decodeObject();
        // The font is the interned instance, not an object the decoder made.
        EXPECT_EQ(fromFirst, font); // the interned font itself
        EXPECT_EQ(u.decodeObject(), font);
    }
    // A second archive, read by another decoder, interns to the same font;
    // the first decoder did not delete it.
    Unarchiver u2(bytes);
    u2.decodeObject();
    u2.decodeObject();
    // The interned font is owned by its table, so claiming it as owned throws.
    EXPECT_THROW(u2.decodeOwnedObject<FakeFont>(), kit::Exception); // owned elsewhere
    Unarchiver u3(bytes);
    u3.decodeObject();
    u3.decodeObject();
    // A third decoder still answers the same interned font, so the first decoder's end left it in
    // place.
    EXPECT_EQ(u3.decodeObject(), fromFirst);
    EXPECT_EQ(FakeFont::intern("Helvetica", 12)->name, "Helvetica");
}

// A stored named colour reads as the program's own instance, owned
// elsewhere; asked for again and again (as every style asks for its colour)
// it is the same object with the same owner each time, and outlives the
// decoder. A colour of the archive's own is shared by the decoder.
TEST_F(ArchiverTest, ColoursOwnedElsewhereShareTheirOwnerEveryTime)
{
    const kit::ColorRef own = kit::Color::colorWithGray(0.25f);
    Archiver a;
    for (int i = 0; i < 3; ++i) {
        // Three rounds of a colour of this archive's own and a named shared colour.
        a.encodeObject(own.get());
        a.encodeObject(kit::Color::blackColor().get());
    }
    const std::string bytes = a.data();
    // Two shared_ptrs share an owner when neither orders before the other, that is, when they use
    // the same control block.
    auto sameOwner = [](const auto& x, const auto& y) { return !x.owner_before(y) && !y.owner_before(x); };
    std::shared_ptr<const kit::Color> black, grey;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Unarchiver u(bytes);
        for (int k = 0; k < 3; ++k) {
            auto g = u.decodeSharedObject<kit::Color>();
            auto b = u.decodeSharedObject<kit::Color>();
            ASSERT_TRUE(b && g);
            EXPECT_EQ(b.get(), kit::Color::blackColor().get());
            EXPECT_TRUE(sameOwner(b, kit::Color::blackColor()));
            // The grey is the archive's own colour, a new object with the same grey level, not the
            // one written.
            EXPECT_NE(g.get(), own.get());
            EXPECT_FLOAT_EQ(g->grayLevel(), 0.25f);
            // From the second round on, the grey is the same object and owner as the round before;
            // across decoders only the black colour is compared.
            if (k > 0) {
                EXPECT_EQ(g.get(), grey.get());
                EXPECT_TRUE(sameOwner(g, grey));
            }
            black = b;
            grey = g;
        }
        EXPECT_TRUE(u.isAtEnd());
    }
    // The decoders are gone: what they handed out stays.
    EXPECT_EQ(black.get(), kit::Color::blackColor().get());
    EXPECT_FLOAT_EQ(grey->grayLevel(), 0.25f);
}

TEST_F(ArchiverTest, AnObjectThatRefusesItselfDecodesAsNil)
{
    Refuser r;
    Archiver a;
    a.encodeObject(&r);
    a.encodeObject(&r);
    a.encodeString("next");
    Unarchiver u(a.data());
    EXPECT_EQ(u.decodeObject(), nullptr);
    // The back reference to the refused object reads as nil too, and the skipped units leave the
    // stream at the next string.
    EXPECT_EQ(u.decodeObject(), nullptr); // back reference to it
    EXPECT_EQ(u.decodeString(), std::optional<std::string>("next"));
    EXPECT_TRUE(u.isAtEnd());
}

TEST_F(ArchiverTest, ClassesMustReadExactlyWhatTheyWrote)
{
    Greedy greedy;
    Lazy lazy;
    for (const Object* o : std::initializer_list<const Object*>{&greedy, &lazy}) {
        SCOPED_TRACE(o->className());
        Archiver a;
        a.encodeObject(o);
        int after = 9;
        a.encodeValueOfObjCType("i", &after);
        Unarchiver u(a.data());
        // Both read a wrong number of units, and both throw; the int written after them is never
        // reached.
        EXPECT_THROW(u.decodeObject(), kit::Exception);
    }

    Trailing t;
    t.values = {1, 2, 3};
    // Reads as many values as were written, through isAtEnd, so the copy has the same list.
    auto copy = Unarchiver::unarchiveObjectWithData<Trailing>(Archiver::archivedDataWithRootObject(&t));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->values, t.values);
}

TEST_F(ArchiverTest, ClassVersionsAreStored)
{
    Versioned v;
    kit::String s("x");
    Archiver a;
    EXPECT_EQ(a.versionForClassName("ArchTestVersioned"), 3);
    // The archiver answers the registered version of a known class and nothing for an unknown one.
    EXPECT_EQ(a.versionForClassName("NoSuchClass"), std::nullopt);
    a.encodeObject(&v);
    a.encodeObject(&s);
    std::string bytes = a.data();

    // The stored version, not today's registered one.
    kit::registerClass<Versioned>("ArchTestVersioned", 4);
    Unarchiver u(bytes);
    // The decoder answers a class version only once the class is met in the archive, and then the
    // stored one: 3, not the 4 registered now.
    EXPECT_EQ(u.versionForClassName("ArchTestVersioned"), std::nullopt); // not met yet
    u.decodeObject();
    EXPECT_EQ(u.versionForClassName("ArchTestVersioned"), 3);
    EXPECT_EQ(u.versionForClassName("String"), std::nullopt);
    u.decodeObject();
    // String's stored version is 0.
    EXPECT_EQ(u.versionForClassName("String"), 0);
    EXPECT_EQ(u.versionForClassName("NoSuchClass"), std::nullopt);
    // Restores the registration other tests expect.
    kit::registerClass<Versioned>("ArchTestVersioned", 3);
}

TEST_F(ArchiverTest, TheDocumentVersionTravelsWithItsCoder)
{
    VersionProbe root;
    root.stored = 2.5f;
    root.child = std::make_unique<VersionProbe>();
    const std::string document = Archiver::archivedDataWithRootObject(&root);
    VersionProbe clip;
    const std::string pasteboard = Archiver::archivedDataWithRootObject(&clip);

    Archiver writing;
    // A fresh coder answers -1000 on both sides until a version is set.
    EXPECT_EQ(writing.openFileVersion(), -1000.0f);
    Unarchiver reading(document);
    EXPECT_EQ(reading.openFileVersion(), -1000.0f);
    auto back = reading.decodeOwnedObject<VersionProbe>();
    ASSERT_TRUE(back && back->child);
    EXPECT_EQ(back->seen, 2.5f);
    EXPECT_EQ(back->child->seen, 2.5f);
    // Pasteboard data read while that document is open is no document.
    auto pasted = Unarchiver::unarchiveObjectWithData<VersionProbe>(pasteboard);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->seen, -1000.0f);
    EXPECT_EQ(reading.openFileVersion(), 2.5f);

    // Per this table, the idle -1000, 3.0 and 100 count as current, while 2.5, 2.99 and -1 do not.
    const std::pair<float, bool> current[] = {{-1000.0f, true}, {2.5f, false}, {2.99f, false}, {3.0f, true},
                                              {100.0f, true},   {-1.0f, false}};
    for (const auto& [version, isCurrent] : current)
        EXPECT_EQ(kit::isCurrentFileVersion(version), isCurrent) << version;
}

TEST_F(ArchiverTest, UnknownClassesThrowUnlessSubstituted)
{
    GhostA ghost;
    std::string bytes = Archiver::archivedDataWithRootObject(&ghost);
    auto at = bytes.find("ArchTestGhostA");
    ASSERT_NE(at, std::string::npos);
    // "ArchTestGhostA" has fourteen letters, so index 13 is its last letter, the A; the archive
    // then names a class that was never registered.
    bytes[at + 13] = 'B'; // now a class nobody registered

    Unarchiver u(bytes);
    try {
        u.decodeObject();
        ADD_FAILURE() << "an unknown class was accepted";
    } catch (const kit::Exception& e) {
        EXPECT_EQ(e.name(), kit::ArchiverArchiveInconsistencyException);
        EXPECT_NE(e.reason().find("class not found"), std::string::npos) << e.reason();
    }

    Unarchiver sub(bytes);
    // Maps the archive's class name to the registered GhostA before reading, so the object reads
    // as GhostA, and the version is looked up by the archive's name.
    sub.decodeClassName("ArchTestGhostB", "ArchTestGhostA");
    EXPECT_EQ(sub.classNameDecodedForArchiveClassName("ArchTestGhostB"), "ArchTestGhostA");
    auto g = sub.decodeOwnedObject<GhostA>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->value, 5);
    EXPECT_EQ(sub.versionForClassName("ArchTestGhostB"), 0);
}

TEST_F(ArchiverTest, NestingIsBoundedWhenWritingAndReading)
{
    // Deeper than a thread's stack holds (a document's columns nest one in
    // the next, page after page): the rest goes on on a fresh stack, both ways.
    for (const int deepLength : {2000, 40000}) {
        SCOPED_TRACE(deepLength);
        auto deep = linkChain(deepLength);
        std::string bytes = Archiver::archivedDataWithRootObject(deep.get());
        // Chains of 2000 and 40000 links write and read back whole, however deep one thread's
        // stack is.
        auto back = Unarchiver::unarchiveObjectWithData<Link>(bytes);
        EXPECT_EQ(chainLength(back.get()), deepLength);
    }

    // On a thread whose stack holds only a few levels.
    struct SmallStackRun {
        std::unique_ptr<Link> deep;
        int length = 0;
        std::string error;
    } run{linkChain(3000), 0, {}};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // A 512 KiB stack for a 3000-link chain; errors are kept as text in run, since an exception
    // must not leave the thread.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    // A captureless lambda converts to the plain function pointer pthread_create needs; its
    // context is run.
    auto body = [](void* context) -> void* {
        auto& r = *static_cast<SmallStackRun*>(context);
        try {
            std::string bytes = Archiver::archivedDataWithRootObject(r.deep.get());
            auto back = Unarchiver::unarchiveObjectWithData<Link>(bytes);
            for (const Link* link = back.get(); link; link = link->next.get())
                ++r.length;
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.length, 3000);

    // The bound itself, thrown from deep inside and caught here.
    auto tooDeep = linkChain(Coder::MaxObjectNesting + 1);
    try {
        Archiver::archivedDataWithRootObject(tooDeep.get());
        ADD_FAILURE() << "a chain past the bound was archived";
    } catch (const kit::Exception& e) {
        EXPECT_NE(e.reason().find("nested deeper than " + std::to_string(Coder::MaxObjectNesting)), std::string::npos)
            << e.reason();
    }
}

// The crash save runs on the signal's own stack and measures it at every
// object: asking the system for it each time made the crash copy of a
// document of thousands of pages overrun the time it is given.
struct SignalRun {
    const Object* wide = nullptr;
    const Object* deep = nullptr;
    std::string wideBytes;
    std::string deepBytes;
    std::string error;
    // Stays -1 unless the handler ran and measured the queries.
    int queries = -1;
};
// A signal handler only gets the signal number, so the data it works on is reached through this
// global, set just before the signal is raised.
SignalRun* signalRun = nullptr;

void archiveInHandler(int)
{
    SignalRun& r = *signalRun;
    const int before = signalStackQueries;
    // Exceptions are caught in the handler and kept as text, so none unwinds out of it.
    try {
        r.wideBytes = Archiver::archivedDataWithRootObject(r.wide);
        r.deepBytes = Archiver::archivedDataWithRootObject(r.deep);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    // The queries made while both archives were written, wide and deep together.
    r.queries = signalStackQueries - before;
}

// Thousands of objects coded on the signal's stack itself, and a chain
// that goes on on fresh stacks from there.
TEST_F(ArchiverTest, AHandlerOnItsOwnStackArchivesAsItsThreadDoesAskingForThatStackOnce)
{
    Node wide("wide");
    for (int i = 0; i < 5000; ++i)
        wide.add("child " + std::to_string(i));
    auto deep = linkChain(20000);
    const std::string expectedWide = Archiver::archivedDataWithRootObject(&wide);
    const std::string expectedDeep = Archiver::archivedDataWithRootObject(deep.get());
    // A two MiB alternate stack; installing it goes through the sigaltstack above with a non-null
    // stack, so it is not counted.
    std::vector<char> room(std::size_t(2) << 20);
    stack_t own{};
    own.ss_sp = room.data();
    own.ss_size = room.size();
    stack_t previous{};
    ASSERT_EQ(::sigaltstack(&own, &previous), 0);
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = &archiveInHandler;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK runs the handler on room, so both archives are written on that stack.
    action.sa_flags = SA_ONSTACK;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
    SignalRun run;
    run.wide = &wide;
    run.deep = deep.get();
    signalRun = &run;
    ::raise(SIGUSR1);
    ::sigaction(SIGUSR1, &old, nullptr);
    ::sigaltstack(&previous, nullptr);
    signalRun = nullptr;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.wideBytes, expectedWide);
    EXPECT_EQ(run.deepBytes, expectedDeep);
    // Thousands of objects, and at most one question for the signal stack in force.
    EXPECT_GE(run.queries, 0);
    EXPECT_LE(run.queries, 1);
}

// ---- Damaged input

std::string varint(std::uint64_t v)
{
    std::string s;
    while (v >= 0x80) {
        // char keeps the low eight bits: the next seven bits of the value with the continuation
        // bit set.
        s.push_back(char(v | 0x80));
        v >>= 7;
    }
    s.push_back(char(v));
    return s;
}

// The magic and the format byte the decoder accepts; the "wrong magic" and "unknown format
// version" cases change one byte of this.
std::string header()
{
    return std::string("SCRVTS\x01", 7);
}

// A unit prefix bringing a new shared string.
std::string newString(const std::string& s)
{
    // The number 1 brings a new string and 0 ends an object's units, so a shared string already
    // brought is named from 2 up, as the level bytes further down use 2 for "@".
    return varint(1) + varint(s.size()) + s;
}

// Lengths and references whose numbers take one, two, three and four bytes
// in the stream, on both sides of each edge.
TEST_F(ArchiverTest, NumbersOfEveryWidthAreWrittenShortestAndReadBack)
{
    // The number written is the length plus one: 126 and 127 give 127 and 128, one and two bytes;
    // 16382 and 16383 give 16383 and 16384, two and three bytes; 2097150 and 2097151 give 2097151
    // and 2097152, three and four bytes.
    for (std::size_t length : {std::size_t(0), std::size_t(126), std::size_t(127), std::size_t(16382),
                               std::size_t(16383), std::size_t(2097150), std::size_t(2097151)}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'w');
        Archiver a;
        a.encodeValuesOfObjCTypes("*", text);
        const std::string prefix = header() + newString("*");
        const std::string number = varint(length + 1);
        const std::string& bytes = a.data();
        ASSERT_EQ(bytes.size(), prefix.size() + number.size() + length);
        EXPECT_EQ(bytes.substr(0, prefix.size() + number.size()), prefix + number);

        Unarchiver u(bytes);
        std::string back;
        u.decodeValuesOfObjCTypes("*", &back);
        EXPECT_TRUE(back == text);
        // Cut inside the number, or just after it when letters follow.
        for (std::size_t cut = prefix.size(); cut < std::min(bytes.size(), prefix.size() + number.size() + 1); ++cut) {
            SCOPED_TRACE(cut);
            Unarchiver cutShort(bytes.substr(0, cut));
            std::string s;
            EXPECT_THROW(cutShort.decodeValuesOfObjCTypes("*", &s), kit::Exception);
        }
    }
    // A number written longer than it needs reads as its value, as it did.
    for (const std::string& written : {std::string("\x04", 1), std::string("\x84\x00", 2),
                                     std::string("\x84\x80\x00", 3), std::string("\x84\x80\x80\x00", 4)}) {
        // Each of these encodes 4 at a different width, one more than the three letters that
        // follow, so each must read as "abc".
        Unarchiver u(header() + newString("*") + written + "abc");
        std::string s;
        u.decodeValuesOfObjCTypes("*", &s);
        EXPECT_EQ(s, "abc");
    }

    // Back references to objects written tens of thousands of objects
    // before.
    Node root("root");
    constexpr int Count = 40000;
    for (int i = 0; i < Count; ++i)
        root.add(std::to_string(i));
    for (int i = 0; i < Count; ++i)
        root.children[std::size_t(i)]->buddy = root.children[std::size_t(i) * 7919 % Count].get();
    Unarchiver u(Archiver::archivedDataWithRootObject(&root));
    std::unique_ptr<Node> read = u.decodeOwnedObject<Node>();
    ASSERT_EQ(read->children.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i) {
        const Node& child = *read->children[std::size_t(i)];
        ASSERT_EQ(child.name, std::to_string(i));
        ASSERT_EQ(child.parent, read.get());
        ASSERT_EQ(child.buddy, read->children[std::size_t(i) * 7919 % Count].get()) << i;
    }
}

TEST_F(ArchiverTest, DamagedStreamsFailCleanly)
{
    // Class-record bytes for ArchTestLink, built as the other cases below build theirs for the
    // class they name.
    std::string linkClass = varint(0) + newString("ArchTestLink") + std::string(4, '\0');
    // Deeply nested new objects: "@" then a new Link, again and again.
    std::string deep = header() + newString("@") + varint(1) + linkClass;
    const std::string level = "\x02\x01\x01"; // "@", a new object, class 0
    // Three times the nesting bound, so the read must stop on the bound and not run out of bytes
    // or stack.
    for (int i = 0; i < 3 * Coder::MaxObjectNesting; ++i)
        deep += level;

    struct Damaged {
        const char* what;
        std::string bytes;
        std::function<void(Unarchiver&)> read;
    };
    auto readObject = [](Unarchiver& u) { u.decodeObject(); };
    auto readString = [](Unarchiver& u) { std::string s; u.decodeValuesOfObjCTypes("*", &s); };
    // Cases of damaged bytes, each meant to fail in a different check: header, references, forms
    // of object records, lengths far beyond the bytes, counts, nesting, and units that a refused
    // object leaves to skip.
    const Damaged cases[] = {
        {"empty", "", readObject},
        {"wrong magic", "SCRVTX\x01" + newString("@") + varint(0), readObject},
        {"unknown format version", std::string("SCRVTS\x02", 7) + newString("@") + varint(0), readObject},
        {"header only", header(), readObject},
        {"wrong type string", header() + newString("i") + std::string(4, '\0'), readObject},
        {"end marker outside an object", header() + varint(0), readObject},
        {"bad shared-string index", header() + varint(7), readObject},
        {"bad back reference", header() + newString("@") + varint(2 + 5), readObject},
        {"bad class reference", header() + newString("@") + varint(1) + varint(3), readObject},
        {"class without a name", header() + newString("@") + varint(1) + varint(0) + varint(0), readObject},
        {"object named for later whose units never come",
         header() + newString("@") + varint(1) + varint(0) + varint(0) + varint(1) + varint(0) +
             newString("ArchTestNode") + std::string(4, '\0'),
         readObject},
        {"units of an object never named", header() + newString("@") + varint(1) + varint(0) + varint(0) +
                                                varint(2) + varint(2) + varint(0),
         readObject},
        {"object record of an unknown form",
         header() + newString("@") + varint(1) + varint(0) + varint(0) + varint(3), readObject},
        // The node's first child, named for later, is claimed by the node;
        // units then given for it would write into what its owner holds.
        {"units of an object its owner took already",
         header() + newString("@") + varint(1) + varint(0) + newString("ArchTestNode") + std::string(4, '\0') +
             newString("*") + varint(2) + "r" + newString("i") + std::string("\x02\x00\x00\x00", 4) + varint(2) +
             varint(1) + varint(0) + varint(0) + varint(1) + varint(1) + varint(2) + varint(1) + varint(0) +
             varint(0) + varint(2) + varint(3) + newString("*") + varint(2) + "c",
         readObject},
        {"string length 2^31", header() + newString("*") + varint(0x80000001ull) + "abc", readString},
        {"string length 2^63", header() + newString("*") + varint(0x8000000000000001ull) + "abc", readString},
        {"shared-string length 2^63", header() + varint(1) + varint(0x8000000000000000ull) + "@", readObject},
        {"bytes length 2^63", header() + newString("[c]") + varint(0x8000000000000000ull) + "x",
         [](Unarchiver& u) { u.decodeBytes(); }},
        {"varint longer than 64 bits", header() + std::string(10, '\xff') + "\x01", readObject},
        {"array count 2^31",
         header() + newString("@") + varint(1) + varint(0) + newString("Array") + std::string(4, '\0') +
             newString("i") + std::string("\xff\xff\xff\x7f", 4),
         readObject},
        {"dictionary count 2^31",
         header() + newString("@") + varint(1) + varint(0) + newString("Dictionary") + std::string(4, '\0') +
             newString("i") + std::string("\x00\x00\x00\x80", 4),
         readObject},
        {"vector count 2^31 before allocating", header() + newString("[2147483648f]") + "xxxx",
         [](Unarchiver& u) { u.decodeVectorOfObjCType<float>("f", std::size_t(1) << 31); }},
        {"vector count 2^62 before allocating", header(),
         [](Unarchiver& u) { u.decodeVectorOfObjCType<double>("d", std::size_t(1) << 62); }},
        {"units counted beyond the bytes left", header() + newString("@"),
         [](Unarchiver& u) { u.checkUnitCount("@", std::size_t(1) << 40); }},
        {"deep nesting", deep, readObject},
        {"colour in an unknown space",
         header() + newString("@") + varint(1) + varint(0) + newString("Color") + std::string(4, '\0') +
             newString("c[4f]f%") + "\x09" + std::string(20, '\0') + varint(0) + varint(0),
         readObject},
        {"nil element in an array",
         header() + newString("@") + varint(1) + varint(0) + newString("Array") + std::string(4, '\0') +
             newString("i") + std::string("\x01\x00\x00\x00", 4) + newString("@") + varint(0) + varint(0),
         readObject},
        {"unknown kind of number",
         header() + newString("@") + varint(1) + varint(0) + newString("Number") + std::string(4, '\0') +
             newString("c") + "\x07" + varint(0),
         readObject},
        {"skipped unit of an unarchivable type",
         header() + newString("@") + varint(1) + varint(0) + newString("ArchTestRefuser") + std::string(4, '\0') +
             newString("i") + std::string(4, '\0') + newString("^i") + std::string(8, '\0') + varint(0),
         readObject},
        {"skipped array longer than the bytes left",
         header() + newString("@") + varint(1) + varint(0) + newString("ArchTestRefuser") + std::string(4, '\0') +
             newString("i") + std::string(4, '\0') + newString("[4000000000i]") + std::string(64, '\0'),
         readObject},
        {"skipped array too large to lay out",
         header() + newString("@") + varint(1) + varint(0) + newString("ArchTestRefuser") + std::string(4, '\0') +
             newString("i") + std::string(4, '\0') + newString("[4000000000{?=[4000000000i]}]") + varint(0),
         readObject},
    };
    // The decoder is made inside the try as well, so a header refused at construction counts as
    // clean failure, and each failure must be an ArchiverArchiveInconsistencyException.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Unarchiver u(c.bytes);
            c.read(u);
            ADD_FAILURE() << "damaged input was accepted";
        } catch (const kit::Exception& e) {
            EXPECT_EQ(e.name(), kit::ArchiverArchiveInconsistencyException);
        }
    }
}

TEST_F(ArchiverTest, DeepNestingFailsOnTheBound)
{
    std::string bytes = header() + newString("@") + varint(1) + varint(0) + newString("ArchTestLink") +
                        std::string(4, '\0');
    const std::string level = "\x02\x01\x01"; // "@", a new object, class 0
    // Twice MaxObjectNesting levels: the reason must name the nesting, not some later failure.
    for (int i = 0; i < 2 * Coder::MaxObjectNesting; ++i)
        bytes += level;
    Unarchiver u(bytes);
    try {
        u.decodeObject();
        ADD_FAILURE() << "accepted";
    } catch (const kit::Exception& e) {
        EXPECT_NE(e.reason().find("nested deeper"), std::string::npos) << e.reason();
    }
}

TEST_F(ArchiverTest, EveryTruncationFails)
{
    std::string bytes = representativeArchive();
    // Every prefix, from the empty one to one byte short of the whole, must throw; check is false
    // so the reads assert nothing.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<std::unique_ptr<Object>> keep;
        EXPECT_THROW(
            {
                Unarchiver u(bytes.substr(0, n));
                readRepresentative(u, false, keep);
            },
            kit::Exception);
        // Borrowed bytes of their own, so that a read past them is caught.
        const std::string prefix = bytes.substr(0, n);
        // prefix owns exactly n bytes, so a read past its end touches memory outside the string,
        // which the memory checkers report.
        std::vector<std::unique_ptr<Object>> borrowedKeep;
        EXPECT_THROW(
            {
                Unarchiver u(std::string_view(prefix), Unarchiver::BorrowBytes{});
                readRepresentative(u, false, borrowedKeep);
            },
            kit::Exception);
    }
}

TEST_F(ArchiverTest, FlippedBytesDecodeOrFailCleanly)
{
    std::string bytes = representativeArchive();
    // A fixed seed makes the flips the same on every run.
    std::mt19937 random(20240601);
    int failures = 0, decodes = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            std::string damaged = bytes;
            // Three single-bit flips and one XOR with a value from 1 to 255 for each byte; a flip
            // value is never 0, so the byte always changes.
            unsigned char flip = k < 3 ? static_cast<unsigned char>(1u << (random() % 8))
                                       : static_cast<unsigned char>(1 + random() % 255);
            damaged[i] = char(damaged[i] ^ flip);
            std::vector<std::unique_ptr<Object>> keep;
            try {
                Unarchiver u(damaged);
                readRepresentative(u, false, keep);
                // Leftover objects are taken so that they are freed here with the decoded ones in
                // keep.
                auto rest = u.releaseUnclaimed();
                ++decodes;
            } catch (const kit::Exception&) {
                ++failures;
            }
        }
    }
    // Both outcomes happen; anything else (a crash, another exception, a
    // leak under ASan) fails the test.
    EXPECT_GT(failures, 0);
    EXPECT_GT(decodes, 0);
}

// What one read keeps belongs to its coder: two coders alive at once have
// their own, made on first use, and each goes with its coder.
TEST_F(ArchiverTest, ReadContextsBelongToTheirCoder)
{
    // Counts its own destruction through gone, so the test sees when each coder's context is
    // destroyed.
    struct Waiting {
        std::vector<int> list;
        int* gone = nullptr;
        ~Waiting()
        {
            if (gone)
                ++*gone;
        }
    };
    int gone = 0;
    {
        kit::Archiver out;
        out.encodeString("x");
        kit::Unarchiver first(out.data());
        {
            kit::Unarchiver second(out.data());
            // A context of a given type is made on the first readContext call for that coder and
            // answered again after, so the two coders each hold their own list.
            first.readContext<Waiting>().list.push_back(1);
            second.readContext<Waiting>().list.push_back(2);
            second.readContext<Waiting>().gone = &gone;
            EXPECT_EQ(&first.readContext<Waiting>(), &first.readContext<Waiting>());
            EXPECT_EQ(first.readContext<Waiting>().list, std::vector<int>{1});
            EXPECT_EQ(second.readContext<Waiting>().list, std::vector<int>{2});
            // Another type is another context.
            EXPECT_TRUE(first.readContext<std::vector<int>>().empty());
        }
        // second's context went with second, and first's is still alive with its list.
        EXPECT_EQ(gone, 1);
        first.readContext<Waiting>().gone = &gone;
        EXPECT_EQ(first.readContext<Waiting>().list, std::vector<int>{1});
    }
    // first's context went with first, so both have been destroyed once each.
    EXPECT_EQ(gone, 2);
}

} // namespace
