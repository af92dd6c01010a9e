#pragma once

// The interchange format's codes, one list for the reader and the writer:
// each keyword group with its codes, the handler that reads them and what
// that handler acts on. The reader registers these groups; the writer can
// check that what it writes is a code of the format.
//
// Codes are three characters, compared exactly; "HM " and "FM " end in a
// blank. The paragraph style group holds "LNH" twice, as it is registered.

#include <span>
#include <string_view>

// This program's own code for a column break, which the format lacks: the
// writer puts it right before the page break ("HNP") that stands for the
// break, and the reader takes that page break as the column break; other
// readers pass over a code they do not know and see the page break.
inline constexpr std::string_view ICFColumnBreakCode = "HNC";

enum class ICFGroup {
    Document,
    Graphic,
    TableSetup,
    Unsupported,
    CharacterStyle,
    ParagraphStyle,
    Ruler,
    Autonumber,
    Table,
    Text,
    ParagraphControl,
    HeaderFooter,
    MarginPaper,
    PageNumber,
    MergeData,
    MergeText,
};

// What a group's handler is registered on.
enum class ICFTarget {
    Document, // the document being filled
    Context, // the shared import/export context
    Flow, // the text flow being filled
    FlowOrStyle, // the text flow, or the named style being defined
    WordProcessorDocument,
    MergeDataPanel,
};

struct ICFGroupEntry {
    ICFGroup group;
    std::string_view name;
    std::span<const std::string_view> codes;
    std::string_view handler; // the handler's name in the keyword table
    ICFTarget target;
};

// Every group, in the order above.
std::span<const ICFGroupEntry> icfVocabulary();
const ICFGroupEntry& icfGroupEntry(ICFGroup group);

// The codes only the writer writes (pictures embedded in the file, the end
// of an attribute table and the table of contents).
std::span<const std::string_view> icfWriterOnlyCodes();

// Whether a code belongs to any group ("zyntext" does, for text).
bool isICFGroupCode(std::string_view code);
// Whether a code belongs to the group.
bool icfGroupHasCode(ICFGroup group, std::string_view code);
