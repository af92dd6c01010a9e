// The document editing protocol (flow focus, commands, find, styles,
// layout), the character attribute and header/footer protocols, and
// pasting RTF or plain text into the document.

#include "app/Layvane.h"
#include "app/ScrivlyDocument.h"
#include "appkit/MenuItem.h"
#include "bundles/remotix/APIOverride.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/SYAsciiToRTFStream.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "bundles/remotix/ScrivlyRemoteFlow.h"
#include "bundles/remotix/ScrivlyRemoteSelection.h"
#include "bundles/remotix/ScrivlyRemoteStyle.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/Pasteboard.h"
#include "document/Guide.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "panels/PanelFind.h"
#include "text/TextFinder.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "view/PageView.h"

namespace {

using K = ArgKind;
// Both protocol tables register their operations under the Document proxy kind.
constexpr auto Doc = RemoteProxy::Document;

// The sizes a font may take here: those the font panel offers.
constexpr float MinFontSize = 1.0f;
// Font sizes outside this range raise in fontNamed.
constexpr float MaxFontSize = 999.0f;

ScrivlyRemoteDocument& self(RemoteCall& c)
{
    return c.self<ScrivlyRemoteDocument>();
}

LayoutDocument& document(RemoteCall& c)
{
    LayoutDocument* d = self(c).document();
    if (!d)
        kit::Exception::raise("NSInvalidArgumentException", "the document is closed");
    return *d;
}

// This raises for documents that are not ScrivlyDocument, so column and margin operations fail on
// other document kinds.
ScrivlyDocument& wp(RemoteCall& c)
{
    ScrivlyDocument* d = self(c).wordProcessorDocument();
    if (!d)
        kit::Exception::raise("NSInvalidArgumentException", "not a word-processor document");
    return *d;
}

// The whole operation stops with an exception when the document has no page view.
PageView& view(RemoteCall& c)
{
    PageView* v = self(c).mainView();
    if (!v)
        kit::Exception::raise("NSInvalidArgumentException", "the document has no page view");
    return *v;
}

// A menu command of the document's page view, sent as the menu sends it.
void command(std::vector<RemoteOperation>& t, const char* selector, const char* viewCommand, bool refresh,
             bool edits, std::vector<ArgKind> args = {})
{
    // The selector string is copied into the closure, so the table does not depend on the lifetime
    // of the caller's C string.
    std::string send = viewCommand;
    t.push_back({selector, Doc, std::move(args), [send, refresh](RemoteCall& c) {
                     // The command reaches the view with a null sender, and the refresh flag
                     // decides whether the active frame is redrawn afterwards.
                     view(c).performSelector(send, nullptr);
                     if (refresh)
                         self(c).refresh();
                 }, edits});
}

// ---- Find and replace, on the document's own page view and the first
// frame selected there, as the find panel takes them from the view it acts on.

TextItem* selectedFrame(RemoteCall& c)
{
    // Find and replace act on the first selected text item, not on the proxy's focused flow.
    LayoutDocument* d = self(c).document();
    return d ? d->paragraphs().firstSelectedTextItem() : nullptr;
}

// The flow searched: only while the view edits text, after the alert when
// it does not.
TextFlow* searchedFlow(RemoteCall& c)
{
    // When the view is not editing, the user gets a beep and an alert, and the search does not
    // run. Even while editing, the result is null when no frame is selected or the frame has no
    // flow.
    PageView* v = self(c).mainView();
    if (!v || !v->isEditing()) {
        kit::beep();
        const Services* strings = self(c).document() ? self(c).document()->services() : nullptr;
        kit::runAlertPanel(stringFor(strings, "Find"), stringFor(strings, "NoTextPoint"), "", "", "");
        return nullptr;
    }
    TextItem* frame = selectedFrame(c);
    return frame ? frame->flow() : nullptr;
}

// The user's Ignore Case switch, read from the find panel when it is made
// (off until then, as a new panel shows it); the panel is never made for it.
bool ignoresCase(RemoteCall& c)
{
    // The false argument asks for the panel without making it, so no find panel is created just to
    // read the switch.
    Layvane* application = c.api.scrivly();
    auto* panel = application ? dynamic_cast<PanelFind*>(application->panel("findPanel", false)) : nullptr;
    return panel && panel->ignoresCase();
}

bool isMainDocument(RemoteCall& c)
{
    Layvane* application = c.api.scrivly();
    return application && self(c).document() && application->mainDocument() == self(c).document();
}

void notifyView(RemoteCall& c)
{
    if (LayoutDocument* d = self(c).document())
        d->display().notifyUpdate(self(c).mainView(), static_cast<const std::vector<kit::Object*>*>(nullptr));
}

// The result is 1 when the text was found, and 0 for unsearchable text, no flow, a search that did
// not run, or no match. With display on, the finder gets the view, the match's end is scrolled
// into view, and the view is notified even after a search that found nothing.
int findText(RemoteCall& c, const std::string& text, int direction, bool fromStart, bool wholeWord, bool display)
{
    if (!TextFinder::isSearchableText(text))
        return 0;
    TextFlow* flow = searchedFlow(c);
    if (!flow)
        return 0;
    PageView* v = self(c).mainView();
    TextFindOptions options;
    options.direction = direction;
    options.wholeWord = wholeWord;
    options.ignoreCase = ignoresCase(c);
    const TextFinder::Search search = TextFinder(*flow).find(text, options, fromStart, display ? v : nullptr);
    if (!search.searched)
        return 0;
    if (display) {
        if (search.found) {
            flow->scrollCurrentWordToVisible(flow->item(search.found->end), v);
            // The font panel shows the user's main document only.
            if (TextSelection* selection = flow->textSelection(); selection && isMainDocument(c))
                selection->updateFontPanel();
        }
        notifyView(c);
    }
    return search.found ? 1 : 0;
}

// An unacceptable replacement, or no selected frame with a flow, is ignored without a beep. The
// finder's result is discarded.
void replaceSelection(RemoteCall& c, const std::string& text, bool display)
{
    TextItem* frame = selectedFrame(c);
    if (!frame || !frame->flow() || !TextFinder::isAcceptableText(text))
        return;
    (void)TextFinder(*frame->flow()).replaceSelection(text, frame, display);
    if (display)
        notifyView(c);
}

// A beep without a search marks each refusal: unsearchable find text, unacceptable replacement
// text, or, while case is ignored, a replacement equal to the find text. A replace-all that
// changes nothing beeps too.
void replaceAll(RemoteCall& c, const std::string& find, const std::string& replacement)
{
    if (!TextFinder::isSearchableText(find) || !TextFinder::isAcceptableText(replacement)) {
        kit::beep();
        return;
    }
    const bool ignoreCase = ignoresCase(c);
    if (ignoreCase && TextFinder::equalIgnoringCase(find, replacement)) {
        kit::beep();
        return;
    }
    TextFlow* flow = searchedFlow(c);
    if (!flow)
        return;
    if (document(c).paragraphs().replaceAllInFlow(*flow, find, replacement, ignoreCase, self(c).mainView()) == 0)
        kit::beep();
}

kit::Font* fontNamed(const std::string& name, float size)
{
    // The negated form also refuses NaN, since NaN fails both comparisons. A size of 0.5 raises
    // here before any font is looked up.
    if (!(size >= MinFontSize && size <= MaxFontSize))
        kit::Exception::raise("NSRangeException", "a font size outside 1 to 999 points");
    kit::Font* font = kit::Font::fontWithName(name, size);
    if (!font)
        kit::Exception::raise("NSInvalidArgumentException", "no font is named " + name);
    return font;
}

// The format is stored before documentWillSave runs, so it stays on the document even when the
// save is vetoed or writes nothing.
bool saveIn(RemoteCall& c, const std::string& format, const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos || path.size() > 4096)
        kit::Exception::raise("NSInvalidArgumentException", "not a path");
    LayoutDocument& d = document(c);
    // The format stays for later saves.
    d.setFileFormat(format);
    if (!d.documentWillSave(path))
        return false;
    const bool saved = d.saveFile(path, false);
    // A save that wrote nothing leaves the document edited: only a written
    // file is told as saved.
    if (saved)
        d.documentDidSave(path);
    return saved;
}

// The caret goes to the first or last text point of the flow that activeFlow gives. With the focus
// at -1 nothing happens.
void putCaretAt(RemoteCall& c, bool atEnd)
{
    TextFlow* flow = self(c).activeFlow();
    if (!flow)
        return;
    textPoint point{};
    // The same point is passed as both ends, so the selection is collapsed to a caret at that
    // point before it becomes the current point.
    atEnd ? flow->lastTextPoint(&point) : flow->firstTextPoint(&point);
    flow->drawAndSetSelectionType(0, &point, &point, false, self(c).mainView(), 20);
    flow->setCurrentPoint(&point);
}

// The attribute changes only while a flow is focused and the active frame has a flow. The refresh
// runs either way.
void setFontAttribute(RemoteCall& c, int attribute, bool on)
{
    if (self(c).currentFlow() != -1)
        if (TextItem* item = self(c).activeTextItem(); item && item->flow())
            TextFlowAPIOverride::setFontAttribute(*item->flow(), attribute, on, item);
    self(c).refresh();
}

void setTrait(RemoteCall& c, int tag, bool on)
{
    // The API's single fake menu item is given a new tag on each call and sent as the sender, as a
    // font menu item would be.
    kit::MenuItem* item = c.api.fakeMenuItem();
    item->setTag(tag);
    view(c).performSelector(on ? "addFontTrait:" : "removeFontTrait:", item);
    self(c).refresh();
}

void insertHeaderOrFooter(RemoteCall& c, int type, int masterFlags)
{
    // The optional name in argument 0 is set only when a frame was inserted.
    TextItem* frame = PageViewAPIOverride::insertHeaderFooter(view(c), type, masterFlags);
    if (frame && c.os(0))
        frame->setName(*c.os(0));
    self(c).refresh();
}

void paste(RemoteCall& c, const std::string& rtf)
{
    TextItem* item = self(c).activeTextItem();
    if (!item)
        kit::Exception::raise("NSInvalidArgumentException", "no text frame is being edited");
    // The uniquely named pasteboard is released by the Release guard's destructor. That also
    // covers the raise below when the paste fails.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    // The pasteboard goes however the paste ends.
    struct Release {
        kit::Pasteboard& pboard;
        ~Release() { pboard.releaseGlobally(); }
    } release{pboard};
    pboard.declareTypes({kit::RTFPboardType}, nullptr);
    pboard.setData(rtf, kit::RTFPboardType);
    if (!item->paste(pboard, false, self(c).mainView()))
        kit::Exception::raise("ScrivlyPasteException", "the text could not be pasted");
    self(c).refresh();
}

} // namespace

void addDocumentEditingOperations(std::vector<RemoteOperation>& t)
{
    // mainFlowRemote is focusOnFlow with 0, the main text frame of the active page.
    t.push_back({"mainFlowRemote", Doc, {}, [](RemoteCall& c) { c.answer(self(c).focusOnFlow(0)); }});
    t.push_back({"focusOnFlow:", Doc, {K::Int}, [](RemoteCall& c) { c.answer(self(c).focusOnFlow(c.i(0))); }});
    t.push_back({"currentFlow", Doc, {}, [](RemoteCall& c) { c.answer(self(c).currentFlow()); }});
    t.push_back({"beginningOfCurrentFlow", Doc, {}, [](RemoteCall& c) { putCaretAt(c, false); }});
    t.push_back({"endOfCurrentFlow", Doc, {}, [](RemoteCall& c) { putCaretAt(c, true); }});
    // Every paragraph of the active frame's flow is marked dirty and its words recomputed before
    // the flow recomputes its dirty paragraphs. The document is then redrawn and marked edited.
    // Without an active flow nothing changes.
    t.push_back({"recompute", Doc, {}, [](RemoteCall& c) {
                     TextItem* item = self(c).activeTextItem();
                     TextFlow* flow = item ? item->flow() : nullptr;
                     if (!flow)
                         return;
                     for (const auto& p : flow->paragraphList()) {
                         p->setDirty(true);
                         p->recomputeAllWords();
                     }
                     flow->recomputeAllDirtyParagraphs();
                     document(c).display().notifyUpdate(document(c).display().mainView(), nullptr);
                     document(c).setEdited(true);
                 }, Edits});
    t.push_back({"getSelection", Doc, {}, [](RemoteCall& c) { c.answer(self(c).getSelection()); }});
    // The argument is not read, and an existing selection proxy is synchronized with -1. Without a
    // proxy the call does nothing.
    t.push_back({"setSelection:", Doc, {K::Any}, [](RemoteCall& c) {
                     if (const auto& selection = self(c).selection())
                         selection->_synchronizeSel(-1);
                 }});
    // Each save operation below stores its format name on the document through saveIn, which is
    // why later saves keep it.
    t.push_back({"saveToASCII:", Doc, {K::String}, [](RemoteCall& c) { c.answerBool(saveIn(c, "ascii", c.s(0))); }});
    t.push_back({"saveToRTF:", Doc, {K::String},
                 [](RemoteCall& c) { c.answerBool(saveIn(c, "Rich Text Format (rtf)", c.s(0))); }});
    t.push_back({"saveToRTFD:", Doc, {K::String},
                 [](RemoteCall& c) { c.answerBool(saveIn(c, "Rich Text Format Directory (rtfd)", c.s(0))); }});
    t.push_back({"saveToFile:documentFormat:", Doc, {K::String, K::String},
                 [](RemoteCall& c) { c.answerBool(saveIn(c, c.s(1), c.s(0))); }});
    // The refresh flag is on only where the command changes the text shown, and the edits flag is
    // on only where the command changes the document.
    command(t, "selectAll", "selectAll:", true, false);
    command(t, "setParagraphDefaultFont", "setParagraphDefaultFont:", true, Edits);
    command(t, "insertPageBreak", "insertPageBreak:", true, Edits);
    command(t, "insertPageNumber", "insertPageNumber:", true, Edits);
    command(t, "insertTotalPages", "insertLastPageNumber:", true, Edits);
    command(t, "cutPB", "cut:", true, Edits);
    command(t, "pastePB", "paste:", true, Edits);
    command(t, "pasteFont", "pasteFont:", false, Edits);
    command(t, "pasteRuler", "pasteRuler:", false, Edits);
    command(t, "copyPB", "copy:", true, false);
    command(t, "copyFont", "copyFont:", false, false);
    command(t, "copyRuler", "copyRuler:", false, false);
    // The view's two toggles of what the document shows, sent to the
    // document as the view sends them.
    t.push_back({"showGraphics:", Doc, {K::Any},
                 [](RemoteCall& c) { document(c).display().toggleShowGraphics(nullptr); }});
    t.push_back({"showGuides:", Doc, {K::Any}, [](RemoteCall& c) { document(c).display().toggleShowGuides(nullptr); }});
    for (const char* sent : {"toggleRulers:", "toggleInfoBar:"})
        command(t, sent, sent, false, false, {K::Any});
    for (const char* sent : {"alignCenter:", "alignSelJustify:", "alignLeft:", "alignRight:", "changeCase:",
                             "convertSelLowerCase:", "convertSelMixedCase:", "convertSelUpperCase:",
                             "decreasePointSize:", "increasePointSize:", "unscript:", "superscript:", "subscript:"})
        command(t, sent, sent, false, Edits, {K::Any});
    t.push_back({"toggleTextMarkers:", Doc, {K::Any},
                 [](RemoteCall& c) { document(c).display().toggleTextMarkers(nullptr); }});
    t.push_back({"nilSelection", Doc, {}, [](RemoteCall& c) {
                     if (const auto& selection = self(c).selection())
                         selection->_synchronizeSel(1);
                 }});

    // ---- Find and replace, in this document whichever is main.
    t.push_back({"findString:replaceWith:wholeWord:select:", Doc, {K::String, K::OptString, K::Bool, K::Bool},
                 [](RemoteCall& c) {
                     // The search always runs forward and not from the start. The replacement goes
                     // in only after a match, and only when one was given.
                     const int found = findText(c, documentTextFromWire(c.s(0)), 1, false, c.b(2), c.b(3));
                     if (found && c.os(1))
                         replaceSelection(c, documentTextFromWire(*c.os(1)), c.b(3));
                     c.answer(found);
                 }, Edits});
    t.push_back({"findString:direction:fromStart:wholeWord:select:", Doc, {K::String, K::Int, K::Bool, K::Bool, K::Bool},
                 [](RemoteCall& c) {
                     c.answer(findText(c, documentTextFromWire(c.s(0)), c.i(1), c.b(2), c.b(3), c.b(4)));
                 }});
    t.push_back({"findString:select:", Doc, {K::String, K::Bool}, [](RemoteCall& c) {
                     c.answer(findText(c, documentTextFromWire(c.s(0)), 1, false, false, c.b(1)));
                 }});
    t.push_back({"replaceSelectionWith:select:", Doc, {K::OptString, K::Bool}, [](RemoteCall& c) {
                     if (c.os(0))
                         replaceSelection(c, documentTextFromWire(*c.os(0)), c.b(1));
                 }, Edits});
    t.push_back({"findAllStrings:replaceWith:", Doc, {K::OptString, K::OptString}, [](RemoteCall& c) {
                     if (c.os(0) && c.os(1))
                         replaceAll(c, documentTextFromWire(*c.os(0)), documentTextFromWire(*c.os(1)));
                 }, Edits});

    // ---- Fonts.
    t.push_back({"setFont:size:", Doc, {K::String, K::Float}, [](RemoteCall& c) {
                     // The font is checked before the flow, so a bad name or size raises even when
                     // no flow is focused.
                     kit::Font* font = fontNamed(c.s(0), c.f(1));
                     if (TextFlow* flow = self(c).activeFlow())
                         flow->setFont(font, self(c).activeTextItem());
                 }, Edits});
    // The size goes to the output argument and the name is answered. Both are 0 and an empty
    // string when no flow or character font is found.
    t.push_back({"getFontAndSize:", Doc, {K::Any}, [](RemoteCall& c) {
                     TextFlow* flow = self(c).activeFlow();
                     kit::Font* font = flow && flow->charStyle() ? flow->charStyle()->font() : nullptr;
                     c.out(font ? font->pointSize() : 0.0f);
                     c.answer(font ? font->fontName() : std::string());
                 }});

    // ---- Pages, styles, columns, margins.
    t.push_back({"pagesInDocument", Doc, {}, [](RemoteCall& c) { c.answer(document(c).pageList().numPages()); }});
    t.push_back(
        {"firstPageInDocument", Doc, {}, [](RemoteCall& c) { c.answer(document(c).pageList().firstPageNum()); }});
    t.push_back({"setFirstPageInDocument:", Doc, {K::Int}, [](RemoteCall& c) {
                     if (!document(c).pageList().setFirstPageNum(c.i(0)))
                         kit::Exception::raise("NSRangeException", "a first page number the document does not take");
                 }, Edits});
    t.push_back({"styleCount", Doc, {}, [](RemoteCall& c) {
                     StyleInfo* sheet = document(c).styleInfo();
                     c.answer(sheet ? int(sheet->paragraphStyles()->size()) : 0);
                 }});
    // An index out of range, or a document with no style sheet, answers the string
    // "BogusStyleIndex" instead of raising.
    t.push_back({"styleAtIndex:", Doc, {K::Int}, [](RemoteCall& c) {
                     StyleInfo* sheet = document(c).styleInfo();
                     const int i = c.i(0);
                     if (!sheet || i < 0 || size_t(i) >= sheet->paragraphStyles()->size()) {
                         c.answer(std::string("BogusStyleIndex"));
                         return;
                     }
                     c.answer(wireTextFromDocument((*sheet->paragraphStyles())[size_t(i)]->styleName().value_or("")));
                 }});
    t.push_back({"styleForName:", Doc, {K::String}, [](RemoteCall& c) {
                     StyleInfo* sheet = document(c).styleInfo();
                     if (!sheet)
                         return;
                     auto* style = dynamic_cast<StyleParagraph*>(
                         sheet->styleWithName(documentTextFromWire(c.s(0)), sheet->paragraphStyles()));
                     // The proxy is requested even when no paragraph style has that name or the
                     // style is of another kind, in which case the style pointer is null.
                     c.answer(c.api._returnStyleProxy(style));
                 }});
    // A non-empty name that already names a paragraph style answers that style. Otherwise a new
    // style is added and renamed only when the name is non-empty, so a missing or empty name keeps
    // the new style's given name.
    t.push_back({"createStyleNamed:", Doc, {K::OptString}, [](RemoteCall& c) {
                     StyleInfo* sheet = document(c).styleInfo();
                     if (!sheet)
                         return;
                     const std::optional<std::string> name =
                         c.os(0) ? std::optional<std::string>(documentTextFromWire(*c.os(0))) : std::nullopt;
                     if (name && !name->empty())
                         if (auto* found =
                                 dynamic_cast<StyleParagraph*>(sheet->styleWithName(name, sheet->paragraphStyles()))) {
                             c.answer(c.api._returnStyleProxy(found));
                             return;
                         }
                     StyleSheetEntry* made = sheet->addNewStyleInStyles(sheet->paragraphStyles());
                     if (made && name && !name->empty())
                         sheet->renameStyle(made, name, sheet->paragraphStyles());
                     c.answer(c.api._returnStyleProxy(dynamic_cast<StyleParagraph*>(made)));
                 }, Edits});
    t.push_back({"numberOfColumnsWithGap:", Doc, {K::Any}, [](RemoteCall& c) {
                     c.out(wp(c).columnGutterWidth());
                     c.answer(wp(c).columnCount());
                 }});
    t.push_back({"setNumberOfColumns:withGap:", Doc, {K::Int, K::Float}, [](RemoteCall& c) {
                     // As the columns inspector accepts them.
                     if (!wp(c).acceptsColumns(c.i(0), c.f(1)))
                         kit::Exception::raise("NSRangeException", "columns the page does not take");
                     wp(c).resetDocumentColumnCount(c.i(0), c.f(1));
                 }, Edits});
    // Left and top are reported as stored, while right and bottom are page size minus the
    // document's value. That is the inverse of how the setter places the right and bottom guides.
    t.push_back({"getMarginsLeft:right:top:bottom:", Doc, {K::Any, K::Any, K::Any, K::Any}, [](RemoteCall& c) {
                     ScrivlyDocument& d = wp(c);
                     const kit::Size page = d.pageList().pageSize();
                     c.out(d.leftMargin());
                     c.out(page.width - d.rightMargin());
                     c.out(d.topMargin());
                     c.out(page.height - d.bottomMargin());
                 }});
    t.push_back({"setMarginsLeft:right:top:bottom:", Doc, {K::Float, K::Float, K::Float, K::Float},
                 [](RemoteCall& c) {
                     // Each guide is positioned from its page edge. On a 612 by 792 page with
                     // every margin at 72, the guides go to left 72, right 540, top 72 and bottom
                     // 720. The master text items are then resized to the guides.
                     ScrivlyDocument& d = wp(c);
                     const kit::Size page = d.pageList().pageSize();
                     const float left = c.f(0), right = c.f(1), top = c.f(2), bottom = c.f(3);
                     // Margins inside the page, leaving room for text.
                     if (left < 0 || right < 0 || top < 0 || bottom < 0 || left + right >= page.width ||
                         top + bottom >= page.height)
                         kit::Exception::raise("NSRangeException", "margins outside the page");
                     if (Guide* g = d.bottomMarginGuide())
                         g->setLocation(page.height - bottom);
                     if (Guide* g = d.topMarginGuide())
                         g->setLocation(top);
                     if (Guide* g = d.leftMarginGuide())
                         g->setLocation(left);
                     if (Guide* g = d.rightMarginGuide())
                         g->setLocation(page.width - right);
                     d.resizeMasterTextItems();
                 }, Edits});

    // ---- Pasting.
    t.push_back({"pasteRTFStream:", Doc, {K::Data}, [](RemoteCall& c) { paste(c, c.data(0)); }, Edits});
    // Plain text is first turned into an RTF stream, and then it follows the same pasteboard path
    // as an RTF paste.
    t.push_back({"pasteAsciiStream:", Doc, {K::Data},
                 [](RemoteCall& c) { paste(c, *SYAsciiToRTFStream(c.data(0))); }, Edits});
}

void addDocumentFontOperations(std::vector<RemoteOperation>& t)
{
    t.push_back({"setBold:", Doc, {K::Bool}, [](RemoteCall& c) { setTrait(c, 2, c.b(0)); }, Edits});
    t.push_back({"setItalic:", Doc, {K::Bool}, [](RemoteCall& c) { setTrait(c, 1, c.b(0)); }, Edits});
    // Each attribute selector captures its own bits value, and every one goes through
    // setFontAttribute with the Bool argument.
    static const struct {
        const char* selector;
        int bits;
    } attributes[] = {{"setUnderline:", 16},
                      {"setWordUnderline:", 2048},
                      {"setDoubleUnderline:", 32},
                      {"setStrikeout:", 256},
                      {"setRedline:", 128}};
    for (const auto& a : attributes) {
        const int bits = a.bits;
        t.push_back({a.selector, Doc, {K::Bool}, [bits](RemoteCall& c) { setFontAttribute(c, bits, c.b(0)); },
                     Edits});
    }
    t.push_back({"setFontAttribute:show:", Doc, {K::Short, K::Bool},
                 [](RemoteCall& c) { setFontAttribute(c, c.i(0), c.b(1)); }, Edits});
    // Each header and footer selector captures its own type and flags. Its optional string
    // argument names the inserted frame.
    static const struct {
        const char* selector;
        int type;
        int flags;
    } markers[] = {{"insertOddFooterNamed:", 103, 2},  {"insertNormalFooterNamed:", 103, 3},
                   {"insertEvenFooterNamed:", 103, 1}, {"insertOddHeaderNamed:", 102, 2},
                   {"insertNormalHeaderNamed:", 102, 3}, {"insertEvenHeaderNamed:", 102, 1}};
    for (const auto& m : markers) {
        const int type = m.type, flags = m.flags;
        t.push_back({m.selector, Doc, {K::OptString},
                     [type, flags](RemoteCall& c) { insertHeaderOrFooter(c, type, flags); }, Edits});
    }
}
