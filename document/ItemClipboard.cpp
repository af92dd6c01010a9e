// Copying items and their attributes into the private streams, reading an
// item stream back, and the pictures promised with copied items.

#include "document/ItemClipboard.h"
#include "document/ItemClipboardDetail.h"

#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/Encoding.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "document/DataLink.h"
#include "document/DocumentLinks.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "foundation/PboardTypes.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "items/Item.h"
#include "items/ItemArray.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace item_clipboard_detail {

// Pairs the process id with the document's paste serial, so identities compare equal only for one
// document in one process. A null document gives serial 0. Example: process 4711 with serial 3
// gives {4711, 3}.
Identity identityOf(const LayoutDocument* document)
{
    return {static_cast<int>(::getpid()), document ? static_cast<int>(document->pasteSerial()) : 0};
}

void writeIdentity(kit::Archiver& archiver, Identity identity)
{
    // Writes two ints, process first and then serial. readIdentity decodes the same "ii" pair, so
    // the order must match on both sides.
    archiver.encodeValuesOfObjCTypes("ii", identity.process, identity.serial);
}

Identity readIdentity(kit::Unarchiver& unarchiver)
{
    Identity identity;
    unarchiver.decodeValuesOfObjCTypes("ii", &identity.process, &identity.serial);
    return identity;
}

// Decodes in the order copyGraphicStyleToStream and copyParagraphStyleToStream write: code,
// identity, owner, then the style root. The root is returned unclaimed, so the caller checks its
// type and then claims it.
kit::Object* readStyleStreamHead(kit::Unarchiver& unarchiver, StyleStreamHead& head)
{
    unarchiver.decodeValuesOfObjCTypes("i", &head.code);
    head.from = readIdentity(unarchiver);
    unarchiver.decodeValuesOfObjCTypes("i", &head.owner);
    return unarchiver.decodeObject();
}

namespace {
// Bound on the magnitude of any pasted coordinate, size, angle or scale; anything larger counts as
// damaged data.
constexpr float Farthest = 1.0e6f;
} // namespace

// isfinite rejects NaN and infinities before the magnitude test. Example: 1.0e7 fails, while
// -999999 passes.
bool sane(float v) { return std::isfinite(v) && std::fabs(v) <= Farthest; }

// Origins may be negative, but sizes must also be zero or more. Example: {-5, 10, 0, 20} passes,
// and a width of -1 fails.
bool saneRect(const kit::Rect& r)
{
    return sane(r.origin.x) && sane(r.origin.y) && sane(r.size.width) && sane(r.size.height) &&
           r.size.width >= 0 && r.size.height >= 0;
}

// Zero is rejected on top of the range test; a negative scale within range passes.
bool saneScale(float s) { return sane(s) && s != 0.0f; }

void damaged(const Strings* strings)
{
    // The alert texts are looked up by key through stringFor, and the alert has a single OK
    // button.
    kit::beep();
    kit::runAlertPanel(stringFor(strings, "Paste Error"), stringFor(strings, "PasteDamaged"), stringFor(strings, "OK"),
                       "", "");
}

// Walks depth first: a group is visited before its members, and the members are walked by
// recursion. Null entries are skipped at every level.
void forEachItem(const std::vector<Item*>& items, const std::function<void(Item&)>& visit)
{
    for (Item* item : items) {
        if (!item)
            continue;
        visit(*item);
        if (auto* group = dynamic_cast<ItemGroup*>(item)) {
            // The members are copied into a plain pointer list only to match forEachItem's
            // parameter; the group keeps ownership.
            std::vector<Item*> members;
            for (const auto& member : group->items())
                members.push_back(member.get());
            forEachItem(members, visit);
        }
    }
}

namespace {

// The frame is always checked. Rotation and scale are checked only when the item's getter reports
// one, so the defaults 0 and 1 never reach the test.
bool itemIsSane(Item& item)
{
    if (!saneRect(item.frame()))
        return false;
    float degrees = 0, sx = 1, sy = 1;
    if (item.getRotation(&degrees) && !sane(degrees))
        return false;
    if (item.getScale(&sx, &sy) && (!saneScale(sx) || !saneScale(sy)))
        return false;
    return true;
}

} // namespace

// Reads in exactly the order copySelectionToStream writes: identity, filename, page size, first
// page number and format as two shorts, then the root array. A decode exception, a root that is
// not an array, or any element that is not an item gives nullopt.
std::optional<ReadSelection> readSelectionFromTypedStream(const std::string& data)
{
    ReadSelection read;
    try {
        kit::Unarchiver unarchiver(data);
        read.identity = readIdentity(unarchiver);
        unarchiver.decodeValuesOfObjCTypes("*", &read.filename);
        read.pageSize = unarchiver.decodeSize();
        unarchiver.decodeValuesOfObjCTypes("ss", &read.firstPageNum, &read.pageNumberFormat);
        kit::Object* root = unarchiver.decodeObject();
        auto* array = dynamic_cast<kit::Array*>(root);
        if (!array)
            return std::nullopt;
        std::unique_ptr<kit::Array> list = unarchiver.claim<kit::Array>(root);
        for (kit::Object* element : list->objects()) {
            if (!dynamic_cast<Item*>(element))
                return std::nullopt;
            // Each element is claimed into a shared_ptr as it passes the type check. If a later
            // element fails, the items already read are dropped together with read.
            read.items.push_back(std::shared_ptr<Item>(unarchiver.claim<Item>(element)));
        }
        // Taken after all the claims, so it holds only the objects nothing claimed, such as styles
        // the items refer to. The caller must keep these while the items live.
        read.rest = unarchiver.releaseUnclaimed();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Checked after the try block, on values already decoded. A zero or negative page side, or a
    // stream with no items, also counts as damaged.
    if (!sane(read.pageSize.width) || !sane(read.pageSize.height) || read.pageSize.width <= 0 ||
        read.pageSize.height <= 0 || read.items.empty())
        return std::nullopt;
    std::vector<Item*> raw;
    for (const auto& item : read.items)
        raw.push_back(item.get());
    bool ok = true;
    // Group members are checked too. Once one item fails, ok stays false, and the && skips the
    // checks on the rest.
    forEachItem(raw, [&](Item& item) { ok = ok && itemIsSane(item); });
    if (!ok)
        return std::nullopt;
    return read;
}

} // namespace item_clipboard_detail

using namespace item_clipboard_detail;

// Keeps references to the document and state, so both must outlive the clipboard; writer may be
// null.
ItemClipboard::ItemClipboard(LayoutDocument& document, DocumentView* view, State& state, ItemWriter writer)
    : document_(document), view_(view), state_(state), writer_(writer)
{
}

Services* ItemClipboard::services() const { return document_.services(); }

// ---------------------------------------------------------------- copying

void ItemClipboard::copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types)
{
    // The item stream is built before anything is declared, so a failed encode leaves the
    // pasteboard's earlier contents untouched.
    if (document_.selection().selected().empty())
        return;
    std::string stream;
    if (!copySelectionToStream(stream))
        return;
    // The item type is always declared. PostScript and TIFF are declared when types is null or
    // lists them, but only their promise is made here: the owner draws them later from the item
    // stream.
    std::vector<std::string> declared{LayvanePboardType};
    const auto wants = [types](const char* type) {
        return !types || std::find(types->begin(), types->end(), type) != types->end();
    };
    if (wants(kit::PostScriptPboardType))
        declared.push_back(kit::PostScriptPboardType);
    if (wants(kit::TIFFPboardType))
        declared.push_back(kit::TIFFPboardType);
    // Items of a document kept in a file can be linked to (Paste and
    // Link): the copy names the file and the items.
    const std::string link = types ? std::string() : linkDataForSelection();
    // The link form is made only for a full copy (null types); an empty result leaves its type
    // undeclared.
    if (!link.empty())
        declared.push_back(LayvaneLinkPboardType);
    // Re-points the single shared picture provider at this document's services and writer,
    // replacing those of any earlier copy.
    pboard.declareTypes(declared, &pasteboardOwner(services(), writer_));
    pboard.setData(stream, LayvanePboardType);
    if (!link.empty())
        pboard.setData(link, LayvaneLinkPboardType);
}

std::string ItemClipboard::linkDataForSelection()
{
    const std::string& file = document_.filename();
    // An unnamed document, or a file that does not record object links, gives no link form.
    if (!document_.named() || !document_.fileKnowsObjectLinks(file))
        return std::string();
    std::vector<int> serials;
    for (Item* item : document_.selection().selected()) {
        // An item is found again in the file by its number, which the file
        // keeps from the next save. A copy is no edit: until that save the
        // file is unchanged, so a link to it has nothing to follow.
        if (!item->itemSerialNumber())
            document_.links().assignSerialNumberToObjectLinkItem(item);
        // Checked again because assignment may still leave an item without a number. Such items
        // are left out, and if none has a number the result is empty. Example: three selected
        // items with one still unnumbered give two serials.
        if (item->itemSerialNumber())
            serials.push_back(*item->itemSerialNumber());
    }
    return serials.empty() ? std::string() : DataLink::sourceData(file, serials);
}

bool ItemClipboard::copySelectionToStream(std::string& stream)
{
    const std::vector<Item*> items = document_.selection().selected();
    if (items.empty())
        return false;
    // Recorded before encoding, so a following paste can tell that it lands on the page the items
    // came from and step them on.
    state_.pastedPage = document_.pageList().activePage();
    try {
        // The array holds the raw item pointers only to give the archiver one root object; the
        // selection keeps ownership.
        kit::Array list;
        for (Item* item : items)
            list.addObject(item);
        kit::Archiver archiver;
        writeIdentity(archiver, identityOf(&document_));
        // An empty filename is encoded as absent rather than as an empty string.
        std::optional<std::string> name;
        if (!document_.filename().empty())
            name = document_.filename();
        archiver.encodeValuesOfObjCTypes("*", name);
        // convert later builds its page at this size.
        archiver.encodeSize(document_.pageList().maxPageSize());
        // The casts to short match the "ss" decode into ReadSelection's short fields.
        archiver.encodeValuesOfObjCTypes("ss", static_cast<short>(document_.pageList().firstPageNum()),
                                         static_cast<short>(document_.pageList().pageNumberFormat()));
        archiver.encodeRootObject(&list);
        stream = archiver.data();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool ItemClipboard::copyDimensionsToStream(std::string& stream, int attribute)
{
    const std::vector<Item*> items = document_.selection().selected();
    if (items.empty())
        return false;
    // When the selection reports no rotation or scale, the defaults 0 and 1 are written.
    float degrees = 0, sx = 1, sy = 1;
    (void)getRotation(items, &degrees);
    (void)getScale(items, &sx, &sy);
    kit::Archiver archiver;
    archiver.encodeValuesOfObjCTypes("i", attribute);
    archiver.encodeRect(::frame(items));
    // The angle is stored negated. Example: a selection rotated by 30 writes -30, then its x and y
    // scales.
    archiver.encodeValuesOfObjCTypes("fff", -degrees, sx, sy);
    stream = archiver.data();
    return true;
}

// checkGraphicStyleValues fills scratch with the selection's values and returns the style they
// share, if any. Only a named style is kept, and it travels with the count of differing values;
// otherwise scratch is written with 0 differences.
bool ItemClipboard::copyGraphicsToStream(std::string& stream, int attribute)
{
    const std::vector<Item*> items = document_.selection().selected();
    if (items.empty())
        return false;
    auto scratch = std::make_unique<StyleGraphic>();
    int differences = 0;
    StyleGraphic* named = checkGraphicStyleValues(items, scratch.get(), &differences);
    if (named && !named->isNamedStyle())
        named = nullptr;
    int permissions = 0;
    (void)checkGraphicPermissions(items, &permissions);
    // Nothing may be filled, or the selection has a line but no fill: the
    // colour copied is the line's.
    if (attribute == Undo::FillColorSet &&
        ((!scratch->hasFill() && scratch->hasLine()) || (permissions & 2) == 0))
        attribute = Undo::LineColorSet;
    try {
        // A named style is written itself, so a paste can map it by name onto its own sheet. An
        // encode exception returns false without touching stream.
        stream = copyGraphicStyleToStream(named ? named : scratch.get(), attribute, &document_, PasteOwnerPageView,
                                          named ? differences : 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::string ItemClipboard::copyParagraphStyleToStream(const StyleParagraph* style, int attribute,
                                                      const LayoutDocument* document, int owner, int index)
{
    kit::Archiver archiver;
    // Stream layout: code, identity, owner, style root, a 0 int, then the index unless the code is
    // 48. Example: attribute 0 is written as code 41, followed by the index; attribute 48 ends
    // after the 0.
    archiver.encodeValuesOfObjCTypes("i", attribute == 0 ? 41 : attribute);
    writeIdentity(archiver, identityOf(document));
    archiver.encodeValuesOfObjCTypes("i", owner);
    archiver.encodeRootObject(style);
    archiver.encodeValuesOfObjCTypes("i", 0);
    if (attribute != 48)
        archiver.encodeValuesOfObjCTypes("i", index);
    return archiver.data();
}

std::string ItemClipboard::copyGraphicStyleToStream(const StyleGraphic* style, int attribute,
                                                    const LayoutDocument* document, int owner, int differences)
{
    kit::Archiver archiver;
    // Uses the same head as the paragraph stream, so readStyleStreamHead reads both. The trailing
    // int is the difference count.
    archiver.encodeValuesOfObjCTypes("i", attribute);
    writeIdentity(archiver, identityOf(document));
    archiver.encodeValuesOfObjCTypes("i", owner);
    archiver.encodeRootObject(style);
    archiver.encodeValuesOfObjCTypes("i", differences);
    return archiver.data();
}

void ItemClipboard::copyAttribute(const std::string& type, bool (ItemClipboard::*toStream)(std::string&, int),
                                  int attribute)
{
    std::string stream;
    // toStream runs only for a non-empty selection, and the pasteboard is declared only when it
    // succeeds, so a failure keeps the old contents.
    if (!document_.selection().selected().empty() && (this->*toStream)(stream, attribute)) {
        kit::Pasteboard& pboard = kit::Pasteboard::generalPasteboard();
        pboard.declareTypes({type}, &pasteboardOwner(services(), writer_));
        pboard.setData(stream, type);
    }
    // Cleared whether or not anything was copied, so the next item paste is not stepped on from
    // the last pasted items.
    state_.previousPaste = false;
}

void ItemClipboard::copyDimensions(int attribute)
{
    copyAttribute(GxDimensionsPboardType, &ItemClipboard::copyDimensionsToStream, attribute);
}

void ItemClipboard::copyGraphics(int attribute)
{
    copyAttribute(GxGraphicsPboardType, &ItemClipboard::copyGraphicsToStream, attribute);
}

void ItemClipboard::copyParagraphStyle(int attribute)
{
    // Cleared first, so even a copy that beeps ends the run of repeated pastes.
    state_.previousPaste = false;
    const std::vector<Item*> items = document_.selection().selected();
    if (items.empty())
        return;
    // Only the first selected item counts. When it is not a text item, or its flow has no
    // paragraph, the copy beeps and copies nothing.
    auto* column = dynamic_cast<TextItem*>(items.front());
    TextFlow* flow = column ? column->flow() : nullptr;
    const StyleParagraph* style = nullptr;
    if (flow) {
        // The paragraph at the caret wins over the flow's first paragraph.
        TextParagraph* paragraph = flow->currentParagraph() ? flow->currentParagraph() : flow->firstParagraph();
        style = paragraph ? paragraph->paragraphStyle() : nullptr;
    }
    if (!style) {
        kit::beep();
        return;
    }
    int index = 0;
    // An unnamed style passes on the place of the style it is based on. The index stays 0 when
    // there is no named style or no sheet, or when the lookup fails, which also prints a note to
    // stderr.
    const StyleParagraph* named = style->isNamedStyle() ? style : style->basedOnStyle();
    if (named && named->isNamedStyle() && document_.styleInfo()) {
        const std::size_t at = document_.styleInfo()->indexOfObject(named, document_.styleInfo()->paragraphStyles());
        if (at == StyleInfo::NotFound)
            std::fprintf(stderr, "copying named style not in list: %s\n", named->styleName().value_or("").c_str());
        else
            index = static_cast<int>(at);
    }
    std::string stream;
    try {
        stream = copyParagraphStyleToStream(style, attribute, &document_, PasteOwnerPageView, index);
    } catch (const std::exception&) {
        return;
    }
    // Dimensions and graphics go on the general pasteboard; the paragraph style goes on a
    // pasteboard named after its own type.
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(GxParagraphPboardType);
    pboard.declareTypes({GxParagraphPboardType}, &pasteboardOwner(services(), writer_));
    pboard.setData(stream, GxParagraphPboardType);
}

// ----------------------------------------------- pictures of copied items

namespace {

// Supplies the pictures promised with copied items, made when asked for.
class ItemPictureProvider : public kit::PasteboardOwner {
public:
    // Answers only the two picture types, drawing them from the item stream on the same
    // pasteboard. Nothing is written when that stream is gone.
    void pasteboardProvideDataForType(kit::Pasteboard& pboard, const std::string& type) override
    {
        if (type != kit::PostScriptPboardType && type != kit::TIFFPboardType)
            return;
        std::optional<std::string> items = pboard.dataForType(LayvanePboardType);
        if (items)
            ItemClipboard::convert(*items, type, pboard, services, writer);
    }
    // Those of the document whose items the last promise was of: its
    // pictures are drawn with its strings, preferences and fonts.
    Services* services = nullptr;
    // Set by every pasteboardOwner call. One provider serves every document, so these are whatever
    // the last copy gave.
    ItemClipboard::ItemWriter writer = nullptr;
};

ItemPictureProvider& itemPictureProvider()
{
    // A function-local static: one provider for the whole process, made on first use.
    static ItemPictureProvider owner;
    return owner;
}

} // namespace

kit::PasteboardOwner& ItemClipboard::pasteboardOwner(Services* services, ItemWriter writer)
{
    ItemPictureProvider& owner = itemPictureProvider();
    owner.services = services;
    owner.writer = writer;
    return owner;
}

void ItemClipboard::forgetPasteboardServices(const Services* services)
{
    // A promise may outlive the services it was made with; its pictures are
    // then drawn with the defaults.
    ItemPictureProvider& owner = itemPictureProvider();
    // Cleared only when the given services are the ones last handed over; the writer stays.
    if (owner.services == services)
        owner.services = nullptr;
}

// Rebuilds the copied items in a fresh document with no window, whose page list matches the
// stream, then has the writer render them. A null writer, a damaged stream or a missing first page
// writes nothing.
void ItemClipboard::convert(const std::string& itemData, const std::string& type, kit::Pasteboard& pboard,
                            Services* services, ItemWriter writer)
{
    if (!writer)
        return;
    std::optional<ReadSelection> read = readSelectionFromTypedStream(itemData);
    if (!read)
        return;
    auto document = std::make_unique<LayoutDocument>(services);
    // The page list is set up from the stream before setup; the first page is fetched only after
    // it.
    document->pageList().setPageSize(read->pageSize);
    document->pageList().setFirstPageNum(read->firstPageNum);
    document->pageList().setPageNumberFormat(read->pageNumberFormat);
    document->setup();
    if (read->filename)
        document->setFilename(*read->filename);
    Page* page = document->pageList().pageAt(0);
    if (!page)
        return;
    // Raw pointers are gathered before addItems takes the shared list, and they are used for
    // resolving and for the writer.
    std::vector<Item*> items;
    for (const auto& item : read->items) {
        item->deselect();
        items.push_back(item.get());
    }
    page->addItems(read->items, false);
    // Each item is resolved after joining the page, against the new document's text document.
    for (Item* item : items)
        item->resolveInDocument(document->textDocument());
    std::string data;
    const bool wrote = writer(*document, items, type, data);
    // For the text type, the writer's bytes are converted to UTF-8 and set as a string; other
    // types get the raw bytes. A false from the writer sets nothing.
    if (wrote && type == kit::StringPboardType)
        pboard.setString(kit::toUTF8(kit::Encoding::NeXTSTEP, data), type);
    else if (wrote)
        pboard.setData(data, type);
}
