#include "bundles/convala/html/HTMLImportMethods.h"

#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "document/LayoutDocument.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cstdio>

using rtfimport::registerList;
using rtfimport::unregisterList;

const char* const HTMLImportMethods::documentHTMLKeywordList[] = {"HTML", nullptr};
const char* const HTMLImportMethods::footnoteHTMLKeywordList[] = {nullptr};
const char* const HTMLImportMethods::graphicHTMLKeywordList[] = {"APO", "PDS", "IGR", nullptr};
const char* const HTMLImportMethods::infoHTMLKeywordList[] = {nullptr};
const char* const HTMLImportMethods::tableSetupHTMLKeywordList[] = {"FDT", "SYT", "SEP", nullptr};
const char* const HTMLImportMethods::unsupportedHTMLKeywordList[] = {"FNT", "FTN", "DIM", "XFR",
                                                                    "TOA", "SLN", "DMC", nullptr};
const char* const HTMLImportMethods::tableHTMLKeywordList[] = {"CDS", "BCM", "ECM", "BRO", "BCO", "HCB", "SCB", nullptr};
const char* const HTMLImportMethods::textHTMLKeywordList[] = {"zyntext", "P",   "A",   "NLN", "TAB", "HHC",
                                                              "HHL",     "HHP", "NBR", "PPN", "PLN", "DTF",
                                                              "AFR",     "XRF", "ITR", nullptr};
// The headings, and the block elements that shape paragraphs.
const char* const HTMLImportMethods::paragraphHTMLKeywordList[] = {
    "H1",      "H2",     "H3",       "H4",         "H5",     "H6",      "ADDRESS", "ARTICLE", "ASIDE",
    "BLOCKQUOTE", "BR",  "CAPTION",  "CENTER",     "DD",     "DETAILS", "DIALOG",  "DIR",     "DIV",
    "DL",      "DT",     "FIELDSET", "FIGCAPTION", "FIGURE", "FOOTER",  "FORM",    "HEADER",  "HGROUP",
    "HR",      "LI",     "MAIN",     "MENU",       "NAV",    "OL",      "PRE",     "SECTION", "SUMMARY",
    "TABLE",   "TD",     "TH",       "TR",         "UL",     nullptr};
const char* const HTMLImportMethods::autonumberHTMLKeywordList[] = {"PND", "PGN", "EPN", "CMT", nullptr};
// LNH stands twice, as in the interchange list.
const char* const HTMLImportMethods::paragraphStyleHTMLKeywordList[] = {
    "BCA", "BKP", "BRA", "BRJ", "ERJ", "CTX", "ECT", "CEP", "KEP", "KWN", "LNH", "LPI",
    "LNH", "RSP", "SAF", "SBF", "SBO", "WON", "WOY", "BHP", "EHP", "PBC", "SHD", nullptr};
const char* const HTMLImportMethods::rulerHTMLKeywordList[] = {"RUL", "NTB", "IPS", "LMR", "LRT", "RSM",
                                                               "STM", "ETM", "RMI", "SLR", "SPI", nullptr};
const char* const HTMLImportMethods::charStyleHTMLKeywordList[] = {"B",   "I",   "TT",     "CITE", "CODE", "EM",
                                                                   "KBD", "SAMP", "STRONG", "VAR",  "SUP",  "SUB",
                                                                   nullptr};

namespace {

ZynImportRun* runOf(const ZynMarkupElement& element) { return dynamic_cast<ZynImportRun*>(element.dispatchRun()); }

HTMLImportState* stateOf(const ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    return run ? dynamic_cast<HTMLImportState*>(run->readerState()) : nullptr;
}

void setLostData(const ZynMarkupElement& element)
{
    if (ZynImportRun* run = runOf(element)) {
        run->setLostData(true);
        run->context().setLostDataDuringImport(true);
    }
}

kit::Font* bodyFont(const ZynMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    return run ? run->bodyFont() : nullptr;
}

bool isMonospaceTag(const std::string& name)
{
    return name == "TT" || name == "CODE" || name == "KBD" || name == "SAMP";
}

// An HTML handler of class T: only HTML elements reach it.
template <class T>
void addHTMLHandler(const char* name, void (*handler)(T&, HTMLMarkupElement&))
{
    ZynHandler::addMethod(
        name, &typeid(T), [](const kit::Object* target) { return dynamic_cast<const T*>(target) != nullptr; },
        [handler](kit::Object* target, kit::Object* first, kit::Object*) -> kit::Object* {
            auto* self = dynamic_cast<T*>(target);
            auto* element = dynamic_cast<HTMLMarkupElement*>(first);
            if (self && element)
                handler(*self, *element);
            return nullptr;
        });
}

// While a file is opened, the text read so far is laid out every so many
// bytes of the page, and the window tells how far the reading is.
void showProgress(TextFlow& flow, ZynImportRun& run, HTMLImportState& state)
{
    const HTMLMarkupStream* stream = state.stream;
    if (!stream)
        return;
    const long offset = static_cast<long>(stream->offset());
    if (offset <= run.dispatchThreshold())
        return;
    run.growHeapInHugePages();
    LayoutDocument& document = run.document();
    document.textServices().setDispatchingSuspended(true);
    // Only once a paragraph has ended since the last time: a page whose
    // text stands in one paragraph (DIVs without P) would otherwise lay
    // out the whole growing paragraph again every few kilobytes.
    if (state.openingFile && flow.paragraphCount() != state.paragraphsLaidOut) {
        // Text runs go in unmeasured (the end of the reading measures the
        // dirty paragraphs); paragraphs laid out now are measured first, or
        // they settle with words of no width, a line each, for good.
        for (int p = std::max(0, state.paragraphsLaidOut - 1); p < flow.paragraphCount(); ++p)
            if (TextParagraph* paragraph = flow.paragraphAtIndex(p); paragraph && paragraph->dirty())
                paragraph->recomputeAllWords();
        flow.recomputeUnsettled(nullptr, false);
        state.paragraphsLaidOut = flow.paragraphCount();
        if (offset > ZynImportRun::PackWordsFrom)
            state.packFrom =
                flow.packSettledWords(state.packFrom, flow.indexOfParagraph(flow.currentParagraph()));
    }
    const long length = std::max<long>(1, static_cast<long>(stream->length()));
    char status[32];
    std::snprintf(status, sizeof status, "%ld%%", offset * 100 / length);
    if (const auto& hook = RTFImportMethods::statusHook())
        hook(document, status);
    document.textServices().setDispatchingSuspended(false);
    run.setDispatchThreshold((offset / ZynImportRun::InitialDispatchThreshold + 1) *
                             ZynImportRun::InitialDispatchThreshold);
}

// An interchange code written as a tag goes to the interchange reader's
// handler of the same kind, as the interchange element it stands for: the
// code, and its parameters as arguments.
void forward(kit::Object& target, const char* selector, HTMLMarkupElement& element)
{
    ICFMarkupElement icf;
    icf.setText(element.text());
    std::string arguments;
    for (const std::string& parameter : element.parameters()) {
        arguments += parameter;
        arguments += '\x1f';
    }
    if (!arguments.empty())
        icf.setTextValue(arguments);
    icf.setDispatchRun(element.dispatchRun());
    if (const ZynHandler* handler = ZynHandler::selector(selector))
        handler->send(&target, &icf);
}

template <class T, const char* Selector>
void forwardTo(T& target, HTMLMarkupElement& element)
{
    forward(target, Selector, element);
}

constexpr char ICFTextInfo[] = "_readICFTextInfo:";
constexpr char ICFTableInfo[] = "_readICFTableInfo:";
constexpr char ICFAutonumberInfo[] = "_readICFAutonumberInfo:";
constexpr char ICFParagraphStyleInfo[] = "_readICFParagraphStyleInfo:";
constexpr char ICFTabAndIndentInfo[] = "_readICFTabAndIndentInfo:";
constexpr char ICFSetupTables[] = "__setupICFTables:";

bool skippingText(ICFImportState& state)
{
    return state.processingStyles || state.commentDepth > 0 || state.skippingNumberText || state.level().skipText;
}

// ---- The document's handlers: nothing of these reaches a page.

void readNothing(HTMLImportState&, HTMLMarkupElement&) {}

void readUnsupported(RTFContext& context, HTMLMarkupElement& element)
{
    context.setLostDataDuringImport(true);
    setLostData(element);
}

// ---- The flow's handlers.

// Headings and the other block elements end paragraphs.
void readParagraphControl(TextFlow& flow, HTMLMarkupElement& element)
{
    if (HTMLImportState* state = stateOf(element))
        HTMLImportMethods::blockTag(flow, element, *state);
}

// Whatever is written next goes after the breaks the blocks before it owe.
void beginContent(TextFlow& flow, const HTMLMarkupElement& element)
{
    if (HTMLImportState* state = stateOf(element))
        HTMLImportMethods::beginContent(flow, *state);
}

// A: a link keeps its text, underlined, after a merge token showing its
// address and a space, so that the address and the text stay words of
// their own wherever the text goes. An anchor without an address, or with
// one inside the page ("#..."), which the document does not keep, is its
// text alone.
void anchorTag(TextFlow& flow, HTMLMarkupElement& element)
{
    StyleChar* typing = flow.charStyle();
    if (element.isOff()) {
        if (typing)
            typing->modifyFontAttribute(StyleUnderlineFlag, false);
        return;
    }
    std::string address = element.attribute("href").value_or("");
    if (address.empty() || address.front() == '#')
        return;
    if (typing)
        typing->modifyFontAttribute(StyleUnderlineFlag, true);
    beginContent(flow, element);
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph)
        return;
    if (address.size() > HTMLImportMethods::MaxTokenText) {
        address.resize(HTMLImportMethods::MaxTokenText);
        setLostData(element);
    }
    TextWord* token = rtfimport::addSpecial(*paragraph, TextWordMergeToken, true);
    if (token) {
        token->setText(("\xAB" + address + "\xBB").c_str());
        // The blank as typed after a token: a word of its own.
        paragraph->addByte(' ', false, true);
    }
    if (HTMLImportState* state = stateOf(element))
        state->afterToken = token != nullptr;
}

// A run of text; in preformatted text each of its line ends ends a
// paragraph.
void addRun(TextFlow& flow, const std::string& text, const HTMLMarkupElement& element)
{
    HTMLImportState* state = stateOf(element);
    std::size_t from = 0;
    if (state && state->afterToken && text.rfind(' ', 0) == 0)
        from = 1;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (end > from) {
            beginContent(flow, element);
            if (HTMLImportMethods::addText(flow, text.substr(from, end - from)))
                setLostData(element);
        }
        if (end == text.size())
            break;
        if (state)
            HTMLImportMethods::lineEnd(*state);
        from = end + 1;
    }
}

void readTextInfo(TextFlow& flow, HTMLMarkupElement& element)
{
    HTMLImportState* state = stateOf(element);
    const std::string& name = element.text();
    if (name == "zyntext") {
        if (state && skippingText(*state))
            return;
        addRun(flow, element.parameterValue(), element);
        if (ZynImportRun* run = runOf(element); run && state)
            showProgress(flow, *run, *state);
    } else if (name == "P") {
        if (state)
            HTMLImportMethods::blockTag(flow, element, *state);
    } else if (name == "A") {
        anchorTag(flow, element);
    } else if (name != "ITR") {
        // The interchange text codes act as in the interchange format; ITR,
        // its merge token, is A's in HTML.
        beginContent(flow, element);
        forward(flow, ICFTextInfo, element);
    }
}

// An interchange code of the flow: it acts on the paragraph the text
// after it goes into.
template <const char* Selector>
void forwardAfterBreaks(TextFlow& flow, HTMLMarkupElement& element)
{
    if (HTMLImportState* state = stateOf(element)) {
        const HTMLImportState::Line line = state->line;
        HTMLImportMethods::beginContent(flow, *state);
        // A format code writes nothing: the new paragraph is still empty.
        if (line != HTMLImportState::Line::Text)
            state->line = line;
    }
    forward(flow, Selector, element);
}

// The leading a font change at the paragraph's start gives, by the last
// line spacing read.
void adjustLeading(TextFlow& flow, StyleParagraph& own, HTMLMarkupElement& element)
{
    ZynImportRun* run = runOf(element);
    const int spacing = run ? run->context().lastLineSpacing() : 0;
    if (spacing <= 0)
        return;
    const float leading = HTMLImportMethods::leadingForLineHeight(spacing, flow.font(), run->bodyFont());
    own.setLeading(leading);
    if (StyleParagraph* typing = flow.paragraphStyle())
        typing->setLeading(leading);
}

// A character tag goes to the typing style and, while nothing is written
// in the paragraph, to the paragraph's own style.
void readFlowCharacterStyle(TextFlow& flow, HTMLMarkupElement& element)
{
    HTMLImportState* state = stateOf(element);
    StyleParagraph* typing = flow.paragraphStyle();
    if (typing && typing->charStyle())
        HTMLImportMethods::applyCharacterTag(*typing->charStyle(), element, state);
    TextParagraph* paragraph = flow.currentParagraph();
    if (!paragraph || !paragraph->isCurrentAtLogicalFirstPoint())
        return;
    StyleParagraph* own = paragraph->paragraphStyle();
    if (!own || !own->charStyle() || own == typing)
        return;
    StyleChar& ownChar = *own->charStyle();
    const kit::Font* noted = ownChar.font();
    if (isMonospaceTag(element.text())) {
        // The paragraph's style follows the typing style: one remembered
        // font per tag, not one per style.
        if (typing && typing->charStyle() && typing->charStyle()->font())
            ownChar.setFont(typing->charStyle()->font());
    } else {
        HTMLImportMethods::applyCharacterTag(ownChar, element, nullptr);
    }
    if (ownChar.font() && ownChar.font() != noted)
        adjustLeading(flow, *own, element);
}

void readParagraphCharacterStyle(StyleParagraph& style, HTMLMarkupElement& element)
{
    if (style.charStyle())
        HTMLImportMethods::applyCharacterTag(*style.charStyle(), element, stateOf(element));
}

void readCharacterStyle(StyleChar& style, HTMLMarkupElement& element)
{
    HTMLImportMethods::applyCharacterTag(style, element, stateOf(element));
}

} // namespace

void HTMLImportMethods::applyCharacterTag(StyleChar& style, HTMLMarkupElement& element, HTMLImportState* state)
{
    const std::string& name = element.text();
    const bool on = !element.isOff();
    if (name == "B" || name == "STRONG") {
        style.setBoldface(on);
    } else if (name == "I" || name == "EM" || name == "CITE" || name == "VAR") {
        style.setItalic(on);
    } else if (name == "SUP" || name == "SUB") {
        // Raised or lowered as the Superscript and Subscript commands do it:
        // by half the font's ascent.
        const kit::Font* font = style.font() ? style.font() : bodyFont(element);
        const float half = on && font ? 0.5f * font->ascent() : 0.0f;
        style.setVertical(name == "SUP" || half == 0.0f ? half : -half);
    } else if (isMonospaceTag(name)) {
        if (!state)
            return;
        if (on) {
            if (state->monospaceFonts.size() >= HTMLImportState::MaxMonospaceDepth)
                return;
            kit::Font* replaced = style.font();
            const kit::Font* sized = replaced ? replaced : bodyFont(element);
            const float size = sized ? sized->pointSize() : 12.0f;
            kit::Font* courier = kit::Font::fontWithName("Courier", size);
            if (!courier)
                courier = kit::Font::userFixedPitchFontOfSize(size);
            if (!courier)
                return;
            state->monospaceFonts.push_back(replaced ? replaced : const_cast<kit::Font*>(sized));
            style.setFont(courier);
        } else if (!state->monospaceFonts.empty()) {
            kit::Font* back = state->monospaceFonts.back();
            state->monospaceFonts.pop_back();
            if (back)
                style.setFont(back);
        }
    }
}

bool HTMLImportMethods::addText(TextFlow& flow, const std::string& given)
{
    TextParagraph* paragraph = flow.currentParagraph();
    if (given.empty() || !paragraph)
        return false;
    // A word of more letters than a word may hold goes in as words of the
    // most it may, as in plain text.
    const TextWord* caret = paragraph->currentWord();
    std::string split;
    const bool wasSplit = rtfimport::splitOverlongWords(
        given, caret && !caret->isSpecial() ? std::size_t(caret->length()) : 0, split);
    const std::string& text = wasSplit ? split : given;
    // The run takes the typing format where the text before it has another
    // (or a single symbol's). The format in force is the nearest style entry
    // before the caret, looked for among the last words only: a paragraph
    // read from a page may hold a whole page's words, and a run must not
    // cost more as the paragraph grows. Beyond them the run notes its
    // format itself, which is always right.
    bool note = true;
    textPoint point{};
    flow.getCurrentTextPoint(&point);
    if (point.letter > 0 || point.word > 0) {
        textPoint back = point;
        paragraph->prevTextPoint(&back);
        const StyleChar* style = nullptr;
        bool known = false;
        int letter = back.letter;
        for (int w = back.word, steps = 0; w >= 0 && steps < 64 && !known; --w, ++steps) {
            const TextWord* word = paragraph->wordAtIndex(w);
            if (word && word->hasStyles()) {
                const int from = w == back.word && letter != TextWord::WholeWord
                                     ? std::min(letter, int(word->textLength()))
                                     : int(word->textLength());
                for (int i = from; i >= 0 && !known; --i)
                    if (const StyleChar* at = word->styleAt(i)) {
                        style = at;
                        known = true;
                    }
            }
            if (w == 0 && !known) {
                style = paragraph->charStyle();
                known = true;
            }
        }
        if (known)
            note = !style || style->isSingleSymbol() || style->differencesFromStyle(flow.charStyle()) != 0;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? 0 : text[i];
        if (!end && c != '\t' && c != ' ')
            continue;
        if (i > start) {
            const std::string piece = text.substr(start, i - start);
            flow.currentParagraph()->addString(piece.c_str(), note);
            note = false;
        }
        if (!end) {
            TextParagraph& current = *flow.currentParagraph();
            if (c == '\t')
                rtfimport::addSpecial(current, TextWordTab, true);
            else
                current.addByte(32, i == 0 || i + 1 == text.size(), true);
            note = false;
        }
        start = i + 1;
        if (!end)
            if (const std::size_t stop = rtfimport::addPlainStretch(*flow.currentParagraph(), text, start);
                stop > start) {
                start = stop;
                i = stop - 1;
            }
    }
    flow.currentParagraph()->setDirty(true);
    return wasSplit;
}

float HTMLImportMethods::leadingForLineHeight(int twips, const kit::Font* font, const kit::Font* bodyFont)
{
    const float height = float(twips) / 20.0f;
    if (!font)
        font = bodyFont;
    const float x = font ? font->xHeight() : 0.0f;
    return x < height ? StyleAutoLeading + height - x : StyleAutoLeading;
}

void HTMLImportMethods::registerStyleChar(ZynDispatchTable& table, kit::Object* target)
{
    registerList(table, target, "_readHTMLCharacterStyleInfo:", charStyleHTMLKeywordList);
}

void HTMLImportMethods::unregisterStyleChar(ZynDispatchTable& table, kit::Object* target)
{
    unregisterList(table, target, charStyleHTMLKeywordList);
}

void HTMLImportMethods::registerStyleParagraph(ZynDispatchTable& table, kit::Object* target)
{
    registerList(table, target, "_readHTMLParagraphStyleInfo:", paragraphStyleHTMLKeywordList);
    registerList(table, target, "_readHTMLTabAndIndentInfo:", rulerHTMLKeywordList);
}

void HTMLImportMethods::unregisterStyleParagraph(ZynDispatchTable& table, kit::Object* target)
{
    unregisterList(table, target, rulerHTMLKeywordList);
    // LNH stands twice: its second registration goes too.
    unregisterList(table, target, paragraphStyleHTMLKeywordList);
}

void HTMLImportMethods::registerTextFlow(ZynDispatchTable& table, kit::Object* flow)
{
    registerList(table, flow, "_readHTMLTableInfo:", tableHTMLKeywordList);
    registerList(table, flow, "_readHTMLTextInfo:", textHTMLKeywordList);
    registerList(table, flow, "_readHTMLParagraphControlInfo:", paragraphHTMLKeywordList);
    registerList(table, flow, "_readHTMLAutonumberInfo:", autonumberHTMLKeywordList);
    registerStyleParagraph(table, flow);
    registerStyleChar(table, flow);
}

void HTMLImportMethods::unregisterTextFlow(ZynDispatchTable& table, kit::Object* flow)
{
    unregisterList(table, flow, autonumberHTMLKeywordList);
    unregisterList(table, flow, paragraphHTMLKeywordList);
    unregisterList(table, flow, textHTMLKeywordList);
    unregisterList(table, flow, tableHTMLKeywordList);
    unregisterStyleParagraph(table, flow);
    unregisterStyleChar(table, flow);
}

void HTMLImportMethods::registerDocument(ZynImportRun& run, ZynDispatchTable& table, HTMLMarkupStream& stream)
{
    LayoutDocument& document = run.document();
    auto owned = std::make_unique<HTMLImportState>();
    HTMLImportState& state = *owned;
    state.activeDocument = &document;
    state.stream = &stream;
    state.openingFile = run.options().openingFile;
    // Pasted text leaves the document's margins and numbering alone.
    state.sawFirstRSM = !state.openingFile;
    state.PNDCount = state.openingFile ? 0 : 1;
    run.setReaderState(std::move(owned));
    if (state.openingFile)
        run.context().emptyStyleList();

    registerList(table, &state, "__readHTMLFootnote:", footnoteHTMLKeywordList);
    registerList(table, &state, "__readHTMLDocumentInfo:", documentHTMLKeywordList);
    registerList(table, &state, "__readHTMLGraphic:", graphicHTMLKeywordList);
    registerList(table, &state, "__readHTMLInfoInfo:", infoHTMLKeywordList);
    registerList(table, &run.context(), "__setupHTMLTables:", tableSetupHTMLKeywordList);
    registerList(table, &run.context(), "__readUnsupportedHTMLKeyword:", unsupportedHTMLKeywordList);
    if (TextFlow* flow = document.selection().activeTextFlow()) {
        registerTextFlow(table, flow);
        ++state.flowNestLevel;
        state.level() = ICFImportState::FlowLevel{};
        // Pasted into a paragraph's text, the first block starts a
        // paragraph of its own.
        if (const TextParagraph* paragraph = flow->currentParagraph())
            state.line = paragraph->isCurrentAtLogicalFirstPoint() ? HTMLImportState::Line::Empty
                                                                   : HTMLImportState::Line::Text;
    }
}

void HTMLImportMethods::unregisterDocument(ZynImportRun& run, ZynDispatchTable& table)
{
    auto* state = dynamic_cast<HTMLImportState*>(run.readerState());
    if (state) {
        unregisterList(table, state, footnoteHTMLKeywordList);
        unregisterList(table, state, documentHTMLKeywordList);
        unregisterList(table, state, graphicHTMLKeywordList);
        unregisterList(table, state, infoHTMLKeywordList);
    }
    unregisterList(table, &run.context(), tableSetupHTMLKeywordList);
    unregisterList(table, &run.context(), unsupportedHTMLKeywordList);
    if (TextFlow* flow = run.document().selection().activeTextFlow()) {
        unregisterTextFlow(table, flow);
        if (state && state->flowNestLevel > 0)
            --state->flowNestLevel;
    }
    if (state)
        state->activeDocument = nullptr;
}

void HTMLImportMethods::install()
{
    ICFImportMethods::install();
    addHTMLHandler<HTMLImportState>("__readHTMLDocumentInfo:", readNothing);
    addHTMLHandler<HTMLImportState>("__readHTMLFootnote:", readNothing);
    addHTMLHandler<HTMLImportState>("__readHTMLGraphic:", readNothing);
    addHTMLHandler<HTMLImportState>("__readHTMLInfoInfo:", readNothing);
    addHTMLHandler<RTFContext>("__readUnsupportedHTMLKeyword:", readUnsupported);
    addHTMLHandler<TextFlow>("_readHTMLTextInfo:", readTextInfo);
    addHTMLHandler<TextFlow>("_readHTMLParagraphControlInfo:", readParagraphControl);
    addHTMLHandler<TextFlow>("_readHTMLCharacterStyleInfo:", readFlowCharacterStyle);
    addHTMLHandler<TextFlow>("_readHTMLTableInfo:", forwardAfterBreaks<ICFTableInfo>);
    addHTMLHandler<TextFlow>("_readHTMLAutonumberInfo:", forwardAfterBreaks<ICFAutonumberInfo>);
    addHTMLHandler<TextFlow>("_readHTMLParagraphStyleInfo:", forwardAfterBreaks<ICFParagraphStyleInfo>);
    addHTMLHandler<TextFlow>("_readHTMLTabAndIndentInfo:", forwardAfterBreaks<ICFTabAndIndentInfo>);
    addHTMLHandler<StyleParagraph>("_readHTMLParagraphStyleInfo:", forwardTo<StyleParagraph, ICFParagraphStyleInfo>);
    addHTMLHandler<StyleParagraph>("_readHTMLTabAndIndentInfo:", forwardTo<StyleParagraph, ICFTabAndIndentInfo>);
    addHTMLHandler<RTFContext>("__setupHTMLTables:", forwardTo<RTFContext, ICFSetupTables>);
    addHTMLHandler<StyleParagraph>("_readHTMLCharacterStyleInfo:", readParagraphCharacterStyle);
    addHTMLHandler<StyleChar>("_readHTMLCharacterStyleInfo:", readCharacterStyle);

    LayoutDocumentIOMethods::htmlReader().registerWithHTMLMarkupDispatcher = registerDocument;
    LayoutDocumentIOMethods::htmlReader().unregisterWithHTMLMarkupDispatcher = unregisterDocument;
}
