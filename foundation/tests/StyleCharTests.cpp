/*
 * Tests StyleChar's character-style rules and Border's drawing with googletest cases. StyleChar
 * cases build a style, give it Times-Roman through the helper, call setters, scaleBy or
 * changeFont, and compare the getters with hand-worked values. Many of these values come from the
 * space width times condense. The two changeFont cases install a static accessory hook that
 * returns a local Accessory, so they must reset the hook to null before the Accessory goes out of
 * scope. Border cases draw into a RecordingContext made current by a DrawContext::Scope and
 * compare the recorded operator lines.
 */
#include "foundation/tests/DefaultsFolder.h"

#include "foundation/Border.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/RecordingContext.h"

#include <cmath>
#include <vector>

namespace {

// Adds a non-fatal failure when the font is not found, but still returns the result, so callers
// use it as it comes.
kit::Font* times(float size)
{
    kit::Font* f = kit::Font::fontWithName("Times-Roman", size);
    EXPECT_NE(f, nullptr);
    return f;
}

TEST(StyleChar, AutomaticLeadingArithmetic)
{
    struct Case {
        float leading;
        float size;
        float lineHeight;
        float interLine;
    } cases[] = {
        {111110.0f, 12.0f, 12.0f, 0.0f},
        {111110.0f + 2.0f, 12.0f, 14.0f, 2.0f},
        {111110.0f - 2.0f, 12.0f, 10.0f, -2.0f},
        {14.0f, 12.0f, 14.0f, 0.0f},
        {10001.0f, 12.0f, 10001.0f, 0.0f},
    };
    // Each case is traced through setFont and setLeading. A leading near 111110 is read as an
    // offset from the point size: 111110 - 2 at 12 pt gives a line height of 10 and -2 between
    // lines. A leading such as 14 or 10001 is the line height itself, with no inter-line amount.
    for (const Case& c : cases) {
        StyleChar s;
        s.setFont(times(c.size));
        s.setLeading(c.leading);
        EXPECT_FLOAT_EQ(s.lineHeight(), c.lineHeight) << c.leading;
        EXPECT_FLOAT_EQ(s.interLineLeading(), c.interLine) << c.leading;
    }
}

TEST(StyleChar, SettersRefuseWhatTheyMust)
{
    StyleChar s;
    // A condense of 0 is not kept; the style falls back to 1.
    s.setCondense(0.0f);
    EXPECT_EQ(s.condense(), 1.0f);
    s.setWordSpace(5.0f);
    // Each of these lies outside the accepted word-space range, so the 5 set before survives all
    // three, while 999 on the next line is still accepted.
    for (float refused : {-100.0f, 1000.0f, -1234.0f})
        s.setWordSpace(refused);
    EXPECT_EQ(s.wordSpace(), 5.0f);
    s.setWordSpace(999.0f);
    EXPECT_EQ(s.wordSpace(), 999.0f);
    // A negative line spacing resets to 1, but 0 is kept as given.
    s.setLineSpacing(-1.0f);
    EXPECT_EQ(s.lineSpacing(), 1.0f);
    s.setLineSpacing(0.0f);
    EXPECT_EQ(s.lineSpacing(), 0.0f);
}

TEST(StyleChar, SettingTheFontRecomputesTheWordSpace)
{
    StyleChar s;
    s.setTracking(1.0f);
    s.setCondense(0.5f);
    kit::Font* f = times(12);
    // setFont derives the word space as tracking + space width * condense. At 12 pt a Times space
    // is 3, so this gives 1 + 3 * 0.5 = 2.5, and the delta is 2.5 - 3 = -0.5.
    s.setFont(f);
    EXPECT_FLOAT_EQ(s.wordSpace(), 1.0f + f->widthOfString(" ") * 0.5f);
    EXPECT_FLOAT_EQ(s.wordSpaceDelta(), s.wordSpace() - f->widthOfString(" "));
    // A nil font keeps the word space.
    const float before = s.wordSpace();
    s.setFont(nullptr);
    EXPECT_EQ(s.wordSpace(), before);
    // Without a font there is no space width to subtract, so the delta reads 0 even though the
    // word space is kept.
    EXPECT_EQ(s.wordSpaceDelta(), 0.0f);
}

TEST(StyleChar, TakingValuesSkipsMixedOnesButAlwaysTakesTheColour)
{
    StyleChar target;
    target.setLeading(20.0f);
    target.setSpecial(StyleBoldFlag);
    StyleChar source;
    source.setLeading(StyleMixedValue);
    source.setSpecial(StyleMixedSpecial);
    source.setTracking(3.0f);
    source.setColor(nullptr);
    // The leading and special flags in source are StyleMixedValue and StyleMixedSpecial, so target
    // keeps 20 and bold. The tracking of 3 is copied, and the colour is copied even though it is
    // null.
    target.takeCharStyleValuesFrom(&source);
    EXPECT_EQ(target.leading(), 20.0f);
    EXPECT_EQ(target.special(), StyleBoldFlag);
    EXPECT_EQ(target.tracking(), 3.0f);
    EXPECT_EQ(target.color(), nullptr);
}

TEST(StyleChar, ScaleBy)
{
    StyleChar s;
    s.setFont(times(10));
    s.setLeading(111110.0f + 2.0f);
    s.setTracking(1.5f);
    s.setVertical(-3.0f);
    // A leading given as an offset from 111110 has only its offset scaled (2 becomes 4). A plain
    // leading (12 becomes 24), the point size, the tracking and the vertical shift are all
    // multiplied.
    s.scaleBy(2.0);
    EXPECT_EQ(s.leading(), 111110.0f + 4.0f);
    EXPECT_EQ(s.pointSize(), 20.0f);
    EXPECT_EQ(s.tracking(), 3.0f);
    EXPECT_EQ(s.vertical(), -6.0f);
    StyleChar fixed;
    fixed.setLeading(12.0f);
    fixed.scaleBy(2.0);
    EXPECT_EQ(fixed.leading(), 24.0f);
}

TEST(StyleChar, ScalingScalesTheWordSpaceOnce)
{
    struct Case {
        const char* what;
        float wordSpace; // 0: the font's own
        std::vector<double> factors;
        float expected;
    } cases[] = {
        {"the font's own, doubled", 0.0f, {2.0}, 5.0f},
        {"set by hand, doubled", 3.0f, {2.0}, 6.0f},
        {"headline scaling back and forth", 0.0f, {2.0, 0.5, 2.0, 0.5}, 2.5f},
        {"set by hand, scaled three times", 3.0f, {2.0, 2.0, 0.5}, 6.0f},
    };
    // Every expected value is the starting word space times the product of the factors. For
    // example 2.5 * 2 * 0.5 * 2 * 0.5 = 2.5, and 3 * 2 * 2 * 0.5 = 6. This holds whether the word
    // space came from the font or was set by hand.
    for (const Case& c : cases) {
        StyleChar s;
        s.setFont(times(10));
        ASSERT_EQ(s.wordSpace(), 2.5f); // Times: a space is a quarter of the size
        if (c.wordSpace != 0.0f)
            s.setWordSpace(c.wordSpace);
        for (double f : c.factors)
            s.scaleBy(f);
        EXPECT_FLOAT_EQ(s.wordSpace(), c.expected) << c.what;
    }
    // Without a font only the numbers scale.
    StyleChar bare;
    bare.setWordSpace(2.0f);
    // Without a font the word space is multiplied directly: 2 * 3 = 6.
    bare.scaleBy(3.0);
    EXPECT_EQ(bare.wordSpace(), 6.0f);
}

TEST(StyleChar, ACopyEqualsItsOriginal)
{
    StyleChar s;
    s.setFont(times(12));
    s.setCondense(0.8f);
    s.setTracking(0.5f);
    s.setWordSpace(7.0f);
    s.setLeading(14.0f);
    s.setSpecial(StyleUnderlineFlag);
    s.setColor(kit::Color::redColor());
    // The copy keeps the hand-set word space of 7 instead of recomputing it from the font, and it
    // reports no differences from its original.
    std::unique_ptr<StyleChar> c = s.copy();
    EXPECT_EQ(c->wordSpace(), 7.0f);
    EXPECT_TRUE(c->isEqual(s));
    EXPECT_EQ(c->differencesFromStyle(&s), 0);
}

TEST(StyleChar, EqualityAndDifferences)
{
    StyleChar a, b;
    a.setFont(times(12));
    b.setFont(times(12));
    EXPECT_TRUE(a.isEqual(b));
    // Without colours on either side they are still equal, and a style is
    // always equal to itself.
    a.setColor(nullptr);
    EXPECT_TRUE(a.isEqual(a));
    // A default style carries a colour of its own, so clearing only a's colour makes the two
    // unequal until b's colour is cleared as well.
    EXPECT_FALSE(a.isEqual(b));
    b.setColor(nullptr);
    EXPECT_TRUE(a.isEqual(b));

    StyleChar c, d;
    c.setFont(times(12));
    d.setFont(times(14));
    d.setCondense(0.5f);
    d.setColor(kit::Color::redColor());
    d.setSpecial(StyleItalicFlag);
    // Each differing attribute sets its own bit in the result: here the point size, condense,
    // colour and special flags. Comparing with a null style yields 0.
    EXPECT_EQ(c.differencesFromStyle(&d), 0x1 | 0x2 | 0x4 | 0x8 | 0x100 | 0x200);
    EXPECT_EQ(c.differencesFromStyle(nullptr), 0);
    // Only the special flags that differ are returned; here that is italic alone.
    EXPECT_EQ(c.specialDifferencesFromStyle(&d), StyleItalicFlag);
}

TEST(StyleChar, BoldAndItalicConvertTheFont)
{
    StyleChar s;
    s.setFont(times(12));
    // Bold and italic swap the font for its family member: Roman, then Bold, then BoldItalic, then
    // Italic. The pointer comparisons need fontWithName to return the same object for the same
    // name and size.
    s.setBoldface(true);
    EXPECT_TRUE(s.isBoldface());
    EXPECT_EQ(s.font(), kit::Font::fontWithName("Times-Bold", 12));
    s.setItalic(true);
    EXPECT_EQ(s.font(), kit::Font::fontWithName("Times-BoldItalic", 12));
    s.setBoldface(false);
    EXPECT_FALSE(s.isBoldface());
    EXPECT_EQ(s.font(), kit::Font::fontWithName("Times-Italic", 12));
    s.setStrikeout(true);
    // Strikeout changes only the special flags, not the font.
    EXPECT_EQ(s.special(), StyleItalicFlag | StyleStrikeoutFlag);
}

// Returns fixed values to changeFont. Where a value is StyleMixedValue, changeFont keeps the
// style's own setting. The public fields let each case choose what tracking, vertical and word
// space the accessory shows.
class Accessory : public FontAccessoryValues {
public:
    float condense() const override { return 0.8f; }
    float tracking() const override { return tracking_; }
    float leading() const override { return StyleMixedValue; } // unchanged
    float vertical() const override { return vertical_; }
    float wordSpaceOnly() const override { return wordSpace_; }
    float tracking_ = StyleMixedValue; // unchanged
    float vertical_ = 2.0f;
    float wordSpace_ = 1.0f;
};

TEST(StyleChar, ChangeFontReadsTheAccessory)
{
    Accessory accessory;
    // The bool passed to the hook is ignored; every call gets the same local Accessory.
    StyleChar::setFontAccessoryHook([&](bool) { return &accessory; });
    StyleChar s;
    s.setFont(times(12));
    s.setTracking(0.5f);
    s.setLeading(15.0f);
    kit::FontChange change;
    change.action = kit::FontAction::SizeUp;
    // changeFont takes its action from the font manager's pending change. SizeUp moves the 12 pt
    // font to 13.
    kit::FontManager::sharedFontManager().setPendingChange(change);
    s.changeFont(nullptr);
    // The pending change and the hook are both cleared before any check, so no later test sees
    // them.
    kit::FontManager::sharedFontManager().clearPendingChange();
    StyleChar::setFontAccessoryHook(nullptr);
    EXPECT_EQ(s.pointSize(), 13.0f);
    // The condense and vertical shift come from the accessory. Tracking and leading keep the
    // style's own 0.5 and 15 because the accessory shows them as mixed.
    EXPECT_EQ(s.condense(), 0.8f);
    EXPECT_EQ(s.tracking(), 0.5f);
    EXPECT_EQ(s.leading(), 15.0f);
    EXPECT_EQ(s.vertical(), 2.0f);
    // Word space from the new font at the new condense, plus the extra.
    EXPECT_FLOAT_EQ(s.wordSpace(), 0.5f + times(13)->widthOfString(" ") * 0.8f + 1.0f);
}

// A tracking or baseline shift the accessory shows as 0 is set; the word
// space keeps its own addition when the accessory does not show one.
TEST(StyleChar, ChangeFontTakesAZeroTrackingAndKeepsTheOwnWordSpace)
{
    Accessory accessory;
    accessory.tracking_ = 0.0f;
    accessory.vertical_ = 0.0f;
    accessory.wordSpace_ = StyleMixedValue;
    StyleChar::setFontAccessoryHook([&](bool) { return &accessory; });
    StyleChar s;
    s.setCondense(0.8f);
    s.setTracking(3.0f);
    s.setVertical(4.0f);
    s.setFont(times(12));
    // This adds 1.5 on top of the word space setFont derived. accessoryWordSpace then reports that
    // extra added to the plain, uncondensed space width: 3 + 1.5 = 4.5.
    s.setWordSpace(s.wordSpace() + 1.5f);
    EXPECT_FLOAT_EQ(s.accessoryWordSpace(), times(12)->widthOfString(" ") + 1.5f);
    s.changeFont(nullptr);
    StyleChar::setFontAccessoryHook(nullptr);
    EXPECT_EQ(s.tracking(), 0.0f);
    EXPECT_EQ(s.vertical(), 0.0f);
    // The accessory's tracking of 0 removes the tracking term. Its mixed word space keeps the
    // style's own 1.5, so the result is 3 * 0.8 + 1.5 = 3.9.
    EXPECT_FLOAT_EQ(s.wordSpace(), times(12)->widthOfString(" ") * 0.8f + 1.5f);
    EXPECT_FLOAT_EQ(s.accessoryWordSpace(), times(12)->widthOfString(" ") + 1.5f);
}

// ---- Borders.

std::vector<std::string> drawn(Border& border, kit::Rect rect)
{
    // The scope makes ctx the current drawing context during drawRect, and the lines are read
    // while it is still current.
    kit::RecordingContext ctx;
    kit::DrawContext::Scope scope(ctx);
    border.drawRect(rect);
    return ctx.lines();
}

TEST(BorderTest, NewBorderDrawsNothing)
{
    Border b;
    // A new border has no styled side and no fill, so nothing is recorded.
    EXPECT_TRUE(drawn(b, kit::makeRect(0, 0, 100, 50)).empty());
}

TEST(BorderTest, StyleAndWidthSetters)
{
    Border b;
    // Setting a style also sets that side's width to the style's default, here 3.
    b.setTopStyle(6);
    EXPECT_EQ(b.topWidth(), 3.0f);
    // Style 9 is refused, so the style stays 6 and the width stays 3.
    b.setTopStyle(9);
    EXPECT_EQ(b.topStyle(), 6);
    EXPECT_EQ(b.topWidth(), 3.0f);
    b.setLeftWidth(2.0f);
    // StyleMixedValue is not taken as a width; the 2 set before stays.
    b.setLeftWidth(StyleMixedValue);
    EXPECT_EQ(b.leftWidth(), 2.0f);
    struct Case {
        short style;
        float width;
    } widths[] = {{5, 1.5f}, {6, 3.0f}, {7, 0.15f}, {1, 0.75f}, {0, 0.75f}};
    for (const Case& c : widths)
        EXPECT_EQ(Border::defaultWidthForStyle(c.style), c.width) << c.style;
}

TEST(BorderTest, EqualSidesAreOneRectangleStroke)
{
    struct Case {
        const char* what;
        short style;
        const char* dash;
    } cases[] = {{"solid", 1, "setdash [] 0"}, {"dashed", 3, "setdash [3 3] 0"}, {"dotted", 4, "setdash [1 2] 0"}};
    // Four lines are recorded per case; only the third (the dash pattern) and the fourth (the
    // rectangle stroke) are checked.
    for (const Case& c : cases) {
        Border b;
        for (auto set : {&Border::setTopStyle, &Border::setLeftStyle, &Border::setBottomStyle, &Border::setRightStyle})
            (b.*set)(c.style);
        // The 4 widens the stroke to 104. The 0.375 in Y is half of the 0.75 default width.
        b.setRightOffset(4.0f); // offsets don't break the single stroke
        const auto lines = drawn(b, kit::makeRect(10, 20, 100, 50));
        ASSERT_EQ(lines.size(), 4u) << c.what;
        EXPECT_EQ(lines[2], c.dash) << c.what;
        // X = 10, Y = 20 + 0.375, W = 104, H = 50.
        EXPECT_EQ(lines[3], "rectstroke 10 20.375 104 50") << c.what;
    }
}

TEST(BorderTest, UnequalSidesAreFourLinesWithTheirOwnDashes)
{
    Border b;
    b.setTopStyle(1);
    b.setTopWidth(2.0f);
    b.setLeftStyle(3);
    b.setLeftWidth(2.0f);
    b.setBottomStyle(1);
    b.setBottomWidth(4.0f);
    b.setRightStyle(4);
    b.setRightWidth(2.0f);
    const auto lines = drawn(b, kit::makeRect(0, 0, 100, 50));
    std::vector<std::string> strokes, dashes;
    // A side's stroke is its moveto line joined with the lineto line that follows it. Dash lines
    // are collected separately, in the order the sides are drawn.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("setdash", 0) == 0)
            dashes.push_back(lines[i]);
        if (lines[i].rfind("moveto", 0) == 0)
            strokes.push_back(lines[i] + " " + lines[i + 1]);
    }
    // Y = 0 + 1, H = 50 + (4 - 2) / 2 = 51, f = Y - 1 = 0.
    const std::vector<std::string> expectedStrokes = {"moveto 0 1 lineto 100 1", "moveto 0 53 lineto 0 0",
                                                      "moveto 100 52 lineto 0 52", "moveto 100 0 lineto 100 53"};
    const std::vector<std::string> expectedDashes = {"setdash [] 0", "setdash [3 3] 0", "setdash [] 0",
                                                     "setdash [1 2] 0"};
    EXPECT_EQ(strokes, expectedStrokes);
    EXPECT_EQ(dashes, expectedDashes);
}

TEST(BorderTest, FillIsDrawnFirstAndWhiteWhenRemoved)
{
    Border b;
    b.setFillColor(kit::Color::lightGrayColor());
    const auto lines = drawn(b, kit::makeRect(0, 0, 10, 10));
    ASSERT_FALSE(lines.empty());
    // With no styled sides, the fill is the last thing drawn.
    EXPECT_EQ(lines.back(), "rectfill 0 0 10 10");
    b.removeFillColor();
    // Removing the fill resets it to white, and a white fill is not drawn.
    EXPECT_EQ(b.fillColor(), kit::Color::whiteColor());
    EXPECT_TRUE(drawn(b, kit::makeRect(0, 0, 10, 10)).empty());
}

TEST(BorderTest, EqualityWantsTheVerySameColours)
{
    Border a, b;
    a.setTopColor(kit::Color::colorWithGray(0.5f));
    b.setTopColor(kit::Color::colorWithGray(0.5f));
    // Colours are compared by identity, so two separately made 0.5 greys count as different.
    EXPECT_FALSE(a.isEqual(b));
    Border c;
    // takeBorderFrom gives c the very same colour objects as a, so the two compare equal until c
    // gets a fill of its own.
    c.takeBorderFrom(&a);
    EXPECT_TRUE(a.isEqual(c));
    c.setFillColor(kit::Color::whiteColor());
    EXPECT_FALSE(a.isEqual(c));
    auto copy = c.copy();
    EXPECT_TRUE(copy->isEqual(c));
}

} // namespace
