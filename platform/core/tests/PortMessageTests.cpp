/*
 * Checks that PortMessage turns requests, replies and errors into length-prefixed frames and reads
 * them back unchanged, and that decode refuses each malformed payload and gives a reason. Payloads
 * are built by hand in the same layout decode reads: a version byte, a kind byte, a 32-bit
 * sequence, then fields that depend on the kind. A request carries a selector's length and bytes,
 * then its arguments. An error carries its reason and then an optional name. Round trips go
 * through encode, then payloadOf strips the length prefix, then decode.
 */
#include "core/PortMessage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kit;

namespace {

// Writes v as four bytes, most significant first. For example, be32(7) gives 00 00 00 07. This is
// the order used below for sequences, lengths and counts.
std::string be32(std::uint32_t v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xFF));
    return s;
}

// A request's payload: version, kind, sequence, then what follows.
std::string requestPayload(const std::string& selector, const std::string& arguments)
{
    // Version 1, kind 1, sequence 7, then the selector's length and bytes. The arguments are
    // appended as raw bytes, so a case can place malformed data exactly there.
    return std::string("\x01\x01", 2) + be32(7) + be32(static_cast<std::uint32_t>(selector.size())) + selector + arguments;
}

// Drops the four-byte length prefix that encode writes. The frameLength check in the first test
// shows the prefix equals the size of what remains.
std::string payloadOf(const std::string& frame)
{
    return frame.substr(4);
}

} // namespace

TEST(PortMessageTest, ValuesGoAndComeBackAsTheyWere)
{
    // The arguments cover each value kind that travels: text, a negative integer, a double, a
    // boolean, bytes holding NUL and 0xFF, and a nested dictionary.
    auto args = std::make_unique<Array>();
    args->addOwnedObject(std::make_unique<String>("/home/ann/letter.syb"));
    args->addOwnedObject(std::make_unique<Number>(std::int64_t(-5)));
    args->addOwnedObject(std::make_unique<Number>(2.5));
    args->addOwnedObject(std::make_unique<Number>(true));
    args->addOwnedObject(std::make_unique<Data>(std::string("\0\xff", 2)));
    auto inner = std::make_unique<Dictionary>();
    inner->setOwnedObject(std::make_unique<String>("v"), std::make_unique<String>("k"));
    args->addOwnedObject(std::move(inner));
    // Copied before request takes the array by move, so the decoded arguments have something to be
    // compared with.
    auto copy = PortMessage::copyValue(args.get());

    std::string frame;
    ASSERT_TRUE(PortMessage::request(42, "openFiles:", std::move(args)).encode(&frame));
    EXPECT_EQ(PortMessage::frameLength(reinterpret_cast<const unsigned char*>(frame.data())), frame.size() - 4);
    std::optional<PortMessage> back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), PortMessage::Kind::Request);
    EXPECT_EQ(back->sequence(), 42u);
    EXPECT_EQ(back->selector(), "openFiles:");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(back->arguments()->isEqual(*copy));
    // Numbers compare equal across kinds, so isEqual alone would accept -5 returning as a double
    // or true returning as 1. These kind checks show the integer and boolean tags survive the
    // trip.
    EXPECT_EQ(static_cast<Number*>(back->arguments()->objectAt(1))->kind(), Number::Kind::Integer);
    EXPECT_EQ(static_cast<Number*>(back->arguments()->objectAt(3))->kind(), Number::Kind::Boolean);

    // A nil reply, an error.
    ASSERT_TRUE(PortMessage::reply(3, nullptr).encode(&frame));
    back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->result(), nullptr);
    ASSERT_TRUE(PortMessage::error(4, "no operation frob:").encode(&frame));
    back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reason(), "no operation frob:");

    // Objects that are not values are not sent.
    class Other : public Object {
        std::string className() const override { return "Other"; }
    } other;
    std::string error;
    EXPECT_EQ(PortMessage::copyValue(&other), nullptr);
    std::string out;
    EXPECT_FALSE(PortMessage::encodeValue(&other, &out, &error));
    EXPECT_NE(error.find("Other"), std::string::npos);
}

// Each case breaks one rule of the format. decode must return empty and must also fill in why.
TEST(PortMessageTest, MalformedMessagesAreRefusedWithAReason)
{
    // An empty array: the smallest arguments decode accepts, and the base most cases build on.
    const std::string emptyArray = std::string("\x07", 1) + be32(0);
    // Forty single-element arrays nested one in another around one integer of eight zero bytes.
    // Every length is right, so only the depth is at fault.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += std::string("\x07", 1) + be32(1);
    deep += std::string("\x03", 1) + std::string(8, '\0');
    // A dictionary that claims 2000 entries, with two bytes written for each. The data is
    // therefore present, and the case turns on the number of entries.
    std::string manyKeys = std::string("\x08", 1) + be32(2000);
    for (int i = 0; i < 2000; ++i)
        manyKeys += std::string("\x01\x01", 2);
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"short header", std::string("\x01\x01\x00", 3)},
        {"other version", std::string("\x02\x01", 2) + be32(0) + be32(1) + "x" + emptyArray},
        {"unknown kind", std::string("\x01\x09", 2) + be32(0)},
        {"selector beyond the end", std::string("\x01\x01", 2) + be32(7) + be32(1000) + "abc"},
        {"empty selector", requestPayload("", emptyArray)},
        {"selector with NUL", requestPayload(std::string("a\0b", 3), emptyArray)},
        {"arguments not an array", requestPayload("go:", std::string("\x05", 1) + be32(1) + "x")},
        {"no arguments", requestPayload("go:", "")},
        {"array count beyond the end", requestPayload("go:", std::string("\x07", 1) + be32(0xFFFFFFFFu))},
        {"string beyond the end", requestPayload("go:", std::string("\x07", 1) + be32(1) + "\x05" + be32(99) + "ab")},
        {"truncated integer", requestPayload("go:", std::string("\x07", 1) + be32(1) + "\x03\x00\x00")},
        {"nil in an array", requestPayload("go:", std::string("\x07", 1) + be32(1) + std::string("\x00", 1))},
        {"unknown tag", requestPayload("go:", std::string("\x07", 1) + be32(1) + "\x63")},
        {"nested too deeply", requestPayload("go:", std::string("\x07", 1) + be32(1) + deep)},
        {"too many dictionary entries", requestPayload("go:", std::string("\x07", 1) + be32(1) + manyKeys)},
        {"bytes after the message", requestPayload("go:", emptyArray) + "X"},
        {"too large", std::string(PortMessage::MaxMessageSize + 1, '\x01')},
        {"truncated handle", requestPayload("go:", std::string("\x07", 1) + be32(1) + "\x09\x01\x00\x00")},
        {"error name beyond the end", std::string("\x01\x03", 2) + be32(1) + be32(1) + "r" + be32(9) + "ab"},
        {"empty error name", std::string("\x01\x03", 2) + be32(1) + be32(1) + "r" + be32(0)},
    };
    for (const Case& c : cases) {
        // Declared afresh for each case, so a reason left over from an earlier case cannot satisfy
        // the second check.
        std::string why;
        EXPECT_FALSE(PortMessage::decode(c.payload, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The same shapes within the limits are fine.
    EXPECT_TRUE(PortMessage::decode(requestPayload("go:", emptyArray)));
}

TEST(PortMessageTest, HandlesAndErrorNamesTravel)
{
    auto args = std::make_unique<Array>();
    // 0x123456789 needs more than 32 bits, so a handle number cut to 32 bits on the way would fail
    // the check below.
    args->addOwnedObject(std::make_unique<Handle>(3, 0x123456789ull));
    std::string frame;
    ASSERT_TRUE(PortMessage::request(1, "wordCount", std::move(args)).encode(&frame));
    std::optional<PortMessage> back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    auto* h = dynamic_cast<const Handle*>(back->arguments()->objectAt(0));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind(), 3);
    EXPECT_EQ(h->number(), 0x123456789ull);
    // Handles compare equal only when both the kind and the number match.
    EXPECT_TRUE(h->isEqual(Handle(3, 0x123456789ull)));
    EXPECT_FALSE(h->isEqual(Handle(2, 0x123456789ull)));

    // An error with the name of what raised; one without reads as before.
    ASSERT_TRUE(PortMessage::error(2, "level 40", "NSRangeException").encode(&frame));
    // The optional name follows the reason. An error encoded without a name decodes with an empty
    // one.
    back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reason(), "level 40");
    EXPECT_EQ(back->name(), "NSRangeException");
    ASSERT_TRUE(PortMessage::error(2, "no").encode(&frame));
    back = PortMessage::decode(payloadOf(frame));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "");
}
