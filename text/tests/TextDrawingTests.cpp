/*
 * Tests how laid-out text is drawn, printed and highlighted, and how the font panel reads a
 * selection. The text is typed into a flow, laid out in a chain of columns and drawn into a
 * recording context. The drawing is then checked through the recorded operators. The helpers in
 * the fixture rebuild the flow and its document, build the chain, type, lay out and draw. Other
 * helpers pull glyph strings, underline strokes and marker positions back out of the recording.
 * Most tests follow the same order: restart or use the default flow, make the chain, type, lay
 * out, then draw or select.
 */
#include "HigherLayers.h"
#include "TextTestSupport.h"

#include "ColumnChainSupport.h"

#include "foundation/FontAccessoryValues.h"
#include "foundation/Paint.h"
#include "graphics/FontManager.h"
#include "graphics/PostScriptContext.h"
#include "graphics/RasterContext.h"
#include "graphics/RecordingContext.h"
#include "text/TextParagraphDrawing.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// Text laid out in the fixture font (6 points a glyph at 10 points, lines
// 10 high, baselines 8 below their top) and drawn into the recording context.

namespace {

// One underline or word-underline segment, found by strokes(), with the colour operator that was
// last in force before it.
struct Stroke {
    float x, y, w;
    // Holds the whole recorded operator as text, such as "setrgbcolor 1 0 0", and stays empty when
    // no colour operator came before the stroke.
    std::string color; // the last colour operator before it
};

// One marker glyph found by marks(), at the pen position where xyshow puts it.
struct Mark {
    unsigned char glyph;
    float x, y;
};

// Fixture: owns the layout document and the recording context, and keeps the columns of the
// current chain in order so that tests can pick one by index.
class DrawingTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        document_ = plainLayoutDocument();
        view_.setDocument(document_.get());
        // Records as screen drawing by default, so a test that checks printing has to switch this
        // off itself.
        recording_.setDrawingToScreen(true);
    }

    void TearDown() override
    {
        // The document goes first because it holds the columns, and the columns must go before the
        // flow they show.
        document_.reset();
        flow_.reset();
        TextTest::TearDown();
    }

    // A new flow and document: the columns go before the flow they show.
    // The text typed next has the type-style flags given.
    void restart(unsigned short special = 0)
    {
        // Releases the old document and forgets its columns before the old flow is replaced, for
        // the same reason as in TearDown.
        document_.reset();
        columns_.clear();
        flow_ = std::make_unique<TextFlow>();
        flow_->firstParagraph()->paragraphStyle()->setFont(font_);
        // The flags go both on the first paragraph's own character style and on the typing style
        // below, so the text typed next carries them from its first letter.
        flow_->firstParagraph()->paragraphStyle()->charStyle()->setSpecial(special);
        auto typing = std::make_unique<StyleChar>();
        typing->setFont(font_);
        typing->setSpecial(special);
        flow_->setCharStyle(std::move(typing));
        document_ = std::make_unique<LayoutDocument>(delegate_.get());
        // A tab spacing of zero is the default here; a test that needs tab stops sets its own
        // after restart.
        document_->settings().setDefaultTabSpacing(0);
        view_.setDocument(document_.get());
    }

    void makeChain(int count, float width, float height)
    {
        // Appends count columns of the given size to the document and links them to the flow,
        // adding each to columns_ in chain order.
        appendColumnChain(*document_, *flow_, columns_, count, width, height);
    }

    void type(const char* text) { typeInto(*flow_, text); }

    void layOut() { flow_->recomputeAll(); }

    // Draws what the column shows of the flow, from scratch.
    bool draw(int column = 0)
    {
        // Clears earlier operators so that each check sees one drawing only, and the scope makes
        // the recording the current context while drawing.
        recording_.reset();
        kit::DrawContext::Scope scope(recording_);
        // The far larger rectangle is the area asked to be redrawn, so nothing in the column is
        // clipped away. The returned value is what drawSelfInView reports for the column, and
        // tests check it against the text going on past the column.
        return flow_->drawSelfInView(view_.paint(recording_, {}), columns_[std::size_t(column)], kit::makeRect(-1000, -1000, 5000, 5000));
    }

    TextParagraph* para(int i) { return flow_->paragraphAtIndex(i); }
    TextWord* word(int p, int w) { return para(p)->wordAtIndex(w); }

    // Collects pointers into the recording's own list of operators, so they are only good until
    // the next reset or draw.
    std::vector<const kit::RecordedOp*> ops(const char* name) const
    {
        std::vector<const kit::RecordedOp*> found;
        for (const kit::RecordedOp& op : recording_.ops())
            if (op.name == name)
                found.push_back(&op);
        return found;
    }

    // Every glyph shown with xyshow, in order.
    std::string shownText() const
    {
        std::string all;
        // Plain text of the glyphs shown. The blanks stay in, because the drawing puts a blank in
        // the xyshow string where it moves from one piece to the next.
        for (const kit::RecordedOp* op : ops("xyshow"))
            all += op->text;
        return all;
    }

    // The single strokes "x y moveto w 0 rlineto stroke" of decorations.
    std::vector<Stroke> strokes() const
    {
        std::vector<Stroke> found;
        std::string color;
        const auto& all = recording_.ops();
        // Stops two short of the end so that i+1 and i+2 always exist. A colour operator anywhere
        // earlier, even one that belongs to other drawing, becomes the colour of the strokes that
        // follow it.
        for (std::size_t i = 0; i + 2 < all.size(); ++i) {
            const std::string& n = all[i].name;
            if (n == "setgray" || n == "setrgbcolor" || n == "setcmykcolor")
                color = all[i].toString();
            if (n == "moveto" && all[i + 1].name == "rlineto" && all[i + 2].name == "stroke")
                found.push_back({all[i].numbers[0], all[i].numbers[1], all[i + 1].numbers[0], color});
        }
        return found;
    }

    // The marks of the last xyshow that starts with a blank, placed from
    // the moveto before it.
    std::vector<Mark> marks() const
    {
        std::vector<Mark> found;
        const auto& all = recording_.ops();
        // Walks backwards from the last operator, so the markers of the last qualifying xyshow are
        // the ones returned; i stops at 1 so that i-1 can name the moveto.
        for (std::size_t i = all.size(); i-- > 1;) {
            if (all[i].name != "xyshow" || all[i].text.empty() || all[i].text[0] != ' ' ||
                all[i - 1].name != "moveto")
                continue;
            float x = all[i - 1].numbers[0], y = all[i - 1].numbers[1];
            for (std::size_t k = 1; k < all[i].text.size(); ++k) {
                // xyshow moves by each glyph's advance after showing it, so glyph k stands at the
                // moveto plus the advances of glyphs 0 to k-1. The leading blank is skipped as a
                // glyph, but its advance still counts.
                x += all[i].numbers[2 * (k - 1)];
                y += all[i].numbers[2 * (k - 1) + 1];
                found.push_back({static_cast<unsigned char>(all[i].text[k]), x, y});
            }
            // Only one xyshow is read: markers drawn in an earlier batch are not collected.
            break;
        }
        return found;
    }

    std::unique_ptr<LayoutDocument> document_;
    // Columns in chain order, as appendColumnChain adds them; index 0 is the first column of the
    // flow.
    std::vector<TextItem*> columns_;
    PageView view_;
    kit::RecordingContext recording_;
};

} // namespace

// Underline strokes break where the text colour changes and where the text wraps to a new line.
TEST_F(DrawingTest, UnderlineRunsSplitAtAColourChangeAndAtALineEnd)
{
    struct Case {
        const char* name;
        float width;
        const char* text;
        int colourAt; // letter of word 0 where red begins; -1 none
        std::vector<Stroke> expected;
    };
    const Case cases[] = {
        {"colour change", 200, "abcdef", 3,
         {{0, 9, 18, "setcmykcolor 0 0 0 1"}, {18, 9, 18, "setrgbcolor 1 0 0"}}},
        {"wrap", 60, "aaaa bbbbb cc", -1, {{0, 9, 24, ""}, {0, 19, 48, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart(StyleUnderlineFlag);
        makeChain(1, c.width, 500);
        type(c.text);
        if (c.colourAt >= 0) {
            // Copies the paragraph's character style and changes only its colour, so the split
            // comes from the colour alone.
            auto red = flow_->firstParagraph()->charStyle()->copy();
            red->setColor(kit::Color::redColor());
            word(0, 0)->addCharStyle(std::move(red), c.colourAt);
        }
        layOut();
        draw();
        const std::vector<Stroke> got = strokes();
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.expected[i].x);
            EXPECT_FLOAT_EQ(got[i].y, c.expected[i].y);
            EXPECT_FLOAT_EQ(got[i].w, c.expected[i].w);
            // An empty expected colour means the colour is not checked.
            if (!c.expected[i].color.empty()) {
                EXPECT_EQ(got[i].color, c.expected[i].color);
            }
        }
    }
}

// Word underline draws a stroke under each word but leaves the blank and the tab between the words
// without one.
TEST_F(DrawingTest, WordUnderlineLeavesTheGapsAndTabsUnlined)
{
    struct Case {
        const char* text;
        int words;
    };
    // With a tab the paragraph holds three words, the tab being one of them, so the second
    // lettered word is word 2 and not word 1.
    for (const Case& c : {Case{"aa bb", 2}, Case{"aa\tbb", 3}}) {
        SCOPED_TRACE(c.text);
        restart(StyleWordUnderlineFlag);
        // A 36-point tab stop pushes "bb" past the 12 points of "aa", so a stroke drawn across the
        // tab would be wider than 12.
        document_->settings().setDefaultTabSpacing(36);
        makeChain(1, 200, 500);
        type(c.text);
        layOut();
        ASSERT_EQ(para(0)->wordCount(), c.words);
        draw();
        // The second stroke must start at the laid-out origin of the last word and be only as wide
        // as its two glyphs.
        const float second = word(0, c.words - 1)->xOriginForPiece(0);
        ASSERT_GT(second, 12.0f);
        const std::vector<Stroke> got = strokes();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_FLOAT_EQ(got[0].x, 0);
        EXPECT_FLOAT_EQ(got[0].w, 12);
        EXPECT_FLOAT_EQ(got[1].x, second);
        EXPECT_FLOAT_EQ(got[1].w, 12);
    }
}

// When a word is broken over lines, a hyphen is added at the end of each piece, unless that piece
// already ends in a dash.
TEST_F(DrawingTest, APieceEndGetsAHyphenUnlessItEndsInADash)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // A 60-point column fits 10 glyphs, so "123456789012345" breaks after "1234567890" and gets a
    // "-". A piece that already ends in '-' gets none. In the third case the piece ends in a
    // non-ASCII byte, and the expected text shows no hyphen added after it either.
    const Case cases[] = {
        {"123456789012345", "1234567890- 12345"},
        {"123456789-12345", "123456789- 12345"},
        {"123456789\xD0"
         "12345",
         "123456789\xD0 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        restart();
        makeChain(1, 60, 500);
        type(c.text);
        layOut();
        // Each case must break the word exactly once, or the expected strings would not match.
        ASSERT_EQ(word(0, 0)->numWordPieces(), 2);
        draw();
        EXPECT_EQ(shownText(), c.shown);
    }
}

// A word cut by the end of one column gets its hyphen in that column, and the rest of the word is
// drawn in the next column.
TEST_F(DrawingTest, AWordCutByTheColumnEndGetsItsHyphenThere)
{
    // Each column is one line high, so the 15-digit word fills the first column and runs on into
    // the second.
    makeChain(2, 60, 10);
    type("123456789012345");
    layOut();
    ASSERT_EQ(columns_[1]->startParagraph(), 0);
    EXPECT_FALSE(draw(0)); // nothing after the paragraph: the column ends inside it
    EXPECT_EQ(shownText(), "1234567890-");
    draw(1);
    EXPECT_EQ(shownText(), "12345");
}

// On screen at a zoom of 0.25 or less, each word is filled as a rectangle and no glyphs are shown;
// printing always shows the glyphs.
TEST_F(DrawingTest, WordsBecomeBoxesAtAQuarterZoomOnScreenOnly)
{
    struct Case {
        float zoom;
        bool screen;
        bool boxes;
    };
    makeChain(1, 200, 500);
    type("abc def");
    layOut();
    // The cases bracket the limit: 0.25 and 0.1 give boxes, 0.26 does not, and 0.25 while printing
    // does not.
    for (const Case& c : {Case{0.25f, true, true}, Case{0.1f, true, true}, Case{0.26f, true, false},
                          Case{0.25f, false, false}}) {
        SCOPED_TRACE(c.zoom);
        view_.setZoom(c.zoom);
        recording_.setDrawingToScreen(c.screen);
        draw();
        EXPECT_EQ(recording_.count("xyshow") == 0, c.boxes);
        // "abc def" has two words, so boxes mean exactly two rectfill operators.
        EXPECT_EQ(recording_.count("rectfill"), c.boxes ? 2u : 0u);
    }
}

// Space markers are centred in the gap between the words, and a paragraph marker goes after the
// last word; printing draws no markers.
TEST_F(DrawingTest, MarkersSitBetweenWordsAndAfterTheParagraph)
{
    document_->display().setShowTextMarkers(true);
    // Alignment 3 justifies the line, so the marker must follow the widened gap and not a plain
    // 6-point space.
    flow_->firstParagraph()->paragraphStyle()->setAlignment(3);
    makeChain(1, 60, 500);
    type("ab cd efghij");
    layOut();
    const float cd = word(0, 1)->xOriginForPiece(0);
    ASSERT_GT(cd, 18.0f); // justified: the gap is wider than a space
    draw();
    const std::vector<Mark> got = marks();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].glyph, TextSpaceMarker);
    // Centres the 6-wide marker in the gap after "ab", which ends at 12. If "cd" is pushed to 48,
    // the gap is 36 and the marker stands at 12 + (36 - 6) / 2 = 27.
    EXPECT_FLOAT_EQ(got[0].x, 12 + ((cd - 12) - 6) / 2);
    EXPECT_FLOAT_EQ(got[0].y, 8);
    EXPECT_EQ(got[1].glyph, TextSpaceMarker); // after "cd", whose next word is on the next line
    // The marker after "cd" sits just past its two glyphs, even though the line wraps after it.
    EXPECT_FLOAT_EQ(got[1].x, cd + 12);
    EXPECT_FLOAT_EQ(got[1].y, 8);
    EXPECT_EQ(got[2].glyph, TextParagraphMarker);
    EXPECT_FLOAT_EQ(got[2].x, 36);
    EXPECT_FLOAT_EQ(got[2].y, 18);

    // Printing shows none.
    recording_.setDrawingToScreen(false);
    draw();
    EXPECT_TRUE(marks().empty());
}

// The number of markers drawn is capped by the capacity of TextMarkerList, however many words the
// paragraph holds.
TEST_F(DrawingTest, TheMarkerListStopsAtItsBound)
{
    document_->display().setShowTextMarkers(true);
    makeChain(1, 400, 100000);
    // 1100 two-letter words all go into one paragraph, which is more words than the list can hold.
    for (int i = 0; i < 1100; ++i)
        type("ab ");
    layOut();
    ASSERT_GT(para(0)->wordCount(), TextMarkerList::Capacity);
    draw();
    // marks() reads only the last xyshow that starts with a blank, so this checks that the markers
    // come out in one batch holding exactly the capacity.
    EXPECT_EQ(int(marks().size()), TextMarkerList::Capacity);
}

// flushXYbuffIfNeeded sends a batch only once it holds the output's threshold of glyphs. That
// threshold is 4094 on screen or for EPS, and 198 for plain printing.
TEST_F(DrawingTest, BatchesAreSentAtTheThresholdOfTheOutput)
{
    struct Case {
        bool screen, eps;
        int count;
        bool sent;
    };
    // Each output is tried one glyph below its threshold and exactly at it, to pin the limit on
    // both sides.
    const Case cases[] = {
        {true, false, 4093, false}, {true, false, 4094, true},  {false, true, 4093, false},
        {false, true, 4094, true},  {false, false, 197, false}, {false, false, 198, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << c.eps << " " << c.count);
        kit::RecordingContext context;
        context.setDrawingToScreen(c.screen);
        context.setEPSOperation(c.eps);
        // The font and starting point are set before the batch is made, the way the text drawing
        // sets them before it fills a batch.
        context.selectfont(font_);
        context.moveto(0, 0);
        TextGlyphBatch batch(context);
        for (int i = 0; i < c.count; ++i)
            batch.add('a', 6, 0);
        flushXYbuffIfNeeded(batch);
        EXPECT_EQ(context.count("xyshow"), c.sent ? 1u : 0u);
        // A batch that was sent is emptied; one below the threshold keeps every glyph it was
        // given.
        EXPECT_EQ(batch.count(), c.sent ? 0 : c.count);
    }
}

// flushXYbuff always sends, splitting a batch longer than TextGlyphBatch::Capacity into a full
// xyshow and a second one for the rest.
TEST_F(DrawingTest, TheBatchNeverOverflows)
{
    kit::RecordingContext context;
    context.selectfont(font_);
    context.moveto(0, 0);
    TextGlyphBatch batch(context);
    for (int i = 0; i < 5000; ++i)
        batch.add('a', 6, 0);
    batch.addVerticalMove(2);
    // With 5000 glyphs the two xyshows hold Capacity and 5000 - Capacity glyphs. The vertical move
    // added last becomes the final number of the second one.
    flushXYbuff(batch);
    const auto& all = context.ops();
    ASSERT_EQ(all.size(), 4u); // selectfont, moveto, two xyshows
    EXPECT_EQ(all[2].text.size(), std::size_t(TextGlyphBatch::Capacity));
    EXPECT_EQ(all[3].text.size(), std::size_t(5000 - TextGlyphBatch::Capacity));
    EXPECT_FLOAT_EQ(all[3].numbers.back(), 2);
}

// A paragraph of 1500 words is sent in batches of 4094 glyphs on screen and 200 in print, with no
// glyph lost or repeated.
TEST_F(DrawingTest, ALongParagraphIsSentInBatchesOfTheOutputsSize)
{
    makeChain(1, 400, 100000);
    std::string letters;
    for (int i = 0; i < 1500; ++i) {
        type("abcd ");
        letters += "abcd";
    }
    layOut();
    struct Case {
        bool screen;
        std::size_t batch;
    };
    for (const Case& c : {Case{true, 4094}, Case{false, 200}}) {
        SCOPED_TRACE(c.screen);
        recording_.setDrawingToScreen(c.screen);
        draw();
        const auto shows = ops("xyshow");
        ASSERT_GT(shows.size(), 1u);
        // The first batch is full, and no later batch may exceed the output's size.
        EXPECT_EQ(shows.front()->text.size(), c.batch);
        for (const kit::RecordedOp* op : shows)
            EXPECT_LE(op->text.size(), c.batch);
        std::string text = shownText();
        // Blanks are dropped because they stand for moves between words; what is left must be
        // every letter once, in order.
        std::erase(text, ' ');
        EXPECT_EQ(text, letters);
    }
}

// Printed letters move by each letter's own stored width, not by the font's width, and every batch
// but the last is full.
TEST_F(DrawingTest, PrintedLettersAdvanceByTheirOwnWidthsInFullBatches)
{
    makeChain(1, 400, 100000);
    for (int i = 0; i < 600; ++i)
        type("abcdefg ");
    layOut();
    // Widths of their own, letter by letter, unlike the layout's: each
    // letter's move shows which width it was given.
    auto widthOf = [](int w, int i) { return 1.0f + float((w * 7 + i) % 5) * 0.25f; };
    TextParagraph* p = para(0);
    for (int w = 0; w < p->wordCount(); ++w)
        for (int i = 0; i < p->wordAtIndex(w)->length(); ++i)
            p->wordAtIndex(w)->setWidthOfChar(widthOf(w, i), i);
    struct Case {
        bool eps;
        std::size_t batch;
    };
    for (const Case& c : {Case{false, 200}, Case{true, 4094}}) {
        SCOPED_TRACE(c.eps);
        recording_.setDrawingToScreen(false);
        recording_.setEPSOperation(c.eps);
        draw();
        const auto shows = ops("xyshow");
        ASSERT_GT(shows.size(), 1u);
        // The last xyshow may be short; every other one must be full.
        for (std::size_t k = 0; k + 1 < shows.size(); ++k)
            EXPECT_EQ(shows[k]->text.size(), c.batch) << k;
        // w and i walk the words and their letters in step with the shown glyphs, and the blanks
        // between words are skipped.
        int w = 0, i = 0, letters = 0;
        for (const kit::RecordedOp* op : shows) {
            // Each glyph of an xyshow has an x and a y advance.
            ASSERT_EQ(op->numbers.size(), 2 * op->text.size());
            for (std::size_t g = 0; g < op->text.size(); ++g) {
                if (op->text[g] == ' ')
                    continue;
                ASSERT_LT(w, p->wordCount());
                EXPECT_EQ(op->text[g], "abcdefg"[i]);
                EXPECT_FLOAT_EQ(op->numbers[2 * g], widthOf(w, i)) << "word " << w << " letter " << i;
                EXPECT_FLOAT_EQ(op->numbers[2 * g + 1], 0.0f);
                ++letters;
                if (++i == 7) {
                    i = 0;
                    ++w;
                }
            }
        }
        EXPECT_EQ(letters, 600 * 7);
    }
}

// Printed, every piece of every word starts where the layout placed it:
// justified lines, words broken over lines, a word cut by a column's end
// and taken up by the next column.
TEST_F(DrawingTest, PrintedWordPiecesStartWhereTheLayoutPutsThem)
{
    struct Case {
        const char* name;
        int columns;
        float width, height;
        int alignment;
        const char* text;
    };
    // Justified text, breaks inside long words and a centred paragraph cut by a column 20 high
    // (two lines) cover the three ways a piece can be placed.
    const Case cases[] = {
        {"justified lines", 1, 200, 500, 3, "a bb ccc dddd eeeee ffffff ggg hh i jjjjjjj kk lll mmmm nnnnn o pp"},
        {"words over two lines", 1, 60, 500, 0, "ab 123456789012345 cd abcdefghijklmnopq ef"},
        {"centred, cut by the column end", 2, 60, 20, 2, "abc defgh 123456789012345 ij klmnop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        makeChain(c.columns, c.width, c.height);
        type(c.text);
        // The alignment is set after typing, on the paragraph's own style.
        para(0)->paragraphStyle()->setAlignment(c.alignment);
        layOut();
        // Every letter printed, in order, with the point it is shown at.
        struct Shown {
            unsigned char glyph;
            float x, y;
        };
        std::vector<Shown> shown;
        recording_.setDrawingToScreen(false);
        for (int column = 0; column < c.columns; ++column) {
            draw(column);
            // Each column is drawn from scratch, so the pen starts again from its first moveto.
            float x = 0, y = 0;
            for (const kit::RecordedOp& op : recording_.ops()) {
                if (op.name == "moveto") {
                    x = op.numbers[0];
                    y = op.numbers[1];
                } else if (op.name == "rmoveto") {
                    x += op.numbers[0];
                    y += op.numbers[1];
                } else if (op.name == "xyshow") {
                    ASSERT_EQ(op.numbers.size(), 2 * op.text.size());
                    for (std::size_t g = 0; g < op.text.size(); ++g) {
                        // Blanks move to the next piece; hyphens end a piece.
                        if (op.text[g] != ' ' && op.text[g] != '-')
                            shown.push_back({static_cast<unsigned char>(op.text[g]), x, y});
                        // Advances still count for blanks and hyphens, so the position of the next
                        // glyph stays right.
                        x += op.numbers[2 * g];
                        y += op.numbers[2 * g + 1];
                    }
                }
            }
        }
        std::size_t at = 0;
        int pieces = 0;
        // at is the index in shown of the current word's first letter, and it moves on by the
        // word's length. Special words show no letters and are skipped.
        for (int w = 0; w < para(0)->wordCount(); ++w) {
            const TextWord* each = word(0, w);
            if (each->isSpecial())
                continue;
            pieces += each->numWordPieces() > 1 ? 1 : 0;
            for (int p = 0; p < each->numWordPieces(); ++p) {
                // A piece's first letter is at its word's index plus the piece's offset within the
                // word.
                const std::size_t first = at + std::size_t(each->firstOffsetForPiece(p));
                ASSERT_LT(first, shown.size()) << "word " << w;
                EXPECT_EQ(shown[first].glyph, static_cast<unsigned char>(each->text()[each->firstOffsetForPiece(p)]));
                EXPECT_FLOAT_EQ(shown[first].x, each->xOriginForPiece(p)) << "word " << w << " piece " << p;
                EXPECT_FLOAT_EQ(shown[first].y, each->yOriginForPiece(p)) << "word " << w << " piece " << p;
            }
            at += std::size_t(each->length());
        }
        // Checks that the letters of all the non-special words add up to the printed glyphs, with
        // none missing and none left over.
        EXPECT_EQ(at, shown.size()) << "every letter printed once";
        // The narrow cases are only meaningful if some word really was broken over lines.
        if (c.width < 100) {
            EXPECT_GT(pieces, 0) << "a word broken over lines";
        }
    }
}

// A column the text never reaches has a negative start paragraph, and drawing it reports false and
// shows no glyphs.
TEST_F(DrawingTest, AColumnWithoutTextDrawsNothing)
{
    makeChain(2, 200, 500);
    type("short");
    layOut();
    ASSERT_LT(columns_[1]->startParagraph(), 0);
    EXPECT_FALSE(draw(1));
    EXPECT_EQ(recording_.count("xyshow"), 0u);
}

// Erasing draws the text in grey only, even where a run is coloured, so the coloured glyphs are
// covered too.
TEST_F(DrawingTest, ErasingTakesColouredTextToo)
{
    makeChain(1, 200, 500);
    type("abc def");
    auto red = flow_->firstParagraph()->charStyle()->copy();
    red->setColor(kit::Color::redColor());
    // The whole second word is made red from its first letter.
    word(0, 1)->addCharStyle(std::move(red), 0);
    layOut();
    recording_.reset();
    {
        kit::DrawContext::Scope scope(recording_);
        // Erases through whiteSelfInView inside its own drawing scope instead of through the draw
        // helper.
        flow_->whiteSelfInView(view_.paint(recording_, {}), columns_[0], kit::makeRect(0, 0, 200, 500));
    }
    ASSERT_EQ(shownText(), "abc def");
    for (const kit::RecordedOp& op : recording_.ops()) {
        EXPECT_NE(op.name, "setrgbcolor");
        EXPECT_NE(op.name, "setcmykcolor");
    }
    // At least one setgray shows that the erasing gave the glyphs a grey.
    EXPECT_GE(recording_.count("setgray"), 1u);
}

// A selection on one line gives one rectangle. Across lines it gives one rectangle over all the
// lines it touches, plus one for each unselected end.
TEST_F(DrawingTest, HighlightTakesOneOrThreeRectanglesInAColumn)
{
    makeChain(1, 60, 500);
    // Lines: "aaaa" / "bbbbb cc" / "dd eeee"
    type("aaaa bbbbb cc dd eeee");
    layOut();
    ASSERT_FLOAT_EQ(word(0, 3)->lineStartForPiece(0), 20);
    struct Case {
        const char* name;
        textPoint a, b;
        std::vector<kit::Rect> expected;
    };
    const Case cases[] = {
        {"two words of one line", {0, 1, 1}, {0, 2, 1}, {kit::makeRect(6, 10, 36, 10)}},
        {"line 1 to line 3",
         {0, 0, 2},
         {0, 4, 1},
         {kit::makeRect(0, 0, 60, 30), kit::makeRect(0, 0, 12, 10), kit::makeRect(24, 20, 36, 10)}},
        {"end of line 1 to start of line 2", {0, 0, 3}, {0, 1, 1},
         {kit::makeRect(18, 0, 42, 10), kit::makeRect(0, 10, 6, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSelection selection;
        // Selects by character, between the two points.
        selection.selectBetween(&c.a, &c.b, flow_.get(), SelectionChar, false);
        const std::vector<kit::Rect> got = selection.highlightRectsInItem(columns_[0]);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(kit::equalRects(got[i], c.expected[i]))
                << kit::stringFromRect(got[i]) << " != " << kit::stringFromRect(c.expected[i]);
    }
}

// A highlight never reaches past what its column draws, and so redraws: a
// first line indented to the left widens the paragraph's box, but hangs in
// one column only.
TEST_F(DrawingTest, AHighlightStaysInsideTheAreaOfItsColumn)
{
    // Two columns, each three lines high, so the eight words run on into the second column.
    makeChain(2, 60, 30);
    type("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
    std::unique_ptr<StyleParagraph> style = paragraph_->paragraphStyle()->copy();
    style->setIndentDeltaFirst(-6);
    // The changed style is applied to the paragraph; paragraph_ and its setStylePara flags belong
    // to the base fixture.
    paragraph_->setStylePara(style.get(), false, false);
    layOut();
    ASSERT_EQ(columns_[1]->startParagraph(), 0);
    struct Case {
        const char* name;
        textPoint a, b;
    } cases[] = {{"the whole paragraph", {0, 0, 0}, {0, 7, 4}},
                 {"from the second line into the next column", {0, 2, 2}, {0, 6, 1}},
                 {"from the first line into the next column", {0, 0, 2}, {0, 5, 1}}};
    for (const Case& c : cases) {
        TextSelection selection;
        selection.selectBetween(&c.a, &c.b, flow_.get(), SelectionChar, false);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            kit::Rect area{};
            // The update bounds are in the column's outer frame, while the highlight rectangles
            // are relative to the column, so the origin is taken off before comparing.
            columns_[i]->getUpdateBounds(&area, nullptr);
            area = kit::offsetRect(area, -columns_[i]->frame().origin.x, -columns_[i]->frame().origin.y);
            for (const kit::Rect& r : selection.highlightRectsInItem(columns_[i])) {
                SCOPED_TRACE(std::string(c.name) + ", column " + std::to_string(i) + ": " + kit::stringFromRect(r) +
                             " in " + kit::stringFromRect(area));
                // A negative width or height would also let a rectangle pass the edge checks while
                // reaching outside.
                EXPECT_GE(r.size.width, 0);
                EXPECT_GE(r.size.height, 0);
                EXPECT_GE(kit::minX(r), kit::minX(area));
                EXPECT_LE(kit::maxX(r), kit::maxX(area));
                EXPECT_GE(kit::minY(r), kit::minY(area));
                EXPECT_LE(kit::maxY(r), kit::maxY(area));
            }
        }
    }
}

// A column lying wholly between the ends of a selection gets one full rectangle plus two of width
// zero, and drawing inverts each of the three once.
TEST_F(DrawingTest, AColumnBetweenTheEndsIsHighlightedWhole)
{
    makeChain(3, 60, 10);
    type("aaaa bbbb cccc dddd eeee ffff");
    layOut();
    // With one line per column, column 2 starts at word 4, so column 1 is wholly inside a
    // selection from word 0 to word 5.
    ASSERT_EQ(columns_[2]->startPoint().word, 4);
    TextSelection selection;
    const textPoint a{0, 0, 1}, b{0, 5, 2};
    selection.selectBetween(&a, &b, flow_.get(), SelectionChar, false);
    const std::vector<kit::Rect> got = selection.highlightRectsInItem(columns_[1]);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(kit::equalRects(got[0], kit::makeRect(0, 0, 60, 10))) << kit::stringFromRect(got[0]);
    EXPECT_FLOAT_EQ(got[1].size.width, 0);
    EXPECT_FLOAT_EQ(got[2].size.width, 0);

    // Drawn on screen, each is inverted once.
    recording_.reset();
    {
        kit::DrawContext::Scope scope(recording_);
        selection.drawSelfInItem(columns_[1], view_.paint(recording_, {}));
    }
    // The zero-width rectangles are still sent to highlightRect, one call for each rectangle
    // returned.
    EXPECT_EQ(recording_.count("highlightRect"), got.size());
}

namespace {

// Font panel accessory for the tests: its getters return fixed values, and each setter records the
// value the selection's update sends it.
class RecordingAccessory : public FontAccessoryValues {
public:
    float condense() const override { return 1; }
    float tracking() const override { return 0; }
    float leading() const override { return 0; }
    float vertical() const override { return 0; }
    float wordSpaceOnly() const override { return 0; }
    void setNewLeading(float v) override { leading_ = v; }
    void setNewTracking(float v) override { tracking_ = v; }
    void setNewVertical(float v) override { vertical_ = v; }
    void setNewCondense(float v) override { condense_ = v; }
    float leading_ = 0, tracking_ = 0, vertical_ = 0, condense_ = 0;
};

} // namespace

// A value that differs across the selection reaches the panel as StyleMixedValue, a shared value
// comes through as it is, and the font shown is the one at the start.
TEST_F(DrawingTest, ThePanelShowsMixedValuesAsTheMarker)
{
    makeChain(1, 200, 500);
    type("abc def");
    layOut();
    kit::Font* other = fixtureFont(12);
    auto second = flow_->firstParagraph()->charStyle()->copy();
    second->setTracking(5);
    second->setFont(other);
    word(0, 1)->addCharStyle(std::move(second), 0);

    RecordingAccessory accessory;
    // The hook hands the panel update this accessory in place of the real one, and is cleared
    // again right after so later tests do not see it.
    StyleChar::setFontAccessoryHook([&](bool) { return &accessory; });
    TextSelection selection;
    // Runs from "abc" into "def", which has other tracking and another font.
    const textPoint a{0, 0, 1}, b{0, 1, 2};
    selection.selectBetween(&a, &b, flow_.get(), SelectionChar, false);
    selection.updateFontPanel();
    StyleChar::setFontAccessoryHook(nullptr);

    EXPECT_FLOAT_EQ(accessory.tracking_, StyleMixedValue);
    // Leading is the same across both runs, so its real value is sent rather than the mixed
    // marker.
    EXPECT_FLOAT_EQ(accessory.leading_, flow_->firstParagraph()->charStyle()->leading());
    EXPECT_FLOAT_EQ(accessory.vertical_, 0);
    EXPECT_EQ(kit::FontManager::sharedFontManager().selectedFont(), font_);
    EXPECT_TRUE(kit::FontManager::sharedFontManager().isMultiple());
    // Typing goes on in the start's style.
    EXPECT_EQ(flow_->charStyle()->font(), font_);

    // Within one run nothing is mixed.
    RecordingAccessory plain;
    StyleChar::setFontAccessoryHook([&](bool) { return &plain; });
    // Only the second word is selected, so one style covers the whole selection.
    const textPoint c{0, 1, 0}, d{0, 1, 2};
    selection.selectBetween(&c, &d, flow_.get(), SelectionChar, false);
    selection.updateFontPanel();
    StyleChar::setFontAccessoryHook(nullptr);
    EXPECT_FLOAT_EQ(plain.tracking_, 5);
    EXPECT_FALSE(kit::FontManager::sharedFontManager().isMultiple());
    EXPECT_EQ(kit::FontManager::sharedFontManager().selectedFont(), other);
}

// The panel shows the font at the selection's start and whether other fonts
// are selected too, however long the runs between: a run in another font in
// the middle of a long paragraph, a paragraph whose own style has it.
TEST_F(DrawingTest, ThePanelShowsTheStartsFontAndWhetherTheSelectionMixesFonts)
{
    makeChain(1, 400, 5000);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "word ";
    text += "end\nsecond paragraph here\nthird";
    type(text.c_str());
    ASSERT_EQ(flow_->paragraphCount(), 3);
    kit::Font* other = fixtureFont(12);
    auto otherRun = para(0)->charStyle()->copy();
    otherRun->setFont(other);
    otherRun->setTracking(5);
    // The run starting at word 100 uses the other font. Word 200 gets a copy of the paragraph's
    // own style, so words 100 to 199 are in the other font.
    word(0, 100)->addCharStyle(std::move(otherRun), 0);
    word(0, 200)->addCharStyle(para(0)->charStyle()->copy(), 0);
    std::unique_ptr<StyleParagraph> otherParagraph = para(1)->paragraphStyle()->copy();
    otherParagraph->setFont(other);
    otherParagraph->charStyle()->setTracking(5);
    // Paragraph 1 gets the other font and tracking 5 from its own paragraph style, with no run
    // added.
    para(1)->setParagraphStyle(std::move(otherParagraph));
    ASSERT_EQ(para(1)->charStyle()->font(), other);
    ASSERT_EQ(para(2)->charStyle()->font(), font_);
    layOut();
    // The tracking of the paragraph's own style, expected wherever the selection stays in that
    // style.
    const float tracking = para(0)->charStyle()->tracking();

    struct Case {
        const char* name;
        textPoint a, b;
        bool otherFont; // the font at the start
        bool multiple;
    } cases[] = {
        {"in the paragraph's own style", {0, 0, 0}, {0, 50, 2}, false, false},
        {"into the other run", {0, 50, 0}, {0, 150, 2}, false, true},
        {"inside the other run", {0, 120, 0}, {0, 180, 2}, true, false},
        {"out of the other run", {0, 150, 0}, {0, 250, 1}, true, true},
        {"the whole long paragraph", {0, 0, 0}, {0, 300, 3}, false, true},
        {"the paragraph in the other style", {1, 0, 0}, {1, 2, 4}, true, false},
        {"into the paragraph in the other style", {0, 250, 0}, {1, 1, 3}, false, true},
        {"up to the start of that paragraph", {0, 250, 0}, {1, 0, 0}, false, false},
        {"from that paragraph into the next", {1, 1, 0}, {2, 0, 3}, true, true},
        {"everything", {0, 0, 0}, {2, 0, 5}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAccessory accessory;
        StyleChar::setFontAccessoryHook([&](bool) { return &accessory; });
        TextSelection selection;
        selection.selectBetween(&c.a, &c.b, flow_.get(), SelectionChar, false);
        selection.updateFontPanel();
        StyleChar::setFontAccessoryHook(nullptr);
        EXPECT_EQ(kit::FontManager::sharedFontManager().selectedFont(), c.otherFont ? other : font_);
        EXPECT_EQ(kit::FontManager::sharedFontManager().isMultiple(), c.multiple);
        // Mixed gives the mixed marker. Otherwise the tracking is 5 in the other style and the
        // paragraph's own tracking elsewhere.
        EXPECT_FLOAT_EQ(accessory.tracking_, c.multiple ? StyleMixedValue : c.otherFont ? 5.0f : tracking);
    }
}

// A column translates to its frame origin before drawing, restores every gsave it makes, and
// records whether the text goes on past its last paragraph.
TEST_F(DrawingTest, AColumnDrawsItsTextAtItsOriginAndNotesWhetherItContinues)
{
    makeChain(3, 60, 10);
    // Column 0 is moved off the origin, so the translate can be told apart from a zero move.
    columns_[0]->setFrame(kit::makeRect(72, 90, 60, 10), false);
    type("aaaa bbbb cccc dddd\nee");
    layOut();
    ASSERT_EQ(columns_[1]->startParagraph(), 0);
    ASSERT_EQ(columns_[2]->startParagraph(), 1);
    // Paragraphs after the last one drawn: the first column ends inside
    // paragraph 0, the second at the end of it.
    struct Case {
        int column;
        bool continues;
    };
    // Column 0 ends inside paragraph 0, so the text continues. Column 1 ends with paragraph 0, and
    // "ee" in paragraph 1 starts column 2, so the flag reads false there.
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.column);
        TextItem* column = columns_[std::size_t(c.column)];
        recording_.reset();
        column->drawSelf(view_.paint(recording_, {}), kit::makeRect(0, 0, 612, 792));
        EXPECT_EQ(column->textContinues(), c.continues);
        EXPECT_EQ(shownText(), c.column == 0 ? "aaaa bbbb" : "cccc dddd");
        const auto moves = ops("translate");
        ASSERT_FALSE(moves.empty());
        EXPECT_FLOAT_EQ(moves.front()->numbers[0], column->frame().origin.x);
        EXPECT_FLOAT_EQ(moves.front()->numbers[1], column->frame().origin.y);
        // A depth of zero means every gsave was matched by a grestore.
        EXPECT_EQ(recording_.gsaveDepth(), 0);
    }
    // Outside the rectangle asked for, nothing is drawn.
    recording_.reset();
    columns_[0]->drawSelf(view_.paint(recording_, {}), kit::makeRect(300, 300, 10, 10));
    EXPECT_EQ(recording_.count("xyshow"), 0u);
}

// Fast drawing fills one rectfill holding a thin bar for each line instead of showing glyphs.
TEST_F(DrawingTest, FastDrawingShowsBarsForLines)
{
    makeChain(1, 60, 100);
    columns_[0]->setFrame(kit::makeRect(10, 20, 60, 100), false);
    recording_.reset();
    {
        kit::DrawContext::Scope scope(recording_);
        EXPECT_TRUE(columns_[0]->drawFastInView(view_.paint(recording_, {}), kit::makeRect(0, 0, 612, 792)));
    }
    const auto fills = ops("rectfill");
    // Three bars of four numbers each (x, y, width, height), all in one operator, even though no
    // text has been typed.
    ASSERT_EQ(fills.size(), 1u);
    const std::vector<float>& n = fills[0]->numbers;
    ASSERT_EQ(n.size(), 12u); // bars at 20, 53.94 and 87.89
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(n[std::size_t(4 * i)], 10);
        // The bars start at the frame's top, 20, and step down by 33.9426 each, which the
        // near-compare allows for in rounding.
        EXPECT_NEAR(n[std::size_t(4 * i + 1)], 20 + 33.9426f * float(i), 1e-3);
        EXPECT_FLOAT_EQ(n[std::size_t(4 * i + 2)], 60);
        EXPECT_FLOAT_EQ(n[std::size_t(4 * i + 3)], 1.25f);
    }
}

// A quick redraw starts from the column that holds the end of the paragraph before. A selection
// that begins earlier moves the start back to the selection's column and paragraph.
TEST_F(DrawingTest, AQuickRedrawStartsAtASelectionInAnEarlierColumn)
{
    makeChain(3, 60, 10);
    // One paragraph a column, so column 2 starts with paragraph 2.
    type("aaaa\nbbbb\ncccc");
    layOut();
    ASSERT_EQ(columns_[2]->startParagraph(), 2);
    TextItem* from = nullptr;
    int paragraph = -1;
    // From the column the paragraph before ends in: the paragraph may just
    // have left it.
    columns_[2]->quickRedrawStart(&from, &paragraph);
    EXPECT_EQ(from, columns_[1]);
    EXPECT_EQ(paragraph, 2);

    auto selection = std::make_unique<TextSelection>();
    const textPoint a{0, 0, 1}, b{2, 0, 2};
    selection->selectBetween(&a, &b, flow_.get(), SelectionChar, false);
    // The flow takes ownership of the selection, and quickRedrawStart reads it from there.
    flow_->setTextSelection(std::move(selection));
    columns_[2]->quickRedrawStart(&from, &paragraph);
    EXPECT_EQ(from, columns_[0]);
    EXPECT_EQ(paragraph, 0);
}

// A paragraph changed in a later column it runs on into (a larger font
// made it longer) is redrawn from the column it begins in.
TEST_F(DrawingTest, AQuickRedrawStartsInTheColumnItsParagraphBeginsIn)
{
    makeChain(3, 60, 10);
    type("aaaa bbbb cccc dddd\nee");
    layOut();
    ASSERT_EQ(para(0)->firstItem(), columns_[0]);
    ASSERT_EQ(columns_[1]->startParagraph(), 0);
    TextItem* from = nullptr;
    int paragraph = -1;
    auto selection = std::make_unique<TextSelection>();
    const textPoint a{0, 0, 0}, b{0, 3, 4};
    selection->selectBetween(&a, &b, flow_.get(), SelectionChar, false);
    flow_->setTextSelection(std::move(selection));
    // Asked from column 1, where paragraph 0 runs on, the answer is column 0, the paragraph's
    // first item.
    columns_[1]->quickRedrawStart(&from, &paragraph);
    EXPECT_EQ(from, columns_[0]);
    EXPECT_EQ(paragraph, 0);
}

// A partial redraw draws every line that comes within one line height of the rectangle, and
// nothing further away.
TEST_F(DrawingTest, APartialRedrawDrawsTheLinesWithinALineOfItsRectangle)
{
    makeChain(1, 60, 400);
    columns_[0]->setFrame(kit::makeRect(100, 100, 60, 400), false);
    // Two words a line, line k of the letter 'a' + k.
    for (int k = 0; k < 20; ++k) {
        const std::string word(4, char('a' + k));
        // Each pair of four-letter words fills one 60-point line, so line k is 8 copies of 'a' + k
        // from y 10k to 10k + 10.
        type((word + " " + word + " ").c_str());
    }
    layOut();
    for (int k = 0; k < 20; ++k) {
        ASSERT_FLOAT_EQ(word(0, 2 * k)->lineStartForPiece(0), 10.0f * float(k)) << k;
        ASSERT_FLOAT_EQ(word(0, 2 * k + 1)->lineStartForPiece(0), 10.0f * float(k)) << k;
    }
    struct Case {
        const char* name;
        kit::Rect rect; // in the column
        std::string lines;
    };
    const Case cases[] = {
        {"a band inside line 4", kit::makeRect(0, 45, 60, 2), "def"},
        {"the top edge of line 10", kit::makeRect(0, 99, 60, 2), "ijkl"},
        {"within a line below the last", kit::makeRect(0, 205, 60, 2), "t"},
        {"more than a line below the last", kit::makeRect(0, 211, 60, 50), ""},
        {"above the column", kit::makeRect(0, -40, 60, 20), ""},
        {"the whole column", kit::makeRect(0, 0, 60, 400), "abcdefghijklmnopqrst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_.reset();
        // The case rectangles are in the column's coordinates, so they are moved by the frame
        // origin at 100, 100.
        columns_[0]->drawSelf(view_.paint(recording_, {}), kit::offsetRect(c.rect, 100, 100));
        std::string want;
        for (char line : c.lines)
            want += std::string(8, line);
        std::string shown = shownText();
        std::erase(shown, ' ');
        EXPECT_EQ(shown, want);
    }
}

// A left indent wider than the column is cut back by the layout: a redraw
// of only the part of the column where the text stands draws it.
TEST_F(DrawingTest, TextLeftOfAnIndentWiderThanItsColumnIsDrawnInAPartialRedraw)
{
    makeChain(1, 26, 40);
    columns_[0]->setFrame(kit::makeRect(100, 100, 26, 40), false);
    para(0)->paragraphStyle()->setIndentLeft(48);
    type("a");
    layOut();
    const float x = word(0, 0)->xOriginForPiece(0);
    ASSERT_LT(x, 26.0f);
    recording_.reset();
    // A 2-wide strip 3 points into the glyph, in page coordinates.
    columns_[0]->drawSelf(view_.paint(recording_, {}), kit::makeRect(100 + x + 3, 100, 2, 12));
    EXPECT_EQ(shownText(), "a");
}

// Tracking tighter than the glyphs are wide moves the pen back along the
// word: its glyphs stand left of where its piece begins, and a redraw there
// (the caret's old place) must draw them as the whole column does.
TEST_F(DrawingTest, AWordTrackedBackwardsIsDrawnInAPartialRedrawLeftOfItsPiece)
{
    makeChain(1, 200, 40);
    columns_[0]->setFrame(kit::makeRect(100, 100, 200, 40), false);
    type("abcdefgh ");
    // Only the typing style gets the tracking, so only the word typed after it is tracked
    // backwards.
    flow_->charStyle()->setTracking(-10);
    type("xxxxxxxxxx");
    layOut();
    TextWord* tracked = word(0, 1);
    ASSERT_EQ(std::string(tracked->text(), std::size_t(tracked->length())), "xxxxxxxxxx");
    const float x = tracked->xOriginForPiece(0);
    ASSERT_GT(x - 36, 0.0f);
    // Its last glyph stands 36 points left of the piece's origin.
    recording_.reset();
    columns_[0]->drawSelf(view_.paint(recording_, {}), kit::makeRect(100 + x - 36, 100, 2, 12));
    EXPECT_NE(shownText().find("xxxxxxxxxx"), std::string::npos) << shownText();
}

// Drawn into a raster flipped to run downward, the capitals must appear upright, with their ink
// above the laid-out baseline.
TEST_F(DrawingTest, TextStandsUprightOnAPageWhoseCoordinatesRunDownward)
{
    kit::Font* times = kit::Font::fontWithName("Times-Roman", 24);
    ASSERT_NE(times, nullptr);
    restart();
    flow_->firstParagraph()->paragraphStyle()->setFont(times);
    flow_->charStyle()->setFont(times);
    makeChain(1, 180, 80);
    columns_[0]->setFrame(kit::makeRect(10, 10, 180, 80), false);
    type("HHH");
    layOut();
    // The baseline in raster rows: the frame's top of 10 plus the piece's y origin.
    const int baseline = int(10 + word(0, 0)->yOriginForPiece(0));

    kit::RasterContext raster(200, 100, 72);
    raster.fillImage(0xFFFFFFFF);
    // Moves the origin to the bottom and flips y, turning the raster's rows into a page whose y
    // runs the other way.
    raster.translate(0, 100);
    raster.scale(1, -1);
    columns_[0]->drawSelf(Paint::into(raster), kit::makeRect(0, 0, 200, 100));
    int top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if ((raster.pixel(x, y) & 0xFF) < 0x80) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "nothing drawn";
    // Capitals stand on the baseline and reach up from it.
    EXPECT_LE(bottom, baseline + 1);
    EXPECT_GE(top, baseline - 24);
    // Capitals of a 24-point font rise between 12 and 24 above the baseline, and at most one pixel
    // of ink may fall below it.
    EXPECT_LE(top, baseline - 12);
}

// A word broken into more than 160 pieces is drawn whole, with a hyphen after every piece but the
// last, and highlighted over its full height.
TEST_F(DrawingTest, AWordOverMoreThanAHundredAndSixtyLinesIsDrawnAndHighlightedWhole)
{
    // The column is 12 points wide, so each line holds very few digits and the 400 digits need far
    // more than 160 lines.
    makeChain(1, 12, 100000);
    const std::string digits(400, '7');
    type(digits.c_str());
    layOut();
    ASSERT_EQ(para(0)->wordCount(), 1);
    const int pieces = word(0, 0)->numWordPieces();
    ASSERT_GT(pieces, 160);
    draw();
    std::string text = shownText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '-'), pieces - 1);
    std::erase(text, ' ');
    std::erase(text, '-');
    EXPECT_EQ(text, digits);

    TextSelection selection;
    const textPoint a{0, 0, 1}, b{0, 0, 399};
    selection.selectBetween(&a, &b, flow_.get(), SelectionChar, false);
    const std::vector<kit::Rect> got = selection.highlightRectsInItem(columns_[0]);
    // The first rectangle covers every line of the word, one 10-point line per piece.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(kit::equalRects(got[0], kit::makeRect(0, 0, 12, 10.0f * float(pieces))))
        << kit::stringFromRect(got[0]);
}

// Blanks at the start of a paragraph whose style names no font (and no
// default font to fall back on) cannot be shown, but their moves still place
// the words after them.
TEST_F(DrawingTest, BlanksBeforeAnyFontStillMoveTheTextAfterThem)
{
    makeChain(1, 200, 100);
    type("   ab cd");
    layOut();
    ASSERT_EQ(para(0)->wordCount(), 5);
    // Removed after layout, so the drawing starts with no font for the leading blanks, while "ab"
    // and what follows get a font from the run on word 3.
    para(0)->paragraphStyle()->charStyle()->setFont(nullptr);
    auto own = std::make_unique<StyleChar>();
    own->setFont(font_);
    word(0, 3)->addCharStyle(std::move(own), 0);
    draw();
    // Where the recorded operators put the first glyph of "ab".
    float x = 0;
    bool found = false;
    for (const kit::RecordedOp& op : recording_.ops()) {
        if (op.name == "moveto") {
            x = op.numbers[0];
        } else if (op.name == "rmoveto") {
            x += op.numbers[0];
        } else if (op.name == "xyshow") {
            for (std::size_t i = 0; i < op.text.size() && !found; ++i) {
                if (op.text[i] == 'a')
                    found = true;
                else
                    x += op.numbers[2 * i];
            }
        }
        if (found)
            break;
    }
    ASSERT_TRUE(found) << shownText();
    EXPECT_FLOAT_EQ(x, word(0, 3)->xOriginForPiece(0));
    // The blanks at the start are not shown at all.
    EXPECT_EQ(shownText(), "ab cd");
}

// Printed on a page whose coordinates run downward, the text's font goes
// out once where the text takes it: never selected and then flipped, never
// sent again while it is the current one.
TEST_F(DrawingTest, APrintedFontIsSentOnceWhereTheTextTakesIt)
{
    makeChain(1, 300, 200);
    // '\r' ends the first paragraph. "big" gets a 20-point font, and "word" changes back to the
    // fixture font.
    type("first paragraph\rsecond with a big word here");
    auto big = std::make_unique<StyleChar>();
    big->setFont(fixtureFont(20));
    word(1, 3)->addCharStyle(std::move(big), 0);
    auto normal = std::make_unique<StyleChar>();
    normal->setFont(font_);
    word(1, 4)->addCharStyle(std::move(normal), 0);
    // A style entry that changes nothing: the font it names is already set.
    auto same = std::make_unique<StyleChar>();
    same->setFont(font_);
    word(1, 5)->addCharStyle(std::move(same), 0);
    layOut();

    kit::PostScriptContext ps;
    ps.beginPage("1", 1, kit::makeRect(0, 0, 612, 792));
    // Flips the page so that y runs downward, as in the upright test above.
    ps.translate(0, 792);
    ps.scale(1, -1);
    columns_[0]->drawSelf(Paint::into(ps), kit::makeRect(0, 0, 612, 792));
    ps.endDocument();
    std::vector<std::string> fonts;
    std::string previous;
    std::istringstream lines(ps.output());
    for (std::string line; std::getline(lines, line);) {
        // A line ending in " sf" is taken as one font selection.
        const bool font = line.size() > 3 && line.compare(line.size() - 3, 3, " sf") == 0;
        if (font) {
            // Two selections in a row would mean a font set and then replaced at once.
            EXPECT_FALSE(previous.size() > 3 && previous.compare(previous.size() - 3, 3, " sf") == 0)
                << previous << " then " << line;
            fonts.push_back(line);
        }
        previous = line;
    }
    // Each paragraph is drawn inside its own gsave: its font, then the big
    // word's and back.
    EXPECT_EQ(fonts, (std::vector<std::string>{"/Sc-Fixed-Test [10 0 0 -10 0 0] sf", "/Sc-Fixed-Test [10 0 0 -10 0 0] sf",
                                               "/Sc-Fixed-Test [20 0 0 -20 0 0] sf", "/Sc-Fixed-Test [10 0 0 -10 0 0] sf"}));
}

// A paragraph's border lies in the columns it runs through and nowhere
// else: whole height in a column between its ends, nothing in a column
// before or after it, whatever the chain holds past them (each page's
// column asks of the paragraph that opens the next page).
TEST_F(DrawingTest, AParagraphsBorderIsInTheColumnsItRunsThroughOnly)
{
    makeChain(6, 100, 60);
    type("one\n");
    for (int i = 0; i < 40; ++i)
        type("word ");
    type("\nbroken");
    // A page break word after "broken" pushes "last" into a later column, leaving chain columns
    // past it.
    flow_->currentParagraph()->addSpecialWord(TextWordPageBreak);
    type("\nlast");
    layOut();
    ASSERT_EQ(flow_->paragraphCount(), 4);
    // Maps a column back to its index in the chain, or -1 when the column is not in it.
    auto indexOf = [&](const TextColumn* column) {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            if (columns_[c] == column)
                return int(c);
        return -1;
    };
    // The long paragraph must span at least three columns, so that one lies strictly between its
    // ends.
    ASSERT_GE(indexOf(para(1)->lastItem()) - indexOf(para(1)->firstItem()), 2) << "the long paragraph has a middle";
    for (int p = 0; p < flow_->paragraphCount(); ++p) {
        const int first = indexOf(para(p)->firstItem()), last = indexOf(para(p)->lastItem());
        ASSERT_GE(first, 0) << p;
        ASSERT_GE(last, first) << p;
        for (int c = 0; c < int(columns_.size()); ++c) {
            const kit::Rect border = para(p)->borderInItem(columns_[std::size_t(c)]);
            if (c < first || c > last) {
                EXPECT_EQ(border, kit::Rect{}) << "paragraph " << p << " column " << c;
            } else {
                EXPECT_GT(border.size.height, 0) << "paragraph " << p << " column " << c;
                if (c > first && c < last) {
                    // A column strictly inside the paragraph gets a border the size of the whole
                    // column, 100 by 60.
                    EXPECT_EQ(border, kit::makeRect(0, 0, 100, 60)) << "paragraph " << p << " column " << c;
                }
            }
        }
    }
}
