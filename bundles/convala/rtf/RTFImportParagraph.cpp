// Paragraph formatting: alignment, spacing, line spacing, keep and widow
// settings, tab stops, indents, the program's own paragraph switches and
// bullets. A style changes itself and, when given one, a second style: the
// flow's typing style always, and the paragraph's own style while the caret
// is at the paragraph's start. Also the paragraph's step before a character
// is added, and the flows' last step after an import.

#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "document/LayoutDocument.h"
#include "foundation/ColumnStart.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <typeinfo>

namespace rtfimport {

namespace {

// Lengths may be negative, from −limit to +limit, as a hanging first-line indent needs.
float clampedLength(int twips, float limit) { return std::clamp(points(twips), -limit, limit); }

// Falls back to MaxPageSide when there is no state or document, or when the page has no width.
float pageWidthOf(const ZynMarkupElement& element)
{
    RTFImportState* state = stateOf(element);
    const float width = state && state->document ? state->document->pageList().pageSize().width : 0.0f;
    return width > 0 ? width : RTFImportMethods::MaxPageSide;
}

// The space between is only ever raised. "\sb6" then "\sa12" leaves 12, and "\sa12" then "\sb6"
// also leaves 12. adjustAtEndOfParagraph sets it back to 0.
void setSpacingBetween(StyleParagraph* style, float value)
{
    if (style && (style->spaceBetween() == 0 || style->spaceBetween() < value))
        style->setSpaceBetween(value);
}

void lineSpacing(StyleParagraph& style, StyleParagraph* second, int n, const ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    RTFImportState* state = stateOf(element);
    // The second style may be null and is skipped. A style without a char style is skipped as
    // well.
    StyleParagraph* styles[] = {&style, second};
    for (StyleParagraph* each : styles)
        if (each && each->charStyle())
            each->charStyle()->setLineSpacing(1.0f);
    if (n == 1000 || n == 0) {
        // No spacing is single spacing, not lines of no height.
        for (StyleParagraph* each : styles)
            if (each && each->charStyle())
                each->charStyle()->setLeading(StyleAutoLeading);
    } else if (n > 0) {
        // Values up to 79 are multiplied by 20, so "\sl12" is read as 240. The same is done for
        // negatives down to −79.
        if (n <= 79)
            n *= 20;
        n = std::min(n, int(RTFImportMethods::MaxPageSide * 20));
        for (StyleParagraph* each : styles)
            if (each && each->charStyle())
                each->charStyle()->setLeading(
                    leadingFor(n, each->font(), run ? run->bodyFont() : nullptr, state && state->wnFilter));
    } else {
        if (n > -80)
            n *= 20;
        n = std::max(n, -int(RTFImportMethods::MaxPageSide * 20));
        // A negative value is an exact leading in points: "\sl-240" and "\sl-12" both give 12.
        for (StyleParagraph* each : styles)
            if (each && each->charStyle())
                each->charStyle()->setLeading(float(-n) / 20.0f);
    }
    // The run keeps the scaled value for a "\slmult" that follows. Values of 0 and 1000 are kept
    // too, and lineMultiple ignores them.
    if (run)
        run->context().setLastLineSpacing(n);
}

// "\slmult1" after "\slN": N is N/240 of the font's single line, not a
// least height; the lines are as high as their letters, spaced apart by
// that multiple of the font's natural height.
void lineMultiple(StyleParagraph& style, StyleParagraph* second, const ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    if (!run || !element.hasValue() || element.intValue() == 0)
        return;
    const int n = run->context().lastLineSpacing();
    if (n <= 0 || n == 1000)
        return;
    // 240 is one line, so 360 gives 1.5 lines. The multiple stays between 0.1 and 10.
    const float lines = std::clamp(float(n) / 240.0f, 0.1f, 10.0f);
    StyleParagraph* styles[] = {&style, second};
    for (StyleParagraph* each : styles) {
        if (each && each->charStyle()) {
            each->charStyle()->setLineSpacing(lines);
            each->charStyle()->setLeading(StyleAutoLeading);
        }
    }
    // No least height for a font set later in the paragraph to make again.
    run->context().setLastLineSpacing(0);
}

void readParagraphStyle(StyleParagraph& style, StyleParagraph* second, ZynMarkupElement& element)
{
    const std::string& word = element.text();
    const int n = numberOf(element);
    StyleParagraph* styles[] = {&style, second};
    auto each = [&styles](auto&& change) {
        for (StyleParagraph* s : styles)
            if (s)
                change(*s);
    };
    if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
        // ql gives 0, qr gives 1, qc gives 2 and qj gives 3.
        const int alignment = word == "ql" ? 0 : word == "qr" ? 1 : word == "qc" ? 2 : 3;
        each([alignment](StyleParagraph& s) { s.setAlignment(alignment); });
    } else if (word == "sa" || word == "sb") {
        const float v = std::clamp(points(n), 0.0f, RTFImportMethods::MaxPageSide);
        const bool after = word == "sa";
        each([v, after](StyleParagraph& s) {
            if (after)
                s.setSpaceAfter(v);
            else
                s.setSpaceBefore(v);
            setSpacingBetween(&s, v);
        });
    } else if (word == "sl") {
        lineSpacing(style, second, n, element);
    } else if (word == "slmult") {
        lineMultiple(style, second, element);
    } else if (word == "keep") {
        // −1 and −2 mark keep and keepn until adjustAtEndOfParagraph turns them into 2.
        each([](StyleParagraph& s) { s.setWidowControl(-1); });
    } else if (word == "keepn") {
        each([](StyleParagraph& s) { s.setWidowControl(-2); });
    } else if (word == "pagebb") {
        // A page break before the paragraph, whatever the page's columns.
        each([](StyleParagraph& s) { s.setColumnStart(StyleColumnStartNextPage); });
    } else if (word == "nowidctlpar") {
        // Only a positive widow setting is cleared, so the keep markers survive this word.
        each([](StyleParagraph& s) {
            if (s.widowControl() > 0)
                s.setWidowControl(0);
        });
    }
}

void readTabAndIndent(StyleParagraph& style, StyleParagraph* second, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    RTFImportState* state = stateOf(element);
    // Tabs and indents are skipped while the run is processing styles.
    if (!run || !state || run->processingStyles())
        return;
    const std::string& word = element.text();
    const int n = numberOf(element);
    StyleParagraph* styles[] = {&style, second};
    // The type and leader words only wait for the next "\tx". That word uses them and then resets
    // both to 0, so "\tqr\tldot\tx7200" makes one right-aligned tab with a dot leader.
    if (word == "tqc") {
        state->pendingTabType = 1;
    } else if (word == "tqr") {
        state->pendingTabType = 2;
    } else if (word == "tqdec") {
        state->pendingTabType = 3;
    } else if (word == "tldot") {
        state->pendingTabLeader = '.';
    } else if (word == "tlhyph" || word == "tlth") {
        state->pendingTabLeader = '-';
    } else if (word == "tlul") {
        state->pendingTabLeader = '_';
    } else if (word == "tx") {
        const StyleTabStop tab{std::clamp(points(n), 0.0f, RTFImportMethods::MaxPageSide), state->pendingTabType,
                               state->pendingTabLeader};
        for (StyleParagraph* s : styles) {
            if (!s)
                continue;
            // Each style checks its own tab count, so one style may take a tab that the other
            // drops as lost.
            if (s->numTabs() >= RTFImportMethods::MaxTabStops)
                setLostData(element);
            else
                s->addTab(tab);
        }
        state->pendingTabType = 0;
        state->pendingTabLeader = 0;
    } else if (word == "fi" || word == "li" || word == "ri") {
        const float width = pageWidthOf(element);
        // Indents are limited to the page width in either direction. Any clamp is reported as
        // lost.
        const float v = clampedLength(n, width);
        if (v != points(n))
            setLostData(element);
        for (StyleParagraph* s : styles) {
            if (!s)
                continue;
            if (word == "fi")
                s->setIndentDeltaFirst(v);
            else if (word == "li")
                s->setIndentLeft(v);
            else
                s->setIndentRight(v);
        }
    }
}

void readParagraphStyleOnly(StyleParagraph& style, ZynMarkupElement& element)
{
    readParagraphStyle(style, nullptr, element);
}

void readTabAndIndentOnly(StyleParagraph& style, ZynMarkupElement& element)
{
    readTabAndIndent(style, nullptr, element);
}

void readZynParagraphStyle(StyleParagraph& style, ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    const std::string& word = element.text();
    const int n = numberOf(element);
    // Inside a "zynbullet" group, the following words go to readBullet on this style until the
    // group's terminator.
    if (word == "zynbullet") {
        if (!table)
            return;
        if (element.isIntroducer()) {
            auto bullet = std::make_unique<StyleBullet>();
            bullet->font = style.font();
            // The bullet starts with the style's font or, failing that, the body font, and in
            // black.
            if (!bullet->font)
                bullet->font = bodyFontOf(element);
            bullet->color = kit::Color::blackColor();
            style.setBullet(std::move(bullet));
            registerList(*table, &style, "_readBulletInfo:", bulletKeywordList);
        } else if (element.isTerminator()) {
            unregisterList(*table, &style, bulletKeywordList);
        }
    } else if (word == "zynkern") {
        style.setAutoKern(n != 0);
    } else if (word == "zynhyph") {
        style.setHyphenate(n != 0);
    } else if (word == "zynlig") {
        style.setLigatures(n != 0);
    } else if (word == "zynhpunct") {
        // Hung punctuation is kept between 0 and 3, and column start between 0 and
        // StyleColumnStartNextPage.
        style.setHungPunctuation(std::clamp(n, 0, 3));
    } else if (word == "zyncolstrt") {
        style.setColumnStart(short(std::clamp(n, 0, int(StyleColumnStartNextPage))));
    }
}

void readBullet(StyleParagraph& style, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    if (!run || !style.bullet())
        return;
    // The bullet is copied and changed, and the whole copy replaces it. An unknown word returns
    // before anything is replaced.
    StyleBullet bullet = *style.bullet();
    const std::string& word = element.text();
    const int n = numberOf(element);
    const float v = clampedLength(n, RTFImportMethods::MaxPageSide);
    if (word == "f") {
        // Negative font numbers wrap by 65536, so −1 reads as 65535.
        bullet.font = run->context().fontAtIndex(n < 0 ? n + 65536 : n);
    } else if (word == "fs") {
        // "\fs" is in half points: 24 gives 12, kept between 1 and MaxFontSize. A failed
        // conversion keeps the old font.
        if (bullet.font)
            if (kit::Font* font = kit::FontManager::sharedFontManager().convertFontToSize(
                    bullet.font, std::clamp(float(n) / 2.0f, 1.0f, RTFImportMethods::MaxFontSize)))
                bullet.font = font;
    } else if (word == "cf") {
        bullet.color = run->context().colorAtIndex(n);
    } else if (word == "zynbullwidth") {
        bullet.width = v;
    } else if (word == "zynbullx") {
        bullet.offset.x = v;
    } else if (word == "zynbully") {
        bullet.offset.y = v;
    } else if (word == "zyntext") {
        bullet.text = element.textValue();
    } else {
        return;
    }
    style.setBullet(std::make_unique<StyleBullet>(std::move(bullet)));
}

// ---- The flow's share: which styles take the word.

StyleParagraph* firstPointStyle(TextFlow& flow, const ZynMarkupElement& element)
{
    // The paragraph's own style also changes only while the caret is at the paragraph's start.
    // Otherwise only the flow's typing style takes the word.
    TextParagraph* paragraph = flow.currentParagraph();
    return paragraph && atParagraphStart(flow, element) ? paragraph->paragraphStyle() : nullptr;
}

void readFlowParagraphStyle(TextFlow& flow, ZynMarkupElement& element)
{
    if (flow.paragraphStyle())
        readParagraphStyle(*flow.paragraphStyle(), firstPointStyle(flow, element), element);
}

void readFlowTabAndIndent(TextFlow& flow, ZynMarkupElement& element)
{
    TextParagraph* paragraph = flow.currentParagraph();
    // Table cells keep their own ruler.
    if (!paragraph || typeid(*paragraph) != typeid(TextParagraph) || !flow.paragraphStyle())
        return;
    readTabAndIndent(*flow.paragraphStyle(), firstPointStyle(flow, element), element);
}

void readFlowZynParagraphStyle(TextFlow& flow, ZynMarkupElement& element)
{
    // Only the paragraph's own style takes the program's switches, never the flow's style, and
    // never a style based on a named style.
    StyleParagraph* style = firstPointStyle(flow, element);
    if (style && !style->isBasedOnNamedStyle())
        readZynParagraphStyle(*style, element);
    else if (element.isTerminator() && element.text() == "zynbullet")
        // The group may have ended in another paragraph than it began.
        if (TextParagraph* paragraph = flow.currentParagraph())
            if (ZynDispatchTable* table = tableOf(element))
                unregisterList(*table, paragraph->paragraphStyle(), bulletKeywordList);
}

// Walks a style's references off the run's styles onto the sheet's.
void rebase(StyleParagraph* style, RTFContext& context, StyleInfo* sheet)
{
    if (!style)
        return;
    // Only references to the run's own styles are replaced. Each becomes the sheet's named style
    // of the same name, or null when there is no sheet, no name or no match.
    auto fromRun = [&context](const StyleParagraph* s) {
        return s && context.styleNumberFor(s) != RTFContext::NotFound;
    };
    auto named = [sheet](const StyleParagraph* s) -> StyleParagraphNamed* {
        if (!sheet || !s || !s->styleName())
            return nullptr;
        return dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(s->styleName(), sheet->paragraphStyles()));
    };
    if (fromRun(style->basedOnStyle()))
        style->setBasedOnStyle(named(style->basedOnStyle()));
    if (fromRun(style->nextParagraphStyle()))
        style->setNextParagraphStyle(named(style->nextParagraphStyle()));
}

} // namespace

void installParagraphHandlers()
{
    addHandler<StyleParagraph>("_readParagraphStyleInfo:", &readParagraphStyleOnly);
    addHandler<StyleParagraph>("_readTabAndIndentInfo:", &readTabAndIndentOnly);
    addHandler<StyleParagraph>("_readZynParagraphStyleInfo:", &readZynParagraphStyle);
    addHandler<StyleParagraph>("_readBulletInfo:", &readBullet);
    // The same selectors are also registered for flows. A flow then splits each word between its
    // typing style and the paragraph's style.
    addHandler<TextFlow>("_readParagraphStyleInfo:", &readFlowParagraphStyle);
    addHandler<TextFlow>("_readTabAndIndentInfo:", &readFlowTabAndIndent);
    addHandler<TextFlow>("_readZynParagraphStyleInfo:", &readFlowZynParagraphStyle);
}

// The paragraph's space between goes back to 0, and the keep and keepn markers become a widow
// setting of 2.
void adjustAtEndOfParagraph(StyleParagraph& style)
{
    style.setSpaceBetween(0);
    if (style.widowControl() == -1 || style.widowControl() == -2)
        style.setWidowControl(2);
}

} // namespace rtfimport

using namespace rtfimport;

void RTFImportMethods::resolveRTFStyleListFrom(TextFlow& flow, RTFContext& context)
{
    TextDocument* textDocument = flow.document();
    LayoutDocument* document = DocumentTextServices::documentOf(textDocument);
    StyleInfo* sheet = document ? document->styleInfo() : nullptr;
    // Styles are rebased only when the file had a style list. Both the flow's typing style and
    // every paragraph's style are rebased.
    if (!context.styleList().empty()) {
        rebase(flow.paragraphStyle(), context, sheet);
        for (const auto& paragraph : flow.paragraphList())
            rebase(paragraph->paragraphStyle(), context, sheet);
    }
    // What the read measured as it went measures the same again: the
    // styles it read only rebase the paragraphs' styles above, which no
    // word's measure depends on.
    const auto& paragraphs = flow.paragraphList();
    // Only dirty paragraphs that the read did not measure are recomputed, last paragraph first.
    // recomputeUnsettled then finishes the flow.
    for (auto it = paragraphs.rbegin(); it != paragraphs.rend(); ++it)
        if ((*it)->dirty() && !context.isMeasuredParagraph(**it))
            (*it)->recomputeAllWords();
    flow.recomputeUnsettled(nullptr, false);
}

void RTFImportMethods::prepareForAddByte(TextParagraph& paragraph, char c)
{
    if (!paragraph.currentWord())
        paragraph.createCurrentWord();
    TextWord* special = paragraph.currentWord();
    // Letters cannot go into a special word such as a marker or a page break, so the current word
    // moves to a plain word beside it.
    if (!special->isSpecial())
        return;
    const bool lineEnd = c == 13 || c == 10;
    const bool pageBreak = special->isSpecialType(TextWordPageBreak);
    const bool dispatching = paragraph.flow() && paragraph.flow()->isDispatching();
    // The letter goes before the special when the insert point is at its start. It also goes
    // before a page break for anything but a line end, never while the flow is dispatching. In
    // that case an "a" after a page break goes after it, and so does a CR (13).
    const bool before = (special->insertPoint() == 0 || (pageBreak && !lineEnd)) && (!dispatching || !pageBreak);
    const int at = paragraph.indexOfWord(special);
    auto newWord = [&paragraph]() {
        kit::Font* font = paragraph.paragraphStyle() && paragraph.paragraphStyle()->charStyle()
                              ? paragraph.paragraphStyle()->charStyle()->font()
                              : nullptr;
        // The language and punctuation of the document the text goes into.
        const Preferences* preferences = paragraph.flow() ? paragraph.flow()->preferences() : nullptr;
        return std::make_unique<TextWord>("", font, preferences);
    };
    if (before) {
        TextWord* previous = paragraph.previousWord(special);
        // A plain word just before the special is reused. Otherwise a new empty word is inserted
        // at the special's index, in front of it.
        if (!previous || previous->isSpecial())
            previous = paragraph.insertWord(newWord(), std::max(at, 0));
        paragraph.setCurrentWord(previous);
        previous->setInsertToEnd();
        return;
    }
    TextWord* next = paragraph.nextWord(special);
    // A new word goes right after the special. If the special is not found in the paragraph, it
    // goes at the end instead.
    if (!next || next == special || next->isSpecial())
        next = paragraph.insertWord(newWord(), at >= 0 ? at + 1 : paragraph.wordCount());
    paragraph.setCurrentWord(next);
    // Insertion starts at the front of the next word, ahead of any letters it already holds.
    next->setInsertToStart();
}
