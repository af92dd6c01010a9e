/*
 * Carries out the font, style and tracking commands on a flow and keeps the font panels in step
 * with the caret. Most commands check the column's editing mark, apply the change to the selection
 * if there is one (some also apply it to an empty current paragraph), and mark the document
 * edited. They then change the flow's typing style through charStyle(), so the next typed
 * characters follow it. The panel side reads the style before the caret with styleBeforePoint,
 * copies it into the typing style with takeTypingStyle, and passes it to the shared font manager,
 * the main view's info bar and the font accessory values. Document state, such as the edited flag,
 * dispatching and the caret and selection followers, is reached only through the flow's document.
 */
#include "text/TextFlow.h"

#include "foundation/Services.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "text/DocumentView.h"
#include "text/TextColumn.h"
#include "text/TextDocument.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

namespace {
// The info bar of the window of the document's main view.
InfoBarDisplay* mainInfoBar(const TextFlow& flow)
{
    // Each step can fail: no document, no main view, or a view without an info bar gives null, and
    // callers then skip the bar.
    TextDocument* document = flow.document();
    DocumentView* view = document ? document->mainView() : nullptr;
    return view ? view->infoBarDisplay() : nullptr;
}
} // namespace

namespace {
// The column's editing mark; commands leave the text alone while it is off.
bool editing(const TextColumn* column) { return column && column->isEditing(); }

// The tracking step the preferences give for the modifier keys held.
constexpr int TrackingIncrementKind = 51;
} // namespace

// Does nothing for a flow without a document; the editing commands below call it after they change
// text.
void TextFlow::markDocumentEdited() const
{
    if (TextDocument* document = this->document())
        document->setEdited(true);
}

bool TextFlow::isDispatching() const
{
    const TextDocument* document = this->document();
    return document && document->isDispatching();
}

// True only while the document dispatches and that dispatching is not suspended; a flow without a
// document gives false.
bool TextFlow::importGate() const
{
    const TextDocument* document = this->document();
    return document && document->isDispatching() && !document->isDispatchingSuspended();
}

// ---- The typing style.

kit::Font* TextFlow::font() const { return charStyle()->font(); }

kit::ColorRef TextFlow::color() const { return charStyle()->color(); }

void TextFlow::setCurrentFont(kit::Font* font) { charStyle()->setFont(font); }

void TextFlow::setSingleSymbol(bool flag) { charStyle()->setSingleSymbol(flag); }

// ---- Commands.

void TextFlow::changeFont(kit::Object* sender, TextColumn* column)
{
    // With a selection, the selection takes the change and the panel is refreshed from it; without
    // one, only an empty current paragraph takes it and is recomputed.
    if (editing(column)) {
        if (textSelection_) {
            textSelection_->changeFont(sender, column);
            updateFontPanel(column);
        } else if (currentParagraph_ && currentParagraph_->isEmpty()) {
            currentParagraph_->changeFont(sender, column);
            currentParagraph_->recompute();
        }
        markDocumentEdited();
    }
    // The typing style takes the change in every case, even when the column is not editing, so the
    // next typed character uses it.
    charStyle()->changeFont(sender);
}

void TextFlow::changeFontAttribute(unsigned short attribute, TextColumn* column)
{
    if (!editing(column))
        return;
    // Whether the attribute goes on or off is decided by the typing style, not the selection: a
    // bit already set in charStyle()->special() turns off, a clear one turns on. The selection and
    // the typing style both get that same direction.
    const bool enable = (charStyle()->special() & attribute) == 0;
    if (textSelection_) {
        textSelection_->modifyFontAttribute(attribute, enable, column);
        updateFontPanel(column);
    }
    charStyle()->modifyFontAttribute(attribute, enable);
    markDocumentEdited();
}

void TextFlow::setFontAttribute(unsigned short attribute, bool onOrOff, TextColumn* column)
{
    if (!editing(column))
        return;
    const bool isOn = (charStyle()->special() & attribute) != 0;
    // The toggle runs only when the typing style's bit differs from onOrOff, so a second call with
    // the same value changes nothing.
    if (isOn == onOrOff)
        return;
    changeFontAttribute(attribute, column);
}

void TextFlow::setFont(kit::Font* font, TextColumn* column)
{
    if (editing(column)) {
        if (textSelection_) {
            textSelection_->setFont(font, column);
            // A color chosen in the font accessory is applied to the selection along with the
            // font.
            if (FontAccessoryValues* accessory = StyleChar::fontAccessory(false); accessory && accessory->color())
                textSelection_->setTextColor(accessory->color());
        } else if (currentParagraph_ && currentParagraph_->isEmpty()) {
            currentParagraph_->setFontWithItem(font, column);
            currentParagraph_->recompute();
        }
        // Both branches refresh the panel, but only the paragraph branch recomputes layout.
        updateFontPanel(column);
        markDocumentEdited();
    }
    charStyle()->setFont(font);
}

void TextFlow::setParagraphDefaultFont(kit::Font* font, TextColumn* column)
{
    // Only a selection takes a paragraph default font; unlike setFont, there is no empty-paragraph
    // branch.
    if (editing(column) && textSelection_) {
        textSelection_->setParagraphDefaultFont(font, column);
        markDocumentEdited();
    }
    // The font shown afterwards is the current paragraph's own font when there is one, so the
    // typing style, font manager and info bar show what the paragraph uses. Without a current
    // paragraph, the requested font is shown.
    kit::Font* shown = currentParagraph_ ? currentParagraph_->font() : font;
    charStyle()->setFont(shown);
    kit::FontManager::sharedFontManager().setSelectedFont(shown, false);
    if (InfoBarDisplay* bar = mainInfoBar(*this))
        bar->setFont(shown, false);
}

namespace {
float halfAscent(const StyleChar* style)
{
    // One sub- or superscript step is half the typing font's ascent; no style or font gives 0, and
    // the step then moves nothing. Example: ascent 12 gives 6, so subscript uses delta -6 and
    // superscript +6.
    return style && style->font() ? 0.5f * style->font()->ascent() : 0.0f;
}
} // namespace

void TextFlow::subscript(TextColumn* column)
{
    const float delta = -halfAscent(charStyle());
    if (editing(column) && textSelection_) {
        textSelection_->changeVertical(delta, column);
        markDocumentEdited();
    }
    // Steps add up in the typing style: two subscripts from 0 leave it at -2 times the half
    // ascent, and the accessory shows that total.
    charStyle()->setVertical(charStyle()->vertical() + delta);
    if (FontAccessoryValues* accessory = StyleChar::fontAccessory(false))
        accessory->setNewVertical(charStyle()->vertical());
}

void TextFlow::superscript(TextColumn* column)
{
    const float delta = halfAscent(charStyle());
    if (editing(column) && textSelection_) {
        textSelection_->changeVertical(delta, column);
        markDocumentEdited();
    }
    charStyle()->setVertical(charStyle()->vertical() + delta);
    if (FontAccessoryValues* accessory = StyleChar::fontAccessory(false))
        accessory->setNewVertical(charStyle()->vertical());
}

void TextFlow::unscript(TextColumn* column)
{
    if (editing(column) && textSelection_) {
        textSelection_->changeVertical(0, column);
        markDocumentEdited();
    }
    // Resets the typing style's offset to 0 whatever it was, not by one step.
    charStyle()->setVertical(0);
    if (FontAccessoryValues* accessory = StyleChar::fontAccessory(false))
        accessory->setNewVertical(0);
}

void TextFlow::changeKerning(int tag, TextColumn* column)
{
    if (!editing(column))
        return;
    Services* given = services();
    const Preferences* prefs = given ? given->preferences() : nullptr;
    // The step per tag unit comes from the preferences, or is 1 without services or preferences.
    // Example: tag -2 with step 0.5 gives amount -1.
    const float step = prefs ? prefs->flagsIncrement(TrackingIncrementKind) : 1.0f;
    const float amount = step * float(tag);
    // Without a selection, a temporary one is made over the character before the caret, given the
    // tracking, then dropped.
    const bool temporary = !textSelection_;
    textPoint caret{};
    getCurrentTextPoint(&caret);
    if (temporary) {
        // The character before the caret, for this command only. Finding it
        // makes the word before current; the caret stays where it was.
        textPoint before = caret;
        // If no earlier point is found, before stays at the caret and the temporary span is empty.
        if (!getNewTextPoint(&before, 0xF702, column))
            before = caret;
        // Puts the caret back before selecting, so the temporary selection ends at the caret.
        setCurrentPoint(&caret);
        selectBetween(&before, &caret, false);
    }
    if (textSelection_)
        textSelection_->changeTracking(amount, column);
    if (temporary) {
        textSelection_.reset();
        // The caret is restored again after the temporary selection is dropped.
        setCurrentPoint(&caret);
    }
    updateFontPanel(column);
    markDocumentEdited();
}

void TextFlow::setTextColor(const kit::ColorRef& color)
{
    // Unlike the commands above, this takes no column and checks no editing mark. A non-empty
    // selection takes the color; otherwise the current paragraph's character style does, and the
    // paragraph is marked dirty.
    if (textSelection_ && !textSelection_->isEmpty()) {
        textSelection_->setTextColor(color);
        return;
    }
    if (currentParagraph_) {
        currentParagraph_->charStyle()->setColor(color);
        currentParagraph_->setDirty(true);
    }
}

// ---- Panels.

StyleChar* TextFlow::styleBeforePoint(const textPoint* tp) const
{
    // The style before the caret; a single-symbol character shows the
    // ordinary character before it.
    textPoint at = *tp;
    // Starts one letter before tp, at the character the caret follows.
    --at.letter;
    StyleChar* style = styleCharAt(&at);
    // Walks back over single-symbol characters. It stops when styleCharAt returns the same style
    // object again, or after 100000 steps, keeping the last style it reached.
    for (int guard = 0; style && style->isSingleSymbol() && guard < 100000; ++guard) {
        --at.letter;
        StyleChar* before = styleCharAt(&at);
        if (before == style)
            break;
        style = before;
    }
    // When no character style is found, the paragraph's own character style is used; the result is
    // null only when tp names no paragraph.
    if (!style)
        if (const TextParagraph* paragraph = paragraphAtIndex(tp->paragraph))
            style = paragraph->charStyle();
    return style;
}

void TextFlow::takeTypingStyle(const TextParagraph* paragraph, const StyleChar* style)
{
    // Paragraph values come from the paragraph's style and character values from the given style.
    // Leading and line spacing are then overwritten from the paragraph's character style, so these
    // two follow the paragraph, not the character before the caret.
    paragraphStyle_->takeStyleValuesFrom(paragraph->paragraphStyle());
    charStyle()->takeCharStyleValuesFrom(style);
    paragraphStyle_->setLeading(paragraph->charStyle()->leading());
    paragraphStyle_->setLineSpacing(paragraph->charStyle()->lineSpacing());
}

void TextFlow::retakeTypingStyle()
{
    textPoint caret{};
    getCurrentTextPoint(&caret);
    const TextParagraph* paragraph = paragraphAtIndex(caret.paragraph);
    // Nothing is taken when the caret names no paragraph.
    if (!paragraph)
        return;
    if (const StyleChar* style = styleBeforePoint(&caret))
        takeTypingStyle(paragraph, style);
}

void TextFlow::updateFontPanel(TextColumn* column)
{
    textPoint caret{};
    getCurrentTextPoint(&caret);
    updateFontPanelFromPoint(&caret, column);
}

void TextFlow::updateFontPanelFromPoint(const textPoint* tp, TextColumn* column)
{
    // A point outside the flow's paragraphs is rejected, so paragraph below is never null.
    if (!tp || tp->paragraph < 0 || tp->paragraph >= paragraphCount())
        return;
    TextParagraph* paragraph = paragraphAtIndex(tp->paragraph);
    // The inspector and its followers are told only when the caret reaches a different paragraph.
    if (paragraph != inspectedParagraph_)
        inspectParagraph(paragraph);
    _updateObjectLinkInspector();
    // With a selection, the selection fills the font panel itself, and the typing style is left
    // unchanged.
    if (textSelection_) {
        textSelection_->updateFontPanel();
        return;
    }
    StyleChar* style = styleBeforePoint(tp);
    kit::FontManager::sharedFontManager().setSelectedFont(style->font(), false);
    if (InfoBarDisplay* bar = mainInfoBar(*this)) {
        bar->setFont(style->font(), false);
        TextColumn* holder = nullptr;
        // The info bar position is the caret's point in its column plus that column's frame
        // origin; if no holder is found, the column-local point is shown.
        kit::Point xy = getXYFromTextPoint(tp, column ? column : firstTextItem_, &holder);
        if (holder) {
            xy.x += holder->frame().origin.x;
            xy.y += holder->frame().origin.y;
        }
        bar->setMoveTo(xy.x, xy.y);
    }
    takeTypingStyle(paragraph, style);
    if (FontAccessoryValues* accessory = StyleChar::fontAccessory(false)) {
        accessory->setColor(style->color());
        accessory->setNewLeading(style->leading());
        accessory->setNewTracking(style->tracking());
        accessory->setNewWordSpace(style->accessoryWordSpace());
        accessory->setNewVertical(style->vertical());
        accessory->setNewCondense(style->condense());
        // The language is set only when tp names a word.
        if (const TextWord* word = paragraph->wordAtIndex(tp->word))
            accessory->setLangId(word->langId());
        if (const Services* strings = services())
            accessory->setMessage(strings->valueForStringKey("SetFontSelection"));
    }
}

void TextFlow::inspectParagraph(TextParagraph* paragraph)
{
    if (!paragraph)
        return;
    // The document's followers show the caret's paragraph.
    if (TextDocument* doc = document())
        doc->paragraphAtCaretChanged(paragraph, true);
    // Remembered so that updateFontPanelFromPoint tells followers only on a change of paragraph.
    inspectedParagraph_ = paragraph;
}

void TextFlow::_updateObjectLinkInspector()
{
    TextDocument* doc = document();
    if (!doc)
        return;
    // Sent with null when there is no selection.
    doc->textSelectionChanged(textSelection_.get());
}
