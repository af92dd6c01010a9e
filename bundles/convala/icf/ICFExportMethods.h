#pragma once

// The interchange-format writer: a document as a stream of ICF tokens. The
// document writes its font table and style sheet, in the word processor its
// page set-up, then has its main flow write itself; each paragraph writes
// its style reference and its full format, its words letter by letter with
// a character-format token wherever the format changes, and its special
// words (tokens, tabs, pictures, header and footer text, breaks). Placed
// graphics are written before the first paragraph that begins on their
// page, or, for a page where none begins, before the next one.
//
// Everything a write keeps while it runs belongs to its run, so that a
// write that fails half-way leaves nothing behind for the next one.

#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/rtf/RTFExportMethods.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Color;
class Font;
class Object;
class PasteboardOwner;
}
class Border;
class ICFMemoryStream;
class Item;
class LayoutDocument;
class Page;
class PlacedItem;
class ScrivlyDocument;
class StyleChar;
class StyleInfo;
class StyleParagraph;
class TableDefinition;
class TableParagraph;
class TextFlow;
class TextItem;
class TextParagraph;
class TextWord;
class TextWordSpecial;
struct textPoint;

// One write: its stream, its own context, the document being written and
// the state the writers share while it runs.
class ICFExportRun {
public:
    ICFExportRun(ICFMemoryStream& stream, const LayoutDocument& document);
    // Temporary pictures still listed are removed, whatever way the write
    // ended.
    ~ICFExportRun();
    ICFExportRun(const ICFExportRun&) = delete;
    ICFExportRun& operator=(const ICFExportRun&) = delete;

    ICFMemoryStream& stream() const { return stream_; }
    RTFContext& context() { return context_; }
    const LayoutDocument& document() const { return document_; }
    // The page set-up of the document being written (margins, page width),
    // taken once when the run begins.
    const RTFPageSetup& pageSetup() const { return pageSetup_; }

    // 1 until a "WOY" is written, then 0 until a "WON".
    bool widowControlState = true;
    // While the style sheet is written: a style writes only what it
    // defines itself.
    bool writeForcedAttributesOnly = false;
    // While a header or footer's text is written: its flow writes no placed
    // graphics.
    bool suspendPlacedItemProcessing = false;
    // The previous tab word of the paragraph wrote "AFR".
    bool lastTabWasRightTab = false;
    // The font of the paragraph being written: what its runs without a font
    // of their own are shown in.
    const kit::Font* paragraphFont = nullptr;
    // A character none of the format's code pages has went out as "_".
    bool lostData = false;
    // While a paragraph that follows one of its own named style writes its
    // format: the space its layout puts above it (its space between), which
    // goes out as its space before.
    std::optional<float> spaceAboveInForce;
    // The last page whose placed graphics were written, and every page
    // whose graphics are out.
    const Page* lastPageWritten = nullptr;
    std::set<const Page*> pagesWritten;
    // The underline mode last stated ("SUM"); -1 before the first.
    int lastUnderlineMode = -1;
    // What the reader's running paragraph format holds of the border the
    // text wrote last: lines, and a shading. A reader carries both to the
    // next paragraph, so one without them has to clear them.
    bool borderLinesWritten = false;
    bool borderShadeWritten = false;
    // Header and footer frames being written (a marker inside its own
    // frame's text is not written again).
    std::vector<const kit::Object*> framesBeingWritten;
    // The flows that buildMarkupLists found.
    std::vector<TextFlow*> flowList;

    // A picture file made for this write, removed when the write is done
    // with it or when the run ends.
    void addTemporaryPicture(const std::string& path) { temporaryPictures_.push_back(path); }
    void removeTemporaryPicture(const std::string& path);
    const std::vector<std::string>& temporaryPictures() const { return temporaryPictures_; }

private:
    ICFMemoryStream& stream_;
    RTFContext context_;
    const LayoutDocument& document_;
    RTFPageSetup pageSetup_;
    std::vector<std::string> temporaryPictures_;
};

// A picture file and its type code, as the picture conversion names them.
struct ICFPicture {
    std::string path;
    std::string code;
    bool temporary = false;
};

struct ICFExportMethods {
    // The file type the interchange format saves as.
    static constexpr const char* ICFFileFormat = "Quorlen Interchange Format (icf)";
    // A picture message and the picture stream made from it.
    static constexpr const char* MSGPboardType = "ZYN MSG pasteboard type";
    static constexpr const char* ASCIIMSGPboardType = "ZYN ASCII MSG pasteboard type";
    // Picture files larger than this are not embedded.
    static constexpr std::uintmax_t MaxPictureBytes = 64u << 20;

    // ---- Numbers. Each cut toward zero; not-a-number gives 0 and every
    // value is kept within the integers.
    static int toInt(double value);
    static int twips(float points);
    static int tenths(float points);
    static int lines(float points);

    // ---- Token pieces.
    // An argument: the number and a separator.
    static void writeInt(int value, ICFExportRun& run);
    // A real argument: a whole number as such, else with its fraction.
    static void writeReal(double value, ICFExportRun& run);
    // A hexadecimal argument in lower case with at least two digits.
    static void writeHex(unsigned value, ICFExportRun& run);
    // An argument of text (letters as in the text) and a separator.
    static void writeTextArgument(std::string_view text, ICFExportRun& run);
    static void writeTwips(float points, ICFExportRun& run);
    static void writeTenths(float points, ICFExportRun& run);
    // Text of the document's set: ASCII as it is, other characters through
    // the code pages, a framing byte as a character token.
    static void writeLetters(std::string_view text, ICFExportRun& run);
    static void writeLetter(unsigned char c, ICFExportRun& run);

    // ---- The document.
    static void writeICF(const LayoutDocument& document, ICFExportRun& run);
    static void writeICFContents(const LayoutDocument& document, ICFExportRun& run);
    static void writeICFDocumentInfo(const LayoutDocument& document, ICFExportRun& run);
    static void writeICFSectionInfo(const LayoutDocument& document, ICFExportRun& run);
    // The document's paragraph-numbering levels ("PND").
    static void writeICFNumbering(const LayoutDocument& document, ICFExportRun& run);
    // The word processor's page columns: a column section ("CDS") of the
    // whole text, which the reader takes back as the document's columns.
    static void writeICFPageColumns(const ScrivlyDocument& document, ICFExportRun& run);

    // ---- The frame (the context's part).
    static void writeICFPrefix(ICFExportRun& run);
    static void writeICFTables(ICFExportRun& run);
    static void writeICFFontTable(ICFExportRun& run);
    static void writeICFStylesheet(ICFExportRun& run);
    static void writeICFColortable(ICFExportRun& run);
    static void writeICFSuffix(ICFExportRun& run);
    // The style sheet from the sheet's own paragraph styles.
    static void writeICF(const StyleInfo& sheet, ICFExportRun& run);

    // ---- Styles, fonts and colours.
    static void writeICF(const StyleParagraph& style, ICFExportRun& run);
    static void writeICF(const kit::Font* font, int number, ICFExportRun& run);
    static void writeICFCharacteristics(const StyleParagraph& style, ICFExportRun& run);
    static void writeICFNonRenewableCharacteristics(const StyleParagraph& style, ICFExportRun& run);
    static void writeICFTabs(const StyleParagraph& style, ICFExportRun& run);
    static void writeICFCharacteristics(const kit::Font* font, ICFExportRun& run);
    static void _writeICFTextColor(const kit::ColorRef& color, ICFExportRun& run);
    // One bit a component that is not 0, and 8 for any above one half.
    static unsigned colorFlags(const kit::ColorRef& color);

    // ---- Text.
    static void writeICF(const TextItem& frame, ICFExportRun& run);
    static void writeICF(const TextFlow& flow, ICFExportRun& run);
    static void writeICF(const TextParagraph& paragraph, ICFExportRun& run);
    // A stretch of the paragraph between two text points of its flow.
    static void writeICF(const TextParagraph& paragraph, const textPoint& from, const textPoint& to,
                         ICFExportRun& run);
    // A plain paragraph whose format starts it in the next column (a page
    // break before it). The format has no such paragraph format: it goes
    // out as the page break ("HNP") that ends the paragraph before.
    static bool startsNewColumn(const TextParagraph* paragraph);
    // That page break, before the paragraph that starts a new column; for
    // a column break, after the program's own mark of one
    // (ICFColumnBreakCode).
    static void writeBreakBefore(const TextParagraph& paragraph, ICFExportRun& run);
    static void writeICFStyleDiffs(const StyleChar* style, ICFExportRun& run);
    static void writeICFSpecialStyleDiffs(const StyleChar* style, ICFExportRun& run);
    static constexpr int ToTheEnd = 0x7FFF;
    static void writeICF(const TextWord& word, ICFExportRun& run);
    static void writeICF(const TextWord& word, int from, int to, ICFExportRun& run);
    static void writeICFSpecial(const TextWordSpecial& word, ICFExportRun& run);

    // ---- Tables and borders.
    static void writeICF(const TableDefinition& table, ICFExportRun& run);
    static void writeICF(const TableParagraph& cell, ICFExportRun& run);
    static void writeICF(const Border& border, ICFExportRun& run);
    // A paragraph's border in the text: as above, after clearing what the
    // paragraph before left in the reader's running format and this one
    // lacks.
    static void writeICFBorderChange(const Border* border, ICFExportRun& run);
    // One hexadecimal digit a side: top, left, bottom, right.
    static unsigned _ICFStyleCode(const Border* border);

    // ---- Pictures.
    // The placed graphics of the page, and of the groups on it.
    static std::vector<const PlacedItem*> placedItemsOf(const Page& page);
    static void writeICFPlacedGraphicInfo(const Page& page, ICFExportRun& run);
    // The graphics of every page of the document up to this one (all pages
    // for none) not written yet, in page order.
    static void writeICFPlacedGraphicInfoThrough(const Page* page, ICFExportRun& run);
    // The file and type code of the item's picture; none when there is no
    // file. A picture held only in memory is written to a temporary TIFF,
    // which the run lists.
    static std::optional<ICFPicture> pictureFileOf(const PlacedItem& item, ICFExportRun& run);
    // The picture as an uncompressed TIFF file under the run's temporary
    // folder; none when it cannot be made.
    static std::optional<std::string> convertToTIFF(const PlacedItem& item);
    // The picture stream the filter services make of the file; none when
    // no filter answers or the answer is not printable ASCII.
    static std::optional<std::string> makeIntoASCIIStream(const std::string& path, const std::string& code,
                                                          kit::PasteboardOwner* owner);
    // "PCT" with the stream, when there is one; the temporary file goes.
    static void writeICFPicture(const ICFPicture& picture, ICFExportRun& run);

    // ---- The converters the bundle registers with the filter services:
    // picture messages to picture streams, and interchange contents to the
    // interchange file type.
    static void registerServices();
    // The picture stream of a message "%d %s": the file's bytes as
    // hexadecimal digits; none for another message or no readable file.
    static std::optional<std::string> pictureStreamForMessage(const std::string& message);
};
