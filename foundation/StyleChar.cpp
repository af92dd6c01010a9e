/*
 * Holds one character format and keeps its word space tied to its font. setFont sets the word
 * space to the font's space width times condense plus tracking, and setPointSize, setBoldface,
 * setItalic, changeFont and scaleBy all go through setFont. changeFont keeps a word space that
 * differs from that formula as the style's own addition, and scaleBy scales it once. Fields equal
 * to StyleMixedValue or StyleMixedSpecial are skipped by takeCharStyleValuesFrom. The font
 * accessory that changeFont reads comes from one process-wide hook.
 */
#include "foundation/StyleChar.h"

#include "foundation/FontAccessoryValues.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <cstdio>

namespace {
StyleChar::FontAccessoryHook& accessoryHook()
{
    // Built on first call and shared by every style; it stays empty until setFontAccessoryHook
    // installs one.
    static StyleChar::FontAccessoryHook hook;
    return hook;
}

bool colorsEqual(const kit::ColorRef& a, const kit::ColorRef& b)
{
    if (a == b)
        return true;
    // Equal when both refer to the same colour or both are empty, or when two set colours report
    // equal; one empty and one set differ.
    return a && b && a->isEqual(*b);
}

float spaceWidth(const kit::Font* font)
{
    return font ? font->widthOfString(" ") : 0.0f;
}
} // namespace

void StyleChar::initialize()
{
    kit::registerClass<StyleChar>("StyleChar");
}

void StyleChar::setFontAccessoryHook(FontAccessoryHook hook)
{
    accessoryHook() = std::move(hook);
}

FontAccessoryValues* StyleChar::fontAccessory(bool create)
{
    // With no hook installed the answer is nil, and changeFont leaves the accessory fields out.
    return accessoryHook() ? accessoryHook()(create) : nullptr;
}

StyleChar::StyleChar()
{
    setDefaultValues();
}

StyleChar::StyleChar(kit::ForDecodingTag)
{
    // Only the measures are set, so the colour stays empty until initWithCoder decodes one.
    setDefaultMeasures();
}

StyleChar::~StyleChar() = default;

void StyleChar::setDefaultValues()
{
    setDefaultMeasures();
    color_ = kit::Color::colorWithDeviceCyan(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

void StyleChar::setDefaultMeasures()
{
    font_ = nullptr;
    wordSpace_ = 0.0f;
    condense_ = 1.0f;
    leading_ = StyleAutoLeading;
    tracking_ = 0.0f;
    vertical_ = 0.0f;
    lineSpacing_ = 1.0f;
    special_ = 0;
}

std::unique_ptr<StyleChar> StyleChar::copy() const
{
    auto c = std::make_unique<StyleChar>();
    c->wordSpace_ = wordSpace_;
    c->condense_ = condense_;
    c->leading_ = leading_;
    c->tracking_ = tracking_;
    c->vertical_ = vertical_;
    c->lineSpacing_ = lineSpacing_;
    c->special_ = special_;
    // The word space as it is: one set by hand would be lost to setFont's
    // recomputation, and a copy must equal its original.
    c->font_ = font_;
    c->setColor(color_);
    return c;
}

void StyleChar::takeCharStyleValuesFrom(const StyleChar* other)
{
    // A null source or the style itself is ignored, so copying onto itself never replaces the
    // colour.
    if (!other || other == this)
        return;
    // A null font in the source keeps this style's font.
    if (other->font_)
        font_ = other->font_;
    if (other->wordSpace_ != StyleMixedValue)
        wordSpace_ = other->wordSpace_;
    if (other->condense_ != StyleMixedValue)
        condense_ = other->condense_;
    if (other->leading_ != StyleMixedValue)
        leading_ = other->leading_;
    if (other->tracking_ != StyleMixedValue)
        tracking_ = other->tracking_;
    if (other->vertical_ != StyleMixedValue)
        vertical_ = other->vertical_;
    if (other->lineSpacing_ != StyleMixedValue)
        lineSpacing_ = other->lineSpacing_;
    if (other->special_ != StyleMixedSpecial)
        special_ = other->special_;
    // The colour is always taken, even an empty one, and it is copied rather than shared.
    color_ = other->color_ ? other->color_->copy() : nullptr;
}

void StyleChar::setFont(kit::Font* font)
{
    font_ = font;
    // Without a font the word space keeps its last value.
    if (!font)
        return;
    float w = spaceWidth(font);
    // A condense of 0 or mixed counts as none. For example, a space 3 wide with condense 0.8 and
    // tracking 0.5 gives a word space of 2.9.
    if (condense_ != 0.0f && condense_ != StyleMixedValue)
        w *= condense_;
    wordSpace_ = tracking_ + w;
}

float StyleChar::pointSize() const
{
    return font_ ? font_->pointSize() : 0.0f;
}

void StyleChar::setPointSize(float size)
{
    if (!font_)
        return;
    setFont(kit::FontManager::sharedFontManager().convertFontToSize(font_, size));
}

void StyleChar::setCondense(float value)
{
    // Zero is stored as 1, the same way initWithCoder treats a stored 0.
    condense_ = value == 0.0f ? 1.0f : value;
}

void StyleChar::setWordSpace(float value)
{
    // Values outside the open range (-100, 1000) are ignored, and StyleMixedValue is among them.
    if (value > -100.0f && value < 1000.0f)
        wordSpace_ = value;
}

float StyleChar::lineSpacing() const
{
    // A negative spacing is reset to 1 and stored when read, which is why the field is mutable.
    if (lineSpacing_ < 0.0f)
        lineSpacing_ = 1.0f;
    return lineSpacing_;
}

void StyleChar::setLineSpacing(float value)
{
    if (value >= 0.0f)
        lineSpacing_ = value;
}

void StyleChar::modifyFontAttribute(unsigned short bits, bool enable)
{
    special_ = enable ? (special_ | bits) : (special_ & ~bits);
}

void StyleChar::setColor(const kit::ColorRef& color)
{
    color_ = color ? color->copy() : nullptr;
}

void StyleChar::setBoldface(bool flag)
{
    // The flag is set even when there is no font to convert.
    modifyFontAttribute(StyleBoldFlag, flag);
    if (!font_)
        return;
    auto& fm = kit::FontManager::sharedFontManager();
    setFont(flag ? fm.convertFontToHaveTrait(font_, kit::BoldFontMask)
                 : fm.convertFontToNotHaveTrait(font_, kit::BoldFontMask));
}

void StyleChar::setItalic(bool flag)
{
    modifyFontAttribute(StyleItalicFlag, flag);
    if (!font_)
        return;
    auto& fm = kit::FontManager::sharedFontManager();
    setFont(flag ? fm.convertFontToHaveTrait(font_, kit::ItalicFontMask)
                 : fm.convertFontToNotHaveTrait(font_, kit::ItalicFontMask));
}

float StyleChar::lineHeight() const
{
    // For example, a 12-point font with leading StyleAutoLeading + 2 gives 14; a fixed leading is
    // the line height itself.
    if (leading_ > StyleAutoLeadingThreshold)
        return pointSize() + (leading_ - StyleAutoLeading);
    return leading_;
}

float StyleChar::interLineLeading() const
{
    // Only automatic leading has an extra between lines; a fixed leading reports 0.
    return leading_ > StyleAutoLeadingThreshold ? leading_ - StyleAutoLeading : 0.0f;
}

float StyleChar::wordSpaceDelta() const
{
    return font_ ? wordSpace_ - spaceWidth(font_) : 0.0f;
}

float StyleChar::screenWordSpace() const
{
    // Without a screen font the printing word space is answered.
    const kit::Font* screen = font_ ? font_->screenFont() : nullptr;
    if (!screen)
        return wordSpace_;
    float w = spaceWidth(screen);
    if (condense_ != 0.0f && condense_ != StyleMixedValue)
        w *= condense_;
    return w + tracking_;
}

float StyleChar::screenWordSpaceDelta() const
{
    const kit::Font* screen = font_ ? font_->screenFont() : nullptr;
    if (!screen)
        return wordSpaceDelta();
    const float w = spaceWidth(screen);
    const float condensed = (condense_ != 0.0f && condense_ != StyleMixedValue) ? w * condense_ : w;
    // Only what condense and tracking add to the screen font's space, without any word space set
    // by hand.
    return tracking_ + (condensed - w);
}

namespace {
// The word space of the font alone at the condense and tracking given.
float naturalWordSpace(const kit::Font* font, float condense, float tracking)
{
    float w = spaceWidth(font);
    if (condense != 0.0f && condense != StyleMixedValue)
        w *= condense;
    return tracking + w;
}
} // namespace

float StyleChar::accessoryWordSpace() const
{
    if (!font_)
        return 0.0f;
    // For example, a space of 3 with tracking 0.5, condense 1 and word space 4.5 has an own
    // addition of 1, so it shows 3 + 1 = 4.
    return spaceWidth(font_) + (wordSpace_ - naturalWordSpace(font_, condense_, tracking_));
}

void StyleChar::changeFont(kit::Object* sender)
{
    (void)sender;
    FontAccessoryValues* accessory = fontAccessory(true);
    // What the word space has beyond the font's, which tracking and
    // condense do not touch: a tracking step is not a word-space step.
    const float own = font_ ? wordSpace_ - naturalWordSpace(font_, condense_, tracking_) : 0.0f;
    // A condense or leading of 0 or mixed leaves the style's value.
    auto usable = [](float v) { return v != 0.0f && v != StyleMixedValue; };
    // Tracking and baseline shift go back to 0 like to any other value: a
    // field that does not show them reads as mixed.
    auto shownValue = [](float v) { return v != StyleMixedValue; };
    if (accessory) {
        // These fields are taken before setFont, so the word space it recomputes uses the new
        // condense and tracking.
        if (float v = accessory->condense(); usable(v))
            condense_ = v;
        if (float v = accessory->tracking(); shownValue(v))
            tracking_ = v;
        if (float v = accessory->leading(); usable(v))
            leading_ = v;
        if (float v = accessory->vertical(); shownValue(v))
            vertical_ = v;
    }
    // The word space of the new font at the new condense and tracking.
    setFont(kit::FontManager::sharedFontManager().convertFont(font_));
    // If convertFont gives no font, the style keeps none and no addition is made.
    if (!font_)
        return;
    const float shown = accessory ? accessory->wordSpaceOnly() : StyleMixedValue;
    // For example, an own addition of 1 and a new natural word space of 3.5 give 4.5; an accessory
    // showing 2 gives 5.5 instead. A sum outside setWordSpace's range leaves the natural value.
    setWordSpace(wordSpace_ + (shown == StyleMixedValue ? own : shown));
}

void StyleChar::scaleBy(double factor)
{
    const float f = float(factor);
    // Taken before setFont recomputes it, so that it is scaled once and a
    // word space set by hand keeps its proportion.
    const float wordSpace = wordSpace_ * f;
    if (font_) {
        // A name and size with no matching font leave the font as it is, while the other lengths
        // are still scaled.
        if (kit::Font* scaled = kit::Font::fontWithName(font_->fontName(), font_->pointSize() * f))
            setFont(scaled);
    }
    vertical_ *= f;
    wordSpace_ = wordSpace;
    // For automatic leading only the extra is scaled: a factor of 2 turns StyleAutoLeading + 2
    // into StyleAutoLeading + 4.
    if (leading_ > StyleAutoLeadingThreshold)
        leading_ = (leading_ - StyleAutoLeading) * f + StyleAutoLeading;
    else
        leading_ *= f;
    tracking_ *= f;
}

bool StyleChar::isEqual(const kit::Object& object) const
{
    if (&object == this)
        return true;
    const auto* other = dynamic_cast<const StyleChar*>(&object);
    if (!other)
        return false;
    // Two styles without a colour agree on it.
    return font_ == other->font_ && wordSpace_ == other->wordSpace_ && condense_ == other->condense_ &&
           leading_ == other->leading_ && tracking_ == other->tracking_ && vertical_ == other->vertical_ &&
           lineSpacing_ == other->lineSpacing_ && special_ == other->special_ && colorsEqual(color_, other->color_);
}

int StyleChar::differencesFromStyle(const StyleChar* other) const
{
    if (!other)
        return 0;
    int diff = 0;
    if (font_ != other->font_)
        diff |= StyleFontMask;
    // Size counts only when both styles have a font; if one font is missing, only the font bit is
    // set.
    if (font_ && other->font_ && font_->pointSize() != other->font_->pointSize())
        diff |= StyleSizeMask;
    if (wordSpace_ != other->wordSpace_)
        diff |= StyleWordSpaceMask;
    if (condense_ != other->condense_)
        diff |= StyleCondenseMask;
    if (leading_ != other->leading_)
        diff |= StyleLeadingMask;
    if (tracking_ != other->tracking_)
        diff |= StyleTrackingMask;
    if (vertical_ != other->vertical_)
        diff |= StyleVerticalMask;
    if (lineSpacing_ != other->lineSpacing_)
        diff |= StyleLineSpacingMask;
    if (special_ != other->special_)
        diff |= StyleSpecialMask;
    if (!colorsEqual(color_, other->color_))
        diff |= StyleColorMask;
    return diff;
}

unsigned short StyleChar::specialDifferencesFromStyle(const StyleChar* other) const
{
    // Gives the flag bits that differ; without another style, every set bit counts.
    return other ? (special_ ^ other->special_) : special_;
}

void StyleChar::audit(int indent) const
{
    (void)indent;
    std::printf("Font: %s %4.0f WS:%6.3f Cnd:%5.3f Ldg:%6.3f Trk:%6.3f Vrt:%6.3f LS:%6.3f Spc:%d Clr:%s\n",
                font_ ? font_->fontName().c_str() : "Missing", double(pointSize()), double(wordSpace_),
                double(condense_), double(leading_), double(tracking_), double(vertical_), double(lineSpacing_),
                int(special_), color_ ? color_->description().c_str() : "(null)");
    // Flushed so the line appears at once among other printed output.
    std::fflush(stdout);
}
