/*
 * A fixed table of the interchange format's keyword groups, each pairing its code list with a
 * handler name and a target, plus a separate list of writer-only codes. icfGroupEntry finds a
 * group by using its enum value as the index into the table, so the rows must stay in enum order.
 * The lookups built on it search the code lists linearly with exact comparison.
 */
#include "bundles/convala/icf/ICFVocabulary.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

using Code = std::string_view;

// The lists are namespace-scope arrays of views over string literals, so the spans handed out stay
// valid for the whole program.
constexpr Code documentCodes[] = {"DID"};
constexpr Code graphicCodes[] = {"APO", "PDS", "IGR"};
constexpr Code tableSetupCodes[] = {"FDT", "SYT", "SEP"};
constexpr Code unsupportedCodes[] = {"FNT", "FTN", "DIM", "XFR", "TOA", "SLN", "DMC"};
constexpr Code characterStyleCodes[] = {
    "SPF", "BBT", "EBT", "ITO", "ITF", "BCL", "ECL", "SUM", "BUL", "EUL", "BDU", "EDU", "SPS",
    "EPS", "SBS", "EBS", "BCS", "ECS", "BSO", "ESO", "BOL", "EOL", "BSP", "ESP", "BRL", "ERL",
    "KER", "EKR", "CPP", "EPP", "LPP", "MPP", "OPP", "XPP", "BCU", "ECU", "BHT", "EHT", "CHW"};
constexpr Code paragraphStyleCodes[] = {
    "BCA", "BKP", "BRA", "BRJ", "ERJ", "CTX", "ECT", "CEP", "KEP", "KWN", "LNH", "LPI",
    "LNH", "RSP", "SAF", "SBF", "SBO", "WON", "WOY", "BHP", "EHP", "PBC", "SHD"};
constexpr Code rulerCodes[] = {"RUL", "NTB", "IPS", "LMR", "LRT", "RSM", "STM", "ETM", "RMI", "SLR", "SPI"};
constexpr Code autonumberCodes[] = {"PND", "PGN", "EPN", "CMT"};
constexpr Code tableCodes[] = {"CDS", "BCM", "ECM", "BRO", "BCO", "HCB", "SCB"};
// HNC: this program's own mark of a column break (ICFColumnBreakCode).
constexpr Code textCodes[] = {"zyntext", "HNL", "HNP", "NLN", "TAB", "HHC", "HHL", "HHP", "NBR", "PPN",
                              "PLN", "HEX", "UCS", "XCS", "DTF", "AFR", "XRF", "ITR", "HNC"};
constexpr Code paragraphControlCodes[] = {"STY", "STE", "STF"};
constexpr Code headerFooterCodes[] = {"HF1", "HF2", "HFX", "HFD"};
constexpr Code marginPaperCodes[] = {"POR", "HM ", "HTM", "FM ", "FBM", "PGW", "SBP", "STP", "SFL"};
constexpr Code pageNumberCodes[] = {"PNT", "SPN"};
constexpr Code mergeDataCodes[] = {"FLD", "REC"};
// The mail-merge text list repeats the text group's codes up to AFR, without XRF, ITR and HNC, so
// the shared codes belong to two groups.
constexpr Code mergeTextCodes[] = {"zyntext", "HNL", "HNP", "NLN", "TAB", "HHC", "HHL", "HHP",
                                   "NBR", "PPN", "PLN", "HEX", "UCS", "XCS", "DTF", "AFR"};
// These codes sit in no group, so isICFGroupCode answers false for them.
constexpr Code writerOnlyCodes[] = {"PCT", "APF", "EAT", "CTB"};

// Rows follow the ICFGroup declaration order because icfGroupEntry indexes by the enum's value.
// Both mail-merge groups name the same handler, the one ICFMergeDataReader registers for their
// codes.
const ICFGroupEntry vocabulary[] = {
    {ICFGroup::Document, "document", documentCodes, "__readICFDocumentInfo:", ICFTarget::Document},
    {ICFGroup::Graphic, "graphic", graphicCodes, "__readICFGraphic:", ICFTarget::Document},
    {ICFGroup::TableSetup, "table set-up", tableSetupCodes, "__setupICFTables:", ICFTarget::Context},
    {ICFGroup::Unsupported, "unsupported", unsupportedCodes, "__readUnsupportedICFKeyword:", ICFTarget::Context},
    {ICFGroup::CharacterStyle, "character style", characterStyleCodes, "_readICFCharacterStyleInfo:", ICFTarget::FlowOrStyle},
    {ICFGroup::ParagraphStyle, "paragraph style", paragraphStyleCodes, "_readICFParagraphStyleInfo:", ICFTarget::FlowOrStyle},
    {ICFGroup::Ruler, "ruler", rulerCodes, "_readICFTabAndIndentInfo:", ICFTarget::FlowOrStyle},
    {ICFGroup::Autonumber, "autonumber", autonumberCodes, "_readICFAutonumberInfo:", ICFTarget::Flow},
    {ICFGroup::Table, "table", tableCodes, "_readICFTableInfo:", ICFTarget::Flow},
    {ICFGroup::Text, "text", textCodes, "_readICFTextInfo:", ICFTarget::Flow},
    {ICFGroup::ParagraphControl, "paragraph control", paragraphControlCodes, "_readICFParagraphControlInfo:", ICFTarget::Flow},
    {ICFGroup::HeaderFooter, "header and footer", headerFooterCodes, "__readICFHeaderFooterInfo:", ICFTarget::WordProcessorDocument},
    {ICFGroup::MarginPaper, "margin and paper", marginPaperCodes, "__readICFMarginAndPaperInfo:", ICFTarget::WordProcessorDocument},
    {ICFGroup::PageNumber, "page number", pageNumberCodes, "__readICFPageNumberInfo:", ICFTarget::WordProcessorDocument},
    {ICFGroup::MergeData, "mail-merge data", mergeDataCodes, "_readICFDBInfo:", ICFTarget::MergeDataPanel},
    {ICFGroup::MergeText, "mail-merge text", mergeTextCodes, "_readICFDBInfo:", ICFTarget::MergeDataPanel},
};

} // namespace

std::span<const ICFGroupEntry> icfVocabulary() { return vocabulary; }

const ICFGroupEntry& icfGroupEntry(ICFGroup group)
{
    // The assert holds only while each row sits at its own enum's index; moving a row breaks every
    // lookup of the groups after it.
    const ICFGroupEntry& entry = vocabulary[static_cast<std::size_t>(group)];
    assert(entry.group == group);
    return entry;
}

std::span<const std::string_view> icfWriterOnlyCodes() { return writerOnlyCodes; }

bool icfGroupHasCode(ICFGroup group, std::string_view code)
{
    const auto codes = icfGroupEntry(group).codes;
    // The comparison is exact, so "HM" or "hm " does not match "HM ".
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Groups are scanned in table order, stopping at the first that holds the code; "zyntext" is found
// in the text group before mail-merge text is reached.
bool isICFGroupCode(std::string_view code)
{
    return std::any_of(std::begin(vocabulary), std::end(vocabulary),
                       [code](const ICFGroupEntry& entry) { return icfGroupHasCode(entry.group, code); });
}
