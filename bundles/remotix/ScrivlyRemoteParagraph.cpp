// The paragraph proxy, the paragraph protocol, and the operations the
// interface adds to paragraphs and words.

#include "bundles/remotix/ScrivlyRemoteParagraph.h"

#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteStyle.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/PageNumbers.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"

// Wraps one paragraph for remote clients through a weak link, and finds its document from the page
// of the paragraph's first frame or else from its flow's document. The TextParagraphExtraAPIAccess
// and TextWordExtraAPIAccess helpers give style names, page numbers and word attribute bits, and
// the protocol table built by addParagraphOperations uses them. Each operation reaches the
// paragraph through para, which raises once it is gone. Style names follow one rule: the
// paragraph's own named style, or else the named style its style is based on, and otherwise
// "FreeForm".
void ScrivlyRemoteParagraph::initOnRealParagraph(TextParagraph* paragraph)
{
    para_ = paragraph;
}

const void* ScrivlyRemoteParagraph::realObject() const
{
    return para_.get();
}

namespace {

// Null when the first item is not a text item or has no page.
Page* pageOf(const TextParagraph& paragraph)
{
    TextItem* item = textItemOf(paragraph.firstItem());
    return item ? item->page() : nullptr;
}

// The page's document is used when there is one. Otherwise, even when a page exists, the flow's
// document is used, and the result is null when neither is available.
LayoutDocument* documentOf(const TextParagraph& paragraph)
{
    if (Page* page = pageOf(paragraph))
        if (LayoutDocument* d = page->document())
            return d;
    TextFlow* flow = paragraph.flow();
    return flow ? DocumentTextServices::documentOf(flow->document()) : nullptr;
}

} // namespace

std::vector<LayoutDocument*> ScrivlyRemoteParagraph::changedDocuments() const
{
    if (TextParagraph* p = para_.get())
        if (LayoutDocument* d = documentOf(*p))
            return {d};
    return {};
}

// A paragraph's own style is a copy of the named style it takes, based on
// it: the paragraph is named-styled when its style is based on a named one.
bool TextParagraphExtraAPIAccess::isNameStyled(const TextParagraph& paragraph)
{
    const StyleParagraph* style = paragraph.paragraphStyle();
    return style && (style->isNamedStyle() || style->basedOnStyle());
}

// The named style's own name comes first, then the name of the style it is based on. A missing
// name at either step, or a plain style, answers "FreeForm".
std::string TextParagraphExtraAPIAccess::styleName(const TextParagraph& paragraph)
{
    const StyleParagraph* style = paragraph.paragraphStyle();
    if (style && style->isNamedStyle())
        return style->styleName().value_or("FreeForm");
    if (style && style->basedOnStyle())
        return style->basedOnStyle()->styleName().value_or("FreeForm");
    return "FreeForm";
}

// Looks the name up among the sheet's paragraph styles only. A missing document, a missing sheet,
// an unknown name or a non-paragraph style changes nothing and raises nothing.
void TextParagraphExtraAPIAccess::setStyleName(TextParagraph& paragraph, const std::string& name)
{
    LayoutDocument* d = documentOf(paragraph);
    StyleInfo* sheet = d ? d->styleInfo() : nullptr;
    if (!sheet)
        return;
    if (auto* style = dynamic_cast<StyleParagraph*>(sheet->styleWithName(name, sheet->paragraphStyles())))
        paragraph.setStylePara(style);
}

// The page's place in the page list plus the list's first page number: the third page with
// numbering from 5 answers 7. Answers -1 when there is no page or document.
int TextParagraphExtraAPIAccess::pageNumber(const TextParagraph& paragraph)
{
    Page* page = pageOf(paragraph);
    LayoutDocument* d = page ? page->document() : nullptr;
    if (!d)
        return -1;
    return d->pageList().indexOfPage(page) + d->pageList().firstPageNum();
}

// Formats that same number with the page list's own number format, and answers an empty string
// when there is no page or document.
std::string TextParagraphExtraAPIAccess::pageNumberString(const TextParagraph& paragraph)
{
    Page* page = pageOf(paragraph);
    LayoutDocument* d = page ? page->document() : nullptr;
    if (!d)
        return std::string();
    return ::pageNumberString(pageNumber(paragraph), d->pageList().pageNumberFormat());
}

namespace {

// The character style in force at the word's first letter.
const StyleChar* styleOfWord(const TextWord& word)
{
    // A paragraph outside any flow, or a word whose point cannot be found, falls back to the
    // paragraph's character style.
    TextParagraph* paragraph = word.paragraph();
    TextFlow* flow = paragraph ? paragraph->flow() : nullptr;
    if (!flow)
        return paragraph ? paragraph->charStyle() : nullptr;
    textPoint point = flow->pointOfWord(&word);
    if (point.paragraph < 0)
        return paragraph->charStyle();
    return flow->styleCharAt(&point);
}

} // namespace

// Every requested bit must be set, and attribute 0 is always false. With special bits 0b0110,
// 0b0100 is true and 0b0101 is false.
bool TextWordExtraAPIAccess::wordHasAttribute(const TextWord& word, int attribute)
{
    const StyleChar* style = styleOfWord(word);
    return style && attribute != 0 && (style->special() & attribute) == attribute;
}

// ---- The protocol.

namespace {

using K = ArgKind;
constexpr auto Para = RemoteProxy::Paragraph;

TextParagraph& para(RemoteCall& c)
{
    TextParagraph* p = c.self<ScrivlyRemoteParagraph>().para();
    if (!p)
        kit::Exception::raise("NSInvalidArgumentException", "the paragraph is gone");
    return *p;
}

} // namespace

// An out-of-range wordAtIndex answers nothing. Otherwise it answers [text, word type, attribute
// bits], with 0 bits when the word has no style. The argument of localizeNamedParaStyle is
// accepted but not read. wordHasAttribute takes a word index and bits, and answers false for a
// missing word.
void addParagraphOperations(std::vector<RemoteOperation>& t)
{
    t.push_back({"initOnRealParagraph:", Para, {K::Paragraph}, [](RemoteCall& c) { c.answer(c.proxy(0)); }});
    t.push_back({"freeResource", Para, {}, [](RemoteCall& c) {
                     c.api.freeProxy(c.client, c.target, APIMemoryManager::ParasTable);
                 }});
    t.push_back({"wordCount", Para, {}, [](RemoteCall& c) { c.answer(para(c).wordCount()); }});
    t.push_back({"wordAtIndex:", Para, {K::Int}, [](RemoteCall& c) {
                     const TextWord* word = para(c).wordAtIndex(c.i(0));
                     if (!word)
                         return;
                     // A word travels as its text, its type and its attribute bits.
                     auto value = std::make_unique<kit::Array>();
                     value->addOwnedObject(std::make_unique<kit::String>(
                         wireTextFromDocument(std::string(word->text(), word->length()))));
                     value->addOwnedObject(std::make_unique<kit::Number>(word->wordType()));
                     const StyleChar* style = styleOfWord(*word);
                     value->addOwnedObject(std::make_unique<kit::Number>(int(style ? style->special() : 0)));
                     c.answer(std::move(value));
                 }});
    t.push_back({"paragraphStyle", Para, {}, [](RemoteCall& c) {
                     c.answer(c.api._returnStyleProxy(para(c).paragraphStyle()));
                 }});
    t.push_back({"isNameStyled", Para, {},
                 [](RemoteCall& c) { c.answerBool(TextParagraphExtraAPIAccess::isNameStyled(para(c))); }});
    t.push_back({"styleName", Para, {}, [](RemoteCall& c) {
                     c.answer(wireTextFromDocument(TextParagraphExtraAPIAccess::styleName(para(c))));
                 }});
    t.push_back({"setStyleName:", Para, {K::String}, [](RemoteCall& c) {
                     TextParagraphExtraAPIAccess::setStyleName(para(c), documentTextFromWire(c.s(0)));
                 }, Edits});
    t.push_back({"pageNumber", Para, {}, [](RemoteCall& c) { c.answer(TextParagraphExtraAPIAccess::pageNumber(para(c))); }});
    t.push_back({"pageNumberString", Para, {},
                 [](RemoteCall& c) { c.answer(TextParagraphExtraAPIAccess::pageNumberString(para(c))); }});
    t.push_back({"localizeNamedParaStyle:", Para, {K::Any}, [](RemoteCall& c) { para(c).localizeNamedParaStyle(); }, Edits});
    t.push_back({"isEmpty", Para, {}, [](RemoteCall& c) { c.answerBool(para(c).isEmpty()); }});
    t.push_back({"setStylePara:", Para, {K::Style}, [](RemoteCall& c) {
                     auto* proxy = dynamic_cast<ScrivlyRemoteStyle*>(c.proxy(0).get());
                     StyleParagraph* style = proxy ? proxy->style() : nullptr;
                     if (!style)
                         kit::Exception::raise("NSInvalidArgumentException", "the style is gone");
                     // A paragraph given its own style has it already.
                     if (style == para(c).paragraphStyle())
                         return;
                     // After the style changes, the flow is recomputed and marked edited, and the
                     // whole main view is repainted rather than only this paragraph.
                     para(c).setStyleParaAndUpdate(style, true);
                     if (TextFlow* flow = para(c).flow()) {
                         flow->recomputeAllDirtyParagraphs();
                         flow->markDocumentEdited();
                     }
                     // The paragraph may have moved anything below it.
                     if (LayoutDocument* d = documentOf(para(c)))
                         d->display().notifyUpdate(d->display().mainView(),
                                                   static_cast<const std::vector<kit::Object*>*>(nullptr));
                 }, Edits});
    t.push_back({"setDirty:", Para, {K::Bool}, [](RemoteCall& c) { para(c).setDirty(c.b(0)); }});
    t.push_back({"wordHasAttribute:", Para, {K::Int, K::Int}, [](RemoteCall& c) {
                     const TextWord* word = para(c).wordAtIndex(c.i(0));
                     c.answerBool(word && TextWordExtraAPIAccess::wordHasAttribute(*word, c.i(1)));
                 }});
}
