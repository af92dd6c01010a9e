/*
 * Manages an item's graphic style. The style is either one the item owns in ownedStyle_, or a
 * named style shared with other items that lists the item as a user; graphicStyle_ points at
 * whichever is in use. Drop, adopt and share keep the user lists and ownership in step when the
 * pointer changes. Each setter goes through changeStyle: a shared root is first swapped for a
 * private substyle, the change is made, then the item shares the root again if no difference
 * remains. calcInfo runs where a change can alter the outline that text runs around.
 */
#include "items/Item.h"

#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleSheetEntry.h"
#include "text/TextDocument.h"

namespace {

// The document's root style of that name; without a document (or when the
// sheet lacks it) the style's own root.
StyleGraphicNamed* documentRootFor(const ItemHost* host, const StyleGraphic* style)
{
    // The root is looked up by name in the document's style sheet, so items end up sharing the
    // document's own copy.
    const TextDocument* doc = host ? host->textDocument() : nullptr;
    if (doc && doc->styleInfo()) {
        StyleInfo* sheet = doc->styleInfo();
        if (auto* found = dynamic_cast<StyleGraphicNamed*>(sheet->styleWithName(style->rootName(), sheet->graphicStyles())))
            return found;
    }
    return dynamic_cast<StyleGraphicNamed*>(style->rootStyle());
}

} // namespace

void Item::dropGraphicStyle()
{
    // Only a shared named style keeps a user list. An owned style is simply freed by the reset
    // below.
    if (graphicStyle_ && graphicStyle_ != ownedStyle_.get())
        if (auto* shared = dynamic_cast<StyleGraphicNamed*>(graphicStyle_))
            shared->removeUser(this);
    graphicStyle_ = nullptr;
    ownedStyle_.reset();
}

void Item::adoptGraphicStyle(std::unique_ptr<StyleGraphic> style)
{
    dropGraphicStyle();
    ownedStyle_ = std::move(style);
    graphicStyle_ = ownedStyle_.get();
}

void Item::shareGraphicStyle(StyleGraphicNamed* style)
{
    // Sharing the style already in use returns early, so the item is not removed and added again
    // as a user.
    if (style == graphicStyle_)
        return;
    dropGraphicStyle();
    graphicStyle_ = style;
    if (style)
        style->addUser(this);
}

void Item::graphicStyleWillLeave(StyleGraphicNamed* style)
{
    // When a shared style leaves, the item keeps a private copy of its values instead of pointing
    // at it. An owned style, or one not in use, is ignored.
    if (!style || graphicStyle_ != style || ownedStyle_.get() == style)
        return;
    // The style has already forgotten the item: keep its look, not it.
    auto local = std::make_unique<StyleGraphic>();
    local->takeStyleValuesFrom(style);
    graphicStyle_ = nullptr;
    ownedStyle_ = std::move(local);
    graphicStyle_ = ownedStyle_.get();
}

bool Item::canAcceptStyle(std::string_view styleClass) const
{
    return styleClass == "StyleGraphic";
}

StyleGraphic* Item::graphicStyle() const
{
    // An item that refuses "StyleGraphic" reports no style and, through canFill and canLine, no
    // fill or line.
    return canAcceptStyle("StyleGraphic") ? graphicStyle_ : nullptr;
}

bool Item::canFill() const
{
    return canAcceptStyle("StyleGraphic");
}

bool Item::canLine() const
{
    return canAcceptStyle("StyleGraphic");
}

int Item::graphicPermissions() const
{
    if (!canAcceptStyle("StyleGraphic"))
        return 0;
    // Line sets bit 4, fill sets 6 (bits 2 and 4), crop sets 1 and arrow sets 8. For example, an
    // item that fills and lines but neither crops nor takes arrows gets 6.
    int permissions = 0;
    if (canLine())
        permissions |= 4;
    if (canFill())
        permissions |= 6;
    if (canCrop())
        permissions |= 1;
    if (canArrow())
        permissions |= 8;
    return permissions;
}

void Item::setGraphicStyle(StyleGraphic* style)
{
    if (!style || !canAcceptStyle("StyleGraphic"))
        return;
    // For an unnamed style, the values are copied into the item's own unnamed style, or a copy is
    // adopted. Either way the caller keeps the style it passed.
    if (!style->isNamedStyle()) {
        if (graphicStyle_ && !graphicStyle_->isNamedStyle())
            graphicStyle_->takeStyleValuesFrom(style);
        else
            adoptGraphicStyle(style->copy());
        calcInfo();
        return;
    }
    // Our own style given back is kept as it is: dropped, it would be gone.
    if (style == ownedStyle_.get()) {
        calcInfo();
        return;
    }
    StyleGraphicNamed* root = documentRootFor(host_.get(), style);
    // A style of our own that became a root may be the one the given style
    // is based on: it goes as ours is dropped, so the style is copied first.
    if (root && root == ownedStyle_.get()) {
        adoptGraphicStyle(style->copy());
        calcInfo();
        return;
    }
    // The old style goes first: a derived style of ours is ours alone.
    dropGraphicStyle();
    // With no root found, the item owns a private copy.
    if (!root) {
        adoptGraphicStyle(style->copy());
    } else if (style == root || style->isRootStyle()) {
        shareGraphicStyle(root);
    } else {
        // A derived style equal to its root shares the root. Otherwise a copy that defines only
        // the differing flags is registered under the root and owned by the item.
        const int differences = style->differencesFromStyle(root);
        if (differences == 0) {
            shareGraphicStyle(root);
        } else {
            std::unique_ptr<StyleGraphic> copy = style->copy();
            copy->setDefinedFlags(differences);
            root->addSubstyle(static_cast<StyleGraphicNamed*>(copy.get()));
            adoptGraphicStyle(std::move(copy));
        }
    }
    calcInfo();
}

void Item::takeGraphicStyleValuesFrom(const StyleGraphic* style)
{
    if (!style || !canAcceptStyle("StyleGraphic"))
        return;
    // An item with no style first gets an empty owned one to take the values into.
    if (!graphicStyle_)
        adoptGraphicStyle(std::make_unique<StyleGraphic>());
    graphicStyle_->takeStyleValuesFrom(style);
    calcInfo();
}

void Item::localizeGraphicStyle()
{
    // Only a shared root is localized. A fresh substyle of it becomes the item's own, so the
    // coming change touches this item alone.
    if (!graphicStyle_ || !graphicStyle_->isNamedStyle() || !graphicStyle_->isRootStyle())
        return;
    auto* root = dynamic_cast<StyleGraphicNamed*>(graphicStyle_);
    if (!root)
        return;
    adoptGraphicStyle(root->newSubstyle());
}

void Item::unlocalizeGraphicStyle()
{
    if (!graphicStyle_ || !graphicStyle_->isNamedStyle() || graphicStyle_->isRootStyle())
        return;
    StyleGraphic* root = graphicStyle_->rootStyle();
    if (!root)
        return;
    // A substyle that still differs keeps only the flags that differ. One with no differences is
    // dropped for the document's root, or else the style's own root.
    const int differences = graphicStyle_->differencesFromStyle(root);
    if (differences != 0) {
        graphicStyle_->setDefinedFlags(differences);
        return;
    }
    StyleGraphicNamed* shared = documentRootFor(host_.get(), graphicStyle_);
    if (!shared)
        shared = dynamic_cast<StyleGraphicNamed*>(root);
    if (!shared)
        return;
    shareGraphicStyle(shared);
}

void Item::removeGraphicStyle(const kit::Object* sender)
{
    (void)sender;
    // Only named styles are removed. A derived one is detached from its superstyle, renamed to the
    // sheet's "No Style" string, and has its defined flags cleared. A root is replaced by an owned
    // copy of its values, so the look stays.
    if (!graphicStyle_ || !graphicStyle_->isNamedStyle())
        return;
    if (!graphicStyle_->isRootStyle()) {
        auto* derived = dynamic_cast<StyleGraphicNamed*>(graphicStyle_);
        if (!derived)
            return;
        derived->removeFromSuperstyle();
        derived->setStyleName(StyleSheetEntry::stringForKey("No Style"));
        derived->setDefinedFlags(0);
        return;
    }
    auto local = std::make_unique<StyleGraphic>();
    local->takeStyleValuesFrom(graphicStyle_);
    adoptGraphicStyle(std::move(local));
}

template <class F>
void Item::changeStyle(F&& change)
{
    if (!graphicStyle_)
        return;
    // The line state is read before the change so it can be compared after it.
    const bool lined = hasLine();
    const float width = lineWidth();
    localizeGraphicStyle();
    change(*graphicStyle_);
    unlocalizeGraphicStyle();
    // Half the line widens the outline that text runs around: whichever
    // call turned the line on or off or changed its width, the page lays
    // its text out again.
    if (hasLine() != lined || (lined && lineWidth() != width))
        calcInfo();
}

void Item::setHasFill(bool flag)
{
    if (canFill())
        changeStyle([&](StyleGraphic& s) { s.setHasFill(flag); });
}

void Item::setFill(const GxFill* fill)
{
    if (canFill())
        changeStyle([&](StyleGraphic& s) { s.setFill(fill); });
}

void Item::setFillColor(const kit::ColorRef& color)
{
    if (canFill())
        changeStyle([&](StyleGraphic& s) { s.setFillColor(color); });
}

void Item::setFillPattern(std::shared_ptr<const kit::Object> pattern)
{
    if (canFill())
        changeStyle([&](StyleGraphic& s) { s.setFillPattern(pattern); });
}

void Item::setFillOverprint(bool flag)
{
    changeStyle([&](StyleGraphic& s) { s.setFillOverprint(flag); });
}

void Item::setHasLine(bool flag)
{
    if (!canLine())
        return;
    changeStyle([&](StyleGraphic& s) { s.setHasLine(flag); });
}

void Item::setLine(const GxLine* line)
{
    if (!canLine())
        return;
    changeStyle([&](StyleGraphic& s) { s.setLine(line); });
    calcInfo();
}

void Item::setLineColor(const kit::ColorRef& color)
{
    if (canLine())
        changeStyle([&](StyleGraphic& s) { s.setLineColor(color); });
}

void Item::setLineWidth(float width)
{
    if (!canLine())
        return;
    changeStyle([&](StyleGraphic& s) { s.setLineWidth(width); });
}

void Item::setLineOverprint(bool flag)
{
    changeStyle([&](StyleGraphic& s) { s.setLineOverprint(flag); });
}

void Item::setLineDash(const GxDash* dash)
{
    if (canLine())
        changeStyle([&](StyleGraphic& s) { s.setLineDash(dash); });
}

void Item::setLeftArrow(const GxArrow* arrow)
{
    if (!canArrow())
        return;
    changeStyle([&](StyleGraphic& s) { s.setLeftArrow(arrow); });
    calcInfo();
}

void Item::setRightArrow(const GxArrow* arrow)
{
    if (!canArrow())
        return;
    changeStyle([&](StyleGraphic& s) { s.setRightArrow(arrow); });
    calcInfo();
}

void Item::setDoesCrop(bool flag)
{
    if (canCrop())
        changeStyle([&](StyleGraphic& s) { s.setDoesCrop(flag); });
}

bool Item::hasFill() const
{
    return canFill() && graphicStyle_ && graphicStyle_->hasFill();
}

bool Item::hasLine() const
{
    return canLine() && graphicStyle_ && graphicStyle_->hasLine();
}

float Item::lineWidth() const
{
    return (canLine() && graphicStyle_) ? graphicStyle_->lineWidth() : 0.0f;
}

bool Item::doesCrop() const
{
    return canCrop() && graphicStyle_ && graphicStyle_->doesCrop();
}

bool Item::hasOverprint() const
{
    return graphicStyle_ && graphicStyle_->fillOverprint();
}

void Item::reverseColor(const kit::Object* sender)
{
    (void)sender;
    if (!graphicStyle_)
        return;
    // The fill where it shows, else the frame line: what is seen changes.
    const bool fill = graphicStyle_->hasFill() && !coversItsFill();
    if (!fill && !hasLine())
        return;
    const kit::ColorRef color = fill ? graphicStyle_->fillColor() : graphicStyle_->lineColor();
    if (!color)
        return;
    float r = 0, g = 0, b = 0;
    color->getRed(r, g, b);
    const kit::ColorRef reversed = kit::Color::colorWithDeviceRed(1 - r, 1 - g, 1 - b, color->alphaComponent());
    if (fill)
        graphicStyle_->setFillColor(reversed);
    else
        graphicStyle_->setLineColor(reversed);
}
