/*
 * Exercises the value classes: numbers that compare across kinds, conversions that clamp,
 * property-list style descriptions, what containers own, and round trips through the archiver. A
 * container holds either borrowed pointers (addObject, setObject) or owned objects
 * (addOwnedObject, setOwnedObject). It frees only what it owns, and an owned element leaves only
 * with its last listing. The cycle tests build arrays that hold themselves, share sublevels, or
 * chain 200000 deep. isEqual and description must stop at repeats and still give an answer in
 * reasonable time and stack.
 */
#include "core/Archiver.h"
#include "core/Unarchiver.h"
#include "core/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using kit::Array;
using kit::Data;
using kit::Date;
using kit::Dictionary;
using kit::Number;
using kit::Object;
using kit::String;

// Each case is checked in both directions, so equality across kinds must also be symmetric.
TEST(ValueNumber, EqualityComparesValuesAcrossKinds)
{
    struct Case {
        Number a, b;
        bool equal;
    };
    // 2^53+1 has no exact double: double(big) rounds to 2^53. Comparing by first converting the
    // integer would call these equal. The same holds for INT64_MAX, which converts to exactly
    // 2^63.
    const std::int64_t big = (std::int64_t(1) << 53) + 1; // not a double
    const Case cases[] = {
        {Number(1), Number(1.0), true},
        {Number(true), Number(1), true},
        {Number(false), Number(0.0), true},
        {Number(0.5), Number(0), false},
        {Number(-3), Number(-3.0), true},
        {Number(big), Number(double(big)), false},
        {Number(INT64_MAX), Number(9223372036854775808.0), false},
        {Number(0.1), Number(0.1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.description() + " vs " + c.b.description());
        EXPECT_EQ(c.a.isEqual(c.b), c.equal);
        EXPECT_EQ(c.b.isEqual(c.a), c.equal);
    }
    EXPECT_FALSE(Number(1).isEqual(String("1")));
}

// Doubles beyond the int64 range saturate at its bounds, NaN gives 0, and 2.9 truncates to 2.
TEST(ValueNumber, ConversionsClampRatherThanOverflow)
{
    EXPECT_EQ(Number(1e300).longLongValue(), INT64_MAX);
    EXPECT_EQ(Number(-1e300).longLongValue(), INT64_MIN);
    EXPECT_EQ(Number(std::nan("")).longLongValue(), 0);
    EXPECT_EQ(Number(2.9).intValue(), 2);
    EXPECT_TRUE(Number(0.25).boolValue());
    EXPECT_EQ(Number(true).doubleValue(), 1.0);
}

TEST(ValueDescriptions, ReadLikeThePlatformsForms)
{
    auto array = std::make_unique<Array>();
    array->addOwnedObject(std::make_unique<String>("a"));
    array->addOwnedObject(std::make_unique<Number>(2));
    Dictionary dict;
    // The value comes first and the key second, which the description below shows as k = v.
    dict.setOwnedObject(std::make_unique<String>("v"), std::make_unique<String>("k"));
    // Raw new because the pairs hold const Object*. Each object is deleted in the loop once it has
    // been checked.
    const std::pair<const Object*, std::string> cases[] = {
        {new String("text"), "text"},
        {new Number(3), "3"},
        {new Number(0.1), "0.1"},
        {new Number(true), "1"},
        {new Date(0), "1970-01-01 00:00:00 +0000"},
        {new Date(1e9), "2001-09-09 01:46:40 +0000"},
        {new Data(std::string("\x01\x02\x03\x04\xff", 5)), "<01020304 ff>"},
    };
    for (const auto& [object, text] : cases) {
        EXPECT_EQ(object->description(), text);
        delete object;
    }
    EXPECT_EQ(array->description(), "(a, 2)");
    EXPECT_EQ(dict.description(), "{k = v; }");
}

// removeObjectAt returns the object only when it removes the last listing of something the array
// owns. Otherwise it returns null.
TEST(ValueArray, OwnedElementsLeaveWithTheirLastListing)
{
    String shared("shared");
    Array array;
    Object* owned = array.addOwnedObject(std::make_unique<String>("owned"));
    array.addObject(&shared);
    array.addObject(owned); // listed twice
    EXPECT_TRUE(array.ownsObject(owned));
    EXPECT_FALSE(array.ownsObject(&shared));
    EXPECT_EQ(array.indexOfObjectIdenticalTo(&shared), 1u);

    EXPECT_EQ(array.removeObjectAt(0), nullptr); // still listed at the end
    EXPECT_EQ(array.removeObjectAt(0), nullptr); // not owned
    // This is owned's last listing, so ownership comes back as a unique_ptr to the same object and
    // the array is left empty.
    std::unique_ptr<Object> back = array.removeObjectAt(0);
    EXPECT_EQ(back.get(), owned);
    EXPECT_EQ(array.count(), 0u);
    // A null element is refused with logic_error rather than stored.
    EXPECT_THROW(array.addObject(nullptr), std::logic_error);
}

// Taken off a list: only elements it does not own, in order, each listing.
TEST(ValueArray, ElementsDroppedFromAListAreOnlyThoseItDoesNotOwn)
{
    // removeUnownedObjectsIf removes each borrowed listing the predicate matches, including
    // repeats, keeps every owned element whatever the predicate says, and preserves order.
    String a("a"), b("b");
    Array array;
    Object* owned = array.addOwnedObject(std::make_unique<String>("b"));
    array.addObject(&a);
    array.addObject(&b);
    array.addObject(&a);
    array.removeUnownedObjectsIf([](const Object* o) { return o->description() == "b"; });
    ASSERT_EQ(array.count(), 3u); // the owned "b" stays
    EXPECT_EQ(array.objectAt(0), owned);
    EXPECT_EQ(array.objectAt(1), &a);
    EXPECT_EQ(array.objectAt(2), &a);
    array.removeUnownedObjectsIf([](const Object*) { return true; });
    ASSERT_EQ(array.count(), 1u);
    EXPECT_EQ(array.objectAt(0), owned);
    EXPECT_TRUE(array.ownsObject(owned));
}

TEST(ValueDictionary, KeysMatchByValueAndOwnedEntriesAreFreed)
{
    String item1("item 1"), item2("item 2");
    Dictionary dict;
    // The key is an owned Number 7 and the value is item1, which is borrowed.
    dict.setObject(&item1, std::make_unique<Number>(7));
    // An equal key replaces the value and keeps the first key.
    dict.setObject(&item2, std::make_unique<Number>(7.0));
    EXPECT_EQ(dict.count(), 1u);
    EXPECT_EQ(dict.objectForKey(Number(7)), &item2);
    EXPECT_EQ(dict.keyAt(0)->description(), "7");

    dict.setOwnedObject(std::make_unique<String>("owned"), std::make_unique<String>("name"));
    // The key "name" is already present, so its owned value "owned" is freed and replaced by the
    // borrowed item1.
    dict.setObject(&item1, std::make_unique<String>("name")); // frees "owned"
    EXPECT_EQ(dict.objectForKey(String("name")), &item1);
    dict.removeObjectForKey(String("name"));
    EXPECT_EQ(dict.objectForKey(String("name")), nullptr);
    EXPECT_EQ(dict.count(), 1u);

    Dictionary other;
    other.setObject(&item2, std::make_unique<Number>(7));
    // Each now maps a key equal to 7 to item2, so they compare equal. Adding a second entry to
    // other breaks that.
    EXPECT_TRUE(dict.isEqual(other));
    other.setObject(&item1, std::make_unique<Number>(8));
    EXPECT_FALSE(dict.isEqual(other));
}

TEST(ValueArchiving, ContainersRoundTripWithValueEquality)
{
    // Lets the unarchiver create the value classes. Decoded objects come back in unclaimed instead
    // of being owned by their containers.
    kit::registerValueClasses();
    Array array;
    array.addOwnedObject(std::make_unique<Number>(std::int64_t(1) << 40));
    array.addOwnedObject(std::make_unique<Date>(-1.5));
    auto* inner = static_cast<Dictionary*>(array.addOwnedObject(std::make_unique<Dictionary>()));
    inner->setOwnedObject(std::make_unique<Data>(std::string(300, '\0')), std::make_unique<Number>(false));
    inner->setOwnedObject(std::make_unique<String>(""), std::make_unique<String>("empty"));

    std::vector<std::unique_ptr<Object>> unclaimed;
    auto back = kit::Unarchiver::unarchiveObjectWithData<Array>(kit::Archiver::archivedDataWithRootObject(&array),
                                                                unclaimed);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(array));
    // Seven objects: the array's number, date and dictionary, plus the inner dictionary's two keys
    // and two values.
    EXPECT_EQ(unclaimed.size(), 7u); // the array owns none of its decoded elements
}

// Arrays that hold themselves, as a hostile archive can make them.
struct SelfHolding {
    Array a;
    // The array lists itself as a borrowed element, so it never frees itself. A non-negative extra
    // appends an owned number after it.
    explicit SelfHolding(int extra = -1)
    {
        a.addObject(&a);
        if (extra >= 0)
            a.addOwnedObject(std::make_unique<Number>(extra));
    }
};

TEST(ValueCycles, SelfHoldingArraysCompareAndDescribeWithoutEnd)
{
    // x and y hold only themselves, z and w hold themselves and 1, and v holds itself and 2. A
    // repeat prints as (...), so x reads ((...)): the outer array, then itself cut short.
    SelfHolding x, y, z(1), w(1), v(2);
    EXPECT_TRUE(x.a.isEqual(y.a));
    EXPECT_TRUE(z.a.isEqual(w.a));
    EXPECT_FALSE(z.a.isEqual(v.a));
    EXPECT_FALSE(x.a.isEqual(z.a));
    EXPECT_EQ(x.a.description(), "((...))");
    EXPECT_EQ(z.a.description(), "((...), 1)");

    Dictionary d;
    // The dictionary is its own value under the key x.a. A lookup by y.a finds it because the keys
    // compare equal by value, not by identity.
    d.setObject(&d, &x.a);
    EXPECT_EQ(d.description(), "{((...)) = {...}; }");
    EXPECT_EQ(d.objectForKey(y.a), &d);
    EXPECT_EQ(d.objectForKey(z.a), nullptr);
}

TEST(ValueCycles, DictionaryKeyedBySelfHoldingArraysDecodes)
{
    kit::registerValueClasses();
    // Keys that hold themselves must still compare equal after decoding, so a lookup by each
    // original array finds the matching decoded value.
    SelfHolding one(1), two(2), plain;
    String v1("one"), v2("two"), v3("plain");
    Dictionary d;
    d.setObject(&v1, &one.a);
    d.setObject(&v2, &two.a);
    d.setObject(&v3, &plain.a);
    ASSERT_EQ(d.count(), 3u);

    std::vector<std::unique_ptr<Object>> unclaimed;
    auto back = kit::Unarchiver::unarchiveObjectWithData<Dictionary>(kit::Archiver::archivedDataWithRootObject(&d),
                                                                     unclaimed);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 3u);
    const Array* keys[] = {&one.a, &two.a, &plain.a};
    const char* values[] = {"one", "two", "plain"};
    for (int i = 0; i < 3; ++i) {
        auto* value = dynamic_cast<String*>(back->objectForKey(*keys[i]));
        ASSERT_TRUE(value) << values[i];
        EXPECT_EQ(value->value(), values[i]);
    }
    EXPECT_TRUE(back->isEqual(d));
    EXPECT_EQ(back->description(), d.description());
}

TEST(ValueCycles, SharedValuesTakeNoExponentialWalk)
{
    // Each level holds the level below twice: 2^80 paths through 81 arrays.
    constexpr int levels = 80;
    // A walk that revisited shared arrays would follow 2^80 paths. isEqual must still answer, and
    // description must stay under 4 MB while printing the first levels in full.
    std::vector<std::unique_ptr<Array>> a, b;
    for (int i = 0; i <= levels; ++i) {
        a.push_back(std::make_unique<Array>());
        b.push_back(std::make_unique<Array>());
        if (i == 0) {
            a[0]->addOwnedObject(std::make_unique<String>("leaf"));
            b[0]->addOwnedObject(std::make_unique<String>("leaf"));
        } else {
            for (int k = 0; k < 2; ++k) {
                a[i]->addObject(a[i - 1].get());
                b[i]->addObject(b[i - 1].get());
            }
        }
    }
    EXPECT_TRUE(a[levels]->isEqual(*b[levels]));
    // Changing only b's shared leaf must flip the answer, so equality is not decided from shape
    // alone.
    b[0]->addOwnedObject(std::make_unique<String>("more"));
    EXPECT_FALSE(a[levels]->isEqual(*b[levels]));
    std::string text = a[levels]->description();
    EXPECT_LT(text.size(), std::size_t(4) << 20);
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_EQ(text.substr(0, 5), "((((("); // still the real structure up front
}

TEST(ValueCycles, DeepChainsStayOnTheStack)
{
    // Back references let an archive chain arrays far deeper than nesting allows.
    constexpr int length = 200000;
    // A chain of 200000 arrays, each holding the one before it. Both calls must return, and
    // description must cut the chain short somewhere with (...).
    std::vector<std::unique_ptr<Array>> a, b;
    for (int i = 0; i < length; ++i) {
        a.push_back(std::make_unique<Array>());
        b.push_back(std::make_unique<Array>());
        if (i) {
            a[i]->addObject(a[i - 1].get());
            b[i]->addObject(b[i - 1].get());
        }
    }
    EXPECT_TRUE(a.back()->isEqual(*a.back()));
    (void)a.back()->isEqual(*b.back()); // either answer, but an answer
    std::string text = a.back()->description();
    EXPECT_NE(text.find("(...)"), std::string::npos);
}

} // namespace
