/*
 * Applies paragraph styles, named-style rebasing and base-font changes to a paragraph, and marks
 * its keep-together run for layout again. Style values are copied into the paragraph's own style,
 * then whatever a change affects follows: the autonumber word, per-character fonts, colors,
 * tracking and condense in words with styles of their own, ligatures, word measurements and
 * keep-with-next neighbours. Several steps save the style's defined flags and restore them, so
 * that values written on the paragraph's behalf do not become local definitions. Rebasing sets the
 * static force-definitions flag around convertStyleAttributes, and the paragraph must already be
 * based on the new style when that call runs.
 */
#include "text/TextParagraph.h"

#include "foundation/Border.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "text/TextFlow.h"
#include "text/TextDocument.h"
#include "text/TextWord.h"

#include <array>

namespace {

// A style that defines either the font or the size counts as defining the font.
constexpr int FontBits = StyleFontMask | StyleSizeMask;
// The widowControl value that chains a paragraph to the one after it; a run continues across
// consecutive paragraphs holding it.
constexpr int KeepWithNext = -2;
// The font accessory's marker for a field that shows mixed values.
constexpr float MixedValue = -1234.0f;

bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b)
{
    // A null color on either side never matches, so such a character color is never replaced;
    // identical references match before the deeper isEqual check.
    return a && b && (a == b || a->isEqual(*b));
}

// A paragraph changed through an update call: its document's followers
// show its new values.
void refreshInspector(TextParagraph* paragraph)
{
    // A paragraph with no flow, or a flow with no document, notifies nobody.
    TextFlow* flow = paragraph->flow();
    if (TextDocument* document = flow ? flow->document() : nullptr)
        document->paragraphAtCaretChanged(paragraph, false);
}

// Tracking and condense count as equal when they differ by less than one.
bool nearlyEqual(float a, float b) { return int(a - b) == 0; }

// A face of family with the traits, or the nearest the family has: italic
// goes first, then bold, then both; nil when the family has no face at all.
kit::Font* fontInFamily(const std::string& family, int traits, int weight, float size)
{
    const kit::FontManager& manager = kit::FontManager::sharedFontManager();
    const int italic = traits & kit::ItalicFontMask;
    const int bold = traits & kit::BoldFontMask;
    // Each entry pairs whether to ask with the traits to ask for: for bold italic the asks run
    // bold italic, bold, italic, then plain; an entry is skipped when its trait is absent.
    const std::array<std::pair<bool, int>, 5> tries{{{true, traits},
                                                      {italic != 0, traits & ~kit::ItalicFontMask},
                                                      {bold != 0, traits & ~kit::BoldFontMask},
                                                      {(italic | bold) != 0, traits & ~(italic | bold)},
                                                      {true, 0}}};
    for (const auto& [applies, t] : tries)
        if (applies)
            if (kit::Font* font = manager.fontWithFamily(family, t, weight, size))
                return font;
    return nullptr;
}

} // namespace

// ---- Taking a style.

void TextParagraph::setStyleParaAndUpdate(const StyleParagraph* style, bool update)
{
    // Always replaces fonts and recomputes; only the inspector refresh is optional.
    setStylePara(style, true, true);
    if (update)
        refreshInspector(this);
}

void TextParagraph::setStylePara(const StyleParagraph* style, bool blowAwayFonts, bool recompute)
{
    // A null style changes nothing, not even the layout.
    if (!style)
        return;
    kit::Font* oldFont = paragraphStyle_->font();
    kit::Font* newFont = style->font();
    bool fontChanged = false;
    // When the old base font already equals the new one, the character style in force at this
    // paragraph's point (index(), 0, 0) is checked too, since it may carry another font.
    if (blowAwayFonts && newFont) {
        fontChanged = oldFont && oldFont != newFont;
        if (!fontChanged && flow_) {
            textPoint tp{};
            setTextPoint(&tp, index(), 0, 0);
            const StyleChar* inForce = flow_->styleCharAt(&tp);
            fontChanged = inForce && inForce->font() != newFont;
        }
    }
    const short oldLevel = paragraphStyle_->autonumberLevel();
    const short oldWidow = paragraphStyle_->widowControl();
    const StyleChar* chars = paragraphStyle_->charStyle();
    // Copied before the push, which overwrites the character style in place; compared after it to
    // decide whether words need measuring again.
    const std::unique_ptr<StyleChar> oldChars = chars ? chars->copy() : nullptr;
    if (const auto* named = dynamic_cast<const StyleParagraphNamed*>(style))
        named->pushStyleValuesOn(paragraphStyle_.get(), blowAwayFonts);
    else
        paragraphStyle_->takeStyleValuesFrom(style);
    const short newLevel = paragraphStyle_->autonumberLevel();
    if (newLevel != oldLevel) {
        // setAutonumberLevel adds or removes the number word only on a change.
        const int flags = paragraphStyle_->definedFlags();
        // Putting the old level back lets the paragraph's own setter below see a change; the flags
        // are restored after each call so the level does not become a local definition.
        paragraphStyle_->setAutonumberLevel(oldLevel);
        paragraphStyle_->setDefinedFlags(flags);
        setAutonumberLevel(newLevel);
        paragraphStyle_->setDefinedFlags(flags);
        // Later paragraphs' numbers depend on this one, so numbering is recomputed from here on.
        if (flow_)
            flow_->recomputeAutonumberingFrom(index());
    }
    if (fontChanged)
        setFont(newFont, oldFont, false);
    // Words without styles of their own are measured in the paragraph's
    // character style: one that now measures otherwise measures them anew
    // (setFont does not when the style already took the font).
    if (oldChars && (oldChars->differencesFromStyle(paragraphStyle_->charStyle()) & ~StyleColorMask) != 0)
        recomputeAllWords();
    const short newWidow = paragraphStyle_->widowControl();
    // Only switching keep-with-next on or off touches the run: 0 to 1 does not, -2 to 0 does.
    if (newWidow != oldWidow && (oldWidow == KeepWithNext || newWidow == KeepWithNext))
        dirtyKeptTogether();
    // Passing false lets a caller apply several changes before one layout pass.
    if (recompute)
        this->recompute();
}

void TextParagraph::setRuler(const StyleParagraph* style, bool update)
{
    if (!style)
        return;
    paragraphStyle_->takeRulerFrom(style);
    // Recomputes even when the ruler values are unchanged.
    recompute();
    if (update)
        refreshInspector(this);
}

// ---- Rebasing.

void TextParagraph::setBasedOnStyle(StyleParagraph* style)
{
    // Forcing makes convertStyleAttributes take every value the new base defines, even ones this
    // paragraph defines locally; the previous setting is restored on both the normal and the
    // exceptional path.
    const bool wasForced = StyleParagraph::forceParagraphStyleDefinitions();
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    try {
        // Must come first: convertStyleAttributes does nothing unless the paragraph is already
        // based on the style.
        paragraphStyle_->setBasedOnStyle(style);
        convertStyleAttributes(style);
    } catch (...) {
        StyleParagraph::setForceParagraphStyleDefinitions(wasForced);
        throw;
    }
    StyleParagraph::setForceParagraphStyleDefinitions(wasForced);
}

void TextParagraph::localizeNamedParaStyle()
{
    // Values already copied into the paragraph's style stay; only the links go.
    paragraphStyle_->setBasedOnStyle(nullptr);
    paragraphStyle_->setNextParagraphStyle(nullptr);
}

void TextParagraph::removeStyleReference(const StyleParagraph* style)
{
    if (!style)
        return;
    // A based-on match drops the next-style link too; a match on the next style alone drops only
    // that link.
    if (paragraphStyle_->basedOnStyle() == style)
        localizeNamedParaStyle();
    if (paragraphStyle_->nextParagraphStyle() == style)
        paragraphStyle_->setNextParagraphStyle(nullptr);
}

void TextParagraph::recomputeIfParagraphStyle(const StyleParagraph* style)
{
    // Compares identity: only this paragraph's own style object triggers the recompute.
    if (!style || style != paragraphStyle_.get())
        return;
    recomputeAllWords();
    setDirty(true);
}

void TextParagraph::walkWordsForObject(const std::function<void(TextWord*)>& performSelector) const
{
    if (!performSelector)
        return;
    for (const auto& word : ownWords())
        performSelector(word.get());
}

void TextParagraph::convertStyleAttributes(const StyleParagraph* newBase)
{
    if (!newBase || !paragraphStyle_->isBasedOnStyle(newBase))
        return;
    const int nd = newBase->definedFlags();
    const int od = paragraphStyle_->definedFlags();
    const bool force = StyleParagraph::forceParagraphStyleDefinitions();
    // A value is taken when the base defines it and either forcing is on or the paragraph does not
    // define it itself; defined on both sides without forcing, the paragraph keeps its own.
    auto taken = [&](int mask) { return (nd & mask) && (force || !(od & mask)); };

    // Decided before the push, after which the two settings would already agree.
    const bool redo = taken(StyleTypesettingMask) && newBase->ligatures() != paragraphStyle_->ligatures();
    if (taken(StyleAutonumberMask) && newBase->autonumberLevel() != autonumberLevel())
        setAutonumberLevel(newBase->autonumberLevel());
    const StyleChar* oc = paragraphStyle_->charStyle();
    const StyleChar* nc = newBase->charStyle();
    // Kept: the font change below and the push replace the base's values.
    const std::unique_ptr<StyleChar> oldBase = oc->copy();
    if (taken(FontBits) && nc->font() != oc->font())
        setFont(nc->font(), oc->font(), false);
    int take = 0;
    // Color, tracking and condense are followed only where the new base supplies them.
    for (int mask : {StyleColorMask, StyleTrackingMask, StyleCondenseMask})
        if (taken(mask))
            take |= mask;
    followCharacterStyles(oldBase.get(), nc, take);
    // Runs after followCharacterStyles, which needs the old base values held in the copy.
    newBase->pushStyleValuesOn(paragraphStyle_.get(), force);
    // Ligatures are redone for the setting the style now has; redone before
    // it, they would be redone for the old one and stay as they were.
    if (redo)
        redoLigatures(newBase->ligatures());
    setDirty(true);
    // Any base that defines widow control dirties the run, changed or not.
    if (nd & StyleWidowControlMask)
        dirtyKeptTogether();
}

void TextParagraph::modifyStyleAttributes(const StyleParagraph* definition)
{
    if (!definition)
        return;
    const int dm = definition->definedFlags();
    // A definition that sets the autonumber level applies only that; ligatures, font and character
    // values are followed only when it does not.
    if (dm & StyleAutonumberMask) {
        setAutonumberLevel(definition->autonumberLevel());
    } else {
        if ((dm & StyleTypesettingMask) && definition->ligatures() != paragraphStyle_->ligatures())
            redoLigatures(definition->ligatures());
        // Copied before setFont, which replaces the base's font in place.
        const std::unique_ptr<StyleChar> oldBase = paragraphStyle_->charStyle()->copy();
        if (dm & FontBits)
            setFont(definition->charStyle()->font(), oldBase->font(), false);
        followCharacterStyles(oldBase.get(), definition->charStyle(),
                              StyleColorMask | StyleTrackingMask | StyleCondenseMask);
    }
    setDirty(true);
    if (dm & StyleWidowControlMask)
        dirtyKeptTogether();
}

void TextParagraph::redoLigatures(bool ligatures)
{
    // Words read the setting from the style; giving it to the style here
    // must not make it a local definition.
    const int flags = paragraphStyle_->definedFlags();
    paragraphStyle_->setLigatures(ligatures);
    paragraphStyle_->setDefinedFlags(flags);
    for (const auto& word : ownWords())
        word->adjustLigaturesFrom(0, TextWord::WholeWord);
}

void TextParagraph::followCharacterStyles(const StyleChar* oldBase, const StyleChar* newBase, int take)
{
    if (!oldBase || !newBase || !take)
        return;
    for (const auto& word : ownWords()) {
        // Words without styles read the paragraph's character style, so they need no change here.
        if (!word->hasStyles())
            continue;
        auto& styles = word->createStylesIfNeeded();
        // The loop is inclusive, so with textLength 3 and ten style slots, slots 0 to 3 are
        // visited.
        const std::size_t last = std::min<std::size_t>(std::size_t(word->textLength()), styles.size() - 1);
        for (std::size_t i = 0; i <= last; ++i) {
            StyleChar* c = styles[i].get();
            if (!c)
                continue;
            // Only values matching the old base count as inherited and follow the new one.
            // Tracking 2.4 against 2.0 truncates to 0 and follows; 3.1 against 2.0 gives 1 and
            // stays.
            if ((take & StyleColorMask) && sameColor(c->color(), oldBase->color()))
                c->setColor(newBase->color());
            if ((take & StyleTrackingMask) && nearlyEqual(c->tracking(), oldBase->tracking()))
                c->setTracking(newBase->tracking());
            if ((take & StyleCondenseMask) && nearlyEqual(c->condense(), oldBase->condense()))
                c->setCondense(newBase->condense());
        }
    }
}

// ---- The base font.

void TextParagraph::setFont(kit::Font* font, kit::Font* oldFont, bool update)
{
    StyleChar* base = paragraphStyle_->charStyle();
    // With no old font given, the base's current font is the one being replaced.
    if (!oldFont)
        oldFont = base->font();
    // A null or unchanged font still marks the paragraph dirty and refreshes when asked.
    if (!font || font == oldFont) {
        setDirty(true);
        if (update)
            refreshInspector(this);
        return;
    }
    kit::FontManager& manager = kit::FontManager::sharedFontManager();
    const std::string oldFamily = oldFont ? oldFont->familyName() : std::string();
    const float oldSize = oldFont ? oldFont->pointSize() : 0.0f;
    const std::string& newFamily = font->familyName();
    const float newSize = font->pointSize();
    // Needs an old font; with none, characters can match only by being null and are left alone.
    const bool sameFamily = oldFont && oldFamily == newFamily;
    const bool sizeChanged = newSize != oldSize;

    // The base is changed before the walk so words without styles pick up the font when
    // recomputed.
    base->setFont(font);
    if (update)
        manager.setSelectedFont(font, false);

    for (const auto& word : ownWords()) {
        if (!word->hasStyles())
            continue;
        auto& styles = word->createStylesIfNeeded();
        const int last = std::min<int>(word->textLength(), int(styles.size()) - 1);
        for (int i = last; i >= 0; --i) {
            StyleChar* c = styles[std::size_t(i)].get();
            // Single-symbol characters keep their font.
            if (!c || c->isSingleSymbol())
                continue;
            kit::Font* current = c->font();
            if (current == oldFont) {
                c->setFont(font);
                continue;
            }
            if (!current)
                continue;
            const int traits = manager.traitsOfFont(current);
            const int weight = manager.weightOfFont(current);
            const float size = current->pointSize();
            // Only characters at the old base size follow a size change: from 12 to 14, a 12-point
            // character becomes 14 and a 10-point one stays 10.
            const bool followsSize = sizeChanged && size == oldSize;
            kit::Font* replacement = nullptr;
            // Within one family only the size can follow; characters in the old family move to the
            // new one with the same traits and weight, or the nearest face fontInFamily finds, and
            // a nil result leaves the character's font as it was.
            if (sameFamily) {
                if (followsSize)
                    replacement = manager.fontWithFamily(current->familyName(), traits, weight, newSize);
            } else if (oldFont && current->familyName() == oldFamily) {
                replacement = fontInFamily(newFamily, traits, weight, followsSize ? newSize : size);
            }
            if (replacement)
                c->setFont(replacement);
        }
    }
    // Every word is measured again, since the base font changed.
    recomputeAllWords();
    setDirty(true);
    if (update)
        refreshInspector(this);
}

void TextParagraph::changeFont(kit::Object* sender, TextColumn* item)
{
    (void)sender;
    (void)item;
    StyleChar* base = paragraphStyle_->charStyle();
    if (const FontAccessoryValues* accessory = StyleChar::fontAccessory(true)) {
        const float condense = accessory->condense();
        // Zero and the mixed marker leave the base condense as it was.
        if (condense != 0.0f && condense != MixedValue)
            base->setCondense(condense);
    }
    if (!base->font())
        return;
    // The font manager converts the base font as the user's font choice dictates.
    base->setFont(kit::FontManager::sharedFontManager().convertFont(base->font()));
    const float condense = base->condense() == 0.0f || base->condense() == MixedValue ? 1.0f : base->condense();
    // The space width scales by condense (0 or mixed counts as 1): a 3-point space at 0.9 with
    // tracking 0.5 gives 3.2.
    base->setWordSpace(base->font()->widthOfString(" ") * condense + base->tracking());
}

float TextParagraph::topBorderWidth() const
{
    const Border* border = paragraphStyle_->border();
    // No border gives 0.
    return border ? border->topWidth() : 0.0f;
}

// ---- Keep-together runs.

void TextParagraph::dirtyKeptTogether()
{
    // Marks the paragraphs before this one in its run dirty first.
    findFirstParagraphToKeepTogether(this, true);
    if (!flow_)
        return;
    // The paragraph that ends the run this one belongs to decides whether
    // the run moves on: it is laid out again, and the run with it.
    for (TextParagraph* next = flow_->nextParagraph(this); next; next = flow_->nextParagraph(next)) {
        // The loop dirties following paragraphs up to and including the first that is not
        // keep-with-next: with A at -2 and B at 0 after this one, both are dirtied.
        next->setDirty(true);
        if (next->paragraphStyle()->widowControl() != KeepWithNext)
            break;
    }
}

TextParagraph* TextParagraph::findFirstParagraphToKeepTogether(TextParagraph* paragraph, bool setDirty)
{
    // Without a flow the paragraph is its own run start.
    if (!paragraph || !paragraph->flow_)
        return paragraph;
    const TextFlow* flow = paragraph->flow_;
    const int at = paragraph->index();
    int first = at;
    // Walks back while the previous paragraph keeps with next: at 5, with 3 and 4 at -2 and 2 not,
    // first becomes 3.
    while (first > 0) {
        const TextParagraph* before = flow->paragraphAtIndex(first - 1);
        if (!before || before->paragraphStyle()->widowControl() != KeepWithNext)
            break;
        --first;
    }
    TextParagraph* start = flow->paragraphAtIndex(first);
    // A start at firstY 0 returns the given paragraph rather than the start, and dirties nothing.
    if (!start || start->firstY() == 0)
        return paragraph;
    if (setDirty)
        for (int i = first == 0 ? 1 : first; i < at; ++i)
            flow->paragraphAtIndex(i)->setDirty(true);
    return start;
}
