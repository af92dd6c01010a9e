/*
 * Reads interchange-format markup into a layout document. The handler functions here are
 * registered per group of codes in a dispatch table, and the dispatcher calls them with each
 * element, whether introducer, plain code or terminator. They read numbered arguments through
 * ICFMarkupElement and keep their running state in the ICFImportState that the run owns. From it
 * they change text flows, paragraph and character styles, page setup, tables and pictures.
 * registerHandlersFor creates that state and registers the document-wide groups. registerTextFlow
 * and unregisterTextFlow bracket each flow, the main text or a header or footer frame, and
 * registerStyle and unregisterStyle bracket a style definition from SYT to SEP. A missing or
 * unusable argument marks lost data instead of failing the import.
 */
#include "bundles/convala/icf/ICFImportMethods.h"

#include "bundles/convala/html/HTMLImportMethods.h"

#include "bundles/convala/icf/ICFFileSource.h"
#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/LayvaneIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/rtf/RTFFontNames.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "app/ScrivlyDocument.h"
#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"
#include "core/Exception.h"
#include "core/Pasteboard.h"
#include "core/Color.h"
#include "foundation/ColumnStart.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/Image.h"
#include "items/TextItem.h"
#include "items/PlacedItem.h"
#include "document/Page.h"
#include "text/InlineImage.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"
#include "foundation/Border.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

using namespace rtfimport;

namespace {

// ---- Reaching the run, its state and its table from an element.

ICFImportState* icfStateOf(const ZynMarkupElement& element)
{
    // The state is reached through the run's reader state. It is null when the element has no run
    // or the run's reader state is of another type.
    ZynImportRun* run = runOf(element);
    return run ? dynamic_cast<ICFImportState*>(run->readerState()) : nullptr;
}

const ICFMarkupElement* argumentsOf(const ZynMarkupElement& element)
{
    // An element of another markup has no numbered arguments, so every argument helper below gives
    // none, or a count of 0, for it.
    return dynamic_cast<const ICFMarkupElement*>(&element);
}

std::optional<long> intArgument(const ZynMarkupElement& element, int n)
{
    const ICFMarkupElement* icf = argumentsOf(element);
    return icf ? icf->intParameter(n) : std::nullopt;
}

std::optional<double> realArgument(const ZynMarkupElement& element, int n)
{
    const ICFMarkupElement* icf = argumentsOf(element);
    return icf ? icf->realParameter(n) : std::nullopt;
}

std::optional<long> icf_hex(const ZynMarkupElement& element, int n)
{
    const ICFMarkupElement* icf = argumentsOf(element);
    return icf ? icf->hexParameter(n) : std::nullopt;
}

std::optional<std::string_view> textArgument(const ZynMarkupElement& element, int n)
{
    const ICFMarkupElement* icf = argumentsOf(element);
    return icf ? icf->parameter(n) : std::nullopt;
}

int argumentCount(const ZynMarkupElement& element)
{
    const ICFMarkupElement* icf = argumentsOf(element);
    return icf ? icf->parameterCount() : 0;
}

ZynDispatchTable* icfTableOf(const ZynMarkupElement& element)
{
    // The table is looked up in this order: the dispatch run's interchange dispatcher, then the
    // element's own table, then the shared markup table as a last resort.
    ZynDispatchRun* run = element.dispatchRun();
    if (run && run->icfDispatcher())
        return run->icfDispatcher()->dispatchTable();
    if (ZynDispatchTable* table = tableOf(element))
        return table;
    return LayvaneIOMethods::markupDispatchTable();
}

// A code that needs an argument it lacks does nothing; what it would have
// said is lost.
template <class T>
bool need(const std::optional<T>& value, const ZynMarkupElement& element)
{
    // Example: an LNH without a first argument gets none from intArgument, marks lost data here,
    // and its handler returns without touching the style.
    if (!value)
        setLostData(element);
    return value.has_value();
}


constexpr float MaxLength = 14400.0f; // points: 200 inches

// Twips to points, within what a document can hold.
std::optional<float> twipsToPoints(std::optional<double> twips)
{
    if (!twips)
        return std::nullopt;
    // Example: 2880 twips give 144 points, and 400000 twips are held at 14400 points.
    return float(std::clamp(*twips / 20.0, -double(MaxLength), double(MaxLength)));
}

// ---- Registration.

void registerGroup(ZynDispatchTable& table, kit::Object* target, ICFGroup group)
{
    // Every code of the group goes to the same handler selector on the same target.
    const ICFGroupEntry& entry = icfGroupEntry(group);
    const ZynSelector selector = ZynHandler::selector(entry.handler);
    for (std::string_view code : entry.codes)
        table.registerObject(target, selector, code);
}

void unregisterGroup(ZynDispatchTable& table, kit::Object* target, ICFGroup group)
{
    const auto codes = icfGroupEntry(group).codes;
    // Codes are unregistered in the reverse of their registration order.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        table.unregisterObject(target, *it);
}

// ---- Text.

bool skippingText(ICFImportState& state)
{
    // Text is dropped while a style definition is read, inside a comment, during a number's own
    // text, and in a level marked to skip, such as a nested header or footer frame.
    return state.processingStyles || state.commentDepth > 0 || state.skippingNumberText || state.level().skipText;
}

// Document bytes of a run: bytes below 0x20 other than the tab are no text.
std::string textBytes(const std::string& run)
{
    std::string text = run;
    // Example: the run "a\r\tb" becomes "a\tb".
    std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
    return text;
}

void showProgress(TextFlow& flow, ZynImportRun& run, ICFImportState& state)
{
    const ICFByteReader* reader = run.icfReader();
    if (!reader)
        return;
    // The work below runs only once the reader has passed the threshold. The threshold then moves
    // InitialDispatchThreshold bytes ahead, so the work happens about once per that many bytes and
    // not once per paragraph.
    const long offset = long(reader->position());
    if (offset <= run.dispatchThreshold())
        return;
    run.growHeapInHugePages();
    LayoutDocument& document = run.document();
    // Text services dispatching stays suspended while the flow is recomputed and packed, and is
    // resumed before returning.
    document.textServices().setDispatchingSuspended(true);
    if (state.openingFile) {
        flow.recomputeUnsettled(nullptr, false);
        // Words are packed only once the reading has passed PackWordsFrom. packFrom carries over
        // where the last packing stopped, so each pass starts from there.
        if (offset > ZynImportRun::PackWordsFrom)
            state.packFrom =
                flow.packSettledWords(state.packFrom, flow.indexOfParagraph(flow.currentParagraph()));
    }
    // How far the reading is, as the other readers show it.
    if (const long length = long(reader->length()); length > 0)
        if (const auto& hook = RTFImportMethods::statusHook()) {
            char status[32];
            // Example: offset 5000 of length 20000 gives "25%". min keeps the figure at 100% when
            // the position runs past the length.
            std::snprintf(status, sizeof status, "%ld%%", std::min(offset, length) * 100 / length);
            hook(document, status);
        }
    document.textServices().setDispatchingSuspended(false);
    run.setDispatchThreshold(offset + ZynImportRun::InitialDispatchThreshold);
}

// Spacing and indents are written for each paragraph that has them, and
// only then: the next paragraph starts from none, inside the running
// margins.
void adjustAtEndOfICFParagraph(StyleParagraph& style, const ICFImportState& state)
{
    adjustAtEndOfParagraph(style);
    style.setSpaceAfter(0);
    style.setSpaceBefore(0);
    // The first-line delta goes back to 0 and the left and right indents go to the running margin
    // offsets.
    style.setIndents(state.runningLeftMarginOffset, state.runningRightMarginOffset, 0);
}

void endParagraph(TextFlow& flow, ZynImportRun& run, ICFImportState& state)
{
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph)
        return;
    // Ending a paragraph also ends any number text and bullet gap. It clears the indents-set marks
    // so that the next RSM applies to the next paragraph.
    state.skippingNumberText = false;
    state.bulletGapOpen = false;
    state.level().leftIndentSet = state.level().rightIndentSet = false;
    // A table cell is not split: the end of a paragraph inside it becomes a line break word in the
    // same cell.
    if (dynamic_cast<TableParagraph*>(paragraph)) {
        addSpecial(*paragraph, TextWordLineBreak, true);
        return;
    }
    if (flow.paragraphStyle()) {
        adjustAtEndOfICFParagraph(*flow.paragraphStyle(), state);
        // A bullet is the paragraph's own: the next one starts without.
        if (state.level().bullet)
            flow.paragraphStyle()->setBullet(nullptr);
    }
    state.level().bullet = false;
    // Byte 10 ends the paragraph. When that starts a new one, the flow's current paragraph differs
    // from the old one, and the checks below apply to the new one.
    paragraph->addByte(10);
    if (TextParagraph* next = flow.currentParagraph(); next && next != paragraph) {
        // The new paragraph starts without an autonumber level or a first item, with its insertion
        // point at the start of its first word.
        if (next->autonumberLevel() != 0)
            next->setAutonumberLevel(0);
        next->setFirstItem(nullptr);
        if (TextWord* first = next->firstWord()) {
            next->setCurrentWord(first);
            first->setInsertToStart();
        }
    }
    run.document().textServices().setDispatchingSuspended(true);
    // The finished paragraph's words are recomputed with dispatching suspended, and progress is
    // shown only after that.
    paragraph->recomputeAllWords();
    run.document().textServices().setDispatchingSuspended(false);
    showProgress(flow, run, state);
}

// A date format from DTF's character codes.
std::string dateFormat(const ICFMarkupElement& element, bool* cut)
{
    static constexpr std::size_t MaxFormat = 255;
    std::string format;
    for (std::string_view argument : element.parameters()) {
        const std::optional<long> code = ICFMarkupElement::parseHex(argument);
        // Codes outside 1 to 0xFF are skipped.
        if (!code || *code <= 0 || *code > 0xFF)
            continue; // "00" pads the list
        const char c = static_cast<char>(*code);
        std::string piece;
        // Digits 0 to 9 stand for fields of the format and '%' is doubled so that it stays
        // literal; any other character is copied. Example: arguments "31", "2F", "32" give '1',
        // '/', '2', which become "%D/%m".
        switch (c) {
        case '0': piece = "%p"; break;
        case '1': piece = "%D"; break;
        case '2': piece = "%m"; break;
        case '3': piece = "%B"; break;
        case '4': piece = "%Y"; break;
        case '5': piece = "%y"; break;
        case '6': piece = "%A"; break;
        case '7': piece = "%H"; break;
        case '8': piece = "%I"; break;
        case '9': piece = "%M"; break;
        case '%': piece = "%%"; break;
        default: piece = std::string(1, c); break;
        }
        // Pieces are kept whole: one that would pass 255 characters is dropped with everything
        // after it, and the caller is told through cut.
        if (format.size() + piece.size() > MaxFormat) {
            *cut = true;
            break;
        }
        format += piece;
    }
    return format;
}

// The tab after a bullet's text, inside its number text: the paragraph's
// first line began at the bullet, and its text begins after the gap. The
// gap in twips when the tab gives it; else, for a first line hanging out of
// the left indent, the text goes to the left indent.
void placeBulletGap(TextParagraph& paragraph, const ZynMarkupElement& element, ICFImportState& state)
{
    // The gap is closed by the first tab of the number text, whether or not a gap is placed.
    state.bulletGapOpen = false;
    StyleParagraph* style = paragraph.paragraphStyle();
    if (!style || !style->bullet())
        return;
    // These are the indents saved by PGN before the bullet was set.
    const auto [left, right, first] = state.indentsBeforeBullet;
    float gap = 0;
    // Example: 360 twips give a gap of 18 points. The twips are capped at 20 times MaxPageSide.
    if (const std::optional<long> twips = intArgument(element, 1); twips && *twips > 0)
        gap = float(std::min(*twips, 20L * long(RTFImportMethods::MaxPageSide))) / 20.0f;
    else if (first < 0)
        gap = -first;
    // No gap results when there is neither a positive argument nor a hanging first line.
    if (gap <= 0)
        return;
    style->moveBulletBy(style->bulletOffset().x - gap, 0.0f);
    // The bullet stands in the gap now, not at the text's start.
    style->setIndents(left, right, first + gap);
}

void readText(TextFlow& flow, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    TextParagraph* paragraph = flow.currentParagraph();
    // Text codes act once: a container's terminator adds nothing again.
    if (!run || !state || !paragraph || element.isTerminator())
        return;
    const std::string& code = element.text();
    if (skippingText(*state)) {
        // While number text is skipped, its TAB still places the bullet gap and an HNL or HNP
        // still ends the paragraph. Inside a style definition or a comment, neither does anything.
        if (code == "TAB" && state->bulletGapOpen && state->skippingNumberText && !state->processingStyles &&
            state->commentDepth == 0)
            placeBulletGap(*paragraph, element, *state);
        // A number's text ends with its paragraph, whatever follows.
        if (state->skippingNumberText && (code == "HNL" || code == "HNP") && !state->processingStyles &&
            state->commentDepth == 0)
            endParagraph(flow, *run, *state);
        return;
    }
    // Level 1 is the outermost flow. Once its text arrives, a later column section no longer sets
    // the page's columns.
    if (state->flowNestLevel == 1)
        state->mainTextArrived = true;
    // The column break code marks the page break that follows it, and
    // nothing else.
    const bool columnBreak = state->columnBreakNext && code == "HNP";
    // Every text code rewrites the flag, so only a page break that comes immediately after the
    // column break code counts as a column break.
    state->columnBreakNext = code == ICFColumnBreakCode;
    // An HNL or TAB whose first argument is above zero is dropped.
    auto firstAboveZero = [&] {
        const std::optional<long> first = intArgument(element, 1);
        return first && *first > 0;
    };
    if (code == ZynTextKeyword) {
        addTextRun(flow, textBytes(element.textValue()), true);
    } else if (code == "HNL") {
        if (!firstAboveZero())
            endParagraph(flow, *run, *state);
    } else if (code == "TAB") {
        if (!firstAboveZero())
            addSpecial(*paragraph, TextWordTab, true);
    } else if (code == "AFR") {
        const std::optional<long> kind = intArgument(element, 1);
        if (!need(kind, element))
            return;
        // AFR kind 10 with a nonzero position adds a tab of type 8, unless the typing style's
        // alignment is 1. Any other kind adds a plain tab.
        if (*kind == 10) {
            const std::optional<long> position = intArgument(element, 2);
            const StyleParagraph* style = flow.paragraphStyle();
            if (position && *position != 0 && (!style || style->alignment() != 1))
                if (TextWord* tab = addSpecial(*paragraph, TextWordTab, true))
                    if (auto* special = dynamic_cast<TextWordSpecial*>(tab))
                        special->setTab(8, special->tabLocation(), special->tabLeader());
        } else {
            addSpecial(*paragraph, TextWordTab, true);
        }
    } else if (code == "HNP") {
        // Where the page has several columns a page-break word would only
        // end the column: the next paragraph begins the next page. A column
        // break is that word, which ends the column however many the page
        // has.
        const auto* words = dynamic_cast<const ScrivlyDocument*>(&run->document());
        // The exact-type check keeps table cells and other paragraph kinds on the page-break word.
        if (!columnBreak && words && words->columnCount() > 1 && typeid(*paragraph) == typeid(TextParagraph)) {
            endParagraph(flow, *run, *state);
            // The break is carried by the new paragraph's style, which starts on the next page.
            if (TextParagraph* next = flow.currentParagraph(); next && next != paragraph && next->paragraphStyle())
                next->paragraphStyle()->setColumnStart(StyleColumnStartNextPage);
        } else {
            addSpecial(*paragraph, TextWordPageBreak, true);
            endParagraph(flow, *run, *state);
        }
    } else if (code == "NLN") {
        addSpecial(*paragraph, TextWordLineBreak, true);
    } else if (code == "PPN") {
        addSpecial(*paragraph, TextWordPageNumber);
    } else if (code == "PLN") {
        addSpecial(*paragraph, TextWordLastPageNumber);
    } else if (code == "DTF") {
        const ICFMarkupElement* icf = argumentsOf(element);
        if (!icf)
            return;
        bool cut = false;
        const std::string format = dateFormat(*icf, &cut);
        // A format cut at 255 characters is still used, but the loss is recorded.
        if (cut)
            setLostData(element);
        if (auto* date = dynamic_cast<TextWordSpecial*>(addSpecial(*paragraph, TextWordDate))) {
            // An empty format keeps the date word's own format.
            if (!format.empty())
                date->setFormatString(format);
            date->updateTokenString();
        }
    } else if (code == "ITR") {
        const std::optional<std::string_view> name = textArgument(element, 1);
        if (!need(name, element))
            return;
        static constexpr std::size_t MaxFieldName = 253;
        // The name is cut to 253 bytes, so with its two enclosing bytes the token text holds at
        // most 255.
        std::string field = textBytes(std::string(name->substr(0, MaxFieldName)));
        if (name->size() > MaxFieldName)
            setLostData(element);
        if (TextWord* token = addSpecial(*paragraph, TextWordMergeToken))
            token->setText(("\xAB" + field + "\xBB").c_str());
    } else if (code == "HHC" || code == "HHL" || code == "HHP") {
        // All three hyphen codes add the same '-' byte with the same flags.
        paragraph->addByte('-', true, true);
    } else if (code == "NBR") {
        paragraph->addByte(static_cast<char>(0x80), true, true);
    } else if (code == "XRF") {
        const std::optional<long> kind = intArgument(element, 1);
        const std::optional<std::string_view> text = textArgument(element, 4);
        // Only a cross-reference of kind 0 that carries its text in argument 4 keeps that text.
        // Any other is lost.
        if (kind && *kind == 0 && text)
            addTextRun(flow, textBytes(std::string(*text)), true);
        else
            setLostData(element);
    } else if (code == "HEX" || code == "UCS") {
        // Character tokens the dispatcher did not turn into text: each
        // argument a code of the documents' set.
        const ICFMarkupElement* icf = argumentsOf(element);
        if (!icf)
            return;
        for (std::string_view argument : icf->parameters()) {
            const std::optional<long> value = ICFMarkupElement::parseHex(argument);
            // Codes from 0x20 to 0xFF become bytes and others are lost. HEX takes only its first
            // argument, while UCS takes each one.
            if (value && *value >= 0x20 && *value <= 0xFF)
                paragraph->addByte(static_cast<char>(*value), true, true);
            else
                setLostData(element);
            if (code == "HEX")
                break;
        }
    }
}

// ---- Character styles.

void readCharStyle(StyleChar& style, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    if (!run || !state || element.isTerminator())
        return;
    const std::string& code = element.text();
    auto& fm = kit::FontManager::sharedFontManager();
    // With five or more arguments, the size is argument 5 in twips, divided as an integer into
    // whole points: 250 gives 12. Otherwise argument 3 is in 120ths of a point: 1440 gives 12.
    if (code == "SPF") {
        const int count = argumentCount(element);
        std::optional<double> size;
        if (count >= 5) {
            if (const std::optional<long> twips = intArgument(element, 5))
                size = double(*twips / 20);
        } else if (const std::optional<double> hundredTwentieths = realArgument(element, 3)) {
            size = *hundredTwentieths / 120.0;
        }
        // The negated test also rejects a size that is not a number.
        if (!size || !(*size > 2.0)) {
            setLostData(element);
            return;
        }
        // Example: 100 gives floor(2 × 12 + 0.499) × 0.5 = 12, and 150 gives 18. The size is
        // scaled by 0.12 and rounded to half points.
        if (state->documentFilterID == 7 && state->documentFilterVersion == 0 && *size >= 50)
            size = std::floor(2 * (*size * 0.12) + 0.499) * 0.5;
        const float points = float(std::min<double>(*size, RTFImportMethods::MaxFontSize));
        // A size above MaxFontSize is used at MaxFontSize and marked lost.
        if (*size > RTFImportMethods::MaxFontSize)
            setLostData(element);
        kit::Font* font = style.font();
        bool changed = false;
        // Without a font number (the size alone, in three arguments) the
        // font stays; a font number that is no number is lost.
        const std::optional<long> number = count >= 4 ? intArgument(element, 4) : std::nullopt;
        if (count >= 4 && !number)
            setLostData(element);
        if (number) {
            // Only the low 16 bits of the font number index the context's font table.
            kit::Font* tableFont = run->context().fontAtIndex(int(*number & 0xFFFF));
            // A style with no font yet takes the table's font as it stands.
            if (tableFont && !font) {
                font = tableFont;
                changed = true;
            }
            if (tableFont && font && !font->familyName().empty() && !tableFont->familyName().empty()) {
                // Moving to the table font's family keeps the current size. When the font manager
                // gives nothing new, the font is looked up by name at the current size.
                kit::Font* converted = fm.convertFontToFamily(font, tableFont->familyName());
                if (!converted || converted == font)
                    converted = kit::Font::fontWithName(tableFont->fontName(), font->pointSize());
                if (converted && converted != font) {
                    font = converted;
                    changed = true;
                }
                // The style's own bold and italic stay, and so do its
                // other flags (underline, strikeout...).
                if (style.special() & StyleItalicFlag)
                    if (kit::Font* italic = fm.convertFontToHaveTrait(font, kit::ItalicFontMask))
                        font = italic;
                if (style.special() & StyleBoldFlag)
                    if (kit::Font* bold = fm.convertFontToHaveTrait(font, kit::BoldFontMask))
                        font = bold;
            }
        }
        // A style that still has no font falls back to the run's body font.
        if (!font)
            font = run->bodyFont();
        // Only whole-point differences resize. Example: a 12.5-point font asked for 12 gives
        // trunc(0.5) = 0, so it is left alone.
        if (font && std::trunc(font->pointSize() - points) != 0) {
            if (kit::Font* sized = fm.convertFontToSize(font, points)) {
                font = sized;
                changed = true;
            }
        }
        // The style is only written when something changed, so an SPF that changes nothing leaves
        // the style as it was.
        if (changed && font)
            style.setFont(font);
    } else if (code == "BBT" || code == "EBT") {
        style.setBoldface(code == "BBT");
    } else if (code == "ITO" || code == "ITF") {
        style.setItalic(code == "ITO");
    } else if (code == "BCL") {
        const std::optional<long> r = intArgument(element, 2), g = intArgument(element, 3), b = intArgument(element, 4);
        if (!r || !g || !b) {
            setLostData(element);
            return;
        }
        // Example: 128 gives 128/255, about 0.502; values outside 0 to 255 are held at the ends.
        auto component = [](long v) { return float(std::clamp(v, 0L, 255L)) / 255.0f; };
        style.setColor(kit::Color::colorWithDeviceRed(component(*r), component(*g), component(*b), 1.0f));
    } else if (code == "ECL") {
        style.setColor(kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1));
    } else if (code == "SUM") {
        // The mode is kept in the state for the BUL and EUL codes that follow.
        if (const std::optional<long> mode = intArgument(element, 2); need(mode, element))
            state->underlineMode = int(std::clamp(*mode, -1L, 99L));
    } else if (code == "BUL") {
        // Modes 1 and 3 both give a double underline. Mode -1 and modes above 3 change nothing.
        switch (state->underlineMode) {
        case 0: style.setDoubleUnderline(false), style.setWordUnderline(true); break;
        case 1:
        case 3: style.setUnderline(false), style.setWordUnderline(false), style.setDoubleUnderline(true); break;
        case 2: style.setDoubleUnderline(false), style.setUnderline(true); break;
        default: break;
        }
    } else if (code == "EUL") {
        // EUL clears the kind of underline that the current mode turns on.
        switch (state->underlineMode) {
        case 0: style.setWordUnderline(false); break;
        case 1:
        case 3: style.setDoubleUnderline(false); break;
        case 2: style.setUnderline(false); break;
        default: break;
        }
    } else if (code == "BDU" || code == "EDU") {
        style.setDoubleUnderline(code == "BDU");
    } else if (code == "SPS" || code == "SBS") {
        const std::optional<float> offset = twipsToPoints(realArgument(element, 1));
        // A missing offset gives 3 points. The amount is a magnitude; SPS raises and SBS lowers by
        // it.
        const float amount = std::clamp(offset ? std::fabs(*offset) : 3.0f, 0.0f, RTFImportMethods::MaxFontSize);
        style.setVertical(code == "SPS" ? amount : -amount);
    } else if (code == "EPS" || code == "EBS") {
        style.setVertical(0);
    } else if (code == "BRL" || code == "ERL") {
        style.setRedline(code == "BRL");
    } else if (code == "BSO" || code == "ESO") {
        style.setStrikeout(code == "BSO");
    } else if (code == "BCS" || code == "ECS") {
        style.setSmallCaps(code == "BCS");
    } else if (code == "BOL" || code == "EOL") {
        style.setOutline(code == "BOL");
    } else if (code == "BSP" || code == "ESP") {
        style.setShadow(code == "BSP");
    } else if (code == "KER") {
        const std::optional<long> direction = intArgument(element, 1);
        const std::optional<float> amount = twipsToPoints(realArgument(element, 2));
        if (!direction || !amount) {
            setLostData(element);
            return;
        }
        const float tracking = std::clamp(*amount, -RTFImportMethods::MaxFontSize, RTFImportMethods::MaxFontSize);
        // Direction 0 tightens, as negative tracking; any other direction spaces the text out.
        style.setTracking(*direction == 0 ? -tracking : tracking);
    } else if (code == "EKR") {
        style.setTracking(0);
    }
}

void readParagraphCharStyle(StyleParagraph& style, ZynMarkupElement& element)
{
    const std::string& code = element.text();
    // While style definitions are forced, the font, colour, bold and italic codes set the two low
    // bits of the style's defined flags.
    if (StyleParagraph::forceParagraphStyleDefinitions() &&
        (code == "SPF" || code == "BCL" || code == "BBT" || code == "EBT" || code == "ITO" || code == "ITF"))
        style.setDefinedFlags(style.definedFlags() | 3);
    if (StyleChar* charStyle = style.charStyle())
        readCharStyle(*charStyle, element);
}

void readFlowCharStyle(TextFlow& flow, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    if (!run || !state || !flow.paragraphStyle())
        return;
    auto& stack = run->charStyleStack();
    if (element.isTerminator()) {
        // Only what this group's introducer pushed is popped.
        if (!state->charGroupPushed.empty()) {
            const bool pushed = state->charGroupPushed.back();
            state->charGroupPushed.pop_back();
            if (pushed && !stack.empty()) {
                if (StyleChar* typing = flow.charStyle())
                    typing->takeCharStyleValuesFrom(stack.back().get());
                stack.pop_back();
            }
        }
        return;
    }
    if (element.isIntroducer()) {
        // The typing style is saved before the group's own change is read, so that the terminator
        // can undo it.
        stack.push_back(savedTypingStyle(flow, *run));
        state->charGroupPushed.push_back(true);
    }
    // The typing style always takes the code. The paragraph's own style takes it only while the
    // insertion point is at the paragraph's logical start, so a code there restyles the paragraph
    // itself.
    StyleParagraph& typing = *flow.paragraphStyle();
    const kit::Font* typingBefore = typing.font();
    readParagraphCharStyle(typing, element);
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph || !paragraph->paragraphStyle() || !paragraph->isCurrentAtLogicalFirstPoint())
        return;
    StyleParagraph& own = *paragraph->paragraphStyle();
    const kit::Font* before = own.font();
    readParagraphCharStyle(own, element);
    // An exact line height read before the font is made again for it.
    const int spacing = run->context().lastLineSpacing();
    if (spacing <= 0)
        return;
    if (kit::Font* after = own.font(); after && after != before)
        own.setLeading(leadingFor(spacing, after, run->bodyFont(), state->documentFilterID == 7));
    if (kit::Font* after = typing.font(); after && after != typingBefore)
        typing.setLeading(leadingFor(spacing, after, run->bodyFont(), state->documentFilterID == 7));
}

// ---- Paragraph styles.

bool basesOn(const StyleParagraph* style, const StyleParagraph* base)
{
    // Whether base is style or leads back to it: such a base would loop.
    int steps = 0;
    // Walks from base along its based-on chain. Example: base B based on style A returns true for
    // A. A chain of 10000 steps or more also counts as a loop.
    for (const StyleParagraph* at = base; at && steps < 10000; at = at->basedOnStyle(), ++steps)
        if (at == style)
            return true;
    return steps >= 10000;
}

// An exact line height in twips (0: automatic single spacing; below 0 only
// the spacing). Files of filter 7 take one point less of automatic leading,
// except through LPI.
void lineHeight(StyleParagraph& style, StyleParagraph* second, long twips, ZynImportRun& run, ICFImportState& state,
                bool filterLeading = true)
{
    // The height is remembered, held to 0 through 288000 twips, so that a later font change can
    // recompute the leading.
    run.context().setLastLineSpacing(int(std::clamp(twips, 0L, 288000L)));
    StyleParagraph* styles[] = {&style, second};
    for (StyleParagraph* each : styles) {
        if (!each || !each->charStyle())
            continue;
        // A multiple set earlier by RSP is reset to single, so an exact height is not multiplied.
        each->charStyle()->setLineSpacing(1.0f);
        // 0 gives automatic leading. Below 0, only the line spacing is reset.
        if (twips == 0)
            each->charStyle()->setLeading(StyleAutoLeading);
        else if (twips > 0 && state.format == ICFImportFormat::HTML)
            // HTML's rule measures the line height against the x-height.
            each->charStyle()->setLeading(
                HTMLImportMethods::leadingForLineHeight(int(std::min(twips, 288000L)), each->font(), run.bodyFont()));
        else if (twips > 0)
            each->charStyle()->setLeading(leadingFor(int(std::min(twips, 288000L)), each->font(), run.bodyFont(),
                                                     filterLeading && state.documentFilterID == 7));
    }
}

void readParagraphStyle(StyleParagraph& style, StyleParagraph* second, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    if (!run || !state || element.isTerminator())
        return;
    const std::string& code = element.text();
    StyleParagraph* styles[] = {&style, second};
    auto each = [&](auto&& f) {
        for (StyleParagraph* s : styles)
            if (s)
                f(*s);
    };
    if (code == "BCA" || code == "BRA" || code == "BRJ" || code == "ERJ") {
        // BCA gives 2, BRA 1, BRJ 3, and ERJ goes back to 0.
        const int alignment = code == "BCA" ? 2 : code == "BRA" ? 1 : code == "BRJ" ? 3 : 0;
        each([&](StyleParagraph& s) { s.setAlignment(alignment); });
    } else if (code == "CTX") {
        // CTX saves the alignment it replaces, and ECT restores it once. -1 marks that nothing is
        // saved.
        state->level().savedAlignment = style.alignment();
        each([](StyleParagraph& s) { s.setAlignment(2); });
    } else if (code == "ECT") {
        if (const int saved = state->level().savedAlignment; saved >= 0)
            each([saved](StyleParagraph& s) { s.setAlignment(saved); });
        state->level().savedAlignment = -1;
    } else if (code == "LNH") {
        if (const std::optional<long> twips = intArgument(element, 1); need(twips, element))
            lineHeight(style, second, *twips, *run, *state);
    } else if (code == "LPI") {
        const std::optional<double> perInch = realArgument(element, 2);
        // Example: 6 lines per inch give 1440/6 = 240 twips. This height skips the filter 7
        // leading rule.
        if (perInch && *perInch > 0)
            lineHeight(style, second, long(std::min(1440.0 / *perInch, 288000.0)), *run, *state, false);
    } else if (code == "RSP") {
        // An exact height in argument 3 comes first. Otherwise argument 2 counts half lines: 2
        // gives single spacing and 3 gives 1.5, capped at 100.
        if (const std::optional<long> twips = intArgument(element, 3); twips && *twips > 0) {
            lineHeight(style, second, *twips, *run, *state);
        } else if (const std::optional<double> spacing = realArgument(element, 2); spacing && *spacing > 0) {
            const float lines = float(std::min(*spacing / 2.0, 100.0));
            each([lines](StyleParagraph& s) {
                if (s.charStyle())
                    s.charStyle()->setLineSpacing(lines);
            });
        } else {
            setLostData(element);
        }
    } else if (code == "SAF" || code == "SBF") {
        const std::optional<float> space = twipsToPoints(realArgument(element, 1));
        // Spaces above 1000 points or below 0 are ignored without marking lost data.
        if (!need(space, element) || *space > 1000.0f || *space < 0)
            return;
        each([&](StyleParagraph& s) {
            if (code == "SAF") {
                s.setSpaceAfter(*space);
            } else {
                s.setSpaceBefore(*space);
                // Space between paragraphs is raised to at least the space before.
                if (s.spaceBetween() == 0 || s.spaceBetween() < *space)
                    s.setSpaceBetween(*space);
            }
        });
    } else if (code == "SBO") {
        const std::optional<long> index = intArgument(element, 2);
        if (!need(index, element))
            return;
        // A style number that names no named style is ignored without loss.
        auto* base = dynamic_cast<StyleParagraphNamed*>(run->context().styleAtIndex(int(*index)));
        if (!base)
            return;
        // A style based on itself or on a loop would be followed for ever.
        if (basesOn(&style, base)) {
            setLostData(element);
            return;
        }
        style.setBasedOnStyle(base);
    } else if (code == "BKP") {
        const std::optional<double> value = realArgument(element, 1);
        // BKP with value 0 sets widow control -1, as CEP and KEP do. KWN sets -2.
        if (value && *value == 0)
            each([](StyleParagraph& s) { s.setWidowControl(-1); });
    } else if (code == "CEP" || code == "KEP") {
        each([](StyleParagraph& s) { s.setWidowControl(-1); });
    } else if (code == "KWN") {
        each([](StyleParagraph& s) { s.setWidowControl(-2); });
    } else if (code == "WON") {
        // WON turns control on only where it is 0, and WOY clears only positive values, so the
        // negative values set by the keep codes stay.
        each([](StyleParagraph& s) {
            if (s.widowControl() == 0)
                s.setWidowControl(2);
        });
    } else if (code == "WOY") {
        each([](StyleParagraph& s) {
            if (s.widowControl() > 0)
                s.setWidowControl(0);
        });
    } else if (code == "BHP" || code == "EHP") {
        each([&](StyleParagraph& s) { s.setHyphenate(code == "BHP"); });
    } else if (code == "SHD") {
        const std::optional<long> must = intArgument(element, 1);
        const std::optional<double> shade = realArgument(element, 2);
        // Shading is read only when argument 1 is 1.
        if (!must || !shade || *must != 1) {
            setLostData(element);
            return;
        }
        const float percent = float(std::clamp(*shade, 0.0, 100.0));
        each([percent](StyleParagraph& s) {
            if (percent == 0) {
                if (Border* border = s.border())
                    border->removeFillColor();
            } else {
                // Example: 25% shading gives gray 0.75. A shade of 0 removes the fill instead.
                s.setFillColor(kit::Color::colorWithGray(1.0f - percent / 100.0f, 1.0f));
            }
        });
    } else if (code == "PBC") {
        // The sides are read from argument 1. A missing or zero value clears the border.
        const long sides = argumentCount(element) > 0 ? icf_hex(element, 1).value_or(0) & 0xFFFF : 0;
        if (sides == 0) {
            // The fill is checked on the first style only, and the same choice applies to both. A
            // shaded border keeps its fill with every side turned off.
            const bool shaded = style.border() && style.border()->hasFillColor();
            each([shaded](StyleParagraph& s) {
                if (!shaded) {
                    s.removeBorder();
                } else if (Border* border = s.makeBorder()) {
                    border->setTopStyle(0), border->setLeftStyle(0), border->setBottomStyle(0), border->setRightStyle(0);
                }
            });
            return;
        }
        // A border with sides needs six arguments, because the colours are arguments 3 to 6.
        if (argumentCount(element) < 6) {
            setLostData(element);
            return;
        }
        // Side colours as 3-bit codes: red, green, and blue which also
        // brightens the other two.
        auto colour = [&](int n) {
            // Example: bits 5 give red 1, green 0, blue 1; bits 1 give red 0.5 alone; bits 4 give
            // blue 1 alone; bits 0 give black.
            const long bits = icf_hex(element, n).value_or(0);
            const bool bright = bits & 4;
            const float red = (bits & 1) ? (bright ? 1.0f : 0.5f) : 0.0f;
            const float green = (bits & 2) ? (bright ? 1.0f : 0.5f) : 0.0f;
            return kit::Color::colorWithDeviceRed(red, green, bright ? 1.0f : 0.0f, 1.0f);
        };
        Border* border = style.makeBorder();
        // Four nibbles give the top, left, bottom and right side styles. Example: 0x1200 sets top
        // 1 and left 2, and the other two sides to 0.
        const short top = short((sides >> 12) & 0xF), left = short((sides >> 8) & 0xF);
        const short bottom = short((sides >> 4) & 0xF), right = short(sides & 0xF);
        // Each side as wide as its style draws by default.
        border->setTopStyle(top), border->setTopWidth(Border::defaultWidthForStyle(top));
        border->setLeftStyle(left), border->setLeftWidth(Border::defaultWidthForStyle(left));
        border->setBottomStyle(bottom), border->setBottomWidth(Border::defaultWidthForStyle(bottom));
        border->setRightStyle(right), border->setRightWidth(Border::defaultWidthForStyle(right));
        border->setTopOffset(0), border->setLeftOffset(0), border->setBottomOffset(0), border->setRightOffset(0);
        border->setTopColor(colour(3)), border->setLeftColor(colour(4));
        border->setBottomColor(colour(5)), border->setRightColor(colour(6));
        // The second style gets a copy of the border built on the first.
        if (second)
            second->makeBorder()->takeBorderFrom(border);
    }
}

StyleParagraph* firstPointStyle(TextFlow& flow)
{
    TextParagraph* paragraph = flow.currentParagraph();
    // A style is returned only when the insertion point is at the paragraph's logical start.
    // Otherwise handlers change just the typing style.
    return paragraph && paragraph->isCurrentAtLogicalFirstPoint() ? paragraph->paragraphStyle() : nullptr;
}

void readFlowParagraphStyle(TextFlow& flow, ZynMarkupElement& element)
{
    if (flow.paragraphStyle())
        readParagraphStyle(*flow.paragraphStyle(), firstPointStyle(flow), element);
}

void readParagraphStyleOnly(StyleParagraph& style, ZynMarkupElement& element)
{
    readParagraphStyle(style, nullptr, element);
}

// ---- Rulers.

// The document's left and right margins, as x positions on the page.
std::pair<float, float> documentMargins(const ICFImportState& state)
{
    // The page setup's margins come first, then the active column's frame. Without either, 72
    // points is kept on each side of the page width, 612 when there is no document.
    if (state.pages)
        return {state.pages->leftMargin(), state.pages->rightMargin()};
    if (LayoutDocument* document = state.activeDocument)
        if (const TextItem* column = document->selection().activeTextItem()) {
            const kit::Rect frame = column->frame();
            return {frame.origin.x, frame.origin.x + frame.size.width};
        }
    const float width = state.activeDocument ? state.activeDocument->pageList().pageSize().width : 612.0f;
    return {72.0f, width - 72.0f};
}

float pageWidthOf(const ICFImportState& state)
{
    return state.activeDocument ? state.activeDocument->pageList().pageSize().width : 612.0f;
}

// Tenths of an inch, or twips when the twips argument is there.
std::optional<float> rulerLength(const ZynMarkupElement& element, int twipsAt, int tenthsAt, int twipsFrom)
{
    std::optional<double> points;
    // Example: with twipsFrom 2 and two or more arguments, the twips argument is used, so 1440
    // gives 72. With fewer, 10 tenths give 72 points.
    if (argumentCount(element) >= twipsFrom) {
        if (const std::optional<double> twips = realArgument(element, twipsAt))
            points = *twips / 20.0;
    } else if (const std::optional<double> tenths = realArgument(element, tenthsAt)) {
        points = *tenths * 7.2;
    }
    if (!points)
        return std::nullopt;
    return float(std::clamp(*points, -double(MaxLength), double(MaxLength)));
}

std::vector<StyleTabStop> tabStops(const ICFMarkupElement& element, bool* lost)
{
    std::vector<StyleTabStop> stops;
    // Argument 93 counts the stops. The stops' locations follow from argument 94 in twips, their
    // kinds are packed two to an argument from 33, and their leaders start at 53.
    const std::optional<long> count = element.intParameter(93);
    if (!count || *count < 0) {
        *lost = true;
        return stops;
    }
    long n = *count;
    // At most 40 stops are read; a larger count is cut to 40 and marked lost.
    if (n > 40) {
        n = 40;
        *lost = true;
    }
    for (long i = 0; i < n; ++i) {
        const std::optional<double> twips = element.realParameter(int(94 + i));
        if (!twips) {
            *lost = true;
            break;
        }
        StyleTabStop stop;
        stop.location = float(std::clamp(*twips / 20.0, 0.0, double(MaxLength)));
        // Example: stop i = 3 has its location at argument 97, its kind as character 1 of argument
        // 34, and its leader at argument 56.
        if (const std::optional<std::string_view> kinds = element.parameter(int(33 + i / 2));
            kinds && kinds->size() > std::size_t(i % 2)) {
            const char kind = (*kinds)[std::size_t(i % 2)];
            stop.type = kind == '1' ? 1 : kind == '2' ? 2 : kind == '3' ? 3 : 0;
        }
        // Leaders from 0x21 to 0xFF are kept; anything else leaves the default.
        if (const std::optional<long> leader = element.hexParameter(int(53 + i));
            leader && *leader > 0x20 && *leader <= 0xFF)
            stop.leader = static_cast<char>(*leader);
        stops.push_back(stop);
    }
    // The stable sort keeps stops at the same location in file order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const StyleTabStop& a, const StyleTabStop& b) { return a.location < b.location; });
    return stops;
}

void readTabAndIndent(StyleParagraph& style, StyleParagraph* second, ZynMarkupElement& element)
{
    ICFImportState* state = icfStateOf(element);
    const ICFMarkupElement* icf = argumentsOf(element);
    if (!state || !icf || element.isTerminator())
        return;
    const std::string& code = element.text();
    StyleParagraph* styles[] = {&style, second};
    auto each = [&](auto&& f) {
        for (StyleParagraph* s : styles)
            if (s)
                f(*s);
    };
    ICFImportState::FlowLevel& level = state->level();
    if (code == "NTB") {
        // NTB must carry at least 93 arguments before its count is read.
        if (icf->parameterCount() < 93) {
            setLostData(element);
            return;
        }
        bool lost = false;
        std::vector<StyleTabStop> stops = tabStops(*icf, &lost);
        if (lost)
            setLostData(element);
        // The positions are from the page's edge. The text's stops are
        // taken from the left margin, as the indents are: a stop kept from
        // the edge would be measured from each column's own edge, and a
        // column right of the first would lose it. A style being defined
        // comes before the file's margins, and keeps the edge.
        const bool fromMargin = !state->processingStyles;
        if (fromMargin) {
            const float leftMargin = documentMargins(*state).first;
            // Example: a stop at 108 points with a 72-point margin becomes 36.
            for (StyleTabStop& stop : stops)
                stop.location -= leftMargin;
        }
        each([&](StyleParagraph& s) {
            s.setTabs(stops.data(), int(stops.size()));
            s.setAbsoluteTabs(!fromMargin);
        });
    } else if (code == "LMR") {
        // LMR's length is the hanging part, so it becomes a negative first-line delta.
        const std::optional<float> hanging = rulerLength(element, 2, 1, 2);
        if (need(hanging, element))
            each([&](StyleParagraph& s) { s.setIndentDeltaFirst(-*hanging); });
    } else if (code == "LRT") {
        // Tenths times 7.2, truncated. Example: 5 tenths give 36 points, added to the left indent
        // and taken off the right.
        const float v = std::trunc(float(std::clamp(realArgument(element, 2).value_or(0.0) * 7.2, -double(MaxLength),
                                                    double(MaxLength))));
        each([&](StyleParagraph& s) {
            s.setIndentLeft(s.indentLeft() + v);
            s.setIndentRight(s.indentRight() - v);
        });
        // The indents count as set, so a later RSM does not overwrite them.
        if (!state->processingStyles)
            level.leftIndentSet = level.rightIndentSet = true;
    } else if (code == "SPI") {
        const std::optional<double> tenths = realArgument(element, 1);
        if (need(tenths, element))
            each([&](StyleParagraph& s) {
                s.setIndentDeltaFirst(float(std::clamp(*tenths * 7.2, -double(MaxLength), double(MaxLength))));
            });
    } else if (state->processingStyles) {
        return;
    } else if (code == "IPS") {
        const auto [leftMargin, rightMargin] = documentMargins(*state);
        // Old form with fewer than three arguments: the left position and first-line position in
        // tenths. Example: left 10 and first 5 give a left indent of 72 plus the running offset
        // and a delta of -36.
        if (icf->parameterCount() < 3) {
            const std::optional<double> left = realArgument(element, 1), first = realArgument(element, 2);
            if (!left || !first) {
                setLostData(element);
                return;
            }
            const float l = float(std::clamp(*left * 7.2, -double(MaxLength), double(MaxLength))) +
                            state->runningLeftMarginOffset;
            const float delta = float(std::clamp((*first - *left) * 7.2, -double(MaxLength), double(MaxLength)));
            each([&](StyleParagraph& s) {
                s.setIndentLeft(l);
                s.setIndentDeltaFirst(delta);
            });
        } else {
            // Newer form: positions in twips from the page's edge. The left indent is made
            // relative to the left margin, and the right one loses the distance from the right
            // margin to the page's edge.
            const std::optional<float> left = twipsToPoints(realArgument(element, 3));
            const std::optional<float> first = twipsToPoints(realArgument(element, 4));
            const std::optional<float> right = twipsToPoints(realArgument(element, 5));
            if (!left || !first || !right) {
                setLostData(element);
                return;
            }
            const float l = *left - leftMargin;
            const float r = *right - (pageWidthOf(*state) - rightMargin);
            each([&](StyleParagraph& s) { s.setIndents(l, r, *first - *left); });
        }
        level.leftIndentSet = level.rightIndentSet = true;
    } else if (code == "RSM") {
        const std::optional<float> left = rulerLength(element, 5, 3, 5);
        const std::optional<float> right = rulerLength(element, 6, 4, 5);
        if (!left || !right) {
            setLostData(element);
            return;
        }
        const auto [leftMargin, rightMargin] = documentMargins(*state);
        // The first RSM of an opened file sets the page margins if they fit the page and leave
        // MinColumnWidth; otherwise it is lost. Either way it stops there, and each later RSM only
        // sets the running offsets.
        if (!state->sawFirstRSM && state->openingFile && state->pages) {
            state->sawFirstRSM = true;
            const float width = pageWidthOf(*state);
            if (*left >= 0 && *right <= width && *right - *left >= RTFImportMethods::MinColumnWidth) {
                state->pages->setLeftMargin(*left);
                state->pages->setRightMargin(*right);
                if (keepMarginsInside(*state->pages))
                    setLostData(element);
                state->pages->resizeMasterTextItems();
            } else {
                setLostData(element);
            }
            return;
        }
        state->sawFirstRSM = true;
        // Example: left 90 with a left margin of 72 gives 18, and a right margin of 540 with right
        // 504 gives 36.
        state->runningLeftMarginOffset = *left - leftMargin;
        state->runningRightMarginOffset = rightMargin - *right;
        each([&](StyleParagraph& s) {
            // The offsets reach only indents this level has not set itself.
            if (!level.leftIndentSet)
                s.setIndentLeft(state->runningLeftMarginOffset);
            if (!level.rightIndentSet)
                s.setIndentRight(state->runningRightMarginOffset);
        });
    } else if (code == "STM") {
        // With three or more arguments the twips value is argument 4; otherwise the tenths value
        // is argument 2.
        const std::optional<float> v = rulerLength(element, 4, 2, 3);
        if (!need(v, element))
            return;
        const float leftMargin = documentMargins(*state).first;
        each([&](StyleParagraph& s) { s.setIndentLeft(*v - leftMargin); });
        level.leftIndentSet = true;
    } else if (code == "ETM") {
        const float v = float(std::clamp(realArgument(element, 2).value_or(0.0) * 7.2, -double(MaxLength), double(MaxLength)));
        const float leftMargin = documentMargins(*state).first;
        each([&](StyleParagraph& s) { s.setIndentLeft(v - leftMargin); });
        // The temporary margin is over, so the next RSM sets the left indent again.
        level.leftIndentSet = false;
    }
}

void readFlowTabAndIndent(TextFlow& flow, ZynMarkupElement& element)
{
    TextParagraph* paragraph = flow.currentParagraph();
    // Table cells keep their own ruler.
    if (!paragraph || typeid(*paragraph) != typeid(TextParagraph) || !flow.paragraphStyle())
        return;
    ICFImportState* state = icfStateOf(element);
    StyleParagraph* own = firstPointStyle(flow);
    // For filter 7, an STM inside a paragraph changes that paragraph's left indent only.
    if (state && !own && !element.isTerminator() && element.text() == "STM" && state->documentFilterID == 7 &&
        paragraph->paragraphStyle() && !state->processingStyles) {
        // A temporary margin inside a paragraph moves its left indent while
        // its first line stays in place, and stands for a tab.
        StyleParagraph& mine = *paragraph->paragraphStyle();
        const float oldLeft = mine.indentLeft();
        const float oldDelta = mine.indentDeltaFirst();
        readTabAndIndent(*flow.paragraphStyle(), &mine, element);
        // Example: old left 36 and delta 0, with a new left of 72, give a delta of 36 − 72 = −36,
        // so the first line stays at 36.
        mine.setIndentDeltaFirst(oldDelta + oldLeft - mine.indentLeft());
        addSpecial(*paragraph, TextWordTab, true);
        return;
    }
    readTabAndIndent(*flow.paragraphStyle(), own, element);
}

void readStyleTabAndIndent(StyleParagraph& style, ZynMarkupElement& element) { readTabAndIndent(style, nullptr, element); }

// ---- Paragraph control.

void readParagraphControl(TextFlow& flow, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    TextParagraph* paragraph = flow.currentParagraph();
    StyleParagraph* typing = flow.paragraphStyle();
    if (!run || !state || !paragraph || !typing || element.isTerminator())
        return;
    // Style codes act only at a paragraph's start, and not while text is skipped.
    if (!paragraph->isCurrentAtLogicalFirstPoint() || skippingText(*state))
        return;
    const std::string& code = element.text();
    if (code == "STY") {
        const std::optional<long> index = intArgument(element, 2);
        if (!need(index, element))
            return;
        auto* style = dynamic_cast<StyleParagraphNamed*>(run->context().styleAtIndex(int(*index)));
        if (!style)
            return;
        // The typing style and the paragraph's own style each take the base, unless that would
        // make a loop, which marks lost data for that one.
        for (StyleParagraph* target : {typing, paragraph->paragraphStyle()}) {
            if (!target)
                continue;
            if (basesOn(target, style))
                setLostData(element);
            else
                target->setBasedOnStyle(style);
        }
    } else if (code == "STF") {
        typing->setBasedOnStyle(nullptr);
        if (paragraph->paragraphStyle())
            paragraph->paragraphStyle()->setBasedOnStyle(nullptr);
    }
}

// ---- Autonumbers and comments.

void readAutonumber(TextFlow& flow, ZynMarkupElement& element)
{
    ICFImportState* state = icfStateOf(element);
    const ICFMarkupElement* icf = argumentsOf(element);
    if (!state || !icf)
        return;
    const std::string& code = element.text();
    if (code == "CMT") {
        // A comment's text is skipped; comments nest with their containers.
        if (element.isIntroducer())
            ++state->commentDepth;
        else if (element.isTerminator() && state->commentDepth > 0)
            --state->commentDepth;
        return;
    }
    if (element.isTerminator() || state->commentDepth > 0)
        return;
    // A bullet or number read inside a style definition belongs to that style.
    StyleParagraph* defined = state->processingStyles ? state->theStyle : nullptr;
    if (code == "PND") {
        const std::optional<long> levels = icf->intParameter(1);
        if (!need(levels, element) || *levels < 1)
            return;
        // A single level whose argument 4 is 6 is a bullet. Its text is argument 3, cut to 111
        // bytes.
        if (*levels == 1 && icf->intParameter(4) == 6L) {
            static constexpr std::size_t MaxBullet = 111;
            std::string text = textBytes(std::string(icf->parameter(3).value_or(std::string_view())));
            if (text.size() > MaxBullet) {
                text.resize(MaxBullet);
                setLostData(element);
            }
            // Inside a style definition the bullet goes to the style. Otherwise it is kept for the
            // next PGN.
            if (defined) {
                defined->updateBullet(text, nullptr, 0, 0, defined->color());
                return;
            }
            state->bulletText = text;
            state->level().bullet = true;
            return;
        }
        // Only the first PND sets numbering, or the second one for filter 7. PNDCount starts at 1
        // for pasted text, so only that filter 7 case applies there.
        if (!(state->PNDCount == 0 || (state->PNDCount == 1 && state->documentFilterID == 7)) || !state->activeDocument)
            return;
        // Levels past the arguments are left out.
        long count = std::min<long>(*levels, (icf->parameterCount() - 1) / 6);
        count = std::min<long>(count, 32);
        if (count != *levels)
            setLostData(element);
        if (count < 1)
            return;
        // Entry 0 is left unused, so that levels are numbered from 1.
        std::vector<TextDocument::NumberingLevel> table(std::size_t(count + 1));
        for (long i = 0; i < count; ++i) {
            TextDocument::NumberingLevel& level = table[std::size_t(i + 1)];
            // Level i starts at argument 6i+2: start, prefix, display type, width, suffix, then
            // the attachment to the previous level, which the first level does not read.
            const int at = int(6 * i + 2);
            level.start = short(std::clamp(icf->intParameter(at).value_or(1), -32768L, 32767L));
            if (const std::optional<std::string_view> prefix = icf->parameter(at + 1); prefix && !prefix->empty())
                level.prefix = textBytes(std::string(prefix->substr(0, 255)));
            level.displayType = char(std::clamp(icf->intParameter(at + 2).value_or(0), 0L, 127L));
            level.width = short(std::clamp(icf->intParameter(at + 3).value_or(0), -32768L, 32767L));
            if (const std::optional<std::string_view> suffix = icf->parameter(at + 4); suffix && !suffix->empty())
                level.suffix = textBytes(std::string(suffix->substr(0, 255)));
            if (i > 0)
                if (const std::optional<long> upper = icf->intParameter(at + 5))
                    level.attachPrevious = char(std::clamp(*upper, 0L, 127L));
        }
        state->activeDocument->settings().setParagraphNumbering(std::move(table), int(count));
        ++state->PNDCount;
    } else if (code == "PGN") {
        // PGN starts the number text that is skipped up to EPN or the paragraph's end, except in a
        // style definition.
        state->skippingNumberText = !defined;
        if (defined) {
            if (!state->bulletText.empty() || state->level().bullet)
                defined->updateBullet(state->bulletText, nullptr, 0, 0, defined->color());
            return;
        }
        TextParagraph* paragraph = flow.currentParagraph();
        if (!paragraph)
            return;
        if (state->level().bullet) {
            if (StyleParagraph* style = paragraph->paragraphStyle()) {
                // The indents are saved before the bullet changes them, for placeBulletGap.
                state->indentsBeforeBullet = {style->indentLeft(), style->indentRight(), style->indentDeltaFirst()};
                style->updateBullet(state->bulletText, nullptr, 0, 0, style->color());
                state->bulletGapOpen = true;
            }
            return;
        }
        const std::optional<long> level = icf->intParameter(1);
        if (!need(level, element))
            return;
        LayoutDocument* document = state->activeDocument;
        // The level must lie between 1 and the number of levels in the document's numbering.
        if (!document || *level < 1 || *level > document->settings().paragraphNumberingCount()) {
            setLostData(element);
            return;
        }
        addSpecial(*paragraph, TextWordAutonumber);
        paragraph->setAutonumberLevel(short(*level));
        // Numbering is recomputed from this paragraph on.
        flow.recomputeAutonumberingFrom(flow.indexOfParagraph(paragraph));
    } else if (code == "EPN") {
        state->skippingNumberText = false;
        state->bulletGapOpen = false;
    }
}

// ---- Tables. A column section is read as ordinary paragraphs: the text
// engine keeps no column sections. One that stands before any text of an
// opened file gives the word processor's page its columns.

constexpr long MaxTableColumns = 64;

// The page's columns from a column section before the main text: their
// count, and the gutter between the first two, taken when a file is opened
// into the word processor; a paste leaves the page alone, as it leaves the
// margins. False when the section is not the page's or the document
// refuses the columns.
bool readPageColumns(const std::vector<ColumnDefinition::Margin>& margins, const ICFImportState& state)
{
    // Only a section of an interchange file, in the outermost flow and before its main text, sets
    // the page's columns.
    if (state.format != ICFImportFormat::ICF || state.flowNestLevel != 1 || state.mainTextArrived || margins.empty())
        return false;
    // When pasting, the section counts as the page's and the page is left as it was.
    if (!state.openingFile)
        return true;
    auto* document = dynamic_cast<ScrivlyDocument*>(state.activeDocument);
    if (!document)
        return false;
    const int count = int(margins.size());
    // Example: columns at 72–288 and 306–540 give a gutter of 18. A single column keeps the
    // document's current gutter.
    const float gutter =
        count > 1 ? std::max(0.0f, margins[1].first - margins[0].second) : document->columnGutterWidth();
    return document->resetDocumentColumnCount(count, gutter);
}

void readTable(TextFlow& flow, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    const ICFMarkupElement* icf = argumentsOf(element);
    if (!run || !state || !icf || element.isTerminator() || skippingText(*state))
        return;
    const std::string& code = element.text();
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph)
        return;
    if (code == "CDS") {
        state->mostRecentTable = nullptr;
        const std::optional<long> flags = icf->hexParameter(1);
        const std::optional<long> columns = icf->intParameter(2);
        // A section needs its flags and 1 to 64 columns.
        if (!flags || !columns || *columns < 1 || *columns > MaxTableColumns) {
            setLostData(element);
            return;
        }
        const long n = *columns;
        const int count = icf->parameterCount();
        std::vector<ColumnDefinition::Margin> margins;
        for (long i = 0; i < n; ++i) {
            std::optional<float> left, right;
            // Twips come in a second block when the arguments reach it. Example for n = 2: column
            // 0 reads arguments 9 and 10 when there are at least 11, and otherwise tenths at 3 and
            // 4.
            if (count >= 3 * (n + i) + 5) {
                left = twipsToPoints(icf->realParameter(int(3 * (n + i) + 3)));
                right = twipsToPoints(icf->realParameter(int(3 * (n + i) + 4)));
            } else {
                const std::optional<double> l = icf->realParameter(int(3 * i + 3));
                const std::optional<double> r = icf->realParameter(int(3 * i + 4));
                if (l && r) {
                    left = float(std::clamp(*l * 7.2, 0.0, double(MaxLength)));
                    right = float(std::clamp(*r * 7.2, 0.0, double(MaxLength)));
                }
            }
            // One bad column drops the whole section with a mark of lost data.
            if (!left || !right || *right < *left) {
                setLostData(element);
                return;
            }
            margins.emplace_back(*left, *right);
        }
        // Without flag 0x8 the section is a column section, not a table.
        if (!(*flags & 0x8)) {
            if (!readPageColumns(margins, *state))
                setLostData(element);
            return;
        }
        auto table = std::make_unique<TableDefinition>();
        table->setMargins(std::move(margins));
        // The flow type is bit 1 of the flags and the justification is bits 4 to 7.
        table->setFlowType(char((*flags >> 1) & 1));
        table->setJustification(char((*flags >> 4) & 0xF));
        state->mostRecentTable = flow.addTable(std::move(table));
        state->mostRecentTableRowBorders.clear();
    } else if (code == "BRO") {
        TableDefinition* table = state->mostRecentTable;
        if (!table)
            return;
        const std::optional<long> columns = icf->intParameter(1);
        const std::optional<long> height = icf->intParameter(3);
        if (!columns || !height) {
            setLostData(element);
            return;
        }
        TableRow* row = table->addRow();
        // A row takes no more columns than its table has.
        const long n = std::clamp<long>(*columns, 0, table->columnCount());
        row->setColumnCount(short(n));
        row->setIsAutoHeight(*height <= 0 ? 1 : 0);
        // Heights are twips capped at 288000. 0 or below means automatic height.
        if (*height > 0)
            row->setHeight(float(std::min<long>(*height, 288000)) / 20.0f);
        state->mostRecentTableRowBorders.assign(std::size_t(n), 0);
        float thickest = 0;
        for (long i = 0; i < n; ++i) {
            // Argument 4+i gives column i's border sides. They are kept for its cells, and the
            // thickest top side's default width goes to the row.
            const long sides = icf->hexParameter(int(i + 4)).value_or(0) & 0xFFFF;
            state->mostRecentTableRowBorders[std::size_t(i)] = int(sides);
            thickest = std::max(thickest, Border::defaultWidthForStyle(short((sides >> 12) & 0xF)));
        }
        row->setThickestTopBorder(thickest);
    } else if (code == "BCO") {
        TableDefinition* table = state->mostRecentTable;
        const std::optional<long> column = icf->intParameter(1);
        if (!table) {
            // A cell outside a table: its text is a paragraph of its own.
            if (!paragraph->isCurrentAtLogicalFirstPoint())
                endParagraph(flow, *run, *state);
            return;
        }
        const int rowIndex = table->rowCount() - 1;
        if (!column || rowIndex < 0 || *column < 1 || *column > table->columnCount()) {
            setLostData(element);
            if (!paragraph->isCurrentAtLogicalFirstPoint())
                endParagraph(flow, *run, *state);
            return;
        }
        const int c = int(*column - 1);
        auto cell = std::make_unique<TableParagraph>(table, rowIndex, c);
        TableParagraph* made = cell.get();
        TextWord* word = paragraph->currentWord();
        // A word cut by the insertion point is split there, so the cell begins at a word boundary.
        if (word && !word->isSpecial() && word->insertPoint() > 0 && word->insertPoint() < word->length())
            word->breakAt(word->insertPoint());
        word = paragraph->currentWord();
        int split = word ? paragraph->indexOfWord(word) : paragraph->wordCount() - 1;
        // The first cell of the first row, at the paragraph's very start, passes -1 as the split.
        if (rowIndex == 0 && c == 0 && word == paragraph->firstWord() && (!word || word->insertPoint() == 0))
            split = -1;
        // Spans are held to 0–255, the alignments to 0–3 and the decimal places to 0–15.
        made->setColumnSpan(int(std::clamp(icf->intParameter(2).value_or(1), 0L, 255L)));
        made->setRowSpan(int(std::clamp(icf->intParameter(3).value_or(1), 0L, 255L)));
        made->setVirtual(icf->intParameter(4).value_or(0) != 0);
        made->setHorizontalAlignment(int(std::clamp(icf->intParameter(5).value_or(0), 0L, 3L)));
        made->setDecimalPlaces(int(std::clamp(icf->intParameter(6).value_or(0), 0L, 15L)));
        made->setVerticalAlignment(int(std::clamp(icf->intParameter(7).value_or(0), 0L, 3L)));
        if (flow.paragraphStyle())
            adjustAtEndOfICFParagraph(*flow.paragraphStyle(), *state);
        TextParagraph* before = paragraph;
        TextParagraph* now = paragraph->breakAtPoint(split, true, std::move(cell));
        if (!now)
            return;
        // The paragraph the cell took every word from keeps one to type in.
        if (before->wordCount() == 0)
            before->createCurrentWord();
        if (StyleParagraph* style = now->paragraphStyle()) {
            if (style->autonumberLevel() != 0)
                style->setAutonumberLevel(0);
            // Cells take widow control -1 and start without autonumbering.
            style->setWidowControl(-1);
            const auto [leftMargin, rightMargin] = documentMargins(*state);
            // The cell's indents come from its column's edges, relative to the document margins.
            if (const ColumnDefinition::Margin* edges = table->marginAt(c))
                style->setIndents(edges->first - leftMargin, rightMargin - edges->second, 0);
            // The cell's border is its row's for its column, in black.
            const long sides = std::size_t(c) < state->mostRecentTableRowBorders.size()
                                   ? state->mostRecentTableRowBorders[std::size_t(c)]
                                   : 0;
            if (sides != 0) {
                Border* border = style->makeBorder();
                const kit::ColorRef black = kit::Color::colorWithDeviceRed(0, 0, 0, 1.0f);
                const short top = short((sides >> 12) & 0xF), left = short((sides >> 8) & 0xF);
                const short bottom = short((sides >> 4) & 0xF), right = short(sides & 0xF);
                border->setTopStyle(top), border->setTopWidth(Border::defaultWidthForStyle(top));
                border->setLeftStyle(left), border->setLeftWidth(Border::defaultWidthForStyle(left));
                border->setBottomStyle(bottom), border->setBottomWidth(Border::defaultWidthForStyle(bottom));
                border->setRightStyle(right), border->setRightWidth(Border::defaultWidthForStyle(right));
                border->setTopColor(black), border->setLeftColor(black);
                border->setBottomColor(black), border->setRightColor(black);
            } else if (style->border()) {
                style->removeBorder();
            }
        }
        // Number text does not run on into a cell.
        state->skippingNumberText = false;
    } else if (code == "ECM") {
        state->mostRecentTable = nullptr;
        if (!dynamic_cast<TableParagraph*>(paragraph))
            return;
        const int index = flow.indexOfParagraph(paragraph);
        // After a table that ends the flow, a plain paragraph is broken off to type in. Otherwise
        // the point moves to the start of the next paragraph.
        if (index + 1 >= flow.paragraphCount()) {
            TextWord* word = paragraph->currentWord();
            if (word && !word->isSpecial() && word->insertPoint() > 0 && word->insertPoint() < word->length())
                word->breakAt(word->insertPoint());
            word = paragraph->currentWord();
            if (flow.paragraphStyle())
                adjustAtEndOfICFParagraph(*flow.paragraphStyle(), *state);
            TextParagraph* next =
                paragraph->breakAtPoint(word ? paragraph->indexOfWord(word) : paragraph->wordCount() - 1, true);
            if (next && next->autonumberLevel() != 0)
                next->setAutonumberLevel(0);
        } else {
            textPoint next{index + 1, 0, 0};
            flow.setCurrentPoint(&next);
        }
    } else if (code == "HCB" || code == "SCB") {
        // HCB and SCB recompute the current paragraph's words, with dispatching suspended.
        run->document().textServices().setDispatchingSuspended(true);
        paragraph->recomputeAllWords();
        run->document().textServices().setDispatchingSuspended(false);
    }
}

// ---- The document, the context.

void readDocumentInfo(ICFImportState& state, ZynMarkupElement& element)
{
    if (element.text() != "DID" || element.isTerminator())
        return;
    const std::optional<long> id = intArgument(element, 1);
    if (!id)
        return;
    state.documentFilterID = *id;
    // The version is reset with each DID. For filter 7 it is 1 when the document's filename
    // contains that text, and 0 otherwise.
    state.documentFilterVersion = 0;
    // The file format's name is the name of the file the producer read.
    if (*id == 7 && state.activeDocument)
        if (const ZynDocumentContents* contents = state.activeDocument->file().activeDocumentContents())
            if (const std::optional<std::string> name = contents->documentFilename())
                state.documentFilterVersion = name->find("5.1") != std::string::npos ? 1 : 0;
}

// A picture's path as a producer on another system wrote it: a drive
// letter goes through the drive map (none when the map lacks it), the rest
// with "/" for "\\" and in lower case, as the files were copied.
std::optional<std::string> resolveGraphicPath(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':') {
        const std::string drive = path.substr(0, 2);
        const std::string folder = RTFContext::mapImportDrive(drive.c_str());
        // A drive the map leaves empty or unchanged gives no path.
        if (folder.empty() || folder == drive)
            return std::nullopt;
        std::string rest = path.substr(2);
        for (char& c : rest) {
            if (c == '\\')
                c = '/';
            else if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        std::string resolved = folder;
        // Exactly one '/' joins the two parts. Example: "C:\Pics\Logo.BMP" with "C:" mapped to
        // "/data/c" gives "/data/c/pics/logo.bmp".
        if (!resolved.empty() && resolved.back() == '/' && !rest.empty() && rest.front() == '/')
            resolved.pop_back();
        else if (!resolved.empty() && resolved.back() != '/' && !rest.empty() && rest.front() != '/')
            resolved += '/';
        return resolved + rest;
    }
    return path;
}

// Only a regular file within the picture bound is opened: a FIFO or a
// device would hang the read.
bool isPictureFile(const std::string& path)
{
    static constexpr off_t MaxPictureFile = off_t(256) << 20;
    struct stat info{};
    // stat follows links, so a link to a regular file within 256 MB passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxPictureFile;
}

// A picture the program cannot read itself, asked of the platform's filter
// services: "<converter>:<path>" as a message, answered as image data.
std::optional<std::string> filteredPicture(long converter, const std::string& path)
{
    kit::Pasteboard& request = kit::Pasteboard::pasteboardWithUniqueName();
    request.declareTypes({"ZYN MSG pasteboard type"}, nullptr);
    request.setString(std::to_string(converter) + ":" + path, "ZYN MSG pasteboard type");
    kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(request);
    std::optional<std::string> picture = filtered.dataForType("ZYN Image pasteboard type");
    // The filtered pasteboard is released only when it is a separate object; the request is
    // released in either case.
    if (&filtered != &request)
        filtered.releaseGlobally();
    request.releaseGlobally();
    return picture;
}

// The embedded picture of a "PCT": the picture file's bytes as pairs of
// hexadecimal digits. None when anything else stands there or a digit is
// missing: half a picture is no picture.
std::optional<std::string> pictureFromStream(std::string_view digits)
{
    if (digits.empty() || digits.size() % 2 != 0)
        return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string bytes(digits.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Example: "4A0f" gives the bytes 0x4A and 0x0F. An odd count or a bad digit gives none.
        const int high = value(digits[2 * i]), low = value(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// The item takes its defaults from the preferences of the source's services.
std::shared_ptr<PlacedItem> placedItemFrom(InlineImage::Source source, std::string* error)
{
    constexpr PlacedItem::Defaults defaults = PlacedItem::Defaults::Preferences;
    switch (source.kind) {
    case InlineImage::Source::Kind::Path:
        return PlacedItem::initWithContentsOfFile(source.text, false, error, defaults, source.services);
    case InlineImage::Source::Kind::Data:
        return PlacedItem::initFromStream(source.text, error, defaults, source.services);
    case InlineImage::Source::Kind::Image:
        return source.image ? PlacedItem::initWithImage(std::move(source.image), defaults, source.services) : nullptr;
    case InlineImage::Source::Kind::None: break;
    }
    // Kind None, or an image source without an image, gives no item.
    return nullptr;
}

// Puts one picture where the pending record says: on the page of the
// column being filled, or in-line. False, with nothing added, when the
// source holds no picture.
bool putGraphic(ICFImportState& state, ZynMarkupElement& element, const ICFImportState::PendingGraphic& g,
                InlineImage::Source source)
{
    LayoutDocument* document = state.activeDocument;
    TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
    if (!flow)
        return false;
    std::string error;
    TextItem* column = document->selection().activeTextItem();
    Page* page = column ? column->page() : nullptr;
    // Placement 1 with a page puts the item on that page; anything else goes in-line.
    if (g.placement == 1 && page) {
        source.services = document->services();
        std::shared_ptr<PlacedItem> placed = placedItemFrom(std::move(source), &error);
        if (!placed)
            return false;
        float w = g.frame.size.width, h = g.frame.size.height;
        // The APO frame's size is used unless PDS came. With PDS, its size is used, or for filter
        // 7 with an APO without a size, PDS's second size.
        if (g.sawPDS) {
            // Filter 7 sizes a graphic by its second size when its APO
            // gives none.
            if (state.documentFilterID == 7 && g.sawAPO && w == 0 && h == 0) {
                w = g.secondWidth;
                h = g.secondHeight;
            } else {
                w = g.width;
                h = g.height;
            }
        }
        // With no usable size, the picture keeps its natural one.
        if (w <= 0 || h <= 0) {
            w = placed->frame().size.width;
            h = placed->frame().size.height;
        }
        const kit::Rect frame = column->frame();
        const auto [leftMargin, rightMargin] = documentMargins(state);
        const float pageWidth = pageWidthOf(state);
        float x = g.frame.origin.x;
        // An origin of 0 means it is placed by code. Example of centring: page 612 and width 200
        // give x = 206.
        if (x == 0) {
            switch (g.horizontal) {
            case 0:
            case 3: x = leftMargin + state.runningLeftMarginOffset; break;
            case 1: x = rightMargin - state.runningRightMarginOffset - w; break;
            case 2: x = (pageWidth - w) / 2; break;
            case 4: x = frame.origin.x; break;
            default: x = 0; break;
            }
        }
        float y = g.frame.origin.y;
        // Vertical 2 centres in the column and 3 aligns to its bottom. Any other value puts the
        // picture at the column's top.
        if (y == 0) {
            switch (g.vertical) {
            case 2: y = frame.origin.y + (frame.size.height - h) / 2; break;
            case 3: y = frame.origin.y + frame.size.height - h; break;
            default: y = frame.origin.y; break;
            }
        }
        document->textServices().setDispatchingSuspended(true);
        const kit::Size natural = placed->frame().size;
        // The size is set only when the picture's natural size is known.
        if (w > 0 && h > 0 && natural.width > 0 && natural.height > 0)
            placed->setFrameSize(kit::makeSize(w, h));
        placed->setFrameOrigin(kit::makePoint(x, y));
        if (g.runaround)
            placed->setRunaround(true, g.distances[1], g.distances[3], g.distances[0], g.distances[2], 0);
        if (g.shade != 0) {
            placed->setHasFill(true);
            // Example: shade 25 gives gray 0.75.
            placed->setFillColor(kit::Color::colorWithGray(float(100 - std::clamp(g.shade, 0L, 100L)) / 100.0f));
        }
        if (g.line != 0) {
            placed->setHasLine(true);
            placed->setLineColor(kit::Color::colorWithGray(0.0f));
        }
        page->addItems(placed, true);
        document->textServices().setDispatchingSuspended(false);
        return true;
    }
    TextWord* word = flow->addGraphic(std::move(source), false, &error);
    if (!word)
        return false;
    // A picture for the page where there is no page comes in-line.
    if (g.placement == 1)
        setLostData(element);
    const float width = g.width, height = g.height;
    // An in-line picture takes the PDS size, if one was given, when it differs from its own.
    if (auto* graphic = dynamic_cast<TextWordSpecial*>(word); graphic && g.sawPDS && width > 0 && height > 0)
        graphic->forwardToImage([width, height](Item& item) {
            const kit::Size size = item.frame().size;
            if (size.width > 0 && size.height > 0 && (size.width != width || size.height != height))
                item.sizeTo(width, height, false);
        });
    return true;
}

// The last fallback for a picture that could not be had: lost data and the
// placeholder in its place; nothing when even that is missing.
void putPlaceholder(ICFImportState& state, ZynMarkupElement& element, const ICFImportState::PendingGraphic& g)
{
    setLostData(element);
    // When the placeholder image itself cannot be had, only the lost data remains.
    if (std::unique_ptr<kit::Image> mystery = kit::Image::imageNamed(MysteryPictureName))
        putGraphic(state, element, g, InlineImage::Source::picture(std::move(mystery)));
}

void readGraphic(ICFImportState& state, ZynMarkupElement& element)
{
    if (element.isTerminator())
        return;
    ICFImportState::PendingGraphic& pending = state.graphic;
    const std::string& code = element.text();
    if (code == "APO") {
        pending.sawAPO = true;
        // APO fills the pending record. Arguments 9 and 10 give the origin and 7 and 8 the size,
        // in twips.
        pending.placement = intArgument(element, 2).value_or(0);
        pending.vertical = intArgument(element, 3).value_or(0);
        pending.horizontal = intArgument(element, 4).value_or(0);
        pending.runaround = intArgument(element, 6).value_or(0) != 0;
        pending.frame = kit::makeRect(twipsToPoints(realArgument(element, 9)).value_or(0),
                                      twipsToPoints(realArgument(element, 10)).value_or(0),
                                      std::max(0.0f, twipsToPoints(realArgument(element, 7)).value_or(0)),
                                      std::max(0.0f, twipsToPoints(realArgument(element, 8)).value_or(0)));
        // The four distances start at argument 20 when there are 23 or more arguments, and at 11
        // otherwise. Each is held to 0–1000 points.
        const int distancesAt = argumentCount(element) >= 23 ? 20 : 11;
        for (int i = 0; i < 4; ++i)
            pending.distances[std::size_t(i)] =
                std::clamp(twipsToPoints(realArgument(element, distancesAt + i)).value_or(0), 0.0f, 1000.0f);
        pending.line = icf_hex(element, 15).value_or(0) & 0xFFFF;
        pending.shade = argumentCount(element) > 15 ? std::clamp(intArgument(element, 16).value_or(0), 0L, 100L) : 0;
        return;
    }
    if (code == "PDS") {
        // A picture announced in-line that never came: its stream was left
        // out.
        if (pending.sawPDS && !pending.sawAPO)
            setLostData(element);
        if (!pending.sawAPO)
            pending.placement = intArgument(element, 2).value_or(0);
        pending.converter = intArgument(element, 1).value_or(0);
        // A size already in the record is kept. Only the second size is replaced each time.
        if (pending.width == 0)
            pending.width = std::max(0.0f, twipsToPoints(realArgument(element, 5)).value_or(0));
        if (pending.height == 0)
            pending.height = std::max(0.0f, twipsToPoints(realArgument(element, 6)).value_or(0));
        pending.secondWidth = std::max(0.0f, twipsToPoints(realArgument(element, 7)).value_or(0));
        pending.secondHeight = std::max(0.0f, twipsToPoints(realArgument(element, 8)).value_or(0));
        pending.sawPDS = true;
        return;
    }
    if (code != "IGR" && code != "PCT" && code != "APF")
        return;
    // The record is emptied before anything else, so each picture code uses it once, even when its
    // picture is skipped.
    const ICFImportState::PendingGraphic g = std::exchange(pending, ICFImportState::PendingGraphic{});
    LayoutDocument* document = state.activeDocument;
    TextFlow* flow = document ? document->selection().activeTextFlow() : nullptr;
    if (!flow || skippingText(state))
        return;
    // APF places a placeholder only if an APO or PDS is still pending, that is, when no IGR or PCT
    // used the record.
    if (code == "APF") {
        // The graphic ends; one whose picture never came was written
        // without it.
        if (g.sawAPO || g.sawPDS)
            putPlaceholder(state, element, g);
        return;
    }
    if (code == "PCT") {
        const ICFMarkupElement* icf = argumentsOf(element);
        std::optional<std::string> bytes = icf ? pictureFromStream(icf->parameterValue()) : std::nullopt;
        if (!bytes || !putGraphic(state, element, g, InlineImage::Source::data(std::move(*bytes))))
            putPlaceholder(state, element, g);
        return;
    }
    const std::optional<std::string_view> written = textArgument(element, 1);
    if (!need(written, element))
        return;
    // A path over 4096 bytes is not resolved and is not sent to the filter services.
    static constexpr std::size_t MaxPath = 4096;
    const std::optional<std::string> path =
        written->size() <= MaxPath ? resolveGraphicPath(std::string(*written)) : std::nullopt;
    // Without a PDS the converter is 0.
    const long converter = g.sawPDS ? g.converter : 0;
    // The order is: the file itself, then the filter services, then the placeholder.
    if (path && isPictureFile(*path) && putGraphic(state, element, g, InlineImage::Source::path(*path)))
        return;
    // What the program cannot read itself the filter services may still
    // make a picture of.
    if (written->size() <= MaxPath)
        if (std::optional<std::string> picture = filteredPicture(converter, path.value_or(std::string())))
            if (putGraphic(state, element, g, InlineImage::Source::data(std::move(*picture))))
                return;
    putPlaceholder(state, element, g);
}

void readHeaderFooter(ICFImportState& state, ZynMarkupElement& element)
{
    ZynDispatchTable* table = icfTableOf(element);
    LayoutDocument* document = state.activeDocument;
    if (!table || !document || !state.pages || element.isTerminator())
        return;
    const std::string& code = element.text();
    if (code == "HF1" || code == "HF2") {
        // A frame opened while another is being read, or while one is being skipped, is counted
        // and its text is skipped.
        if (state.registeredTextItem || state.nestedHeaderFooters > 0) {
            // One frame is read at a time: one opened inside another is
            // skipped, text and all, up to its own HFX.
            ++state.nestedHeaderFooters;
            state.level().skipText = true;
            setLostData(element);
            return;
        }
        state.previousTextItem = document->selection().activeTextItem();
        TextItem* column = state.pages->insertHeaderOrFooter(code == "HF2", 3, false);
        // A frame that cannot be made, or one past MaxFlowLevels, is skipped in the same way.
        if (!column || !column->flow() || state.flowNestLevel >= ICFImportState::MaxFlowLevels) {
            ++state.nestedHeaderFooters;
            state.level().skipText = true;
            state.previousTextItem = nullptr;
            setLostData(element);
            return;
        }
        state.registeredTextItem = column;
        document->selection().setActiveTextItem(column);
        // Registering the frame's flow sends text codes to it until HFX, one flow level deeper.
        ICFImportMethods::registerTextFlow(*table, *column->flow(), state);
    } else if (code == "HFX") {
        // An HFX of a skipped frame counts down. Text resumes when the count reaches 0.
        if (state.nestedHeaderFooters > 0) {
            if (--state.nestedHeaderFooters == 0)
                state.level().skipText = false;
            return;
        }
        TextItem* column = state.registeredTextItem;
        if (!column)
            return; // no frame open: nothing to end
        state.registeredTextItem = nullptr;
        if (TextFlow* flow = column->flow())
            ICFImportMethods::unregisterTextFlow(*table, *flow, state);
        const long selector = [&] {
            const ICFMarkupElement* icf = argumentsOf(element);
            const std::optional<long> value = icf ? icf->hexParameter(2) : std::nullopt;
            return value.value_or(0);
        }();
        // Hex argument 2 picks the flags: 0x10–0x13 give 1, 0x08–0x0B give 2, and anything else
        // gives 3.
        column->setMasterFlags(selector >= 0x10 && selector <= 0x13 ? 1 : selector >= 0x08 && selector <= 0x0B ? 2 : 3);
        document->textServices().setDispatchingSuspended(true);
        if (TextFlow* flow = column->flow()) {
            for (const auto& paragraph : flow->paragraphList())
                paragraph->recomputeAllWords();
            flow->recomputeAll();
        }
        document->textServices().setDispatchingSuspended(false);
        // The column that was active before HF1 or HF2 becomes active again.
        document->selection().setActiveTextItem(state.previousTextItem);
        state.previousTextItem = nullptr;
    }
}

// A length of the page set-up: points from twips when the twips argument is
// there, else from the other unit; none when neither is a number.
std::optional<float> pageLength(const ZynMarkupElement& element, int twipsAt, int otherAt, float otherUnit)
{
    std::optional<double> points;
    // Example: with twipsAt 3 and three arguments, 1440 twips give 72. With fewer arguments,
    // argument 2 times the unit is used. The result is held to 0 through MaxPageSide.
    if (argumentCount(element) >= twipsAt) {
        if (const std::optional<double> twips = realArgument(element, twipsAt))
            points = *twips / 20.0;
    } else if (const std::optional<double> other = realArgument(element, otherAt)) {
        points = *other * otherUnit;
    }
    if (!points)
        return std::nullopt;
    return float(std::clamp(*points, 0.0, double(RTFImportMethods::MaxPageSide)));
}

void readMarginAndPaper(ICFImportState& state, ZynMarkupElement& element)
{
    if (!state.openingFile || !state.pages || element.isTerminator())
        return;
    RTFPageSetupTarget& pages = *state.pages;
    const std::string& code = element.text();
    const kit::Size page = pages.pageSize();
    if (code == "POR") {
        const std::optional<long> orientation = intArgument(element, 1);
        if (need(orientation, element) && *orientation == 1)
            pages.setLandscape();
    } else if (code == "STP") {
        const std::optional<float> top = pageLength(element, 3, 2, 7.2f);
        if (!need(top, element))
            return;
        // Example: header 36–60 and the top margin moving from 72 to 54 give delta -18. The header
        // bottom becomes max(42, 54) = 54.
        const float t = std::min(*top, page.height);
        const float delta = t - pages.topMargin();
        pages.setTopMargin(t);
        if (t < pages.headerTop())
            pages.setHeaderTop(std::max(0.0f, pages.headerTop() + delta));
        if (pages.headerBottom() > t) {
            float bottom = std::max(pages.headerBottom() + delta, pages.headerTop() + 18.0f);
            if (bottom > t)
                bottom = t - 2.0f;
            pages.setHeaderBottom(std::max(0.0f, bottom));
        }
        // The header's guides stay in order.
        if (pages.headerTop() > pages.headerBottom())
            pages.setHeaderTop(pages.headerBottom());
    } else if (code == "SBP") {
        const std::optional<float> height = pageLength(element, 2, 1, 7.2f);
        if (!need(height, element))
            return;
        // The argument is a distance from the page's bottom, and the margin is kept as a position.
        // Example: page 792 and 72 give 720.
        const float p = std::max(0.0f, page.height - *height);
        const float delta = p - pages.bottomMargin();
        pages.setBottomMargin(p);
        if (pages.footerBottom() < p)
            pages.setFooterBottom(std::min(page.height, pages.footerBottom() + delta));
        if (pages.footerTop() < p) {
            float top = std::min(pages.footerTop() + delta, pages.footerBottom() - 18.0f);
            if (top < p)
                top = p + 2.0f;
            pages.setFooterTop(std::min(top, page.height));
        }
        if (pages.footerBottom() < pages.footerTop())
            pages.setFooterBottom(pages.footerTop());
    } else if (code == "PGW") {
        const std::optional<float> width = pageLength(element, 2, 1, 7.2f);
        if (!need(width, element))
            return;
        const float w = std::clamp(*width, RTFImportMethods::MinPageSide, RTFImportMethods::MaxPageSide);
        if (w != *width)
            setLostData(element);
        pages.setPageSize(kit::makeSize(w, page.height));
        // The right margin moves with the width, so its distance to the page's edge stays: 612 →
        // 595 moves 540 to 523.
        pages.setRightMargin(pages.rightMargin() + (w - page.width));
    } else if (code == "SFL") {
        // Lines here count 12 points. When the length changes, the bottom margin and footer guides
        // move by the same amount.
        const std::optional<float> length = pageLength(element, 5, 3, 12.0f);
        if (!need(length, element))
            return;
        const float h = std::clamp(*length, RTFImportMethods::MinPageSide, RTFImportMethods::MaxPageSide);
        if (h != *length)
            setLostData(element);
        const float delta = h - page.height;
        pages.setPageSize(kit::makeSize(page.width, h));
        pages.setBottomMargin(pages.bottomMargin() + delta);
        pages.setFooterTop(pages.footerTop() + delta);
        pages.setFooterBottom(pages.footerBottom() + delta);
    } else if (code == "HTM") {
        const std::optional<float> top = twipsToPoints(realArgument(element, 2));
        if (need(top, element))
            pages.setHeaderTop(std::clamp(*top, 0.0f, page.height));
    } else if (code == "HM ") {
        const std::optional<double> lines = realArgument(element, 1);
        // Example: 3 lines with a top margin of 72 put the header's bottom at 36.
        if (need(lines, element))
            pages.setHeaderBottom(std::clamp(pages.topMargin() - float(*lines * 12.0), 0.0f, page.height));
    } else if (code == "FBM") {
        const std::optional<float> bottom = twipsToPoints(realArgument(element, 2));
        if (need(bottom, element))
            pages.setFooterBottom(std::clamp(page.height - *bottom, 0.0f, page.height));
    } else if (code == "FM ") {
        const std::optional<double> lines = realArgument(element, 1);
        if (need(lines, element))
            pages.setFooterTop(std::clamp(pages.bottomMargin() + float(*lines * 12.0), 0.0f, page.height));
    }
    // Every code in this group ends by keeping the margins inside the page and resizing the master
    // text items.
    if (keepMarginsInside(pages))
        setLostData(element);
    pages.resizeMasterTextItems();
}

int pageNumberFormat(long type)
{
    switch (type) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    case 5: return 2;
    default: return 0;
    }
}

void readPageNumbers(ICFImportState& state, ZynMarkupElement& element)
{
    if (!state.openingFile || !state.pages || element.isTerminator())
        return;
    const std::string& code = element.text();
    if (code == "SPN") {
        if (const std::optional<long> first = intArgument(element, 3))
            state.pages->setFirstPageNum(int(std::clamp(*first, -32768L, 32767L)));
        // SPN's number format is read only when a fifth argument is there.
        if (argumentCount(element) > 4)
            if (const std::optional<long> type = intArgument(element, 5))
                state.pages->setPageNumberFormat(pageNumberFormat(*type));
    } else if (code == "PNT") {
        const std::optional<long> type = intArgument(element, 2);
        if (need(type, element))
            state.pages->setPageNumberFormat(pageNumberFormat(*type));
    }
}

void cannotMapFontName(const std::string& name)
{
    // Reported on standard output, and the import goes on.
    std::printf("%s: Can't map fontname '%s'\n", "Scrivly", name.c_str());
}

void readFontTable(RTFContext& context, const ICFMarkupElement& element)
{
    const int count = element.parameterCount();
    if (count == 0)
        return;
    const std::optional<long> fonts = element.intParameter(1);
    const std::optional<long> fields = element.intParameter(2);
    // Argument 1 counts the fonts and argument 2 the fields per entry, which must be at least 2.
    if (!fonts || !fields || *fonts < 0 || *fields < 2) {
        setLostData(element);
        return;
    }
    for (long i = 0; i < *fonts; ++i) {
        // Entries that run past the arguments end the table.
        const long numberAt = i * *fields + 4;
        if (numberAt + 1 > count) {
            setLostData(element);
            return;
        }
        const std::optional<long> number = element.intParameter(int(numberAt));
        const std::optional<std::string_view> name = element.parameter(int(numberAt + 1));
        if (!number || *number < 0 || *number > 0xFFFF || !name) {
            setLostData(element);
            continue;
        }
        const std::string mapped = RTFContext::mapImportFontName(std::string(*name));
        kit::Font* font = nullptr;
        // The name is tried through the font-name maps, then as mapped, then the body font is
        // used, all at 12 points.
        if (const std::optional<std::string> face = RTFFontNames::importFontName(std::string(*name), RTFContext::maps()))
            font = kit::Font::fontWithName(*face, 12.0f);
        if (!font)
            font = kit::Font::fontWithName(mapped, 12.0f);
        if (!font) {
            cannotMapFontName(mapped);
            font = context.bodyFont();
        }
        if (font)
            context.addFont(font, int(*number));
    }
}

void endStyleDefinition(ICFImportState& state, ZynDispatchTable& table, ZynImportRun& run)
{
    // A definition that ends before its SEP still has its codes unregistered.
    if (!state.sawSEP && state.theStyle) {
        ICFImportMethods::unregisterStyle(table, state.theStyle);
        state.sawSEP = true;
    }
    state.theStyle = nullptr;
    state.processingStyles = false;
    run.setProcessingStyles(false);
    StyleParagraph::setForceParagraphStyleDefinitions(false);
}

void setupTables(RTFContext& context, ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    ICFImportState* state = icfStateOf(element);
    ZynDispatchTable* table = icfTableOf(element);
    const ICFMarkupElement* icf = argumentsOf(element);
    if (!run || !state || !table || !icf)
        return;
    const std::string& code = element.text();
    if (code == "FDT" && !element.isTerminator()) {
        // Each FDT replaces the whole font list.
        context.emptyFontList();
        readFontTable(context, *icf);
    } else if (code == "SYT" && element.isIntroducer()) {
        // A definition still open ends first.
        if (state->theStyle || state->processingStyles)
            endStyleDefinition(*state, *table, *run);
        const std::optional<long> index = icf->intParameter(2);
        const std::optional<std::string_view> name = icf->parameter(1);
        auto style = std::make_unique<StyleParagraphNamed>();
        StyleParagraphNamed* defined = style.get();
        // Only a number from 1 to 0xFFFF with a name gives a named style owned by the context. Any
        // other style is owned by the state, so theStyle stays valid while the definition is read.
        if (index && *index > 0 && *index <= 0xFFFF && name && !name->empty()) {
            style->setStyleName(std::string(*name));
            context.adoptStyle(std::move(style), int(*index));
        } else {
            // Number 0 ("No Style") or a style without a name or number:
            // read, never a named style of the document.
            state->unnamedStyles.push_back(std::move(style));
        }
        state->theStyle = defined;
        // The style's codes are dispatched to it until SEP or the end of the definition.
        ICFImportMethods::registerStyle(*table, defined);
        state->sawSEP = false;
        state->processingStyles = true;
        run->setProcessingStyles(true);
        StyleParagraph::setForceParagraphStyleDefinitions(true);
    } else if (code == "SYT" && element.isTerminator()) {
        endStyleDefinition(*state, *table, *run);
    } else if (code == "SEP" && !element.isTerminator()) {
        if (!state->sawSEP && state->theStyle) {
            ICFImportMethods::unregisterStyle(*table, state->theStyle);
            state->sawSEP = true;
        }
        // After SEP, processingStyles stays on until the SYT terminator.
        StyleParagraph::setForceParagraphStyleDefinitions(false);
    }
}

void readUnsupported(RTFContext& context, ZynMarkupElement& element)
{
    if (element.isTerminator())
        return;
    // Both the context and the element record the loss.
    context.setLostDataDuringImport(true);
    setLostData(element);
}

} // namespace

void ICFImportMethods::registerStyle(ZynDispatchTable& table, kit::Object* target)
{
    registerGroup(table, target, ICFGroup::ParagraphStyle);
    registerGroup(table, target, ICFGroup::Ruler);
    registerGroup(table, target, ICFGroup::CharacterStyle);
}

void ICFImportMethods::unregisterStyle(ZynDispatchTable& table, kit::Object* target)
{
    // Unregistered in the reverse of registerStyle's order.
    unregisterGroup(table, target, ICFGroup::CharacterStyle);
    unregisterGroup(table, target, ICFGroup::Ruler);
    unregisterGroup(table, target, ICFGroup::ParagraphStyle);
}

void ICFImportMethods::registerTextFlow(ZynDispatchTable& table, TextFlow& flow, ICFImportState& state)
{
    registerGroup(table, &flow, ICFGroup::Table);
    registerGroup(table, &flow, ICFGroup::Text);
    registerGroup(table, &flow, ICFGroup::ParagraphControl);
    registerGroup(table, &flow, ICFGroup::Autonumber);
    registerStyle(table, &flow);
    // Each flow starts with no table and a fresh level one deeper.
    state.mostRecentTable = nullptr;
    ++state.flowNestLevel;
    state.level() = ICFImportState::FlowLevel{};
}

void ICFImportMethods::unregisterTextFlow(ZynDispatchTable& table, TextFlow& flow, ICFImportState& state)
{
    unregisterStyle(table, &flow);
    unregisterGroup(table, &flow, ICFGroup::Autonumber);
    unregisterGroup(table, &flow, ICFGroup::ParagraphControl);
    unregisterGroup(table, &flow, ICFGroup::Text);
    unregisterGroup(table, &flow, ICFGroup::Table);
    // The level is not restored here. The count never goes below 0.
    if (state.flowNestLevel > 0)
        --state.flowNestLevel;
}

ICFImportState& ICFImportMethods::registerHandlersFor(ICFImportFormat format, ZynImportRun& run,
                                                     ZynDispatchTable& table)
{
    LayoutDocument& document = run.document();
    auto owned = std::make_unique<ICFImportState>();
    ICFImportState& state = *owned;
    state.format = format;
    state.activeDocument = &document;
    state.openingFile = run.options().openingFile;
    // Pasted text leaves the document's margins and numbering alone.
    state.sawFirstRSM = !state.openingFile;
    state.PNDCount = state.openingFile ? 0 : 1;
    // The run owns the state; the reference returned stays valid for the run's life.
    run.setReaderState(std::move(owned));

    registerGroup(table, &state, ICFGroup::Document);
    registerGroup(table, &state, ICFGroup::Graphic);
    // Our own writer's embedded pictures, and the end of a placed one.
    table.registerObject(&state, ZynHandler::selector("__readICFGraphic:"), "PCT");
    // PCT and APF go to the same graphic handler as the Graphic group.
    table.registerObject(&state, ZynHandler::selector("__readICFGraphic:"), "APF");
    registerGroup(table, &run.context(), ICFGroup::TableSetup);
    registerGroup(table, &run.context(), ICFGroup::Unsupported);
    // Only a document with an active text flow gets the text groups at the start.
    if (TextFlow* flow = document.selection().activeTextFlow())
        registerTextFlow(table, *flow, state);
    if (state.openingFile)
        run.context().emptyStyleList();
    if (const RTFImportMethods::PageSetupMaker& maker = RTFImportMethods::pageSetupMaker())
        state.pages = maker(document);
    // Header and footer codes need a page setup. Margins, paper and page numbers also need an
    // opened file.
    if (state.pages) {
        registerGroup(table, &state, ICFGroup::HeaderFooter);
        if (state.openingFile) {
            registerGroup(table, &state, ICFGroup::MarginPaper);
            registerGroup(table, &state, ICFGroup::PageNumber);
        }
    }
    return state;
}

void ICFImportMethods::registerDocument(ZynImportRun& run, ZynDispatchTable& table)
{
    registerHandlersFor(ICFImportFormat::ICF, run, table);
}

void ICFImportMethods::install()
{
    // The handlers are added once per process, while the reader's hooks are set on every call.
    static const bool installed = [] {
        RTFImportMethods::install(); // the paragraph step before a character, and the shared helpers
        addHandler<TextFlow>("_readICFTextInfo:", &readText);
        addHandler<StyleChar>("_readICFCharacterStyleInfo:", &readCharStyle);
        addHandler<StyleParagraph>("_readICFCharacterStyleInfo:", &readParagraphCharStyle);
        addHandler<TextFlow>("_readICFCharacterStyleInfo:", &readFlowCharStyle);
        addHandler<StyleParagraph>("_readICFParagraphStyleInfo:", &readParagraphStyleOnly);
        addHandler<TextFlow>("_readICFParagraphStyleInfo:", &readFlowParagraphStyle);
        addHandler<StyleParagraph>("_readICFTabAndIndentInfo:", &readStyleTabAndIndent);
        addHandler<TextFlow>("_readICFTabAndIndentInfo:", &readFlowTabAndIndent);
        addHandler<TextFlow>("_readICFParagraphControlInfo:", &readParagraphControl);
        addHandler<TextFlow>("_readICFAutonumberInfo:", &readAutonumber);
        addHandler<TextFlow>("_readICFTableInfo:", &readTable);
        addHandler<ICFImportState>("__readICFDocumentInfo:", &readDocumentInfo);
        addHandler<ICFImportState>("__readICFGraphic:", &readGraphic);
        addHandler<ICFImportState>("__readICFHeaderFooterInfo:", &readHeaderFooter);
        addHandler<ICFImportState>("__readICFMarginAndPaperInfo:", &readMarginAndPaper);
        addHandler<ICFImportState>("__readICFPageNumberInfo:", &readPageNumbers);
        addHandler<RTFContext>("__setupICFTables:", &setupTables);
        addHandler<RTFContext>("__readUnsupportedICFKeyword:", &readUnsupported);
        return true;
    }();
    (void)installed;
    LayoutDocumentIOMethods::Reader& reader = LayoutDocumentIOMethods::icfReader();
    reader.registerWithMarkupDispatcher = &ICFImportMethods::registerDocument;
    reader.resolveRTFStyleListFrom = &RTFImportMethods::resolveRTFStyleListFrom;
}

bool ICFImportMethods::openICFFile(LayoutDocument& document, const std::string& path, bool* lostData,
                                   std::string* error)
{
    ICFFileSource source(path);
    std::string why;
    // The file is read whole before dispatching, so a read failure stops before the document is
    // touched.
    if (!source.open(&why)) {
        if (error)
            *error = "The file cannot be read: " + why + ".";
        return false;
    }
    try {
        if (!LayoutDocumentIOMethods::dispatchICFSource(document, source, lostData, ZynImportOptions{true, nullptr})) {
            if (error)
                *error = "The file could not be read.";
            return false;
        }
    } catch (const kit::Exception& exception) {
        // A document closed during the import gives false with a message. Any other exception
        // propagates.
        if (exception.name() == LayoutDocumentIOMethods::ClosedDuringImport) {
            if (error)
                *error = "The document was closed while it was read.";
            return false;
        }
        throw;
    }
    return true;
}

bool ICFImportMethods::openInterchangeContents(LayoutDocument& document, const ZynDocumentContents& contents,
                                               bool* lostData, std::string* error)
{
    const std::optional<std::string> name = contents.documentFilename();
    if (!name) {
        if (error)
            *error = "The contents name no file.";
        return false;
    }
    struct RemoveTemporary {
        std::string path;
        bool remove;
        ~RemoveTemporary()
        {
            if (remove)
                ::unlink(path.c_str());
        }
    } removal{*name, contents.interchangeFileIsTemporary()};
    return openICFFile(document, *name, lostData, error);
}

bool ICFImportMethods::pasteICF(LayoutDocument& document, ICFByteSource& source, bool* lostData)
{
    try {
        // A paste reports only success or failure, with no message.
        return LayoutDocumentIOMethods::dispatchICFSource(document, source, lostData, ZynImportOptions{false, nullptr});
    } catch (const kit::Exception& exception) {
        if (exception.name() == LayoutDocumentIOMethods::ClosedDuringImport)
            return false;
        throw;
    }
}
