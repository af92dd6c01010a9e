// Delimited text as spreadsheets and databases write it, turned into
// mail-merge markup by the "dbfile" filter.

#include "bundles/convala/dbfile/DBFileFilter.h"

#include "core/Encoding.h"
#include "core/Pasteboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Table = std::vector<std::vector<std::string>>;

// A literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&literal)[N])
{
    // N - 1 drops only the literal's closing NUL, so NULs inside it are kept: bytes("a\0b") has N
    // = 4 and gives three bytes.
    return std::string(literal, N - 1);
}

// UTF-8 in the documents' set.
std::string ns(const char* utf8) { return kit::fromUTF8Lossy(kit::Encoding::NeXTSTEP, utf8).bytes; }

// The records of the markup: text runs up to each FLD, rows up to each REC.
// Any other code or a text after the last FLD of a record fails the test.
Table recordsOf(const std::string& markup)
{
    // The table starts with one empty row, the record being filled. Each REC opens a new row, so
    // after the last REC the final row is always an empty one, which is popped before returning.
    Table table(1);
    std::string text;
    for (std::size_t i = 0; i < markup.size();) {
        // A code is six bytes: ESC (27), GS (29), three letters, then RS (30), as in
        // "\x1b\x1dFLD\x1e". The index then jumps past all six.
        if (markup[i] == 27) {
            EXPECT_LT(i + 5, markup.size() + 1);
            const std::string code = markup.substr(i + 2, 3);
            EXPECT_EQ(markup[i + 1], 29);
            EXPECT_EQ(markup[i + 5], 30);
            i += 6;
            if (code == "FLD") {
                table.back().push_back(text);
                text.clear();
            } else if (code == "REC") {
                // A REC must come straight after an FLD, so no field text may be pending when a
                // record ends.
                EXPECT_TRUE(text.empty());
                table.emplace_back();
            } else {
                ADD_FAILURE() << "code " << code;
            }
            continue;
        }
        const auto byte = static_cast<unsigned char>(markup[i]);
        // Field text may hold only printable bytes, tab and newline; the filter is expected to
        // have dropped every other control byte.
        EXPECT_TRUE(byte >= 0x20 || byte == '\t' || byte == '\n') << "control byte in text at " << i;
        text += markup[i++];
    }
    // Markup must end with a REC: no text after the last FLD and no fields in the trailing empty
    // row.
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(table.back().empty());
    table.pop_back();
    return table;
}

} // namespace

TEST(DBFileFilter, FilesAsOtherProgramsWriteThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        Table records;
    } cases[] = {
        {"CRLF CSV with a byte-order mark, quotes and a line break in a field",
         "\xEF\xBB\xBFName,City,Note\r\n\"M\xC3\xBCller, Zo\xC3\xAB\",Paris,\"two\r\nlines\"\r\n"
         "Smith,\"New \"\"York\"\"\",\r\n",
         {{"Name", "City", "Note"}, {ns("Müller, Zoë"), "Paris", "two\nlines"}, {"Smith", "New \"York\"", ""}}},
        {"semicolon CSV in Windows-1252",
         "Name;City,State;Price\r\nRen\xE9;Lyon;\x80 5\r\n",
         {{"Name", "City,State", "Price"}, {ns("René"), "Lyon", "? 5"}}},
        {"UTF-16 TSV",
         bytes("\xFF\xFE" "N\0a\0m\0e\0\t\0A\0g\0e\0\n\0Z\0o\0\xEB\0\t\0" "3\0" "0\0\n\0"),
         {{"Name", "Age"}, {ns("Zoë"), "30"}}},
        {"ragged rows and blank lines", "A,B,C\n\n1\n1,2,3,4\r\r2,,\n",
         {{"A", "B", "C"}, {"1"}, {"1", "2", "3", "4"}, {"2", "", ""}}},
        {"a header only, no final line end", "First Name,Last Name", {{"First Name", "Last Name"}}},
        {"an unclosed quote is literal to its line's end", "A,B\n\"open,x\n", {{"A", "B"}, {"\"open", "x"}}},
        {"CR line ends, NUL and control bytes dropped", bytes("A,B\r1\x01,\0" "2\x1b\x1d\r"), {{"A", "B"}, {"1", "2"}}},
        {"a field ending in a blank gets one more", "A\nend \n", {{"A"}, {"end  "}}},
    };
    // The euro is not in the documents' set: "?", counted.
    for (Case& c : cases) {
        // Rows are compared whole, so ragged rows keep their own lengths. Blank lines give no row,
        // and a missing trailing field counts as an empty string.
        const DBFileFilter::Result result = DBFileFilter::markupOfDelimitedText(c.bytes);
        EXPECT_EQ(recordsOf(result.markup), c.records) << c.what;
    }
    // The euro sign has no place in the documents' set and counts one substitution, as with "? 5"
    // above. The ë does fit, so it counts none.
    EXPECT_EQ(DBFileFilter::markupOfDelimitedText("A\n\xE2\x82\xAC\n").substituted, 1u);
    EXPECT_EQ(DBFileFilter::markupOfDelimitedText("A\nZo\xC3\xAB\n").substituted, 0u);
}

TEST(DBFileFilter, ManyFieldsAndMarkupThatIsAlreadyMarkup)
{
    std::string header;
    // Builds 10001 fields, numbered 0 to 10000 and joined by commas; i = 0 gets no leading comma.
    for (int i = 0; i < 10001; ++i)
        header += (i ? "," : "") + std::to_string(i);
    const Table records = recordsOf(DBFileFilter::markupOfDelimitedText(header + "\n").markup);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].size(), 10001u);
    EXPECT_EQ(records[0].back(), "10000");

    // Markup begins with a code; delimited text with control bytes in it
    // does not get through as codes.
    const std::string markup = "\x1b\x1d" "FLD\x1e" "A\x1b\x1d" "FLD\x1e\x1b\x1dREC\x1e";
    // Input that already begins with a code is handed back byte for byte.
    EXPECT_EQ(DBFileFilter::markupOfDelimitedText(markup).markup, markup);
    // In delimited text the ESC, GS and RS bytes are dropped as control bytes, so "FLD" is left as
    // plain letters and only the comma splits the fields.
    EXPECT_EQ(recordsOf(DBFileFilter::markupOfDelimitedText("A\x1b\x1d" "FLD\x1e,B\n").markup),
              (Table{{"AFLD", "B"}}));
}

TEST(DBFileFilter, IsAConverterFromTheFileTypeAndTheSourceType)
{
    // Registration comes first, so that filtering from either the file type or the source type
    // finds the converter.
    DBFileFilter::registerService();
    for (const std::string& from : {kit::typeForFileExtension("dbfile"), std::string(DBFileFilter::SourcePboardType)}) {
        // Both input types must give the same two records under the data type.
        kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData("A,B\n1,2\n", from);
        const std::optional<std::string> data = filtered.dataForType(DBFileFilter::DataPboardType);
        ASSERT_TRUE(data) << from;
        EXPECT_EQ(recordsOf(*data), (Table{{"A", "B"}, {"1", "2"}})) << from;
        filtered.releaseGlobally();
    }
}
