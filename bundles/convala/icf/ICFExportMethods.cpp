// The interchange writer's run, its token pieces, the document frame (font
// table, style sheet), the word processor's page set-up, paragraph formats,
// fonts and colours.

#include "bundles/convala/icf/ICFExportMethods.h"

#include "bundles/convala/markup/ICFCodePages.h"
#include "bundles/convala/markup/ICFMemoryStream.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"

#include "app/ScrivlyDocument.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Border.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>

namespace {

// The four framing bytes of the stream, which writeLetter turns into a "UCS" character token
// instead of writing them as they are.
constexpr unsigned char ESC = 0x1B, GS = 0x1D, RS = 0x1E, US = 0x1F;

// The largest length the writer takes, in points: its twips still fit an
// integer.
constexpr double MaxPoints = 1.0e7;

// Non-finite lengths become 0, and the rest are clamped to ±MaxPoints. For example, 2e7 points
// becomes 1e7, so twips and tenths computed from the result stay within an int.
float safePoints(float points)
{
    if (!std::isfinite(points))
        return 0.0f;
    return float(std::clamp(double(points), -MaxPoints, MaxPoints));
}

// A number counts only if the context found it and it is not 0, which leaves number 0 to the "No
// Style" entry that writeNoStyleEntry writes.
bool valid(int number) { return number != RTFContext::NotFound && number != 0; }

// The three token shapes: an open token takes arguments until endToken closes it, while a simple
// token stands alone; each writes to the run's stream.
void openToken(const char* code, ICFExportRun& run) { run.stream().writeOpenToken(code); }
void endToken(ICFExportRun& run) { run.stream().writeEndToken(); }
void simpleToken(const char* code, ICFExportRun& run) { run.stream().writeSimpleToken(code); }

// A token of whole-number arguments.
void intToken(const char* code, std::initializer_list<int> values, ICFExportRun& run)
{
    // Each value goes through writeInt, so each is followed by its own separator: {60, 1200}
    // writes the open token, "60", a separator, "1200", a separator, then the end.
    openToken(code, run);
    for (int value : values)
        ICFExportMethods::writeInt(value, run);
    endToken(run);
}

// What a write of the document comes to, roughly: each paragraph writes its
// whole format and some text. Taken at once, the buffer is not copied and
// its fresh pages faulted in again each time it doubles, which made a long
// document cost more than its length.
std::size_t expectedBytes(const LayoutDocument& document)
{
    // 640 bytes per paragraph, capped at 16 MiB. For example, 1000 paragraphs reserve 640000
    // bytes, and from 26214 paragraphs on the result stays at 26214 × 640 = 16776960. A negative
    // paragraph count counts as 0.
    constexpr std::size_t PerParagraph = 640, Most = std::size_t(16) << 20;
    std::size_t paragraphs = 0;
    for (const TextFlow* flow : document.flows())
        paragraphs += std::size_t(std::max(flow->paragraphCount(), 0));
    return std::min(paragraphs, Most / PerParagraph) * PerParagraph;
}

} // namespace

// ---- The run.

ICFExportRun::ICFExportRun(ICFMemoryStream& stream, const LayoutDocument& document)
    : stream_(stream), document_(document), pageSetup_(RTFExportMethods::pageSetupOf(document))
{
    // The reservation is taken before the first token, from the paragraph counts of every flow the
    // document lists.
    stream_.reserve(expectedBytes(document));
}

// removeTemporaryPicture takes a path out of the list before the run ends, so a file already
// removed is not removed again here.
ICFExportRun::~ICFExportRun()
{
    for (const std::string& path : temporaryPictures_)
        kit::FileManager::removeFileAtPath(path);
}

// Only a path the run listed is removed; an unknown path changes nothing. Only the first matching
// entry goes, so a path added twice is still listed and goes in the destructor.
void ICFExportRun::removeTemporaryPicture(const std::string& path)
{
    const auto at = std::find(temporaryPictures_.begin(), temporaryPictures_.end(), path);
    if (at == temporaryPictures_.end())
        return;
    kit::FileManager::removeFileAtPath(path);
    temporaryPictures_.erase(at);
}

// ---- Numbers.

int ICFExportMethods::toInt(double value)
{
    // NaN and infinities give 0; the rest is cut toward zero, then clamped to the int range: 3.9
    // gives 3, -3.9 gives -3, and 1e12 gives INT_MAX.
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    return int(std::clamp(t, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The stream's own counts, so that a length computed here and one the
// stream writes agree.
int ICFExportMethods::twips(float points) { return ICFMemoryStream::twipsOf(safePoints(points)); }

// Like twips, this goes through safePoints and then the stream's own conversion.
int ICFExportMethods::tenths(float points) { return ICFMemoryStream::tenthsOf(safePoints(points)); }

// Twelve points to a line, cut toward zero: 30 points give 2, 792 give 66.
int ICFExportMethods::lines(float points) { return toInt(double(safePoints(points)) / 12.0); }

// ---- Token pieces.

void ICFExportMethods::writeInt(int value, ICFExportRun& run)
{
    // Every argument, the last one before endToken included, ends with its separator.
    run.stream().printf("%d", value);
    run.stream().writeArgumentSeparator();
}

// Whole values under 1e9 in size print as integers (3.0 as "3"). Others print with four
// significant digits: 2.5 as "2.5", 1.23456 as "1.235", and a whole 1e9 as "1e+09".
void ICFExportMethods::writeReal(double value, ICFExportRun& run)
{
    // Whole numbers as whole numbers; the program formats in the "C" locale.
    if (value == std::trunc(value) && std::fabs(value) < 1.0e9)
        run.stream().printf("%d", int(value));
    else
        run.stream().printf("%.4g", value);
    run.stream().writeArgumentSeparator();
}

// At least two digits, more when needed: 10 gives "0a", 255 gives "ff", 300 gives "12c".
void ICFExportMethods::writeHex(unsigned value, ICFExportRun& run)
{
    run.stream().printf("%02x", value);
    run.stream().writeArgumentSeparator();
}

// The letters go through writeLetter, so a framing byte inside the text cannot close the argument;
// empty text writes only the separator.
void ICFExportMethods::writeTextArgument(std::string_view text, ICFExportRun& run)
{
    writeLetters(text, run);
    run.stream().writeArgumentSeparator();
}

void ICFExportMethods::writeTwips(float points, ICFExportRun& run) { run.stream().writeTwips(safePoints(points)); }

void ICFExportMethods::writeTenths(float points, ICFExportRun& run) { run.stream().writeTenths(safePoints(points)); }

// A NUL byte is dropped and writes nothing at all.
void ICFExportMethods::writeLetter(unsigned char c, ICFExportRun& run)
{
    if (c == 0)
        return;
    if (c == ESC || c == GS || c == RS || c == US) {
        // Raw, it would end the token or the argument it stands in.
        run.stream().writeBeginToken();
        // The byte goes inside the token in msHex's form, after "UCS".
        run.stream().printf("UCS%s", msHex(c).c_str());
        run.stream().writeEndToken();
        return;
    }
    // A failed encoding does not stop the write; it only sets lostData, which stays set for the
    // rest of the run.
    if (!encodeNextToMS(&run.stream(), c))
        run.lostData = true;
}

void ICFExportMethods::writeLetters(std::string_view text, ICFExportRun& run)
{
    for (char c : text)
        writeLetter(static_cast<unsigned char>(c), run);
}

// ---- The document.

void ICFExportMethods::writeICF(const LayoutDocument& document, ICFExportRun& run)
{
    // The order matters: buildMarkupLists fills the context's font and style lists and flowList,
    // which the tables read. The tables then come before the page set-up and the text.
    LayoutDocumentIOMethods::buildMarkupLists(document, run.context(), run.flowList);
    writeICFPrefix(run);
    writeICFTables(run);
    if (RTFExportMethods::isWordProcessorDocument(document))
        writeICFDocumentInfo(document, run);
    writeICFContents(document, run);
    writeICFSuffix(run);
}

void ICFExportMethods::writeICFContents(const LayoutDocument& document, ICFExportRun& run)
{
    // Cleared before the text so that the main flow writes its placed graphics.
    run.suspendPlacedItemProcessing = false;
    const TextItem* frame = nullptr;
    // A word processor document takes the main text item of its first page; any other document
    // takes the selection's active text item. With no pages, no frame or no flow, nothing is
    // written.
    if (RTFExportMethods::isWordProcessorDocument(document)) {
        if (document.pageList().numPages() > 0)
            frame = LayoutDocumentIOMethods::mainTextItemForPage(document.pageList().pageAt(0));
    } else {
        frame = document.selection().activeTextItem();
    }
    if (!frame || !frame->flow())
        return;
    // Through the flow's first frame, which writes the whole flow.
    const TextItem* first = textItemOf(frame->flow()->firstTextItem());
    // If the flow's first item is not a TextItem, the frame found above is written instead.
    writeICF(first ? *first : *frame, run);
}

void ICFExportMethods::writeICFDocumentInfo(const LayoutDocument& document, ICFExportRun& run)
{
    const RTFPageSetup& setup = run.pageSetup();
    const float W = setup.paperSize.width, H = setup.paperSize.height;
    const float L = setup.leftMargin, R = setup.rightMargin, T = setup.topMargin, B = setup.bottomMargin;

    // Each length here goes out once in tenths and once in twips, in that order within each unit
    // group.
    openToken("PGW", run);
    writeTenths(W, run);
    writeTwips(W, run);
    endToken(run);

    openToken("RSM", run);
    writeInt(0, run);
    writeInt(0, run);
    writeTenths(L, run);
    writeTenths(R, run);
    writeTwips(L, run);
    writeTwips(R, run);
    endToken(run);

    // Two zeros, then the page height and B - T in lines, then the same two values in twips. For
    // example, H = 792 gives 66 lines.
    openToken("SFL", run);
    writeInt(0, run);
    writeInt(0, run);
    writeInt(lines(H), run);
    writeInt(lines(B - T), run);
    writeTwips(H, run);
    writeTwips(B - T, run);
    endToken(run);

    // The top margin, then H - B, each in lines then twips: H = 792 and B = 72 give 720 points,
    // which is 60 lines.
    intToken("STP", {0, lines(T), twips(T)}, run);
    intToken("SBP", {lines(H - B), twips(H - B)}, run);
    intToken("POR", {setup.landscape ? 1 : 0}, run);
    // "WON" matches the widowControlState that writeICFPrefix set to true, so the first style's
    // widow setting is compared with what the reader holds.
    simpleToken("WON", run);
    writeICFSectionInfo(document, run);
}

void ICFExportMethods::writeICFSectionInfo(const LayoutDocument& document, ICFExportRun& run)
{
    const RTFPageSetup& setup = run.pageSetup();
    int type = 0;
    // Formats 1 to 4 map onto the type codes below; any other value, 0 included, gives type 0. The
    // same type goes into both "PNT" and "SPN".
    switch (document.pageList().pageNumberFormat()) {
    case 1: type = 4; break;
    case 2: type = 5; break;
    case 3: type = 2; break;
    case 4: type = 3; break;
    default: type = 0; break;
    }
    intToken("PNT", {0, type}, run);
    intToken("SPN", {0, 0, setup.firstPageNum, 0, type}, run);
    intToken("HTM", {lines(setup.headerTopLocation), twips(setup.headerTopLocation)}, run);
    // The footer distance is measured from the page height, and then goes out in lines and twips.
    const float footer = setup.pageSize.height - setup.footerBottomLocation;
    intToken("FBM", {lines(footer), twips(footer)}, run);

    writeICFNumbering(document, run);
    if (const auto* words = dynamic_cast<const ScrivlyDocument*>(&document))
        writeICFPageColumns(*words, run);
}

void ICFExportMethods::writeICFNumbering(const LayoutDocument& document, ICFExportRun& run)
{
    // With no levels, no "PND" is written.
    const int count = document.settings().paragraphNumberingCount();
    if (count <= 0)
        return;
    openToken("PND", run);
    writeInt(count, run);
    for (int level = 1; level <= count; ++level) {
        // A level with no record writes a default-constructed one, so exactly count levels go out.
        const TextDocument::NumberingLevel* record = document.settings().paragraphNumberingLevel(level);
        const TextDocument::NumberingLevel empty;
        const TextDocument::NumberingLevel& r = record ? *record : empty;
        writeInt(r.start, run);
        writeTextArgument(r.prefix.value_or(std::string()), run);
        // Narrowed to signed char before writing, so only the low byte goes out, read as a signed
        // value.
        writeInt(static_cast<signed char>(r.displayType), run);
        writeInt(r.width, run);
        writeTextArgument(r.suffix.value_or(std::string()), run);
        writeInt(static_cast<signed char>(r.attachPrevious), run);
    }
    endToken(run);
}

void ICFExportMethods::writeICFPageColumns(const ScrivlyDocument& document, ICFExportRun& run)
{
    // The page's columns as a column section that runs to the end of the
    // text: where the master columns stand, or, without them, the columns
    // the margins and the gutter make.
    const int count = std::max(document.columnCount(), 1);
    const std::vector<TextItem*> columns = document.masterColumns();
    // The gutter counts only with two or more columns.
    const float gutter = count > 1 ? document.columnGutterWidth() : 0.0f;
    const float left = run.pageSetup().leftMargin, right = run.pageSetup().rightMargin;
    // For example, left = 72, right = 540, two columns and a gutter of 36 give width = (540 − 72 −
    // 36) / 2 = 216. Column 0 then spans 72 to 288 and column 1 spans 324 to 540.
    const float width = (right - left - gutter * float(count - 1)) / float(count);
    auto edge = [&](int column, bool rightEdge) {
        // The master columns' frames are used only when their number equals count exactly;
        // otherwise the edges are computed.
        if (columns.size() == std::size_t(count)) {
            const kit::Rect frame = columns[std::size_t(column)]->frame();
            return frame.origin.x + (rightEdge ? frame.size.width : 0.0f);
        }
        return left + float(column) * (width + gutter) + (rightEdge ? width : 0.0f);
    };
    // A hex 0, the count, then each column's left edge, right edge and a 0, first all in tenths
    // and then all in twips.
    openToken("CDS", run);
    writeHex(0, run);
    writeInt(count, run);
    for (int c = 0; c < count; ++c) {
        writeTenths(edge(c, false), run);
        writeTenths(edge(c, true), run);
        writeInt(0, run);
    }
    for (int c = 0; c < count; ++c) {
        writeTwips(edge(c, false), run);
        writeTwips(edge(c, true), run);
        writeInt(0, run);
    }
    endToken(run);
}

// ---- The frame.

void ICFExportMethods::writeICFPrefix(ICFExportRun& run) { run.widowControlState = true; }

void ICFExportMethods::writeICFSuffix(ICFExportRun& run) { (void)run; }

void ICFExportMethods::writeICFColortable(ICFExportRun& run) { (void)run; }

void ICFExportMethods::writeICFTables(ICFExportRun& run)
{
    // The font table, then the style sheet, then the colour table, which writes nothing.
    writeICFFontTable(run);
    writeICFStylesheet(run);
    writeICFColortable(run);
}

void ICFExportMethods::writeICFFontTable(ICFExportRun& run)
{
    // Fonts with no object are dropped before counting, so the count argument equals the number of
    // entries written.
    std::vector<std::pair<int, const kit::Font*>> present;
    for (const auto& [number, font] : run.context().fontList())
        if (font)
            present.emplace_back(number, font);
    if (present.empty())
        return;
    openToken("FDT", run);
    writeInt(int(present.size()), run);
    writeInt(3, run);
    writeTextArgument("00", run);
    for (const auto& [index, font] : present) {
        // Each entry's number is asked again of fontNumberFor rather than taken from the list's
        // key; a font it cannot find goes out as 0.
        const int number = run.context().fontNumberFor(font);
        writeICF(font, number == RTFContext::NotFound ? 0 : number, run);
    }
    endToken(run);
}

// An entry is its number, the mapped font name (empty for a null font) and "00".
void ICFExportMethods::writeICF(const kit::Font* font, int number, ICFExportRun& run)
{
    writeInt(number, run);
    writeTextArgument(font ? RTFContext::mapExportFontName(font->fontName()) : std::string(), run);
    writeTextArgument("00", run);
}

namespace {

// Entry 0, named "No Style", with no characteristics before its "SEP". Both style-sheet writers
// put it first.
void writeNoStyleEntry(ICFExportRun& run)
{
    openToken("SYT", run);
    ICFExportMethods::writeTextArgument("No Style", run);
    ICFExportMethods::writeInt(0, run);
    simpleToken("SEP", run);
    endToken(run);
}

// Named styles in number order, each after the style it is based on, so
// that a reader that resolves a base as it reads finds it; the styles of a
// based-on loop stay in number order.
void writeNamedStyles(const std::vector<const StyleParagraph*>& styles, ICFExportRun& run)
{
    // Only a base that is itself in the list is written early, and written keeps each style to one
    // entry. Limit bounds both the walk along a based-on chain and the depth of recursion.
    std::set<const StyleParagraph*> listed(styles.begin(), styles.end());
    std::set<const StyleParagraph*> written;
    const std::size_t limit = styles.size() + 1;
    // Whether following basedOnStyle from `from` reaches `target` within limit steps; this is how
    // a loop back to the style is found.
    auto reaches = [&](const StyleParagraph* from, const StyleParagraph* target) {
        const StyleParagraph* at = from;
        for (std::size_t i = 0; at && i < limit; ++i) {
            if (at == target)
                return true;
            at = at->basedOnStyle();
        }
        return false;
    };
    std::function<void(const StyleParagraph*, std::size_t)> write = [&](const StyleParagraph* style,
                                                                         std::size_t depth) {
        if (written.count(style) || depth > limit)
            return;
        const StyleParagraph* base = style->basedOnStyle();
        // For example, if A is based on B and B on C, write(A) writes C, then B, then A. If A and
        // B are each based on the other, reaches(B, A) holds, so A goes first and B follows in its
        // turn.
        if (base && base != style && listed.count(base) && !written.count(base) && !reaches(base, style))
            write(base, depth + 1);
        written.insert(style);
        ICFExportMethods::writeICF(*style, run);
    };
    for (const StyleParagraph* style : styles)
        write(style, 0);
}

} // namespace

void ICFExportMethods::writeICFStylesheet(ICFExportRun& run)
{
    // An empty style list writes nothing, not even the "No Style" entry.
    const auto& list = run.context().styleList();
    if (list.empty())
        return;
    writeNoStyleEntry(run);
    std::vector<const StyleParagraph*> named;
    for (const auto& [number, style] : list)
        if (number >= 1 && style && style->isNamedStyle())
            named.push_back(style);
    // Set only around the named styles; the "No Style" entry is written before the flag is set.
    run.writeForcedAttributesOnly = true;
    writeNamedStyles(named, run);
    run.writeForcedAttributesOnly = false;
}

void ICFExportMethods::writeICF(const StyleInfo& sheet, ICFExportRun& run)
{
    // Expects paragraphStyles() to be non-null. Index 0 is skipped, and only named StyleParagraph
    // entries from index 1 on are written.
    const StyleList& list = *sheet.paragraphStyles();
    if (list.empty())
        return;
    writeNoStyleEntry(run);
    std::vector<const StyleParagraph*> named;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto* style = dynamic_cast<const StyleParagraph*>(list[i].get());
        if (style && style->isNamedStyle())
            named.push_back(style);
    }
    run.writeForcedAttributesOnly = true;
    writeNamedStyles(named, run);
    run.writeForcedAttributesOnly = false;
}

// ---- Styles.

void ICFExportMethods::writeICF(const StyleParagraph& style, ICFExportRun& run)
{
    RTFContext& context = run.context();
    // A style the context has no number for, or whose number is 0, writes nothing.
    const int number = context.styleNumberFor(&style);
    if (!valid(number))
        return;
    openToken("SYT", run);
    writeTextArgument(style.styleName().value_or(std::string()), run);
    writeInt(number, run);
    const StyleParagraph* base = style.basedOnStyle();
    const int baseNumber = base ? context.styleNumberFor(base) : RTFContext::NotFound;
    // "SBO" goes out only for a found base with a different number. In the style sheet it also
    // needs the style to define its own base.
    if (baseNumber != RTFContext::NotFound && baseNumber != number &&
        (!run.writeForcedAttributesOnly || (style.definedFlags() & StyleBasedOnMask))) {
        openToken("SBO", run);
        writeTextArgument(base->styleName().value_or(std::string()), run);
        writeInt(baseNumber, run);
        endToken(run);
    }
    writeICFCharacteristics(style, run);
    simpleToken("SEP", run);
    endToken(run);
}

void ICFExportMethods::writeICFCharacteristics(const StyleParagraph& style, ICFExportRun& run)
{
    const bool forced = run.writeForcedAttributesOnly;
    const int defined = style.definedFlags();
    // Outside the style sheet every group is written; inside it, only the groups whose mask bits
    // are in definedFlags.
    auto has = [&](int mask) { return !forced || (defined & mask) != 0; };
    const StyleChar* charStyle = style.charStyle();

    if (has(StyleAlignmentMask)) {
        // Alignments 0 and 4 both give "ERJ"; a value other than 0 to 4 writes no alignment.
        switch (style.alignment()) {
        case 0:
        case 4: simpleToken("ERJ", run); break;
        case 1: simpleToken("BRA", run); break;
        case 2: simpleToken("BCA", run); break;
        case 3: simpleToken("BRJ", run); break;
        default: break;
        }
    }
    if (forced) {
        if (has(StyleBorderMask) && style.border())
            writeICF(*style.border(), run);
    } else {
        // In the text even a null border goes through writeICFBorderChange, which compares it with
        // what the run recorded.
        writeICFBorderChange(style.border(), run);
    }
    if (has(StyleTabsMask))
        writeICFTabs(style, run);
    if (has(StyleWidowControlMask)) {
        // -1 and -2 always write their token. For 0 and positive values, a token goes out only
        // when the setting differs from widowControlState, so a run of paragraphs with the same
        // setting writes one token. Other negative values write nothing.
        const short widow = style.widowControl();
        if (widow == -1) {
            simpleToken("KEP", run);
        } else if (widow == -2) {
            simpleToken("KWN", run);
        } else if (widow == 0 && run.widowControlState) {
            simpleToken("WOY", run);
            run.widowControlState = false;
        } else if (widow > 0 && !run.widowControlState) {
            simpleToken("WON", run);
            run.widowControlState = true;
        }
    }
    if (charStyle && has(StyleLeadingMask | StyleLineSpacingMask)) {
        const double spacing = charStyle->lineSpacing();
        const double leading = charStyle->leading();
        int height = 0;
        bool relative = false;
        if (leading == double(StyleAutoLeading)) {
            height = 0;
            relative = spacing != 1.0;
        } else if (leading > double(StyleAutoLeadingThreshold)) {
            // The line with its extra space, measured as the reader
            // measures it: from the font's natural height.
            const kit::Font* font = style.font();
            const double natural = font ? font->naturalHeight() : 0.0;
            height = toInt(20.0 * (natural + (leading - double(StyleAutoLeading))));
            relative = spacing != 1.0;
        } else {
            // Twenty times leading times spacing: leading 12 with spacing 1.5 gives 360. In the
            // branch above, a natural height of 14.4 and 2 points beyond StyleAutoLeading give 20
            // × 16.4 = 328.
            height = toInt(20.0 * leading * spacing);
        }
        intToken("LNH", {height}, run);
        // Relative spacing (1.5 lines) stays relative: a line height would
        // fix it to one font's lines. In half lines, after the height,
        // which sets single spacing.
        if (relative && std::isfinite(spacing) && spacing > 0) {
            openToken("RSP", run);
            writeInt(0, run);
            // Spacing 1.5 writes "3" and 1.15 writes "2.3". Non-finite or non-positive spacing
            // writes no "RSP".
            writeReal(spacing * 2.0, run);
            endToken(run);
        }
    }
    if (has(StyleTypesettingMask))
        simpleToken(style.hyphenate() ? "BHP" : "EHP", run);
    // Spacing, indents and bullets are written with no mask check, in the style sheet too.
    writeICFNonRenewableCharacteristics(style, run);
    if (has(StyleFontMask | StyleSizeMask))
        writeICFCharacteristics(style.font(), run);
    if (charStyle && has(StyleColorMask))
        _writeICFTextColor(charStyle->color(), run);
}

void ICFExportMethods::writeICFTabs(const StyleParagraph& style, ICFExportRun& run)
{
    const std::vector<StyleTabStop>& tabs = style.tabs();
    // The offset, the left margin for relative tabs, applies only to the second form; "RUL" writes
    // the stops' own locations.
    const float offset = style.absoluteTabs() ? 0.0f : run.pageSetup().leftMargin;
    const bool leaders = std::any_of(tabs.begin(), tabs.end(), [](const StyleTabStop& t) { return t.leader != 0; });

    openToken("RUL", run);
    // "%2x" pads with a space rather than a zero, so this argument is " 1" or " 0".
    run.stream().printf("%2x", style.absoluteTabs() ? 1u : 0u);
    run.stream().writeArgumentSeparator();
    writeInt(int(tabs.size()), run);
    for (const StyleTabStop& tab : tabs)
        writeTwips(tab.location, run);
    for (const StyleTabStop& tab : tabs)
        writeTextArgument(tab.type == 1 ? "C" : tab.type == 2 ? "R" : tab.type == 3 ? "D" : "L", run);
    // The leader column appears only if some tab has a leader; then every tab writes one, empty
    // where it has none.
    if (leaders)
        for (const StyleTabStop& tab : tabs)
            writeTextArgument(tab.leader ? std::string(1, tab.leader) : std::string(), run);
    endToken(run);

    // The fixed places of the second form hold the first 40 stops.
    constexpr std::size_t Places = 40;
    const std::size_t n = std::min(tabs.size(), Places);
    // 32 bytes give 256 positions in tenths. Position p sets bit 0x80 >> (p % 8) of byte p / 8, so
    // p = 100 sets 0x08 in byte 12. A stop outside 0 to 255 is left unmarked but is still listed
    // in twips below.
    unsigned char bitmap[32] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const int p = tenths(offset + tabs[i].location);
        if (p >= 0 && p < 256)
            bitmap[p / 8] |= static_cast<unsigned char>(0x80 >> (p % 8));
    }
    auto kind = [&](std::size_t i) -> char {
        if (i >= n)
            return '0';
        const short type = tabs[i].type;
        return type == 1 ? '1' : type == 2 ? '2' : type == 3 ? '3' : '0';
    };
    openToken("NTB", run);
    for (unsigned char byte : bitmap)
        writeHex(byte, run);
    // Twenty arguments of two type digits each, with '0' for places past n.
    for (std::size_t i = 0; i < Places; i += 2) {
        const char pair[2] = {kind(i), kind(i + 1)};
        writeTextArgument(std::string_view(pair, 2), run);
    }
    // Forty leader bytes, with 0 past n.
    for (std::size_t i = 0; i < Places; ++i)
        writeHex(i < n ? static_cast<unsigned char>(tabs[i].leader) : 0u, run);
    writeInt(int(n), run);
    for (std::size_t i = 0; i < n; ++i)
        writeTwips(offset + tabs[i].location, run);
    endToken(run);
}

void ICFExportMethods::writeICFNonRenewableCharacteristics(const StyleParagraph& style, ICFExportRun& run)
{
    const bool bullet = style.bullet() && !style.bulletText().empty();
    const float left = style.indentLeft();
    // The bullet's horizontal offset is taken off the first-line indent.
    const float first = style.indentDeltaFirst() - (bullet ? style.bulletOffset().x : 0.0f);
    // A reader makes the space before also the space between paragraphs of
    // one style: what goes out is the space the layout puts above.
    const float before = run.spaceAboveInForce.value_or(style.spaceBefore());
    if (before != 0) {
        // Each nonzero space writes its token followed by "HNL"; a zero space writes neither.
        intToken("SBF", {twips(before), 1}, run);
        intToken("HNL", {1}, run);
    }
    if (style.spaceAfter() != 0) {
        intToken("SAF", {twips(style.spaceAfter()), 1}, run);
        intToken("HNL", {1}, run);
    }
    if (left != 0 || style.indentRight() != 0 || first != 0) {
        // The margins and width of the document being written.
        const RTFPageSetup& setup = run.pageSetup();
        const float L = setup.leftMargin, R = setup.rightMargin, W = setup.paperSize.width;
        openToken("IPS", run);
        writeTenths(left, run);
        writeTenths(left + first, run);
        // The twips values are measured from the paper's edge. For example, left = 18, first =
        // -18, L = 72, R = 72 and W = 612 give tenths of 18 and 0, then twips of 90 and 72, and a
        // right edge at 540 plus the right indent.
        writeTwips(left + L, run);
        writeTwips(left + L + first, run);
        writeTwips(W - R + style.indentRight(), run);
        endToken(run);
        // "TAB" is written only for a positive first-line indent.
        if (first > 0)
            intToken("TAB", {1}, run);
    }
    // The bullet goes out as a one-level "PND", then "PGN", the bullet text itself, an optional
    // "TAB" and "EPN".
    if (bullet) {
        const std::string text = style.bulletText();
        openToken("PND", run);
        writeInt(1, run);
        writeInt(1, run);
        writeTextArgument(text, run);
        writeInt(6, run);
        writeInt(0, run);
        writeTextArgument("", run);
        writeInt(0, run);
        endToken(run);
        intToken("PGN", {1}, run);
        writeLetters(text, run);
        // The gap's tab inside the number text, which readers skip; it
        // carries the gap in twips, which puts the text back after it.
        if (style.bulletOffset().x > 0)
            intToken("TAB", {std::max(1, twips(style.bulletOffset().x))}, run);
        simpleToken("EPN", run);
    }
}

// ---- Fonts and colours.

void ICFExportMethods::writeICFCharacteristics(const kit::Font* font, ICFExportRun& run)
{
    // A run without a font of its own is shown in its paragraph's: there is
    // no font or size to write.
    if (!font)
        return;
    const double size = double(font->pointSize());
    // 120 divided by the size, cut toward zero: 12 points give 10, 10 give 12, 7 give 17. A
    // non-positive or non-finite size gives 0.
    const int pitch = size > 0 && std::isfinite(size) ? toInt(120.0 / size) : 0;
    const int number = run.context().fontNumberFor(font);
    openToken("SPF", run);
    writeInt(0, run);
    writeInt(0, run);
    writeInt(pitch, run);
    writeInt(number == RTFContext::NotFound ? 0 : number, run);
    writeTwips(font->pointSize(), run);
    // The name comes from the family name, not from the fontName that the font table writes.
    writeTextArgument(RTFContext::mapExportFontName(RTFContext::goodFamilyNameFor(font)), run);
    endToken(run);
    const int traits = kit::FontManager::sharedFontManager().traitsOfFont(font);
    // Bold and italic each go out as on or off, whichever holds.
    simpleToken(traits & kit::BoldFontMask ? "BBT" : "EBT", run);
    simpleToken(traits & kit::ItalicFontMask ? "ITO" : "ITF", run);
}

unsigned ICFExportMethods::colorFlags(const kit::ColorRef& color)
{
    // A null colour counts as all zeros and gives 0. For example, (1, 0.5, 0) gives 0x1 | 0x2,
    // plus 0x8 because red is above one half, which is 0xB; a green of exactly 0.5 does not set
    // 0x8.
    float r = 0, g = 0, b = 0;
    if (color)
        color->getRed(r, g, b);
    unsigned flags = 0;
    if (r != 0)
        flags |= 0x1;
    if (g != 0)
        flags |= 0x2;
    if (b != 0)
        flags |= 0x4;
    if (r > 0.5f || g > 0.5f || b > 0.5f)
        flags |= 0x8;
    return flags;
}

void ICFExportMethods::_writeICFTextColor(const kit::ColorRef& color, ICFExportRun& run)
{
    // Only a null colour, or an opaque CMYK with only K at 1, writes "ECL". An RGB black goes out
    // as "BCL" with flags 0.
    bool black = !color;
    if (color && color->space() == kit::Color::Space::CMYK && color->alphaComponent() == 1.0f) {
        float c = 0, m = 0, y = 0, k = 0;
        color->getCyan(c, m, y, k);
        black = c == 0 && m == 0 && y == 0 && k == 1;
    }
    if (black) {
        simpleToken("ECL", run);
        return;
    }
    float r = 0, g = 0, b = 0;
    color->getRed(r, g, b);
    openToken("BCL", run);
    writeHex(colorFlags(color), run);
    // Components are scaled to 0 to 255 and cut toward zero, so 0.5 gives 127.
    writeInt(toInt(double(r) * 255.0), run);
    writeInt(toInt(double(g) * 255.0), run);
    writeInt(toInt(double(b) * 255.0), run);
    endToken(run);
}
