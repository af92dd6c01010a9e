// The document class's part in the stored form: its root goes through the
// archive role; the classes a stored document holds are registered here.

#include "document/LayoutDocument.h"

#include "core/Values.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "foundation/CommonHelpers.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/UnitsInfo.h"
#include "graphics/Font.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"
#include "text/TextFlow.h"

void LayoutDocument::encodeWithCoder(kit::Coder& coder) const { archive_.encode(coder); }

kit::Object* LayoutDocument::initWithCoder(kit::Coder& coder) { return archive_.decode(coder); }

std::vector<TextFlow*> LayoutDocument::flows() const
{
    std::vector<TextFlow*> list;
    // A group lists the flows of its members: a flow whose first column
    // is grouped is the document's as much as any other.
    std::vector<Item*> images;
    const auto add = [&list, &images](Item& item) { item.pleaseListFlows(list, images); };
    for (const auto& item : masters_.masterItems())
        add(*item);
    for (const auto& page : pageList_.pages())
        for (const auto& item : page->pageItems())
            add(*item);
    return list;
}

void LayoutDocument::initialize()
{
    kit::registerValueClasses();
    kit::PrintInfo::initialize();
    kit::Font::initialize();
    StyleParagraph::initialize();
    StyleGraphic::initialize();
    Page::initialize();
    Item::initialize();
    TextFlow::initialize();
    kit::registerClass<UnitsInfo>("UnitsInfo");
    kit::registerClass<StyleInfo>("StyleInfo");
    kit::registerClass<LinksInfo>("LinksInfo");
    // A font a stored document names that this system lacks is counted
    // (the document opens edited) and reported once.
    kit::Font::setSubstituteFontHandler(
        [](const std::string& name, float size, kit::CoderContext* context) {
            return findFont(name, size, true, dynamic_cast<Services*>(context));
        });
    kit::ClassRegistry::registerClass("LayoutDocument", 0, [] {
        return std::unique_ptr<kit::Object>(new LayoutDocument());
    });
    DocumentDisplay::initializeViews();
}

std::unique_ptr<LayoutDocument> LayoutDocument::makeDocument() const
{
    return std::make_unique<LayoutDocument>(services_);
}
