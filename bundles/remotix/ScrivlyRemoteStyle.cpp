// The paragraph style proxy and the style protocol.

#include "bundles/remotix/ScrivlyRemoteStyle.h"

#include "app/Layvane.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "core/Color.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "foundation/Border.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <cmath>

void ScrivlyRemoteStyle::initOnRealStyle(StyleParagraph* style)
{
    // Held weakly, so every later use must allow for the style having gone.
    style_ = style;
}

const void* ScrivlyRemoteStyle::realObject() const
{
    return style_.get();
}

std::vector<LayoutDocument*> ScrivlyRemoteStyle::changedDocuments() const
{
    StyleParagraph* style = style_.get();
    // Without the API or its main application there are no open documents to report.
    Layvane* main = ScrivlyAPI::mainAPI() ? ScrivlyAPI::mainAPI()->scrivly() : nullptr;
    std::vector<LayoutDocument*> changed;
    if (!style || !main)
        return changed;
    // A document counts as changed when its style sheet lists the style or any paragraph in its
    // flows uses it as its own; once a match is found, no further flows are walked.
    for (LayoutDocument* d : main->documents()) {
        bool holds = false;
        if (StyleInfo* sheet = d->styleInfo())
            for (const auto& s : *sheet->paragraphStyles())
                holds = holds || s.get() == style;
        for (TextFlow* flow : d->flows())
            if (!holds)
                flow->walkParagraphsForObject([&](TextParagraph* p) { holds = holds || p->paragraphStyle() == style; });
        if (holds)
            changed.push_back(d);
    }
    return changed;
}

void ScrivlyRemoteStyle::forced(const std::function<void(StyleParagraph&)>& change) const
{
    StyleParagraph* style = style_.get();
    // Raised before the switch is touched, so a gone style leaves the forced setting as it was.
    if (!style)
        kit::Exception::raise("NSInvalidArgumentException", "the style is gone");
    // The switch is back as it was however the change ends.
    struct Restore {
        // The old value is captured before the switch is turned on; the destructor restores it on
        // normal return and when the change raises.
        bool was = StyleParagraph::forceParagraphStyleDefinitions();
        ~Restore() { StyleParagraph::setForceParagraphStyleDefinitions(was); }
    } restore;
    StyleParagraph::setForceParagraphStyleDefinitions(true);
    change(*style);
    // This runs while the switch is still on, because the restore happens only at scope end; a
    // raising change skips it.
    styleDidChange();
}

void ScrivlyRemoteStyle::styleDidChange() const
{
    StyleParagraph* style = style_.get();
    Layvane* main = ScrivlyAPI::mainAPI() ? ScrivlyAPI::mainAPI()->scrivly() : nullptr;
    if (!style || !main)
        return;
    // A paragraph's own style changed: that paragraph is laid out again, so
    // that what the next edit lays out matches a layout from scratch.
    for (LayoutDocument* d : main->documents())
        (void)d->paragraphs().paragraphStyleChanged(style, d->display().mainView());
}

namespace {

using K = ArgKind;
constexpr auto St = RemoteProxy::Style;

ScrivlyRemoteStyle& self(RemoteCall& c)
{
    return c.self<ScrivlyRemoteStyle>();
}

StyleParagraph& style(RemoteCall& c)
{
    // Raising here instead of returning null lets every getter below dereference the style
    // directly.
    StyleParagraph* s = self(c).style();
    if (!s)
        kit::Exception::raise("NSInvalidArgumentException", "the style is gone");
    return *s;
}

kit::Font* fontNamed(const std::string& name, float size)
{
    // The negated form also refuses NaN, since comparisons with NaN are false; 0.5 and 1000 are
    // both refused.
    if (!(size >= 1.0f && size <= 999.0f))
        kit::Exception::raise("NSRangeException", "a font size outside 1 to 999 points");
    kit::Font* font = kit::Font::fontWithName(name, size);
    if (!font)
        kit::Exception::raise("NSInvalidArgumentException", "no font is named " + name);
    return font;
}

kit::ColorRef colorArg(RemoteCall& c, std::size_t n)
{
    // The colour arrives as an array of four numbers (red, green, blue, alpha) and is built as a
    // device colour.
    auto* a = dynamic_cast<const kit::Array*>(c.raw(n));
    auto part = [a](std::size_t i) { return float(dynamic_cast<const kit::Number*>(a->objectAt(i))->doubleValue()); };
    return kit::Color::colorWithDeviceRed(part(0), part(1), part(2), part(3));
}

std::unique_ptr<kit::Object> colorValue(const kit::ColorRef& color)
{
    auto value = std::make_unique<kit::Array>();
    float r = 0, g = 0, b = 0;
    // A null colour goes out as opaque black, [0, 0, 0, 1].
    if (color)
        color->getRed(r, g, b);
    for (float x : {r, g, b, color ? color->alphaComponent() : 1.0f})
        value->addOwnedObject(std::make_unique<kit::Number>(double(x)));
    return value;
}

StyleTabStop tabArg(const kit::Object* o)
{
    auto* a = dynamic_cast<const kit::Array*>(o);
    StyleTabStop tab;
    // A tab stop travels as [location, type, leader].
    tab.location = float(dynamic_cast<const kit::Number*>(a->objectAt(0))->doubleValue());
    tab.type = short(dynamic_cast<const kit::Number*>(a->objectAt(1))->longLongValue());
    tab.leader = char(dynamic_cast<const kit::Number*>(a->objectAt(2))->longLongValue());
    return tab;
}

std::unique_ptr<kit::Object> tabValue(const StyleTabStop& tab)
{
    auto value = std::make_unique<kit::Array>();
    value->addOwnedObject(std::make_unique<kit::Number>(double(tab.location)));
    value->addOwnedObject(std::make_unique<kit::Number>(int(tab.type)));
    // The leader goes through unsigned char, so a byte above 127 is sent as 128 to 255 rather than
    // as a negative number.
    value->addOwnedObject(std::make_unique<kit::Number>(int(static_cast<unsigned char>(tab.leader))));
    return value;
}

// Float setters and getters of the style, forced.
void floatPair(std::vector<RemoteOperation>& t, const char* setter, void (StyleParagraph::*set)(float),
               const char* getter, float (StyleParagraph::*get)() const)
{
    t.push_back({setter, St, {K::Float}, [set](RemoteCall& c) {
                     // The argument is read outside the bracket; the change captures it by
                     // reference, which works because forced runs it at once.
                     const float v = c.f(0);
                     self(c).forced([&](StyleParagraph& s) { (s.*set)(v); });
                 }, Edits});
    // A null getter registers the setter alone, as is done for setLineSpacing:.
    if (getter)
        t.push_back({getter, St, {}, [get](RemoteCall& c) { c.answer((style(c).*get)()); }});
}

} // namespace

void addStyleOperations(std::vector<RemoteOperation>& t)
{
    // Answers the argument's proxy as it is, without touching the target proxy.
    t.push_back({"initOnRealStyle:", St, {K::Style}, [](RemoteCall& c) { c.answer(c.proxy(0)); }});
    t.push_back({"freeResource", St, {}, [](RemoteCall& c) {
                     // The proxy is released through the API's memory manager under its styles
                     // table.
                     c.api.freeProxy(c.client, c.target, APIMemoryManager::StylesTable);
                 }});
    t.push_back({"alignment", St, {}, [](RemoteCall& c) { c.answer(style(c).alignment()); }});
    t.push_back({"setAlignment:", St, {K::Int}, [](RemoteCall& c) {
                     const int v = c.i(0);
                     // The value is checked before the bracket opens, so 4 or -1 raises and the
                     // style keeps its alignment.
                     if (v < 0 || v > 3)
                         kit::Exception::raise("NSRangeException", "an alignment outside 0 to 3");
                     self(c).forced([v](StyleParagraph& s) { s.setAlignment(v); });
                 }, Edits});
    t.push_back({"setIndents:::", St, {K::Float, K::Float, K::Float}, [](RemoteCall& c) {
                     const float l = c.f(0), r = c.f(1), d = c.f(2);
                     self(c).forced([=](StyleParagraph& s) { s.setIndents(l, r, d); });
                 }, Edits});
    floatPair(t, "setIndentLeft:", &StyleParagraph::setIndentLeft, "indentLeft", &StyleParagraph::indentLeft);
    floatPair(t, "setIndentRight:", &StyleParagraph::setIndentRight, "indentRight", &StyleParagraph::indentRight);
    floatPair(t, "setIndentDeltaFirst:", &StyleParagraph::setIndentDeltaFirst, "indentDeltaFirst",
              &StyleParagraph::indentDeltaFirst);
    floatPair(t, "setSpaceBefore:", &StyleParagraph::setSpaceBefore, "spaceBefore", &StyleParagraph::spaceBefore);
    floatPair(t, "setSpaceAfter:", &StyleParagraph::setSpaceAfter, "spaceAfter", &StyleParagraph::spaceAfter);
    floatPair(t, "setSpaceBetween:", &StyleParagraph::setSpaceBetween, "spaceBetween", &StyleParagraph::spaceBetween);
    floatPair(t, "setLineSpacing:", &StyleParagraph::setLineSpacing, nullptr, nullptr);
    t.push_back({"hyphenate", St, {}, [](RemoteCall& c) { c.answer(int(style(c).hyphenate())); }});
    t.push_back({"setHyphenate:", St, {K::Int}, [](RemoteCall& c) {
                     // Any non-zero integer turns hyphenation on.
                     const bool v = c.i(0) != 0;
                     self(c).forced([v](StyleParagraph& s) { s.setHyphenate(v); });
                 }, Edits});
    t.push_back({"addTab:", St, {K::TabStop}, [](RemoteCall& c) {
                     // Not forced: a tab added is not marked as defined.
                     style(c).addTab(tabArg(c.raw(0)));
                     // addTab bypasses forced, so the layout refresh that forced would do is
                     // called here directly.
                     self(c).styleDidChange();
                 }, Edits});
    t.push_back({"setTabs::", St, {K::TabStops, K::Int}, [](RemoteCall& c) {
                     auto* list = dynamic_cast<const kit::Array*>(c.raw(0));
                     // The count must lie between 0 and the list's length; with five tabs and a
                     // count of 3, only the first three are used.
                     if (c.i(1) < 0 || size_t(c.i(1)) > list->count())
                         kit::Exception::raise("NSRangeException", "more tabs counted than given");
                     std::vector<StyleTabStop> tabs;
                     for (int i = 0; i < c.i(1); ++i)
                         tabs.push_back(tabArg(list->objectAt(size_t(i))));
                     // All tabs are converted before the bracket opens, and the whole list
                     // replaces the style's tabs in one call.
                     self(c).forced([&](StyleParagraph& s) { s.setTabs(tabs.data(), int(tabs.size())); });
                 }, Edits});
    t.push_back({"tabs", St, {}, [](RemoteCall& c) {
                     auto list = std::make_unique<kit::Array>();
                     for (const StyleTabStop& tab : style(c).tabs())
                         list->addOwnedObject(tabValue(tab));
                     c.answer(std::move(list));
                 }});
    t.push_back({"numTabs", St, {}, [](RemoteCall& c) { c.answer(style(c).numTabs()); }});
    t.push_back({"makeBullet:font:offset::color:", St, {K::String, K::String, K::Float, K::Float, K::Color},
                 [](RemoteCall& c) {
                     // The bullet font takes the style's point size, or 12 when that size is zero
                     // or below; fontNamed still applies its 1 to 999 check.
                     kit::Font* font = fontNamed(c.s(1), style(c).pointSize() > 0 ? style(c).pointSize() : 12.0f);
                     // The bullet text is converted from wire form into document text before it is
                     // stored.
                     const std::string text = documentTextFromWire(c.s(0));
                     kit::ColorRef color = colorArg(c, 4);
                     const float x = c.f(2), y = c.f(3);
                     // Font, text and colour are all resolved first, so a bad font name raises
                     // before the style changes.
                     self(c).forced([&](StyleParagraph& s) { s.makeBullet(text, font, x, y, color); });
                 }, Edits});
    t.push_back({"updateBullet:font:offset::color:", St, {K::String, K::String, K::Float, K::Float, K::Color},
                 [](RemoteCall& c) {
                     // Resolved the same way as makeBullet:, so a bad name or size raises before
                     // the existing bullet is touched.
                     kit::Font* font = fontNamed(c.s(1), style(c).pointSize() > 0 ? style(c).pointSize() : 12.0f);
                     const std::string text = documentTextFromWire(c.s(0));
                     kit::ColorRef color = colorArg(c, 4);
                     const float x = c.f(2), y = c.f(3);
                     self(c).forced([&](StyleParagraph& s) { s.updateBullet(text, font, x, y, color); });
                 }, Edits});
    t.push_back({"removeBullet", St, {}, [](RemoteCall& c) {
                     self(c).forced([](StyleParagraph& s) { s.removeBullet(); });
                 }, Edits});
    t.push_back({"moveBulletBy::", St, {K::Float, K::Float}, [](RemoteCall& c) {
                     const float dx = c.f(0), dy = c.f(1);
                     self(c).forced([=](StyleParagraph& s) { s.moveBulletBy(dx, dy); });
                 }, Edits});
    t.push_back({"setBullet:", St, {K::Any}, [](RemoteCall& c) {
                     // [text, font name, x, y, colour], as bullet answers it.
                     auto* a = dynamic_cast<const kit::Array*>(c.raw(0));
                     auto num = [a](std::size_t i) { return dynamic_cast<const kit::Number*>(a->objectAt(i)); };
                     // The offsets must be finite numbers; NaN or an infinity is refused as not a
                     // bullet record.
                     if (!a || a->count() != 5 || !dynamic_cast<const kit::String*>(a->objectAt(0)) ||
                         !dynamic_cast<const kit::String*>(a->objectAt(1)) || !num(2) || !num(3) ||
                         !std::isfinite(num(2)->doubleValue()) || !std::isfinite(num(3)->doubleValue()))
                         kit::Exception::raise("NSInvalidArgumentException", "not a bullet record");
                     auto bullet = std::make_unique<StyleBullet>();
                     bullet->text = documentTextFromWire(dynamic_cast<const kit::String*>(a->objectAt(0))->value());
                     bullet->font = fontNamed(dynamic_cast<const kit::String*>(a->objectAt(1))->value(),
                                              style(c).pointSize() > 0 ? style(c).pointSize() : 12.0f);
                     bullet->offset = {float(num(2)->doubleValue()), float(num(3)->doubleValue())};
                     // The new bullet is moved into the style inside the bracket, which passes its
                     // ownership to the style.
                     self(c).forced([&](StyleParagraph& s) { s.setBullet(std::move(bullet)); });
                 }, Edits});
    t.push_back({"bullet", St, {}, [](RemoteCall& c) {
                     const StyleBullet* b = style(c).bullet();
                     // With no bullet the call returns without setting any answer.
                     if (!b)
                         return;
                     auto value = std::make_unique<kit::Array>();
                     value->addOwnedObject(std::make_unique<kit::String>(wireTextFromDocument(b->text)));
                     // A bullet without a font sends an empty font name.
                     value->addOwnedObject(std::make_unique<kit::String>(b->font ? b->font->fontName() : ""));
                     value->addOwnedObject(std::make_unique<kit::Number>(double(b->offset.x)));
                     value->addOwnedObject(std::make_unique<kit::Number>(double(b->offset.y)));
                     value->addOwnedObject(colorValue(b->color));
                     c.answer(std::move(value));
                 }});
    t.push_back({"setBulletColor:", St, {K::Color}, [](RemoteCall& c) {
                     kit::ColorRef color = colorArg(c, 0);
                     self(c).forced([&](StyleParagraph& s) { s.setBulletColor(color); });
                 }, Edits});
    t.push_back({"bulletFont", St, {}, [](RemoteCall& c) {
                     kit::Font* font = style(c).bulletFont();
                     // No answer is set when there is no bullet font.
                     if (font)
                         c.answer(font->fontName());
                 }});
    t.push_back({"bulletText", St, {}, [](RemoteCall& c) { c.answer(wireTextFromDocument(style(c).bulletText())); }});
    t.push_back({"bulletOffset", St, {}, [](RemoteCall& c) {
                     const kit::Point p = style(c).bulletOffset();
                     auto value = std::make_unique<kit::Array>();
                     value->addOwnedObject(std::make_unique<kit::Number>(double(p.x)));
                     value->addOwnedObject(std::make_unique<kit::Number>(double(p.y)));
                     c.answer(std::move(value));
                 }});
    t.push_back({"bulletWidth", St, {}, [](RemoteCall& c) { c.answer(style(c).bulletWidth()); }});
    t.push_back({"bulletColor", St, {}, [](RemoteCall& c) { c.answer(colorValue(style(c).bulletColor())); }});
    t.push_back({"setFont:size:", St, {K::String, K::Float}, [](RemoteCall& c) {
                     // The size goes through fontNamed, so a size outside 1 to 999 raises before
                     // the style is changed.
                     kit::Font* font = fontNamed(c.s(0), c.f(1));
                     self(c).forced([font](StyleParagraph& s) { s.setFont(font); });
                 }, Edits});
    t.push_back({"getFontAndSize:", St, {K::Any}, [](RemoteCall& c) {
                     // StyleChar(FontWireAcessories): the style's character style.
                     StyleChar* chars = style(c).charStyle();
                     // A missing character style or font gives a size of 0 and an empty name.
                     kit::Font* font = chars ? chars->font() : nullptr;
                     // The size goes out as an out-value first, and the font name is the call's
                     // answer.
                     c.out(font ? font->pointSize() : 0.0f);
                     c.answer(font ? font->fontName() : std::string());
                 }});
    t.push_back({"setAutonumberLevel:", St, {K::Short}, [](RemoteCall& c) {
                     // The integer argument is narrowed to short before it is stored.
                     const short v = short(c.i(0));
                     self(c).forced([v](StyleParagraph& s) { s.setAutonumberLevel(v); });
                 }, Edits});
    t.push_back({"autonumberLevel", St, {}, [](RemoteCall& c) { c.answer(int(style(c).autonumberLevel())); }});
    t.push_back({"makeBorder", St, {}, [](RemoteCall& c) {
                     StyleParagraph& s = style(c);
                     // The border flag is set directly rather than through forced, then makeBorder
                     // is called and the layout refresh follows.
                     s.setDefinedFlags(s.definedFlags() | StyleBorderMask);
                     Border* border = s.makeBorder();
                     self(c).styleDidChange();
                     // The border travels as its four side styles.
                     auto value = std::make_unique<kit::Array>();
                     // The sides go in the order top, left, bottom, right; a null border answers
                     // an empty array.
                     if (border)
                         for (short side : {border->topStyle(), border->leftStyle(), border->bottomStyle(),
                                            border->rightStyle()})
                             value->addOwnedObject(std::make_unique<kit::Number>(int(side)));
                     c.answer(std::move(value));
                 }, Edits});
}
