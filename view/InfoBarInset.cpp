/*
 * A bar of title and value fields that shows the selected items' frame in the document's units,
 * along with their rotation, scale and font. initialize registers a builder for "InfoBarInset.nib"
 * that makes a borderless window holding the bar and, below it, a container of fields wired to the
 * bar's outlets by name. loadFromNib loads that file, takes the bar out of the window, and
 * initializeInstance moves the fields into the bar. The bar reaches a document only through a
 * ScrollView superview whose document view is a PageView. inspectSelection fills the fields from a
 * selection, while the setMove and setSize methods change selectedRect_ and reshow only the fields
 * they touch.
 */
#include "view/InfoBarInset.h"

#include "appkit/NibLoader.h"
#include "appkit/ScrollView.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/DrawContext.h"
#include "graphics/Font.h"
#include "items/ItemArray.h"
#include "view/PageView.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Shared by every bar and used as the height of the bar and of each field. The builder reads it
// when a load runs, so setWidth affects only bars loaded afterwards.
float barWidth = 13.0f;


// Output longer than 63 characters is cut off by snprintf. Patterns with one conversion ignore b.
std::string format(const char* pattern, double a, double b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The file's layout: titles and fields in a container as wide as the file's
// bar; the font fields keep their distance from the container's right edge.
struct FieldPlace {
    const char* outlet;
    float x, width;
    const char* title; // a title's text; nullptr for a value field
};
constexpr float kContainerWidth = 640;
// The two font fields sit 196 and 44 points from the container's right edge (x 444 and 596 for a
// width of 640); initializeInstance keeps those distances in a bar of any width.
constexpr FieldPlace kPlaces[] = {
    {"xTitle", 4, 12, "x:"},       {"xField", 16, 58, nullptr},  {"yTitle", 78, 12, "y:"},
    {"yField", 90, 58, nullptr},   {"wTitle", 152, 14, "w:"},    {"wField", 166, 58, nullptr},
    {"hTitle", 228, 12, "h:"},     {"hField", 240, 58, nullptr}, {"rotationField", 304, 56, nullptr},
    {"scaleField", 364, 76, nullptr}, {"fontField", kContainerWidth - 196, 150, nullptr},
    {"fontSizeField", kContainerWidth - 44, 40, nullptr},
};

// A plain, non-editable label in Helvetica 9 at y 0, barWidth high. Titles carry their text and
// align right, while value fields start empty.
std::unique_ptr<kit::TextField> makeLabel(const FieldPlace& place)
{
    auto field = std::make_unique<kit::TextField>(kit::makeRect(place.x, 0, place.width, barWidth),
                                                  place.title ? place.title : "");
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setBordered(false);
    field->setDrawsBackground(false);
    field->setFont(kit::Font::fontWithName("Helvetica", 9));
    if (place.title)
        field->setAlignment(kit::TextAlignment::Right);
    return field;
}

} // namespace

void InfoBarInset::initialize()
{
    barWidth = 13.0f;
    kit::NibLoader::registerNib("InfoBarInset.nib", [](kit::NibLoad& load) {
        // The window is two rows high with a gap of 4. With barWidth 13 it is 30 high, and the bar
        // sits at y 17 above the container at y 0.
        auto window = std::make_unique<kit::Window>(kit::makeRect(0, 0, kContainerWidth, 2 * barWidth + 4),
                                                    kit::BorderlessWindowMask);
        kit::View* content = window->contentView();
        auto* bar = static_cast<InfoBarInset*>(
            content->addSubview(std::make_unique<InfoBarInset>(kit::makeRect(0, barWidth + 4, kContainerWidth, barWidth))));
        kit::View* container = content->addSubview(
            std::make_unique<kit::View>(kit::makeRect(0, 0, kContainerWidth, barWidth)));
        // Each field is added to the container rather than the bar, and the bar keeps a pointer to
        // it under the outlet's name until initializeInstance moves it.
        for (const FieldPlace& place : kPlaces)
            bar->connect(place.outlet, static_cast<kit::TextField*>(container->addSubview(makeLabel(place))));
        load.addTopLevelObject(std::move(window));
        // The builder succeeds only if the owner accepts the bar under "infoBar".
        return load.connectOutlet("infoBar", bar);
    });
}

std::unique_ptr<InfoBarInset> InfoBarInset::loadFromNib()
{
    // Accepts the bar only under "infoBar" and only as an InfoBarInset; once it holds a bar, it
    // answers true for any other name too.
    struct Owner : kit::Object, kit::NibOwner {
        std::string className() const override { return "InfoBarOwner"; }
        InfoBarInset* bar = nullptr;
        bool setOutlet(const std::string& name, kit::Object* object) override
        {
            if (name == "infoBar")
                bar = dynamic_cast<InfoBarInset*>(object);
            return bar != nullptr;
        }
    } owner;
    // Receives what the load makes and is destroyed on return, so the bar and its fields are taken
    // out before then.
    std::vector<std::unique_ptr<kit::Object>> made;
    // A failed load, a missing bar or a bar with no superview to detach from all give nullptr.
    if (!kit::NibLoader::loadNibFile("InfoBarInset.nib", &owner, &made) || !owner.bar || !owner.bar->superview())
        return nullptr;
    std::unique_ptr<kit::View> taken = owner.bar->removeFromSuperview();
    // taken is the object owner.bar points at, which dynamic_cast proved to be an InfoBarInset, so
    // the downcast keeps its type.
    std::unique_ptr<InfoBarInset> bar(static_cast<InfoBarInset*>(taken.release()));
    // The fields move out of the file's window before it goes.
    bar->initializeInstance();
    return bar;
}

void InfoBarInset::setWidth(float width) { barWidth = width; }

float InfoBarInset::width() { return barWidth; }

InfoBarInset::InfoBarInset(const kit::Rect& frameRect)
    : kit::View(frameRect)
{
    setTag(Tag);
}


// The outlets by name, in declaration order.
#define INFO_BAR_OUTLETS(X)                                                                                           \
    X(xTitle) X(xField) X(yTitle) X(yField) X(hTitle) X(hField) X(wTitle) X(wField) X(rotationField) X(scaleField)      \
        X(fontField) X(fontSizeField)

// Each X expands to one name comparison in declaration order, so the first match stores view. An
// unknown name returns false and changes nothing.
bool InfoBarInset::connect(const std::string& outlet, kit::TextField* view)
{
#define CONNECT(name)                                                                                                 \
    if (outlet == #name) {                                                                                            \
        name##_ = view;                                                                                               \
        return true;                                                                                                  \
    }
    INFO_BAR_OUTLETS(CONNECT)
#undef CONNECT
    return false;
}

// Yields nullptr both for an unknown name and for an outlet never connected.
kit::TextField* InfoBarInset::outletNamed(const std::string& outlet) const
{
#define FIND(name)                                                                                                    \
    if (outlet == #name)                                                                                              \
        return name##_;
    INFO_BAR_OUTLETS(FIND)
#undef FIND
    return nullptr;
}

void InfoBarInset::initializeInstance()
{
    setAutoresizesSubviews(true);
    // Font fields are placed from the bar's own right edge. For example, with a bar 800 wide and
    // the container 640, fontField goes from x 444 to 800 - (640 - 444) = 604, and ViewMinXMargin
    // keeps it at the right when the bar resizes.
    const float barRight = frame().size.width;
    const std::pair<kit::TextField*, bool> views[] = {
        {xTitle_, false}, {xField_, false}, {yTitle_, false}, {yField_, false},
        {wTitle_, false}, {wField_, false}, {hTitle_, false}, {hField_, false},
        {rotationField_, false}, {scaleField_, false}, {fontField_, true}, {fontSizeField_, true},
    };
    for (const auto& [view, fromRight] : views) {
        // Missing outlets and fields already in the bar are skipped, so a second call moves
        // nothing twice.
        if (!view || view->superview() == this)
            continue;
        kit::View* container = view->superview();
        kit::Rect place = view->frame();
        if (fromRight && container) {
            place.origin.x = barRight - (container->frame().size.width - place.origin.x);
            view->setAutoresizingMask(kit::ViewMinXMargin);
        }
        // A field with no superview is left where it is.
        std::unique_ptr<kit::View> moved = container ? view->removeFromSuperview() : nullptr;
        if (!moved)
            continue;
        moved->setFrame(place);
        addSubview(std::move(moved));
    }
    border_ = true;
    borderSides_ = BottomBorder;
    // The platform's control colour and its dark shadow.
    backgroundColor_ = kit::Color::lightGrayColor();
    borderColor_ = kit::Color::blackColor();
    // Starts with an empty selection: the four length fields show zero and the other fields are
    // blank.
    inspectSelection({});
    setNeedsDisplay(true);
}

// ---- Context.

PageView* InfoBarInset::pageView() const
{
    // Without this chain of superview and document view, document, selected and unitsInfo all fall
    // back to empty.
    auto* scroll = dynamic_cast<kit::ScrollView*>(superview());
    return scroll ? dynamic_cast<PageView*>(scroll->documentView()) : nullptr;
}

LayoutDocument* InfoBarInset::document() const
{
    PageView* view = pageView();
    return view ? view->document() : nullptr;
}

std::vector<Item*> InfoBarInset::selected() const
{
    LayoutDocument* doc = document();
    return doc ? doc->selection().selected() : std::vector<Item*>{};
}

UnitsInfo* InfoBarInset::unitsInfo() const
{
    LayoutDocument* doc = document();
    return doc ? doc->unitsInfo() : nullptr;
}

int InfoBarInset::unitKind() const
{
    // Without a document the values are points as they come.
    UnitsInfo* units = unitsInfo();
    return units ? units->units() : 1;
}

// ---- Showing the selection.

void InfoBarInset::inspect() { inspectSelection(selected()); }

void InfoBarInset::inspectSelection(const std::vector<Item*>& items)
{
    // An empty selection shows a zero rect in the length fields and blanks the other four.
    if (items.empty()) {
        setFrameRect(kit::Rect{});
        show(rotationField_, "");
        show(scaleField_, "");
        show(fontField_, "");
        show(fontSizeField_, "");
        return;
    }
    // The qualifier picks the free function frame over View::frame, which would otherwise hide it.
    setFrameRect(::frame(items));
    float angle = 0;
    if (getRotation(items, &angle))
        setRotate(angle);
    else
        show(rotationField_, "");
    float sx = 1, sy = 1;
    if (getScale(items, &sx, &sy))
        setScale(sx, sy);
    else
        show(scaleField_, "");
    // When getFont gives no font, the font fields keep what they showed before; a nonzero mixed
    // shows the multiple-fonts text.
    int mixed = 0;
    if (kit::Font* font = getFont(items, &mixed))
        setFont(font, mixed != 0);
}

// ---- Live values.

void InfoBarInset::show(kit::TextField* field, const std::string& text)
{
    // Unchanged text and unconnected outlets are skipped.
    if (field && field->stringValue() != text)
        field->setStringValue(text);
}

void InfoBarInset::showLength(kit::TextField* field, float value, int kind)
{
    show(field, TruncateUnits(value, kind));
}

void InfoBarInset::showOrigin()
{
    // selectedRect_ stays in points and only this copy is converted, so setMoveBy and setSizeBy
    // add point deltas.
    kit::Point origin = selectedRect_.origin;
    if (UnitsInfo* units = unitsInfo())
        units->convertPointToUnits(&origin);
    showLength(xField_, origin.x, unitKind());
    showLength(yField_, origin.y, unitKind());
}

void InfoBarInset::showSize()
{
    kit::Size size = selectedRect_.size;
    if (UnitsInfo* units = unitsInfo())
        units->convertSizeToUnits(&size);
    showLength(wField_, size.width, unitKind());
    showLength(hField_, size.height, unitKind());
}

void InfoBarInset::setFrameRect(const kit::Rect& rect)
{
    selectedRect_ = rect;
    showOrigin();
    showSize();
}

void InfoBarInset::setMoveTo(float x, float y)
{
    selectedRect_.origin = {x, y};
    showOrigin();
}

void InfoBarInset::setMoveBy(float dx, float dy)
{
    // Deltas add to the last rect shown; for example, origin (10, 20) moved by (5, -3) becomes
    // (15, 17) before conversion.
    selectedRect_.origin.x += dx;
    selectedRect_.origin.y += dy;
    showOrigin();
}

void InfoBarInset::setSizeTo(float width, float height)
{
    selectedRect_.size = {width, height};
    showSize();
}

void InfoBarInset::setSizeBy(float dw, float dh)
{
    selectedRect_.size.width += dw;
    selectedRect_.size.height += dh;
    showSize();
}

void InfoBarInset::setRotate(float angle)
{
    // NaN or infinity blanks the field and keeps the previous selectedAngle_.
    if (!std::isfinite(angle)) {
        show(rotationField_, "");
        return;
    }
    // Whole turns, however many: -450 is 270, 720 is 360 (a full turn shows
    // as 360, never 0, as a single wrap showed it).
    if (angle < 0 || angle > 360) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0)
            angle += 360.0f;
        else if (angle == 0)
            angle = 360.0f;
    }
    // Angles from 0 through 360 skip the wrap, so 0 shows as "0.0°".
    selectedAngle_ = angle;
    show(rotationField_, format("%.1f\u00B0", angle));
}

void InfoBarInset::setScale(float sx, float sy)
{
    // Stored as percentages and compared exactly. Scales 1.5 and 1.5 show "150.0%", while 1.5 and
    // 0.5 show "150/50%".
    selectedScaleX_ = sx * 100.0f;
    selectedScaleY_ = sy * 100.0f;
    if (selectedScaleX_ == selectedScaleY_)
        show(scaleField_, format("%.1f%%", selectedScaleX_));
    else
        show(scaleField_, format("%.0f/%.0f%%", selectedScaleX_, selectedScaleY_));
}

void InfoBarInset::setFont(kit::Font* font, bool isMultiple)
{
    if (isMultiple) {
        // Several fonts show the looked-up "MultipleFonts" text with no size.
        show(fontField_, stringFor(document() ? document()->services() : nullptr, "MultipleFonts"));
        show(fontSizeField_, "");
    } else if (!font) {
        show(fontField_, "");
        show(fontSizeField_, "");
    } else {
        show(fontField_, font->fontName());
        // A 12-point font shows "12.0".
        show(fontSizeField_, format("%.1f", font->pointSize()));
    }
}

// Reads a field by outlet name; an unknown or unconnected outlet gives an empty string.
std::string InfoBarInset::text(const std::string& outlet) const
{
    kit::TextField* field = outletNamed(outlet);
    return field ? field->stringValue() : std::string();
}

// ---- Appearance.

void InfoBarInset::setBackgroundColor(kit::ColorRef color)
{
    backgroundColor_ = std::move(color);
    setNeedsDisplay(true);
}

void InfoBarInset::setBorderColor(kit::ColorRef color)
{
    borderColor_ = std::move(color);
    setNeedsDisplay(true);
}

void InfoBarInset::setBordered(bool flag)
{
    border_ = flag;
    setNeedsDisplay(true);
}

void InfoBarInset::setBorderSides(short sides)
{
    borderSides_ = sides;
    setNeedsDisplay(true);
}

void InfoBarInset::setSide(int side)
{
    // Only the two low bits are kept: 5 becomes 1 and -1 becomes 3.
    side_ = static_cast<unsigned>(side) & 3u;
    setNeedsDisplay(true);
}

// Fills the bounds with the background and draws 0.15-point lines for the chosen sides, clipped to
// rect, with gsave and grestore keeping the clip and colour from leaking. Nothing is drawn without
// a current context.
void InfoBarInset::drawRect(const kit::Rect& rect)
{
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    const kit::Rect bounds = this->bounds();
    context->gsave();
    context->rectclip(rect);
    if (backgroundColor_) {
        context->setColor(*backgroundColor_);
        context->rectfill(bounds);
    }
    // A border needs the flag, at least one of the two sides and a colour.
    if (border_ && (borderSides_ & (BottomBorder | TopBorder)) && borderColor_) {
        context->setColor(*borderColor_);
        const float line = 0.15f;
        if (borderSides_ & BottomBorder)
            context->rectfill(bounds.origin.x, bounds.origin.y, bounds.size.width, line);
        if (borderSides_ & TopBorder)
            context->rectfill(bounds.origin.x, bounds.origin.y + bounds.size.height - 1.0f - line,
                              bounds.size.width, line);
    }
    context->grestore();
}
