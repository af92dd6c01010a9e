// Text as interchange tokens: frames, flows, paragraphs (style reference,
// full format, character format), words letter by letter, character-format
// differences and the special words.

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/icf/ICFVocabulary.h"

#include "bundles/convala/markup/ICFMemoryStream.h"

#include "foundation/ColumnStart.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TableParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordPass.h"
#include "text/TextPoint.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "text/TypedSpaces.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <typeinfo>

namespace {

// The reader's defaults: the reference for what has not been written yet.
const StyleChar& plainStyle()
{
    // A default-constructed character format, built once, that stands in for the running format
    // until one has been set.
    static const StyleChar style;
    return style;
}

// Both NotFound and 0 mean the style has no usable number.
bool valid(int number) { return number != RTFContext::NotFound && number != 0; }

void openToken(const char* code, ICFExportRun& run) { run.stream().writeOpenToken(code); }
void endToken(ICFExportRun& run) { run.stream().writeEndToken(); }
void simpleToken(const char* code, ICFExportRun& run) { run.stream().writeSimpleToken(code); }

void intToken(const char* code, std::initializer_list<int> values, ICFExportRun& run)
{
    openToken(code, run);
    for (int value : values)
        ICFExportMethods::writeInt(value, run);
    endToken(run);
}

// Both styles must be non-null. Differing based-on styles count only when at least one of the two
// paragraphs is based on a named style.
bool basedOnDiffers(const StyleParagraph* a, const StyleParagraph* b)
{
    const bool eitherNamed = a->isBasedOnNamedStyle() || b->isBasedOnNamedStyle();
    return eitherNamed && a->basedOnStyle() != b->basedOnStyle();
}

// "STF" when the previous paragraph's named style ends, "STY" with the new
// one's number; the based-on style's characteristics follow "STY" when
// asked.
void writeStyleReference(const StyleParagraph* cur, const StyleParagraph* prev, bool baseCharacteristics,
                         ICFExportRun& run)
{
    RTFContext& context = run.context();
    const StyleParagraph* base = cur->basedOnStyle();
    const int n = base ? context.styleNumberFor(base) : RTFContext::NotFound;
    // "STF" closes the previous paragraph's named style only when the current one brings no valid
    // number of its own. A previous style with no number is written as 0.
    if (prev && prev->isBasedOnNamedStyle() && !valid(n)) {
        const StyleParagraph* old = prev->basedOnStyle();
        const int number = context.styleNumberFor(old);
        openToken("STF", run);
        ICFExportMethods::writeTextArgument(old->styleName().value_or(std::string()), run);
        ICFExportMethods::writeInt(number == RTFContext::NotFound ? 0 : number, run);
        endToken(run);
    }
    if (valid(n)) {
        // The named style may bring a border of its own: what follows
        // states the paragraph's whole.
        run.borderLinesWritten = run.borderShadeWritten = true;
        openToken("STY", run);
        ICFExportMethods::writeTextArgument(base->styleName().value_or(std::string()), run);
        ICFExportMethods::writeInt(n, run);
        endToken(run);
        // Only the full-paragraph writer asks for these. The range writer writes the paragraph's
        // own characteristics and "STE" itself.
        if (baseCharacteristics) {
            ICFExportMethods::writeICFCharacteristics(*base, run);
            simpleToken("STE", run);
        }
    }
}

// Whether the words up to lastWord end in a page break ("HNP"), which ends
// the paragraph for a reader: an "HNL" after it would add an empty one.
bool endsWithPageBreak(const TextParagraph& paragraph, int lastWord)
{
    // Starts at lastWord, clamped to the paragraph's last word, skips empty plain words and lets
    // the first word with content decide. For the words "abc", page break, "", index 2 is skipped
    // and index 1 gives true.
    for (int w = std::min(lastWord, paragraph.wordCount() - 1); w >= 0; --w) {
        const TextWord* word = paragraph.wordAtIndex(w);
        if (!word || (!word->isSpecial() && word->length() == 0))
            continue;
        return word->isSpecialType(TextWordPageBreak);
    }
    return false;
}

// Whether the paragraph after this one starts in the next column.
bool nextStartsNewColumn(const TextParagraph& paragraph, int index)
{
    // Gives false for a paragraph that is not found in its flow (index -1) or has no next
    // paragraph.
    const TextFlow* flow = paragraph.flow();
    return flow && index >= 0 && ICFExportMethods::startsNewColumn(flow->paragraphAtIndex(index + 1));
}

// What ends a paragraph that is not its flow's last: "HNL", or "HNP" where
// the next one starts a new column; nothing after a page break of its own,
// which ends it already.
void writeParagraphEnd(const TextParagraph& paragraph, int index, int lastWord, ICFExportRun& run)
{
    if (endsWithPageBreak(paragraph, lastWord))
        return;
    // The next paragraph's break stands in for "HNL": a column-break code where it starts the next
    // column, then "HNP".
    if (nextStartsNewColumn(paragraph, index))
        ICFExportMethods::writeBreakBefore(*paragraph.flow()->paragraphAtIndex(index + 1), run);
    else
        simpleToken("HNL", run);
}

// Gives null for the flow's first paragraph, for a paragraph outside any flow, or for one its flow
// does not list.
const StyleParagraph* previousStyleOf(const TextParagraph& paragraph, int index)
{
    const TextFlow* flow = paragraph.flow();
    const TextParagraph* previous = flow && index > 0 ? flow->paragraphAtIndex(index - 1) : nullptr;
    return previous ? previous->paragraphStyle() : nullptr;
}

// A plain paragraph after one of its own named style is laid out with its
// space between above it, whatever its space before: that space, or none
// when the layout takes the space before.
std::optional<float> spaceBetweenAbove(const TextParagraph& paragraph, const StyleParagraph* cur,
                                       const StyleParagraph* prev)
{
    // Table cells are excluded. Both styles must exist and share the same non-null based-on style;
    // otherwise nothing is set.
    if (!cur || !prev || dynamic_cast<const TableParagraph*>(&paragraph))
        return std::nullopt;
    if (!cur->basedOnStyle() || prev->basedOnStyle() != cur->basedOnStyle())
        return std::nullopt;
    return paragraph.spaceBetween();
}

// The space above in force while a paragraph writes its format.
class SpaceAboveScope {
public:
    // The value is set when the scope opens and cleared when it closes, even on an exception, so
    // only the characteristics written inside the scope see it.
    SpaceAboveScope(ICFExportRun& run, std::optional<float> space) : run_(run) { run_.spaceAboveInForce = space; }
    ~SpaceAboveScope() { run_.spaceAboveInForce.reset(); }
    SpaceAboveScope(const SpaceAboveScope&) = delete;
    SpaceAboveScope& operator=(const SpaceAboveScope&) = delete;

private:
    ICFExportRun& run_;
};

} // namespace

// The exact type must be TextParagraph: subclasses such as table cells never count. Either a
// next-column or a next-page start qualifies.
bool ICFExportMethods::startsNewColumn(const TextParagraph* paragraph)
{
    return paragraph && typeid(*paragraph) == typeid(TextParagraph) && paragraph->paragraphStyle() &&
           (paragraph->paragraphStyle()->columnStart() == StyleColumnStartNextColumn ||
            paragraph->paragraphStyle()->columnStart() == StyleColumnStartNextPage);
}

// The column-break code is written only for a next-column start; "HNP" is written in both cases.
void ICFExportMethods::writeBreakBefore(const TextParagraph& paragraph, ICFExportRun& run)
{
    const StyleParagraph* style = paragraph.paragraphStyle();
    if (style && style->columnStart() == StyleColumnStartNextColumn)
        run.stream().writeSimpleToken(ICFColumnBreakCode);
    simpleToken("HNP", run);
}

// ---- Frames and flows.

void ICFExportMethods::writeICF(const TextItem& frame, ICFExportRun& run)
{
    // A flow threaded through several frames is written only from its first frame, or from any
    // frame when the flow reports no first frame, so its text goes out once.
    const TextFlow* flow = frame.flow();
    if (flow && (!flow->firstTextItem() || flow->firstTextItem() == &frame))
        writeICF(*flow, run);
}

void ICFExportMethods::writeICF(const TextFlow& flow, ICFExportRun& run)
{
    // Cleared so that the first paragraph's page always triggers its graphics.
    run.lastPageWritten = nullptr;
    // Pages where no paragraph begins have their graphics written before
    // the next paragraph that does; pages after the last one after the text.
    // A long document read packed stays so once written.
    for (TextParagraph* paragraph : TextWordPass(flow)) {
        // Graphics are written through each paragraph's page, found from its first column, before
        // that paragraph's text. The pagesWritten set keeps any page from being written twice
        // across flows.
        const TextItem* item = textItemOf(paragraph->firstItem());
        const Page* page = item ? item->page() : nullptr;
        if (!run.suspendPlacedItemProcessing && page && page != run.lastPageWritten) {
            writeICFPlacedGraphicInfoThrough(page, run);
            run.lastPageWritten = page;
        }
        if (const auto* cell = dynamic_cast<const TableParagraph*>(paragraph))
            writeICF(*cell, run);
        else
            writeICF(*paragraph, run);
    }
    // After the last paragraph, every remaining page's graphics follow the text.
    if (!run.suspendPlacedItemProcessing)
        writeICFPlacedGraphicInfoThrough(nullptr, run);
}

// ---- Paragraphs.

void ICFExportMethods::writeICF(const TextParagraph& paragraph, ICFExportRun& run)
{
    const TextFlow* flow = paragraph.flow();
    const int index = flow ? flow->indexOfParagraph(&paragraph) : -1;
    const StyleParagraph* cur = paragraph.paragraphStyle();
    const StyleParagraph* prev = previousStyleOf(paragraph, index);
    // Kept so that a later character format with no font of its own can fall back to the
    // paragraph's font.
    run.paragraphFont = cur ? cur->font() : nullptr;
    if (cur) {
        // A reference is written for the flow's first paragraph, when there is no previous style,
        // or when the format or the based-on style changed. Otherwise the full characteristics
        // below carry everything.
        const bool reference =
            index <= 0 || !prev || cur->differencesFromStyle(prev) != 0 || basedOnDiffers(cur, prev);
        if (reference)
            writeStyleReference(cur, prev, true, run);
        const SpaceAboveScope above(run, spaceBetweenAbove(paragraph, cur, prev));
        writeICFCharacteristics(*cur, run);
        writeICFStyleDiffs(cur->charStyle(), run);
        // Words are then compared against the paragraph's character format, so only their own
        // differences are written.
        run.context().setCharStyle(cur->charStyle());
    }
    run.lastTabWasRightTab = false;
    for (int w = 0; w < paragraph.wordCount(); ++w)
        writeICF(*paragraph.wordAtIndex(w), run);
    // No end is written for the flow's last paragraph, for one outside any flow, or for a table
    // cell, which the cell writer ends with "HCB".
    const bool last = !flow || index < 0 || index == flow->paragraphCount() - 1;
    if (!dynamic_cast<const TableParagraph*>(&paragraph) && !last)
        writeParagraphEnd(paragraph, index, paragraph.wordCount() - 1, run);
}

void ICFExportMethods::writeICF(const TextParagraph& paragraph, const textPoint& from, const textPoint& to,
                                ICFExportRun& run)
{
    const TextFlow* flow = paragraph.flow();
    const int index = flow ? flow->indexOfParagraph(&paragraph) : -1;
    const StyleParagraph* cur = paragraph.paragraphStyle();
    const StyleParagraph* prev = previousStyleOf(paragraph, index);
    // The range runs from the paragraph of from to that of to. A middle paragraph is written
    // whole; the first starts at from and the last stops at to.
    const bool isStart = index == from.paragraph;
    const bool isEnd = index == to.paragraph;
    run.paragraphFont = cur ? cur->font() : nullptr;
    if (cur) {
        // When a reference is needed it is written without the base characteristics and followed
        // by the paragraph's full characteristics and "STE". Otherwise only the characteristics
        // that do not carry over are written.
        const bool reference = isStart || !prev || cur->differencesFromStyle(prev) != 0;
        const SpaceAboveScope above(run, spaceBetweenAbove(paragraph, cur, prev));
        if (reference) {
            writeStyleReference(cur, prev, false, run);
            writeICFCharacteristics(*cur, run);
            simpleToken("STE", run);
        } else {
            writeICFNonRenewableCharacteristics(*cur, run);
        }
        run.context().setCharStyle(cur->charStyle());
    }
    // A range starting inside a paragraph needs the format at its start point, not the paragraph's
    // own. The copy is passed because styleCharAt takes a non-const pointer.
    if (isStart && flow && (from.word > 0 || from.letter > 0)) {
        textPoint at = from;
        writeICFStyleDiffs(flow->styleCharAt(&at), run);
    }
    run.lastTabWasRightTab = false;
    const int count = paragraph.wordCount();
    const int firstWord = isStart ? std::max(from.word, 0) : 0;
    // The end word is clamped: to.word 10 in a four-word paragraph gives 3. Only the last word of
    // the end paragraph stops at to.letter; every other word runs to its end.
    const int lastWord = isEnd ? std::min(to.word, count - 1) : count - 1;
    for (int w = firstWord; w <= lastWord; ++w) {
        const int letterFrom = isStart && w == firstWord ? std::max(from.letter, 0) : 0;
        const int letterTo = isEnd && w == lastWord ? to.letter : ToTheEnd;
        writeICF(*paragraph.wordAtIndex(w), letterFrom, letterTo, run);
    }
    // No end follows the range's last paragraph, so no trailing "HNL" is written.
    if (!isEnd)
        writeParagraphEnd(paragraph, index, lastWord, run);
}

// ---- Character-format differences.

void ICFExportMethods::writeICFStyleDiffs(const StyleChar* style, ICFExportRun& run)
{
    // Compares with the running format, or with the reader's defaults when none is set. With no
    // difference and no running format, the style is simply adopted.
    if (!style)
        return;
    RTFContext& context = run.context();
    const StyleChar* current = context.charStyle() ? context.charStyle() : &plainStyle();
    const int d = current->differencesFromStyle(style);
    if (d == 0) {
        if (!context.charStyle())
            context.setCharStyle(style);
        return;
    }
    if (d & (StyleFontMask | StyleSizeMask))
        writeICFCharacteristics(style->font() ? style->font() : run.paragraphFont, run);
    if (d & StyleTrackingMask) {
        const double t = style->tracking();
        // Tracking near zero or not finite ends kerning. Otherwise the sign and the magnitude in
        // twentieths are written: -1.5 gives "KER" with 0 and 30.
        if (!std::isfinite(t) || std::fabs(t) < 0.000005)
            simpleToken("EKR", run);
        else
            intToken("KER", {t > 0 ? 1 : 0, toInt(std::fabs(t * 20.0))}, run);
    }
    if (d & StyleVerticalMask) {
        const double v = style->vertical();
        // Zero ends both kinds of shift. Otherwise 2.5 gives "SPS" with 50 and -2.5 gives "SBS"
        // with 50.
        if (!std::isfinite(v) || std::fabs(v) < 0.000005) {
            simpleToken("EBS", run);
            simpleToken("EPS", run);
        } else {
            intToken(v > 0 ? "SPS" : "SBS", {toInt(std::fabs(v * 20.0))}, run);
        }
    }
    if (d & StyleColorMask)
        _writeICFTextColor(style->color(), run);
    if (d & StyleSpecialMask)
        writeICFSpecialStyleDiffs(style, run);
    // Set last, so the special differences above are still measured against the previous format.
    context.setCharStyle(style);
}

void ICFExportMethods::writeICFSpecialStyleDiffs(const StyleChar* style, ICFExportRun& run)
{
    if (!style)
        return;
    const StyleChar* current = run.context().charStyle() ? run.context().charStyle() : &plainStyle();
    // Only the flags that changed are written.
    const unsigned short s = current->specialDifferencesFromStyle(style);
    if (s == 0)
        return;
    if (s & StyleBoldFlag)
        simpleToken(style->isBoldface() ? "BBT" : "EBT", run);
    if (s & StyleItalicFlag)
        simpleToken(style->isItalic() ? "ITO" : "ITF", run);
    // Each underline kind is switched under a mode of its own kind, so that
    // turning one kind off never turns the new one off.
    struct Underline {
        unsigned short flag;
        int mode;
        int wordFlag;
        int kind;
    };
    static constexpr Underline underlines[] = {
        {StyleUnderlineFlag, 2, 0, 1},
        {StyleDoubleUnderlineFlag, 3, 0, 2},
        {StyleWordUnderlineFlag, 0, 1, 1},
    };
    for (const Underline& u : underlines) {
        if (!(s & u.flag))
            continue;
        // "SUM" is written only when the mode changes. Turning single underline off and double
        // underline on gives "SUM" 0 2, "EUL", then "SUM" 0 3 and "BUL" 0 2.
        if (run.lastUnderlineMode != u.mode) {
            intToken("SUM", {0, u.mode}, run);
            run.lastUnderlineMode = u.mode;
        }
        if (style->special() & u.flag)
            intToken("BUL", {u.wordFlag, u.kind}, run);
        else
            simpleToken("EUL", run);
    }
    struct Switch {
        unsigned short flag;
        const char* on;
        const char* off;
    };
    static constexpr Switch switches[] = {
        {StyleSmallCapsFlag, "BCS", "ECS"}, {StyleRedlineFlag, "BRL", "ERL"}, {StyleStrikeoutFlag, "BSO", "ESO"},
        {StyleOutlineFlag, "BOL", "EOL"},   {StyleShadowFlag, "BSP", "ESP"},
    };
    for (const Switch& sw : switches)
        if (s & sw.flag)
            simpleToken(style->special() & sw.flag ? sw.on : sw.off, run);
}

// ---- Words.

void ICFExportMethods::writeICF(const TextWord& word, ICFExportRun& run) { writeICF(word, 0, ToTheEnd, run); }

void ICFExportMethods::writeICF(const TextWord& word, int from, int to, ICFExportRun& run)
{
    // A special word writes the format at its first position before its token. Words that are
    // special but not TextWordSpecial write nothing.
    if (word.isSpecial()) {
        if (const auto* special = dynamic_cast<const TextWordSpecial*>(&word)) {
            // The format the token stands in.
            if (const StyleChar* style = word.hasStyles() ? word.styleAt(0) : nullptr)
                writeICFStyleDiffs(style, run);
            writeICFSpecial(*special, run);
        }
        return;
    }
    const int length = word.textLength();
    const int end = std::min(to, length);
    const char* text = word.text();
    // A negative from starts at 0 and to is clamped to the text's length. Each letter is preceded
    // by its own format difference, if any.
    for (int i = std::max(from, 0); i < end; ++i) {
        if (word.hasStyles())
            if (const StyleChar* style = word.styleAt(i))
                writeICFStyleDiffs(style, run);
        writeLetter(static_cast<unsigned char>(text[i]), run);
    }
    // The format at position end is also written, so what follows sees it.
    if (word.hasStyles() && end >= 0)
        if (const StyleChar* style = word.styleAt(end))
            writeICFStyleDiffs(style, run);
    // The typed space is added only when the word was written through its end, not for a range
    // that stops inside it.
    if (to == ToTheEnd && end == length) {
        // A space where one was typed: not before a tab, a break or a
        // picture, which stand by themselves.
        const TextParagraph* paragraph = word.paragraph();
        const int index = paragraph ? paragraph->indexOfWord(&word) : -1;
        if (index >= 0 && typedspaces::between(&word, paragraph->wordAtIndex(index + 1)))
            run.stream().putc(' ');
    }
}

// ---- Special words.

namespace {

// Always writes exactly 30 hex entries. Each directive becomes its digit character and anything
// else passes through; past 30 the rest is dropped, and a trailing lone '%' is dropped. "%d/%m/%Y"
// gives '1' '/' '2' '/' '4' as 0x31 0x2f 0x32 0x2f 0x34, then 25 zeros.
void writeDateFormat(const std::string& format, ICFExportRun& run)
{
    constexpr int Entries = 30;
    int written = 0;
    openToken("DTF", run);
    for (std::size_t i = 0; i < format.size() && written < Entries; ++i) {
        unsigned char c = static_cast<unsigned char>(format[i]);
        if (c == '%') {
            if (++i >= format.size())
                break;
            // The digits the reader reads back: "4" is the four-digit year.
            switch (format[i]) {
            case 'p': c = '0'; break;
            case 'd':
            case 'D': c = '1'; break;
            case 'm': c = '2'; break;
            case 'b':
            case 'B': c = '3'; break;
            case 'Y': c = '4'; break;
            case 'y': c = '5'; break;
            case 'a':
            case 'A':
            case 'w': c = '6'; break;
            case 'H': c = '7'; break;
            case 'I': c = '8'; break;
            case 'M': c = '9'; break;
            default: c = static_cast<unsigned char>(format[i]); break;
            }
        }
        ICFExportMethods::writeHex(c, run);
        ++written;
    }
    for (; written < Entries; ++written)
        ICFExportMethods::writeHex(0, run);
    endToken(run);
}

// The left edge on the page of the column a word stands in: a tab's place
// in its line is measured from it.
std::optional<float> columnEdgeOf(const TextWord& word)
{
    // A paragraph spanning several columns looks up the column holding this word; otherwise its
    // first column is used. Gives nothing when the paragraph has no column.
    const TextParagraph* paragraph = word.paragraph();
    const TextColumn* column = paragraph ? paragraph->firstItem() : nullptr;
    if (column && column != paragraph->lastItem())
        if (TextFlow* flow = paragraph->flow()) {
            const textPoint at{flow->indexOfParagraph(paragraph), paragraph->indexOfWord(&word), 0};
            column = flow->item(paragraph->firstItem(), &at);
        }
    if (!column)
        return std::nullopt;
    return textItemOf(column)->frame().origin.x;
}

void writeTab(const TextWordSpecial& word, ICFExportRun& run)
{
    // A previous right tab is ended before any new tab. A paragraph only resets the flag and
    // writes no "EAT".
    if (run.lastTabWasRightTab)
        simpleToken("EAT", run);
    const short type = word.tabType();
    // Types 8 and 2 write "AFR": 10 for type 8 and 46 for type 2, then the stop and the word's
    // start, each offset by the column edge, in tenths and then in twips.
    if (type == 8 || type == 2) {
        // From the page's edge: that of the tab's column, the document's
        // left margin for text in no column.
        const float L = columnEdgeOf(word).value_or(run.pageSetup().leftMargin);
        const float T = word.tabLocation();
        const float X = word.xOriginForPiece(0);
        openToken("AFR", run);
        ICFExportMethods::writeInt(type == 8 ? 10 : 46, run);
        ICFExportMethods::writeTenths(L + T, run);
        ICFExportMethods::writeTenths(L + X, run);
        ICFExportMethods::writeTwips(L + T, run);
        ICFExportMethods::writeTwips(L + X, run);
        endToken(run);
        run.lastTabWasRightTab = true;
        return;
    }
    // Type 1 writes "CTB" before its "TAB"; every other type writes "TAB" alone.
    if (type == 1)
        simpleToken("CTB", run);
    simpleToken("TAB", run);
    run.lastTabWasRightTab = false;
}

void writeInlineGraphic(const TextWordSpecial& word, ICFExportRun& run)
{
    const auto* item = dynamic_cast<const PlacedItem*>(word.graphicItem());
    if (!item)
        return;
    const std::optional<ICFPicture> picture = ICFExportMethods::pictureFileOf(*item, run);
    if (!picture)
        return;
    const kit::Rect frame = item->frame();
    // The natural size is the frame size divided by the scale, rounded, then in twips: width 100
    // at scale 0.5 gives 200 and then 4000. A scale that is zero, negative or not finite uses the
    // frame size as it stands.
    auto natural = [](float size, float scale) {
        if (!std::isfinite(scale) || scale <= 0)
            return ICFExportMethods::toInt(20.0 * double(size));
        return ICFExportMethods::toInt(20.0 * double(ICFExportMethods::toInt(double(size) / double(scale))));
    };
    openToken("PDS", run);
    ICFExportMethods::writeTextArgument(picture->code == "699" ? "699" : "0", run);
    // Written as 0 here, where a graphic placed on the page writes 1.
    ICFExportMethods::writeInt(0, run);
    ICFExportMethods::writeTwips(frame.origin.x, run);
    ICFExportMethods::writeTwips(frame.origin.y, run);
    ICFExportMethods::writeTwips(frame.size.width, run);
    ICFExportMethods::writeTwips(frame.size.height, run);
    ICFExportMethods::writeInt(natural(frame.size.width, word.scaleX()), run);
    ICFExportMethods::writeInt(natural(frame.size.height, word.scaleY()), run);
    endToken(run);
    ICFExportMethods::writeICFPicture(*picture, run);
}

void writeHeaderOrFooter(const TextWordSpecial& word, ICFExportRun& run)
{
    const auto* frame = dynamic_cast<const TextItem*>(word.objectReference());
    if (!frame)
        return;
    // A marker inside its own frame's text would write that text forever.
    auto& open = run.framesBeingWritten;
    // The frame is skipped when its text is already being written further up.
    if (std::find(open.begin(), open.end(), frame) != open.end())
        return;
    const bool header = word.wordType() == TextWordHeaderMarker;
    const kit::Rect rect = frame->frame();
    const float W = run.pageSetup().pageSize.width;
    RTFContext& context = run.context();
    // The running character format is copied because the frame's text replaces it. The copy is set
    // back once the text is written.
    std::unique_ptr<StyleChar> saved = context.charStyle() ? context.charStyle()->copy() : nullptr;

    openToken(header ? "HF2" : "HF1", run);
    ICFExportMethods::writeTextArgument("00", run);
    ICFExportMethods::writeInt(0, run);
    ICFExportMethods::writeTenths(rect.origin.x, run);
    // The right inset is the page width minus the frame's right edge: width 612, x 36 and frame
    // width 540 give 36.
    ICFExportMethods::writeTenths(W - (rect.origin.x + rect.size.width), run);
    ICFExportMethods::writeInt(0, run);
    ICFExportMethods::writeInt(1, run);
    endToken(run);

    // The state is put back however the text's writing ends.
    open.push_back(frame);
    // The frame's text fills a flow of its own, whose running format
    // starts without a border.
    struct Restore {
        ICFExportRun& run;
        bool suspended;
        const Page* lastPage;
        const kit::Font* paragraphFont;
        bool lines, shade;
        ~Restore()
        {
            run.framesBeingWritten.pop_back();
            run.suspendPlacedItemProcessing = suspended;
            run.lastPageWritten = lastPage;
            run.paragraphFont = paragraphFont;
            run.borderLinesWritten = lines;
            run.borderShadeWritten = shade;
        }
    } restore{run,
              run.suspendPlacedItemProcessing,
              run.lastPageWritten,
              run.paragraphFont,
              run.borderLinesWritten,
              run.borderShadeWritten};
    // Page graphics are not written from inside a header or footer, and its border state starts
    // empty.
    run.suspendPlacedItemProcessing = true;
    run.borderLinesWritten = run.borderShadeWritten = false;
    ICFExportMethods::writeICF(*frame, run);
    context.setCharStyle(saved.get());

    const char* placement = nullptr;
    // Master flags 1 and 2 choose their own placement codes; any other value takes the default
    // pair.
    switch (frame->masterFlags()) {
    case 1: placement = header ? "10" : "12"; break;
    case 2: placement = header ? "09" : "0B"; break;
    default: placement = header ? "04" : "06"; break;
    }
    openToken("HFX", run);
    ICFExportMethods::writeInt(2 * ICFExportMethods::lines(rect.size.height), run);
    ICFExportMethods::writeTextArgument(placement, run);
    ICFExportMethods::writeTwips(rect.size.height, run);
    // 0 when the frame can appear on page 1, otherwise 2.
    ICFExportMethods::writeInt(frame->canAppearOnPageNumber(1, 1) ? 0 : 2, run);
    endToken(run);
}

} // namespace

void ICFExportMethods::writeICFSpecial(const TextWordSpecial& word, ICFExportRun& run)
{
    switch (word.wordType()) {
    case TextWordDate:
    case TextWordTime:
        // A date or time with no format string writes nothing.
        if (word.formatString())
            writeDateFormat(*word.formatString(), run);
        break;
    case TextWordPageNumber:
        simpleToken("PPN", run);
        break;
    case TextWordLastPageNumber:
        simpleToken("PLN", run);
        break;
    case TextWordTab:
        writeTab(word, run);
        break;
    case TextWordMergeToken: {
        // The text loses its first and last characters: "<Name>" gives "Name". Two characters or
        // fewer write nothing, and a negative length counts as empty.
        const std::string_view text(word.text(), std::size_t(std::max<int>(word.textLength(), 0)));
        if (text.size() <= 2)
            break;
        openToken("ITR", run);
        writeTextArgument(text.substr(1, text.size() - 2), run);
        endToken(run);
        break;
    }
    case TextWordAutonumber: {
        const TextParagraph* paragraph = word.paragraph();
        const int level = paragraph ? paragraph->autonumberLevel() : 0;
        // Paragraphs at level 0 write no number at all.
        if (level == 0)
            break;
        intToken("PGN", {level}, run);
        writeLetters(std::string_view(word.text(), std::size_t(std::max<int>(word.textLength(), 0))), run);
        simpleToken("EPN", run);
        break;
    }
    case TextWordGraphic:
        writeInlineGraphic(word, run);
        break;
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
        writeHeaderOrFooter(word, run);
        break;
    case TextWordParagraphEnd:
        simpleToken("HNL", run);
        break;
    case TextWordLineBreak:
        // The format's own line break: the reader takes "HNL" as a
        // paragraph's end outside table cells.
        simpleToken("NLN", run);
        break;
    case TextWordPageBreak:
        // Where the page has several columns it ends the column.
        if (run.pageSetup().columns > 1)
            run.stream().writeSimpleToken(ICFColumnBreakCode);
        simpleToken("HNP", run);
        break;
    default:
        break;
    }
}
