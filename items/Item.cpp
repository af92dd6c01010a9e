/*
 * Sets up the base item: it registers the stored item classes, sets the default flags and shadow
 * color, and ties the item to its host page. That host holds the document's index of named items
 * and its destination links. Naming checks the index for a clash before entering the item, and
 * page appearance comes from the two master bits plus the first-page bit. Each host call is
 * skipped once the weak link to the host has gone, so a detached item still answers.
 */
#include "items/Item.h"
#include "items/TextItem.h"

#include "core/Alert.h"
#include "core/Exception.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleSheetEntry.h"
#include "graphics/DrawContext.h"
#include "items/HyperPlacedItem.h"
#include "items/ItemBox.h"
#include "items/ItemGroup.h"
#include "items/KnobProcs.h"
#include "items/PlacedItem.h"

#include <cstdio>

void Item::initialize()
{
    kit::registerClass<Item>("Item");
    kit::registerClass<ItemBox>("ItemBox");
    kit::registerClass<TextItem>("TextItem");
    kit::registerClass<HyperPlacedItem>("HyperPlacedItem");
    ItemGroup::initialize();
    PlacedItem::initialize();
    if (kit::DrawContext* context = kit::DrawContext::current())
        PSinitcontrolpoints(*context);
}

Item::Item()
    : shadowColor_(kit::Color::colorWithGray(0.5f, 1.0f))
{
    // A new item is visible and, as a master item, may appear on the first page; every other flag
    // starts at zero.
    itFlags_.shown = 1;
    itFlags_.firstPage = 1;
}

Item::~Item()
{
    // Runs first so that a shared named style stops referring to this item before it is destroyed.
    dropGraphicStyle();
    // The document's index of names must not keep a dangling entry.
    if (name_)
        if (ItemHost* host = host_.get())
            host->removeNamedItem(this);
}

void Item::audit(int indent) const
{
    (void)indent;
    std::printf("%s %p at (%f, %f) w=%f h=%f", name_ ? name_->c_str() : "(null)", static_cast<const void*>(this),
                frame_.origin.x, frame_.origin.y, frame_.size.width, frame_.size.height);
    if (itFlags_.autoFlowMaster)
        std::printf(" autoFlow");
    if (itFlags_.manualFlowMaster)
        std::printf(" manualFlow");
    if (itFlags_.locked)
        std::printf(" locked");
    if (itFlags_.mask)
        std::printf(" mask");
    if (itFlags_.infoMode)
        std::printf(" infoMode%d", static_cast<int>(itFlags_.infoMode));
    if (itFlags_.dropShadow)
        std::printf(" dropShadow");
    if (!itFlags_.firstPage)
        std::printf(" noFirstPage");
    if (textRunaround_)
        std::printf(" hasRunaround");
    std::printf("\n");
}

Item* Item::reinitFromPasteboard(const std::string& pasteboardName)
{
    (void)pasteboardName;
    throw kit::Exception(kit::InvalidArgumentException, "*** Subclass responsibility: reinitFromPasteboard:");
}

LayoutDocument* Item::document() const
{
    ItemHost* host = host_.get();
    return host ? host->document() : nullptr;
}

Item* Item::setName(const std::optional<std::string>& name)
{
    ItemHost* host = host_.get();
    // An absent or empty name clears the name and takes the item out of the host's index; an
    // unnamed item just returns.
    if (!name || name->empty()) {
        if (name_) {
            if (host)
                host->removeNamedItem(this);
            name_.reset();
        }
        return this;
    }
    // The document's lookup finds the receiver too: its own name is no clash.
    Item* found = host ? host->findItemNamed(name) : nullptr;
    if (found && found != this) {
        kit::runAlertPanel(StyleSheetEntry::stringForKey("ItemName"), StyleSheetEntry::stringForKey("ItemNameExists"),
                           std::string(), std::string(), std::string(), {*name});
        // nullptr tells the caller the name was refused; the old name stays in place.
        return nullptr;
    }
    if (name_ == name)
        return this;
    name_ = name;
    if (host)
        host->addNamedItem(this);
    return this;
}

std::string Item::createDestinationSelection() const
{
    if (!itemSerialNumber_)
        return std::string();
    // For serial 42 this gives "1 1 42" plus the zero byte, seven chars in all.
    std::string text = "1 1 " + std::to_string(*itemSerialNumber_);
    text.push_back('\0');
    return text;
}

bool Item::isObjectLinked() const
{
    if (!itemSerialNumber_)
        return false;
    ItemHost* host = host_.get();
    // The item counts as linked only when the host has a destination link for this exact string,
    // zero byte included.
    return host && host->hasDestinationLinkForSelection(createDestinationSelection());
}

bool Item::canAppearOnPageNumber(int pageNumber, int layer) const
{
    // The low bit decides odd and even, so negative numbers are one or the other.
    const bool odd = (pageNumber & 1) != 0;
    bool allowed = false;
    switch (itFlags_.master) {
    case 3:
        allowed = true;
        break;
    case 2:
        allowed = odd;
        break;
    case 1:
        allowed = !odd;
        break;
    default:
        allowed = false;
        break;
    }
    // On layer 1, page 1 (and any number below it) also needs the first-page bit. With master 2
    // (odd pages), page 1 passes the odd test, so firstPage alone decides; page 3 needs only the
    // odd test.
    if (allowed && layer == 1 && pageNumber <= 1)
        allowed = itFlags_.firstPage;
    return allowed;
}

void Item::setCanAppear(bool flag, int pageNumber)
{
    // Only the first page has its own bit here; page numbers 2 and up change nothing.
    if (pageNumber < 2)
        itFlags_.firstPage = flag;
}

void Item::didAddToPage(ItemHost* page, int layer)
{
    (void)page;
    (void)layer;
}

void Item::changeFont(const kit::Object* sender)
{
    (void)sender;
}

ItemHost* Item::setPage(ItemHost* page)
{
    // The host is held weakly, so page() and services() turn nil once this page is gone.
    host_ = page;
    return page;
}

void Item::convertToView(kit::Point* point) const
{
    if (ItemHost* host = host_.get())
        host->convertToView(point);
}

void Item::convertToPage(kit::Point* point) const
{
    if (ItemHost* host = host_.get())
        host->convertToPage(point);
}
