/*
 * Exercises PostScriptContext, which turns drawing calls into PostScript text, from two sides:
 * string checks on what it writes and, when Ghostscript is installed, the pixels of rendered
 * pages. Helpers build documents (sampleDocument, showRun, manyPages) and parse the output back
 * (pageBody, readShownText, splitLines, countOf). Tests compare number and string formatting
 * against independent reference code written here. They also check the order of the structuring
 * comments, that redundant state operators are dropped, error counts for calls made outside a
 * page, and pages spilled to a file descriptor. The render tests write the output to a temporary
 * directory, run gs into PPM files, read those with readPPM and probe pixels at known coordinates.
 */
#include "core/FileManager.h"
#include "graphics/Font.h"
#include "graphics/PostScriptContext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

using kit::Matrix;
using kit::PostScriptContext;
using kit::Rect;
using kit::makeRect;

namespace {

// A US Letter page in points, the page box most tests pass to beginPage.
const Rect kLetter = makeRect(0, 0, 612, 792);

// Counts overlapping matches too, because each search resumes one past the last match rather than
// past its end. With an empty needle every position from 0 to haystack.size() matches, giving size
// + 1.
std::size_t countOf(const std::string& haystack, const std::string& needle)
{
    std::size_t n = 0;
    for (std::size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1))
        ++n;
    return n;
}

// getline drops each '\n', so a final newline adds no empty last line; a blank line in the middle
// still yields an empty string.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The operators of the one page, between the page set-up and the restore.
std::vector<std::string> pageBody(const std::string& ps)
{
    // Both anchors are first matches, so only the first page's body is ever returned; a missing
    // anchor gives an empty vector.
    std::size_t begin = ps.find("Sc_dm matrix currentmatrix def\n");
    std::size_t end = ps.find("Sc_pg restore");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // Adding one to the newline's index starts the body on the line after the Sc_dm definition.
    begin = ps.find('\n', begin) + 1;
    // When %%EndPageSetup follows, its 15 characters, newline included, are skipped too, so the
    // result holds only drawing operators.
    if (ps.compare(begin, 15, "%%EndPageSetup\n") == 0)
        begin += 15;
    // The substring stops just before 'Sc_pg restore', so that line is excluded and no empty line
    // is added when it starts a line.
    return splitLines(ps.substr(begin, end - begin));
}

// Byte offsets of the document-level DSC comments, gathered so the structure test can check they
// appear in rising order.
struct Sections {
    std::size_t endComments, beginProlog, endProlog, beginSetup, endSetup, trailer, eof;
};

// A document with text in three fonts, lines, curves, dashes, fills, clips,
// rectangle lists, user paths, xyshow and hostile strings: what the renderer
// test paints and the structure test reads.
std::string sampleDocument(PostScriptContext::Kind kind = PostScriptContext::Kind::Document, int pagesAnnounced = 0)
{
    // The kind decides below whether a second page is added; the EPS form gets only one.
    PostScriptContext ps(kind);
    kit::PostScriptDocumentInfo info;
    // Left at 0 by default; AnnouncedPagesChangeNothingWritten checks that any other count yields
    // the same bytes.
    info.pages = pagesAnnounced;
    // The embedded newline must not break the %%Title comment; the structure test expects a space
    // in its place.
    info.title = "Sample\nwith a newline";
    info.creationDate = "Tue Dec 9 2025";
    info.forWhom = "tests";
    ps.beginDocument(info);
    // Sent without a trailing newline while the prologue is open; the structure test finds it
    // followed by '\n', so the writer must end the line.
    ps.sendPostScript("/Sc_test_prologue true def");
    ps.endPrologue();
    // Sent after endPrologue and before any page, so it must land between %%BeginSetup and
    // %%EndSetup.
    ps.sendPostScript("/Sc_test_setup true def\n");

    ps.beginPage("1", 1, kLetter);
    // Sent before any drawing operator, so it must appear between %%BeginPageSetup and
    // %%EndPageSetup.
    ps.sendPostScript("% page set-up text\n");
    // A black box and a red one.
    ps.rectfill(50, 50, 100, 50);
    ps.setrgbcolor(1, 0, 0);
    ps.rectfill(200, 50, 50, 50);
    // A thick line.
    ps.setgray(0);
    // Ten points wide and centred on y = 300, the stroke covers 295 to 305; the render probes at y
    // 302 and y 310 sit inside and outside it.
    ps.setlinewidth(10);
    ps.moveto(50, 300);
    ps.lineto(300, 300);
    ps.stroke();
    // A dashed line: on 20, off 20.
    const float dash[] = {20, 20};
    // Starting at x 50, dashes cover 50–70 and 90–110 with a gap at 70–90, which the probes at x
    // 60, 80 and 100 check.
    ps.setdash(dash, 0);
    ps.moveto(50, 400);
    ps.lineto(250, 400);
    ps.stroke();
    // An empty array turns dashing off again, so the later rotated outline is stroked solid.
    ps.setdash({}, 0);
    // A filled circle from arcs and a filled curve.
    ps.newpath();
    // Radius 40 around (450, 150): the probe at x 495 is 45 points from the centre and must stay
    // white.
    ps.arc(450, 150, 40, 0, 360);
    ps.closepath();
    ps.fill();
    ps.moveto(400, 250);
    // At t = 0.5 the curve reaches (250 + 3·350 + 3·350 + 250) / 8 = 325, so the probe at y 290 is
    // inside the filled shape and the one at 330 above it.
    ps.curveto(400, 350, 500, 350, 500, 250);
    ps.closepath();
    ps.fill();
    // A clipped fill.
    ps.gsave();
    // Clips to x 300–350 and y 500–550; the larger fill shows only there, and grestore drops the
    // clip for what follows.
    ps.rectclip(300, 500, 50, 50);
    ps.rectfill(250, 450, 200, 200);
    ps.grestore();
    // A rectangle list in CMYK.
    ps.setcmykcolor(0, 0, 0, 1);
    // Two 20-point squares at x 400–420 and 440–460, probed at 410 (inside), 430 (the gap) and 450
    // (inside).
    const Rect list[] = {makeRect(400, 400, 20, 20), makeRect(440, 400, 20, 20)};
    ps.rectfillList(list);
    // A user path triangle, filled, and a ring with an even-odd hole.
    const float tri[] = {520, 40, 580, 90, 520, 40, 580, 40, 550, 90};
    const unsigned char triOps[] = {11, 0, 1, 3, 3, 10};
    const float box[4] = {520, 40, 580, 90};
    // doUserPath returns whether it drew and leaves the reason in lastError(); the hostile-input
    // test expects false for a malformed path.
    bool drawn = ps.doUserPath(kit::UserPath{tri, triOps}, box, kit::UserPathAction::ufill);
    EXPECT_TRUE(drawn) << ps.lastError();
    // The outer square spans 500–600 by 600–700 and the inner one 525–575 by 625–675; with eofill
    // the inner square is a hole, so (510, 650) is black and (550, 650) white.
    ps.moveto(500, 600);
    ps.lineto(600, 600);
    ps.lineto(600, 700);
    ps.lineto(500, 700);
    ps.closepath();
    ps.moveto(525, 625);
    ps.lineto(575, 625);
    ps.lineto(575, 675);
    ps.lineto(525, 675);
    ps.closepath();
    ps.eofill();
    // Rotated, scaled outline through the matrix, restored by setmatrix.
    Matrix saved = ps.currentmatrix();
    ps.translate(100, 500);
    ps.rotate(45);
    ps.scale(2, 2);
    ps.setlinewidth(1);
    // With the origin moved to (100, 500) and turned 45 degrees, the rectangle's bottom edge runs
    // up the diagonal, so the render probe at (114, 514) falls on it.
    ps.rectstroke(0, 0, 20, 10);
    ps.setmatrix(saved);
    // Text in three fonts and two sizes.
    if (const kit::Font* bold = kit::Font::fontWithName("Helvetica-Bold", 48)) {
        ps.selectfont(bold);
        ps.moveto(50, 600);
        ps.show("HH");
    }
    if (const kit::Font* times = kit::Font::fontWithName("Times-Roman", 24)) {
        ps.selectfont(times);
        ps.moveto(50, 700);
        // Parentheses, a backslash and two bytes above 126 must all be escaped inside the
        // PostScript string; the structure test looks for their exact escaped form.
        const std::string hostile = "a(b)c\\d)\xE9\xA7(";
        std::vector<float> offsets;
        // One (x, y) pair per byte: the font's own advance and no vertical move.
        for (unsigned char ch : hostile) {
            offsets.push_back(times->advance(ch));
            offsets.push_back(0);
        }
        ps.xyshow(hostile, offsets);
        // The structure test expects this as '50.3 740.6 mr', with the coordinates written as
        // given.
        ps.movetoRound(50.3f, 740.6f);
        // 303 bytes, three of them needing escapes, run past the 200-column point where the string
        // writer breaks its lines.
        ps.show(std::string(300, 'x') + ")(\\"); // long enough to wrap
    }
    // Symbol is expected under its own name ('/Symbol 30 sf') and is not re-encoded like the text
    // fonts.
    if (const kit::Font* symbol = kit::Font::fontWithName("Symbol", 30)) {
        ps.selectfont(symbol);
        ps.moveto(300, 700);
        ps.show("abg");
    }
    ps.endPage();

    // Only the Document kind gets a second page; EpsHasOnePageAndNoShowpage shows EPS refusing
    // one.
    if (kind == PostScriptContext::Kind::Document) {
        // The label differs from the ordinal 2; the structure test expects '%%Page: ii 2'.
        ps.beginPage("ii", 2, kLetter);
        ps.rectfill(0, 0, 10, 10);
        ps.endPage();
    }
    ps.endDocument();
    // takeOutput hands the text over and leaves output() empty, as
    // WriteToFileWritesTheFinishedDocument checks.
    return ps.takeOutput();
}

} // namespace

// The pages a printer announces only make room: too few, the right number
// or far too many, the document is the same, byte for byte.
TEST(PostScript, AnnouncedPagesChangeNothingWritten)
{
    // The baseline, with no page count announced, that every other count must reproduce byte for
    // byte.
    const std::string plain = sampleDocument();
    for (int pages : {1, 2, 1000})
        EXPECT_EQ(sampleDocument(PostScriptContext::Kind::Document, pages), plain) << pages;
    // EPS gets the same check with its single page.
    EXPECT_EQ(sampleDocument(PostScriptContext::Kind::EPS, 5), sampleDocument(PostScriptContext::Kind::EPS));
}

TEST(PostScript, NumbersAreShortAndUseAPoint)
{
    struct Case {
        double value;
        const char* text;
    };
    // Tiny magnitudes, negative zero, NaN and infinity all print as '0'; large values print in
    // full with no exponent, and floats print at their rounded four decimals.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-0.00001, "0"},
        {1e-5, "0"},
        {1, "1"},
        {72, "72"},
        {-2.5, "-2.5"},
        {0.1f, "0.1"},
        {0.333333f, "0.3333"},
        {0.66667, "0.6667"},
        {12.00004, "12"},
        {-1234.5678, "-1234.5678"},
        {123456.789, "123456.789"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::postScriptNumber(c.value), c.text) << c.value;

    // Rounded to the nearest ten-thousandth, halves away from zero, over the
    // values glyph advances take and every half in between.
    for (int k = -400000; k <= 400000; k += 7) {
        const double value = k / 20000.0;
        // llround rounds halves away from zero, the rule the writer has to match.
        const long long scaled = std::llround(value * 10000.0);
        char expected[40];
        // Integer and four-digit fraction, e.g. scaled = -12345 gives '-1.2345' and 25000 gives
        // '2.5000', trimmed to '2.5' below, while 20000 trims to '2'.
        std::snprintf(expected, sizeof expected, "%s%lld.%04lld", scaled < 0 ? "-" : "", std::llabs(scaled) / 10000,
                      std::llabs(scaled) % 10000);
        std::string text = expected;
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        if (scaled == 0)
            text = "0";
        // ASSERT_EQ ends the test at the first mismatch instead of reporting all of the roughly
        // 114,000 values.
        ASSERT_EQ(kit::postScriptNumber(value), text) << value;
    }
}

namespace {

// What the page's text operators draw, glyph by glyph: each glyph with its
// (x, y) advance as written, read back from "(...) [...] xsh" (pairs),
// "(...) [...] xs" (x alone) and "x y rm" (a move after the glyph before).
struct ShownText {
    // One pair per glyph in page order; for xs the y is '0' unless a following '0 dy rm' is folded
    // into the last glyph.
    std::vector<std::pair<std::string, std::string>> advances;
    // The number of xsh and xs operators parsed, which the tests compare to the expected line
    // splitting.
    int xyshows = 0;
    int xshows = 0;
    // Non-empty when the output did not parse as expected; parsing stops at that point.
    std::string error;
};

ShownText readShownText(const std::string& out)
{
    ShownText shown;
    // Starting after the page set-up keeps parentheses in the header, such as titles and page
    // labels, out of the scan; if it is missing, at is npos and nothing is read.
    std::size_t at = out.find("%%EndPageSetup");
    // Skips spaces and newlines, then reads up to a space, newline or ']', so the ']' after the
    // last number yields an empty token that ends the number list.
    auto token = [&]() {
        while (at < out.size() && (out[at] == ' ' || out[at] == '\n'))
            ++at;
        const std::size_t from = at;
        while (at < out.size() && out[at] != ' ' && out[at] != '\n' && out[at] != ']')
            ++at;
        return out.substr(from, at - from);
    };
    // Each '(' found is taken as the start of a shown string.
    while (at != std::string::npos && (at = out.find('(', at)) != std::string::npos) {
        // The string's bytes, without the line continuations.
        std::size_t glyphs = 0;
        for (++at; at < out.size() && out[at] != ')'; ++at) {
            if (out[at] == '\\') {
                ++at;
                // A backslash followed by a newline is a line continuation and counts for nothing;
                // a backslash before '(' or ')' counts as one glyph.
                if (out[at] == '\n')
                    continue;
            }
            ++glyphs;
        }
        // Steps over the closing ')'.
        ++at;
        // The writer must follow each string with a space and an array; anything else ends parsing
        // with an error.
        if (out.compare(at, 2, " [") != 0) {
            shown.error = "no array after a string";
            return shown;
        }
        at += 2;
        std::vector<std::string> numbers;
        for (std::string t = token(); !t.empty(); t = token())
            numbers.push_back(t);
        ++at; // ']'
        const std::string op = token();
        // xsh must carry two numbers per glyph and xs one; a count that fits neither is reported
        // with both sizes.
        if (op == "xsh" && numbers.size() == 2 * glyphs) {
            ++shown.xyshows;
            for (std::size_t i = 0; i < glyphs; ++i)
                shown.advances.emplace_back(numbers[2 * i], numbers[2 * i + 1]);
        } else if (op == "xs" && numbers.size() == glyphs) {
            ++shown.xshows;
            for (const std::string& x : numbers)
                shown.advances.emplace_back(x, "0");
            // A move after the last glyph adds to its advance.
            const std::size_t back = at;
            const std::string dx = token(), dy = token(), rm = token();
            if (rm == "rm" && dx == "0")
                shown.advances.back().second = dy;
            else
                at = back;
        } else {
            shown.error = op + " with " + std::to_string(numbers.size()) + " numbers for " +
                          std::to_string(glyphs) + " glyphs";
            return shown;
        }
    }
    return shown;
}

// Letters (300 unless said) shown by xyshow, their x advances cycling
// through `values`, each `downEvery`-th moving down 14 points.
struct ShownRun {
    std::string text;
    // Interleaved (x, y) pairs, two per letter, in the order xyshow takes them.
    std::vector<float> offsets;
    // The whole document, ended but not taken, so output() still holds it.
    std::string out;
};

ShownRun showRun(const kit::Font* font, const std::vector<float>& values, int downEvery, std::size_t length = 300)
{
    ShownRun run;
    run.text.assign(length, 'a');
    // beginPage is called here without beginDocument.
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    ps.selectfont(font);
    ps.moveto(72, 700);
    for (std::size_t i = 0; i < run.text.size(); ++i) {
        run.offsets.push_back(values[i % values.size()]);
        // Letters at indices downEvery-1, 2·downEvery-1, … get a 14-point y move; with downEvery 3
        // those are letters 2, 5, 8 and so on.
        run.offsets.push_back(int(i) % downEvery == downEvery - 1 ? 14.0f : 0.0f);
    }
    ps.xyshow(run.text, run.offsets);
    // The page is still open when endDocument is called.
    ps.endDocument();
    run.out = ps.output();
    return run;
}

} // namespace

TEST(PostScript, XyshowWritesEveryAdvanceAsANumberAndBreaksLongLines)
{
    const kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    // Lines of text, moving down at each line's end, are shown a line at a
    // time with their x advances; glyphs moving up and down often keep
    // their pairs.
    const struct {
        int downEvery;
        std::size_t length;
        int xyshows;
        int xshows;
    } cases[] = {{50, 300, 0, 6}, {3, 300, 1, 0}, {10, 800, 0, 80}};
    for (const auto& c : cases) {
        const ShownRun run =
            showRun(times, {5.328f, -0.00005f, 0, -468.18f, 12345.6789f, 1e15f}, c.downEvery, c.length);
        const std::string& text = run.text;
        const std::vector<float>& offsets = run.offsets;
        const std::string& out = run.out;
        const ShownText shown = readShownText(out);
        ASSERT_EQ(shown.error, "") << c.downEvery;
        EXPECT_EQ(shown.xyshows, c.xyshows) << c.downEvery;
        EXPECT_EQ(shown.xshows, c.xshows) << c.downEvery;
        ASSERT_EQ(shown.advances.size(), text.size()) << c.downEvery;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Each written number must equal postScriptNumber of the same float, so no advance is
            // rounded or reused differently from the plain formatter.
            EXPECT_EQ(shown.advances[i].first, kit::postScriptNumber(offsets[2 * i])) << c.downEvery << " " << i;
            EXPECT_EQ(shown.advances[i].second, kit::postScriptNumber(offsets[2 * i + 1])) << c.downEvery << " " << i;
        }
        // A line ends at the first number that takes it past 200 characters.
        std::istringstream lines(out.substr(out.find("%%EndPageSetup")));
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 200u + 1 + kit::postScriptNumber(1e15f).size()) << line;
    }
}

TEST(PostScript, ManyDistinctAdvancesAreWrittenAlikeTheFirstTimeAndAgain)
{
    // More distinct advances than the writer keeps written, twice over:
    // what it writes again is each number's own text, never another's.
    const kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    std::vector<float> values;
    // 20000 advances from 2 to about 76, each 0.0037 apart, so every one prints differently; the
    // 40000-letter run below shows each value twice.
    for (int i = 0; i < 20000; ++i)
        values.push_back(2.0f + 0.0037f * float(i));
    // A move every 40th letter splits the run into xs arrays of 40.
    const ShownRun run = showRun(times, values, 40, 2 * values.size());
    const ShownText shown = readShownText(run.out);
    ASSERT_EQ(shown.error, "");
    ASSERT_EQ(shown.advances.size(), run.text.size());
    // Counting mismatches instead of asserting each one keeps a failure from printing 40000
    // messages.
    int wrong = 0;
    for (std::size_t i = 0; i < run.text.size(); ++i)
        wrong += shown.advances[i].first != kit::postScriptNumber(run.offsets[2 * i]);
    EXPECT_EQ(wrong, 0);
}

TEST(PostScript, AdvanceArraysBreakTheirLinesWhereNumberByNumberWritingWould)
{
    const kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    // Arrays longer than the writer gathers at once, with numbers of every
    // length and one beyond fixed decimals.
    const struct {
        int downEvery;
        bool pairs; // xyshow's (x, y) pairs, else xshow's x alone
    } cases[] = {{3, true}, {250, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downEvery);
        const ShownRun run = showRun(times, {5.328f, 0, 1e15f, -468.18f, 12345.6789f, 7.0f, 0.25f}, c.downEvery);
        const std::string& text = run.text;
        const std::vector<float>& offsets = run.offsets;
        const std::string& out = run.out;
        // The arrays in order: one of every pair, or one per line of x alone.
        std::vector<std::vector<float>> arrays;
        if (c.pairs) {
            // In the pair case the interleaved offsets are written as a single array.
            arrays.push_back(offsets);
        } else {
            arrays.emplace_back();
            for (std::size_t i = 0; i < text.size(); ++i) {
                arrays.back().push_back(offsets[2 * i]);
                // A y move after letter i closes its x array; a move on the final letter opens no
                // new one.
                if (offsets[2 * i + 1] != 0 && i + 1 < text.size())
                    arrays.emplace_back();
            }
        }
        std::size_t at = out.find("%%EndPageSetup");
        ASSERT_NE(at, std::string::npos);
        for (const std::vector<float>& values : arrays) {
            const std::size_t open = out.find(" [", at);
            ASSERT_NE(open, std::string::npos);
            const std::size_t from = open + 2;
            // How far into its line the first number starts, measured back to the previous
            // newline; with none, rfind's npos plus one gives 0.
            std::size_t column = from - (out.rfind('\n', from) + 1);
            std::string want;
            for (float v : values) {
                const std::string n = kit::postScriptNumber(v);
                want += n;
                column += n.size();
                // Mirrors number-by-number writing: a number that takes the column past 200 is
                // followed by a newline and the column restarts at 0, otherwise by a space.
                if (column > 200) {
                    want += '\n';
                    column = 0;
                } else {
                    want += ' ';
                    ++column;
                }
            }
            // A final space becomes ']'; after a final newline, ']' starts the next line.
            if (want.back() == ' ')
                want.back() = ']';
            else
                want += ']';
            EXPECT_EQ(out.substr(from, want.size()), want);
            // The next array is searched for after this one.
            at = from + want.size();
        }
    }
}

namespace {

// The string as PostScript writes it, a byte at a time: escapes, and a
// backslash-newline once a line reaches 200 characters.
std::string stringByteByByte(std::string_view bytes)
{
    std::string out = "(";
    // Starts at 1 to count the opening parenthesis.
    std::size_t column = 1;
    for (unsigned char ch : bytes) {
        // '(', ')' and backslash get a backslash in front; other bytes below 32 or above 126
        // become three octal digits, e.g. a tab (9) gives '\011'.
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += char(ch);
            column += 2;
        } else if (ch < 32 || ch >= 127) {
            out += '\\';
            out += char('0' + (ch >> 6));
            out += char('0' + ((ch >> 3) & 7));
            out += char('0' + (ch & 7));
            column += 4;
        } else {
            out += char(ch);
            ++column;
        }
        // The break comes after the byte that brings the column to 200 or more, so an escape is
        // never split; the continuation restarts the count at 0.
        if (column >= 200) {
            out += "\\\n";
            column = 0;
        }
    }
    return out + ")";
}

} // namespace

TEST(PostScript, LongRunsOfPlainBytesBreakWhereEachByteWouldBreakThem)
{
    // After 198 'a' the column is 199, so the escaped '(' carries it to 201 and the break follows
    // the escape; after 199 'a' the column reaches 200 and the break comes just before the octal
    // escape.
    std::vector<std::string> cases = {std::string(5000, 'x'), std::string(198, 'a') + "(" + std::string(400, 'b'),
                                      std::string(199, 'a') + "\xE9" + std::string(199, 'c') + ")"};
    // Runs of every length between escapes, past the writer's buffer.
    std::string varied;
    for (int i = 0; i < 700; ++i)
        varied += std::string(std::size_t(i % 211), char('a' + i % 26)) + (i % 2 ? "\\" : "\n");
    cases.push_back(varied);
    for (const std::string& bytes : cases) {
        std::string out;
        kit::appendPostScriptString(out, bytes);
        EXPECT_EQ(out, stringByteByByte(bytes)) << bytes.size();
    }
}

TEST(PostScript, StringsEscapeParenthesesBackslashesAndEightBitBytes)
{
    struct Case {
        std::string bytes;
        const char* literal;
    };
    const Case cases[] = {
        {"plain", "(plain)"},
        {"", "()"},
        {"a(b)c", "(a\\(b\\)c)"},
        {")(", "(\\)\\()"},
        {"back\\slash", "(back\\\\slash)"},
        {"\xE9t\xE9", "(\\351t\\351)"},
        {"tab\tnew\nline", "(tab\\011new\\012line)"},
        {std::string("nul\0z", 5), "(nul\\000z)"},
        {"\x7F\xFF", "(\\177\\377)"},
        {"%not a comment", "(%not a comment)"},
    };
    for (const Case& c : cases) {
        std::string out;
        kit::appendPostScriptString(out, c.bytes);
        EXPECT_EQ(out, c.literal);
    }
    // A long string is broken with backslash-newline, never mid-escape.
    std::string out;
    // 500 four-character escapes need 2000 columns, so many breaks; by the reference rule a line
    // holds at most 204 characters, within the 210 allowed.
    kit::appendPostScriptString(out, std::string(500, '\xE9'));
    for (const std::string& line : splitLines(out))
        EXPECT_LE(line.size(), 210u);
    std::string joined;
    // Removing each backslash-newline rejoins the string, so an escape split across a break would
    // change the count.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
            ++i;
            continue;
        }
        joined += out[i];
    }
    EXPECT_EQ(countOf(joined, "\\351"), 500u);

    // Longer than any buffer the writer gathers it in: every byte, in order.
    std::string mixed, expected = "(";
    for (int i = 0; i < 6000; ++i) {
        const char* escaped[] = {"a", "\\(", "\\351"};
        // Indexing the three-character literal cycles plain byte, '(' and the high byte, matched
        // by the three escaped forms in expected.
        mixed += "a(\xE9"[i % 3];
        expected += escaped[i % 3];
    }
    out.clear();
    kit::appendPostScriptString(out, mixed);
    joined.clear();
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
            ++i;
            continue;
        }
        joined += out[i];
    }
    EXPECT_EQ(joined, expected + ")");
}

TEST(PostScript, NumbersIgnoreACommaLocale)
{
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char probe[16];
    // Checks that the installed locale really formats with a comma, so a pass below means
    // something.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5") << "the locale really uses a decimal comma";

    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    ps.setgray(0.5f);
    ps.setlinewidth(0.25f);
    ps.moveto(1.25f, 2.5f);
    // The 1e15 x coordinate takes the path for numbers without fixed decimals, which must ignore
    // the locale as well.
    ps.lineto(1e15f, 3.75f);
    ps.stroke();
    ps.endDocument();
    // Restored before the checks, so later tests do not run in the comma locale.
    std::setlocale(LC_ALL, previous.c_str());

    const std::string& out = ps.output();
    EXPECT_NE(out.find("0.5 g\n"), std::string::npos);
    EXPECT_NE(out.find("0.25 lw\n"), std::string::npos);
    EXPECT_NE(out.find("1.25 2.5 m\n"), std::string::npos);
    // The leading space follows the 1e15 x coordinate printed in full.
    EXPECT_NE(out.find(" 3.75 l\n"), std::string::npos);
    EXPECT_EQ(out.find("0,5"), std::string::npos);
    EXPECT_EQ(out.find("1,25"), std::string::npos);
}

TEST(PostScript, DocumentFollowsTheStructuringConventions)
{
    const std::string ps = sampleDocument();
    ASSERT_FALSE(ps.empty());
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    // '%%EOF\n' is 6 characters, so the document must end with it.
    EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");

    Sections s{ps.find("%%EndComments\n"), ps.find("%%BeginProlog\n"), ps.find("%%EndProlog\n"),
               ps.find("%%BeginSetup\n"), ps.find("%%EndSetup\n"),    ps.find("%%Trailer\n"),
               ps.find("%%EOF\n")};
    std::size_t page1 = ps.find("%%Page: 1 1\n"), page2 = ps.find("%%Page: ii 2\n");
    const std::size_t order[] = {s.endComments, s.beginProlog, s.endProlog, s.beginSetup, s.endSetup,
                                 page1,         page2,         s.trailer,   s.eof};
    // Every section must be present and come after the one before it.
    for (std::size_t i = 0; i < std::size(order); ++i) {
        ASSERT_NE(order[i], std::string::npos) << "section " << i;
        if (i) {
            EXPECT_LT(order[i - 1], order[i]) << "section " << i;
        }
    }

    const std::string header = ps.substr(0, s.endComments);
    EXPECT_NE(header.find("%%BoundingBox: 0 0 612 792\n"), std::string::npos);
    // Two pages are expected although sampleDocument announces none.
    EXPECT_NE(header.find("%%Pages: 2\n"), std::string::npos);
    EXPECT_NE(header.find("%%LanguageLevel: 2\n"), std::string::npos);
    // The title's newline becomes a space.
    EXPECT_NE(header.find("%%Title: Sample with a newline\n"), std::string::npos) << "no line break in a comment";
    EXPECT_NE(header.find("%%CreationDate: Tue Dec 9 2025\n"), std::string::npos);
    // Each needed font is listed once, with continuation lines after the first.
    EXPECT_NE(header.find("%%DocumentNeededResources: font Helvetica-Bold\n"), std::string::npos);
    EXPECT_NE(header.find("%%+ font Times-Roman\n"), std::string::npos);
    EXPECT_NE(header.find("%%+ font Symbol\n"), std::string::npos);

    // Sent text lands in the section that was open.
    std::size_t prologueText = ps.find("/Sc_test_prologue true def\n");
    EXPECT_TRUE(s.beginProlog < prologueText && prologueText < s.endProlog);
    std::size_t setupText = ps.find("/Sc_test_setup true def\n");
    EXPECT_TRUE(s.beginSetup < setupText && setupText < s.endSetup);
    std::size_t pageSetupText = ps.find("% page set-up text\n");
    EXPECT_TRUE(ps.find("%%BeginPageSetup\n", page1) < pageSetupText &&
                pageSetupText < ps.find("%%EndPageSetup\n", page1));

    // Text fonts are re-encoded to the documents' set; Symbol keeps its own.
    const std::string setup = ps.substr(s.beginSetup, s.endSetup - s.beginSetup);
    EXPECT_NE(setup.find("%%IncludeResource: font Times-Roman\n"), std::string::npos);
    // Each text font is re-encoded by Sc_re with the Sc_enc vector under an 'Sc-' name.
    EXPECT_NE(setup.find("/Sc-Times-Roman /Times-Roman Sc_enc Sc_re\n"), std::string::npos);
    EXPECT_NE(setup.find("/Sc-Helvetica-Bold /Helvetica-Bold Sc_enc Sc_re\n"), std::string::npos);
    EXPECT_EQ(setup.find("Sc-Symbol"), std::string::npos);
    std::size_t encStart = setup.find("/Sc_enc [");
    std::size_t encEnd = setup.find("] def", encStart);
    ASSERT_NE(encStart, std::string::npos);
    // The count of '/' between '/Sc_enc [' and '] def' includes the slash of '/Sc_enc' itself,
    // hence minus one: 256 names.
    EXPECT_EQ(countOf(setup.substr(encStart, encEnd - encStart), "/") - 1, 256u);
    EXPECT_NE(setup.find("/quoteright"), std::string::npos);
    EXPECT_NE(setup.find("/Oslash"), std::string::npos);
    // The page selects the re-encoded name, while Symbol is used under its own.
    EXPECT_NE(ps.find("/Sc-Times-Roman 24 sf\n"), std::string::npos);
    EXPECT_NE(ps.find("/Symbol 30 sf\n"), std::string::npos);

    // One showpage and one page trailer for each of the two pages.
    EXPECT_EQ(countOf(ps, "showpage\n"), 2u);
    EXPECT_EQ(countOf(ps, "%%PageTrailer\n"), 2u);
    // The hostile xyshow string, escaped and followed by its array.
    EXPECT_NE(ps.find("(a\\(b\\)c\\\\d\\)\\351\\247\\() ["), std::string::npos);
    EXPECT_NE(ps.find("50.3 740.6 mr\n"), std::string::npos);

    // No written line may exceed 255 characters.
    for (const std::string& line : splitLines(ps))
        EXPECT_LE(line.size(), 255u) << line.substr(0, 60);
}

TEST(PostScript, EpsHasOnePageAndNoShowpage)
{
    PostScriptContext eps(PostScriptContext::Kind::EPS);
    EXPECT_TRUE(eps.isEPSOperation());
    EXPECT_FALSE(eps.isDrawingToScreen());
    eps.beginDocument({});
    // 100.5 wide, so the integer bounding box rounds its right edge out to 201 while the hi-res
    // one keeps 200.5.
    eps.beginPage("", 1, makeRect(100, 100, 100.5f, 50));
    eps.rectfill(100, 100, 50, 50);
    // initclip is refused in EPS: an error is recorded and, as checked below, nothing is written.
    eps.initclip();
    EXPECT_NE(eps.lastError().find("initclip"), std::string::npos);
    eps.endPage();
    // Cleared so the next check sees only the error from the second page.
    eps.clearErrors();
    eps.beginPage("", 2, kLetter);
    EXPECT_FALSE(eps.lastError().empty()) << "a second page is refused";
    eps.endDocument();

    const std::string& out = eps.output();
    EXPECT_EQ(out.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(out.find("%%BoundingBox: 100 100 201 150\n"), std::string::npos);
    EXPECT_NE(out.find("%%HiResBoundingBox: 100 100 200.5 150\n"), std::string::npos);
    EXPECT_EQ(out.find("showpage"), std::string::npos);
    EXPECT_EQ(out.find("%%Page:"), std::string::npos);
    EXPECT_EQ(out.find("%%Pages:"), std::string::npos);
    EXPECT_EQ(out.find("initclip\n"), std::string::npos);
    // One page restore for the single page.
    EXPECT_EQ(countOf(out, "Sc_pg restore"), 1u);
}

TEST(PostScript, StateCacheDropsOnlyOperatorsThatChangeNothing)
{
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    ps.setgray(0);         // the initial colour: dropped
    ps.setlinewidth(1);    // the initial width: dropped
    ps.setgray(0.5f);      // "0.5 g"
    ps.setgray(0.5f);      // dropped
    ps.gsave();            // "gs"
    ps.setgray(0.2f);      // "0.2 g"
    ps.setlinewidth(3);    // "3 lw"
    ps.grestore();         // "gr"
    ps.setgray(0.5f);      // restored by gr: dropped
    ps.setlinewidth(3);    // "3 lw": the restore brought back 1
    // Text sent directly counts as changing the colour, so the next setgray 0.5 is written again.
    ps.sendPostScript("0 setgray %% force overprinting to take effect\n");
    ps.setgray(0.5f);      // "0.5 g": the text changed the colour
    const float dash[] = {2, 2};
    ps.setdash(dash, 0);   // "[2 2] 0 d"
    ps.setdash(dash, 0);   // dropped
    ps.setdash({}, 0);     // "[] 0 d"
    ps.selectfont("KnobFont", 10); // "/KnobFont 10 sf"
    ps.selectfont("KnobFont", 10); // dropped
    ps.translate(0, 0);    // dropped
    ps.endDocument();

    const std::vector<std::string> expected = {
        "0.5 g", "gs", "0.2 g", "3 lw", "gr", "3 lw", "0 setgray %% force overprinting to take effect",
        "0.5 g", "[2 2] 0 d", "[] 0 d", "/KnobFont 10 sf",
    };
    // The comments above list exactly the operators that must be written, in order.
    EXPECT_EQ(pageBody(ps.output()), expected);
    EXPECT_TRUE(ps.lastError().empty()) << ps.lastError();
}

// A font is written again only when what would be written differs: the
// same name at a matrix that prints the same is dropped, whether the font
// is a real one (re-encoded under its own name) or known by name alone.
TEST(PostScript, FontIsWrittenOnlyWhenItsTextChanges)
{
    const kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    ps.setfont(times, Matrix{12, 0, 0, 12, 0, 0});        // "/Sc-Times-Roman 12 sf"
    ps.setfont(times, Matrix{12.00001f, 0, 0, 12, 0, 0}); // prints the same: dropped
    ps.setfont(times, Matrix{12, 0, 2, 12, 0, 0});        // sheared: an array
    ps.setfont(times, Matrix{12, 0, 2, 12, 0, 0});        // dropped
    ps.gsave();
    ps.setfont(times, Matrix{9, 0, 0, 9, 0, 0});          // "/Sc-Times-Roman 9 sf"
    ps.grestore();
    ps.setfont(times, Matrix{12, 0, 2, 12, 0, 0});        // restored by gr: dropped
    ps.selectfont("KnobFont", 12);                        // known by name alone
    ps.selectfont("KnobFont", 12);                        // dropped
    // 1e15f as a float is 999999986991104, printed in full, as the expected list shows.
    ps.setfont(times, Matrix{1e15f, 0, 0, 1e15f, 0, 0});  // no fixed decimals
    ps.setfont(times, Matrix{1e15f, 0, 0, 1e15f, 0, 0});  // dropped all the same
    ps.endDocument();

    std::vector<std::string> fonts;
    // Only the font-setting lines are compared.
    for (const std::string& line : pageBody(ps.output()))
        if (line.ends_with(" sf"))
            fonts.push_back(line);
    const std::vector<std::string> expected = {
        "/Sc-Times-Roman 12 sf", "/Sc-Times-Roman [12 0 2 12 0 0] sf", "/Sc-Times-Roman 9 sf",
        "/KnobFont 12 sf",       "/Sc-Times-Roman 999999986991104 sf",
    };
    EXPECT_EQ(fonts, expected);
}

// A sheared font whose name leaves the line no room for its matrix: the
// array is broken where the line is long, its numbers all there.
TEST(PostScript, FontMatrixBreaksALongLine)
{
    const std::string name(127, 'F'); // the longest name PostScript reads
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    ps.selectfont(name, 12);
    // Every entry written is as long as 1e12 or longer in print, so with the 127-character name
    // the line overflows.
    ps.makefont(Matrix{1e12f, 0, 1e12f, 1e12f, 1e12f, 1e12f});
    // Read back after makefont, because the written matrix combines the 12-point size with the one
    // given.
    const Matrix m = ps.currentfont().matrix;
    ps.endDocument();
    const std::string out = ps.output();
    const std::size_t at = out.find("/" + name + " [");
    ASSERT_NE(at, std::string::npos);
    // From the slash before the name through ' sf'.
    const std::string written = out.substr(at, out.find(" sf\n", at) + 3 - at);
    EXPECT_NE(written.find('\n'), std::string::npos) << "the line was not broken: " << written;
    // The numbers between the brackets, wherever the line broke.
    std::string array = written.substr(name.size() + 2);
    ASSERT_EQ(array.front(), '[');
    ASSERT_NE(array.find(']'), std::string::npos);
    // Splitting on whitespace collects the numbers whether they sit on one line or several.
    std::istringstream tokens(array.substr(1, array.find(']') - 1));
    std::vector<std::string> numbers;
    for (std::string number; tokens >> number;)
        numbers.push_back(number);
    const std::vector<std::string> expected = {kit::postScriptNumber(m.a),  kit::postScriptNumber(m.b),
                                               kit::postScriptNumber(m.c),  kit::postScriptNumber(m.d),
                                               kit::postScriptNumber(m.tx), kit::postScriptNumber(m.ty)};
    EXPECT_EQ(numbers, expected);
}

TEST(PostScript, DrawingOutsideAPageIsRefused)
{
    PostScriptContext ps;
    ps.beginDocument({});
    ps.moveto(1, 1);
    ps.rectfill(0, 0, 5, 5);
    // moveto and rectfill before any page each count as one error.
    EXPECT_EQ(ps.errorCount(), 2u);
    ps.beginPage("1", 1, kLetter);
    ps.endPage();
    ps.setgray(0.5f);
    // setgray after endPage is the third error.
    EXPECT_EQ(ps.errorCount(), 3u);
    ps.sendPostScript("between pages\n");
    // Text sent between pages is refused too, the fourth error.
    EXPECT_EQ(ps.errorCount(), 4u);
    ps.endDocument();
    EXPECT_EQ(ps.output().find("0 0 5 5 rf"), std::string::npos);
    EXPECT_EQ(ps.output().find("between pages"), std::string::npos);
    // Only the one page that was begun is counted.
    EXPECT_EQ(ps.pageCount(), 1);
}

TEST(PostScript, UnmatchedGrestoreWritesNothing)
{
    PostScriptContext ps;
    ps.gsave(); // before any page: refused, and not counted as a save
    ps.beginPage("1", 1, kLetter);
    // An unmatched grestore at the start of the page writes nothing.
    ps.grestore();
    ps.gsave();
    ps.grestore();
    // A second unmatched grestore after the balanced pair is dropped as well.
    ps.grestore();
    ps.endDocument();
    EXPECT_EQ(pageBody(ps.output()), (std::vector<std::string>{"gs", "gr"}));
}

TEST(PostScript, MatricesAreWrittenRelativeToThePageDefault)
{
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    // Sent before any drawing, this lands in the page set-up, which the check below shows comes
    // before Sc_dm is saved.
    ps.sendPostScript("306 396 translate 0.5 0.5 scale -306 -396 translate\n");
    ps.translate(10, 20);
    ps.setmatrix(Matrix{1, 0, 0, -1, 0, 792});
    ps.initmatrix();
    ps.concat(Matrix{2, 0, 0, 2, 5, 5});
    ps.endDocument();
    const std::string& out = ps.output();
    // The set-up's scaling belongs to the page's default matrix.
    EXPECT_LT(out.find("-306 -396 translate\n"), out.find("/Sc_dm matrix currentmatrix def"));
    // translate, setmatrix, initmatrix and concat are written as t, sm, im and cm with the values
    // as given.
    EXPECT_EQ(pageBody(out), (std::vector<std::string>{"10 20 t", "[1 0 0 -1 0 792] sm", "im", "[2 0 0 2 5 5] cm"}));
}

TEST(PostScript, WriteToFileWritesTheFinishedDocument)
{
    const std::string path = kit::FileManager::uniqueTemporaryPath("draw-ps") + ".ps";
    PostScriptContext ps;
    ps.beginPage("1", 1, kLetter);
    // Refused while the page and document are still open.
    EXPECT_FALSE(ps.writeToFile(path)) << "unfinished";
    ps.rectfill(1, 2, 3, 4);
    ps.endDocument();
    ASSERT_TRUE(ps.writeToFile(path));
    EXPECT_EQ(kit::FileManager::contentsAtPath(path), ps.output());
    kit::FileManager::removeFileAtPath(path);
    // Handed over, the document leaves the writer.
    const std::string whole = ps.output();
    // takeOutput returns the same text and then empties the writer.
    EXPECT_EQ(ps.takeOutput(), whole);
    EXPECT_TRUE(ps.output().empty());

    // Handed over in pieces, header first, the same document: the pages
    // were never moved to put the header in front.
    PostScriptContext again;
    again.beginPage("1", 1, kLetter);
    again.rectfill(1, 2, 3, 4);
    again.endDocument();
    // Two pieces, the header and the pages, whose concatenation equals the whole document.
    const std::array<std::string, 2> pieces = again.takeOutputPieces();
    EXPECT_EQ(pieces[0] + pieces[1], whole);
    EXPECT_EQ(pieces[0].find("%!PS-Adobe-3.0\n"), 0u);
    EXPECT_EQ(pieces[1].find("%%Page: 1 1\n"), 0u);
    EXPECT_TRUE(again.output().empty());
}

namespace {

// A document of many pages, each with enough operators to pass a small
// spill size; made in one writer, spilled to fd when given.
std::string manyPages(PostScriptContext& ps, int spillFd, std::size_t spillAt)
{
    kit::PostScriptDocumentInfo info;
    // Announces 30 pages, exactly the number written below.
    info.pages = 30;
    ps.beginDocument(info);
    // Spilling starts only when a descriptor is given, after beginDocument.
    if (spillFd >= 0)
        ps.spillPagesTo(spillFd, spillAt);
    for (int page = 1; page <= 30; ++page) {
        ps.beginPage(std::to_string(page), page, kLetter);
        for (int i = 0; i < 40; ++i)
            ps.rectfill(float(page), float(i), 3, 4);
        ps.endPage();
    }
    ps.endDocument();
    const std::array<std::string, 2> pieces = ps.takeOutputPieces();
    // The spilled pages are read back with pread from offset 0, so the descriptor's file position
    // does not matter.
    std::string spilled(ps.spilledBytes(), '\0');
    if (!spilled.empty()) {
        EXPECT_EQ(::pread(spillFd, spilled.data(), spilled.size(), 0), ssize_t(spilled.size()));
    }
    // Spilled pages sit between the header piece and the pages still held in memory.
    return pieces[0] + spilled + pieces[1];
}

int unnamedFile()
{
    // The test treats a negative result as failure and reports errno.
    return kit::FileManager::openUnnamedFileBeside(kit::FileManager::uniqueTemporaryPath("spill"));
}

} // namespace

// Pages sent on to a file as they end make the same document as pages
// held to the end, whatever the size they go at; a spill file that cannot
// be written keeps them in memory.
TEST(PostScript, PagesSpilledToAFileMakeTheSameDocument)
{
    PostScriptContext held;
    const std::string whole = manyPages(held, -1, 0);
    ASSERT_EQ(held.spilledBytes(), 0u);
    // Spill thresholds of 1 byte and 2000 bytes must spill; twice the whole document's size is
    // never reached, so nothing spills.
    const std::pair<std::size_t, bool> sizes[] = {{1, true}, {2000, true}, {whole.size() * 2, false}};
    for (const auto& [at, spills] : sizes) {
        SCOPED_TRACE(at);
        const int fd = unnamedFile();
        ASSERT_GE(fd, 0) << std::strerror(errno);
        PostScriptContext ps;
        EXPECT_EQ(manyPages(ps, fd, at), whole);
        EXPECT_EQ(ps.spilledBytes() > 0, spills);
        ::close(fd);
    }

    // Read back whole, and written to a file, the same.
    const int fd = unnamedFile();
    ASSERT_GE(fd, 0);
    PostScriptContext again;
    again.beginDocument({});
    again.spillPagesTo(fd, 100);
    for (int page = 1; page <= 3; ++page) {
        again.beginPage("", page, kLetter);
        again.rectfill(1, 2, 3, 4);
        again.endPage();
    }
    again.endDocument();
    ASSERT_GT(again.spilledBytes(), 0u);
    const std::string path = kit::FileManager::uniqueTemporaryPath("spilled") + ".ps";
    // writeToFile must include the spilled pages as well as those held.
    ASSERT_TRUE(again.writeToFile(path));
    const std::string written = kit::FileManager::contentsAtPath(path).value_or("");
    kit::FileManager::removeFileAtPath(path);
    EXPECT_EQ(written, again.output());
    // Joined once, the pieces hold everything.
    EXPECT_EQ(again.spilledBytes(), 0u);
    const std::array<std::string, 2> joined = again.takeOutputPieces();
    EXPECT_EQ(joined[0] + joined[1], written);
    EXPECT_EQ(written.find("%!PS-Adobe-3.0\n"), 0u);
    EXPECT_NE(written.find("%%Page: 3 3\n"), std::string::npos);
    ::close(fd);

    // A file open only for reading refuses the pages: they stay here.
    const std::string readOnly = kit::FileManager::uniqueTemporaryPath("spill-ro");
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(readOnly, std::string_view("")));
    // Writes to a read-only descriptor fail, so every page must stay in memory and the document
    // come out the same.
    const int refusing = ::open(readOnly.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(refusing, 0);
    PostScriptContext refused;
    EXPECT_EQ(manyPages(refused, refusing, 1), whole);
    EXPECT_EQ(refused.spilledBytes(), 0u);
    ::close(refusing);
    kit::FileManager::removeFileAtPath(readOnly);
}

// ---- Rendering with Ghostscript.

namespace {

// The shell's command -v exits with 0 only when gs is on the path.
bool haveGhostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

struct Image {
    int width = 0, height = 0;
    std::string rgb;

    // y counts up from the bottom, as PostScript does.
    const unsigned char* at(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(rgb.data()) +
               3 * (static_cast<std::size_t>(height - 1 - y) * width + x);
    }
    bool isBlack(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        // Each channel must be below 64 for black; white needs all above 200 and red a high first
        // channel with the others low.
        return p[0] < 64 && p[1] < 64 && p[2] < 64;
    }
    bool isWhite(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    bool isRed(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] > 200 && p[1] < 64 && p[2] < 64;
    }
    // Counts pixels in [x0, x1) × [y0, y1) whose red channel is below 128.
    int darkPixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += at(x, y)[0] < 128;
        return n;
    }
};

// Reads a binary PPM (P6) as Ghostscript writes it.
std::optional<Image> readPPM(const std::string& path)
{
    auto bytes = kit::FileManager::contentsAtPath(path);
    if (!bytes || bytes->compare(0, 2, "P6") != 0)
        return std::nullopt;
    std::size_t pos = 2;
    int fields[3];
    for (int& field : fields) {
        // Skips white space and '#' comments before each of width, height and maximum value.
        while (pos < bytes->size() && (std::isspace(static_cast<unsigned char>((*bytes)[pos])) || (*bytes)[pos] == '#')) {
            if ((*bytes)[pos] == '#')
                pos = bytes->find('\n', pos);
            else
                ++pos;
        }
        std::size_t used = 0;
        // stoi reads the number from at most 12 characters and reports how many it used.
        field = std::stoi(bytes->substr(pos, 12), &used);
        pos += used;
    }
    ++pos; // the single white space after the maximum value
    Image image;
    image.width = fields[0];
    image.height = fields[1];
    image.rgb = bytes->substr(pos);
    // The size check takes one byte per channel; any other amount of pixel data is rejected.
    if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        return std::nullopt;
    return image;
}

struct Rendered {
    // Stays -1 only when the command was never run.
    int status = -1;
    std::string log;
    std::vector<Image> pages;
};

Rendered render(const std::string& postScript, bool eps)
{
    Rendered result;
    const std::string dir = kit::FileManager::uniqueTemporaryPath("draw-gs");
    kit::FileManager::createDirectoryAtPath(dir);
    const std::string input = dir + "/in.ps", log = dir + "/log.txt";
    kit::FileManager::writeFileAtomically(input, postScript);
    // At 72 dpi one pixel is one point, so a Letter page is 612 by 792 and probe coordinates equal
    // user coordinates.
    std::string command = "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter ";
    // -dEPSCrop makes the output page the EPS bounding box instead of Letter.
    if (eps)
        command += "-dEPSCrop ";
    // '%d' numbers the output files from 1, one per page; the output and log go to files in the
    // temporary directory.
    command += "-sOutputFile='" + dir + "/page-%d.ppm' '" + input + "' >'" + log + "' 2>&1";
    result.status = std::system(command.c_str());
    result.log = kit::FileManager::contentsAtPath(log).value_or("");
    // Pages are read until the first missing or unreadable file.
    for (int page = 1;; ++page) {
        auto image = readPPM(dir + "/page-" + std::to_string(page) + ".ppm");
        if (!image)
            break;
        result.pages.push_back(std::move(*image));
    }
    kit::FileManager::removeFileAtPath(dir);
    return result;
}

} // namespace

TEST(PostScriptRender, GhostscriptPaintsTheSampleDocument)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    Rendered r = render(sampleDocument(), false);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.log.find("Error"), std::string::npos) << r.log;
    // Both pages of the sample must render.
    ASSERT_EQ(r.pages.size(), 2u) << r.log;
    const Image& page = r.pages[0];
    ASSERT_EQ(page.width, 612);
    ASSERT_EQ(page.height, 792);

    struct Probe {
        const char* what;
        int x, y;
        enum { Black, White, Red } expect;
    };
    const Probe probes[] = {
        {"black box", 100, 75, Probe::Black},
        {"beside the black box", 100, 110, Probe::White},
        {"red box", 225, 75, Probe::Red},
        {"thick line", 175, 302, Probe::Black},
        {"beside the thick line", 175, 310, Probe::White},
        {"first dash", 60, 400, Probe::Black},
        {"first gap", 80, 400, Probe::White},
        {"second dash", 100, 400, Probe::Black},
        {"after the dashed line", 270, 400, Probe::White},
        {"circle centre", 450, 150, Probe::Black},
        {"outside the circle", 495, 150, Probe::White},
        {"inside the curve", 450, 290, Probe::Black},
        {"above the curve", 450, 330, Probe::White},
        {"inside the clip", 325, 525, Probe::Black},
        {"clipped away", 275, 475, Probe::White},
        {"first listed rectangle", 410, 410, Probe::Black},
        {"between the listed rectangles", 430, 410, Probe::White},
        {"second listed rectangle", 450, 410, Probe::Black},
        {"user path triangle", 550, 55, Probe::Black},
        {"beside the triangle", 525, 85, Probe::White},
        {"ring", 510, 650, Probe::Black},
        {"even-odd hole", 550, 650, Probe::White},
        {"rotated outline", 114, 514, Probe::Black},
    };
    for (const Probe& p : probes) {
        bool ok = p.expect == Probe::Black ? page.isBlack(p.x, p.y)
                  : p.expect == Probe::Red ? page.isRed(p.x, p.y)
                                           : page.isWhite(p.x, p.y);
        const unsigned char* px = page.at(p.x, p.y);
        EXPECT_TRUE(ok) << p.what << " at " << p.x << "," << p.y << ": " << int(px[0]) << " " << int(px[1]) << " "
                        << int(px[2]);
    }
    // The text shows ink where its glyphs are.
    EXPECT_GT(page.darkPixels(50, 600, 150, 635), 300) << "Helvetica-Bold HH";
    EXPECT_GT(page.darkPixels(50, 695, 200, 720), 100) << "Times-Roman xyshow";
    EXPECT_GT(page.darkPixels(300, 690, 360, 725), 50) << "Symbol";
    // The second page's 10-point box covers the origin corner only.
    EXPECT_TRUE(r.pages[1].isBlack(5, 5));
    EXPECT_TRUE(r.pages[1].isWhite(20, 20));
}

TEST(PostScriptRender, GhostscriptCropsEpsToItsBoundingBox)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    PostScriptContext eps(PostScriptContext::Kind::EPS);
    eps.beginDocument({});
    // The box is 200 by 150 from (100, 100), giving an image of that size whose origin is the box
    // corner.
    eps.beginPage("", 1, makeRect(100, 100, 200, 150));
    // Covers image rows 0 to 75, so (195, 70) is black and (190, 80) white.
    eps.rectfill(100, 100, 200, 75); // the lower half of the box
    if (const kit::Font* font = kit::Font::fontWithName("Times-Bold", 40)) {
        eps.selectfont(font);
        // White text on the black half.
        eps.setgray(1);
        eps.moveto(110, 120);
        eps.show("(EPS)");
    }
    eps.endDocument();
    Rendered r = render(eps.output(), true);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.log.find("Error"), std::string::npos) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    const Image& image = r.pages[0];
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 150);
    EXPECT_TRUE(image.isBlack(195, 5));
    EXPECT_TRUE(image.isBlack(195, 70));
    EXPECT_TRUE(image.isWhite(190, 80));
    EXPECT_TRUE(image.isWhite(10, 140));
    // The region holds 140 × 35 = 4900 pixels; at least 100 of them must be light where the white
    // glyphs cut through.
    EXPECT_LT(image.darkPixels(10, 15, 150, 50), 140 * 35 - 100) << "white text cut out of the black";
}

TEST(PostScriptRender, HostileInputStillGivesAValidDocument)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PostScriptContext ps;
    ps.beginPage("(odd) label \\ with spaces", 1, kLetter);
    // A NaN coordinate must not reach the output as a bad number.
    ps.moveto(nan, 5);
    ps.lineto(10, 10); // no current point
    ps.setlinewidth(std::numeric_limits<float>::infinity());
    const float zeros[] = {0, 0};
    ps.setdash(zeros, 0);
    const float badPath[] = {0, 0, 5};
    const unsigned char badOps[] = {1, 3};
    const float box[4] = {0, 0, 5, 5};
    EXPECT_FALSE(ps.doUserPath(kit::UserPath{badPath, badOps}, box, kit::UserPathAction::ufill));
    ps.selectfont("Evil)Font", 12);
    // The expected result is black, so the render probe at (50, 50) is black.
    ps.setgray(-1); // clamped to black
    ps.moveto(10, 10);
    // A comment without a newline must still be ended, or the rectfill after it would be commented
    // out.
    ps.sendPostScript("% a comment without a newline");
    ps.rectfill(0, 0, 100, 100);
    ps.endDocument();
    // The page label is written as an escaped PostScript string in the %%Page comment.
    EXPECT_NE(ps.output().find("%%Page: (\\(odd\\) label \\\\ with spaces) 1\n"), std::string::npos);

    Rendered r = render(ps.output(), false);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.log.find("Error"), std::string::npos) << r.log;
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0].isBlack(50, 50)) << "the rectangle after the comment was not swallowed by it";
    EXPECT_TRUE(r.pages[0].isWhite(200, 200));
}
