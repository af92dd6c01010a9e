/*
 * Tests for the pasteboard's lazy promises, change counts, owner notification, converter chains,
 * shared and taken byte buffers, along with alert-panel formatting and the current event's
 * modifier flags. Named pasteboards, the converter registry, the alert handler and the modifier
 * flags are all process-wide. Each test therefore clears converters before and after use, releases
 * every pasteboard it made, and restores the handler and flags, so tests can run in any order.
 */
#include "core/Alert.h"
#include "core/EventState.h"
#include "core/Pasteboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace kit;

namespace {

// Owner that counts data requests and lost-ownership notices. It supplies only the string type,
// which leaves any other promised type unkept.
class PromisingOwner : public PasteboardOwner {
public:
    void pasteboardProvideDataForType(Pasteboard& pb, const std::string& type) override
    {
        ++asked;
        lastType = type;
        if (type == StringPboardType)
            pb.setString("promised text", type);
    }
    void pasteboardChangedOwner(Pasteboard&) override { ++lost; }
    int asked = 0;
    int lost = 0;
    std::string lastType;
};

} // namespace

TEST(Pasteboard, PromisedDataIsFetchedOnceOnDemand)
{
    Pasteboard& pb = Pasteboard::pasteboardWithUniqueName();
    PromisingOwner owner;
    // Declaring returns the new change count and fetches no data yet.
    int count = pb.declareTypes({StringPboardType, RTFPboardType}, &owner);
    EXPECT_EQ(count, pb.changeCount());
    EXPECT_EQ(owner.asked, 0);

    EXPECT_EQ(pb.stringForType(StringPboardType), "promised text");
    EXPECT_EQ(pb.stringForType(StringPboardType), "promised text");
    EXPECT_EQ(owner.asked, 1); // kept once supplied

    // The owner is asked for RTF but writes nothing, so no value comes back.
    EXPECT_FALSE(pb.dataForType(RTFPboardType).has_value()); // promise not kept
    EXPECT_EQ(owner.lastType, RTFPboardType);
    EXPECT_FALSE(pb.dataForType(TIFFPboardType).has_value()); // never declared
    // An undeclared type never reaches the owner, so lastType is unchanged.
    EXPECT_EQ(owner.lastType, RTFPboardType);
    // Writing an undeclared type fails and returns false.
    EXPECT_FALSE(pb.setData("x", TIFFPboardType));

    // The first type in the caller's order that was declared wins. RTF qualifies even though its
    // promise cannot be kept. An empty string means none match.
    EXPECT_EQ(pb.availableTypeFromArray({TIFFPboardType, RTFPboardType, StringPboardType}), RTFPboardType);
    EXPECT_EQ(pb.availableTypeFromArray({TIFFPboardType}), "");
    pb.releaseGlobally();
}

TEST(Pasteboard, ChangeCountsAndOwnerChanges)
{
    Pasteboard& pb = Pasteboard::pasteboardWithName("ScrivlyTestChangeCounts");
    // Looking up the same name again yields the very same pasteboard.
    EXPECT_EQ(&pb, &Pasteboard::pasteboardWithName("ScrivlyTestChangeCounts"));
    PromisingOwner first, second;
    int c1 = pb.declareTypes({StringPboardType}, &first);
    int c2 = pb.addTypes({RTFPboardType}, &first);
    EXPECT_EQ(c1, c2); // adding types is not a new declaration
    EXPECT_EQ(pb.types(), (std::vector<std::string>{StringPboardType, RTFPboardType}));
    int c3 = pb.declareTypes({StringPboardType}, &second);
    // A fresh declaration by a different owner bumps the count by one and tells the previous owner
    // exactly once.
    EXPECT_EQ(c3, c1 + 1);
    EXPECT_EQ(first.lost, 1);
    EXPECT_EQ(second.lost, 0);
    // Declaring again clears the old data.
    pb.setString("a", StringPboardType);
    // A null owner is allowed, for data that is never promised.
    pb.declareTypes({StringPboardType}, nullptr);
    EXPECT_FALSE(pb.dataForType(StringPboardType).has_value());
    pb.releaseGlobally();
    // Releasing a named, non-shared pasteboard drops it from the registry.
    EXPECT_EQ(Pasteboard::existingPasteboardWithName("ScrivlyTestChangeCounts"), nullptr);
}

TEST(Pasteboard, VanishedOwnerIsNeverAskedAgain)
{
    Pasteboard& pb = Pasteboard::pasteboardWithName(GeneralPboard);
    {
        PromisingOwner owner;
        pb.declareTypes({StringPboardType, RTFPboardType}, &owner);
        // Data written explicitly is stored, not promised, so it outlives the owner.
        pb.setData("kept", RTFPboardType);
    }
    EXPECT_EQ(pb.dataForType(RTFPboardType), "kept");
    // After the owner's scope ends, the string promise yields no value.
    EXPECT_FALSE(pb.dataForType(StringPboardType).has_value());
    pb.releaseGlobally(); // shared pasteboards survive, empty
    EXPECT_EQ(Pasteboard::existingPasteboardWithName(GeneralPboard), &pb);
    EXPECT_TRUE(pb.types().empty());
}

TEST(Pasteboard, ConvertersStandInForFilterServices)
{
    // Converters are global, so any left over from other tests are cleared first.
    Pasteboard::removeAllConverters();
    int calls = 0;
    Pasteboard::registerConverter("A", "B", [&](const std::string& d) {
        ++calls;
        return std::optional<std::string>("B(" + d + ")");
    });
    Pasteboard::registerConverter("B", "C", [](const std::string& d) { return std::optional<std::string>("C(" + d + ")"); });
    Pasteboard::registerConverter("A", "Z", [](const std::string&) { return std::optional<std::string>(); });

    // Direct targets come in registration order (B, Z), then types reached through a chain (C via
    // B). C has no outgoing converter.
    EXPECT_EQ(Pasteboard::typesFilterableTo("A"), (std::vector<std::string>{"B", "Z", "C"}));
    EXPECT_TRUE(Pasteboard::typesFilterableTo("C").empty());

    Pasteboard& pb = Pasteboard::pasteboardByFilteringData("x", "A");
    EXPECT_EQ(pb.dataForType("A"), "x");
    EXPECT_EQ(calls, 0); // converted only when asked
    // A to C runs the chain A to B to C, nesting each converter's output.
    EXPECT_EQ(pb.dataForType("C"), "C(B(x))");
    EXPECT_EQ(pb.dataForType("B"), "B(x)");
    EXPECT_FALSE(pb.dataForType("Z").has_value()); // a failing converter gives nothing
    pb.releaseGlobally();

    std::string path = ::testing::TempDir() + "filter-source.a";
    {
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is filtered.
        std::ofstream(path) << "file";
    }
    // The file's type comes from its extension. Its contents are converted to A, then to B through
    // the earlier converter.
    Pasteboard::registerConverter(typeForFileExtension("a"), "A", [](const std::string& d) {
        return std::optional<std::string>("A<" + d + ">");
    });
    Pasteboard& fp = Pasteboard::pasteboardByFilteringFile(path);
    EXPECT_EQ(fp.dataForType("B"), "B(A<file>)");
    fp.releaseGlobally();
    // A missing file gives a pasteboard without the source data.
    Pasteboard& missing = Pasteboard::pasteboardByFilteringFile(path + ".gone.a");
    EXPECT_FALSE(missing.dataForType("A").has_value());
    missing.releaseGlobally();
    std::remove(path.c_str());
    Pasteboard::removeAllConverters();
}

// A filtered pasteboard's answer is taken out whole, once; the pasteboard
// holds it no longer, and the other types stay.
TEST(Pasteboard, AnAnswerTakenIsTakenOnce)
{
    Pasteboard::removeAllConverters();
    Pasteboard::registerConverter("A", "B", [](const std::string& d) { return std::optional<std::string>(d + d); });
    Pasteboard& source = Pasteboard::pasteboardWithUniqueName();
    source.declareTypes({"A"}, nullptr);
    // A 1 MiB payload, doubled by the converter to 2 MiB.
    const std::string large(1 << 20, 'x');
    source.setData(std::string(large), "A");
    Pasteboard& filtered = Pasteboard::pasteboardByFilteringTypesInPasteboard(source);
    EXPECT_EQ(filtered.takeDataForType("B"), large + large);
    // Taking removes the value, so a second take finds nothing.
    EXPECT_FALSE(filtered.takeDataForType("B").has_value());
    // Taking B leaves the source type A in place.
    EXPECT_EQ(filtered.dataForType("A"), large);
    EXPECT_FALSE(filtered.takeDataForType("Q").has_value());
    filtered.releaseGlobally();
    source.releaseGlobally();
    Pasteboard::removeAllConverters();
}

// Filtering a pasteboard shares its bytes rather than copying them, yet
// keeps what it was given when the source changes or is emptied; taking
// shared bytes out of one leaves the other whole.
TEST(Pasteboard, AFilteredPasteboardSharesTheBytesItWasGiven)
{
    Pasteboard::removeAllConverters();
    Pasteboard::registerConverter("A", "B", [](const std::string& d) { return std::optional<std::string>(d + "!"); });
    Pasteboard& source = Pasteboard::pasteboardWithUniqueName();
    source.declareTypes({"A", "T"}, nullptr);
    const std::string large(1 << 20, 'x');
    source.setData(std::string(large), "A");
    source.setString("text", "T");
    Pasteboard& filtered = Pasteboard::pasteboardByFilteringTypesInPasteboard(source);
    // The source's types come first in their declared order, then the converted ones.
    EXPECT_EQ(filtered.types(), (std::vector<std::string>{"A", "T", "B"}));
    const std::shared_ptr<const std::string> held = source.sharedDataForType("A");
    ASSERT_TRUE(held);
    // Equal pointers show that the bytes are shared with the source, not copied.
    EXPECT_EQ(filtered.sharedDataForType("A").get(), held.get());
    EXPECT_EQ(*filtered.sharedDataForType("B"), large + "!");
    EXPECT_FALSE(filtered.sharedDataForType("Q"));

    // Taking from the filtered pasteboard leaves the source's copy whole.
    EXPECT_EQ(filtered.takeDataForType("A"), large);
    EXPECT_EQ(source.dataForType("A"), large);
    source.declareTypes({"A"}, nullptr);
    source.setString("other", "A");
    // Redeclaring and rewriting the source leaves earlier shared bytes and the filtered pasteboard
    // unchanged.
    EXPECT_EQ(*held, large);
    EXPECT_EQ(filtered.dataForType("T"), "text");
    EXPECT_EQ(source.dataForType("A"), "other");
    // Taking also works on an ordinary pasteboard and empties that type.
    EXPECT_EQ(source.takeDataForType("A"), "other");
    EXPECT_FALSE(source.dataForType("A").has_value());
    filtered.releaseGlobally();
    source.releaseGlobally();
    Pasteboard::removeAllConverters();
}

TEST(Alert, ScriptedAnswersAndFormatting)
{
    auto scripted = std::make_shared<ScriptedAlertHandler>();
    // The scripted handler replaces the global one. The previous handler is kept and restored at
    // the end.
    auto previous = setAlertHandler(scripted);
    // The queued answer is returned by the next panel.
    scripted->pushAnswer(AlertAlternateReturn);
    EXPECT_EQ(runAlertPanel("Open", "Version %@ is newer than %d.%d", "Open Anyway", "Cancel", "",
                            {std::string("3.01"), 3LL, 0LL}),
              AlertAlternateReturn);
    // With no answer queued, the default return comes back. Directives lacking arguments print
    // nothing.
    EXPECT_EQ(runAlertPanel("Save", "No arguments here: %@ %d", "", "", ""), AlertDefaultReturn);
    beep();
    beep();
    ASSERT_EQ(scripted->shown().size(), 2u);
    EXPECT_EQ(scripted->shown()[0].message, "Version 3.01 is newer than 3.0");
    EXPECT_EQ(scripted->shown()[0].defaultButton, "Open Anyway");
    EXPECT_EQ(scripted->shown()[1].message, "No arguments here:  ");
    // An empty default button label is shown as OK.
    EXPECT_EQ(scripted->shown()[1].defaultButton, "OK");
    // Beeps are counted by the handler, not shown as panels.
    EXPECT_EQ(scripted->beeps(), 2);
    setAlertHandler(previous);
}

TEST(Alert, FormatDirectives)
{
    struct Case {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* out;
    } cases[] = {
        {"%5.2f|%-4s|%03d", {2.5, std::string("ab"), 7LL}, " 2.50|ab  |007"},
        {"100%% %s", {std::string("done")}, "100% done"},
        {"%g %x %c", {0.25, 255LL, 65LL}, "0.25 ff A"},
        {"%d", {std::string("text")}, ""}, // wrong kind prints nothing
        {"%ld items", {3LL}, "3 items"},
        {"%q?", {}, "%q?"},
        {"trailing %", {}, "trailing %"},
        {"%*d", {5LL}, "%*d"}, // no hidden width arguments
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWithArgs(c.fmt, c.args), c.out) << c.fmt;
}

TEST(Alert, ModifierFlagsOfTheCurrentEvent)
{
    // The flags are process-wide, so they are reset to zero at the end to avoid leaking into later
    // tests.
    setCurrentEventModifierFlags(ShiftKeyMask | CommandKeyMask);
    EXPECT_TRUE(currentEventModifierFlags() & ShiftKeyMask);
    EXPECT_FALSE(currentEventModifierFlags() & AlternateKeyMask);
    setCurrentEventModifierFlags(0);
}
