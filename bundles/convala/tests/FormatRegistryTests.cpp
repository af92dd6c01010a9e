// The bundle's formats as rows of the delegate's registry: which row a
// file's first bytes, its extension, a pasteboard type or a save type pick,
// on files other programs wrote and on bytes made by the formats' rules.

#include "ConvalaWordProcessorFixture.h"

#include "app/MergeDataSource.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "document/ZynDocumentContents.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "foundation/FormatRegistry.h"

#include "appkit/OpenPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads a file from the fixtures folder; when it cannot be read, a non-fatal failure naming the
// file is recorded and the empty string is returned, so the table below is still built and the
// remaining cases still run.
std::string fixture(const std::string& name)
{
    const std::optional<std::string> bytes = kit::FileManager::contentsAtPath(std::string(SCRIVLY_FIXTURES_DIR) + "/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// A null result becomes "none", so the tables below can write "no row" as a plain string and
// EXPECT_EQ prints both sides.
std::string nameOf(const Format* format) { return format ? format->name : "none"; }

class FormatRegistryTest : public ConvalaWordProcessorTest {
protected:
    // The registry of the fixture's delegate, so the rows checked are the ones the bundle itself
    // registered.
    const FormatRegistry& formats() { return delegate_->formatRegistry(); }
};

// Each case is checked twice and independently: the bytes alone through formatForContents, the
// extension alone through formatForExtension. For example, "{\\rtf1\\ansi Hello}" with "txt"
// sniffs as RTF but is named Plain text, and a .rtf letter is named RTF but sniffs as none.
TEST_F(FormatRegistryTest, FirstBytesPickTheRowWhateverTheName)
{
    // The fixture bytes are read when the array is built, so a missing fixture shows up as an
    // empty string sniffing to "none".
    const struct {
        const char* what;
        std::string bytes;
        const char* extension;
        const char* sniffed;
        const char* named;
    } cases[] = {
        {"LibreOffice's RTF", fixture("libreoffice_pages.rtf"), "rtf", "RTF", "RTF"},
        {"Word's RTF", fixture("word_style.rtf"), "RTF", "RTF", "RTF"},
        {"RTF named as text", "{\\rtf1\\ansi Hello}", "txt", "RTF", "Plain text"},
        {"a .rtf that is not RTF", "Dear Sir,\nthis is a letter.\n", "rtf", "none", "RTF"},
        {"too short to be RTF", "{\\rt", "rtf", "none", "RTF"},
        {"RTF after a blank", " {\\rtf1}", "rtf", "none", "RTF"},
        {"LibreOffice's web page", fixture("libreoffice_structure.html"), "html", "HTML", "HTML"},
        {"pandoc's web page", fixture("pandoc_structure.html"), "htm", "HTML", "HTML"},
        {"a page after a byte-order mark and blanks", "\xEF\xBB\xBF \n\t<HTML><body>x", "", "HTML", "none"},
        {"markup that is no page", "<p>a paragraph</p>", "html", "none", "HTML"},
        {"an interchange file", fixture("../../../../fuzz/corpus/icf_import/bullets.icf"), "icf", "ICF", "ICF"},
        {"plain text", "Hello there\n", "txt", "none", "Plain text"},
        {"nothing", "", "", "none", "none"},
        {"an RTFD folder by name", "", ".rtfd", "none", "RTFD"},
        {"another program's document", "PK\x03\x04", "docx", "none", "none"},
    };
    // The table pins down some edges: a blank before "{\\rtf1" gives no row, while a byte-order
    // mark and blanks before "<HTML>" still give HTML; "RTF" in capitals and ".rtfd" with its dot
    // are both recognised by extension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nameOf(formats().formatForContents(c.bytes)), c.sniffed);
        EXPECT_EQ(nameOf(formats().formatForExtension(c.extension)), c.named);
    }
}

// Document > Open takes an RTFD folder, and a folder of the program's older
// form, as a document; the shared panel's next user (Place) does not.
TEST_F(FormatRegistryTest, TheOpenPanelTakesTheFormatsPackagesAsDocuments)
{
    // The panel's answer is queued before open is called, because open shows the panel and takes
    // that answer; with it, open returns null.
    panels_->pushAnswer({0, {}, nullptr});
    EXPECT_EQ(delegate_->open(false), nullptr);
    ASSERT_EQ(panels_->shown().size(), 1u);
    // The package types the panel had while Document > Open was showing it, as recorded by the
    // panel stub.
    const std::vector<std::string>& packages = panels_->shown()[0].packageTypes;
    for (const char* type : {"syb", "syt", "rtfd"})
        EXPECT_NE(std::find(packages.begin(), packages.end(), type), packages.end()) << type;
    // A plain .rtf is a file, not a folder, so it must not be listed as a package.
    EXPECT_EQ(std::find(packages.begin(), packages.end(), "rtf"), packages.end());
    // The shared panel is handed out again with no package types, so a later user such as Place
    // does not treat RTFD folders as documents.
    EXPECT_TRUE(delegate_->openPanel(false)->packageTypes().empty());
}

TEST_F(FormatRegistryTest, PasteTriesTheRichestTypeFirst)
{
    // As ever: the interchange format, RTFD, RTF, HTML, then plain text.
    EXPECT_EQ(formats().pasteTypes(), (std::vector<std::string>{ZynICFPboardType, kit::RTFDPboardType,
                                                                 kit::RTFPboardType, kit::HTMLPboardType,
                                                                 kit::StringPboardType}));
    const struct {
        const char* type;
        const char* row;
    } cases[] = {
        {ZynICFPboardType, "ICF"},           {kit::RTFDPboardType, "RTFD"},
        {kit::RTFPboardType, "RTF"},         {kit::HTMLPboardType, "HTML"},
        {kit::StringPboardType, "Plain text"}, {kit::TIFFPboardType, "none"},
    };
    // TIFF has no row, so pasting it must find none rather than fall back to plain text.
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(formats().formatForPboardType(c.type)), c.row) << c.type;
    // Only the interchange type is also made by the filter services.
    for (const Format& format : formats().formats())
        EXPECT_EQ(format.throughFilters, format.name == "ICF") << format.name;
}

TEST_F(FormatRegistryTest, EachSaveTypeHasItsWriter)
{
    const struct {
        const char* type;
        const char* row;
    } cases[] = {
        {ScrivlyDocumentSaveMethods::RTFFormat, "RTF"},
        {ScrivlyDocumentSaveMethods::RTFDFormat, "RTFD"},
        {ScrivlyDocumentSaveMethods::ASCIIFormat, "Plain text"},
        // What the filter services make from the interchange format.
        {"Quorlen Interchange Format (icf)", "ICF"},
        {"WordStar 2000 (ws)", "ICF"},
    };
    // Both filter-service types map to the ICF row, since the filters produce them from the
    // interchange format.
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(formats().formatForSaveType(c.type)), c.row) << c.type;
    // Web pages and merge records are read only.
    for (const char* name : {"HTML", MergeDataFormat}) {
        const Format* format = formats().formatNamed(name);
        ASSERT_NE(format, nullptr) << name;
        EXPECT_FALSE(format->write) << name;
        EXPECT_TRUE(format->open) << name;
    }
}

// Each row's functions take a generic target and must refuse one of the wrong kind: RTF given
// merge records, and the merge row given a document's file.
TEST_F(FormatRegistryTest, ARowReadsOnlyTheTargetItKnows)
{
    // Merge records are no document, and a document holds no records.
    struct Records : MergeDataTarget {
        // Throws if called, so an RTF row that reached for record storage would fail the test with
        // an exception instead of returning false.
        MergeDataStorage& dataStorage() override { throw std::logic_error("not asked"); }
        int columns() const override { return 0; }
        void setColumns(int) override {}
        int rowMax() const override { return 0; }
        void setRowMax(int) override {}
        int columnMax() const override { return 0; }
        void setColumnMax(int) override {}
    } records;
    bool lost = false;
    const Format* rtf = formats().formatNamed("RTF");
    ASSERT_TRUE(rtf && rtf->read && rtf->open && rtf->write);
    EXPECT_FALSE(rtf->read(records, kit::RTFPboardType, std::make_shared<const std::string>("{\\rtf1 x}"), &lost));
    EXPECT_FALSE(rtf->open(records, "/nonexistent.rtf", &lost));
    // Besides returning NoConverter, the refused write must leave no file behind, as the next line
    // checks.
    EXPECT_EQ(rtf->write(records, folder_ + "/never.rtf", false, &lost), ScrivlyDocumentSaveMethods::NoConverter);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(folder_ + "/never.rtf"));

    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    const Format* merge = formats().formatNamed(MergeDataFormat);
    ASSERT_TRUE(merge && merge->open);
    const std::string file = std::string(SCRIVLY_FIXTURES_DIR) + "/../../../../fuzz/corpus/icf_merge/merge.icf";
    // The merge file is confirmed to exist, so the false that follows comes from the wrong target
    // and not from a missing file.
    ASSERT_TRUE(kit::FileManager::fileExistsAtPath(file));
    EXPECT_FALSE(merge->open(document->file(), file, &lost));
}

// Trace: A{a}, then B{b,a}, then a new A{c}. pasteTypes gives c, b, a, so the new A sits in the
// old A's first place. "a" now belongs only to B, and removing B leaves just c.
TEST(FormatRegistry, ARowOfTheSameNameTakesThePlaceOfTheOld)
{
    FormatRegistry formats;
    const auto row = [](const char* name, std::vector<std::string> types) {
        Format format;
        format.name = name;
        format.pboardTypes = std::move(types);
        format.read = [](FormatTarget&, const std::string&, const std::shared_ptr<const std::string>&, bool*) {
            return true;
        };
        return format;
    };
    formats.addFormat(row("A", {"a"}));
    formats.addFormat(row("B", {"b", "a"}));
    formats.addFormat(row("A", {"c"}));
    EXPECT_EQ(formats.pasteTypes(), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(nameOf(formats.formatForPboardType("a")), "B");
    formats.removeFormat("B");
    EXPECT_EQ(formats.pasteTypes(), (std::vector<std::string>{"c"}));
    // A row that does not read is not pasted.
    Format written = row("W", {"w"});
    written.read = nullptr;
    formats.addFormat(std::move(written));
    EXPECT_EQ(formats.pasteTypes(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(nameOf(formats.formatForPboardType("w")), "W");
}

} // namespace
