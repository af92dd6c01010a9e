/*
 * Tests the non-letter words (dates, times, page numbers, tabs, merge tokens, graphics, breaks and
 * header, footer and footnote markers) through the same word calls that ordinary words answer.
 * Each test places its words in the fixture's paragraph with add() and reads back length, caret,
 * widths, splits, hit tests, drawing, plain export, the delete prompt and document registration.
 * Drawing goes into a recording context whose ops are looked up by name. Delete prompts are
 * answered from alert answers queued beforehand, one answer taken per prompt shown.
 */
#include "HigherLayers.h"
#include "TextTestSupport.h"

#include "core/Archiver.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "foundation/Paint.h"
#include "graphics/RecordingContext.h"

#include <ctime>

TEST_F(TextTest, EveryTypeCountsItsPositions)
{
    // One row per type code: the positions it counts, whether it shows, the caret after
    // setInsertToEnd, and what charAtIndex(0) gives. The last row uses a bare number rather than a
    // named type and expects what the no-text rows expect.
    const struct {
        int type;
        int length;
        bool visible;
        // The caret can pass a word that counts no positions: a tab, a line break or a header
        // marker has length 0 but puts the caret at 1, while a paragraph end or page break leaves
        // it at 0.
        int caretAfter;
        const char* character;
    } cases[] = {
        {TextWordDate, 1, true, 1, "|"},        {TextWordPageNumber, 1, true, 1, "|"},
        {TextWordTime, 1, true, 1, "|"},        {TextWordNoText, 0, false, 0, " "},
        {TextWordTab, 0, true, 1, "\t"},        {TextWordMergeToken, 1, true, 1, "|"},
        {TextWordAutonumber, 1, true, 1, "|"},  {TextWordLastPageNumber, 1, true, 1, "|"},
        {TextWordFixedDate, 1, true, 1, "|"},   {TextWordFixedTime, 1, true, 1, "|"},
        {TextWordGraphic, 1, true, 1, "|"},     {TextWordHeaderMarker, 0, false, 1, "|"},
        {TextWordFooterMarker, 0, false, 1, "|"}, {TextWordFootnoteMarker, 1, true, 1, "|"},
        {TextWordParagraphEnd, 0, false, 0, " "}, {TextWordLineBreak, 0, false, 1, "\n"},
        {TextWordPageBreak, 0, false, 0, "|"},  {TextWordEndOfFlow, 0, false, 0, " "},
        {77, 0, false, 0, " "},
    };
    for (const auto& c : cases) {
        auto* word = add(std::make_unique<TextWordSpecial>(c.type));
        EXPECT_EQ(word->length(), c.length) << c.type;
        EXPECT_EQ(word->isVisible(), c.visible) << c.type;
        word->setInsertToEnd();
        EXPECT_EQ(word->insertPoint(), c.caretAfter) << c.type;
        EXPECT_STREQ(word->charAtIndex(0), c.character) << c.type;
        // Every word operation stays safe, whatever the type holds.
        EXPECT_NE(word->text(), nullptr);
        EXPECT_EQ(word->numWordPieces(), 1);
        kit::Rect rects[2];
        // A whole-word selection yields at least one rectangle even for types that hold no
        // letters.
        EXPECT_GE(word->getSelectionRects(rects, 0, TextWord::WholeWord), 1);
        // The results of these two calls go unchecked: the check is only that they return for
        // every type.
        word->hitAtPoint(3, 0);
        std::string out;
        word->writeTextToStream(out, TextExportPlain, 0, 100);
    }
    auto* autonumber = add(std::make_unique<TextWordSpecial>(TextWordAutonumber));
    // An autonumber counts one position by default, but emptying its text drops its length to 0,
    // so the length follows the text rather than the type.
    autonumber->setText("");
    EXPECT_EQ(autonumber->length(), 0);
}

TEST_F(TextTest, WordsOfNoLetterKeepTheLeastWidthWithoutABlock)
{
    // A break or a marker takes the least width at its first entry and none
    // after it, on paper and on the screen, read as a font's advances are:
    // a merge of many records keeps a page break for each.
    for (const int type : {TextWordPageBreak, TextWordLineBreak, TextWordHeaderMarker, TextWordEndOfFlow}) {
        auto* word = add(std::make_unique<TextWordSpecial>(type));
        const WidthArray widths = word->charWidthArray();
        const WidthArray screen = word->screenWidthArray();
        // Words with no letters still take their widths by the font-advance path rather than
        // keeping floats of their own.
        EXPECT_TRUE(widths.readsFontAdvances()) << type;
        EXPECT_TRUE(screen.readsFontAdvances()) << type;
        EXPECT_EQ(widths[0], 0.001f) << type;
        EXPECT_EQ(screen[0], 0.001f) << type;
        EXPECT_EQ(word->screenWidthOfCharAtIdx(0), 0.001f) << type;
        EXPECT_EQ(widths[1], 0.0f) << type;
        EXPECT_EQ(screen[1], 0.0f) << type;
        EXPECT_FLOAT_EQ(word->xWidthForPiece(0), 0.0001f) << type;
    }
    // A token whose text comes later measures its letters as one made with
    // them: nothing of the least width is left at its first.
    auto* late = add(std::make_unique<TextWordSpecial>(TextWordMergeToken));
    late->setText("");
    late->computeWithStyle(nullptr);
    late->setText("\xabName\xbb");
    late->computeWithStyle(nullptr);
    auto* made = add(std::make_unique<TextWordSpecial>(TextWordMergeToken));
    made->setText("\xabName\xbb");
    made->computeWithStyle(nullptr);
    ASSERT_EQ(late->length(), made->length());
    // The loop runs one past the last letter so the entry after the text is compared too.
    for (int i = 0; i <= late->length(); ++i) {
        EXPECT_EQ(late->charWidthArray()[i], made->charWidthArray()[i]) << i;
        EXPECT_EQ(late->screenWidthOfCharAtIdx(i), made->screenWidthOfCharAtIdx(i)) << i;
    }
    EXPECT_FLOAT_EQ(late->xWidthForPiece(0), made->xWidthForPiece(0));
}

TEST_F(TextTest, TokensNeverSplitAndTabsDo)
{
    auto* token = add(std::make_unique<TextWordSpecial>(TextWordMergeToken));
    // The default token text is two characters of 6 points each in the fixture font, so 12 points.
    EXPECT_FLOAT_EQ(token->xWidthForPiece(0), 12);
    int range = -1;
    float width = -1;
    // Unforced, a 12-point token never goes into 5 points of room: nothing is taken.
    token->findPiece(0, font_, 5, 0, &range, &width, false);
    EXPECT_EQ(range, 0);
    EXPECT_FLOAT_EQ(width, 0);
    // Forced, the whole token (its one position) is taken, and the width reported is the room
    // given, 5, not its own 12.
    token->findPiece(0, font_, 5, 0, &range, &width, true);
    EXPECT_EQ(range, 1);
    EXPECT_FLOAT_EQ(width, 5);

    auto* tab = add(std::make_unique<TextWordSpecial>(TextWordTab));
    // A tab gets its height from the style here; its width is left for the layout to set.
    EXPECT_FLOAT_EQ(tab->ascent() + tab->descent(), 10); // height only
    auto* end = add(std::make_unique<TextWordSpecial>(TextWordParagraphEnd));
    EXPECT_FLOAT_EQ(end->xWidthForPiece(0), 0.0001f);
}

TEST_F(TextTest, WholeTokensPutTheCaretBeforeOrAfter)
{
    auto* token = add(std::make_unique<TextWordSpecial>(TextWordMergeToken));
    token->setOrigin(kit::makePoint(20, 10), 0);
    token->setLineStart(0, 12, 0);
    // Origin 20 and width 12 put the split at 26: a hit short of it puts the caret before the
    // token, and a hit at or past it returns WholeWord with the caret after.
    EXPECT_EQ(token->hitAtPoint(25.9f, 0), 0);
    EXPECT_EQ(token->insertPoint(), 0);
    EXPECT_EQ(token->hitAtPoint(26, 0), TextWord::WholeWord);
    EXPECT_EQ(token->insertPoint(), 1);
    kit::Rect rect;
    token->getSelectionRects(&rect, 1, 1);
    // The caret rectangle after the token sits at 20 + 12 = 32 and has no width.
    EXPECT_FLOAT_EQ(rect.origin.x, 32);
    EXPECT_FLOAT_EQ(rect.size.width, 0);
    token->getSelectionRects(&rect, 0, 1);
    EXPECT_FLOAT_EQ(rect.size.width, 12);
    auto* pageBreak = add(std::make_unique<TextWordSpecial>(TextWordPageBreak));
    // A page break sends every hit to position 0, however far right it lands.
    EXPECT_EQ(pageBreak->hitAtPoint(100, 0), 0);
}

TEST_F(TextTest, TokenStylesUseTwoEntries)
{
    auto* date = add(std::make_unique<TextWordSpecial>(TextWordDate));
    auto style = std::make_unique<StyleChar>();
    StyleChar* given = style.get();
    // A token keeps only two style entries, so a style added at index 5 is stored in entry 1 and
    // reads back as the last style.
    date->addCharStyle(std::move(style), 5);
    EXPECT_EQ(date->styleAt(1), given);
    EXPECT_EQ(date->lastStyle(), given);
}

TEST_F(TextTest, DateAndPageTokensShowTheirText)
{
    auto* date = add(std::make_unique<TextWordSpecial>(TextWordDate));
    date->setFormatString(std::string("%Y-%m-%d"));
    // std::tm counts years from 1900 and months from zero; these fields make the text expected
    // below.
    std::tm fixed{};
    fixed.tm_year = 126;
    fixed.tm_mon = 2;
    fixed.tm_mday = 4;
    date->updateTokenStringForTime(fixed);
    EXPECT_STREQ(date->text(), "2026-03-04");
    // The formatted text has ten characters, yet the token still counts one position; its width is
    // 10 × 6 = 60 points.
    EXPECT_EQ(date->length(), 1);
    EXPECT_FLOAT_EQ(date->xWidthForPiece(0), 60);

    // Without a column there is no page to number.
    auto* page = add(std::make_unique<TextWordSpecial>(TextWordPageNumber));
    // With no column there is no page to take a number from, so the token shows a question mark.
    page->computeWordTokenInItem(nullptr);
    EXPECT_STREQ(page->text(), "?");
    EXPECT_TRUE(page->isPageDependent());
}

TEST_F(TextTest, PlainExportOfSpecialWords)
{
    const struct {
        int type;
        std::string out;
    } cases[] = {
        {TextWordTab, "\t"},         {TextWordMergeToken, "\xAB\xBB"}, {TextWordParagraphEnd, "\n"},
        {TextWordLineBreak, "\n"},   {TextWordPageBreak, "\n"},        {TextWordDate, ""},
        {TextWordGraphic, "<graphic:  > "}, // no item and no file: an empty name
    };
    for (const auto& c : cases) {
        auto* word = add(std::make_unique<TextWordSpecial>(c.type));
        std::string out;
        // TextExportPlain writes the type's plain text and returns false for every case here;
        // TextExportPlainRange writes nothing for any of them.
        EXPECT_FALSE(word->writeTextToStream(out, TextExportPlain)) << c.type;
        EXPECT_EQ(out, c.out) << c.type;
        out.clear();
        word->writeTextToStream(out, TextExportPlainRange);
        EXPECT_EQ(out, "") << c.type;
    }
}

TEST_F(TextTest, TabLeadersLineUpOnTheirWidth)
{
    auto* tab = add(std::make_unique<TextWordSpecial>(TextWordTab));
    // A leader of dots; the tab's width is then fixed at 20 by hand rather than by a layout.
    tab->setTab(1, 100, '.');
    tab->setXWidth(20);
    kit::RecordingContext context;
    kit::DrawContext::Scope scope(context);
    kit::Size moved{};
    // Leader characters 3 points wide, drawn from x = 10: they start at 12.
    tab->drawSelfInView(Paint::into(context), nullptr, fixtureFont(5), kit::makePoint(10, 40), &moved);
    // The pen moves by the tab's width, 20, whatever the leaders draw.
    EXPECT_FLOAT_EQ(moved.width, 20);
    const kit::RecordedOp* moveto = nullptr;
    const kit::RecordedOp* show = nullptr;
    // Later ops overwrite earlier ones, so the last moveto and show are the ones checked.
    for (const kit::RecordedOp& op : context.ops()) {
        if (op.name == "moveto")
            moveto = &op;
        if (op.name == "show")
            show = &op;
    }
    ASSERT_NE(moveto, nullptr);
    ASSERT_NE(show, nullptr);
    EXPECT_FLOAT_EQ(moveto->numbers[0], 12);
    EXPECT_EQ(show->text, "......"); // floor((20 - 2) / 3)
}

TEST_F(TextTest, DeletingAHeaderAsksFirst)
{
    giveFlowADocument();
    auto* header = add(std::make_unique<TextWordSpecial>(TextWordHeaderMarker));
    // The alternate answer (Cancel) refuses the delete; the default answer then allows it, and
    // each call shows one alert.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    EXPECT_FALSE(header->canDelete());
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    EXPECT_TRUE(header->canDelete());
    ASSERT_EQ(alerts_->shown().size(), 2u);
    EXPECT_EQ(alerts_->shown()[0].message, delegate_->valueForStringKey("ConfirmDeleteHeaderFooter"));
    EXPECT_EQ(alerts_->shown()[0].alternateButton, "Cancel");
    // A tab deletes without asking: the alert count stays at two.
    auto* tab = add(std::make_unique<TextWordSpecial>(TextWordTab));
    EXPECT_TRUE(tab->canDelete());
    EXPECT_EQ(alerts_->shown().size(), 2u);
}

TEST_F(TextTest, MarkersRegisterWithThePastingDocument)
{
    LayoutDocument document;
    auto* header = add(std::make_unique<TextWordSpecial>(TextWordHeaderMarker));
    auto* footer = add(std::make_unique<TextWordSpecial>(TextWordFooterMarker));
    // Each marker goes into its own list in the document's masters, and removing it empties that
    // list again.
    header->addToDocument(document.textDocument());
    footer->addToDocument(document.textDocument());
    ASSERT_EQ(document.masters().headers().size(), 1u);
    EXPECT_EQ(document.masters().headers()[0], header);
    ASSERT_EQ(document.masters().footers().size(), 1u);
    footer->removeFromDocument(document.textDocument());
    EXPECT_TRUE(document.masters().footers().empty());
    header->removeFromDocument(document.textDocument());
    EXPECT_TRUE(document.masters().headers().empty());
}
