/*
 * Test helpers for the ICF writer, shared by the interchange-format tests. readable() makes
 * written bytes comparable as plain strings. The ICFExport fixture builds on ExportTest's document
 * and fonts: a Writer pairs an in-memory stream with an export run, and exportICF performs a whole
 * write. named(), tracked() and buildEveryFeature() prepare styles and content before a write; the
 * styles and words must be in place before the Writer is made.
 */
#pragma once

// The interchange writer's tests: the written bytes made readable, a small
// TIFF picture, a write over the fixture's document, and a document that
// holds every feature the format carries.

#include "ExportTestSupport.h"

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/markup/ICFMemoryStream.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"

#include "core/Color.h"
#include "core/Pasteboard.h"
#include "foundation/Border.h"
#include "foundation/StyleInfo.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"
#include "text/TableDefinition.h"
#include "text/TableParagraph.h"
#include "text/TableRow.h"

#include <functional>
#include <limits>


namespace convala_test {


// The written bytes with the framing made visible: ESC GS as "<", the end
// of a token as ">", an argument's end as "|".
inline std::string readable(const std::string& bytes)
{
    // Each two-byte ESC GS pair becomes a single "<", so a token's code follows it directly. For
    // example, ESC GS "SPF" 0x1E reads "<SPF>". Every other byte, including a lone ESC, passes
    // through unchanged.
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 0x1D) {
            out += '<';
            ++i;
        } else if (c == 0x1E) {
            out += '>';
        } else if (c == 0x1F) {
            out += '|';
        } else {
            out += char(c);
        }
    }
    return out;
}

// A count of zero or less gives an empty string. The tests use it to build runs of identical
// fields, such as repeat("00|", 25).
inline std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A name as the export font map gives it.
inline std::string exported(const char* name) { return RTFContext::mapExportFontName(name); }

// Matches don't overlap, because each search resumes after the whole previous match: count("aaaa",
// "aa") is 2, not 3.
inline std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A small TIFF picture, 4 by 2 pixels, of one colour.
inline std::string tinyTIFF()
{
    // The picture has four pixels by two rows, RGB, with no alpha.
    kit::BitmapImageRep rep(4, 2, kit::BitmapImageRep::ColorModel::RGB, false);
    unsigned char* samples = rep.bitmapData();
    // The loop runs over bytesPerRow() for each of the two rows, so any row padding is filled as
    // well. Each byte gets 0x40 plus its index, so the sample values are distinct and a test that
    // compares pixels can tell them apart.
    for (std::size_t i = 0; i < rep.bytesPerRow() * 2; ++i)
        samples[i] = static_cast<unsigned char>(0x40 + i);
    // The picture is stored uncompressed. The picture tests hex-encode these exact bytes to build
    // the stream they expect in "<PCT...>".
    return rep.TIFFRepresentation(kit::TIFFCompression::None);
}

// Each test writes through its own Writer, so context state such as the last character format or
// the last widow setting carries over only within that one Writer.
class ICFExport : public ExportTest {
protected:
    // One write over the fixture's document (or another).
    struct Writer {
        // The run is built over the stream, which works only because stream is declared before run
        // and so is constructed first. Swapping the two member declarations would hand the run an
        // unconstructed stream.
        explicit Writer(const LayoutDocument& document) : run(stream, document) {}
        // Gives the readable form; exportICF below returns the raw bytes.
        std::string text() const { return readable(*stream.data()); }
        ICFMemoryStream stream;
        ICFExportRun run;
    };

    std::string exportICF(const LayoutDocument& document)
    {
        Writer writer(document);
        ICFExportMethods::writeICF(document, writer.run);
        // Copies the bytes out before the Writer, and with it the run, is destroyed at the end of
        // the call.
        return *writer.stream.data();
    }
    std::string exportICF() { return exportICF(*document_); }

    StyleParagraphNamed* named(const std::string& name)
    {
        StyleInfo* sheet = document_->styleInfo();
        // The new style is appended to the sheet's paragraph styles, so styles made earlier get
        // lower positions. buildEveryFeature relies on this when it makes Quote before Body.
        auto* style = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
        // The check is non-fatal, so a null style is still returned and the caller dereferences
        // it.
        EXPECT_NE(style, nullptr);
        (void)sheet->renameStyle(style, name, sheet->paragraphStyles());
        return style;
    }

    std::unique_ptr<StyleChar> tracked(float tracking, float vertical = 0)
    {
        // Every such style uses helvetica_, so two of them differ only in tracking, vertical
        // offset and whatever the caller sets afterwards. That keeps a style diff down to those
        // fields.
        auto style = std::make_unique<StyleChar>();
        style->setFont(helvetica_);
        style->setTracking(tracking);
        style->setVertical(vertical);
        return style;
    }

    // Every feature the format carries: named styles (one based on a style
    // numbered after it), character formats, alignment, spacing, indents,
    // tabs, line heights, keep and widow settings, a bullet, numbering, a
    // table with spans, borders and shading, a header, page tokens, a date,
    // a merge token, breaks, and an in-line and a placed picture. Answers the
    // picture file's path.
    std::string buildEveryFeature()
    {
        // Quote is made first, so it is numbered before Body, the style it is based on. This is
        // the "based on a style numbered after it" case that the stylesheet order must handle.
        StyleParagraphNamed* quote = named("Quote");
        StyleParagraphNamed* body = named("Body");
        // The setter is static, so it is switched off again after the named styles are edited
        // rather than left set for later tests.
        StyleParagraph::setForceParagraphStyleDefinitions(true);
        body->setFont(times_);
        body->setSpaceAfter(6.0f);
        quote->setBasedOnStyle(body);
        quote->setIndentLeft(36.0f);
        quote->setAlignment(3);
        StyleParagraph::setForceParagraphStyleDefinitions(false);

        const StyleChar* bold = charStyle(font("Helvetica-Bold", 14), StyleBoldFlag | StyleUnderlineFlag);
        const StyleChar* red = charStyle(helvetica_, StyleItalicFlag, kit::Color::colorWithDeviceRed(1, 0, 0));
        // The last word carries a byte above 0x7F, which the writer has to turn into a character
        // token.
        setWords(0, {{"Plain"}, {"bold", bold}, {"red", red}, {"caf\xDD"}});
        paragraph(0)->paragraphStyle()->setAlignment(2);

        setWords(1, {{"Quoted"}, {"text"}})->setBasedOnStyle(quote);
        paragraph(1)->paragraphStyle()->setSpaceBefore(12.0f);

        setWords(2, {{"Tabbed"}});
        StyleTabStop stops[] = {{72.0f, 0, 0}, {144.0f, 1, '.'}, {216.0f, 2, 0}, {288.0f, 3, 0}};
        paragraph(2)->paragraphStyle()->setTabs(stops, 4);
        paragraph(2)->paragraphStyle()->setWidowControl(-1);
        paragraph(2)->paragraphStyle()->setLeading(StyleAutoLeading);
        paragraph(2)->paragraphStyle()->setLineSpacing(2.0f);
        // The special tab word sits between "Tabbed" and "after", so the paragraph's text has a
        // real tab as well as ruler stops.
        addSpecial(2, TextWordTab)->setTab(0, 72.0f, 0);
        paragraph(2)->addWord(std::make_unique<TextWord>("after"));

        setWords(3, {{"Bulleted"}});
        paragraph(3)->paragraphStyle()->makeBullet("-", helvetica_, 9.0f, 0.0f, nullptr);
        paragraph(3)->paragraphStyle()->setIndents(18.0f, 0.0f, 0.0f);

        setWords(4, {{"Dated"}});
        TextWordSpecial* date = addSpecial(4, TextWordDate);
        date->setFormatString(std::string("%d.%m.%Y"));
        // The merge field's name is wrapped in the two bracket bytes that the writer strips before
        // writing ITR.
        addSpecial(4, TextWordMergeToken, "\xABName\xBB");
        addSpecial(4, TextWordPageNumber);
        addSpecial(4, TextWordLineBreak);
        paragraph(4)->addWord(std::make_unique<TextWord>("broken"));
        addSpecial(4, TextWordPageBreak);

        auto header = std::make_shared<TextItem>();
        // The header is filled only if its flow exists. Either way it is kept in headers_, so the
        // fixture still holds it after the marker refers to it.
        if (header->initFlow()) {
            header->setFrame(kit::makeRect(72, 36, 468, 24), false);
            header->flow()->firstParagraph()->paragraphStyle()->setFont(helvetica_);
            header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
        }
        headers_.push_back(header);
        setWords(5, {{"Headed"}});
        addSpecial(5, TextWordHeaderMarker)->setObjectReference(std::static_pointer_cast<kit::Object>(header));

        auto owned = std::make_unique<TableDefinition>();
        // Two columns, from 72 to 216 points and from 216 to 360 points.
        owned->setMargins({{72.0f, 216.0f}, {216.0f, 360.0f}});
        TableDefinition* table = flow_->addTable(std::move(owned));
        for (int r = 0; r < 2; ++r) {
            TableRow* row = table->addRow();
            row->setColumnCount(2);
            if (r == 1) {
                // Only the second row has a fixed height, of 36 points; the first stays automatic,
                // so both row kinds are written.
                row->setIsAutoHeight(0);
                row->setHeight(36.0f);
            }
            for (int c = 0; c < 2; ++c) {
                auto cell = std::make_unique<TableParagraph>(table, r, c);
                // Every cell gets its own copy of the first paragraph's style, so the border and
                // shading set on one cell don't reach the others.
                cell->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
                Border* border = cell->paragraphStyle()->makeBorder();
                border->setTopStyle(1);
                border->setBottomStyle(1);
                // The right-hand column is shaded grey at 0.75.
                if (c == 1)
                    border->setFillColor(kit::Color::colorWithGray(0.75f));
                if (r == 0 && c == 0)
                    cell->setColumnSpan(1);
                cell->addWord(std::make_unique<TextWord>())->setText(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str());
                flow_->addParagraph(std::move(cell));
            }
        }
        // A plain paragraph after the table gives the in-line picture a place and ends the flow
        // with text.
        TextParagraph* last = flow_->addParagraph(std::make_unique<TextParagraph>());
        last->setParagraphStyle(flow_->firstParagraph()->paragraphStyle()->copy());
        last->addWord(std::make_unique<TextWord>("End"));

        const std::string path = folder_ + "/picture.tiff";
        // The write's result isn't checked. Instead, the placed picture is added only if the file
        // loads, and the in-line one only if its word is made.
        kit::FileManager::writeFileAtomically(path, tinyTIFF());
        if (std::shared_ptr<PlacedItem> placed = PlacedItem::initWithContentsOfFile(path, false)) {
            placed->setFrame(kit::makeRect(36, 720, 144, 72));
            document_->pageList().pageAt(0)->addItems(placed, false);
        }
        if (std::unique_ptr<TextWordSpecial> inlined =
                TextWordSpecial::initFromSourceFileName(InlineImage::Source::path(path), false))
            last->addWord(std::move(inlined));
        // The page number format and the first page number are set last, after all the content,
        // and are read when the page set-up is written.
        document_->pageList().setPageNumberFormat(3);
        document_->pageList().setFirstPageNum(4);
        return path;
    }

    // Keeps the header items alive for the whole fixture.
    std::vector<std::shared_ptr<TextItem>> headers_;
};


} // namespace convala_test
