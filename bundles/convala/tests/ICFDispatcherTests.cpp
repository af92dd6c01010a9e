/*
 * Checks that the interchange markup dispatcher turns raw token bytes into the elements handlers
 * receive. icf() writes readable cases as token bytes. read() registers a Recorder for chosen
 * codes in a fresh table, dispatches an in-memory source, and keeps each delivered element as a
 * describe() string along with the run's lost-data flag and open-group count. Table-driven cases
 * cover tokens, containers, character tokens, cut input and size bounds. Later tests cover element
 * reuse, registrations made during a read, number parsing, growing-file sources timed on a virtual
 * clock, and data arriving in pieces across the stream's release points.
 */
#include "bundles/convala/icf/ICFFileSource.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/ICFMarkupStream.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/markup/ZynStream.h"
#include "bundles/convala/tests/MarkupTestSupport.h"

#include "appkit/Clock.h"
#include "core/Archiver.h"
#include "core/Unarchiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using convala_test::Recorder;

// ESC GS and a code; US and RS written as | and ^ in the cases.
std::string icf(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the ESC GS pair is written here; the code letters after '<' are copied as plain
        // characters, so "<FNT1|" becomes ESC GS, 'F', 'N', 'T', '1', US.
        if (text[i] == '<') { // <CODE> opens a token
            out += "\x1B\x1D";
            continue;
        }
        // Every other byte, 0xFF included, passes through unchanged.
        if (text[i] == '|')
            out += '\x1F';
        else if (text[i] == '^')
            out += '\x1E';
        else
            out += text[i];
    }
    return out;
}

// +CODE(args) introducer, -CODE terminator, CODE(args) simple, "text" a run;
// arguments shown split, separated by commas.
std::string describe(const ICFMarkupElement& e)
{
    // Text runs show textValue(), the run's characters, not text(), which holds a token's code.
    if (e.isTextRun())
        return "\"" + e.textValue() + "\"";
    std::string s = e.isIntroducer() ? "+" : e.isTerminator() ? "-" : "";
    s += e.text();
    // A token with no arguments, such as HNL, prints bare; "<FNT1|Times|^" prints as FNT(1,Times).
    if (e.parameterCount() > 0) {
        s += "(";
        for (std::size_t i = 0; i < e.parameters().size(); ++i)
            s += (i ? "," : "") + std::string(e.parameters()[i]);
        s += ")";
    }
    return s;
}

// "zyntext" is the registration under which text runs are delivered. "HM " keeps its trailing
// blank, so "<HM3|" is a different, unregistered code. UCS, XCS and HEX are absent, yet their
// characters appear in text runs, so the dispatcher converts them itself.
const std::vector<std::string> Codes = {"zyntext", "FNT", "PAR", "SYT", "CMT", "EOD", "HNL", "HM ", "HF1", "BBT"};

struct Reading {
    std::vector<std::string> log;
    bool lostData = false;
    std::size_t unclosed = 0;
};

// A fresh table and Recorder per call keep registrations from one case out of the next.
Reading read(const std::string& bytes, const std::vector<std::string>& codes = Codes)
{
    ZynDispatchTable table;
    Reading reading;
    Recorder recorder;
    recorder.onElement = [&](ZynMarkupElement& element) {
        // The reference cast throws std::bad_cast if the dispatcher ever delivers an element that
        // is not an ICFMarkupElement.
        reading.log.push_back(describe(dynamic_cast<ICFMarkupElement&>(element)));
    };
    for (const std::string& code : codes)
        table.registerObject(&recorder, Recorder::recordSelector(), code);
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source(bytes);
    ZynDispatchRun run;
    // A dispatcher with a table returns itself; the no-table test below expects nullptr.
    EXPECT_EQ(dispatcher.dispatch(source, run), &dispatcher);
    reading.lostData = run.lostData();
    reading.unclosed = run.unclosedGroups();
    return reading;
}

TEST(ZynICFMarkupDispatcher, ReadsTokensContainersAndText)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> log;
        bool lostData;
    } const cases[] = {
        {"simple token", icf("<FNT1|Times|^"), {"FNT(1,Times)"}, false},
        {"text between", icf("ab<HNL^cd"), {"\"ab\"", "HNL", "\"cd\""}, false},
        {"container", icf("<PAR1|<FNT2|^x^"), {"+PAR(1)", "FNT(2)", "\"x\"", "-PAR"}, false},
        // Each RS between tokens closes the innermost container only.
        {"nested containers", icf("<SYT<CMT<HNL^skip^after^"),
         {"+SYT", "+CMT", "HNL", "\"skip\"", "-CMT", "\"after\"", "-SYT"}, false},
        {"closed EOD stops", icf("a<EOD<HNL^^b<HNL^"), {"\"a\"", "+EOD", "HNL", "-EOD"}, false},
        {"code with a blank", icf("<HM 3|^<HM3|^"), {"HM (3)"}, false},
        {"digit in a code", icf("<HF100|^"), {"HF1(00)"}, false},
        // A code nobody reads is passed over with what it holds, and its
        // container closes nothing of the reader's.
        {"unread code", icf("<XYZ123^a"), {"\"a\""}, false},
        {"unread container", icf("<SYT<XYZ<HNL^in^^out"), {"+SYT", "HNL", "\"in\"", "-SYT", "\"out\""}, false},
        {"lower-case code", icf("<fnt1|^x"), {"\"x\""}, false},
        {"NUL in a code", std::string("\x1B\x1D" "F\0T1\x1F\x1Ex", 9), {"\"x\""}, false},
        {"separators between tokens", icf("|<HNL^|"), {"HNL"}, false},
        // Character tokens.
        {"UCS", icf("a<UCS80^b"), {"\"a\x87" "b\""}, false},
        {"UCS pairs", icf("<UCS80|81^"), {"\"\x87\xF6\""}, false},
        {"XCS with placeholder", icf("<XCS9999|80|^_z"), {"\"\x85z\""}, false},
        {"XCS with alternative", icf("<XCS1234|80|^<UCS80^z"), {"\"\x87z\""}, false},
        {"XCS converted, alternative unused", icf("<XCS9999|80|^<UCS81^"), {"\"\x85\""}, false},
        {"HEX is a space", icf("a<HEX0123456789ABCDEF^b"), {"\"a b\""}, false},
        {"characters in arguments", icf("<FNT1|Caf<UCS82^|^"), {"FNT(1,Caf\xDD)"}, false},
        {"HEX in arguments", icf("<FNT<HEXFFFF^1|^"), {"FNT( 1)"}, false},
        // Unconvertible characters become "_" one by one, and the reading
        // goes on after the token.
        {"bad UCS pair", icf("<UCSzz|80^c"), {"\"_\x87" "c\""}, true},
        {"UCS of no character", icf("<UCSB0^c"), {"\"_c\""}, true},
        {"bad XCS", icf("<XCS1234|80|^_c"), {"\"_c\""}, true},
        {"bad XCS in arguments", icf("<FNT1|<XCS1|FF|^_|^"), {"FNT(1,_)"}, true},
        // 0xFF is an ordinary byte.
        {"0xFF", icf("a\xFF" "b<FNT\xFF|^"), {"\"a\xFF" "b\"", "FNT(\xFF)"}, false},
        // A run ends at RS, which closes the container it is in.
        {"text ends at RS", icf("<CMT<HNL^text^after"), {"+CMT", "HNL", "\"text\"", "-CMT", "\"after\""}, false},
        {"repeated ESC GS", "\x1B\x1D\x1B\x1DHNL\x1E", {"HNL"}, false},
    };
    // Each case is read on its own. Some worked examples: "closed EOD" stops reading once EOD's
    // container closes, so "b" never appears. A code is three bytes, so "HF100" is HF1 with
    // argument "00". Unregistered codes such as XYZ, HM3 and fnt are skipped with their arguments.
    for (const Case& c : cases) {
        const Reading r = read(c.bytes);
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(r.lostData, c.lostData) << c.name;
    }
}

TEST(ZynICFMarkupDispatcher, TruncatedAndHostileDataEndsCleanly)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> log;
        std::size_t unclosed;
    } const cases[] = {
        {"empty", "", {}, 0},
        {"trailing ESC", "a\x1B", {"\"a\""}, 0},
        {"trailing ESC GS", "a\x1B\x1D", {"\"a\""}, 0},
        {"repeated ESC GS to the end", "\x1B\x1D\x1B\x1D\x1B\x1D", {}, 0},
        {"cut code", "\x1B\x1D" "FN", {}, 0},
        {"cut arguments", icf("<FNT1|Tim"), {"FNT(1)"}, 0},
        {"cut UCS", icf("x<UCS8"), {"\"x_\""}, 0},
        {"cut XCS", icf("<XCS9999|8"), {"\"_\""}, 0},
        {"cut HEX", icf("<HEX0102"), {"\" \""}, 0},
        // A container left open gets no terminator.
        {"unclosed container", icf("<PAR<HNL^text"), {"+PAR", "HNL", "\"text\""}, 1},
        {"code cut by RS", icf("<FN^x"), {"\"x\""}, 0},
        {"lone ESC", "a\x1Bz", {"\"az\""}, 0},
    };
    // The lost-data check after these expectations is true exactly when the input is non-empty and
    // no container was left open. So every non-empty case here counts as cut short, while an
    // unclosed container alone is not reported as lost.
    for (const Case& c : cases) {
        const Reading r = read(c.bytes);
        EXPECT_EQ(r.log, c.log) << c.name;
        EXPECT_EQ(r.unclosed, c.unclosed) << c.name;
        // Only what was cut short is lost.
        EXPECT_EQ(r.lostData, !c.bytes.empty() && c.unclosed == 0) << c.name;
    }
}

TEST(ZynICFMarkupDispatcher, BoundsContainersAndArguments)
{
    // 70 nested containers: the 64 innermost-allowed are delivered as such;
    // deeper ones are simple elements whose RS closes nothing of the outer.
    std::string bytes;
    // With 70 openers and a nesting bound of 64, the six deepest PARs become plain elements. Each
    // consumes one of the 70 RS, so the remaining 64 close exactly the 64 real containers, and
    // "end" lands outside all of them.
    for (int i = 0; i < 70; ++i)
        bytes += icf("<PAR");
    bytes += icf("<HNL^");
    for (int i = 0; i < 70; ++i)
        bytes += icf("^");
    bytes += "end";
    const Reading nested = read(bytes);
    int introducers = 0, terminators = 0, simple = 0;
    for (const std::string& entry : nested.log) {
        introducers += entry == "+PAR";
        terminators += entry == "-PAR";
        simple += entry == "PAR";
    }
    EXPECT_EQ(introducers, 64);
    EXPECT_EQ(terminators, 64);
    EXPECT_EQ(simple, 6);
    EXPECT_EQ(nested.log.back(), "\"end\"");
    // Going past the nesting bound is reported as loss even though every container closed.
    EXPECT_TRUE(nested.lostData);

    // Arguments past the bound are passed over, the token still read.
    const std::string big(ZynICFMarkupDispatcher::MaxParameterBytes + 10, 'x');
    const Reading arguments = read(icf("<FNT1|") + big + icf("|^after"));
    ASSERT_EQ(arguments.log.size(), 2u);
    // The argument buffer is cut at MaxParameterBytes, counting the "1" and its separator, which
    // leaves MaxParameterBytes - 2 x's. Adding "FNT(1," (6) and ")" (1) gives 6 +
    // MaxParameterBytes - 1.
    EXPECT_EQ(arguments.log[0].size(), std::string("FNT(1,").size() + ZynICFMarkupDispatcher::MaxParameterBytes - 1);
    EXPECT_EQ(arguments.log[1], "\"after\"");
    EXPECT_TRUE(arguments.lostData);

    // A picture nobody reads is passed over whole, whatever its size.
    const Reading picture = read(icf("<PCT") + std::string(3u << 20, 'A') + icf("^after"));
    EXPECT_EQ(picture.log, std::vector<std::string>{"\"after\""});
    EXPECT_FALSE(picture.lostData);
}

TEST(ZynICFMarkupDispatcher, ReusesOneElementAndIgnoresOtherObjects)
{
    ZynDispatchTable table;
    Recorder recorder;
    std::vector<const ZynMarkupElement*> seen;
    recorder.onElement = [&](ZynMarkupElement& element) { seen.push_back(&element); };
    table.registerObject(&recorder, Recorder::recordSelector(), "HNL");
    table.registerObject(&recorder, Recorder::recordSelector(), "zyntext");
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source(icf("a<HNL^b<HNL^"));
    // The overload without a run is used here; only the deliveries are checked.
    dispatcher.dispatch(source);
    // Four deliveries: "a", HNL, "b", HNL. All share one address, so a handler must copy anything
    // it keeps past its call.
    ASSERT_EQ(seen.size(), 4u);
    for (const ZynMarkupElement* element : seen)
        EXPECT_EQ(element, seen[0]);

    ZynMarkupElement notICF;
    notICF.setText("HNL");
    // __dispatch accepts only an ICFMarkupElement whose code is registered; a plain element, null
    // or an unregistered code gives false.
    EXPECT_FALSE(dispatcher.__dispatch(&notICF));
    EXPECT_FALSE(dispatcher.__dispatch(nullptr));
    ICFMarkupElement element;
    element.setText("HNL");
    EXPECT_TRUE(dispatcher.__dispatch(&element));
    element.setText("ZZZ");
    EXPECT_FALSE(dispatcher.__dispatch(&element));

    // A default-built dispatcher has no table, and dispatch reports that with nullptr.
    ZynICFMarkupDispatcher noTable;
    ICFDataSource again("x");
    EXPECT_EQ(noTable.dispatch(again), nullptr);
}

// What a handler registers during a read goes with the read.
TEST(ZynICFMarkupDispatcher, RegistrationsEndWithTheRead)
{
    ZynDispatchTable table;
    Recorder recorder;
    // Each delivery registers BBT during the read; the checks below expect that registration to be
    // gone once dispatch returns, while HNL's stays.
    recorder.onElement = [&](ZynMarkupElement&) { table.registerObject(&recorder, Recorder::recordSelector(), "BBT"); };
    table.registerObject(&recorder, Recorder::recordSelector(), "HNL");
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source(icf("<HNL^"));
    dispatcher.dispatch(source);
    EXPECT_EQ(table.actorForKeyword("BBT"), nullptr);
    EXPECT_NE(table.actorForKeyword("HNL"), nullptr);
}

TEST(ICFMarkupElement, ArgumentsAndNumbers)
{
    ICFMarkupElement element;
    element.setText("FNT");
    // The test expects the two calls to build "1|Times|tail". Only US-terminated pieces count as
    // arguments, so "tail" is not one, and numbering starts at 1.
    element.setTextValue(icf("1|Tim"));
    element.setTextValue(icf("es|tail"));
    EXPECT_EQ(element.parameterCount(), 2);
    EXPECT_EQ(element.parameter(2), "Times");
    EXPECT_EQ(element.parameter(3), std::nullopt);
    EXPECT_EQ(element.parameter(0), std::nullopt);
    // reset() drops the arguments but keeps the code text.
    element.reset();
    EXPECT_EQ(element.parameterCount(), 0);
    EXPECT_EQ(element.text(), "FNT");

    // What the cases expect of each parser. Integers allow surrounding blanks and a sign but
    // reject fractions, overflow and trailing letters. Hex accepts any run of hex digits ("1e999",
    // "12abc") and a plus sign, but not "0x", blanks with a minus, or "ff" as decimal. Reals
    // reject nan, inf and overflowing exponents, yet accept a 23-digit integer as 1e23. An empty
    // string fails all three.
    struct Case {
        const char* text;
        std::optional<long> integer;
        std::optional<long> hex;
        std::optional<double> real;
    } const cases[] = {
        {"12", 12, 0x12, 12.0},
        {" -3 ", -3, std::nullopt, -3.0},
        {"+7", 7, 7, 7.0},
        {"ff", std::nullopt, 0xff, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, 1.5},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt, 1e23},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt},
        {"1e999", std::nullopt, 0x1e999, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
        {"12abc", std::nullopt, 0x12abc, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ICFMarkupElement::parseInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(ICFMarkupElement::parseHex(c.text), c.hex) << c.text;
        EXPECT_EQ(ICFMarkupElement::parseReal(c.text), c.real) << c.text;
    }
}

TEST(ZynICFMarkupDispatcher, ArchivesItsTableConditionally)
{
    auto table = std::make_shared<ZynDispatchTable>();
    ZynICFMarkupDispatcher dispatcher(table.get());
    EXPECT_EQ(dispatcher.dispatchTable(), table.get());
    table.reset();
    // The dispatcher does not keep its table alive: once the last shared owner releases it,
    // dispatchTable() reports nullptr.
    EXPECT_EQ(dispatcher.dispatchTable(), nullptr);
}

} // namespace

namespace {

struct VirtualClock {
    // For the scope of a test, time runs on a virtual clock starting at 1000.0, so waits show up
    // as clock steps; the destructor restores the real clock.
    VirtualClock() { kit::Clock::useVirtualClock(1000.0); }
    ~VirtualClock() { kit::Clock::useRealClock(); }
};

// A producer that writes its file piece by piece, one piece each time it
// is asked whether it is still writing.
TEST(ICFGrowingFileSource, ReadsWhileTheProducerWritesAndStopsAtTheBound)
{
    VirtualClock clock;
    char folder[] = "/tmp/icfgrowXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/growing.icf";
    // The two empty pieces are calls where the producer is still writing but adds nothing, which
    // are the pauses timed below.
    const std::vector<std::string> pieces = {"one ", "two ", "", "", "three"};
    std::size_t next = 0;
    auto producer = [&] {
        // After five calls the producer reports it has finished, which lets the source stop at the
        // true end of the file.
        if (next >= pieces.size())
            return false;
        std::ofstream(path, std::ios::binary | std::ios::app) << pieces[next++];
        return true;
    };
    ZynDispatchTable table;
    Recorder recorder;
    std::string text;
    recorder.onElement = [&](ZynMarkupElement& element) { text += element.textValue(); };
    table.registerObject(&recorder, Recorder::recordSelector(), "zyntext");
    ZynICFMarkupDispatcher dispatcher(&table);
    {
        ICFGrowingFileSource source(path, producer);
        ZynDispatchRun run;
        const double start = kit::Clock::now();
        dispatcher.dispatch(source, run);
        EXPECT_EQ(text, "one two three");
        EXPECT_FALSE(run.lostData());
        // Pauses of the producer cost steps of the clock, not a cut file.
        EXPECT_GE(kit::Clock::now() - start, 2.0);
    }
    // A producer that never finishes is read for the bound, then cut short.
    text.clear();
    {
        // A producer that always claims to be writing makes the source wait out MaxWaitSeconds and
        // then stop with lost data. The text already written is still delivered in full.
        ICFGrowingFileSource source(path, [] { return true; });
        ZynDispatchRun run;
        const double start = kit::Clock::now();
        dispatcher.dispatch(source, run);
        EXPECT_EQ(text, "one two three");
        EXPECT_TRUE(run.lostData());
        EXPECT_GE(kit::Clock::now() - start, ICFGrowingFileSource::MaxWaitSeconds);
        EXPECT_LE(kit::Clock::now() - start, ICFGrowingFileSource::MaxWaitSeconds + 2);
    }
    // A file that never appears: the same bound.
    {
        // A missing file hits the same bound and is reported as lost data.
        ICFGrowingFileSource source(std::string(folder) + "/never.icf", [] { return true; });
        ZynDispatchRun run;
        dispatcher.dispatch(source, run);
        EXPECT_TRUE(run.lostData());
    }
    std::remove(path.c_str());
    rmdir(folder);
}

// Bytes that arrive in pieces, a piece a fetch.
class PieceSource final : public ICFByteSource {
public:
    explicit PieceSource(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    // Appends rather than replaces, because the reader's buffer may still hold unread bytes.
    bool fetch(std::string& into) override
    {
        if (next_ >= pieces_.size())
            return false;
        into.append(pieces_[next_++]);
        return true;
    }

private:
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
};

// A large read gives back the pages it has passed: every byte still reads
// as written, whether the data came whole or in pieces (the reader's buffer
// then drops its front and grows again).
TEST(ZynICFMarkupDispatcher, ALargeReadKeepsEveryByteItHasNotReadYet)
{
    std::string bytes;
    std::string expected;
    // Words are generated until the data runs past ReleaseFrom plus three ReleaseSteps. Every 97th
    // word (i = 96, 193, ...) has no trailing space and is followed by an HNL token, which the
    // expected text records as "|".
    for (int i = 0; bytes.size() < ZynStream::ReleaseFrom + 3 * ZynStream::ReleaseStep; ++i) {
        const std::string word = "w" + std::to_string(i) + (i % 97 == 96 ? "" : " ");
        bytes += word;
        expected += word;
        if (i % 97 == 96) {
            bytes += icf("<HNL^");
            expected += "|";
        }
    }
    // Piece boundaries fall 5 bytes past the first release step and again 1000 bytes later, so new
    // data is appended after the buffer has dropped its front.
    const std::size_t cut = ZynStream::ReleaseFrom + ZynStream::ReleaseStep + 5;
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
    } cases[] = {
        {"whole", {bytes}},
        {"in pieces", {bytes.substr(0, cut), bytes.substr(cut, 1000), bytes.substr(cut + 1000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZynDispatchTable table;
        Recorder recorder;
        std::string text;
        recorder.onElement = [&](ZynMarkupElement& element) {
            text += element.text() == "HNL" ? std::string("|") : element.textValue();
        };
        table.registerObject(&recorder, Recorder::recordSelector(), "zyntext");
        table.registerObject(&recorder, Recorder::recordSelector(), "HNL");
        ZynICFMarkupDispatcher dispatcher(&table);
        PieceSource source(c.pieces);
        ZynDispatchRun run;
        dispatcher.dispatch(source, run);
        EXPECT_FALSE(run.lostData());
        ASSERT_EQ(text.size(), expected.size());
        // On a mismatch, the first differing index is printed instead of two large strings.
        EXPECT_TRUE(text == expected) << "first difference at " << std::distance(
            text.begin(), std::mismatch(text.begin(), text.end(), expected.begin()).first);
    }
}

// A complete source is read with no wait at all.
TEST(ICFGrowingFileSource, ACompleteSourceIsReadWithoutWaiting)
{
    VirtualClock clock;
    const double start = kit::Clock::now();
    ZynDispatchTable table;
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source("some text");
    dispatcher.dispatch(source);
    // Reading a finished in-memory source must not advance the virtual clock at all.
    EXPECT_EQ(kit::Clock::now(), start);
}

} // namespace
