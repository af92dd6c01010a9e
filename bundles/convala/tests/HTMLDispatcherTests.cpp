// The HTML reader's scanner: what it delivers for each page, in the
// documents' character set, and when it says data was lost.

#include "bundles/convala/html/HTMLCharset.h"
#include "bundles/convala/html/HTMLEntities.h"
#include "bundles/convala/html/HTMLMemoryStream.h"
#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"
#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"

#include "bundles/convala/markup/ConvalaClasses.h"

#include "core/Archiver.h"
#include "core/Coder.h"
#include "core/Unarchiver.h"
#include "core/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes down what it receives: "/B" an end tag, "A[HREF=x|NAME=y]" a tag
// with its parameters, "\"text\"" a text run (in the documents' set).
class HTMLRecorder : public kit::Object {
public:
    std::string className() const override { return "HTMLRecorder"; }
    // Returns the name the archive test registers this class under, so the two strings must stay
    // equal for an archived recorder to be rebuilt.
    kit::Object* record(HTMLMarkupElement* element)
    {
        // A null element is ignored, and the recorder is returned as for any other element.
        if (!element)
            return this;
        // Text runs are checked first, so a run is never given the "/" of an end tag and never
        // shows parameters.
        if (element->isTextRun()) {
            log.push_back("\"" + element->textValue() + "\"");
            return this;
        }
        // Parameters appear only when parameterCount() is above zero, so "<br/>" is logged as the
        // bare "/BR". Otherwise "<A HREF=x.html NAME=top>" gives "A" plus
        // "[HREF=x.html|NAME=top]".
        std::string s = (element->isOff() ? "/" : "") + element->text();
        if (element->parameterCount() > 0) {
            s += "[";
            for (std::size_t i = 0; i < element->parameters().size(); ++i)
                s += (i ? "|" : "") + element->parameters()[i];
            s += "]";
        }
        log.push_back(s);
        return this;
    }
    // Each call binds "recordHTML:" to record through ZynHandler::addMethod; read() calls it once
    // for every keyword in tags.
    static ZynSelector selector() { return ZynHandler::addMethod("recordHTML:", &HTMLRecorder::record); }
    std::vector<std::string> log;
};

// Every keyword here is registered to the same recorder, and elements under any other keyword
// reach no handler and leave no log line. For example, NOSCRIPT in the "head" cases appears only
// through the text it holds.
const std::vector<std::string> tags = {"zyntext", "P",     "A",    "B",    "I",    "BR",       "LI",
                                       "SCRIPT",  "TT",    "DIV",  "TITLE", "STYLE", "CODE",   "META",
                                       "PRE",     "TD",    "HEAD", "TEXTAREA"};

// The recorder's log and the run's lost-data flag after one whole page has been dispatched.
struct Read {
    std::vector<std::string> log;
    bool lost = false;
};

// Each call builds its own table, recorder and dispatcher, so no registration or log line carries
// from one page to the next.
Read read(const std::string& page, std::optional<std::string> known = std::nullopt)
{
    ZynDispatchTable table;
    HTMLRecorder recorder;
    for (const std::string& tag : tags)
        table.registerObject(&recorder, HTMLRecorder::selector(), tag);
    ZynHTMLMarkupDispatcher dispatcher(&table);
    HTMLMarkupStream stream(page);
    // With no value, the page's byte-order mark, meta tag or XML declaration picks the set. A
    // given name wins over the page, as the "pasted" case shows.
    stream.setKnownCharset(std::move(known));
    ZynDispatchRun run;
    // A dispatch that runs to the end returns the dispatcher itself; the tests below see nullptr
    // when there is no table.
    EXPECT_EQ(dispatcher.dispatch(&stream, run), &dispatcher);
    // Nothing registered during the read outlives it.
    for (const std::string& tag : tags)
        EXPECT_EQ(table.stackForKeyword(tag)->size(), 1u);
    // The recorder dies with this call, so its log is copied out here.
    return {recorder.log, run.lostData()};
}

// Expected lines are written in UTF-8; the reader delivers the documents'
// set.
std::vector<std::string> inDocumentSet(const std::vector<std::string>& utf8)
{
    // An ASCII line comes back unchanged; a line the set cannot hold fails the test and is
    // replaced by an empty string, so the comparison fails too.
    std::vector<std::string> lines;
    for (const std::string& line : utf8) {
        const std::optional<std::string> bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, line);
        EXPECT_TRUE(bytes) << line;
        lines.push_back(bytes.value_or(""));
    }
    return lines;
}

// Each case gives a page, the exact log lines in UTF-8 and whether the run should report lost
// data.
TEST(HTMLDispatcher, ReadsPagesAsHTMLDoes)
{
    const struct {
        const char* name;
        std::string page;
        std::vector<std::string> log;
        bool lost;
    } cases[] = {
        {"tags and text", "<p>Hello</p>", {"P", "\"Hello\"", "/P"}, false},
        {"parameters", "<A HREF=x.html NAME=top>", {"A[HREF=x.html|NAME=top]"}, false},
        {"amp", "Fish &amp; Chips", {"\"Fish & Chips\""}, false},
        {"decimal", "caf&#233;", {"\"café\""}, false},
        {"copy", "&copy; 2026", {"\"© 2026\""}, false},
        {"legacy name without ;", "&lt x", {"\"< x\""}, false},
        {"empty element", "<br/>x", {"/BR", "\"x\""}, false},
        {"unclosed tag at the end", "x<b", {"\"x\"", "B"}, false},
        // Mended: ">" in text is text, "<" before a space is text.
        {"greater than", "a > b", {"\"a > b\""}, false},
        {"less than", "5 < 6 and 7 > 3", {"\"5 < 6 and 7 > 3\""}, false},
        // Mended: a line end ends the tag name.
        {"name ends at a line end", "<a\n href=x>t</a>", {"A[href=x]", "\"t\"", "/A"}, false},
        {"spaces make no empty words", "<a  href=x   name=y >", {"A[href=x|name=y]"}, false},
        // Mended: quotes are honoured.
        {"quoted greater than", "<a title=\"a > b\">t</a>", {"A[title=\"a|>|b\"]", "\"t\"", "/A"}, false},
        {"unclosed quote is no quote", "<a title=\"x>t", {"A[title=\"x]", "\"t\""}, false},
        // Mended: comments are dropped whole.
        {"comment", "a<!-- <b>x</b> > -->b", {"\"ab\""}, false},
        {"conditional comment", "<!--[if IE]><p>x</p><![endif]-->y", {"\"y\""}, false},
        {"unclosed comment", "a<!-- b", {"\"a\""}, true},
        {"doctype and processing", "<!DOCTYPE html><?php x ?>y", {"\"y\""}, false},
        {"cdata", "<![CDATA[x < y]]>", {"\"x < y\""}, false},
        // Mended: scripts and style sheets are dropped.
        {"script", "<script>var s=\"</b>\"; if (a<b) f();</script>after",
         {"SCRIPT", "/SCRIPT", "\"after\""}, false},
        {"style", "<STYLE>p { color: red }</style >x", {"STYLE", "/STYLE", "\"x\""}, false},
        {"unclosed script", "<script>x", {"SCRIPT"}, true},
        // Mended: references decode to the documents' set or are lost.
        {"hex beyond the set", "&#x20AC;", {}, true},
        {"nbsp", "a&nbsp;b", {"\"a\u00A0b\""}, false},
        {"unknown name", "&foo; x", {"\"&foo; x\""}, false},
        {"ampersand at the end", "a &", {"\"a &\""}, false},
        {"query string", "a.php?x=1&y=2", {"\"a.php?x=1&y=2\""}, false},
        {"attribute query", "<a href=\"a?x=1&copy=2\">", {"A[href=\"a?x=1&copy=2\"]"}, false},
        {"windows numbers", "&#150;", {"\"–\""}, false},
        {"zero", "a&#0;b", {"\"ab\""}, true},
        {"surrogate", "a&#xD800;b", {"\"ab\""}, true},
        {"beyond unicode", "a&#1114112;b", {"\"ab\""}, true},
        // Mended: a number of any length is one reference; one too long
        // for any character is left out, not kept as text.
        {"too many digits", "a&#123456789;b", {"\"ab\""}, true},
        {"a hundred thousand digits", "a&#" + std::string(100000, '9') + ";b", {"\"ab\""}, true},
        {"leading zeros", "&#0000000000065;&#x000000000042;", {"\"AB\""}, false},
        {"truncated", "x &#", {"\"x &#\""}, false},
        // Mended: white space collapses, and none is kept at a block's
        // edge (the block parts the words).
        {"white space", "a\n  b\tc\r\n", {"\"a b c\""}, false},
        {"list items", "<li>One</li> <li>Two</li>", {"LI", "\"One\"", "/LI", "LI", "\"Two\"", "/LI"}, false},
        {"paragraph edges", "<p>\n x </p>", {"P", "\"x\"", "/P"}, false},
        {"space between inline tags", "<b>a</b> <i>b</i>", {"B", "\"a\"", "/B", "I", "\" b\"", "/I"}, false},
        {"break", "a <br> b", {"\"a\"", "BR", "\"b\""}, false},
        {"table cells", "<td> a </td>\n<td>b</td>", {"TD", "\"a\"", "/TD", "TD", "\"b\"", "/TD"}, false},
        // Mended: preformatted text keeps its spaces and lines; the line
        // end just after the tag is not its text.
        {"preformatted", "<pre>\n a  b\r\n\tc &#32; </pre> d  e",
         {"PRE", "\" a  b\n\tc   \"", "/PRE", "\"d e\""}, false},
        {"preformatted after CR LF", "<pre>\r\n\r\nx</pre>", {"PRE", "\"\nx\"", "/PRE"}, false},
        // Mended: the title, a text box and the head are not the page's text.
        {"title", "<title>T &amp; <b>x</b></title>y", {"TITLE", "/TITLE", "\"y\""}, false},
        {"text box", "<textarea>a <p>b</p></textarea>c", {"TEXTAREA", "/TEXTAREA", "\"c\""}, false},
        {"head", "<head><meta x><noscript>n</noscript></head>body", {"HEAD", "META[x]", "/HEAD", "\"body\""}, false},
        {"text ends the head", "<head><meta x>stray</head>", {"HEAD", "META[x]", "\"stray\"", "/HEAD"}, false},
        {"head ended by a body tag", "<head><p><noscript>b</noscript>", {"HEAD", "P", "\"b\""}, false},
        {"controls", std::string("a\0b\x01" "c", 5), {"\"abc\""}, false},
        {"long name", "<" + std::string(100, 'x') + ">t", {"\"t\""}, false},
    };
    // read() starts each case from scratch, and SCOPED_TRACE names the case in any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.page);
        // The expected lines are converted first, so "café" is compared as the documents' set's
        // bytes, not as UTF-8.
        EXPECT_EQ(r.log, inDocumentSet(c.log));
        EXPECT_EQ(r.lost, c.lost);
    }
}

// The tag is far longer than MaxParameterLength, so the reader cuts it; the text and end tag after
// it must still come through.
TEST(HTMLDispatcher, AHundredKilobyteTagIsCutAndTheRestRead)
{
    // The quote is not closed within the tag's bound: it is no quote.
    const Read r = read("<a href=\"" + std::string(100 * 1024, 'x') + "\">t</a>");
    ASSERT_EQ(r.log.size(), 3u);
    // "A[]" counts the name and the two brackets, so this size holds only if exactly
    // MaxParameterLength bytes survive as one parameter, with no "|".
    EXPECT_EQ(r.log[0].size(), std::string("A[]").size() + ZynHTMLMarkupDispatcher::MaxParameterLength);
    EXPECT_EQ(r.log[1], "\"t\"");
    EXPECT_EQ(r.log[2], "/A");
    // Cutting the tag is reported as lost data.
    EXPECT_TRUE(r.lost);
}

// Only the last log line is checked: the final text run, where the decoded letters land.
TEST(HTMLDispatcher, DecodesThePagesCharacterSet)
{
    const struct {
        const char* name;
        std::string page;
        std::optional<std::string> known;
        std::string text;
        bool lost;
    } cases[] = {
        {"latin-1 y diaeresis is a letter", "caf\xE9 \xFF!", std::nullopt, "café ÿ!", false},
        {"undeclared utf-8", "caf\xC3\xA9", std::nullopt, "café", false},
        {"meta charset", "<meta charset=\"utf-8\">caf\xC3\xA9", std::nullopt, "café", false},
        {"meta declares latin-1", "<meta charset=iso-8859-1>caf\xE9", std::nullopt, "café", false},
        {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">caf\xE9",
         std::nullopt, "café", false},
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>caf\xE9", std::nullopt, "café", false},
        {"byte-order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", std::nullopt, "café", false},
        {"byte-order mark decides over meta", "\xEF\xBB\xBF<meta charset=iso-8859-1>caf\xC3\xA9", std::nullopt,
         "café", false},
        {"utf-16", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), std::nullopt, "café", false},
        {"windows-1252 quote", "it\x92s", std::nullopt, "it’s", false},
        {"invalid bytes of the declared set", "<meta charset=utf-8>a\xFF" "b", std::nullopt, "ab", true},
        {"a letter the set lacks", "5 \xE2\x82\xAC", std::nullopt, "5 ", true},
        {"pasted: utf-8 whatever the page says", "<meta charset=iso-8859-1>caf\xC3\xA9", std::string("UTF-8"),
         "café", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(c.page, c.known);
        // "?" stands in if the expected text cannot be converted, which then fails the comparison.
        const std::string expected = kit::fromUTF8(kit::Encoding::NeXTSTEP, c.text).value_or("?");
        // back() on an empty log would be undefined, so the test stops here instead.
        ASSERT_FALSE(r.log.empty());
        EXPECT_EQ(r.log.back(), "\"" + expected + "\"");
        EXPECT_EQ(r.lost, c.lost);
    }
}

// A page already in well-formed UTF-8 is read where it stands: a large page
// is not held twice.
TEST(HTMLDispatcher, AWellFormedUTF8PageIsReadWithoutACopy)
{
    // The first three bytes are the UTF-8 byte-order mark.
    const std::string page = "\xEF\xBB\xBF<p>caf\xC3\xA9</p>";
    const HTMLCharset::Decoded kept = HTMLCharset::decode(page);
    // asGiven with an empty utf8 buffer means text() reads from the caller's string.
    EXPECT_TRUE(kept.asGiven);
    EXPECT_TRUE(kept.utf8.empty());
    // Equal pointers prove that text() views the page itself, starting just past the three-byte
    // mark.
    EXPECT_EQ(kept.text(page).data(), page.data() + 3);
    EXPECT_EQ(kept.text(page), "<p>caf\xC3\xA9</p>");
    // Anything else is a decoded copy.
    const std::string damaged = "<meta charset=utf-8>a\xFF" "b";
    // The page declares UTF-8 but 0xFF is not valid in it, so the byte is dropped, lost is set and
    // the result is a copy.
    const HTMLCharset::Decoded mended = HTMLCharset::decode(damaged);
    EXPECT_FALSE(mended.asGiven);
    EXPECT_TRUE(mended.lost);
    EXPECT_EQ(mended.text(damaged), "<meta charset=utf-8>ab");
    const std::string latin = "caf\xE9";
    // Without a declaration, 0xE9 is not valid UTF-8 and is read as Latin-1, so it is converted to
    // the two bytes C3 A9.
    const HTMLCharset::Decoded converted = HTMLCharset::decode(latin);
    EXPECT_FALSE(converted.asGiven);
    EXPECT_EQ(converted.text(latin), "caf\xC3\xA9");
}

// A long preformatted text is handed on in runs that end at line ends, so
// that a page of it is neither one run nor cut inside a line.
TEST(HTMLDispatcher, ALongPreformattedTextIsHandedOnAtLineEnds)
{
    std::string lines;
    for (int i = 0; lines.size() < 3 * ZynHTMLMarkupDispatcher::PreformattedRunBytes; ++i)
        lines += "line " + std::to_string(i) + (i % 7 == 6 ? "\r\n" : "\n");
    const Read r = read("<pre>\n" + lines + "</pre>");
    std::string joined;
    int runs = 0;
    for (const std::string& entry : r.log) {
        // Tags are skipped; only quoted entries are text runs.
        if (entry.size() < 2 || entry.front() != '"')
            continue;
        ++runs;
        // The last byte of an entry is its closing quote, so the byte before it is the run's last
        // character, and it must be a line end.
        EXPECT_EQ(entry[entry.size() - 2], '\n') << "run " << runs;
        joined += entry.substr(1, entry.size() - 2);
    }
    // A text at least three times the run size cannot fit in fewer runs if runs are bounded.
    EXPECT_GE(runs, 3);
    std::string expected = lines;
    for (std::size_t at; (at = expected.find('\r')) != std::string::npos;)
        expected.erase(at, 1);
    // EXPECT_TRUE prints no values on failure, so the long strings are never dumped.
    EXPECT_TRUE(joined == expected);
    EXPECT_FALSE(r.lost);
}

TEST(HTMLDispatcher, EntitiesAndNumbers)
{
    // Counts every named entity the table holds.
    EXPECT_EQ(HTMLEntities::count(), 2231u);
    // charForString returns the UTF-8 bytes, or an empty string for no match. A name without ";"
    // matches only where a legacy form exists: "lt" does, "hellip" does not.
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("lt"), "<");
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("quot;"), "\"");
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("eacute;"), "\xC3\xA9");
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("Eacute;"), "\xC3\x89");
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("hellip"), ""); // no legacy form
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForString("foo;"), "");
    // The number is decimal unless the second argument is true, then hex; the result is a code
    // point.
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("8364"), U'€');
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("20ac", true), U'€');
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("233"), U'é');
    // 146 yields U+2019, as in the "windows numbers" case, instead of the control code at that
    // value.
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("146"), U'’');
    // Zero, a surrogate, anything past U+10FFFF and a decimal string holding a letter all give no
    // character.
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("0"), std::nullopt);
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("DFFF", true), std::nullopt);
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("110000", true), std::nullopt);
    EXPECT_EQ(ZynHTMLMarkupDispatcher::charForNumeric("12a"), std::nullopt);
    std::string buffer;
    // Traced: 'a' and ' ' are kept, '\n' and '\t' after the space add nothing, 'b' is kept, the
    // NUL is dropped and 'c' is kept, giving "a bc".
    for (char c : std::string("a \n\tb\0c", 7))
        ZynHTMLMarkupDispatcher::appendParamBuffer(buffer, c);
    EXPECT_EQ(buffer, "a bc");
}

TEST(HTMLDispatcher, ElementSplitsItsParametersOnce)
{
    HTMLMarkupElement element;
    element.setText("a");
    // A second setTextValue appends, spaces included, as the next line's check shows.
    element.setTextValue("HREF=x.html");
    element.setTextValue("  NAME=top");
    EXPECT_EQ(element.textValue(), "HREF=x.html  NAME=top");
    // Asking for the parameters splits the value on white space. From then on textValue() gives
    // the first word only.
    EXPECT_EQ(element.parameterCount(), 2);
    EXPECT_EQ(element.textValue(), "HREF=x.html");
    EXPECT_EQ(element.parameters()[1], "NAME=top");
    element.setOff(true);
    // reset clears the end-tag flag, the parameters and the value together.
    element.reset();
    EXPECT_FALSE(element.isOff());
    EXPECT_EQ(element.parameterCount(), 0);
    EXPECT_FALSE(element.hasValue());
    element.setText(std::string(300, 'x'));
    // setText keeps at most MaxNameLength characters of a name.
    EXPECT_EQ(element.text().size(), HTMLMarkupElement::MaxNameLength);

    HTMLMarkupStream none;
    // A stream given no data reports failure by returning nullptr.
    EXPECT_EQ(none.initWithData(nullptr), nullptr);
    ZynHTMLMarkupDispatcher withoutTable;
    HTMLMarkupStream stream(std::string("<p>"));
    // A dispatcher built without a table returns nullptr and reads nothing.
    EXPECT_EQ(withoutTable.dispatch(&stream), nullptr);
}

// The recorder, the table and the dispatcher archived together.
class HTMLHolder : public kit::Object {
public:
    // Must match the name registered for HTMLHolder in the archive test.
    std::string className() const override { return "ConvalaHTMLTestHolder"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // initWithCoder decodes in this same order (target, table, dispatcher), so both lists must
        // change together.
        coder.encodeObject(target.get());
        coder.encodeObject(table.get());
        coder.encodeObject(dispatcher.get());
    }
    kit::Object* initWithCoder(kit::Coder& coder) override
    {
        // Each decoded object is owned by the holder through its unique_ptr.
        target = coder.decodeOwnedObject<HTMLRecorder>();
        table = coder.decodeOwnedObject<ZynDispatchTable>();
        dispatcher = coder.decodeOwnedObject<ZynHTMLMarkupDispatcher>();
        return this;
    }
    std::unique_ptr<HTMLRecorder> target;
    std::unique_ptr<ZynDispatchTable> table;
    std::unique_ptr<ZynHTMLMarkupDispatcher> dispatcher;
};

TEST(HTMLDispatcher, ArchivedDispatcherReadBackDispatches)
{
    // Classes are registered by name before archiving, so the unarchiver can build each object
    // from its stored name.
    ConvalaClasses::initialize();
    kit::registerClass<HTMLHolder>("ConvalaHTMLTestHolder");
    kit::registerClass<HTMLRecorder>("HTMLRecorder");
    HTMLHolder holder;
    holder.target = std::make_unique<HTMLRecorder>();
    holder.table = std::make_unique<ZynDispatchTable>();
    holder.dispatcher = std::make_unique<ZynHTMLMarkupDispatcher>(holder.table.get());
    // Only "B" is registered, so the round trip should log that tag alone.
    holder.table->registerObject(holder.target.get(), HTMLRecorder::selector(), "B");
    const std::string bytes = kit::Archiver::archivedDataWithRootObject(&holder);
    std::unique_ptr<HTMLHolder> back = kit::Unarchiver::unarchiveObjectWithData<HTMLHolder>(bytes);
    ASSERT_TRUE(back && back->dispatcher && back->table && back->target);
    // The decoded dispatcher points at the decoded table held by the holder, not at a separate
    // object.
    EXPECT_EQ(back->dispatcher->dispatchTable(), back->table.get());
    HTMLMarkupStream stream(std::string("<b>x</b>"));
    EXPECT_EQ(back->dispatcher->dispatch(&stream), back->dispatcher.get());
    // The text "x" leaves no line: nothing in this table is registered to receive text runs.
    EXPECT_EQ(back->target->log, (std::vector<std::string>{"B", "/B"}));

    // Alone, the table is conditional: the dispatcher comes back without one
    // and reads nothing.
    const std::string alone = kit::Archiver::archivedDataWithRootObject(holder.dispatcher.get());
    std::unique_ptr<ZynHTMLMarkupDispatcher> lone =
        kit::Unarchiver::unarchiveObjectWithData<ZynHTMLMarkupDispatcher>(alone);
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->dispatchTable(), nullptr);
    HTMLMarkupStream again(std::string("<b>"));
    EXPECT_EQ(lone->dispatch(&again), nullptr);
}

TEST(HTMLDispatcher, MemoryStreamWritesTags)
{
    HTMLMemoryStream stream;
    stream.writeOpenToken("B");
    stream.writeArgumentSeparator();
    // 12.5 points at 20 twips a point are written as 250.
    stream.writeTwips(12.5f);
    stream.writeTenths(72.0f);
    stream.writeEndToken();
    stream.writeSimpleToken("P");
    stream.writeBeginToken();
    // Every write appends to the same buffer in call order; writeBeginToken leaves a lone "<" at
    // the end.
    EXPECT_EQ(*stream.data(), "<B 250 10 ><P><");
}

} // namespace
