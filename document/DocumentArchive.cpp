// The root of a stored document: the document-wide version, the page and
// numbering settings, the zoom and window frame it was shown with, then its
// units, style sheet, master items and guides, pages, marker lists, named
// items, serial-number table, numbering table and the flow being edited.
// Reading checks the class of every object it keeps and every count before
// it allocates by it; values that cannot be right fall back to defaults, and
// a page size that cannot be right refuses the file.

#include "document/DocumentArchive.h"

#include "document/LayoutDocument.h"

#include "core/Alert.h"
#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Values.h"
#include "document/DocumentDelegate.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "foundation/ArrayExtensions.h"
#include "foundation/CommonHelpers.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "foundation/UnitsInfo.h"
#include "graphics/PrintInfo.h"
#include "items/Item.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextPoint.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

namespace {

// Raises the archiver's inconsistency exception with the reason after "damaged document: ". Being
// noreturn, it can end any branch that finds a stored value of the wrong class or count.
[[noreturn]] void damaged(const std::string& why)
{
    kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "damaged document: " + why);
}

bool isFinitePositive(float value) { return std::isfinite(value) && value > 0.0f; }

// Turns a list of smart pointers into the plain object pointers that encodeArray takes. Null
// elements are skipped, so the written array can be shorter than the list.
template <class T>
std::vector<const kit::Object*> objectsOf(const std::vector<T>& list)
{
    std::vector<const kit::Object*> objects;
    objects.reserve(list.size());
    for (const auto& element : list)
        if (element)
            objects.push_back(&*element);
    return objects;
}

// The elements of a stored list (an array; nil is an empty list), each of
// the class asked for.
template <class T>
std::vector<T*> decodeList(kit::Object* object, const char* what)
{
    if (!object)
        return {};
    // A stored value that is present but is not an array raises, naming its class, rather than
    // being read as an empty list.
    const auto* array = dynamic_cast<const kit::Array*>(object);
    if (!array)
        damaged(std::string("a ") + object->className() + " where the " + what + " were stored");
    return initWithNXList<T>(array);
}

// Marker lists hold special words of their own kind only.
std::vector<TextWordSpecial*> decodeMarkers(kit::Object* object, const char* what, int type)
{
    // decodeList raises first when the value is not an array. Then every marker's wordType must
    // equal type, so a single footer marker among the headers refuses the whole file.
    std::vector<TextWordSpecial*> markers = decodeList<TextWordSpecial>(object, what);
    for (const TextWordSpecial* marker : markers)
        if (marker->wordType() != type)
            damaged(std::string("a word of type ") + std::to_string(marker->wordType()) + " among the " + what);
    return markers;
}

// The serial numbers of items in an old hash table or a dictionary: number
// keys, item values.
std::vector<std::pair<int, Item*>> decodeSerialTable(kit::Object* object)
{
    // Stays empty when nothing was stored.
    std::vector<std::pair<int, Item*>> table;
    if (!object)
        return table;
    const auto* dictionary = dynamic_cast<const kit::Dictionary*>(object);
    if (!dictionary)
        damaged("a " + object->className() + " where the serial numbers were stored");
    // The reserve follows the count of a dictionary already decoded, not a raw number from the
    // stream. Entries are read pairwise by index, and one whose key is not a Number or whose value
    // is not an Item raises, so a partial table is never returned.
    table.reserve(dictionary->count());
    for (std::size_t i = 0; i < dictionary->count(); ++i) {
        const auto* number = dynamic_cast<const kit::Number*>(dictionary->keyAt(i));
        auto* item = dynamic_cast<Item*>(dictionary->objectAt(i));
        if (!number || !item)
            damaged("a serial number entry that is not a number and an item");
        table.emplace_back(number->intValue(), item);
    }
    return table;
}

} // namespace

// Defined here rather than in the header, where kit::Object is only declared, so the unique_ptr
// member is destroyed where its type is complete.
DocumentArchive::~DocumentArchive() = default;

bool checkVersion(const Strings* strings, float version)
{
    // Written as a negated comparison: a version equal to or below the current one opens without
    // asking. A NaN would also pass, which is why readDocumentVersion rejects non-finite versions
    // before calling.
    if (!(version > kit::OpenFileVersionCurrent))
        return true;
    // The alert gets the stored version as its argument. Only the default "OpenAnyway" button
    // yields true; "Cancel" yields false.
    kit::beep();
    return kit::runAlertPanel(stringFor(strings, "BadDoc"), stringFor(strings, "BadDocNewVersion"),
                              stringFor(strings, "OpenAnyway"), stringFor(strings, "Cancel"), "",
                              {double(version)}) == kit::AlertDefaultReturn;
}

// Every pass of one archive must write the very same objects: the table is
// made again only when the document's table changed.
namespace {

// Order matters. The table matches only when the stored dictionary has the same count and, index
// by index, the same number key and the very same item pointer. Any difference, or no stored
// table, makes encodeLayoutFields build a new one.
bool tableMatches(const kit::Dictionary* stored, const std::vector<std::pair<int, Item*>>& live)
{
    if (!stored || stored->count() != live.size())
        return false;
    for (std::size_t i = 0; i < live.size(); ++i) {
        const auto* number = dynamic_cast<const kit::Number*>(stored->keyAt(i));
        if (!number || number->intValue() != live[i].first || stored->objectAt(i) != live[i].second)
            return false;
    }
    return true;
}

} // namespace

// Fields are written first and links last, the order decode reads them back. decodeObjectLinks
// treats an archive that ends after the fields as having no links.
void DocumentArchive::encode(kit::Coder& coder) const
{
    encodeLayoutFields(coder);
    encodeObjectLinks(coder);
}

void DocumentArchive::encodeObjectLinks(kit::Coder& coder) const
{
    // Links to items that are gone are broken now.
    auto& links = const_cast<DocumentLinks&>(document_.links());
    // encode is const, but the links that point at removed items are dropped from the document's
    // own list before anything is written, hence the const_cast.
    links.dropLinksToItemsGone();
    // Only links that know their source; each by its item's number.
    std::vector<std::pair<int, const DataLink*>> kept;
    // A link is written only when its destination selection still maps to an item and it has a
    // source path. The item's serial number, or 0 when it has none, stands for the destination.
    for (const DataLink& link : links.destinationLinks())
        if (const Item* item = links.linkedItemAt(link.destinationSelection); item && !link.sourcePath.empty())
            kept.emplace_back(item->itemSerialNumber().value_or(0), &link);
    // The count of kept links, not of all destination links, comes first, so the reader knows how
    // many records follow.
    const int count = int(kept.size());
    coder.encodeValuesOfObjCTypes("i", count);
    for (const auto& [destination, link] : kept) {
        const std::optional<std::string> source = link->sourcePath;
        const int serials = int(link->sourceSerials.size());
        // Each record is the destination number, the source's modified value, the source path and
        // the count of source serials, followed by that many single ints. decodeObjectLinks reads
        // the same "id*i" then "i" sequence.
        coder.encodeValuesOfObjCTypes("id*i", destination, link->sourceModified, source, serials);
        for (int serial : link->sourceSerials)
            coder.encodeValuesOfObjCTypes("i", serial);
    }
}

void DocumentArchive::decodeObjectLinks(kit::Coder& coder)
{
    // Destination links are cleared even when nothing follows, so a read document never keeps
    // links from before.
    DocumentLinks& links = document_.links();
    links.clearDestinationLinks();
    if (coder.isAtEnd())
        return;
    int count = 0;
    coder.decodeValuesOfObjCTypes("i", &count);
    // A negative count raises. The count is then checked against records of the "id*i" form before
    // the loop reads any.
    if (count < 0)
        damaged("a negative count of object links");
    coder.checkUnitCount("id*i", std::size_t(count));
    for (int i = 0; i < count; ++i) {
        int destination = 0;
        std::optional<std::string> source;
        DataLink link;
        int serials = 0;
        coder.decodeValuesOfObjCTypes("id*i", &destination, &link.sourceModified, &source, &serials);
        // The same checks apply to each record's serial count before its ints are read.
        if (serials < 0)
            damaged("a negative count of linked items");
        coder.checkUnitCount("i", std::size_t(serials));
        for (int s = 0; s < serials; ++s) {
            int serial = 0;
            coder.decodeValuesOfObjCTypes("i", &serial);
            link.sourceSerials.push_back(serial);
        }
        // A missing path reads as empty, and such a link is dropped below.
        link.sourcePath = source.value_or("");
        // A link whose item did not come back with the file is broken.
        const Item* item = links.itemWithSerialNumber(destination);
        // A record that is dropped has already been read in full, so the stream stays aligned for
        // the next record.
        if (link.sourcePath.empty() || !item)
            continue;
        // The destination selection is not stored; it is made afresh from the item found by its
        // serial number.
        link.destinationSelection = item->createDestinationSelection();
        links.addDestinationLink(std::move(link));
    }
}

void DocumentArchive::encodeLayoutFields(kit::Coder& coder) const
{
    const DocumentPages& pages = document_.pageList();
    const DocumentSettings& settings = document_.settings();
    const DocumentMasters& masters = document_.masters();
    const DocumentLinks& links = document_.links();
    float zoom = document_.display().storedZoom();
    kit::Rect frame = document_.display().storedWindowFrame();
    // Zoom and frame start from the stored values, and firstViewPlace may replace them with those
    // of the first view.
    document_.display().firstViewPlace(&zoom, &frame);

    // The coder's open file version is current for the whole write and returns to idle at the end,
    // so every object written in between sees the current version.
    coder.setOpenFileVersion(kit::OpenFileVersionCurrent);
    const float version = kit::OpenFileVersionCurrent;
    coder.encodeValueOfObjCType("f", &version);
    // Only the low two bits of each mode are written, one char each; the reader masks with 3
    // again.
    const char tile = static_cast<char>(pages.tileMode_ & 3);
    const char sided = static_cast<char>(pages.sidedMode_ & 3);
    // The order and types of "ssfcciff" must match initWithCurrentCoder exactly: first page
    // number, number format, page scale, tile, sided, last item serial, zoom and tab spacing.
    coder.encodeValuesOfObjCTypes("ssfcciff", pages.firstPageNum_, pages.pageNumberFormat_,
                                  settings.pageScale_, tile, sided, links.lastItemSerialNumber(), zoom,
                                  settings.defaultTabSpacing_);
    coder.encodeSize(pages.pageSize_);
    coder.encodeSize(pages.paperSize_);
    coder.encodeRect(frame);

    // Units, style sheet and then seven arrays follow, in the order initWithCurrentCoder decodes
    // them.
    coder.encodeObject(document_.unitsInfo_.get());
    coder.encodeObject(document_.styleInfo_.get());
    coder.encodeArray(objectsOf(masters.masterItems()));
    coder.encodeArray(objectsOf(masters.masterGuides()));
    coder.encodeArray(objectsOf(pages.pages()));
    coder.encodeArray(objectsOf(masters.headers()));
    coder.encodeArray(objectsOf(masters.footers()));
    coder.encodeArray(objectsOf(masters.footnotes()));
    const std::vector<Item*> namedItems = links.namedItems();
    // Named items are copied straight into the object list, so unlike objectsOf no null entries
    // are skipped.
    coder.encodeArray(std::vector<const kit::Object*>(namedItems.begin(), namedItems.end()));

    const std::vector<std::pair<int, Item*>> live = links.numberedItems();
    auto* stored = dynamic_cast<kit::Dictionary*>(storedSerialTable_.get());
    if (!tableMatches(stored, live)) {
        auto table = std::make_unique<kit::Dictionary>();
        // Item values are keyed by newly made Number objects, which the dictionary owns.
        for (const auto& [number, item] : live)
            table->setObject(item, std::make_unique<kit::Number>(number));
        storedSerialTable_ = std::move(table);
    }
    coder.encodeObject(storedSerialTable_.get());

    // Levels are written from 1 up to count, and slot 0 is never written. A count of 3 writes
    // records 1, 2 and 3, matching the count + 1 table that readNumberingTable builds.
    const int count = settings.paragraphNumberingCount();
    coder.encodeValuesOfObjCTypes("i", count);
    for (int level = 1; level <= count; ++level) {
        const DocumentSettings::NumberingLevel& record = settings.paragraphNumbering_[std::size_t(level)];
        coder.encodeValuesOfObjCTypes("**sscc", record.prefix, record.suffix, record.start, record.width,
                                      record.displayType, record.attachPrevious);
    }

    // The point stays at zero when no text flow is active.
    textPoint point{0, 0, 0};
    TextFlow* edited = document_.selection().activeTextFlow();
    if (edited)
        edited->getCurrentTextPoint(&point);
    coder.encodeConditionalObject(edited);
    coder.encodeValuesOfObjCTypes("iii", point.paragraph, point.word, point.letter);
    coder.setOpenFileVersion(kit::OpenFileVersionIdle);
}

namespace {

std::vector<Page*> decodePages(kit::Object* object)
{
    // decodeList accepts subclasses; the exact typeid test below refuses any Page subclass.
    std::vector<Page*> pages = decodeList<Page>(object, "pages");
    // Collapsed runs are made from the pages, never stored among them.
    for (const Page* page : pages)
        if (typeid(*page) != typeid(Page))
            damaged("a " + page->className() + " among the pages");
    return pages;
}

void decodeUnits(kit::Object* object, DocumentArchive::ReadRoot& read)
{
    // A nil units object is allowed and later replaced by adoptReadObjects. Anything else must be
    // a UnitsInfo. The object is only recorded here; nothing is taken yet.
    if (object && !dynamic_cast<UnitsInfo*>(object))
        damaged("a " + object->className() + " where the units were stored");
    read.units = object;
}

void decodeStyles(kit::Object* object, DocumentArchive::ReadRoot& read)
{
    // A nil style sheet stays nil, and adoptReadObjects then keeps the document's existing
    // StyleInfo.
    if (object && !dynamic_cast<StyleInfo*>(object))
        damaged("a " + object->className() + " where the style sheet was stored");
    read.styles = object;
}

} // namespace

bool DocumentArchive::readDocumentVersion(kit::Coder& coder)
{
    // Every document class reads its version first: it takes its reader's
    // services here, before anything read asks for them.
    if (auto* services = dynamic_cast<Services*>(coder.context()))
        document_.setServices(services);
    float version = 0.0f;
    coder.decodeValueOfObjCType("f", &version);
    // NaN or infinity raises before any alert is shown.
    if (!std::isfinite(version))
        damaged("its version is not a number");
    // False only when the user declines the newer-version alert.
    if (!checkVersion(document_.services_, version))
        return false;
    // An old package's archive is read as the package's version, which the
    // loader sets; its own version says nothing more.
    const float preset = coder.openFileVersion();
    // With an idle preset and a stored 2.3, the coder reads as 2.3. With a loader preset of 2.6
    // and a stored 2.3 that isCurrentFileVersion rejects, it stays 2.6. A stored version that
    // isCurrentFileVersion accepts replaces any preset.
    if (preset == kit::OpenFileVersionIdle || kit::isCurrentFileVersion(version))
        coder.setOpenFileVersion(version);
    return true;
}

kit::Object* DocumentArchive::decode(kit::Coder& coder)
{
    if (!readDocumentVersion(coder))
        return nullptr;
    // The choice follows the coder's version as set above, not the stored number itself. Old files
    // read their serial table through readObjectLinks inside initWithOldCoder, and
    // decodeObjectLinks runs only for the current form.
    if (!kit::isCurrentFileVersion(coder.openFileVersion()))
        return initWithOldCoder(coder, coder.openFileVersion());
    if (!initWithCurrentCoder(coder))
        return nullptr;
    decodeObjectLinks(coder);
    return &document_;
}

kit::Object* DocumentArchive::initWithCurrentCoder(kit::Coder& coder)
{
    DocumentPages& pages = document_.pageList();
    DocumentSettings& settings = document_.settings();
    DocumentLinks& links = document_.links();
    char tile = 0;
    char sided = 0;
    float zoom = 1.0f;
    int lastSerial = links.lastItemSerialNumber();
    // Fields are decoded straight into the settings and page members. Tile and sided are read as
    // chars and masked to two bits.
    coder.decodeValuesOfObjCTypes("ssfcciff", &pages.firstPageNum_, &pages.pageNumberFormat_,
                                  &settings.pageScale_, &tile, &sided, &lastSerial, &zoom,
                                  &settings.defaultTabSpacing_);
    links.setLastItemSerialNumber(lastSerial);
    pages.tileMode_ = tile & 3;
    pages.sidedMode_ = sided & 3;
    const kit::Size pageSize = coder.decodeSize();
    const kit::Size paperSize = coder.decodeSize();
    const kit::Rect frame = coder.decodeRect();
    pages.setPageAndPaperSize(pageSize, paperSize);
    if (!isFinitePositive(settings.pageScale_))
        settings.pageScale_ = 0.0f; // set-up takes the printer's scale
    // A tab spacing of 0, a negative value or NaN becomes 36.
    if (!isFinitePositive(settings.defaultTabSpacing_))
        settings.defaultTabSpacing_ = 36.0f;
    document_.display().readViewPlace(zoom, frame);

    // Every object is gathered into ReadRoot and checked before adoptReadObjects takes any. A
    // raise during a later check therefore leaves nothing half taken. The read order mirrors
    // encodeLayoutFields.
    ReadRoot read;
    decodeUnits(coder.decodeObject(), read);
    decodeStyles(coder.decodeObject(), read);
    read.masters = decodeList<Item>(coder.decodeObject(), "master items");
    read.guides = decodeList<Guide>(coder.decodeObject(), "master guides");
    read.pages = decodePages(coder.decodeObject());
    read.headers = decodeMarkers(coder.decodeObject(), "headers", TextWordHeaderMarker);
    read.footers = decodeMarkers(coder.decodeObject(), "footers", TextWordFooterMarker);
    read.footnotes = decodeMarkers(coder.decodeObject(), "footnotes", TextWordFootnoteMarker);
    read.named = decodeList<Item>(coder.decodeObject(), "named items");
    read.serials = decodeSerialTable(coder.decodeObject());
    // The numbering table goes into the settings directly, between the serial table and the active
    // flow.
    readNumberingTable(coder);
    read.activeFlow = coder.decodeObject();
    textPoint point{}; // stored, never applied
    coder.decodeValuesOfObjCTypes("iii", &point.paragraph, &point.word, &point.letter);
    adoptReadObjects(coder, read);
    return &document_;
}

kit::Object* DocumentArchive::initWithOldCoder(kit::Coder& coder, float version)
{
    DocumentPages& pages = document_.pageList();
    DocumentSettings& settings = document_.settings();
    coder.decodeValueOfObjCType("s", &pages.firstPageNum_);
    coder.decodeValueOfObjCType("s", &pages.pageNumberFormat_);
    const kit::Size pageSize = coder.decodeSize();
    const kit::Size paperSize = coder.decodeSize();
    coder.decodeValueOfObjCType("f", &settings.pageScale_);
    if (version >= 2.0f) {
        short tile = 0;
        short sided = 0;
        coder.decodeValuesOfObjCTypes("ss", &tile, &sided);
        pages.tileMode_ = tile & 3;
        pages.sidedMode_ = sided & 3;
    } else {
        char modes = 0;
        // Tile is the low two bits and sided the next two: a modes value of 6 gives tile 2 and
        // sided 1.
        coder.decodeValueOfObjCType("c", &modes);
        pages.tileMode_ = modes & 3;
        pages.sidedMode_ = (modes >> 2) & 3;
    }
    pages.setPageAndPaperSize(pageSize, paperSize);
    if (!isFinitePositive(settings.pageScale_))
        settings.pageScale_ = 0.0f;

    ReadRoot read;
    kit::Object* units = nullptr;
    kit::Object* styles = nullptr;
    // Print info, units and styles are read in one call. The print info must be a PrintInfo or
    // nil; it is used only while adopting.
    coder.decodeValuesOfObjCTypes("@@@", &read.printInfo, &units, &styles);
    if (read.printInfo && !dynamic_cast<kit::PrintInfo*>(read.printInfo))
        damaged("a " + read.printInfo->className() + " where the print settings were stored");
    decodeUnits(units, read);
    decodeStyles(styles, read);
    if (version >= 2.3f) {
        read.masters = decodeList<Item>(coder.decodeObject(), "master items");
        read.pages = decodePages(coder.decodeObject());
    } else {
        read.pages = decodePages(coder.decodeObject());
        read.masters = decodeList<Item>(coder.decodeObject(), "master items");
    }
    if (version < 2.2f) {
        // Guide positions of the oldest files, read and dropped; the rest of
        // the document keeps its first values.
        short horizontal = 0;
        short vertical = 0;
        coder.decodeValuesOfObjCTypes("ss", &horizontal, &vertical);
        if (horizontal < 0 || vertical < 0)
            damaged("a negative count of guides");
        // The sum is taken in size_t, so two shorts cannot overflow it. Three horizontal and two
        // vertical guides read five floats, which are discarded.
        const std::size_t count = std::size_t(horizontal) + std::size_t(vertical);
        if (count)
            (void)coder.decodeVectorOfObjCType<float>("f", count);
        adoptReadObjects(coder, read);
        return &document_;
    }
    read.guides = decodeList<Guide>(coder.decodeObject(), "master guides");
    // For 2.2 and later, the guides are read first; the serial table follows only from 2.21.
    if (version >= 2.21f)
        readObjectLinks(coder, read);
    if (version >= 2.52f) {
        const kit::Rect frame = coder.decodeRect();
        float zoom = 1.0f;
        textPoint point{};
        coder.decodeValuesOfObjCTypes("f@iii", &zoom, &read.activeFlow, &point.paragraph, &point.word,
                                      &point.letter);
        document_.display().readViewPlace(zoom, frame);
        read.named = decodeList<Item>(coder.decodeObject(), "named items");
    }
    // Files before 2.6 store no tab spacing and take 36.
    if (version >= 2.6f) {
        coder.decodeValuesOfObjCTypes("f", &settings.defaultTabSpacing_);
        readNumberingTable(coder);
        read.headers = decodeMarkers(coder.decodeObject(), "headers", TextWordHeaderMarker);
        read.footers = decodeMarkers(coder.decodeObject(), "footers", TextWordFooterMarker);
        read.footnotes = decodeMarkers(coder.decodeObject(), "footnotes", TextWordFootnoteMarker);
    } else {
        settings.defaultTabSpacing_ = 36.0f;
    }
    // From 2.6, a stored spacing that is not finite and positive also becomes 36.
    if (!isFinitePositive(settings.defaultTabSpacing_))
        settings.defaultTabSpacing_ = 36.0f;
    adoptReadObjects(coder, read);
    return &document_;
}

// These static wrappers give a subclass's reader the same class and count checks used here,
// without taking anything.
std::vector<Item*> DocumentArchive::decodeItemList(kit::Object* object, const char* what)
{
    return decodeList<Item>(object, what);
}

std::vector<Guide*> DocumentArchive::decodeGuideList(kit::Object* object)
{
    return decodeList<Guide>(object, "master guides");
}

std::vector<Page*> DocumentArchive::decodePageList(kit::Object* object) { return decodePages(object); }

std::vector<TextWordSpecial*> DocumentArchive::decodeMarkerList(kit::Object* object, const char* what, int type)
{
    return decodeMarkers(object, what, type);
}

void DocumentArchive::decodeUnitsAndStyles(kit::Object* units, kit::Object* styles, ReadRoot& read)
{
    decodeUnits(units, read);
    decodeStyles(styles, read);
}

void DocumentArchive::readObjectLinks(kit::Coder& coder, ReadRoot& read)
{
    DocumentLinks& links = document_.links();
    kit::Object* table = nullptr;
    int lastSerial = links.lastItemSerialNumber();
    // The table and the last item serial are read in one call. The table is checked by
    // decodeSerialTable, but its numbers are not set until adoptReadObjects.
    coder.decodeValuesOfObjCTypes("@i", &table, &lastSerial);
    links.setLastItemSerialNumber(lastSerial);
    read.serials = decodeSerialTable(table);
}

void DocumentArchive::readNumberingTable(kit::Coder& coder)
{
    DocumentSettings& settings = document_.settings();
    int count = 0;
    coder.decodeValuesOfObjCTypes("i", &count);
    if (count < 0)
        damaged("a negative count of numbering levels");
    // A zero count empties the table rather than keeping the current one.
    if (count == 0) {
        settings.paragraphNumbering_.clear();
        settings.paragraphNumberingCount_ = 0;
        return;
    }
    coder.checkUnitCount("**sscc", std::size_t(count));
    // Slot 0 stays default, and levels use 1 to count. The table replaces the settings only after
    // every record is read, so a raise partway through leaves the old table in place.
    std::vector<DocumentSettings::NumberingLevel> table(std::size_t(count) + 1);
    for (int level = 1; level <= count; ++level) {
        DocumentSettings::NumberingLevel& record = table[std::size_t(level)];
        coder.decodeValuesOfObjCTypes("**sscc", &record.prefix, &record.suffix, &record.start, &record.width,
                                      &record.displayType, &record.attachPrevious);
    }
    settings.paragraphNumbering_ = std::move(table);
    settings.paragraphNumberingCount_ = count;
}

void DocumentArchive::adoptReadObjects(kit::Coder& coder, ReadRoot& read)
{
    DocumentPages& pages = document_.pageList();
    DocumentSettings& settings = document_.settings();
    DocumentMasters& masters = document_.masters();
    DocumentLinks& links = document_.links();
    // Everything that can refuse the file is checked before anything is
    // taken: claiming hands an object over for good.
    if (read.units)
        document_.unitsInfo_ = coder.claim<UnitsInfo>(read.units);
    else
        // A file without units shows the reader's, as a new document does:
        // the document was made before its services were known.
        document_.unitsInfo_ = std::make_unique<UnitsInfo>(document_.preferences_);
    if (read.styles)
        document_.styleInfo_ = coder.claim<StyleInfo>(read.styles);
    // Both objects are pointed at the document whether they came from the file or not.
    document_.unitsInfo_->setDocument(&document_);
    document_.styleInfo_->setDocument(&document_.styleSheetServices_);
    document_.styleInfo_->setPreferences(document_.preferences_);
    // Only old files carry print info. The paper size is taken only when both sides are finite and
    // positive. Landscape maps to 1 and any other orientation to 0, and a scale that is not finite
    // and positive becomes 0.
    if (const auto* print = dynamic_cast<const kit::PrintInfo*>(read.printInfo)) {
        const kit::Size paper = print->paperSize();
        if (isFinitePositive(paper.width) && isFinitePositive(paper.height))
            settings.printInfo_.paperSize = paper;
        settings.printInfo_.orientation = print->orientation() == kit::PrintInfo::Orientation::Landscape ? 1 : 0;
        const double scale = print->scalingFactor();
        settings.printInfo_.scalingFactor = std::isfinite(scale) && scale > 0 ? float(scale) : 0.0f;
    }

    for (Page* page : read.pages)
        pages.pages_.push_back(coder.claim<Page>(page));
    // Each text item on the list is asked to hold its flow with this coder. This runs for page
    // items first and for master items once they are adopted.
    const auto holdFlows = [&coder](const std::vector<std::shared_ptr<Item>>& items) {
        for (const auto& item : items)
            if (auto* column = dynamic_cast<TextItem*>(item.get()))
                column->holdFlowMetWhileReading(coder);
    };
    for (const auto& page : pages.pages())
        holdFlows(page->pageItems());
    for (Guide* guide : read.guides)
        masters.masterGuideList().push_back(coder.claim<Guide>(guide));

    // A header or footer frame is held by its marker, which shares it with
    // the master items; every other master item is the document's.
    for (Item* item : read.masters) {
        std::shared_ptr<Item> held;
        if (const auto* column = dynamic_cast<const TextItem*>(item))
            if (const auto* marker = dynamic_cast<const TextWordSpecial*>(column->myMaster()))
                if (std::shared_ptr<Item> frame = marker->heldItem(); frame.get() == item)
                    held = std::move(frame);
        if (!held)
            held = coder.claim<Item>(item);
        // An item already in the master list, for example one listed twice in the stored array, is
        // added only once.
        if (std::ranges::find(masters.masterItems(), held) == masters.masterItems().end())
            masters.masterItemList().push_back(std::move(held));
    }
    holdFlows(masters.masterItems());
    // Markers already in the target list, or repeated in the read list, are skipped. Each new
    // marker gets the document's text services, is listed, and has its frame added through
    // addMarkerFrame.
    const auto listMarkers = [this, &masters](const std::vector<TextWordSpecial*>& read,
                                              std::vector<TextWordSpecial*>& into) {
        for (TextWordSpecial* marker : read)
            if (std::find(into.begin(), into.end(), marker) == into.end()) {
                marker->setListedIn(&document_.textServices_);
                into.push_back(marker);
                masters.addMarkerFrame(marker);
            }
    };
    listMarkers(read.headers, masters.headerList());
    listMarkers(read.footers, masters.footerList());
    listMarkers(read.footnotes, masters.footnoteList());
    for (Item* item : read.named)
        links.addNamedItem(item);
    // Serial numbers are set only after every page and master item is adopted. The active flow is
    // kept last of all.
    for (const auto& [number, item] : read.serials)
        links.setSerialNumber(item, number);
    document_.selection().keepActiveTextFlow(read.activeFlow);
}
