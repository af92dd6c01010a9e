// Writes seed inputs made by the program's own writers: archives of every
// archived class (in the current and in older stored forms) and serialised
// file wrappers. tools/fuzz runs it into the fuzz build before fuzzing.
//
//   fuzz_seeds <folder>   writes <folder>/<target>/<name>

#include "ModelClasses.h"
#include "Operations.h"
#include "app/ScrivlyPreferences.h"
#include "appkit/DraggingDestination.h"
#include "core/Archiver.h"
#include "core/EventState.h"
#include "core/Color.h"
#include "core/FileWrapper.h"
#include "core/PortMessage.h"
#include "core/UserDefaults.h"
#include "core/Values.h"
#include "document/Guide.h"
#include "document/ItemClipboard.h"
#include "document/PageSet.h"
#include "foundation/Border.h"
#include "foundation/StoredColor.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "document/Undo.h"
#include "items/ItemBox.h"
#include "items/ItemGroup.h"
#include "items/TextItem.h"
#include "text/ColumnDefinition.h"
#include "text/TableDefinition.h"
#include "text/TableRow.h"
#include "text/TableParagraph.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "view/PageDropTarget.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace fuzz {
// Seeds of the swapview target are built by this function, which hands each seed's name and bytes
// to the callback it is given; swapViews binds that callback to write.
void writeSwapViewSeeds(const std::function<void(const std::string&, const std::string&)>& write);
}

namespace {

// Root of the output folder, set from the command line in main before any seed is written; every
// write resolves its path under it, so a seed builder run before main sets it would write relative
// to the working folder.
std::filesystem::path out;

// One seed is one file at out/target/name; a later seed with the same target and name replaces the
// earlier one's bytes.
void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    // Creates the target's folder on first use; folders that already exist are left as they are,
    // so repeated calls and a rerun into the same output folder both work.
    std::filesystem::create_directories(out / target);
    // Binary mode keeps the bytes unchanged, NULs and carriage returns included, and trunc empties
    // a file left from an earlier run so no old tail outlives a shorter seed.
    std::ofstream f(out / target / name, std::ios::binary | std::ios::trunc);
    // The size is passed explicitly because many seeds hold NUL bytes, which a length taken from a
    // C string would stop at.
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// The unarchiver target reads a version byte first: 0 is the current form,
// the others index its list of older versions (1 to olderVersions).
constexpr int olderVersions = 8;

// An archive in an older stored form, read under its own version.
void archiveOld(const std::string& name, const kit::Object& root, char version)
{
    // The single leading byte is the version the target reads first, and the archive follows
    // unchanged. For example, archiveOld("x", root, 3) writes byte 3 and then the archive, so the
    // target decodes it by the third entry of its older versions.
    write("unarchiver", name, std::string(1, version) + kit::Archiver::archivedDataWithRootObject(&root));
}

// A current archive, also read as every older version would read it: the
// older decoders meet units they did not write, the way a damaged or
// mislabelled file meets them.
void archive(const std::string& name, const kit::Object& root)
{
    // Archived once and reused, so the nine files written below carry the same archive bytes and
    // differ only in their first byte.
    const std::string bytes = kit::Archiver::archivedDataWithRootObject(&root);
    // Version byte 0, the current form, written under the plain name.
    write("unarchiver", name, std::string(1, '\0') + bytes);
    // With olderVersions at 8 this loop writes name@v1 through name@v8, starting with bytes 1 to
    // 8; with the line above, each call writes nine files into unarchiver.
    for (int v = 1; v <= olderVersions; ++v)
        write("unarchiver", name + "@v" + std::to_string(v), std::string(1, char(v)) + bytes);
}

// A character style as files before 2.2 hold it, stored under its own name.
class StyleCharBefore22 : public kit::Object {
public:
    // Reporting the current class's name labels these fields as that class, so the reader's
    // old-form decoding of StyleChar is what meets them.
    std::string className() const override { return "StyleChar"; }
    // Fields in stored order: a name and a size, five floats, two shorts, then a colour; the
    // second short is written as zero.
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // encodeValuesOfObjCTypes takes one type letter per following argument: "*" for the C
        // string and "f" for the float.
        coder.encodeValuesOfObjCTypes("*f", "Courier", 10.0f);
        // Five separate float writes, one call for each value.
        for (float f : {3.0f, 1.0f, 111112.0f, 0.5f, 1.0f})
            coder.encodeValueOfObjCType("f", &f);
        // special carries StyleBoldFlag, so a decoder that keeps the flag sees it; dropped fills
        // the next short slot with zero.
        short special = StyleBoldFlag, dropped = 0;
        coder.encodeValueOfObjCType("s", &special);
        coder.encodeValueOfObjCType("s", &dropped);
        // encodeNXColor writes the colour in its own stored form: a grey of 0.25 here, and black
        // in the later form below.
        encodeNXColor(coder, kit::Color::colorWithGray(0.25f));
    }
};

// From 2.2 up to 3.0.
class StyleCharBefore30 : public kit::Object {
public:
    // Same class name as the older form; only the field layout differs, and the version byte that
    // archiveOld writes tells the reader which layout to expect.
    std::string className() const override { return "StyleChar"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // All of the style's scalars go in one call: "*fffffffs" has nine letters, for the name,
        // seven floats and one short, matching the nine arguments after it.
        coder.encodeValuesOfObjCTypes("*fffffffs", "Courier", 10.0f, 3.0f, 1.0f, 12.0f, 0.0f, 0.0f, 1.0f,
                                      short(StyleBoldFlag));
        // The colour follows the scalars, as in the earlier form.
        encodeNXColor(coder, kit::Color::blackColor());
    }
};

// A paragraph style as 2.5 up to 2.6 store it (version: the stored form's).
class StyleParagraphOld : public kit::Object {
public:
    // version_ decides which fields encodeWithCoder writes; it is compared against 2.53, 2.55,
    // 2.56 and 2.6.
    explicit StyleParagraphOld(float version) : version_(version) {}
    std::string className() const override { return "StyleParagraph"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // The embedded character style uses the 2.2-to-3.0 layout and is written through
        // encodeTemporaryObject inside this paragraph's record.
        StyleCharBefore30 charStyle;
        coder.encodeTemporaryObject(charStyle);
        // From 2.53 on, the scalar block has thirteen values ending in two shorts. Before that it
        // has fourteen, ending in three shorts with 99 as the extra middle one. The 2.5 seed takes
        // the longer block; the 2.55 and 2.6 seeds take the shorter.
        if (version_ >= 2.53f)
            coder.encodeValuesOfObjCTypes("ffffffcccccss", 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, char(1), char(0),
                                          char(1), char(7), char(2), short(2), short(3));
        else
            coder.encodeValuesOfObjCTypes("ffffffcccccsss", 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, char(1), char(0),
                                          char(1), char(7), char(1), short(2), short(99), short(3));
        // A tab count of one comes before the single tab's fields.
        const int tabs = 1;
        coder.encodeValueOfObjCType("i", &tabs);
        // The tab layout changes at 2.56. From then on it is a position, a short and a leader
        // character; before that it is a short and then a position. Of the three seeds, only 2.6
        // reaches the three-field form, since 2.55 is below 2.56.
        if (version_ >= 2.56f)
            coder.encodeValuesOfObjCTypes("fsc", 36.0f, short(1), char('.'));
        else
            coder.encodeValuesOfObjCTypes("sf", short(1), 36.0f);
        // The bullet flag, then a font name and size, a second string and float, a point and a
        // colour.
        const char hasBullet = 1;
        coder.encodeValueOfObjCType("c", &hasBullet);
        coder.encodeValuesOfObjCTypes("*f*f", "Courier", 10.0f, "o", 5.0f);
        coder.encodePoint({3.0f, 1.0f});
        encodeNXColor(coder, kit::Color::blackColor());
        // Each later version adds fields: 2.53 a null object, 2.55 another null object and an int,
        // 2.6 a short and a third null. For example, the 2.55 seed ends with two nulls and the int
        // 0x10, and has no short.
        if (version_ >= 2.53f)
            coder.encodeObject(nullptr);
        if (version_ >= 2.55f) {
            coder.encodeObject(nullptr);
            const int defined = 0x10;
            coder.encodeValueOfObjCType("i", &defined);
        }
        if (version_ >= 2.6f) {
            const short level = 2;
            coder.encodeValueOfObjCType("s", &level);
            coder.encodeObject(nullptr);
        }
    }

private:
    float version_;
};

// A word as files from 2.2 up to 2.23 store it: measures, hyphen points and
// styles of its own, written by the stored form's rules.
class TextWordBefore223 : public kit::Object {
public:
    // The letters are held by value and give the word its text, its count and the size of each
    // per-letter array below.
    explicit TextWordBefore223(std::string letters) : letters_(std::move(letters)) {}
    std::string className() const override { return "TextWord"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // length is the letter count narrowed to short; hyphens is three, matching the three
        // hyphen points written further down.
        const short length = short(letters_.size()), hyphens = 3, styled = 1;
        // Eight values: the letters, five shorts, a float and the styled count.
        coder.encodeValuesOfObjCTypes("*sssssfs", letters_.c_str(), length, short(2), short(0), hyphens, short(0),
                                      2.5f, styled);
        // The width follows the letters at 6 points each: "hyphenation" has 11 letters and so a
        // width of 66, and the 40-letter word a width of 240.
        coder.encodeRect(kit::makeRect(72, 100, 6.0f * float(length), 12));
        coder.encodeObject(nullptr);
        // One width per letter, all 6.0, so the widths agree with the rectangle above.
        const std::vector<float> widths(letters_.size(), 6.0f);
        coder.encodeArrayOfObjCType("f", widths.size(), widths.data());
        // Three hyphen points, as counted in hyphens.
        const short points[] = {2, 6, 7};
        coder.encodeArrayOfObjCType("s", 3, points);
        // One object slot per letter: the first holds the style and every other slot is null, so
        // the 40-letter seed writes one style and 39 nulls.
        StyleCharBefore30 style;
        for (short i = 0; i < length; ++i)
            coder.encodeObject(i == 0 ? &style : nullptr);
    }

private:
    std::string letters_;
};

// A word as files before 2.2 store it (from 0.96 on).
class TextWordBefore22 : public kit::Object {
public:
    explicit TextWordBefore22(std::string letters) : letters_(std::move(letters)) {}
    std::string className() const override { return "TextWord"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        // Counts are ints in this form; two hyphen points follow further down.
        const int length = int(letters_.size()), hyphens = 2;
        // Each field gets its own call here, unlike the later form, which groups them.
        coder.encodeValuesOfObjCTypes("*", letters_.c_str());
        coder.encodeValuesOfObjCTypes("ii", length, 0);
        coder.encodeValuesOfObjCTypes("ii", 1, 0);
        coder.encodeValuesOfObjCTypes("i", hyphens);
        coder.encodeValuesOfObjCTypes("s", short(0));
        // The two hyphen points, matching hyphens.
        for (int point : {3, 5})
            coder.encodeValuesOfObjCTypes("i", point);
        // One width per letter: ten for "paragraphs", forty for the long seed.
        for (int i = 0; i < length; ++i)
            coder.encodeValuesOfObjCTypes("f", 6.0f);
        // The paragraph reference is written as a null object through the "@" type.
        kit::Object* paragraph = nullptr;
        coder.encodeValuesOfObjCTypes("@", paragraph);
        // The width is again 6 points per letter, so 60 for "paragraphs".
        coder.encodeRect(kit::makeRect(0, 0, 6.0f * float(length), 12));
        coder.encodeValuesOfObjCTypes("f", 2.0f);
        coder.encodeValuesOfObjCTypes("s", short(0));
    }

private:
    std::string letters_;
};

void values()
{
    // Each value class is archived as a root of its own first, and then inside containers below.
    kit::String s("Scrivly");
    archive("string", s);
    // An integer, a real and a boolean, so each kind of number becomes a seed of its own.
    kit::Number i(42), r(2.5), b(true);
    archive("number-integer", i);
    archive("number-real", r);
    archive("number-boolean", b);
    kit::Date d(86400.5);
    archive("date", d);
    // The explicit length of 4 keeps the leading NUL, where a C string would be cut short.
    kit::Data bytes(std::string("\x00\x01\xfe\xff", 4));
    archive("data", bytes);

    // The array and the dictionary end up holding each other: dict maps s to the array, and the
    // array's last entry is dict, so archiving either root has to write a cycle of references.
    kit::Array array;
    array.addObject(&s);
    array.addObject(&i);
    array.addObject(&s); // a back reference
    kit::Dictionary dict;
    // The object comes first and the key second, as the "size" key in portMessages shows: the
    // array is stored under s, and the date under the number r.
    dict.setObject(&array, &s);
    dict.setObject(&d, &r);
    // This closes the cycle: array now contains dict, which already contains array.
    array.addObject(&dict);
    archive("array-with-dictionary", array);
    // The same pair archived from the other root, so the reader meets the cycle starting from the
    // dictionary.
    archive("dictionary", dict);

    // Colours in grey with alpha, in device CMYK and by name, plus one font, each archived as a
    // separate root.
    archive("color-gray", *kit::Color::colorWithGray(0.5f, 0.75f));
    archive("color-cmyk", *kit::Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f));
    archive("color-named", *kit::Color::redColor());
    archive("font", *kit::Font::fontWithName("Times-Roman", 12));
}

void styles()
{
    // base is only named. p is based on it, so p's archive refers to base, and base is then
    // archived on its own as well.
    StyleParagraphNamed base;
    base.setStyleName(std::string("Body"));
    // One paragraph style with tab, bullet, border, based-on and autonumber settings all at once,
    // and indents that include a negative value.
    StyleParagraph p;
    p.setFont(kit::Font::fontWithName("Times-Roman", 11));
    p.setIndents(10, 20, -5);
    p.setSpaceAfter(6);
    p.setAlignment(3);
    p.addTab({72, 3, '.'});
    p.makeBullet("*", kit::Font::fontWithName("Courier", 10), 2, 3, kit::Color::redColor());
    p.makeBorder()->setTopStyle(3);
    p.setBasedOnStyle(&base);
    p.setAutonumberLevel(3);
    // The embedded character style is changed in place through charStyle().
    p.charStyle()->setSpecial(StyleUnderlineFlag);
    archive("style-paragraph", p);
    archive("style-paragraph-named", base);
    StyleChar c;
    c.setFont(kit::Font::fontWithName("Helvetica-Bold", 9));
    archive("style-char", c);
    StyleGraphicNamed g;
    g.setStyleName(std::string("Frame"));
    archive("style-graphic-named", g);
    StyleGraphic plain;
    archive("style-graphic", plain);
    Border border;
    border.setTopStyle(2);
    archive("border", border);

    // Older stored forms; the indexes are the target's list of versions.
    archiveOld("old-2.1-style-char", StyleCharBefore22(), 1);
    // The version bytes 1, 3, 5 and 7 pick entries of the target's list; the 2.2-to-3.0 character
    // style and the 2.5 paragraph share byte 3.
    archiveOld("old-2.5-style-char", StyleCharBefore30(), 3);
    archiveOld("old-2.5-style-paragraph", StyleParagraphOld(2.5f), 3);
    archiveOld("old-2.55-style-paragraph", StyleParagraphOld(2.55f), 5);
    archiveOld("old-2.6-style-paragraph", StyleParagraphOld(2.6f), 7);
}

void itemsAndWords()
{
    // One box with frame, rotation, shadow and runaround all set.
    ItemBox box;
    box.setFrame(kit::makeRect(10, 20, 30, 40));
    box.rotateByAngle(30);
    box.setDropShadow(true);
    box.setRunaround(true, 1, 2, 3, 4, 5);
    archive("item-box", box);

    // A word with an extra character style added at position 2; addCharStyle takes ownership of
    // the style.
    TextWord word("styled");
    auto big = std::make_unique<StyleChar>();
    big->setFont(kit::Font::fontWithName("Times-Roman", 20));
    word.addCharStyle(std::move(big), 2);
    archive("text-word", word);
    // Longer than a word keeps inside itself, styled at both ends.
    TextWord longWord(std::string(300, 'w').c_str());
    // Styles at 0 and at 300, which is the word's length, so one sits at each end.
    longWord.addCharStyle(std::make_unique<StyleChar>(), 0);
    longWord.addCharStyle(std::make_unique<StyleChar>(), 300);
    archive("text-word-long", longWord);
    // The older word forms under version byte 2 (the 2.2 layout) and byte 1 (the earlier one),
    // each as a short word and as a 40-letter word.
    archiveOld("old-2.2-text-word", TextWordBefore223("hyphenation"), 2);
    archiveOld("old-2.2-text-word-long", TextWordBefore223(std::string(40, 'x')), 2);
    archiveOld("old-2.1-text-word", TextWordBefore22("paragraphs"), 1);
    archiveOld("old-2.1-text-word-long", TextWordBefore22(std::string(40, 'y')), 1);
    // Five special word types, each given the same tab, format string and item serial number, and
    // each archived as a seed named by its type.
    for (int type : {1, 5, 7, 102, 201}) {
        TextWordSpecial special(type);
        special.setTab(3, 72, '.');
        special.setFormatString(std::string("%Y"));
        special.setItemSerialNumber(17);
        archive("text-word-special-" + std::to_string(type), special);
    }

    // A turned group of a cropping box and a group of one box.
    {
        // The boxes are shared pointers because groups hold their members that way; the group of
        // one box sits inside the outer group.
        auto shape = std::make_shared<ItemBox>();
        shape->setFrame(kit::makeRect(10, 10, 40, 40));
        shape->setDoesCrop(true);
        auto inside = std::make_shared<ItemBox>();
        inside->setFrame(kit::makeRect(30, 30, 60, 20));
        auto group = ItemGroup::initWithList({shape, ItemGroup::initWithList({inside})});
        group->rotateByAngle(15);
        archive("item-group", *group);
        // A damaged one, which holds itself.
        std::vector<std::shared_ptr<Item>>& members = group->editedMemberList();
        // group now contains itself, which is the damaged form the next seed carries.
        members.push_back(group);
        archive("item-group-inside-itself", *group);
        // Removing the entry again breaks the cycle; left in place, the group would hold a shared
        // pointer to itself and would never be freed once the local pointer goes.
        members.pop_back();
    }

    // A page with a rectangle, the collapsed flag, one item and one vertical guide; addItems and
    // addGuide take ownership.
    Page page;
    page.setRect(kit::makeRect(50, 50, 612, 792));
    page.setCollapsed(true);
    auto onPage = std::make_unique<ItemBox>();
    onPage->setFrame(kit::makeRect(1, 2, 3, 4));
    page.addItems(std::move(onPage));
    page.addGuide(std::make_unique<Guide>(36.0f, Guide::Vertical));
    archive("page", page);
    // A page set with offset 3 and count 2.
    PageSet run;
    run.setOffset(3);
    run.setCount(2);
    archive("page-set", run);

    // Two paragraphs mixing plain and special words; the second is made current before the flow is
    // archived.
    TextFlow flow;
    TextParagraph* first = flow.firstParagraph();
    first->addWord(std::make_unique<TextWord>("flow"));
    first->addWord(std::make_unique<TextWordSpecial>(5));
    TextParagraph* second = flow.addParagraph(std::make_unique<TextParagraph>());
    second->addWord(std::make_unique<TextWordSpecial>(7));
    second->addWord(std::make_unique<TextWord>("two"));
    flow.setCurrentParagraph(second, false);
    archive("text-flow", flow);

    // A copied selection: from inside the first paragraph through the
    // second, with the break between them and a word cut at each end.
    TextSelection selection;
    textPoint from{0, 0, 1}, to{1, 1, 2};
    selection.selectBetween(&from, &to, &flow, SelectionCharTail, false);
    archive("text-selection", selection);

    // A chain of columns over three pages, the way a document stores it.
    std::vector<std::unique_ptr<Page>> pages;
    // columns keeps raw pointers to the text items, which the pages own once added, so the chain
    // can be joined afterwards.
    std::vector<TextItem*> columns;
    // pageList takes the pages through addObject, not addOwnedObject; the vector owns them and
    // lives past the archive call.
    kit::Array pageList;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<Page>());
        auto column = std::make_unique<TextItem>();
        column->setFrame(kit::makeRect(72, 72, 468, 648));
        columns.push_back(column.get());
        // addItems takes the column; columns.back() still reaches it through the raw pointer.
        pages.back()->addItems(std::move(column));
        pageList.addObject(pages.back().get());
    }
    // Joining 0 to 1 and 1 to 2 makes one chain. The word goes into the first column's flow, and
    // the later columns are given start points 1 and 2.
    columns[0]->joinColumn(columns[1]);
    columns[1]->joinColumn(columns[2]);
    columns[0]->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("chain"));
    columns[1]->setStartPointVals(1, 0, 0);
    columns[2]->setStartPointVals(2, 0, 0);
    // The array of pages is the root, so the archive reaches the columns through their pages.
    archive("text-column-chain", pageList);

    // A flow holding a table of two rows of two cells between two paragraphs.
    TextFlow tabled;
    tabled.firstParagraph()->addWord(std::make_unique<TextWord>("before"));
    // The table is handed to the flow, and addTable returns a pointer to it for adding rows.
    auto owned = std::make_unique<TableDefinition>();
    owned->setMargins({{10, 90}, {110, 190}});
    owned->setJustification(2);
    TableDefinition* table = tabled.addTable(std::move(owned));
    // Two rows of two cells: row r gets auto height r (0, then 1), and each cell gets alignment r
    // + c, so the four cells carry 0, 1, 1 and 2.
    for (int r = 0; r < 2; ++r) {
        TableRow* row = table->addRow();
        row->setColumnCount(2);
        row->setIsAutoHeight(char(r));
        row->setHeight(24);
        for (int c = 0; c < 2; ++c) {
            // Each cell is a paragraph that knows its table, row and column; cells are added to
            // the flow after "before", in row order.
            auto cell = std::make_unique<TableParagraph>(table, r, c);
            cell->addWord(std::make_unique<TextWord>("cell"));
            cell->addWord(std::make_unique<TextWordSpecial>(202));
            cell->setColumnSpan(1);
            cell->setHorizontalAlignment(r + c);
            tabled.addParagraph(std::move(cell));
        }
    }
    // The closing paragraph. addParagraph returns the paragraph it added, so the word goes
    // straight into it.
    tabled.addParagraph(std::make_unique<TextParagraph>())->addWord(std::make_unique<TextWord>("after"));
    archive("text-flow-table", tabled);

    // Every stored class also as a root of its own, the way a pasteboard or
    // a damaged file may hand it over without its owner.
    Item plainItem;
    // A plain item with a frame and a name, archived without any owner.
    plainItem.setFrame(kit::makeRect(5, 6, 70, 80));
    plainItem.setName(std::string("plain"));
    archive("item", plainItem);
    // A single paragraph with an alignment and three words, one of them special.
    TextParagraph lone;
    lone.paragraphStyle()->setAlignment(2);
    lone.addWord(std::make_unique<TextWord>("lone"));
    lone.addWord(std::make_unique<TextWordSpecial>(1));
    lone.addWord(std::make_unique<TextWord>("paragraph"));
    archive("text-paragraph", lone);
    // One guide on each axis, one of them at a negative position.
    archive("guide-vertical", Guide(36.0f, Guide::Vertical));
    archive("guide-horizontal", Guide(-12.5f, Guide::Horizontal));
    // Two text items that differ in text type; the headline one holds no words.
    TextItem column;
    column.setFrame(kit::makeRect(72, 72, 200, 100));
    column.setTextType(1);
    column.flow()->firstParagraph()->addWord(std::make_unique<TextWord>("column"));
    archive("text-column", column);
    TextItem headline;
    headline.setFrame(kit::makeRect(72, 72, 300, 40));
    headline.setTextType(TextItem::DisplayText);
    archive("text-column-headline", headline);
    // A column definition with three margin pairs, a flow type and the balanced flag.
    ColumnDefinition edges;
    edges.setMargins({{0, 100}, {120, 220}, {240, 340}});
    edges.setFlowType(1);
    edges.setIsBalanced(1);
    archive("column-definition", edges);
    // The table and its first row, taken from inside the flow, are archived again as roots of
    // their own.
    archive("table-definition", *table);
    archive("table-row", *table->rowAtIndex(0));
    // Only the first table cell in the flow is archived, and the loop stops there; paragraphs that
    // are not cells fail the dynamic_cast and are passed over.
    for (const auto& paragraph : tabled.paragraphList())
        if (const auto* cell = dynamic_cast<const TableParagraph*>(paragraph.get())) {
            archive("table-cell", *cell);
            break;
        }
}

// Three seeds of the filewrapper target, each in serialized form: a regular file, a symbolic link,
// and a folder holding a nested folder and a link into it.
void fileWrappers()
{
    using kit::FileWrapper;
    write("filewrapper", "file", FileWrapper::initRegularFileWithContents("hello\n")->serializedRepresentation());
    // The link's destination climbs out of the wrapper with "..".
    write("filewrapper", "link", FileWrapper::initSymbolicLinkWithDestination("../x")->serializedRepresentation());
    FileWrapper::Wrappers inner;
    // The inner folder holds the text as TXT.rtf and four bytes as image.tiff; the explicit length
    // keeps the NUL byte.
    inner["TXT.rtf"] = FileWrapper::initRegularFileWithContents("{\\rtf1 hi}");
    inner["image.tiff"] = FileWrapper::initRegularFileWithContents(std::string("II*\0", 4));
    FileWrapper::Wrappers outer;
    outer["doc.rtfd"] = FileWrapper::initDirectoryWithFileWrappers(std::move(inner));
    // The outer link names a file inside the nested folder, so following it leads through another
    // wrapper.
    outer["link"] = FileWrapper::initSymbolicLinkWithDestination("doc.rtfd/TXT.rtf");
    write("filewrapper", "folder",
          FileWrapper::initDirectoryWithFileWrappers(std::move(outer))->serializedRepresentation());
}

void defaults()
{
    // The key holds a double quote and one value holds a tab and a newline, so this seed carries
    // those characters through whatever quoting stringFromDomain applies.
    kit::UserDefaults::Domain d{{"NXPaperType", "Letter"}, {"Units", "1"}, {"quote\"d", "tab\there\nnewline"}};
    write("defaults", "domain", kit::UserDefaults::stringFromDomain(d));
    // The frames panels leave behind, usable or not.
    kit::UserDefaults::Domain frames{
        {"Loc_PanelTabs", kit::stringFromRect(kit::makeRect(120, 140, 422, 112))},
        {"Loc_LinksPanel", kit::stringFromRect(kit::makeRect(-9000, -9000, 300, 232))},
        {"Loc_PanelStyleParagraph", kit::stringFromRect(kit::makeRect(10, 10, 0, 0))},
        {"Loc_PanelFind", "{{nan, 1}, {inf, -inf}}"},
        {"Loc_PanelPages", "{{1e39, 2}, {3"},
        {"Loc_PanelSpellCheck", "frame"},
    };
    // The frames cover a usable rectangle, one far off any screen, one of zero size, one with
    // non-finite numbers, one cut off partway and one that is no rectangle at all.
    write("defaults", "panel-frames", kit::UserDefaults::stringFromDomain(frames));
}

void swapViews()
{
    // The lambda only fixes the target to swapview and passes name and bytes on to write.
    fuzz::writeSwapViewSeeds([](const std::string& name, const std::string& bytes) { write("swapview", name, bytes); });
}

// The preferences file as the program writes it: the factory values, and
// after a user changed some of them; each of its values is also a seed of
// the value readers. The paper type lives in the global domain.
void preferences()
{
    // A scratch home under the output folder, removed at the end. Pointing XDG_CONFIG_HOME at it
    // and running the same reset pair as the preferences target's load makes the defaults read
    // from an empty folder, not the user's.
    const std::string folder = (out / "preferences-home").string();
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    kit::UserDefaults::resetStandardUserDefaults();
    ScrivlyPreferences::resetClassSetUp();
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    // The domain is read inside the lambda while the newly created preferences object is still
    // alive. The lambda's return type is deduced by value, so factory is a copy and the object is
    // destroyed on return.
    const auto factory = [&] {
        std::unique_ptr<ScrivlyPreferences> prefs = Preferences::create<ScrivlyPreferences>();
        return defaults.persistentDomainForName("Scrivly");
    }();
    write("preferences", "factory", kit::UserDefaults::stringFromDomain(factory));
    // A second object takes user-style changes, including fractional frame values and a comma as
    // decimal tab; storeGeneral and storeText then write them into the standard defaults read
    // below.
    std::unique_ptr<ScrivlyPreferences> prefs = Preferences::create<ScrivlyPreferences>();
    prefs->setWindowFrame(kit::makeRect(10.5f, 20, 800, 600.25f));
    prefs->setZoom(1.5f);
    prefs->setLineWidth(0.25f);
    prefs->setDecimalTabChar(',');
    prefs->setLanguage(std::string("French1"));
    prefs->setDateFormat(std::string("%A, %D %B %Y"));
    prefs->setTimeFormat(std::string("%H:%M:%S"));
    prefs->setBodyFont(kit::Font::fontWithName("Times-Roman", 11));
    prefs->setHeadlineFont(kit::Font::fontWithName("Helvetica-Bold", 30));
    prefs->setIncrement(2.5f, IncrementIndents);
    prefs->setMultiplier(4, kit::AlternateKeyMask);
    prefs->storeGeneral();
    prefs->storeText();
    const auto changed = defaults.persistentDomainForName("Scrivly");
    // The global part comes after the same marker the preferences target splits on, so that target
    // writes the paper type and font size into its global domain file.
    write("preferences", "changed",
          kit::UserDefaults::stringFromDomain(changed) + "\n//GlobalDomain\n" +
              kit::UserDefaults::stringFromDomain({{"NSPaperType", "A4"}, {"NSFontSize", "10"}}));
    // Every value of both domains, with duplicates removed by the set: a value present in both is
    // written once. The set's order also fixes the numbering value-0, value-1 and so on, following
    // the sorted text.
    std::set<std::string> values;
    for (const auto* domain : {&factory, &changed})
        for (const auto& [key, value] : *domain)
            values.insert(value);
    // Further value seeds: a rectangle and a size in the platform's string form, and a few plain
    // strings, written in the map's key order.
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"rect-platform", kit::stringFromRect(kit::makeRect(1.5f, -2, 640, 480.25f))},
             {"size-platform", kit::stringFromSize(kit::makeSize(612, 792))},
             {"paper-a4", "A4"}, {"paper-legal", "Legal"}, {"font-size", "11.5"}})
        write("defaultvalues", name, value);
    int n = 0;
    for (const std::string& value : values)
        write("defaultvalues", "value-" + std::to_string(n++), value);
    // The reset comes before the folder is removed, so the standard defaults are reloaded rather
    // than kept holding this scratch domain.
    kit::UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove_all(folder);
}

// Pasteboard data of each type a column may be offered, after the type
// byte and the byte that places the paste (see the target).
void pasteboard()
{
    // Each seed is the type byte, then the placing byte, then the data; both leading numbers are
    // narrowed to char.
    auto seed = [](const std::string& name, int type, int how, const std::string& data) {
        write("pasteboard", name, std::string{char(type), char(how)} + data);
    };
    // A flow of two paragraphs, each with a plain word and a special word, from which the three
    // selections are taken.
    TextFlow flow;
    flow.firstParagraph()->addWord(std::make_unique<TextWord>("copied"));
    flow.firstParagraph()->addWord(std::make_unique<TextWordSpecial>(5));
    TextParagraph* second = flow.addParagraph(std::make_unique<TextParagraph>());
    second->addWord(std::make_unique<TextWord>("words"));
    second->addWord(std::make_unique<TextWordSpecial>(202));
    // Three selections of different kinds, each written twice: with placing byte 0, and with 4
    // under the name ending in -over-a-selection.
    for (const auto& [name, type, a, b] : std::vector<std::tuple<std::string, int, textPoint, textPoint>>{
             {"selection-in-a-word", SelectionChar, {0, 0, 1}, {0, 0, 4}},
             {"selection-of-paragraphs", SelectionPara, {0, 0, 0}, {1, 1, 0}},
             {"selection-of-words", SelectionWord, {0, 0, 0}, {1, 0, 5}}}) {
        TextSelection selection;
        selection.selectBetween(&a, &b, &flow, type, false);
        seed(name, 0, 0, selection.archivedData());
        seed(name + "-over-a-selection", 0, 4, selection.archivedData());
    }
    // The plain string seeds all use type 1. Their texts are: LF and CRLF line ends with a tab,
    // markup-looking text, six bytes that are not UTF-8 (given with their length so none are cut),
    // and text with placing byte 0x40.
    seed("string-lines", 1, 1, "pasted line\nsecond line\r\nthird\tcolumn");
    seed("string-html", 1, 0, "<HTML><body>hi</body></HTML>");
    seed("string-not-utf8", 1, 3, std::string("\xff\xfe bad", 6));
    seed("string-link", 1, 0x40, "linked");
    StyleParagraph paragraph;
    paragraph.setAlignment(2);
    paragraph.setIndents(10, 20, -5);
    paragraph.setWidowControl(-2);
    paragraph.addTab({72, 3, '.'});
    // As the styles panel writes the paragraph stream.
    const std::string style = ItemClipboard::copyParagraphStyleToStream(&paragraph, 41, nullptr, 1, 0);
    // The ruler stream comes from the same call with only the second argument changed, from 41 to
    // 48.
    const std::string ruler = ItemClipboard::copyParagraphStyleToStream(&paragraph, 48, nullptr, 1, 0);
    // The same style bytes go under placing bytes 1 and 5, the ruler under type 3, the RTF text
    // under 4 and the four header bytes under 8.
    seed("paragraph-style", 2, 1, style);
    seed("paragraph-style-over-paragraphs", 2, 5, style);
    seed("ruler", 3, 4, ruler);
    seed("rtf", 4, 0, "{\\rtf1\\ansi hello}");
    seed("tiff", 8, 0, std::string("II*\0", 4));
}

// The page view's private formats, as its copy commands write them, after
// the type byte and the link byte (see the target).
void itemPaste()
{
    // Same layout as pasteboard's seeds, written to the itempaste target.
    auto seed = [](const std::string& name, int type, int how, const std::string& data) {
        write("itempaste", name, std::string{char(type), char(how)} + data);
    };
    // The first page of a set-up document gets a box, a group of one box and a text column, and
    // all three are selected so the copy commands see a mixed selection.
    LayoutDocument document;
    document.setup();
    Page* page = document.pageList().pageAt(0);
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(100, 100, 50, 40), false);
    box->setHasFill(true);
    auto member = std::make_shared<ItemBox>();
    member->setFrame(kit::makeRect(10, 10, 20, 20), false);
    std::shared_ptr<ItemGroup> group = ItemGroup::initWithList({member});
    auto column = std::make_shared<TextItem>();
    column->setFrame(kit::makeRect(72, 300, 300, 200), false);
    column->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("copied"));
    page->addItems(box, false);
    page->addItems(group, false);
    page->addItems(column, false);
    // The view is given the document so that its clipboard commands act on that document's
    // selection.
    PageView view(kit::makeRect(0, 0, 612, 792));
    view.setDocument(&document);
    document.selection().setSelection({box.get(), group.get(), column.get()}, nullptr);
    std::string items;
    // A seed is written only when the copy succeeds, so a failed copy leaves the seed out rather
    // than writing empty bytes; the items go twice, with link bytes 0 and 1.
    if (view.clipboardCommands().clipboard().copySelectionToStream(items)) {
        seed("items", 0, 0, items);
        seed("items-link", 0, 1, items);
    }
    // Dimension streams for five codes under type 1; each code that copies becomes a seed named by
    // the code.
    for (int code : {28, 33, 34, 35, 36}) {
        std::string stream;
        if (view.clipboardCommands().clipboard().copyDimensionsToStream(stream, code))
            seed("dimensions-" + std::to_string(code), 1, 0, stream);
    }
    // Graphics streams in the same way, under type 2.
    for (int code : {60, 61, 64, 71, 72}) {
        std::string stream;
        if (view.clipboardCommands().clipboard().copyGraphicsToStream(stream, code))
            seed("graphics-" + std::to_string(code), 2, 0, stream);
    }
    // Both paragraph streams go under type 3 and are given the document; the style and ruler calls
    // differ in the second argument and the last (3 and 0).
    StyleParagraph paragraph;
    paragraph.setIndents(10, 20, -5);
    seed("paragraph-style", 3, 0, ItemClipboard::copyParagraphStyleToStream(&paragraph, 41, &document, 1, 3));
    seed("ruler", 3, 0, ItemClipboard::copyParagraphStyleToStream(&paragraph, 48, &document, 1, 0));
    // A colour under type 4 and a list of file names under type 5, one of the names holding a
    // space and double quotes.
    seed("colour", 4, 0, PageViewColorData(kit::Color::redColor()));
    seed("filenames", 5, 0, kit::filenamesPropertyList({"a.tiff", "b \"q\".ps"}));
    // The selection is emptied before the view and the local item pointers go out of scope, so it
    // names none of them while they are destroyed.
    document.selection().setSelection({}, nullptr);
}

// Operation sequences (the format is in Operations.h), each a short
// scenario of one area of the model, in both kinds of document.
class Operations {
public:
    // The header byte always comes first; operations() passes the mode here.
    explicit Operations(std::uint8_t header) { bytes_ += char(header); }
    // Each op is one code byte followed by one byte per argument. char keeps the low eight bits,
    // so 0x80 | WithTIFF becomes the byte 0x80. Returning *this lets the calls chain.
    Operations& op(fuzz::ops::Op op, std::initializer_list<int> args = {})
    {
        bytes_ += char(op);
        for (int a : args)
            bytes_ += char(a);
        return *this;
    }
    // Typed in bursts of at most 16 keys.
    Operations& type(const std::string& text)
    {
        // Text is split into bursts of up to 16 characters. Each burst is the Type code, a count
        // byte equal to the burst's size minus one, then each character's index in TypedKeys. The
        // 63-character words string gives four bursts, with count bytes 15, 15, 15 and 14.
        for (std::size_t at = 0; at < text.size(); at += 16) {
            const std::string chunk = text.substr(at, 16);
            bytes_ += char(fuzz::ops::Type);
            bytes_ += char(chunk.size() - 1);
            for (char c : chunk)
                bytes_ += char(std::string_view(fuzz::ops::TypedKeys).find(c));
        }
        return *this;
    }
    // key writes Key and then the key and modifier bytes, so key(WordLeft, 1) gives Key, 9, 1.
    Operations& key(int which, int modifiers = 0) { return op(fuzz::ops::Key, {which, modifiers}); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

void operations()
{
    using namespace fuzz::ops;
    // The enumerators' positions are the bytes written: Return is 0 and WordRight is 10, Cut is 0
    // and SelectAll is 8. Reordering the names changes the seeds.
    enum Keys { Return, Enter, Backspace, Delete, Tab, Up, Down, Left, Right, WordLeft, WordRight };
    enum Commands { Cut, Copy, Paste, DeleteSelection, Undelete, KillLine, KillParagraph, PageBreak, SelectAll };
    // Sixty-three characters ending in a space, so the next text typed after it stays a separate
    // word; some scenarios repeat it two or three times.
    const std::string words = "one two three four five six seven eight nine ten eleven twelve ";
    // Four modes: plain, word processor, word processor with tall columns, and Times font with
    // tall columns. Each scenario below is written once per mode, under its name plus "-" and the
    // mode byte in decimal.
    for (std::uint8_t mode : {std::uint8_t(0), std::uint8_t(WordProcessor), std::uint8_t(WordProcessor | TallColumns),
                              std::uint8_t(TimesFont | TallColumns)}) {
        const std::string suffix = "-" + std::to_string(mode);
        // The lambda appends the mode suffix, so each name below becomes four files in operations.
        auto seed = [&](const std::string& name, const Operations& ops) {
            write("operations", name + suffix, ops.bytes());
        };
        // Typing mixed with each edit key, WordLeft with modifier byte 1, and text after both
        // Return and Enter.
        seed("typing", Operations(mode)
                           .type(words)
                           .key(Return)
                           .type("(quoted) 'words', \"and\" more-")
                           .key(Backspace)
                           .key(Left)
                           .key(Left)
                           .key(Delete)
                           .key(WordLeft, 1)
                           .type("x")
                           .key(Up)
                           .key(Tab)
                           .key(Enter)
                           .type("after the break"));
        // Three copies of the words are selected whole and deleted, followed by undo, redo and two
        // more undos, so the undos outnumber the redo by two.
        seed("overflow-and-undo", Operations(mode)
                                      .type(words + words + words)
                                      .op(Command, {SelectAll})
                                      .key(Backspace)
                                      .op(fuzz::ops::Undo)
                                      .op(Redo)
                                      .op(fuzz::ops::Undo)
                                      .op(fuzz::ops::Undo));
        // Select's eight argument bytes are read by the target. A cut and paste puts the text
        // back, a second selection is copied and pasted after one Right, and then the kill,
        // undelete and page-break commands run.
        seed("cut-and-paste", Operations(mode)
                                  .type(words)
                                  .op(Select, {0, 0, 1, 0, 0, 3, 2, 0})
                                  .op(Command, {Cut})
                                  .op(Command, {Paste})
                                  .op(Select, {0, 0, 0, 1, 0, 2, 3, 1})
                                  .op(Command, {Copy})
                                  .key(Right)
                                  .op(Command, {Paste})
                                  .op(Command, {KillLine})
                                  .op(Command, {Undelete})
                                  .op(Command, {KillParagraph})
                                  .op(Command, {PageBreak}));
        // Indent steps in and out on a numbered selection, against stops
        // of the paragraph and the default ones.
        seed("indent-steps", Operations(mode)
                                 .type(words)
                                 .key(Return)
                                 .type(words)
                                 .op(Select, {0, 0, 1, 0, 0, 1, 2, 0})
                                 .op(IndentStep, {0, 0})
                                 .op(IndentStep, {0, 0})
                                 .op(IndentStep, {3, 0})
                                 .op(IndentStep, {4, 0})
                                 .op(IndentStep, {2, 0})
                                 .op(IndentStep, {5, 0})
                                 .op(IndentStep, {1, 0})
                                 .op(fuzz::ops::Undo)
                                 .op(IndentStep, {1, 0}));
        // Character and paragraph style ops on a selection, and style ops before and after a box
        // is added; each half ends with SaveAndRead so the styles written are read back.
        seed("styles", Operations(mode)
                           .type(words)
                           .op(Select, {0, 0, 2, 0, 0, 5, 1, 1})
                           .op(CharStyle, {0, 3})
                           .op(CharStyle, {1, 0})
                           .op(CharStyle, {3, 0})
                           .op(CharStyle, {6, 7})
                           .op(CharStyle, {7, 9})
                           .op(ParagraphStyle, {0, 3})
                           .op(ParagraphStyle, {1, 0})
                           .op(ParagraphStyle, {4, 20})
                           .op(Styles, {0, 0, 0, 0})
                           .op(Styles, {2, 0, 0, 0})
                           .op(Styles, {0, 1, 0, 0})
                           .op(AddItem, {0, 0, 100, 200, 40, 30})
                           .op(Styles, {2, 1, 1, 1})
                           .op(SaveAndRead)
                           .op(Styles, {1, 0, 0, 0})
                           .op(Styles, {1, 1, 1, 0})
                           .op(SaveAndRead));
        // Pages added, collapsed, deleted and added again, then a hit test, an undo and a save and
        // read.
        seed("pages", Operations(mode)
                          .type(words)
                          .op(AddPages, {2, 1})
                          .op(CollapsePages, {2, 1})
                          .op(CollapsePages, {3, 1})
                          .op(DeletePages, {0, 1})
                          .op(AddPages, {0, 0})
                          .op(HitTest, {0, 100, 60})
                          .op(fuzz::ops::Undo)
                          .op(SaveAndRead));
        // Three items placed with first bytes 0, 1 and 2, one entered and typed into, then
        // runaround, a move, a delete with undo and redo, editing left, and a save and read.
        seed("items", Operations(mode)
                          .op(AddItem, {0, 0, 40, 30, 50, 50})
                          .op(AddItem, {1, 0, 60, 60, 90, 80})
                          .op(AddItem, {2, 0, 40, 200, 120, 30})
                          .op(Editing, {3})
                          .type(words)
                          .op(fuzz::ops::Runaround, {0, 1, 6})
                          .op(MoveItem, {1, 130, 140, 0, 0})
                          .op(DeleteItem, {1})
                          .op(fuzz::ops::Undo)
                          .op(Redo)
                          .op(Editing, {0})
                          .op(SaveAndRead));
        // Graphics-pane changes on two boxes with undos and a redo in between, ending in a save
        // and read.
        seed("graphics-pane", Operations(mode)
                                  .op(AddItem, {0, 0, 40, 30, 50, 50})
                                  .op(AddItem, {0, 0, 120, 30, 60, 40})
                                  .op(GraphicsPane, {0, 1, 1, 80})
                                  .op(GraphicsPane, {0, 1, 4, 40})
                                  .op(GraphicsPane, {1, 0, 5, 130})
                                  .op(fuzz::ops::Undo)
                                  .op(Redo)
                                  .op(GraphicsPane, {0, 2, 6, 1})
                                  .op(GraphicsPane, {0, 0, 7, 3})
                                  .op(GraphicsPane, {1, 0, 0, 0})
                                  .op(GraphicsPane, {1, 0, 2, 0})
                                  .op(fuzz::ops::Undo)
                                  .op(fuzz::ops::Undo)
                                  .op(SaveAndRead));
        // Master items placed, text typed over them, a hit test and a save and read, then a
        // further master op and a page added after the save.
        seed("masters", Operations(mode)
                            .op(MasterItem, {0, 0, 10, 10, 30, 20})
                            .op(MasterItem, {1, 0, 30, 120, 80, 60})
                            .op(MasterItem, {2 + 4, 0, 130, 120, 60, 60})
                            .type(words + words)
                            .op(HitTest, {0, 40, 20})
                            .op(SaveAndRead)
                            .op(MasterItem, {3, 0, 0, 0, 0, 0})
                            .op(AddPages, {0, 1}));
        // Two text items added and linked into a chain, typed across, unlinked at two points, and
        // saved.
        seed("links", Operations(mode)
                          .op(AddItem, {1, 0, 20, 150, 60, 40})
                          .op(AddItem, {1, 1, 20, 150, 60, 40})
                          .op(Link, {1, 2})
                          .op(Link, {2, 0})
                          .op(Editing, {1})
                          .type(words + words)
                          .op(Unlink, {0})
                          .op(Unlink, {2})
                          .op(SaveAndRead));
        // Six variable ops with differing bytes among typed text, with pages added afterwards and
        // before the save.
        seed("variables", Operations(mode)
                              .type("page ")
                              .op(Variable, {0, 0})
                              .type(" of ")
                              .op(Variable, {1, 0})
                              .key(Return)
                              .op(Variable, {2, 2})
                              .op(Variable, {3, 0})
                              .op(Variable, {4, 0})
                              .op(Variable, {5, 1})
                              .op(AddPages, {1, 1})
                              .op(SaveAndRead));
        // Pictures placed from files (linked and held, on a page and in a
        // line of text, and files that are no pictures), then the links
        // panel's Break and Replace on them.
        enum Files { TIFF, EPS, BrokenTIFF, TextFile, NoFile };
        // InLine combines with either placing: Linked | InLine is 3, and Held | InLine is 2.
        enum Placing { Held = 0, Linked = 1, InLine = 2 };
        // Each file kind is placed, including the broken one, the text file and one that does not
        // exist, then saved, undone, redone and saved again.
        seed("pictures", Operations(mode)
                             .type(words)
                             .op(Picture, {TIFF, Linked, 0, 40, 40})
                             .op(Picture, {EPS, Held, 0, 80, 60})
                             .op(Picture, {TIFF, Linked | InLine, 0, 0, 0})
                             .op(Picture, {TIFF, Held | InLine, 0, 0, 0})
                             .op(Picture, {BrokenTIFF, Linked, 0, 10, 10})
                             .op(Picture, {TextFile, Held, 0, 10, 10})
                             .op(Picture, {NoFile, Linked, 0, 10, 10})
                             .op(SaveAndRead)
                             .op(fuzz::ops::Undo)
                             .op(Redo)
                             .op(SaveAndRead));
        // The flags combine in the same way: Confirm | FileGone is 3, and Confirm | TwoRows is 5.
        enum Breaking { Cancel = 0, Confirm = 1, FileGone = 2, TwoRows = 4 };
        // Three linked pictures, then breaks that are cancelled and confirmed, one with its file
        // gone and one over two rows.
        seed("link-break", Operations(mode)
                               .op(Picture, {TIFF, Linked, 0, 40, 40})
                               .op(Picture, {TIFF, Linked | InLine, 0, 0, 0})
                               .op(Picture, {EPS, Linked, 0, 100, 100})
                               .op(LinkBreak, {0, 0, Cancel})
                               .op(LinkBreak, {0, 0, Confirm})
                               .op(LinkBreak, {1, 0, Confirm | FileGone})
                               .op(LinkBreak, {1, 2, Confirm | TwoRows})
                               .op(SaveAndRead)
                               .op(fuzz::ops::Undo)
                               .op(Redo)
                               .op(SaveAndRead));
        // Replacement sources by position; the last replace sets the top bit over WithTIFF, whose
        // own value is 0, so its byte is 0x80.
        enum Replacing { WithTIFF, WithBrokenTIFF, WithTextNamedTIFF, WithTextFile, Cancelled };
        seed("link-replace", Operations(mode)
                                 .op(Picture, {TIFF, Linked, 0, 40, 40})
                                 .op(Picture, {EPS, Held, 0, 90, 40})
                                 .op(Picture, {TIFF, Linked | InLine, 0, 0, 0})
                                 .op(LinkReplace, {0, WithTIFF})
                                 .op(LinkReplace, {1, WithTIFF})
                                 .op(LinkReplace, {2, WithBrokenTIFF})
                                 .op(LinkReplace, {0, WithTextNamedTIFF})
                                 .op(LinkReplace, {1, WithTextFile})
                                 .op(LinkReplace, {2, Cancelled})
                                 .op(LinkReplace, {0, 0x80 | WithTIFF})
                                 .op(SaveAndRead)
                                 .op(fuzz::ops::Undo)
                                 .op(SaveAndRead));
        // The tool palette: tools chosen, Command and Escape forcing the
        // selection tool, presses on the page, and text frames drawn (one
        // kept, one undone, one undone and redone).
        enum PaletteActions { ChooseSelect, ChooseText, CommandHeld, Escape, Press, DrawFrame };
        // Each Palette op carries six bytes: the action from PaletteActions (ChooseSelect is 0 and
        // DrawFrame is 5) followed by five more.
        seed("palette", Operations(mode)
                            .op(Palette, {ChooseText, 0, 0, 0, 0, 0})
                            .op(Palette, {Press, 0, 40, 30, 100, 60})
                            .op(Palette, {Escape, 0, 0, 0, 0, 0})
                            .op(Palette, {CommandHeld, 0, 0, 0, 0, 0})
                            .op(Palette, {Escape, 0, 0, 0, 0, 0})
                            .op(Palette, {ChooseSelect, 0, 0, 0, 0, 0})
                            .op(Palette, {DrawFrame, 0, 40, 120, 160, 100})
                            .op(Palette, {DrawFrame, 1, 100, 40, 180, 120})
                            .op(Palette, {DrawFrame, 3, 20, 200, 200, 90})
                            .op(Palette, {Press, 0, 60, 150, 90, 40})
                            .op(Editing, {1})
                            .type(words)
                            .op(fuzz::ops::Undo)
                            .op(fuzz::ops::Undo)
                            .op(Redo)
                            .op(SaveAndRead));
        // The autonumbering panel: levels in and out of its range, each
        // style, numbers past 16 bits, a text the documents' set lacks and a
        // long one, each OK renumbering the text.
        seed("autonumbering", Operations(mode)
                                  .op(Editing, {0})
                                  .type(words)
                                  .op(AutonumberingOK, {1, 5, 4, 0x7f, 0xff, 70, 1, 1})
                                  .key(Return)
                                  .type(words)
                                  .op(AutonumberingOK, {2, 6, 5, 0x80, 0x00, 0, 2, 1})
                                  .op(AutonumberingOK, {2, 4, 0, 0, 3, 64, 3, 1})
                                  .op(AutonumberingOK, {1, 40, 2, 0, 1, 66, 9, 0})
                                  .op(AutonumberingOK, {3, 36, 3, 0, 1, 66, 24, 1})
                                  .op(fuzz::ops::Undo)
                                  .op(Redo)
                                  .op(SaveAndRead));
        // Clicks at several points with differing last two bytes, typing after the first, then a
        // cut, Down with modifier byte 1, and a paste.
        seed("clicks", Operations(mode)
                           .type(words + words)
                           .op(Click, {0, 30, 20, 0, 0})
                           .type("x")
                           .op(Click, {0, 100, 120, 1, 0})
                           .op(Click, {0, 200, 200, 0, 1})
                           .op(Command, {Cut})
                           .op(Click, {0, 10, 240, 2, 0})
                           .key(Down, 1)
                           .op(Command, {Paste}));
        // Text with formats, letters of the upper half, a tab, a page
        // break and a page number, written as interchange and read back.
        seed("interchange", Operations(mode)
                                .op(Editing, {0})
                                .type(words)
                                .op(CharStyle, {1, 0})
                                .type("(quoted) 'words' \xe1\xe9\xf1\xfb\xae\t9.")
                                .key(Return)
                                .type(words)
                                .op(Command, {PageBreak})
                                .op(Variable, {0, 0})
                                .type("last")
                                .op(Interchange)
                                .op(fuzz::ops::Undo)
                                .op(Interchange));
        // Merge tokens typed as the insert panel types them, over a
        // selection, counted, undone, saved and read back.
        seed("merge-tokens", Operations(mode)
                                 .op(Editing, {0})
                                 .type("Dear ")
                                 .op(MergeToken, {0, 0})
                                 .type(", of ")
                                 .op(MergeToken, {1, 1})
                                 .key(Return)
                                 .op(MergeToken, {2, 0})
                                 .type(words)
                                 .op(MergeToken, {3, 1})
                                 .op(Command, {SelectAll})
                                 .op(MergeToken, {5, 0})
                                 .op(fuzz::ops::Undo)
                                 .op(MergeToken, {6, 1})
                                 .op(MergeToken, {7, 0})
                                 .op(MergeToken, {210, 1})
                                 .op(SaveAndRead)
                                 .op(fuzz::ops::Undo)
                                 .op(fuzz::ops::Redo));
    }
}

} // namespace

// Requests and replies of named connections, as the program writes them
// (the target reads the bytes after a frame's length).
void portMessages()
{
    // The encoded frame without its first four bytes, the frame length that the target does not
    // read.
    auto frame = [](const kit::PortMessage& m) {
        std::string bytes;
        m.encode(&bytes);
        return bytes.substr(4);
    };
    // The request's arguments are a path string, a 64-bit integer and a dictionary keyed by
    // "size"; the array takes ownership of each.
    auto files = std::make_unique<kit::Array>();
    files->addOwnedObject(std::make_unique<kit::String>("/home/ann/letter.syb"));
    files->addOwnedObject(std::make_unique<kit::Number>(std::int64_t(3)));
    auto style = std::make_unique<kit::Dictionary>();
    style->setOwnedObject(std::make_unique<kit::Number>(12.5), std::make_unique<kit::String>("size"));
    files->addOwnedObject(std::move(style));
    // A request, a reply with the same number 7, and an error with number 8.
    write("portmessage", "request", frame(kit::PortMessage::request(7, "openFiles:", std::move(files))));
    write("portmessage", "reply", frame(kit::PortMessage::reply(7, std::make_unique<kit::Number>(true))));
    write("portmessage", "error", frame(kit::PortMessage::error(8, "no operation frob:")));
}

// Takes exactly one folder argument; any other argument count prints the usage line and returns 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // out is set before anything is written, and initializeModelClasses runs before the first
    // archive is made.
    out = argv[1];
    fuzz::initializeModelClasses();
    values();
    styles();
    itemsAndWords();
    fileWrappers();
    defaults();
    swapViews();
    portMessages();
    // preferences points XDG_CONFIG_HOME at its scratch folder and removes that folder before it
    // returns.
    preferences();
    pasteboard();
    itemPaste();
    operations();
    return 0;
}
