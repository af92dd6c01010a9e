/*
 * Implements the checking and caching half of the coder. It also provides the means to run deeply
 * nested coding on a stack of its own. The header's templates turn each C++ argument into an
 * ArgRef or OutRef. encodeValuesImpl, decodeValuesImpl and the array variants then parse the type
 * string once per coder through parsedUnit or arrayEntry, check every argument against its type,
 * turn nullptr and char arrays into the form their type asks for, and hand the unit to the virtual
 * encodeUnit or decodeUnit of the derived coder. The parse cache and its address-keyed memos are
 * per-coder state, while the chain of fresh stacks is per-thread state that stackNearlyExhausted
 * reads and runOnFreshStack pushes and pops.
 */
#include "core/Coder.h"

#include "core/Values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
// Set both for GCC's AddressSanitizer macro and for Clang's __has_feature test, so that the
// swapcontext switches below are announced to the sanitizer and it does not misjudge the fresh
// stack's frames.
#define KIT_ANNOTATE_STACK_SWITCHES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ANNOTATE_STACK_SWITCHES 1
#endif
#endif
#ifdef KIT_ANNOTATE_STACK_SWITCHES
#include <sanitizer/common_interface_defs.h>
#endif

namespace kit {

using coder_detail::ArgRef;
using coder_detail::Cat;
using coder_detail::Elem;
using coder_detail::OutRef;
using Kind = TypeEncoding::Kind;

namespace {

// Used only to word mismatch messages; the "?" after the switch covers a value outside the enum.
const char* catName(Cat c)
{
    switch (c) {
    case Cat::Char: return "char";
    case Cat::SChar: return "signed char";
    case Cat::UChar: return "unsigned char";
    case Cat::Bool: return "bool";
    case Cat::I16: return "short";
    case Cat::U16: return "unsigned short";
    case Cat::I32: return "32-bit int";
    case Cat::U32: return "32-bit unsigned";
    case Cat::I64: return "64-bit int";
    case Cat::U64: return "64-bit unsigned";
    case Cat::F32: return "float";
    case Cat::F64: return "double";
    case Cat::Object: return "object pointer";
    case Cat::Struct: return "struct or array";
    case Cat::Raw: return "raw memory";
    }
    return "?";
}

// Matches by size, not signedness: "i" accepts both I32 and U32, and "l" is 32-bit here, so a
// 64-bit C++ long (I64) is refused for it.
bool letterFits(const TypeEncoding& t, Cat c)
{
    switch (t.kind()) {
    case Kind::Char:
    case Kind::UChar: return c == Cat::Char || c == Cat::SChar || c == Cat::UChar;
    case Kind::Bool: return c == Cat::Bool;
    case Kind::Short:
    case Kind::UShort: return c == Cat::I16 || c == Cat::U16;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Long:
    case Kind::ULong: return c == Cat::I32 || c == Cat::U32;
    case Kind::LongLong:
    case Kind::ULongLong: return c == Cat::I64 || c == Cat::U64;
    case Kind::Float: return c == Cat::F32;
    case Kind::Double: return c == Cat::F64;
    default: return false;
    }
}

// Raw is accepted unchecked. A struct is matched by byte size alone: any 8-byte struct fits
// "{Point=ff}", whose two floats take 8 bytes.
bool elemFits(const TypeEncoding& t, Elem e)
{
    switch (e.cat) {
    case Cat::Raw: return true;
    case Cat::Object: return t.kind() == Kind::Object;
    case Cat::Struct: return (t.kind() == Kind::Struct || t.kind() == Kind::Array) && t.size() == e.size;
    default: return letterFits(t, e.cat);
    }
}

// Example: I32 with count 4 gives "an array of 4 32-bit int"; a 12-byte struct with count 0 gives
// "a 12-byte struct or array".
std::string describe(Elem e, std::size_t count)
{
    std::string s = e.cat == Cat::Struct ? "a " + std::to_string(e.size) + "-byte struct or array" : catName(e.cat);
    if (count)
        s = "an array of " + std::to_string(count) + " " + s;
    return s;
}

// Index is 0-based in code but shown 1-based, so index 0 reads "value 1".
[[noreturn]] void mismatch(const char* op, std::string_view types, std::size_t index, const std::string& what,
                           const TypeEncoding& t)
{
    throw std::logic_error(std::string(op) + "(\"" + std::string(types) + "\"): value " + std::to_string(index + 1) +
                           " (" + what + ") does not fit type " + t.toString());
}

// Checks a value held in memory (a scalar, a C++ array, a struct) against
// its type.
void checkMemory(const char* op, std::string_view types, std::size_t index, const TypeEncoding& t, Elem e,
                 std::size_t count, const void* ptr)
{
    // A single value (count 0) is matched directly; a C++ array of N only fits an array type of
    // exactly N elements. For example int[6] fits "[6i]" but neither "[5i]" nor "i".
    bool fits = count == 0 ? elemFits(t, e)
                           : t.kind() == Kind::Array && t.count() == count && elemFits(t.element(), e);
    if (!fits)
        mismatch(op, types, index, describe(e, count), t);
    // An object type passes this check; any array or struct whose members include a string type is
    // refused.
    if (t.kind() != Kind::Object && t.containsStrings())
        throw std::logic_error(std::string(op) + "(\"" + std::string(types) +
                               "\"): C strings inside arrays or structs are not supported; pass them as values");
    // A null pointer is accepted only where the type takes no bytes, such as an empty array.
    if (!ptr && t.size() != 0)
        throw std::logic_error(std::string(op) + "(\"" + std::string(types) + "\"): value " +
                               std::to_string(index + 1) + " is a null pointer");
}

// Example: ("c", 12) gives "[12c]", the type string of an array unit.
std::string arrayTypeString(const char* type, std::size_t count)
{
    std::string s = "[";
    s += std::to_string(count);
    s += type;
    s += ']';
    return s;
}

// An array unit: elements of the C++ type elem against the array's element
// type (any count, 0 included).
void checkArray(const char* op, std::string_view arrayType, const TypeEncoding& t, Elem e, const void* ptr)
{
    // The element type is checked as a single value. With a count of 0 a non-null address is
    // passed, so a null elements pointer is not reported as null for an empty array.
    checkMemory(op, arrayType, 0, t.element(), e, 0, t.count() ? ptr : &t);
}

// Falls back to the mangled name when demangling fails; the buffer from __cxa_demangle is freed
// either way.
std::string demangle(const char* name)
{
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : name;
    std::free(d);
    return s;
}

constexpr const char* PointType = "{Point=ff}";
constexpr const char* SizeType = "{Size=ff}";
constexpr const char* RectType = Coder::RectTypes;

// What checkMemory accepts of a scalar value, answered without its
// messages: a scalar of a fitting kind at a real address. Anything else
// (arrays, structs, raw memory) goes through checkMemory.
inline bool scalarFits(const TypeEncoding& t, Elem e, std::size_t count, const void* ptr)
{
    return count == 0 && ptr && letterFits(t, e.cat);
}

// The same for the elements of an array unit.
inline bool arrayFits(const TypeEncoding& t, Elem e, const void* ptr)
{
    // Scalar elements only; a null elements pointer passes only when the array has no elements.
    return letterFits(t.element(), e.cat) && (ptr || t.count() == 0);
}

// An argument that is, or may hold in its memory, an object.
bool mayHoldObject(const ArgRef& a)
{
    // A struct or raw value may carry Object* members in its memory, so it counts; strings, char
    // arrays and nullptr never do.
    if (a.form == ArgRef::Form::Object)
        return true;
    return a.form == ArgRef::Form::Value &&
           (a.elem.cat == Cat::Object || a.elem.cat == Cat::Struct || a.elem.cat == Cat::Raw);
}

// The NUL-terminated text equals known (a type string of a few letters:
// a loop costs less than a call).
inline bool sameText(const char* text, std::string_view known)
{
    // Stops at the first differing character, and then requires text to end exactly where known
    // ends: "ff" against "f" fails at text[1].
    for (std::size_t i = 0; i < known.size(); ++i)
        if (text[i] != known[i])
            return false;
    return text[known.size()] == 0;
}

// Recurses through the members of arrays and structs, so an object nested at any depth counts.
bool holdsObjects(const TypeEncoding& t)
{
    if (t.kind() == Kind::Object)
        return true;
    if (t.kind() != Kind::Array && t.kind() != Kind::Struct)
        return false;
    for (const auto& m : t.members())
        if (holdsObjects(m))
            return true;
    return false;
}

} // namespace

namespace {

// The fresh stacks this thread runs on, innermost first.
struct FreshStack {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    // Positions below this are treated as too close to the low end.
    std::uintptr_t limit = 0;
    // Links to the fresh stack entered before this one; the nodes live in the frames of the
    // runOnFreshStack calls that made them.
    const FreshStack* outer = nullptr;
};
// Pushed by runOnFreshStack before it switches stacks and popped after it switches back, so the
// chain always matches the nesting of live switches.
thread_local const FreshStack* innermostFreshStack = nullptr;

// Address room only, of which the part written takes memory; a deeper
// graph goes on on another. (Under AddressSanitizer, an exception thrown
// more than 64 MB below a stack's top leaves that stack poisoned.)
constexpr std::size_t FreshStackBytes = std::size_t(32) << 20;
// Kept free at its low end, as on a thread's own stack.
constexpr std::size_t FreshStackReserve = std::size_t(1) << 20;

// Shared by runOnFreshStack's frame and freshStackEntry across the switch; error carries an
// exception from the fresh stack back to the caller's.
struct FreshRun {
    void (*run)(void*) = nullptr;
    void* context = nullptr;
    std::exception_ptr error;
    ucontext_t caller{};
    ucontext_t callee{};
#ifdef KIT_ANNOTATE_STACK_SWITCHES
    // Sanitizer bookkeeping: the caller's fake stack, and the caller's stack bounds learned on
    // entry and handed back on leaving.
    void* callerFakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

// The fresh stack's first frame; the run's address comes in two halves, as
// makecontext passes ints.
void freshStackEntry(unsigned high, unsigned low)
{
    // Joins the halves split in runOnFreshStack, which needs 64-bit addresses: high 0x7f12 and low
    // 0x34567890 give 0x7f1234567890.
    auto* r = reinterpret_cast<FreshRun*>((std::uintptr_t(high) << 32) | low);
#ifdef KIT_ANNOTATE_STACK_SWITCHES
    // Completes the switch that runOnFreshStack announced and records the caller's stack bounds
    // for the way back.
    __sanitizer_finish_switch_fiber(nullptr, &r->callerBottom, &r->callerSize);
#endif
    // Nothing may unwind past this frame: there is no caller below it.
    try {
        r->run(r->context);
    } catch (...) {
        r->error = std::current_exception();
    }
#ifdef KIT_ANNOTATE_STACK_SWITCHES
    __sanitizer_start_switch_fiber(nullptr, r->callerBottom, r->callerSize);
#endif
    // Returns to the swapcontext in runOnFreshStack. With uc_link null, falling off the end of
    // this function would end the thread, so the switch back must be explicit.
    swapcontext(&r->callee, &r->caller);
}

// True, with its bounds, while a signal handler runs on its own stack.
bool onSignalStack(stack_t& alternate)
{
    alternate = stack_t{};
    // Queries without changing the alternate stack; SS_ONSTACK is set only while code runs on it.
    return ::sigaltstack(nullptr, &alternate) == 0 && (alternate.ss_flags & SS_ONSTACK);
}

} // namespace

coder_detail::StackBounds coder_detail::threadStackBounds()
{
    // Computed once per thread. known is set before the query, so a failed query is not retried
    // and leaves all three bounds at 0.
    thread_local StackBounds bounds;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                bounds.low = reinterpret_cast<std::uintptr_t>(addr);
                bounds.high = bounds.low + size;
                // Room for one more class's frames and for throwing.
                bounds.limit = bounds.low + std::max<std::size_t>(256 * 1024, size / 8);
            }
            pthread_attr_destroy(&attr);
        }
    }
    return bounds;
}

bool coder_detail::stackNearlyExhausted(std::size_t room)
{
    // Stacks grow downward here: the nearer here is to low, the less room remains.
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // Searched innermost first; the stack that holds here decides alone.
    for (const FreshStack* fresh = innermostFreshStack; fresh; fresh = fresh->outer)
        if (here >= fresh->low && here < fresh->high)
            return here < fresh->limit + room;
    const StackBounds bounds = threadStackBounds();
    // With the thread's bounds unknown, exhaustion is never reported.
    if (!bounds.low)
        return false;
    if (here >= bounds.low && here < bounds.high)
        return here < bounds.limit + room;
    // A signal handler on its own stack (the crash save) measures that one.
    // The system is asked once: the save asks at every object, and a
    // document of thousands of pages made millions of calls of it.
    thread_local StackBounds signalStack;
    // The cached signal-stack bounds are reused while here lies inside them; only otherwise is
    // sigaltstack asked.
    if (here < signalStack.low || here >= signalStack.high) {
        stack_t alternate;
        if (!onSignalStack(alternate))
            return here < bounds.limit + room;
        const auto base = reinterpret_cast<std::uintptr_t>(alternate.ss_sp);
        // Example: a 1 MB alternate stack gets a limit 128 KB above its base.
        signalStack = {base, base + alternate.ss_size, base + std::max<std::size_t>(64 * 1024, alternate.ss_size / 8)};
    }
    return here < signalStack.limit + room;
}

// Maps the stack, sets up a context whose first frame is freshStackEntry, swaps to it, and on
// return pops the stack record and rethrows any error. Callable from a signal's own stack too.
bool coder_detail::runOnFreshStack(void (*run)(void*), void* context)
{
    // Also from a signal's own stack: the crash save of a long document
    // needs more than that stack holds.
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // MAP_NORESERVE: only address room is taken; pages take memory when first written.
    void* room = ::mmap(nullptr, FreshStackBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (room == MAP_FAILED)
        return false;
    // Unmaps on every exit, including the early false returns and the rethrow.
    struct Unmap {
        void* room;
        ~Unmap() { ::munmap(room, FreshStackBytes); }
    } unmap{room};
    // A guard page below it: running off its end faults rather than writing
    // over whatever lies there.
    if (::mprotect(room, page, PROT_NONE) != 0)
        return false;
    FreshRun r;
    r.run = run;
    r.context = context;
    // getcontext fills callee so that makecontext can then give it the new stack and entry.
    if (::getcontext(&r.callee) != 0)
        return false;
    // The usable stack begins just above the guard page.
    const auto low = reinterpret_cast<std::uintptr_t>(room) + page;
    const std::size_t size = FreshStackBytes - page;
    r.callee.uc_stack.ss_sp = reinterpret_cast<void*>(low);
    r.callee.uc_stack.ss_size = size;
    r.callee.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&r);
    ::makecontext(&r.callee, reinterpret_cast<void (*)()>(&freshStackEntry), 2, unsigned(address >> 32),
                  unsigned(address & 0xFFFFFFFFu));
    // The limit keeps FreshStackReserve (1 MB) free at the low end. The record is pushed before
    // the switch so that checks made inside run measure this stack.
    FreshStack fresh{low, low + size, low + FreshStackReserve, innermostFreshStack};
    innermostFreshStack = &fresh;
#ifdef KIT_ANNOTATE_STACK_SWITCHES
    __sanitizer_start_switch_fiber(&r.callerFakeStack, reinterpret_cast<const void*>(low), size);
#endif
    // Runs freshStackEntry until it swaps back; a nonzero result means the switch never happened.
    const int switched = ::swapcontext(&r.caller, &r.callee);
#ifdef KIT_ANNOTATE_STACK_SWITCHES
    __sanitizer_finish_switch_fiber(r.callerFakeStack, nullptr, nullptr);
#endif
    // Popped before any early return or rethrow, so the chain never points at this frame once it
    // is gone.
    innermostFreshStack = fresh.outer;
    if (switched != 0)
        return false;
    // The exception thrown inside run is thrown again here, on the caller's stack.
    if (r.error)
        std::rethrow_exception(r.error);
    return true;
}

// The constructing thread's stack bounds are kept for the inline stackNearlyExhausted in the
// header.
Coder::Coder() : stack_(coder_detail::threadStackBounds()) {}

Coder::~Coder() = default;

void Coder::wrongCoder(const char* operation) const
{
    throw std::logic_error(std::string(operation) + " is not available on this coder (an Archiver only writes, an "
                                                    "Unarchiver only reads)");
}

// A class mismatch in the stream is raised as an archive inconsistency (a kit::Exception) rather
// than a logic_error, with the expected class's typeid name demangled.
void Coder::wrongClass(const Object* object, const char* expected)
{
    Exception::raise(ArchiverArchiveInconsistencyException,
                     "expected an object of class " + demangle(expected) + ", found one of class " +
                         object->className());
}

// Looked up by string_view through the transparent hash, so a hit allocates nothing. Parse errors
// become logic_error, each type must be archivable, and holdsObjects is set if any item holds an
// object. References into an unordered_map stay valid across rehashing, which the memos rely on.
Coder::UnitEntry& Coder::parsedEntry(std::string_view types) const
{
    auto it = typeCache_.find(types);
    if (it != typeCache_.end())
        return *it;
    UnitType unit;
    try {
        unit.items = TypeEncoding::parseList(types);
    } catch (const std::invalid_argument& e) {
        throw std::logic_error(e.what());
    }
    for (const auto& t : unit.items) {
        if (!t.isArchivable())
            throw std::logic_error("type " + t.toString() + " in \"" + std::string(types) +
                                   "\" cannot be archived (pointers, bit fields, unknown or empty structs)");
        unit.holdsObjects = unit.holdsObjects || holdsObjects(t);
    }
    return *typeCache_.emplace(std::string(types), std::move(unit)).first;
}

const std::vector<TypeEncoding>& Coder::parsedTypes(std::string_view types) const
{
    return parsedEntry(types).second.items;
}

const std::vector<TypeEncoding>& Coder::parsedTypes(const char* types) const
{
    return parsedUnit(types).second.items;
}

Coder::UnitEntry& Coder::parsedUnit(const char* types) const
{
    const auto address = reinterpret_cast<std::uintptr_t>(types);
    // Multiplicative hash of the address: the top 8 bits of the product pick one of the 256 slots.
    TypeMemo& memo = typeMemo_[std::size_t((std::uint64_t(address) * 0x9E3779B97F4A7C15ull) >> 56) % TypeMemoSize];
    // The address alone is not enough, so the text is compared with the cached key; a miss
    // overwrites the slot below.
    if (memo.address == types && sameText(types, memo.entry->first))
        return *memo.entry;
    UnitEntry& entry = parsedEntry(types);
    memo = {types, &entry};
    return entry;
}

// Bails out early while noting, checks counts and each value, and rewrites the values only when a
// nullptr or char array must become what its type makes of it.
void Coder::encodeValuesImpl(const char* types, std::span<const ArgRef> values)
{
    static constexpr const char* op = "encodeValuesOfObjCTypes";
    if (!types)
        throw std::logic_error("encodeValuesOfObjCTypes: no type string");
    // A walk that only notes objects has nothing to do in a unit whose
    // values cannot hold one; the unit is checked when it is written.
    if (noting_ && std::none_of(values.begin(), values.end(), mayHoldObject))
        return;
    UnitEntry& unit = parsedUnit(types);
    const auto& items = unit.second.items;
    if (items.size() != values.size())
        throw std::logic_error(std::string(op) + "(\"" + types + "\"): " + std::to_string(items.size()) +
                               " types but " + std::to_string(values.size()) + " values");
    // A walk that only notes objects has nothing to do in a unit without
    // them; its values are checked when the unit is written.
    if (noting_ && !unit.second.holdsObjects)
        return;
    // Values are passed as they came unless a string or nil must be taken
    // for what its type makes of it.
    bool normalise = false;
    // scalarFits is the fast path; checkMemory repeats the test only to throw the right message.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TypeEncoding& t = items[i];
        const ArgRef& a = values[i];
        switch (a.form) {
        case ArgRef::Form::Null:
        case ArgRef::Form::CharArray: normalise = true; break;
        case ArgRef::Form::String:
            if (!t.isString())
                mismatch(op, types, i, "a string", t);
            break;
        case ArgRef::Form::Object:
            if (t.kind() != Kind::Object)
                mismatch(op, types, i, "an object", t);
            break;
        case ArgRef::Form::Value:
            if (!scalarFits(t, a.elem, a.count, a.ptr))
                checkMemory(op, types, i, t, a.elem, a.count, a.ptr);
            break;
        }
    }
    // Without nullptr or char arrays the caller's values go on unchanged and nothing is copied.
    if (!normalise) {
        encodeUnit(unit, values);
        return;
    }
    std::vector<ArgRef> norm(values.begin(), values.end());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TypeEncoding& t = items[i];
        ArgRef& a = norm[i];
        // nullptr becomes a nil string for a string type and a nil object for "@"; for any other
        // type it is refused.
        if (a.form == ArgRef::Form::Null) {
            if (t.isString()) {
                a.form = ArgRef::Form::String;
                a.nil = true;
            } else if (t.kind() == Kind::Object) {
                a.form = ArgRef::Form::Object;
                a.object = nullptr;
            } else {
                mismatch(op, types, i, "nullptr", t);
            }
        } else if (a.form == ArgRef::Form::CharArray) {
            // Example: char[8] holding "abc" then NUL becomes the string "abc" of length 3.
            // Against a non-string type the array is checked as memory, as for "[8c]".
            if (t.isString()) {
                const char* p = static_cast<const char*>(a.ptr);
                const void* nul = std::memchr(p, 0, a.count);
                if (!nul)
                    throw std::logic_error(std::string(op) + "(\"" + types + "\"): value " + std::to_string(i + 1) +
                                           " is a char array without a NUL");
                a.form = ArgRef::Form::String;
                a.str = std::string_view(p, std::size_t(static_cast<const char*>(nul) - p));
            } else {
                a.form = ArgRef::Form::Value;
                checkMemory(op, types, i, t, a.elem, a.count, a.ptr);
            }
        }
    }
    encodeUnit(unit, norm);
}

// Decoding has no noting shortcut; string outputs (String or OptString) require a string type, and
// all other outputs go through the same memory checks as encoding.
void Coder::decodeValuesImpl(const char* types, std::span<const OutRef> out)
{
    static constexpr const char* op = "decodeValuesOfObjCTypes";
    if (!types)
        throw std::logic_error("decodeValuesOfObjCTypes: no type string");
    UnitEntry& unit = parsedUnit(types);
    const auto& items = unit.second.items;
    if (items.size() != out.size())
        throw std::logic_error(std::string(op) + "(\"" + types + "\"): " + std::to_string(items.size()) +
                               " types but " + std::to_string(out.size()) + " outputs");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TypeEncoding& t = items[i];
        const OutRef& o = out[i];
        if (o.form != OutRef::Form::Value) {
            if (!t.isString())
                mismatch(op, types, i, "a string", t);
        } else if (!scalarFits(t, o.elem, o.count, o.ptr)) {
            checkMemory(op, types, i, t, o.elem, o.count, o.ptr);
        }
    }
    decodeUnit(unit, out);
}

Coder::UnitEntry& Coder::arrayEntry(const char* type, std::size_t count) const
{
    // The counts of one element type take neighbouring slots: the lengths
    // of a document's words do not push each other out.
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(type));
    // The top 6 bits of the hashed address plus the count pick the slot, so counts 5 and 6 of the
    // same type land in neighbouring slots.
    ArrayMemo& memo = arrayMemo_[std::size_t(((address * 0x9E3779B97F4A7C15ull) >> 58) + count) % ArrayMemoSize];
    // The element type in the entry's own "[count type]" is checked against
    // the text at the address, which may hold another string now.
    if (memo.element == type && memo.count == count &&
        sameText(type, std::string_view(memo.entry->first.data() + memo.elementAt, memo.elementLength)))
        return *memo.entry;
    const std::string arrayType = arrayTypeString(type, count);
    UnitEntry& entry = parsedEntry(arrayType);
    const std::size_t length = std::strlen(type);
    // For "[12c]" (5 characters) and type "c" (length 1), elementAt is 5 - 1 - 1 = 3, the position
    // of 'c'.
    memo = {type, count, &entry, arrayType.size() - 1 - length, length};
    return entry;
}

void Coder::encodeArrayImpl(const char* type, std::size_t count, const ArgRef& elements)
{
    if (!type)
        throw std::logic_error("encodeArrayOfObjCType: no type string");
    // As in encodeValuesImpl: only a value that may hold an object needs the parse while noting.
    if (noting_ && !mayHoldObject(elements))
        return;
    UnitEntry& unit = arrayEntry(type, count);
    const auto& items = unit.second.items;
    if (items.size() != 1)
        throw std::logic_error("encodeArrayOfObjCType: \"" + std::string(type) + "\" is not one type");
    if (noting_ && !unit.second.holdsObjects)
        return;
    if (!arrayFits(items[0], elements.elem, elements.ptr))
        checkArray("encodeArrayOfObjCType", unit.first, items[0], elements.elem, elements.ptr);
    encodeUnit(unit, std::span<const ArgRef>(&elements, 1));
}

void Coder::decodeArrayImpl(const char* type, std::size_t count, const OutRef& elements)
{
    if (!type)
        throw std::logic_error("decodeArrayOfObjCType: no type string");
    UnitEntry& unit = arrayEntry(type, count);
    const auto& items = unit.second.items;
    if (items.size() != 1)
        throw std::logic_error("decodeArrayOfObjCType: \"" + std::string(type) + "\" is not one type");
    if (!arrayFits(items[0], elements.elem, elements.ptr))
        checkArray("decodeArrayOfObjCType", unit.first, items[0], elements.elem, elements.ptr);
    decodeUnit(unit, std::span<const OutRef>(&elements, 1));
}

// One short output per type; decodeValuesImpl then checks that the types and shorts match in
// number and kind.
void Coder::decodeShorts(const char* types, std::span<short> out)
{
    std::vector<OutRef> refs(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        refs[i].elem = coder_detail::elemOf<short>();
        refs[i].ptr = &out[i];
    }
    decodeValuesImpl(types, refs);
}

// Reads the unit "[count c]" into letters.
void Coder::decodeLetters(std::size_t count, char* letters) { decodeArrayOfObjCType("c", count, letters); }

// The defaults: the operations of the other kind of coder.

void Coder::encodeUnit(UnitEntry&, std::span<const ArgRef>) { wrongCoder("encoding"); }

void Coder::decodeUnit(UnitEntry&, std::span<const OutRef>) { wrongCoder("decoding"); }

void Coder::encodeBytes(std::string_view) { wrongCoder("encodeBytes"); }
std::string Coder::decodeBytes() { wrongCoder("decodeBytes"); }
void Coder::encodeObject(const Object*) { wrongCoder("encodeObject"); }
void Coder::encodeConditionalObject(const Object*) { wrongCoder("encodeConditionalObject"); }
void Coder::encodeTemporaryObject(const Object&) { wrongCoder("encodeObject"); }
void Coder::encodeTemporaryObjectAs(const Object&, const void*) { wrongCoder("encodeObject"); }
void Coder::encodeConditionalKey(const void*) { wrongCoder("encodeConditionalObject"); }
Object* Coder::decodeObject() { wrongCoder("decodeObject"); }
Object* Coder::adoptReplacement(std::unique_ptr<Object>) { wrongCoder("adoptReplacement"); }
std::unique_ptr<Object> Coder::claimObject(Object*, const Object*) { wrongCoder("claim"); }
std::shared_ptr<Object> Coder::shareObject(Object*, const coder_detail::ShareMakers&) { wrongCoder("share"); }
// Unlike the other defaults this does not throw: an unknown version is answered with nullopt.
std::optional<int> Coder::versionForClassName(const std::string&) const { return std::nullopt; }
bool Coder::isAtEnd() const { wrongCoder("isAtEnd"); }
void Coder::skipRemainingUnits() { wrongCoder("skipRemainingUnits"); }
void Coder::checkArrayCount(const char*, std::size_t) const { wrongCoder("checkArrayCount"); }
void Coder::checkUnitCount(const char*, std::size_t) const { wrongCoder("checkUnitCount"); }

// Geometry.

void Coder::encodePoint(const Point& p) { encodeValuesOfObjCTypes(PointType, p); }
void Coder::encodeSize(const Size& s) { encodeValuesOfObjCTypes(SizeType, s); }
void Coder::encodeRect(const Rect& r) { encodeValuesOfObjCTypes(RectType, r); }

Point Coder::decodePoint()
{
    Point p;
    decodeValuesOfObjCTypes(PointType, &p);
    return p;
}

Size Coder::decodeSize()
{
    Size s;
    decodeValuesOfObjCTypes(SizeType, &s);
    return s;
}

Rect Coder::decodeRect()
{
    Rect r;
    decodeValuesOfObjCTypes(RectType, &r);
    return r;
}

// Whole-object conveniences.

void Coder::encodeString(const std::string& s)
{
    // The String lives only on this frame, so it goes through encodeTemporaryObject, which always
    // writes it in full.
    String value(s);
    encodeTemporaryObject(value);
}

std::optional<std::string> Coder::decodeString()
{
    // nil gives nullopt; an object of another class raises an archive inconsistency.
    Object* o = decodeObject();
    if (!o)
        return std::nullopt;
    auto* s = dynamic_cast<String*>(o);
    if (!s)
        wrongClass(o, typeid(String).name());
    return s->value();
}

namespace {

// Written as an Array of the elements is, without holding them.
class ArrayView final : public Object {
public:
    // Writes the same units as an Array. at_ fetches element i from list_, so no vector of the
    // elements is built.
    ArrayView(std::size_t count, const void* list, const Object* (*at)(const void*, std::size_t))
        : count_(count), list_(list), at_(at)
    {
    }
    std::string className() const override { return "Array"; }
    void encodeWithCoder(Coder& coder) const override
    {
        // The count is written first, as one "i" unit.
        int n = int(count_);
        coder.encodeValueOfObjCType("i", &n);
        for (std::size_t i = 0; i < count_; ++i) {
            // As an Array refuses to hold nil. A root archive meets it in its
            // noting pass, before a byte is written.
            const Object* element = at_(list_, i);
            if (!element)
                throw std::logic_error("Array: nil cannot be added");
            coder.encodeObject(element);
        }
    }

private:
    std::size_t count_;
    const void* list_;
    const Object* (*at_)(const void*, std::size_t);
};

} // namespace

void Coder::encodeArrayOf(std::size_t count, const void* list, const Object* (*at)(const void*, std::size_t))
{
    // The view exists only for this call, so it too goes through encodeTemporaryObject.
    encodeTemporaryObject(ArrayView(count, list, at));
}

void Coder::encodeArray(const std::vector<const Object*>& elements)
{
    // The lambda captures nothing, so it converts to the plain function pointer at expects; list
    // is the vector's address.
    encodeArrayOf(elements.size(), &elements, [](const void* list, std::size_t i) {
        return (*static_cast<const std::vector<const Object*>*>(list))[i];
    });
}

std::optional<std::vector<Object*>> Coder::decodeArray()
{
    Object* o = decodeObject();
    if (!o)
        return std::nullopt;
    // Any class other than Array raises an archive inconsistency; the elements stay unowned in the
    // decoder's pool.
    auto* a = dynamic_cast<Array*>(o);
    if (!a)
        wrongClass(o, typeid(Array).name());
    return a->objects();
}

} // namespace kit
